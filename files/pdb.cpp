// PDB reader. Fields are cut out of each record by column (1-based columns
// of the published format, see the table below); the line buffer is blank
// filled to column 100 first, so a short line reads as blanks to the right.
//
//   1-6  record name     7-11  serial        13-16 atom name   17 altloc
//   18-20 residue name   21    first of a two-character chain (or a 4th residue letter)
//   22   chain           23-26 residue no.   27    insertion code
//   31-38, 39-46, 47-54  x, y, z (Angstrom)  77-78 element symbol
#include "files/pdb.h"

#include "files/document.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unordered_map>
#include <vector>

#include "files/inp.h"
#include "files/residue_names.h"
#include "files/structure_file.h"
#include "model/elements.h"
#include "model/model.h"


namespace {

constexpr int kLineSize = 200;   // longest line piece handed to the parser, + 1
constexpr int kBlankColumns = kPdbFeedColumns;

// Index 1..22; 0 = not a standard residue.
const char *const standard_residues[23] = {
    "",    "ALA", "ARG", "ASN", "ASP", "CYS", "GLN", "GLU", "GLY", "ILE", "LEU", "LYS",
    "MET", "SER", "THR", "VAL", "ASX", "GLX", "PRO", "HIS", "PHE", "TYR", "TRP"};

int residue_index(const char *name3) {
  for (int i = 1; i <= 22; i++)
    if (memcmp(standard_residues[i], name3, 3) == 0) return i;
  return 0;
}

// PRO 1, HIS 2, PHE 3, TYR 4, TRP 5; else 0.
int ring_residue(int index) { return index >= 18 && index <= 22 ? index - 17 : 0; }

enum { kPro = 1, kHis, kPhe, kTyr, kTrp };
enum { kLevelA, kLevelB, kLevelG, kLevelD, kLevelE, kLevelZ, kLevelH, kLevels };

// Remoteness letter of an atom name (column 15) to side-chain level; -1 for
// any other character.
int remoteness_level(char c) {
  switch (c) {
  case 'A': case 'a': return kLevelA;
  case 'B': case 'b': return kLevelB;
  case 'G': case 'g': return kLevelG;
  case 'D': case 'd': return kLevelD;
  case 'E': case 'e': return kLevelE;
  case 'Z': case 'z': return kLevelZ;
  case 'H': case 'h': return kLevelH;
  default: return -1;
  }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }

// ---------------------------------------------------------------------------
// Numbers in fixed-width fields. Unreadable numbers count as 0.

// Leading blanks, an optional sign, digits; stops at anything else.
int field_int(const char *p, int width) {
  int i = 0;
  while (i < width && p[i] == ' ') i++;
  bool negative = false;
  if (i < width && (p[i] == '-' || p[i] == '+')) negative = p[i++] == '-';
  int64_t v = 0;
  for (; i < width && is_digit(p[i]); i++) v = v * 10 + (p[i] - '0');
  return (int)(negative ? -v : v);
}

// Hybrid-36 numbers let serials beyond 99999 (width 5) and residue numbers
// beyond 9999 (width 4) fit their columns: decimal up to 10^w - 1, then
// upper-case base 36 from "A000..." = 10^w, then lower-case base 36.
// Returns false unless the field is a full-width hybrid-36 token.
bool hybrid36_decode(const char *p, int width, int *value) {
  bool upper = is_upper(p[0]);
  if (!upper && !is_lower(p[0])) return false;
  int64_t v = 0;
  for (int i = 0; i < width; i++) {
    char c = p[i];
    int d;
    if (is_digit(c)) d = c - '0';
    else if (upper && is_upper(c)) d = c - 'A' + 10;
    else if (!upper && is_lower(c)) d = c - 'a' + 10;
    else return false;
    v = v * 36 + d;
  }
  static const int64_t kPower36[] = {1, 1, 36, 1296, 46656, 1679616, 60466176};
  static const int64_t kPower10[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
  int64_t power36 = kPower36[width], power10 = kPower10[width]; // 36^(width-1), 10^width
  *value = (int)(upper ? v - 10 * power36 + power10 : v + 16 * power36 + power10);
  return true;
}

int field_int_hybrid36(const char *p, int width) {
  int value;
  if (hybrid36_decode(p, width, &value)) return value;
  return field_int(p, width);
}

// Coordinates are written "%8.3f"; those are read here without strtod, and
// anything else (exponents, nan, inf, junk) goes through strtod. The fast
// path divides an exact integer by an exact power of ten, so it gives the
// same double as strtod.
double field_double(const char *p, int width) {
  static const double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
  const char *end = p + width;
  // "%8.3f" itself: blanks, an optional minus, digits, point, three digits.
  if (width == 8 && end[-4] == '.' && is_digit(end[-3]) && is_digit(end[-2]) && is_digit(end[-1])) {
    const char *q = p;
    while (q < end - 4 && *q == ' ') q++;
    bool negative = q < end - 4 && *q == '-';
    if (negative) q++;
    int64_t whole = 0;
    const char *digits = q;
    while (q < end - 4 && is_digit(*q)) whole = whole * 10 + (*q++ - '0');
    if (q == end - 4 && (q > digits || !negative)) {
      int64_t mantissa = whole * 1000 + (end[-3] - '0') * 100 + (end[-2] - '0') * 10 + (end[-1] - '0');
      double v = (double)mantissa / 1e3;
      return negative ? -v : v;
    }
  }
  const char *q = p;
  while (q < end && *q == ' ') q++;
  const char *start = q;
  bool negative = false;
  if (q < end && (*q == '-' || *q == '+')) negative = *q++ == '-';
  const char *digits = q;
  int64_t mantissa = 0;
  while (q < end && is_digit(*q)) mantissa = mantissa * 10 + (*q++ - '0');
  int whole_digits = (int)(q - digits);
  int decimals = 0;
  if (q < end && *q == '.') {
    const char *fraction = ++q;
    while (q < end && is_digit(*q)) mantissa = mantissa * 10 + (*q++ - '0');
    decimals = (int)(q - fraction);
  }
  bool any_digit = whole_digits + decimals > 0;
  while (q < end && *q == ' ') q++;
  if (q == end && any_digit && decimals <= 8) {
    double v = (double)mantissa / kPowers[decimals];
    return negative ? -v : v;
  }
  char text[32];
  int n = (int)(end - start);
  memcpy(text, start, n);
  text[n] = '\0';
  return strtod(text, nullptr);
}

// ---------------------------------------------------------------------------
// Buffered line reading: a line feed or a carriage return ends a line (a
// CRLF file thus yields empty lines, which match no record); of a physical
// line longer than 199 characters the first 199 are handed over and the
// rest is passed over (no record has columns that far). A last line
// without a line end is read too. Bytes are taken as they are (NUL and 0xFF
// included); only the column parser looks at them.
struct LineReader {
  FILE *file;
  char block[1 << 16];
  size_t pos = 0, length = 0;
  bool rest_of_line = false; // the last line was cut: skip to its end
};

// Blanks after the n characters of a line up to column 100, then the end.
void blank_fill(char *line, int n) {
  if (n < kBlankColumns) memset(line + n, ' ', (size_t)(kBlankColumns - n));
  line[n > kBlankColumns ? n : kBlankColumns] = '\0';
}

// Fills line (kLineSize bytes) with the next line, blank-filled to column
// 100 and terminated after that or after the line, whichever is further.
bool next_line(LineReader &r, char *line) {
  int n = 0;
  bool any = false;
  for (;;) {
    if (r.pos == r.length) {
      r.length = fread(r.block, 1, sizeof r.block, r.file);
      r.pos = 0;
      if (r.length == 0) {
        blank_fill(line, n);
        return any;
      }
    }
    const char *b = r.block;
    if (r.rest_of_line) {
      size_t i = r.pos;
      while (i < r.length && b[i] != '\n' && b[i] != '\r') i++;
      r.pos = i;
      if (i == r.length) continue;
      r.rest_of_line = false;
      r.pos = i + 1;
      continue;
    }
    any = true;
    size_t end = r.length;
    size_t room = (size_t)(kLineSize - 1 - n);
    if (end - r.pos > room) end = r.pos + room;
    const char *stop = (const char *)memchr(b + r.pos, '\n', end - r.pos);
    size_t i = stop ? (size_t)(stop - b) : end;
    const char *cr = (const char *)memchr(b + r.pos, '\r', i - r.pos);
    if (cr) i = (size_t)(cr - b);
    memcpy(line + n, b + r.pos, i - r.pos);
    n += (int)(i - r.pos);
    bool ended = i < end; // stopped at a line end
    r.pos = ended ? i + 1 : i;
    if (ended || n == kLineSize - 1) {
      // A cut line: what is left of it up to its end is no line of its own.
      if (!ended) r.rest_of_line = true;
      blank_fill(line, n);
      return true;
    }
  }
}

// ---------------------------------------------------------------------------
// A set of atom pairs in one flat table (open addressing, linear probing),
// sized for what it will hold: a node per pair would cost an allocation
// and a cache miss each, on every bond of a million-atom file.
struct PairSet {
  static constexpr uint64_t kEmpty = ~0ull; // no pair of atom indices
  std::vector<uint64_t> slots;
  size_t used = 0;
  int shift = 64;

  size_t slot_of(uint64_t key) const { return (size_t)((key * 0x9E3779B97F4A7C15ull) >> shift); }

  // Room for n pairs at most half full.
  void reserve(size_t n) {
    size_t size = 16;
    int bits = 4;
    while (size < 2 * n) size *= 2, bits++;
    if (size <= slots.size()) return;
    std::vector<uint64_t> old;
    old.swap(slots);
    slots.assign(size, kEmpty);
    shift = 64 - bits;
    used = 0;
    for (uint64_t key : old)
      if (key != kEmpty) insert(key);
  }
  bool contains(uint64_t key) const {
    if (slots.empty()) return false;
    size_t mask = slots.size() - 1;
    for (size_t i = slot_of(key);; i = (i + 1) & mask) {
      if (slots[i] == key) return true;
      if (slots[i] == kEmpty) return false;
    }
  }
  void insert(uint64_t key) {
    if (2 * (used + 1) > slots.size()) reserve(2 * (used + 1));
    size_t mask = slots.size() - 1;
    for (size_t i = slot_of(key);; i = (i + 1) & mask) {
      if (slots[i] == key) return;
      if (slots[i] == kEmpty) {
        slots[i] = key;
        used++;
        return;
      }
    }
  }
};

// ---------------------------------------------------------------------------
// The state of one read.
struct PdbReader {
  Document *doc = nullptr; // the document read into
  int drop_water = 1;
  int potential_of_element[kElementCount] = {};
  short element_of_column[1 << 16]; // columns 77-78 -> Z; -1 = not looked up yet

  // Current residue.
  bool in_residue = false;
  char residue_key[10];          // columns 18-27 as read: a cheap same-residue test
  char residue_segment[4];       // columns 73-76 when the chain is blank
  char residue_label[32] = " ";  // previous residue label
  char residue_col21 = ' ';
  bool dropping = false;         // the current residue is water being dropped
  int group = 0;
  int kind = 0;                  // 1..22 standard, 0 other, -1 not amino-acid-like
  bool standard = false;         // the residue name is a standard one
  int ring = 0;
  int n = -1, ca = -1, c = -1;   // backbone atoms of the current residue
  int previous_c = -1;
  int chain = 0;                 // columns 21-22 of the current residue
  int previous_c_chain = 0;      // and of the residue of previous_c
  int last_c_residue = -1;       // residue number of the last residue whose C was seen
  char last_c_insertion = ' ';   // and its insertion code
  char insertion_code = ' ';     // of the current residue
  int side_chain_slots[kLevels][3];

  // Models: atoms after the first ENDMDL (or second MODEL) are not read.
  int model_lines = 0;
  bool first_model_done = false;

  bool out_of_memory = false; // a table could not grow: the read stops there

  // Alternate locations: the letter kept for each atom (chain, residue
  // number, insertion code, atom name), and for each residue position the
  // first letter with its residue name.
  std::unordered_map<std::string, char> altloc_of_atom;
  std::unordered_map<std::string, std::pair<char, std::string>> altloc_of_residue;

  // Serial number -> index of the last atom read with it. Serials are
  // mostly 1..N, so a dense array holds them; others go to a hash map.
  std::vector<int> atom_of_serial;
  std::unordered_map<int, int> atom_of_other_serial;

  // Atom name (and whether the residue is standard) -> element, for atoms
  // whose element columns tell nothing: the name rules scan the element
  // table, and a file names few distinct atoms.
  struct NameElement {
    uint32_t name;
    int standard; // -1 = empty slot
    int element;
  };
  NameElement element_of_name[1024];

  // Bonds made, as (low, high) atom pairs; kept from the first CONECT
  // record on, so that CONECT never repeats a bond.
  bool bond_pairs_kept = false;
  PairSet bond_pairs;
};

uint64_t pair_key(int a, int b) {
  if (a > b) std::swap(a, b);
  return (uint64_t)(uint32_t)a << 32 | (uint32_t)b;
}

void add_bond(PdbReader &r, int a, int b) {
  if (a < 0 || b < 0) return;
  if (bond_add(r.doc->model, a, b) >= 0 && r.bond_pairs_kept) r.bond_pairs.insert(pair_key(a, b));
}

void remember_serial(PdbReader &r, int serial, int atom) {
  if (serial >= 0) {
    size_t s = (size_t)serial;
    if (s < r.atom_of_serial.size()) {
      r.atom_of_serial[s] = atom;
      return;
    }
    // Grow the dense array only as far as the atom count justifies.
    size_t limit = 2 * (size_t)r.doc->model.atoms.count + 4096;
    if (s < limit) {
      size_t size = std::max(s + 1, 2 * r.atom_of_serial.size());
      r.atom_of_serial.resize(std::min(size, limit), -1);
      r.atom_of_serial[s] = atom;
      return;
    }
  }
  r.atom_of_other_serial[serial] = atom;
}

int atom_of_serial(const PdbReader &r, int serial) {
  if (serial >= 0 && (size_t)serial < r.atom_of_serial.size() && r.atom_of_serial[serial] >= 0)
    return r.atom_of_serial[serial];
  auto it = r.atom_of_other_serial.find(serial);
  return it == r.atom_of_other_serial.end() ? -1 : it->second;
}

// Columns 77-78 when they name a known element, else the atom-name rules:
// by the first letter for standard residues, by the name's first token
// otherwise. Old files keep an ID and line number in columns 73-80, so a
// column 78 that names no element falls back to the atom name too.
int atom_element(PdbReader &r, const char *line, const char *atom_name, bool standard) {
  if (line[77] != ' ') {
    // Looked up once per distinct column text.
    int key = (unsigned char)line[76] << 8 | (unsigned char)line[77];
    if (r.element_of_column[key] < 0) {
      char symbol[3] = {line[76], line[77], '\0'};
      r.element_of_column[key] = (short)element_from_text(symbol, 1);
    }
    if (r.element_of_column[key] > 0) return r.element_of_column[key];
  }
  uint32_t name;
  memcpy(&name, atom_name, 4);
  constexpr int kSlots = (int)(sizeof r.element_of_name / sizeof r.element_of_name[0]);
  int slot = (int)(((name * 2654435761u) >> 22) ^ (standard ? 1u : 0u)) & (kSlots - 1);
  for (int probe = 0; probe < 8; probe++, slot = (slot + 1) & (kSlots - 1)) {
    PdbReader::NameElement &e = r.element_of_name[slot];
    if (e.standard < 0) {
      e = {name, standard ? 1 : 0, element_from_text(atom_name, standard ? 2 : 3)};
      return e.element;
    }
    if (e.name == name && e.standard == (standard ? 1 : 0)) return e.element;
  }
  return element_from_text(atom_name, standard ? 2 : 3); // a crowded stretch: not kept
}

// Alternate locations: one conformer is kept, the one whose letter comes
// first for each atom. A residue position whose conformers are different
// residues (microheterogeneity) keeps only the residue of the first letter.
bool keep_altloc(PdbReader &r, const char *line) {
  char altloc = line[16];
  if (altloc == ' ') return true;
  std::string position(line + 20, 7); // columns 21-27
  std::string atom = position;
  atom.append(line + 12, 4);
  auto found = r.altloc_of_atom.find(atom);
  if (found != r.altloc_of_atom.end()) return found->second == altloc;
  std::string name(line + 17, 3);
  auto residue = r.altloc_of_residue.find(position);
  if (residue == r.altloc_of_residue.end()) {
    r.altloc_of_residue.emplace(position, std::make_pair(altloc, name));
  } else if (residue->second.first != altloc && residue->second.second != name) {
    return false;
  }
  r.altloc_of_atom.emplace(atom, altloc);
  return true;
}

// Residue number, columns 23-26, decimal or hybrid-36. Programs that write
// five-digit residue numbers without hybrid-36 run them on into column 27,
// the insertion-code column; a digit there after four filled columns is
// taken as the number's last digit, and the residue then has no insertion
// code.
int residue_number(const char *line, char *insertion_code) {
  const char *p = line + 22;
  *insertion_code = line[26];
  if (is_digit(line[26]) && p[0] != ' ' && p[1] != ' ' && p[2] != ' ' && is_digit(p[3])) {
    bool decimal = true;
    for (int i = 0; i < 4; i++)
      if (!is_digit(p[i]) && !(i == 0 && p[i] == '-')) decimal = false;
    if (decimal) {
      *insertion_code = ' ';
      return field_int(p, 5);
    }
  }
  return field_int_hybrid36(p, 4);
}

// Hydrogens follow the heavy atom of their level and branch (HB2 and HB3 on
// CB, HD1 on CD1, HZ1-3 on NZ); they never take a side-chain slot, so they
// cannot be mistaken for the next heavy atom's neighbour.
void bond_hydrogen(PdbReader &r, int atom, int level, int branch) {
  for (int b = branch; b >= 0; b--) {
    if (r.side_chain_slots[level][b] >= 0) {
      add_bond(r, r.side_chain_slots[level][b], atom);
      return;
    }
  }
}

void bond_amino_acid(PdbReader &r, int atom, const char *name, int number, int element) {
  int(&slot)[kLevels][3] = r.side_chain_slots;
  if (memcmp(name, " N  ", 4) == 0) {
    // The next residue number, or the same number with another insertion
    // code (52, 52A, 52B, 53 is one chain).
    bool next = number == r.last_c_residue + 1 ||
                (number == r.last_c_residue && r.insertion_code != r.last_c_insertion);
    if (next && r.previous_c_chain == r.chain) add_bond(r, r.previous_c, atom);
    r.n = atom;
  } else if (memcmp(name, " CA ", 4) == 0) {
    add_bond(r, r.n, atom);
    r.ca = atom;
    slot[kLevelA][0] = atom;
  } else if (memcmp(name, " C  ", 4) == 0) {
    add_bond(r, r.ca, atom);
    r.c = atom;
    r.last_c_residue = number;
    r.last_c_insertion = r.insertion_code;
  } else if (memcmp(name, " O  ", 4) == 0) {
    add_bond(r, r.c, atom);
  } else {
    char letter = name[2];
    int level = remoteness_level(letter);
    if (level < 0) return;
    int branch = name[3] - '1';
    if (branch < 0 || branch > 2) branch = 0;
    if (element == 1) {
      bond_hydrogen(r, atom, level, branch);
      return;
    }
    if (level == kLevelA && letter == 'A') return; // only CA is the alpha atom
    slot[level][branch] = atom;
    if (level > 0) {
      if (slot[level - 1][branch] >= 0) add_bond(r, slot[level - 1][branch], atom);
      else if (branch > 0 && slot[level - 1][branch - 1] >= 0) add_bond(r, slot[level - 1][branch - 1], atom);
    }
    switch (r.ring) {
    case kPro:
      if (level == kLevelD && branch == 0) add_bond(r, atom, r.n);
      break;
    case kHis:
      if (level == kLevelE && branch == 1) add_bond(r, atom, slot[kLevelE][0]);
      break;
    case kPhe:
    case kTyr:
      if (level == kLevelZ && branch == 0) add_bond(r, atom, slot[kLevelE][1]);
      break;
    case kTrp:
      if (level == kLevelE && branch == 1) add_bond(r, atom, slot[kLevelE][0]);
      if (level == kLevelH && branch == 1) add_bond(r, atom, slot[kLevelZ][2]);
      break;
    }
  }
}

// Another residue is bonded like an amino acid when its atoms begin with N,
// CA, C, O in this order; any other atom name ends the attempt.
void bond_other_residue(PdbReader &r, int atom, const char *name, int number) {
  if (memcmp(name, " N  ", 4) == 0) {
    if (r.n < 0 && r.ca < 0 && r.c < 0) r.n = atom;
  } else if (memcmp(name, " CA ", 4) == 0) {
    if (r.n >= 0 && r.ca < 0 && r.c < 0) {
      r.ca = atom;
      r.side_chain_slots[kLevelA][0] = atom;
    }
  } else if (memcmp(name, " C  ", 4) == 0) {
    if (r.n >= 0 && r.ca >= 0 && r.c < 0) {
      r.c = atom;
      r.last_c_residue = number;
      r.last_c_insertion = r.insertion_code;
    }
  } else if (memcmp(name, " O  ", 4) == 0) {
    if (r.n >= 0 && r.ca >= 0 && r.c >= 0) {
      if (r.previous_c_chain == r.chain) add_bond(r, r.previous_c, r.n);
      add_bond(r, r.n, r.ca);
      add_bond(r, r.ca, r.c);
      add_bond(r, r.c, atom);
      r.kind = 1;
    }
  } else {
    r.kind = -1;
  }
}

void start_residue(PdbReader &r, const char *line, const char *label, char insertion_code) {
  strcpy(r.residue_label, label);
  r.residue_col21 = line[20];
  char name[5];
  pdb_residue_name(line, name);
  r.dropping = r.drop_water && residue_is_water(name);
  if (r.dropping) return;
  r.group = group_add(r.doc->model, label);
  if (r.group < 0) {
    r.group = 0;
    r.out_of_memory = true;
  }
  r.kind = residue_index(line + 17);
  r.standard = r.kind > 0 || residue_names_by_first_letter(name);
  r.ring = ring_residue(r.kind);
  for (auto &level : r.side_chain_slots)
    for (int &s : level) s = -1;
  r.previous_c = r.c;
  r.previous_c_chain = r.chain; // the chain of the residue that ends here
  r.chain = (unsigned char)line[20] << 8 | (unsigned char)line[21];
  r.insertion_code = insertion_code;
  r.n = r.ca = r.c = -1;
}

// An atom record whose coordinates and serial are already numbers (the
// record's own columns for them are not looked at).
void read_atom_at(PdbReader &r, const char *line, double x, double y, double z, int serial) {
  if (r.first_model_done) {
    r.doc->reports.pdb.later_model_skipped++;
    return;
  }
  if (!keep_altloc(r, line)) {
    r.doc->reports.pdb.altloc_skipped++;
    return;
  }
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) ||
      fabs(x) > 1e6 || fabs(y) > 1e6 || fabs(z) > 1e6) {
    r.doc->reports.pdb.bad_coordinate_skipped++;
    return;
  }

  // Residue: a change of columns 18-27 may start a new residue; the label
  // (or a change of column 21, a second chain character) decides.
  char insertion_code;
  int number = residue_number(line, &insertion_code);
  // Files written for simulations leave the chain blank and tell their
  // chains apart by the segment identifier (columns 73-76, "PROA", "PROB"):
  // without it two copies of a protein would give groups of the same names,
  // which merge when the saved input is read back.
  char segment[4] = {' ', ' ', ' ', ' '};
  if (line[20] == ' ' && line[21] == ' ') memcpy(segment, line + 72, sizeof segment);
  if (!r.in_residue || memcmp(r.residue_key, line + 17, sizeof r.residue_key) != 0 ||
      memcmp(r.residue_segment, segment, sizeof segment) != 0) {
    r.in_residue = true;
    memcpy(r.residue_key, line + 17, sizeof r.residue_key);
    memcpy(r.residue_segment, segment, sizeof segment);
    // The residue name without its blanks (names are right-justified, " ZN"),
    // so that the label stays one word in the FEFF input's group lines.
    // "%s_%i:%s" (name, number, chain) or "%s_%i" for a blank chain, with
    // the insertion code after the number and a two-character chain when
    // column 21 holds its first character.
    char label[40];
    char *out = label;
    for (int i = 17; i < 20; i++)
      if (line[i] != ' ') *out++ = line[i];
    *out++ = '_';
    char digits[12];
    int n = 0;
    unsigned magnitude = number < 0 ? 0u - (unsigned)number : (unsigned)number;
    do digits[n++] = (char)('0' + magnitude % 10); while ((magnitude /= 10) != 0);
    if (number < 0) *out++ = '-';
    while (n > 0) *out++ = digits[--n];
    if (insertion_code != ' ') *out++ = insertion_code;
    if (line[21] != ' ') {
      *out++ = ':';
      if (line[20] != ' ') *out++ = line[20];
      *out++ = line[21];
    } else {
      // The segment as one word: leading blanks skipped, cut at the next one.
      int i = 0;
      while (i < 4 && segment[i] == ' ') i++;
      if (i < 4 && segment[i] > ' ' && segment[i] < 127) {
        *out++ = ':';
        while (i < 4 && segment[i] > ' ' && segment[i] < 127) *out++ = segment[i++];
      }
    }
    *out = '\0';
    if (strcmp(label, r.residue_label) != 0 || line[20] != r.residue_col21) start_residue(r, line, label, insertion_code);
  }
  if (r.dropping) {
    r.doc->reports.pdb.water_skipped++;
    return;
  }

  char atom_name[5] = {line[12], line[13], line[14], line[15], '\0'};
  int element = atom_element(r, line, atom_name, r.standard);
  if (element < 0 || element >= kElementCount) element = 0;
  if (r.potential_of_element[element] == 0) {
    int potential = potential_add(r.doc->model, element, g_elements.entries[element].symbol, 0);
    if (potential < 0) {
      r.out_of_memory = true;
      return;
    }
    // Atoms of unknown element share one potential with an empty label;
    // element 0 is never written to the FEFF input.
    if (element == 0) r.doc->model.potentials.items[potential].label[0] = '\0';
    r.potential_of_element[element] = potential;
  }

  int atom = atom_add(r.doc->model, r.potential_of_element[element], x, y, z, serial, atom_name, r.group);
  if (atom < 0) {
    r.out_of_memory = true;
    return;
  }
  remember_serial(r, serial, atom);
  r.doc->reports.pdb.atoms_read++;

  if (r.kind >= 1) bond_amino_acid(r, atom, atom_name, number, element);
  else if (r.kind == 0) bond_other_residue(r, atom, atom_name, number);
}

void read_atom(PdbReader &r, const char *line) {
  read_atom_at(r, line, field_double(line + 30, 8), field_double(line + 38, 8), field_double(line + 46, 8),
               field_int_hybrid36(line + 6, 5));
}

// Is this CONECT field (5 columns) a serial number? Decimal fields hold
// blanks and digits with at least one digit; hybrid-36 ones are five
// letters and digits.
bool conect_field(const char *p, int *serial) {
  bool digit = false;
  for (int i = 0; i < 5; i++) {
    if (is_digit(p[i])) digit = true;
    else if (p[i] != ' ') return hybrid36_decode(p, 5, serial);
  }
  if (!digit) return false;
  *serial = field_int(p, 5);
  return true;
}

// Bonds from the atom of the first serial to those of the others, each
// bond only once.
void read_conect_serials(PdbReader &r, const int *serials, int count) {
  if (count < 2) return;
  int first = atom_of_serial(r, serials[0]);
  if (first < 0) return;
  if (!r.bond_pairs_kept) {
    // The bonds so far, once; from here on add_bond keeps the set up to date.
    r.bond_pairs_kept = true;
    r.bond_pairs.reserve((size_t)r.doc->model.bonds.count + 1024);
    for (int i = 0; i < r.doc->model.bonds.count; i++)
      if (bond_state_test(r.doc->model, i, BOND_NOT_DELETED))
        r.bond_pairs.insert(pair_key(r.doc->model.bonds.items[i].atom_a, r.doc->model.bonds.items[i].atom_b));
  }
  for (int i = 1; i < count; i++) {
    int other = atom_of_serial(r, serials[i]);
    if (other < 0 || other == first) continue;
    if (r.bond_pairs.contains(pair_key(first, other))) continue;
    add_bond(r, first, other);
    r.doc->reports.pdb.conect_bonds++;
  }
}

void read_conect(PdbReader &r, const char *line) {
  int serials[10];
  int count = 0;
  for (; count < 10; count++)
    if (!conect_field(line + 6 + 5 * count, &serials[count])) break;
  read_conect_serials(r, serials, count);
}

void read_records(PdbReader &r, LineReader &lines, char *line) {
  while (!r.out_of_memory && next_line(lines, line)) {
    if (memcmp(line, "ATOM  ", 6) == 0 || memcmp(line, "HETATM", 6) == 0) {
      read_atom(r, line);
    } else if (memcmp(line, "CONECT", 6) == 0) {
      read_conect(r, line);
    } else if (memcmp(line, "MODEL ", 6) == 0) {
      if (++r.model_lines > 1) r.first_model_done = true;
    } else if (memcmp(line, "ENDMDL", 6) == 0) {
      r.first_model_done = true;
    }
  }
}

} // namespace

struct PdbFeed {
  PdbReader reader;
};

FileResult pdb_read(const char *path, const PdbReadOptions &options, Document &doc) {
  assert(path);
  FileResult result{false, ""};
  std::string *why = &result.reason;
  FILE *file = structure_file_open(path); // gzip read transparently
  if (!file) {
    *why = strerror(errno ? errno : ENOENT);
    return result;
  }
  pdb_read(file, path, options, doc);
  FileResult closed = structure_file_close(file);
  if (!closed.ok) {
    *why = closed.reason;
    // The atoms of a part of the file are not the structure.
    model_reset(doc.model);
    inp_header_fill_default(&doc.header, path);
    errno = EIO;
    return result;
  }
  if (doc.reports.pdb.out_of_memory) {
    *why = "out of memory";
    model_reset(doc.model);
    inp_header_fill_default(&doc.header, path);
    errno = ENOMEM;
    return result;
  }
  return {};
}

PdbFeed *pdb_feed_begin(Document &doc, const char *path, int drop_water, long atoms_expected) {
  inp_header_fill_default(&doc.header, path);
  doc.path = path;
  doc.reports.pdb = PdbReadReport{};
  PdbFeed *feed = new PdbFeed;
  PdbReader &r = feed->reader;
  r.doc = &doc;
  r.drop_water = drop_water;
  std::fill(std::begin(r.element_of_column), std::end(r.element_of_column), (short)-1);
  for (auto &e : r.element_of_name) e.standard = -1;
  for (auto &level : r.side_chain_slots)
    for (int &s : level) s = -1;
  if (atoms_expected > 0) {
    // Reserved for as many atoms as expected (address space only, no
    // copies later). Proteins have about one bond per atom.
    r.atom_of_serial.reserve((size_t)atoms_expected);
    model_reserve(doc.model, atoms_expected, atoms_expected);
  }
  return feed;
}

int pdb_feed_atom(PdbFeed *feed, const char *record, double x, double y, double z, int serial) {
  PdbReader &r = feed->reader;
  if (r.out_of_memory) return -1;
  const Table<Atom> &atoms = r.doc->model.atoms;
  int before = atoms.count;
  read_atom_at(r, record, x, y, z, serial);
  return atoms.count > before ? atoms.count - 1 : -1;
}

int pdb_feed_bond(PdbFeed *feed, int serial_a, int serial_b) {
  PdbReader &r = feed->reader;
  if (r.out_of_memory) return 0;
  int before = r.doc->reports.pdb.conect_bonds;
  int serials[2] = {serial_a, serial_b};
  read_conect_serials(r, serials, 2);
  return r.doc->reports.pdb.conect_bonds - before;
}

void pdb_feed_end(PdbFeed *feed) {
  Document &doc = *feed->reader.doc;
  doc.reports.pdb.out_of_memory = feed->reader.out_of_memory;
  delete feed;
  model_renumber_all(doc.model);
}

void pdb_read(FILE *file, const char *path, const PdbReadOptions &options, Document &doc) {
  // An atom record takes at least 55 bytes: the tables are reserved for as
  // many as the file can hold.
  long most = 0;
  struct stat st;
  if (fstat(fileno(file), &st) == 0 && st.st_size > 0) most = (long)std::min<long long>(st.st_size / 55 + 1, 1LL << 26);
  PdbFeed *feed = nullptr;
  LineReader *lines = nullptr;
  try {
    feed = pdb_feed_begin(doc, path, options.drop_water ? 1 : 0, most);
    lines = new LineReader;
  } catch (const std::bad_alloc &) {
    delete feed;
    model_reset(doc.model);
    doc.reports.pdb = PdbReadReport{};
    doc.reports.pdb.out_of_memory = 1;
    return;
  }
  PdbReader &r = feed->reader;
  lines->file = file;
  char line[kLineSize + 1];
  // The tables the reader keeps beside the model (serials, alternate
  // locations, bonds) may fail to grow under a tight memory limit: the read
  // stops there as it does when a model table cannot grow.
  try {
    read_records(r, *lines, line);
  } catch (const std::bad_alloc &) {
    r.out_of_memory = true;
  }
  delete lines;
  pdb_feed_end(feed);
}

