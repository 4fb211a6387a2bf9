// mmCIF reader. The file is decompressed into one buffer and gemmi's CIF
// grammar runs over it with actions of this reader's own: the values of
// the atom sites and of the connections are kept as pieces of the buffer
// (nothing else of the file is stored), then each atom of the first model
// goes to the PDB reader's rules as an atom record, so that elements,
// residue groups, water, alternate locations and residue bonds are the PDB
// reader's own. What the atom sites say is taken the way gemmi's structure
// takes it: the chain is auth_asym_id (label_asym_id without it), the
// residue auth_comp_id and auth_seq_id with the insertion code, the atom
// name auth_atom_id, a residue that shows up again further down its chain
// gathers its atoms in its first place, and the first model is the one of
// the first atom site.
#include "files/mmcif.h"
#include "base/big_memory.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <strings.h>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <gemmi/cif.hpp>
#include <gemmi/elem.hpp>

#include "files/document.h"
#include "files/pdb.h"
#include "files/pdb_write.h"
#include "files/structure_file.h"
#include "model/elements.h"
#include "model/model.h"


namespace {

namespace pegtl = tao::pegtl;
namespace rules = gemmi::cif::rules;

constexpr int kGroupNameMax = 19;

// ---------------------------------------------------------------------------
// Values as the file writes them (quotes and text-field marks included).

bool is_null(std::string_view raw) { return raw.size() == 1 && (raw[0] == '?' || raw[0] == '.'); }

// The value itself: quotes and text-field marks taken off; '?' and '.'
// (unknown, not applicable) read as empty.
std::string_view text_of(std::string_view raw) {
  if (raw.empty() || is_null(raw)) return {};
  if (raw[0] == '"' || raw[0] == '\'') return raw.substr(1, raw.size() >= 2 ? raw.size() - 2 : 0);
  if (raw[0] == ';' && raw.size() > 2 && raw[raw.size() - 2] == '\n') {
    bool crlf = raw.size() > 3 && raw[raw.size() - 3] == '\r';
    return raw.substr(1, raw.size() - (crlf ? 4 : 3));
  }
  return raw;
}

// The first character of a one-character value; none for '?' and '.'.
char char_of(std::string_view raw, char none) {
  std::string_view t = text_of(raw);
  if (is_null(raw) || t.empty()) return none;
  return t[0];
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A number, or NaN for none. The archives write "-12.345": that form is an
// exact integer over an exact power of ten, the same double strtod gives;
// anything else (exponents, uncertainties "1.23(4)") goes through strtod.
double number_of(std::string_view raw) {
  static const double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
  std::string_view t = text_of(raw);
  if (t.empty()) return NAN;
  size_t i = 0;
  bool negative = false;
  if (t[0] == '-' || t[0] == '+') negative = t[i++] == '-';
  int64_t mantissa = 0;
  size_t digits = 0, decimals = 0;
  for (; i < t.size() && is_digit(t[i]); i++, digits++) mantissa = mantissa * 10 + (t[i] - '0');
  if (i < t.size() && t[i] == '.') {
    for (i++; i < t.size() && is_digit(t[i]); i++, decimals++) mantissa = mantissa * 10 + (t[i] - '0');
  }
  if (i == t.size() && digits + decimals > 0 && digits + decimals <= 15 && decimals <= 8) {
    double v = (double)mantissa / kPowers[decimals];
    return negative ? -v : v;
  }
  char text[64];
  size_t n = 0;
  for (; n < t.size() && n < sizeof text - 1 && t[n] != '('; n++) text[n] = t[n];
  text[n] = '\0';
  char *end;
  double v = strtod(text, &end);
  return end == text ? NAN : v;
}

// Copies the first n characters of a value; an empty value may have no
// storage at all, so nothing is copied then.
void copy_chars(void *to, std::string_view from, size_t n) {
  if (n > 0) memcpy(to, from.data(), n);
}

// A residue number with its insertion code: old files write "15A" for 15
// with code A. No number reads as 0.
void seq_of(std::string_view raw, char icode_given, int *number, char *icode) {
  std::string_view t = text_of(raw);
  *icode = icode_given;
  if (!t.empty() && t.back() >= 'A') {
    if (*icode == ' ') *icode = t.back();
    t.remove_suffix(1);
  }
  char text[32];
  size_t n = t.size() < sizeof text - 1 ? t.size() : sizeof text - 1;
  copy_chars(text, t, n);
  text[n] = '\0';
  *number = (int)strtol(text, nullptr, 10);
}

bool same_nocase(std::string_view a, const char *b) {
  size_t n = strlen(b);
  return a.size() == n && strncasecmp(a.data(), b, n) == 0;
}

bool begins_nocase(std::string_view a, const char *prefix) {
  size_t n = strlen(prefix);
  return a.size() >= n && strncasecmp(a.data(), prefix, n) == 0;
}

// ---------------------------------------------------------------------------
// The two categories read, and the data names of each that are looked at.

enum Category { kCategoryOther = -1, kAtomSite, kStructConn, kCategoryCount };

enum AtomField {
  kTypeSymbol, kLabelAtomId, kAuthAtomId, kLabelAltId, kLabelCompId, kAuthCompId, kLabelAsymId, kAuthAsymId,
  kLabelSeqId, kAuthSeqId, kInsCode, kCartnX, kCartnY, kCartnZ, kModelNum, kAtomFieldCount
};
const char *const kAtomFieldNames[kAtomFieldCount] = {
    "type_symbol", "label_atom_id", "auth_atom_id", "label_alt_id", "label_comp_id", "auth_comp_id",
    "label_asym_id", "auth_asym_id", "label_seq_id", "auth_seq_id", "pdbx_PDB_ins_code", "Cartn_x",
    "Cartn_y", "Cartn_z", "pdbx_PDB_model_num"};

// Partner 1 of each pair; partner 2 is the next field.
enum ConnField {
  kConnTypeId, kAuthAsym1, kAuthAsym2, kLabelAsym1, kLabelAsym2, kLabelComp1, kLabelComp2, kLabelAtom1,
  kLabelAtom2, kAuthSeq1, kAuthSeq2, kLabelSeq1, kLabelSeq2, kInsCode1, kInsCode2, kConnFieldCount
};
const char *const kConnFieldNames[kConnFieldCount] = {
    "conn_type_id", "ptnr1_auth_asym_id", "ptnr2_auth_asym_id", "ptnr1_label_asym_id", "ptnr2_label_asym_id",
    "ptnr1_label_comp_id", "ptnr2_label_comp_id", "ptnr1_label_atom_id", "ptnr2_label_atom_id",
    "ptnr1_auth_seq_id", "ptnr2_auth_seq_id", "ptnr1_label_seq_id", "ptnr2_label_seq_id",
    "pdbx_ptnr1_PDB_ins_code", "pdbx_ptnr2_PDB_ins_code"};

constexpr int kFieldMax = (int)kAtomFieldCount > (int)kConnFieldCount ? (int)kAtomFieldCount : (int)kConnFieldCount;

const char *const kCategoryPrefix[kCategoryCount] = {"_atom_site.", "_struct_conn."};
const int kFieldCount[kCategoryCount] = {kAtomFieldCount, kConnFieldCount};
const char *const *const kFieldNames[kCategoryCount] = {kAtomFieldNames, kConnFieldNames};

Category category_of_tag(std::string_view tag) {
  for (int c = 0; c < kCategoryCount; c++)
    if (begins_nocase(tag, kCategoryPrefix[c])) return (Category)c;
  return kCategoryOther;
}

// The field of a tag of category c, or -1.
int field_of_tag(Category c, std::string_view tag) {
  tag.remove_prefix(strlen(kCategoryPrefix[c]));
  for (int f = 0; f < kFieldCount[c]; f++)
    if (same_nocase(tag, kFieldNames[c][f])) return f;
  return -1;
}

// One row of a category: the raw values of its fields; has[f] when the
// category has that data name at all.
struct Row {
  std::string_view value[kFieldMax];
  bool has[kFieldMax] = {};
};

// An atom site of the first model, as far as the model needs it.
// A text of the file as its place in the file: half the size of a view,
// for rows kept by the hundred thousand.
struct Text {
  uint32_t start = 0, length = 0;
};

struct AtomRow {
  Text chain, residue, atom; // texts
  Text label_asym, label_seq;
  float x, y, z;             // what the model keeps
  int number;         // residue number
  char icode;         // insertion code, ' ' for none
  char altloc;        // '\0' for none
  short element;      // atomic number from the type symbol, 0 unknown
  bool chain_break;   // a row of another model came before: a new chain
};

// The element of a type symbol, looked up once per distinct symbol.
struct ElementCache {
  uint32_t key[16];
  short element[16];
  int count = 0;
  int of(std::string_view symbol) {
    if (symbol.size() > 4) return element_number(symbol);
    uint32_t k = 0;
    copy_chars(&k, symbol, symbol.size());
    for (int i = 0; i < count; i++)
      if (key[i] == k) return element[i];
    int z = element_number(symbol);
    if (count < 16) key[count] = k, element[count++] = (short)z;
    return z;
  }
  static int element_number(std::string_view symbol) {
    if (symbol.empty()) return 0;
    char text[8] = {};
    copy_chars(text, symbol, symbol.size() < 7 ? symbol.size() : 7);
    int z = gemmi::Element(text).atomic_number();
    return z < 0 || z >= kElementCount ? 0 : z;
  }
};

// ---------------------------------------------------------------------------
// The state of the grammar's actions.
struct CifReading {
  int blocks = 0;          // data blocks begun
  bool in_frame = false;   // inside a save_ frame
  bool collecting() const { return blocks == 1 && !in_frame; }

  // The loop being read.
  std::vector<int> loop_fields; // loop column -> field of the category, -1
  Category loop_category = kCategoryOther;
  bool loop_kept = false;       // its values are kept
  size_t loop_values = 0;
  Row loop_row;

  // Per category: whether a loop of it was read (only the first one is),
  // and the row made of its single data items when it is not a loop.
  bool loop_seen[kCategoryCount] = {};
  Row pairs[kCategoryCount];
  bool any_pair[kCategoryCount] = {};
  int pair_field = -1;     // the field of the data item being read
  Category pair_category = kCategoryOther;

  // The atom sites kept, and the connections.
  const char *base = nullptr; // the file's text
  std::vector<AtomRow> atoms;
  Text text(std::string_view v) const { return v.empty() ? Text() : Text{(uint32_t)(v.data() - base), (uint32_t)v.size()}; }
  std::string_view view(Text t) const { return std::string_view(base + t.start, t.length); }
  Row atom_columns;        // has[] of the atom-site loop
  std::string_view first_model;
  bool model_known = false, model_skipped = false;
  ElementCache elements;
  std::vector<Row> connections;
};

// An atom-site row complete: kept when it belongs to the first model.
void take_atom_row(CifReading &s, const Row &row) {
  if (row.has[kModelNum]) {
    std::string_view model = text_of(row.value[kModelNum]);
    if (!s.model_known) s.first_model = model, s.model_known = true;
    if (model != s.first_model) {
      s.model_skipped = true;
      return;
    }
  }
  AtomRow a;
  auto first_of = [&](int preferred, int other) {
    return text_of(row.has[preferred] ? row.value[preferred] : row.has[other] ? row.value[other] : std::string_view());
  };
  a.chain = s.text(first_of(kAuthAsymId, kLabelAsymId));
  a.residue = s.text(first_of(kAuthCompId, kLabelCompId));
  a.atom = s.text(first_of(kAuthAtomId, kLabelAtomId));
  a.label_asym = s.text(text_of(row.value[kLabelAsymId]));
  a.label_seq = s.text(text_of(row.value[kLabelSeqId]));
  char icode_given = row.has[kInsCode] ? char_of(row.value[kInsCode], ' ') : ' ';
  seq_of(row.has[kAuthSeqId] ? row.value[kAuthSeqId] : row.value[kLabelSeqId], icode_given, &a.number, &a.icode);
  a.altloc = row.has[kLabelAltId] ? char_of(row.value[kLabelAltId], '\0') : '\0';
  a.element = (short)(row.has[kTypeSymbol] ? s.elements.of(text_of(row.value[kTypeSymbol])) : 0);
  a.x = (float)number_of(row.value[kCartnX]);
  a.y = (float)number_of(row.value[kCartnY]);
  a.z = (float)number_of(row.value[kCartnZ]);
  a.chain_break = s.model_skipped;
  s.model_skipped = false;
  s.atoms.push_back(a);
}

void take_row(CifReading &s, Category c, const Row &row) {
  if (c == kAtomSite) take_atom_row(s, row);
  else if (c == kStructConn) s.connections.push_back(row);
}

template <typename Rule> struct Read : pegtl::nothing<Rule> {};

template <> struct Read<rules::datablockname> {
  template <typename Input> static void apply(const Input &, CifReading &s) { s.blocks++; }
};
template <> struct Read<rules::str_global> {
  template <typename Input> static void apply(const Input &, CifReading &s) { s.blocks++; }
};
template <> struct Read<rules::framename> {
  template <typename Input> static void apply(const Input &, CifReading &s) { s.in_frame = true; }
};
template <> struct Read<rules::endframe> {
  template <typename Input> static void apply(const Input &, CifReading &s) { s.in_frame = false; }
};

// Single data items: a data name that repeats keeps its first value; one
// without a value reads as empty.
template <> struct Read<rules::item_tag> {
  template <typename Input> static void apply(const Input &in, CifReading &s) {
    s.pair_field = -1;
    if (!s.collecting()) return;
    std::string_view tag(in.begin(), in.size());
    Category c = category_of_tag(tag);
    if (c == kCategoryOther || s.loop_seen[c]) return;
    int f = field_of_tag(c, tag);
    if (f < 0 || s.pairs[c].has[f]) return;
    s.pairs[c].has[f] = true;
    s.pairs[c].value[f] = std::string_view();
    s.any_pair[c] = true;
    s.pair_field = f;
    s.pair_category = c;
  }
};
template <> struct Read<rules::item_value> {
  template <typename Input> static void apply(const Input &in, CifReading &s) {
    if (s.pair_field >= 0) s.pairs[s.pair_category].value[s.pair_field] = std::string_view(in.begin(), in.size());
    s.pair_field = -1;
  }
};

template <> struct Read<rules::str_loop> {
  template <typename Input> static void apply(const Input &, CifReading &s) {
    s.loop_fields.clear();
    s.loop_category = kCategoryOther;
    s.loop_kept = false;
    s.loop_values = 0;
    s.loop_row = Row();
  }
};
template <> struct Read<rules::loop_tag> {
  template <typename Input> static void apply(const Input &in, CifReading &s) {
    std::string_view tag(in.begin(), in.size());
    if (s.loop_fields.empty()) {
      s.loop_category = category_of_tag(tag);
      s.loop_kept = s.collecting() && s.loop_category != kCategoryOther && !s.loop_seen[s.loop_category];
      if (s.loop_kept) s.loop_seen[s.loop_category] = true;
    }
    int f = -1;
    if (s.loop_kept && category_of_tag(tag) == s.loop_category) f = field_of_tag(s.loop_category, tag);
    // A data name that repeats keeps its first column.
    if (f >= 0 && s.loop_row.has[f]) f = -1;
    if (f >= 0) s.loop_row.has[f] = true;
    s.loop_fields.push_back(f);
  }
};
template <> struct Read<rules::loop_value> {
  template <typename Input> static void apply(const Input &in, CifReading &s) {
    size_t columns = s.loop_fields.size();
    size_t column = s.loop_values++ % columns;
    if (!s.loop_kept) return;
    if (s.loop_values == 1 && s.loop_category == kAtomSite && s.atoms.empty()) {
      // Room for as many rows as the rest of the file can hold (each value
      // takes two bytes at least): address space only, never copied.
      size_t left = (size_t)(in.input().end() - in.begin());
      s.atoms.reserve(left / (2 * columns) + 16);
      memory_prefer_huge_pages((void *)s.atoms.data(), s.atoms.capacity() * sizeof(AtomRow));
    }
    int f = s.loop_fields[column];
    if (f >= 0) s.loop_row.value[f] = std::string_view(in.begin(), in.size());
    if (column + 1 == columns) {
      take_row(s, s.loop_category, s.loop_row);
    }
  }
};
template <> struct Read<rules::loop> {
  template <typename Input> static void apply(const Input &in, CifReading &s) {
    if (!s.loop_fields.empty() && s.loop_values % s.loop_fields.size() != 0)
      throw pegtl::parse_error("Wrong number of values in the loop", in);
    if (s.loop_kept && s.loop_category == kAtomSite) s.atom_columns = s.loop_row;
  }
};

} // namespace

namespace {

// ---------------------------------------------------------------------------
// From the atom sites to the model.

// The key under which a metal link's partner finds its atom.
std::string atom_key(std::string_view chain, int number, char icode, std::string_view residue,
                     std::string_view atom) {
  std::string key(chain);
  key += '\t';
  key += std::to_string(number);
  key += icode == ' ' ? '\0' : icode;
  key += '\t';
  key += residue;
  key += '\t';
  key += atom;
  return key;
}

// Two-character stand-ins for chain names longer than PDB's columns 21-22,
// none of them a chain name of the file itself.
std::string chain_stand_in(const std::unordered_set<std::string_view> &taken, int *next) {
  static const char kChars[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  const int n = (int)sizeof kChars - 1;
  while (*next < n * n) {
    std::string code = {kChars[*next / n], kChars[*next % n]};
    ++*next;
    if (!taken.count(code)) return code;
  }
  return "??";
}

// The order in which the atoms go to the model: chain by chain as the
// file lists them (a new chain wherever the chain name changes), and in
// each chain residue by residue, a residue's atoms together in the place
// where it first shows up.
std::vector<int> atom_order(const CifReading &s) {
  const std::vector<AtomRow> &atoms = s.atoms;
  std::vector<int> order(atoms.size());
  std::vector<int> residue_of(atoms.size());
  std::unordered_map<std::string, int> residues;
  size_t start = 0;
  while (start < atoms.size()) {
    size_t end = start + 1;
    while (end < atoms.size() && !atoms[end].chain_break && s.view(atoms[end].chain) == s.view(atoms[start].chain))
      end++;
    residues.clear();
    int current = -1, count = 0;
    bool sorted = true;
    const AtomRow *last = nullptr;
    for (size_t i = start; i < end; i++) {
      const AtomRow &a = atoms[i];
      if (!last || a.number != last->number || a.icode != last->icode || s.view(a.residue) != s.view(last->residue)) {
        std::string key = std::to_string(a.number);
        key += a.icode;
        key += s.view(a.residue);
        auto found = residues.emplace(key, count);
        if (found.second) count++;
        else sorted = false;
        current = found.first->second;
        last = &a;
      }
      residue_of[i] = current;
      order[i] = (int)i;
    }
    if (!sorted)
      std::stable_sort(order.begin() + start, order.begin() + end,
                       [&](int a, int b) { return residue_of[a] < residue_of[b]; });
    start = end;
  }
  return order;
}

// A metal link's partner: chain, residue and atom.
struct LinkEnd {
  std::string_view chain, residue, atom;
  int number = 0;
  char icode = ' ';
  bool found = false;
};

LinkEnd link_end(const Row &row, int side, const CifReading &s) {
  LinkEnd e;
  e.residue = text_of(row.value[kLabelComp1 + side]);
  e.atom = text_of(row.value[kLabelAtom1 + side]);
  if (row.has[kAuthAsym1 + side] && row.has[kAuthSeq1 + side]) {
    e.chain = text_of(row.value[kAuthAsym1 + side]);
    char icode = row.has[kInsCode1 + side] ? char_of(row.value[kInsCode1 + side], ' ') : ' ';
    seq_of(row.value[kAuthSeq1 + side], icode, &e.number, &e.icode);
    e.found = true;
  } else if (row.has[kLabelAsym1 + side] && row.has[kLabelSeq1 + side]) {
    // Only the label names: the atom site of that label chain and number.
    std::string_view asym = text_of(row.value[kLabelAsym1 + side]);
    std::string_view seq = text_of(row.value[kLabelSeq1 + side]);
    for (const AtomRow &a : s.atoms)
      if (s.view(a.label_asym) == asym && s.view(a.label_seq) == seq) {
        e.chain = s.view(a.chain);
        e.number = a.number;
        e.icode = a.icode;
        e.found = true;
        break;
      }
  }
  return e;
}

// Groups of long chains carry the stand-in after their ':'; the whole name
// goes there instead, cut to the group-name length.
void restore_long_chain_names(ModelTables &m,
                              const std::unordered_map<std::string, std::string_view> &long_chain_of_code) {
  if (long_chain_of_code.empty()) return;
  for (int g = 1; g < m.groups.count; g++) {
    char *name = m.groups.items[g].name;
    char *colon = strrchr(name, ':');
    if (!colon) continue;
    auto found = long_chain_of_code.find(colon + 1);
    if (found == long_chain_of_code.end()) continue;
    std::string whole(name, (size_t)(colon - name + 1));
    whole += found->second;
    snprintf(name, kGroupNameMax + 1, "%s", whole.c_str());
  }
}

void fill_model(const CifReading &s, const char *path, int drop_water, Document &doc) {
  MmcifReadReport &report = doc.reports.mmcif;
  const std::vector<AtomRow> &atoms = s.atoms;
  std::vector<int> order = atom_order(s);

  // Chain columns: names of up to two characters as they are, longer ones
  // through a stand-in.
  std::unordered_set<std::string_view> short_names;
  for (const AtomRow &a : atoms)
    if (a.chain.length <= 2) short_names.insert(s.view(a.chain));
  std::unordered_map<std::string_view, std::string> code_of_chain;
  std::unordered_map<std::string, std::string_view> long_chain_of_code;
  int next_code = 0;

  // Serials are looked up only for the atoms of the residues that metal
  // links name.
  std::vector<std::pair<LinkEnd, LinkEnd>> links;
  std::unordered_set<std::string> linked_residues;
  for (const Row &row : s.connections) {
    if (text_of(row.value[kConnTypeId]) != "metalc") continue;
    LinkEnd a = link_end(row, 0, s), b = link_end(row, 1, s);
    links.emplace_back(a, b);
    linked_residues.insert(atom_key(a.chain, a.number, a.icode, a.residue, ""));
    linked_residues.insert(atom_key(b.chain, b.number, b.icode, b.residue, ""));
  }
  std::unordered_map<std::string, int> serial_of_atom;

  PdbFeed *feed = pdb_feed_begin(doc, path, drop_water, (long)atoms.size());
  char record[kPdbFeedColumns + 1];
  memset(record, ' ', kPdbFeedColumns);
  record[kPdbFeedColumns] = '\0';
  memcpy(record, "ATOM  ", 6);
  const AtomRow *last = nullptr;
  bool linked = false;
  int serial = 0;
  for (int index : order) {
    const AtomRow &a = atoms[index];
    std::string_view chain = s.view(a.chain), residue = s.view(a.residue), atom = s.view(a.atom);
    if (!last || chain != s.view(last->chain) || a.number != last->number || a.icode != last->icode ||
        residue != s.view(last->residue)) {
      // Residue name (columns 18-20, right-justified and cut to three),
      // chain (21-22), number (23-26) and insertion code (27).
      std::string_view code = chain;
      if (code.size() > 2) {
        auto found = code_of_chain.find(chain);
        if (found == code_of_chain.end()) {
          std::string stand_in = chain_stand_in(short_names, &next_code);
          found = code_of_chain.emplace(chain, stand_in).first;
          long_chain_of_code.emplace(stand_in, chain);
          report.long_chain_names++;
        }
        code = found->second;
      }
      memset(record + 17, ' ', 10);
      size_t n = residue.size() < 3 ? residue.size() : 3;
      copy_chars(record + 20 - n, residue, n);
      copy_chars(record + 22 - code.size(), code, code.size());
      char number[8];
      hybrid36_encode(a.number, 4, number);
      memcpy(record + 22, number, 4);
      record[26] = a.icode;
      linked = !linked_residues.empty() && linked_residues.count(atom_key(chain, a.number, a.icode, residue, ""));
      last = &a;
    }
    char name_text[16], name[5];
    size_t n = atom.size() < sizeof name_text - 1 ? atom.size() : sizeof name_text - 1;
    copy_chars(name_text, atom, n);
    name_text[n] = '\0';
    pdb_atom_name(name_text, a.element, name);
    memcpy(record + 12, name, 4);
    record[16] = a.altloc ? a.altloc : ' ';
    // Element (columns 77-78, right-justified); blank when the type symbol
    // names none, and the atom name tells it.
    record[76] = record[77] = ' ';
    if (a.element > 0) {
      const char *upper = g_elements.symbol_upper[a.element]; // "C " or "ZN"
      if (upper[1] == ' ') record[77] = upper[0];
      else memcpy(record + 76, upper, 2);
    }
    pdb_feed_atom(feed, record, a.x, a.y, a.z, ++serial);
    if (linked) serial_of_atom.emplace(atom_key(chain, a.number, a.icode, residue, atom), serial);
  }
  // Metal links bond their atoms as CONECT records would: once each.
  for (const auto &[p, q] : links) {
    if (!p.found || !q.found) continue;
    auto a = serial_of_atom.find(atom_key(p.chain, p.number, p.icode, p.residue, p.atom));
    auto b = serial_of_atom.find(atom_key(q.chain, q.number, q.icode, q.residue, q.atom));
    if (a == serial_of_atom.end() || b == serial_of_atom.end()) continue;
    pdb_feed_bond(feed, a->second, b->second);
    report.metal_links++;
  }
  pdb_feed_end(feed);
  restore_long_chain_names(doc.model, long_chain_of_code);
}

// The file's text as the grammar's input. Lines are not counted as the
// parser goes (a place is worked out only for an error message); the one
// question about lines the grammar asks, whether a text field's ';' stands
// at the start of a line, looks at the character before.
struct TextInput : pegtl::memory_input<pegtl::tracking_mode::lazy, pegtl::eol::lf_crlf> {
  using memory_input::memory_input;
  std::size_t column() const noexcept {
    const char *p = current();
    return p == begin() || p[-1] == '\n' ? 1 : 2;
  }
};

} // namespace

namespace {

int mmcif_read_content(const FileContent &content, const char *path, int drop_water, Document &doc,
                       std::string *why) {
  CifReading s;
  s.base = content.data;
  if (content.size >= UINT32_MAX) {
    *why = "file too large (4 GB or more)";
    return -1;
  }
  try {
    TextInput in(content.data, content.size, path);
    pegtl::parse<rules::file, Read, gemmi::cif::Errors>(in, s);
  } catch (const std::exception &e) {
    *why = e.what();
    // The parser's message may span lines; the first says where and what.
    size_t end = why->find('\n');
    if (end != std::string::npos) why->resize(end);
    return -1;
  } catch (...) {
    *why = "unreadable CIF";
    return -1;
  }

  // The single data items of a category that has no loop make its one row.
  for (int c = 0; c < kCategoryCount; c++)
    if (!s.loop_seen[c] && s.any_pair[c]) {
      if (c == kAtomSite) s.atom_columns = s.pairs[c];
      take_row(s, (Category)c, s.pairs[c]);
    }
  const Row &columns = s.loop_seen[kAtomSite] ? s.atom_columns : s.pairs[kAtomSite];
  if (s.atoms.empty()) {
    *why = "no atom sites in the first data block";
    return -1;
  }
  if (!columns.has[kCartnX] || !columns.has[kCartnY] || !columns.has[kCartnZ]) {
    *why = "atom sites without Cartesian coordinates (_atom_site.Cartn_x, y, z)";
    return -1;
  }
  if (!columns.has[kAuthCompId] && !columns.has[kLabelCompId]) {
    *why = "atom sites without residue names (_atom_site.label_comp_id or auth_comp_id)";
    return -1;
  }
  if (!columns.has[kAuthAtomId] && !columns.has[kLabelAtomId]) {
    *why = "atom sites without atom names (_atom_site.label_atom_id or auth_atom_id)";
    return -1;
  }
  doc.reports.mmcif = MmcifReadReport{};
  fill_model(s, path, drop_water, doc);
  return 0;
}

} // namespace

FileResult mmcif_read(const char *path, const MmcifReadOptions &options, Document &doc) {
  FileContent content;
  FileResult result = structure_file_content(path, &content);
  if (!result.ok) return result;
  result.ok = mmcif_read_content(content, path, options.drop_water ? 1 : 0, doc, &result.reason) == 0;
  structure_file_release(&content);
  return result;
}
