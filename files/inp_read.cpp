// FEFF input reader: fills the empty model from a file (the format is the
// one inp_write.cpp composes).

#include "files/inp.h"
#include "files/document.h"
#include "files/structure_file.h"

#include <cassert>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <sys/stat.h>
#include <string>
#include <unordered_map>
#include <vector>


#include "files/text_line.h"
#include "model/elements.h"
#include "model/model.h"


namespace {

enum InpSection { kSectionNone, kSectionHeader, kSectionPotentials, kSectionAtoms, kSectionGroups, kSectionBonds };

constexpr int kIpotDense = 4096; // potential numbers below this are mapped in a plain array
constexpr int kCardValueMax = 60;
constexpr int kTagLookMax = 20;  // characters of a tag token that are looked at
constexpr int kMaxTokens = 8;

// State of one inp_read: the document it fills, the section the last
// keyword opened and, for each potential number of the file, the potential
// table index made for it.
struct InpReader {
  Document *doc;
  int section;
  // Potential number -> potential table index. Any number from 0 up is
  // read, as the writer numbers every potential of a large model; numbers
  // from kIpotDense up (only hand-written files have them) go to the hash.
  std::vector<int> ipot_dense;
  std::unordered_map<int, int> ipot_sparse;
  // The last header line kept was a card the reader does not take: lines
  // of numbers after it are its continuation lines and are kept too.
  bool keeping;
  bool have_title; // the first TITLE card was read
  bool ended;      // an END card was read: FEFF reads no further
  // Group names and their group index, as group_find would give them: a
  // file of a large protein names thousands of groups, and searching the
  // group table for each line's name would be quadratic.
  std::unordered_map<std::string, int> group_by_name;
  // Group lines as read (atom range, group), applied once at the end of the
  // file: a hand-made file whose lines each span the whole cluster would
  // otherwise cost lines times atoms.
  struct GroupRange {
    int first, last, group;
  };
  std::vector<GroupRange> group_ranges;
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }

void ipot_map_set(InpReader &r, int ipot, int index) {
  if (ipot < kIpotDense) {
    if ((int)r.ipot_dense.size() <= ipot) r.ipot_dense.resize(ipot + 1, -1);
    r.ipot_dense[ipot] = index;
  } else {
    r.ipot_sparse[ipot] = index;
  }
}

// The potential index made for a file's potential number; -1 when none.
int ipot_map_get(const InpReader &r, int ipot) {
  if (ipot < (int)r.ipot_dense.size()) return r.ipot_dense[ipot];
  if (ipot < kIpotDense) return -1;
  auto found = r.ipot_sparse.find(ipot);
  return found == r.ipot_sparse.end() ? -1 : found->second;
}

// "%d-%b-%Y %H:%M:%S" of the local time now.
void date_stamp(char *out, int size) {
  time_t now = time(nullptr);
  struct tm local;
  if (now == (time_t)-1 || !localtime_r(&now, &local) ||
      strftime(out, size, "%d-%b-%Y %H:%M:%S", &local) == 0)
    copy_cut(out, size, "00-XXX-00 00:00:00:00");
}

// Integer field as the standard conversion reads it: the leading numeric
// part counts, anything else is 0; held to the int range.
int field_int(const char *text) {
  long v = strtol(text, nullptr, 10);
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return (int)v;
}

double field_real(const char *text) { return strtod(text, nullptr); }

// A coordinate must be a finite number within the bound the PDB reader
// uses: one atom far out would leave the centred model in a range where a
// float no longer tells its neighbours apart.
bool coordinate_ok(double v) { return std::isfinite(v) && std::fabs(v) <= kInpCoordinateMax; }

// Data lines of POTENTIALS and ATOMS begin with a number. Anything else met
// there (a '#' note, a card) would otherwise be read as zeros and make a
// false potential 0 or atom.
bool starts_like_number(const char *token) {
  char c = token[0];
  return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// Splits text (tabs counted as blanks) into tokens, in place. Returns the
// number of tokens, at most max.
int split_tokens(char *text, char **tokens, int max) {
  for (char *p = text; *p; p++)
    if (*p == '\t') *p = ' ';
  squeeze_blanks(text);
  int n = 0;
  char *p = text;
  while (*p && n < max) {
    tokens[n++] = p;
    char *blank = strchr(p, ' ');
    if (!blank) break;
    *blank = '\0';
    p = blank + 1;
  }
  return n;
}

// A card keyword, in any case, at the start of text. With needs_value the
// keyword must be followed by a blank or a tab (the value comes after it);
// otherwise it must be a whole word. Returns the text after the keyword and
// its separator, or nullptr.
const char *match_card(const char *text, const char *keyword, bool needs_value) {
  size_t n = strlen(keyword);
  if (strncasecmp(text, keyword, n) != 0) return nullptr;
  char next = text[n];
  if (is_blank(next)) return text + n + 1;
  if (!needs_value && next == '\0') return text + n;
  return nullptr;
}

// Card value: cut to 60 characters, tabs made blanks, blanks squeezed.
void store_card_value(char *field, const char *rest) {
  char value[kCardValueMax + 1];
  copy_cut(value, sizeof value, rest);
  for (char *p = value; *p; p++)
    if (*p == '\t') *p = ' ';
  squeeze_blanks(value);
  copy_cut(field, kCardValueMax + 1, value);
}

// The text after the first `count` tokens of line (blanks or tabs between
// them), blanks at both ends removed, cut to kPotentialColumnsMax
// characters.
void columns_after(const char *line, int count, char *out) {
  const char *p = line;
  for (int k = 0; k < count; k++) {
    while (is_blank(*p)) p++;
    while (*p && !is_blank(*p)) p++;
  }
  while (is_blank(*p)) p++;
  copy_cut(out, kPotentialColumnsMax + 1, p);
  int n = (int)strlen(out);
  while (n > 0 && is_blank(out[n - 1])) out[--n] = '\0';
}

// "ipot Z [tag [more columns]]": the columns after the tag (l_scmt, l_fms,
// stoichiometry and whatever else a FEFF version reads there) are kept as
// they stand and written back after the label.
void parse_potential_line(InpReader &r, char *text) {
  ModelTables &m = r.doc->model;
  char more[kPotentialColumnsMax + 1];
  columns_after(text, 3, more);
  char *tok[kMaxTokens];
  int n = split_tokens(text, tok, kMaxTokens);
  if (n < 2 || !starts_like_number(tok[0])) return;
  int ipot = field_int(tok[0]);
  int element = field_int(tok[1]);
  if (ipot < 0 || element < 0 || element >= kElementCount) return;
  char tag[kTagLookMax + 1];
  copy_cut(tag, sizeof tag, n >= 3 ? tok[2] : g_elements.entries[element].symbol);
  int index = potential_add(m, element, tag, ipot == 0 ? 1 : 0);
  // Element 0 has no symbol: its untagged potential keeps an empty label,
  // as it was written.
  if (index > 0 && n < 3 && element == 0) m.potentials.items[index].label[0] = '\0';
  if (index > 0 && n >= 3) copy_cut(m.potentials.items[index].more_columns, kPotentialColumnsMax + 1, more);
  if (index > 0) ipot_map_set(r, ipot, index);
}

void parse_atom_line(InpReader &r, char *text) {
  ModelTables &m = r.doc->model;
  char *tok[kMaxTokens];
  int n = split_tokens(text, tok, kMaxTokens);
  if (n < 4 || !starts_like_number(tok[0])) return;
  int ipot = field_int(tok[3]);
  if (ipot < 0) return;
  int potential = ipot_map_get(r, ipot);
  if (potential < 0) return;
  double x = field_real(tok[0]), y = field_real(tok[1]), z = field_real(tok[2]);
  if (!coordinate_ok(x) || !coordinate_ok(y) || !coordinate_ok(z)) {
    r.doc->reports.inp.bad_coordinate_skipped++;
    return;
  }
  char tag[kTagLookMax + 1];
  int element = m.potentials.items[potential].element;
  copy_cut(tag, sizeof tag, n >= 5 ? tok[4] : g_elements.entries[element].symbol);
  atom_add(m, potential, x, y, z, 0, tag, 0);
}

// "** first last name": atoms first..last (0-based, in the order read) join
// the named group, made on first mention.
void parse_group_line(InpReader &r, char *text) {
  ModelTables &m = r.doc->model;
  char *tok[kMaxTokens];
  if (split_tokens(text, tok, kMaxTokens) < 3) return;
  int first = field_int(tok[0]);
  int last = field_int(tok[1]);
  char name[20];
  copy_cut(name, sizeof name, tok[2]); // cut before the lookup so a long name finds its group again
  auto found = r.group_by_name.find(name);
  int group;
  if (found != r.group_by_name.end()) {
    group = found->second;
  } else {
    group = group_add(m, name);
    if (group > 0) r.group_by_name.emplace(name, group);
  }
  if (group <= 0) return;
  if (first < 0) first = 0;
  if (last > m.atoms.count - 1) last = m.atoms.count - 1;
  if (first <= last) r.group_ranges.push_back({first, last, group});
}

// Every atom takes the group of the last line that names it, as if the
// lines were applied in order. The lines are walked from the last one back,
// and each atom is set once: next[a] leads to the first atom at or after a
// that no later line has set yet.
void apply_group_ranges(InpReader &reader) {
  ModelTables &m = reader.doc->model;
  std::vector<InpReader::GroupRange> &ranges = reader.group_ranges;
  if (ranges.empty()) return;
  int n = m.atoms.count;
  std::vector<int> next(n + 1);
  for (int a = 0; a <= n; a++) next[a] = a;
  auto find = [&](int a) {
    int root = a;
    while (next[root] != root) root = next[root];
    while (next[a] != root) {
      int up = next[a];
      next[a] = root;
      a = up;
    }
    return root;
  };
  for (size_t k = ranges.size(); k-- > 0;) {
    const InpReader::GroupRange &r = ranges[k];
    for (int a = find(r.first); a <= r.last; a = find(a)) {
      atom_set_group(m, a, r.group);
      next[a] = a + 1;
    }
  }
  ranges.clear();
}

void parse_bond_line(InpReader &r, char *text) {
  char *tok[kMaxTokens];
  if (split_tokens(text, tok, kMaxTokens) < 2) return;
  bond_add(r.doc->model, field_int(tok[0]), field_int(tok[1]));
}

bool in_header(const InpReader &r) { return r.section == kSectionNone || r.section == kSectionHeader; }

void keep_line(InpReader &r, const char *line) { r.doc->header.kept_lines.emplace_back(line); }

// A comment line of the header; text is what follows its star. The one
// blank the writer puts after the star is not part of the comment, so a
// comment reads back as it was. A comment that does not fit a slot (all
// slots taken, or longer than a slot) is kept as a whole line instead of
// being cut or lost; empty comments before the first one that has text are
// not stored (the writer would drop them).
void take_comment(InpReader &r, const char *line, const char *text) {
  InpHeader &h = r.doc->header;
  if (*text == ' ') text++;
  if (!*text && h.comment_count == 0) return;
  if (h.comment_count >= kInpCommentSlots || strlen(text) > (size_t)kInpCommentMax) {
    keep_line(r, line);
    return;
  }
  inp_header_add_comment(h, text);
}

// One line of a FEFF input file. FEFF itself reads keywords in any case,
// after leading blanks, with tabs as blanks, and takes a line whose first
// non-blank character is '*' as a comment; the reader does the same. The
// "**GROUPS", "**BONDS" and "** " lines of this program stay as written
// (column 1, upper case).
//
// Header lines the model has no place for (cards such as EXCHANGE or SCF,
// lines of numbers or words that continue such a card) are kept verbatim
// in the header's kept_lines. A card met in the POTENTIALS or ATOMS list
// ends the list. Lines of numbers after one of the cards read into the
// header are not kept: they are atoms of a list that such a card ended.
void inp_parse_line(InpReader &r, char *line) {
  InpHeader &h = r.doc->header;
  if (strncmp(line, "**GROUPS", 8) == 0) {
    r.section = kSectionGroups;
    return;
  }
  if (strncmp(line, "**BONDS", 7) == 0) {
    r.section = kSectionBonds;
    return;
  }
  if (strncmp(line, "** ", 3) == 0) {
    if (r.section == kSectionGroups) parse_group_line(r, line + 3);
    else if (r.section == kSectionBonds) parse_bond_line(r, line + 3);
    return;
  }
  const char *p = line;
  while (is_blank(*p)) p++;
  if (*p == '\0') return;
  if (*p == '*') {
    if (in_header(r)) take_comment(r, line, p + 1);
    return;
  }
  if (match_card(p, "END", false)) {
    r.ended = true;
    return;
  }

  const char *rest;
  if ((rest = match_card(p, "TITLE", true))) {
    r.section = kSectionHeader;
    r.keeping = false;
    if (!r.have_title) {
      copy_cut(h.title, kInpTitleMax + 1, rest); // blanks kept
      r.have_title = true;
    } else {
      char title[kInpTitleMax + 1];
      copy_cut(title, sizeof title, rest);
      h.more_titles.emplace_back(title);
    }
    return;
  }
  struct ValueCard {
    const char *keyword;
    char *field;
  };
  const ValueCard cards[] = {
      {"HOLE", h.hole},   {"CONTROL", h.control},   {"PRINT", h.print}, {"DEBYE", h.debye},
      {"CRITERIA", h.criteria}, {"NLEG", h.nleg}, {"RMAX", h.rmax},
  };
  for (const ValueCard &card : cards) {
    if ((rest = match_card(p, card.keyword, true))) {
      r.section = kSectionHeader;
      r.keeping = false;
      char value[kCardValueMax + 1];
      store_card_value(value, rest);
      // An empty value means "no card" in the header record; a card line
      // without a value is kept as it was written.
      if (value[0]) copy_cut(card.field, kCardValueMax + 1, value);
      else keep_line(r, line);
      return;
    }
  }
  if (match_card(p, "POTENTIALS", false)) {
    r.section = kSectionPotentials;
    r.keeping = false;
    return;
  }
  if (match_card(p, "ATOMS", false)) {
    r.section = kSectionAtoms;
    r.keeping = false;
    return;
  }

  bool card = isalpha((unsigned char)*p);
  if (!card && r.section == kSectionPotentials) {
    parse_potential_line(r, line);
  } else if (!card && r.section == kSectionAtoms) {
    parse_atom_line(r, line);
  } else if (card) {
    r.section = kSectionHeader;
    r.keeping = true;
    keep_line(r, line);
  } else if (in_header(r) && (r.keeping || !starts_like_number(p))) {
    keep_line(r, line);
  }
}

// A file without groups still needs group 0, "None", which every atom
// names. group_add makes the placeholder together with the group it adds;
// the added group is dropped again at once (nothing refers to it yet, and
// the next add overwrites the record).
void add_group_placeholder(ModelTables &m) {
  assert(m.groups.count == 0);
  if (group_add(m, "None") == 1) m.groups.count = 1;
}

} // namespace

void inp_header_fill_default(InpHeader *h, const char *path) {
  *h = InpHeader{};
  snprintf(h->title, sizeof h->title, "Created from %s", path_base_name(path ? path : ""));
  char stamp[64];
  date_stamp(stamp, sizeof stamp);
  snprintf(h->title2, sizeof h->title2, "Created by Velmora: %.59s", stamp);
  copy_cut(h->hole, sizeof h->hole, "1 1.0");
  copy_cut(h->control, sizeof h->control, "1 1 1 1");
  copy_cut(h->print, sizeof h->print, "0 0 0 3");
  copy_cut(h->debye, sizeof h->debye, "10 1300 0");
  copy_cut(h->criteria, sizeof h->criteria, "0.0 0.0");
  copy_cut(h->nleg, sizeof h->nleg, "4");
  copy_cut(h->rmax, sizeof h->rmax, "5.0");
}

void inp_header_add_comment(InpHeader &h, const char *text) {
  if (h.comment_count < 0 || h.comment_count >= kInpCommentSlots) return;
  copy_cut(h.comments[h.comment_count], sizeof h.comments[0], text ? text : "");
  h.comment_count++;
}

FileResult inp_read(const char *path, Document &doc) {
  FileResult result{false, ""};
  std::string *why = &result.reason;
  doc.reports.inp = InpReadReport{};
  FILE *file = structure_file_open(path); // gzip read transparently
  if (!file) {
    *why = strerror(errno ? errno : ENOENT);
    return result;
  }
  // A folder opens on Linux but reads as nothing; it is no input file.
  struct stat info;
  if (fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
    fclose(file);
    *why = strerror(EISDIR);
    return result;
  }
  inp_header_fill_default(&doc.header, path);
  // The file's own cards only: FEFF's defaults hold for the ones it leaves
  // out, and a card written where the file had none would change them.
  InpHeader &h = doc.header;
  for (char *card : {h.hole, h.control, h.print, h.debye, h.criteria, h.nleg, h.rmax}) card[0] = '\0';
  ModelTables &m = doc.model;
  InpReader r{};
  r.doc = &doc;
  r.section = kSectionNone;
  // Groups already in the table (none when a run starts), first one wins,
  // as group_find would find them.
  for (int g = 1; g < m.groups.count; g++) r.group_by_name.emplace(m.groups.items[g].name, g);
  // A line is read whole, however long: a long comment's tail is no card
  // and a long atom line's tail no atom of its own.
  std::string line;
  long number = 0;
  int got = 0;
  while (!r.ended && (got = read_whole_line(&line, file, kInpLineMax)) > 0) {
    number++;
    inp_parse_line(r, &line[0]);
  }
  FileResult closed = structure_file_close(file);
  if (!closed.ok || got < 0) {
    *why = closed.reason;
    if (got < 0) *why = "line " + std::to_string(number + 1) + " is longer than " + std::to_string(kInpLineMax) +
                        " characters: not a FEFF input file";
    model_reset(m);
    inp_header_fill_default(&doc.header, path);
    doc.reports.inp = InpReadReport{};
    doc.reports.inp.read_failed = 1;
    return result;
  }
  apply_group_ranges(r);
  if (m.groups.count == 0) add_group_placeholder(m);
  model_renumber_all(m);
  doc.path = path;
  return {};
}
