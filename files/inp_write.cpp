// FEFF input reader and composer. The text, as composed here and as FEFF
// reads it (lines starting with '*' are comments to FEFF):
//
//   TITLE <title>                 one line per title
//   **    <second title>
//   * <comment>                   up to 15 lines
//   HOLE, CONTROL, PRINT, DEBYE, CRITERIA, NLEG, RMAX <value>
//                                 only the cards the file had or the user set
//   <kept lines>                  other cards of the file read, verbatim
//   POTENTIALS
//   <ipot> <Z> <label> [<more>]   central potential (ipot 0) first; the
//                                 columns after the tag as read
//   ATOMS
//   <x> <y> <z> <ipot> <label>    Angstrom
//   **GROUPS
//   ** <first> <last>  <name>     one line per run of a group's atoms
//   **BONDS
//   ** <a>  <b>  <name>-<name>    atom output numbers, then display names
//
// Atom numbers in the group and bond lines are the 0-based order of the
// atoms in the ATOMS list.

#include "files/inp.h"

#include <cassert>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <sys/stat.h>
#include <string>
#include <unordered_map>
#include <vector>


#include "files/text_line.h"
#include "model/model.h"
#include "model/naming.h"
#include "text/page.h"

namespace {

// The potential table index that carries ipot 0: the first central one from
// index 1 on, else the placeholder.
int central_potential() {
  for (int i = 1; i < g_model.potentials.count; i++)
    if (g_model.potentials.items[i].central) return i;
  return 0;
}

// The atom and bond lines of a large model are most of the composed text,
// and printf most of their cost; these writers give the same characters as
// the printf conversions named with them. Each returns the end of what it
// wrote (no NUL).

// "%s".
char *put_text(char *out, const char *text) {
  while (*text) *out++ = *text++;
  return out;
}

// Two decimal digits per step: "00".."99".
struct DigitPairs {
  char text[200];
  constexpr DigitPairs() : text() {
    for (int i = 0; i < 100; i++) {
      text[2 * i] = (char)('0' + i / 10);
      text[2 * i + 1] = (char)('0' + i % 10);
    }
  }
};
constexpr DigitPairs kDigitPairs;

// The decimal digits of u, written backwards so that they end just before
// end; returns their start.
char *put_digits_before(char *end, uint32_t u) {
  while (u >= 100) {
    end -= 2;
    memcpy(end, kDigitPairs.text + 2 * (u % 100), 2);
    u /= 100;
  }
  if (u >= 10) {
    end -= 2;
    memcpy(end, kDigitPairs.text + 2 * u, 2);
  } else {
    *--end = (char)('0' + u);
  }
  return end;
}

char *put_digits_before(char *end, uint64_t u) {
  while (u > 0xffffffffu) {
    end -= 2;
    memcpy(end, kDigitPairs.text + 2 * (u % 100), 2);
    u /= 100;
  }
  return put_digits_before(end, (uint32_t)u);
}

// The text from start to end (kField bytes before end are readable, blank
// where nothing was written), right-justified in width.
constexpr int kField = 16;
char *put_justified(char *out, const char *start, const char *end, int width) {
  int n = (int)(end - start);
  // The blanks before start pad it; the widths used take inlined copies.
  if (n <= width && width == 10) {
    memcpy(out, end - 10, 10);
    return out + 10;
  }
  if (n <= width && width == 5) {
    memcpy(out, end - 5, 5);
    return out + 5;
  }
  for (int pad = width - n; pad > 0; pad--) *out++ = ' ';
  memcpy(out, start, (size_t)n);
  return out + n;
}

// "%*lld": v right-justified in width.
char *put_int(char *out, long long v, int width) {
  char digits[kField + 8];
  memset(digits, ' ', sizeof digits);
  char *end = digits + sizeof digits;
  char *start = put_digits_before(end, (uint64_t)(v < 0 ? 0ull - (unsigned long long)v : (unsigned long long)v));
  if (v < 0) *--start = '-';
  return put_justified(out, start, end, width);
}

// "%10.5f" of a float. A float times 10^5 is exact in a double (24-bit
// mantissa times a 17-bit integer), so rounding that product to the nearest
// integer, ties to even, is the rounding printf does on the exact value.
char *put_coordinate(char *out, float f) {
  double v = f;
  if (!(std::fabs(v) < 1e9)) return out + snprintf(out, 64, "%10.5f", v);
  uint64_t n = (uint64_t)std::nearbyint(std::fabs(v) * 100000.0);
  char digits[kField + 8];
  memset(digits, ' ', sizeof digits);
  char *end = digits + sizeof digits;
  // Five decimals, leading zeros kept: the fraction is written with a
  // leading 1 (100000 + fraction) whose digit the point then covers.
  char *start = put_digits_before(end, (uint32_t)(100000 + n % 100000));
  *start = '.';
  start = put_digits_before(start, (uint32_t)(n / 100000));
  if (std::signbit(v)) *--start = '-'; // printf keeps the sign of -0.0 and of values rounding to 0
  return put_justified(out, start, end, 10);
}

// "%-*.*s": at most max characters of text, padded with blanks to width.
char *put_padded(char *out, const char *text, int max, int width) {
  int n = 0;
  while (n < max && text[n]) *out++ = text[n++];
  for (; n < width; n++) *out++ = ' ';
  return out;
}

struct GroupRun {
  int group;
  int first_seq, last_seq;
};

} // namespace

int inp_atom_line(int atom, char *out, int size) {
  if (size < kInpAtomLineSize || atom < 0 || atom >= g_model.atoms.count) {
    if (size > 0) out[0] = '\0';
    return 0;
  }
  const Atom &a = g_model.atoms.items[atom];
  const Table<Potential> &pots = g_model.potentials;
  assert(a.potential >= 0 && a.potential < pots.count);
  // Layout "%10.5f %10.5f %10.5f %5d %-20.9s": x, y, z, ipot, label
  // without leading blanks.
  char *q = out;
  q = put_coordinate(q, a.pos.x);
  *q++ = ' ';
  q = put_coordinate(q, a.pos.y);
  *q++ = ' ';
  q = put_coordinate(q, a.pos.z);
  *q++ = ' ';
  q = put_int(q, pots.items[a.potential].ipot, 5);
  *q++ = ' ';
  // A PDB atom name keeps its leading blank in the model (" CA "); FEFF and
  // this reader take the tag as one token, so it is written without it and
  // the text reads back as written.
  const char *tag = a.label;
  while (*tag == ' ') tag++;
  q = put_padded(q, tag, 9, 20);
  *q = '\0';
  return (int)(q - out);
}

void inp_compose() {
  const int p = kInpPage;
  const InpHeader &h = g_inp_header;
  char text[512];
  int header_line = 0;

  auto header_card = [&](const char *card, const char *value) {
    page_set_data_defaults(p, TAG_HEADER, header_line++);
    snprintf(text, sizeof text, "%s%.80s", card, value);
    page_add_line(p, text);
  };
  auto other_line = [&](const char *line) {
    page_set_data_defaults(p, 0, 0);
    page_add_line(p, line);
  };

  // Room for the whole text at once: a line per potential, atom, bond and
  // (mostly) group, at most about this many characters each.
  page_reserve(p, 64 + g_model.potentials.count + g_model.atoms.count + g_model.bonds.count + g_model.groups.count,
               4096 + 32L * g_model.potentials.count + 60L * g_model.atoms.count +
                   (16L + 2 * kDisplayNameMax) * g_model.bonds.count + 40L * g_model.groups.count);
  page_set_defaults(p, 5, 3, 0);
  header_card("TITLE ", h.title);
  for (const std::string &title : h.more_titles) header_card("TITLE ", title.c_str());
  header_card("**    ", h.title2);
  other_line(" ");

  int first_comment = -1, last_comment = -1;
  for (int i = 0; i < kInpCommentSlots; i++) {
    if (h.comments[i][0]) {
      if (first_comment < 0) first_comment = i;
      last_comment = i;
    }
  }
  // Empty slots the reader filled after the last comment with text are
  // written too, so that the lines read back fill the same slots.
  if (first_comment >= 0) {
    if (h.comment_count - 1 > last_comment && h.comment_count <= kInpCommentSlots) last_comment = h.comment_count - 1;
    for (int i = first_comment; i <= last_comment; i++) {
      snprintf(text, sizeof text, "* %.80s", h.comments[i]);
      other_line(text);
    }
    other_line(" ");
  }

  // A card with an empty value is not in the file: FEFF's default holds.
  auto value_card = [&](const char *card, const char *value) {
    if (value[0]) header_card(card, value);
  };
  value_card("HOLE ", h.hole);
  value_card("CONTROL ", h.control);
  value_card("PRINT ", h.print);
  value_card("DEBYE ", h.debye);
  value_card("CRITERIA ", h.criteria);
  value_card("NLEG ", h.nleg);
  value_card("RMAX ", h.rmax);
  for (const std::string &kept : h.kept_lines) { // verbatim, uncut
    page_set_data_defaults(p, TAG_HEADER, header_line++);
    page_add_line(p, kept.c_str());
  }
  other_line(" ");

  page_set_defaults(p, 5, -1, 0);
  other_line("POTENTIALS");

  // Potential lines: ipot, atomic number, label. The central potential goes
  // first (it carries ipot 0); a model without one writes no ipot 0 line.
  const Table<Potential> &pots = g_model.potentials;
  // A potential of element 0 (atoms whose element a PDB file did not tell)
  // is written too while written atoms use it: without its line those atom
  // lines would name an undefined potential, FEFF would refuse the file and
  // reading it back would drop the atoms and shift every later group and
  // bond. The placeholder is never written.
  std::vector<char> used(pots.count, 0);
  for (int i = 0; i < g_model.atoms.count; i++) {
    const Atom &a = g_model.atoms.items[i];
    if (a.seq >= 0 && a.potential >= 0 && a.potential < pots.count) used[a.potential] = 1;
  }
  auto potential_line = [&](int i) {
    const Potential &pot = pots.items[i];
    if (pot.ipot == -1) return;
    if (pot.element <= 0 && (i == 0 || !used[i])) return;
    // "%5d %5d %.19s": ipot, Z, label
    char *q = put_int(text, pot.ipot, 5);
    *q++ = ' ';
    q = put_int(q, pot.element, 5);
    *q++ = ' ';
    q = put_padded(q, pot.label, 19, 0);
    if (pot.more_columns[0] && pot.label[0]) {
      q = put_text(q, "  ");
      q = put_padded(q, pot.more_columns, kPotentialColumnsMax, 0);
    }
    *q = '\0';
    page_set_data_defaults(p, TAG_POTENTIAL, i);
    page_add_line(p, text);
  };
  page_set_defaults(p, 5, 3, 1);
  int central = pots.count > 0 ? central_potential() : -1;
  if (central >= 0) potential_line(central);
  for (int i = 1; i < pots.count; i++)
    if (i != central) potential_line(i);

  page_set_defaults(p, 5, -1, 0);
  other_line(" ");
  other_line("ATOMS");

  // Atom lines: x, y, z in Angstrom, ipot, label padded to 20 columns.
  const Table<Atom> &atoms = g_model.atoms;
  page_set_defaults(p, 3, -1, 1);
  for (int i = 0; i < atoms.count; i++) {
    if (atoms.items[i].seq < 0) continue;
    inp_atom_line(i, text, sizeof text);
    page_set_data_defaults(p, TAG_ATOM, i);
    page_add_line(p, text);
  }

  page_set_defaults(p, 5, -1, 0);
  other_line(" ");
  other_line("**GROUPS");

  // Group runs in one pass over the atoms: a run is a stretch of written
  // atoms of one group; unwritten atoms neither end nor break it. The runs
  // are then bucketed by group so each group lists its runs in table order.
  const Table<Group> &groups = g_model.groups;
  std::vector<GroupRun> runs;
  runs.reserve((size_t)groups.count);
  int open_run = -1;
  for (int i = 0; i < atoms.count; i++) {
    const Atom &a = atoms.items[i];
    if (a.seq < 0) continue;
    int g = a.group;
    if (open_run >= 0 && runs[open_run].group == g) {
      runs[open_run].last_seq = a.seq;
      continue;
    }
    bool written = g >= 1 && g < groups.count && groups.items[g].seq >= 0;
    if (!written) {
      open_run = -1;
      continue;
    }
    runs.push_back({g, a.seq, a.seq});
    open_run = (int)runs.size() - 1;
  }
  std::vector<int> start(groups.count + 1, 0);
  for (const GroupRun &run : runs) start[run.group + 1]++;
  for (int g = 0; g < groups.count; g++) start[g + 1] += start[g];
  std::vector<int> order(runs.size());
  {
    std::vector<int> fill(start.begin(), start.end() - 1);
    for (int k = 0; k < (int)runs.size(); k++) order[fill[runs[k].group]++] = k;
  }
  page_set_defaults(p, 5, 3, 1);
  for (int k : order) {
    const GroupRun &run = runs[k];
    // "** %5d %5d  %.19s": first, last, name
    char *q = put_text(text, "** ");
    q = put_int(q, run.first_seq, 5);
    *q++ = ' ';
    q = put_int(q, run.last_seq, 5);
    q = put_text(q, "  ");
    q = put_padded(q, groups.items[run.group].name, 19, 0);
    *q = '\0';
    page_set_data_defaults(p, TAG_GROUP, run.group);
    page_add_line(p, text);
  }

  page_set_defaults(p, 5, -1, 0);
  other_line(" ");
  other_line("**BONDS");

  // Bond lines: the two atoms' output numbers, then their display names.
  const Table<Bond> &bonds = g_model.bonds;
  page_set_defaults(p, 5, 3, 1);
  for (int i = 0; i < bonds.count; i++) {
    const Bond &b = bonds.items[i];
    if (b.seq < 0) continue;
    // A bond is written only with both its atoms.
    if (b.atom_a < 0 || b.atom_a >= atoms.count || atoms.items[b.atom_a].seq < 0 || b.atom_b < 0 ||
        b.atom_b >= atoms.count || atoms.items[b.atom_b].seq < 0)
      continue;
    // "** %5d  %5d  %s-%s": seq_a, seq_b, display names
    char *q = put_text(text, "** ");
    q = put_int(q, b.seq_a, 5);
    q = put_text(q, "  ");
    q = put_int(q, b.seq_b, 5);
    q = put_text(q, "  ");
    q = put_atom_display_name(q, b.atom_a);
    *q++ = '-';
    q = put_atom_display_name(q, b.atom_b);
    *q = '\0';
    page_set_data_defaults(p, TAG_BOND, i);
    page_add_line(p, text);
  }

  page_set_defaults(p, 5, -1, 0);
  other_line(" ");
}
