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
#include <cerrno>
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


#include "files/document.h"
#include "files/number_text.h"
#include "files/text_line.h"
#include "files/text_sink.h"
#include "model/model.h"
#include "model/naming.h"
#include "text/page_ids.h"

namespace {

// The potential table index that carries ipot 0: the first central one from
// index 1 on, else the placeholder.
int central_potential(const ModelTables &m) {
  for (int i = 1; i < m.potentials.count; i++)
    if (m.potentials.items[i].central) return i;
  return 0;
}

// The atom and bond lines of a large model are most of the composed text,
// and printf most of their cost: they are written by hand
// (files/number_text.h).

struct GroupRun {
  int group;
  int first_seq, last_seq;
};

} // namespace

int inp_atom_line(const ModelTables &m, int atom, char *out, int size) {
  if (size < kInpAtomLineSize || atom < 0 || atom >= m.atoms.count) {
    if (size > 0) out[0] = '\0';
    return 0;
  }
  const Atom &a = m.atoms.items[atom];
  const Table<Potential> &pots = m.potentials;
  assert(a.potential >= 0 && a.potential < pots.count);
  return inp_atom_line_at(a.pos.x, a.pos.y, a.pos.z, pots.items[a.potential].ipot, a.label, out, size);
}

int inp_atom_line_at(float x, float y, float z, int ipot, const char *label, char *out, int size) {
  if (size < kInpAtomLineSize) {
    if (size > 0) out[0] = '\0';
    return 0;
  }
  // Layout "%10.5f %10.5f %10.5f %5d %-20.9s": x, y, z, ipot, label
  // without leading blanks.
  char *q = out;
  q = put_coordinate(q, x);
  *q++ = ' ';
  q = put_coordinate(q, y);
  *q++ = ' ';
  q = put_coordinate(q, z);
  *q++ = ' ';
  q = put_int(q, ipot, 5);
  *q++ = ' ';
  // A PDB atom name keeps its leading blank in the model (" CA "); FEFF and
  // this reader take the tag as one token, so it is written without it and
  // the text reads back as written.
  const char *tag = label;
  while (*tag == ' ') tag++;
  q = put_padded(q, tag, 9, 20);
  *q = '\0';
  return (int)(q - out);
}

FileResult inp_write(const Document &doc, const TextSink &sink) {
  const ModelTables &m = doc.model;
  const InpHeader &h = doc.header;
  TextBlocks out(sink);
  LineTags tags;
  auto set_defaults = [&](int colour, int colour2, int selectable) {
    tags.colour = colour, tags.colour2 = colour2, tags.selectable = selectable;
  };
  auto set_data = [&](int data1, int data2) { tags.data1 = data1, tags.data2 = data2; };
  char text[512];
  int header_line = 0;

  auto header_card = [&](const char *card, const char *value) {
    set_data(TAG_HEADER, header_line++);
    snprintf(text, sizeof text, "%s%.80s", card, value);
    out.line(text, tags);
  };
  auto other_line = [&](const char *line) {
    set_data(TAG_OTHER, 0);
    out.line(line, tags);
  };

  set_defaults(5, 3, 0);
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
    set_data(TAG_HEADER, header_line++);
    out.line(kept.c_str(), kept.size(), tags);
  }
  other_line(" ");

  set_defaults(5, -1, 0);
  other_line("POTENTIALS");

  // Potential lines: ipot, atomic number, label. The central potential goes
  // first (it carries ipot 0); a model without one writes no ipot 0 line.
  const Table<Potential> &pots = m.potentials;
  // A potential of element 0 (atoms whose element a PDB file did not tell)
  // is written too while written atoms use it: without its line those atom
  // lines would name an undefined potential, FEFF would refuse the file and
  // reading it back would drop the atoms and shift every later group and
  // bond. The placeholder is never written.
  std::vector<char> used(pots.count, 0);
  for (int i = 0; i < m.atoms.count; i++) {
    const Atom &a = m.atoms.items[i];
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
    set_data(TAG_POTENTIAL, i);
    out.line(text, tags);
  };
  set_defaults(5, 3, 1);
  int central = pots.count > 0 ? central_potential(m) : -1;
  if (central >= 0) potential_line(central);
  for (int i = 1; i < pots.count; i++)
    if (i != central) potential_line(i);

  set_defaults(5, -1, 0);
  other_line(" ");
  other_line("ATOMS");

  // Atom lines: x, y, z in Angstrom, ipot, label padded to 20 columns.
  const Table<Atom> &atoms = m.atoms;
  set_defaults(3, -1, 1);
  for (int i = 0; i < atoms.count; i++) {
    if (atoms.items[i].seq < 0) continue;
    inp_atom_line(m, i, text, sizeof text);
    set_data(TAG_ATOM, i);
    out.line(text, tags);
  }

  set_defaults(5, -1, 0);
  other_line(" ");
  other_line("**GROUPS");

  // Group runs in one pass over the atoms: a run is a stretch of written
  // atoms of one group; unwritten atoms neither end nor break it. The runs
  // are then bucketed by group so each group lists its runs in table order.
  const Table<Group> &groups = m.groups;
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
  set_defaults(5, 3, 1);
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
    set_data(TAG_GROUP, run.group);
    out.line(text, tags);
  }

  set_defaults(5, -1, 0);
  other_line(" ");
  other_line("**BONDS");

  // Bond lines: the two atoms' output numbers, then their display names.
  const Table<Bond> &bonds = m.bonds;
  set_defaults(5, 3, 1);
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
    q = put_atom_display_name(m, q, b.atom_a);
    *q++ = '-';
    q = put_atom_display_name(m, q, b.atom_b);
    *q = '\0';
    set_data(TAG_BOND, i);
    out.line(text, tags);
  }

  set_defaults(5, -1, 0);
  other_line(" ");
  FileResult result;
  if (!out.finish()) result = {false, strerror(errno)};
  return result;
}
