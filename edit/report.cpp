/*
 * Builds the editor's status-line and info-page texts from the model tables and the current picks.
 * A status line is built in steps: it is set, pieces are appended with a colour each, and then it
 * is redisplayed. When an index fails its check, a report empties the line through
 * report_clear_line instead. The info page is freed, refilled by one of two listers chosen by
 * g_report.info_kind, then refreshed and redisplayed. report_selection_change and
 * report_line_event are the entry points for selection changes and held input-page lines.
 * report_absorber_change compares an absorber count taken before an edit with one taken after it.
 */
#include "edit/report.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "edit/editor.h"
#include "edit/undo.h"
#include "model/model.h"
#include "model/naming.h"
#include "model/vecmath.h"
#include "edit/modes.h"
#include "text/page.h"
#include "text/status.h"
#include "view/selection.h"

// Settings every report here reads: what the info page lists, the nearest-atom cutoff, and one
// text colour per pick position, indexed by the pick's place in the selection.
ReportSettings g_report;

namespace {

// Local names for the status lines and the page written here.
constexpr int kSelectionLine = STATUS_PICK;
constexpr int kModeLine = STATUS_MODE;
constexpr int kFileLine = STATUS_FILE;
constexpr int kInfoPage = PAGE_INFO;
constexpr int kFont = 1;
// Buffer size for one display name, passed to atom_display_name as its limit.
constexpr int kNameMax = 64;
// Cap on the bonds and neighbours handled round one atom; the info-page arrays of this size live
// on the stack.
constexpr int kNeighbourMax = 40;


// An invalid group index yields an empty string, so the result can go straight into a format
// argument.
const char *group_name(int g) { return group_ok(g) ? g_model.groups.items[g].name : ""; }


struct Name { char text[kNameMax]; };

Name name_of(int atom) {
  Name n;
  atom_display_name(atom, n.text, kNameMax);
  return n;
}

// Distances are printed as the stored single-precision value would be.
double as_float(double d) { return (double)(float)d; }

void append_f(int line, int colour, const char *format, ...) __attribute__((format(printf, 3, 4)));
// Formats into a 256-byte buffer, where vsnprintf truncates longer output, then appends the text
// to a status line in kFont with the given colour.
void append_f(int line, int colour, const char *format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  status_append(line, text, kFont, colour);
}

void add_line_f(int colour, int colour2, int selectable, const char *format, ...)
    __attribute__((format(printf, 4, 5)));
// The page defaults are set before each line is added, so every line carries its own colours and
// its own selectable flag.
void add_line_f(int colour, int colour2, int selectable, const char *format, ...) {
  char text[256];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  page_set_defaults(kInfoPage, colour, colour2, selectable);
  page_add_line(kInfoPage, text);
}

// Returns the end of the bond that is not atom; if atom is at neither end, atom_a is returned.
int other_atom(int bond, int atom) {
  const Bond &b = g_model.bonds.items[bond];
  return b.atom_a != atom ? b.atom_a : b.atom_b;
}

// True for either order of the two ends.
bool bond_joins(int bond, int a, int b) {
  const Bond &r = g_model.bonds.items[bond];
  return (r.atom_a == a && r.atom_b == b) || (r.atom_a == b && r.atom_b == a);
}

// known_bonds: the centre's visible bonds looked up by the caller (nb of
// them), or null to look them up here.
void info_page_distances(const int *sel, int nsel, const int *known_bonds, int known_count) {
  // Centre is sel[0]. The page lists distances to the further picks, then to the remaining bonded
  // neighbours, then the angle at the centre for every pair of those atoms.
  int m = sel[0];
  int bonds[kNeighbourMax];
  int nb;
  if (known_bonds) {
    // A caller's list longer than the local array is cut to its first 40 bonds.
    nb = known_count < kNeighbourMax ? known_count : kNeighbourMax;
    for (int k = 0; k < nb; k++) bonds[k] = known_bonds[k];
  } else {
    nb = bonds_of_atom(m, bonds, kNeighbourMax, BOND_SHOWN);
  }

  add_line_f(5, -1, 0, "ATOM %s : ", name_of(m).text);
  add_line_f(5, -1, 0, " ");
  add_line_f(5, -1, 0, "Distances:");
  for (int i = 1; i < nsel; i++) {
    int found = -1;
    for (int k = 0; k < nb && found < 0; k++)
      if (bond_joins(bonds[k], m, sel[i])) found = k;
    if (found >= 0) {
      // The bond that joins a pick is removed from the list, keeping the order, so the neighbour
      // section below does not list that atom a second time.
      for (int k = found; k + 1 < nb; k++) bonds[k] = bonds[k + 1];
      nb--;
    }
    // The pick's position chooses its colour, and "(B)" marks a pick bonded to the centre by a
    // shown bond.
    add_line_f(g_report.pick_colour[i], 3, 1, found >= 0 ? "  %s : %.4fA (B)" : "  %s : %.4fA",
               name_of(sel[i]).text, as_float(atom_distance(m, sel[i])));
  }
  for (int k = 0; k < nb; k++) {
    int o = other_atom(bonds[k], m);
    add_line_f(3, -1, 1, "  %s : %.4fA", name_of(o).text, as_float(atom_distance(m, o)));
  }
  add_line_f(5, -1, 0, " ");
  add_line_f(5, -1, 0, "Angles:");

  // Further picks first, then the bonded neighbours not already listed;
  // at most 40 in all.
  int neighbours[kNeighbourMax];
  int nn = 0;
  // One entry per further pick; the caller caps nsel at kMaxPicks.
  for (int i = 1; i < nsel; i++) neighbours[nn++] = sel[i];
  // Capping the bonds at 37 leaves room for three further picks within the 40. For example, with
  // four picks and 50 bonds, 3 picks plus 37 neighbours fill all 40 slots; the nn check guards the
  // array in any case.
  int bond_limit = nb < 37 ? nb : 37;
  for (int k = 0; k < bond_limit && nn < kNeighbourMax; k++) neighbours[nn++] = other_atom(bonds[k], m);

  // Each name is formatted once, because the pair loop below is quadratic in nn.
  Name names[kNeighbourMax];
  for (int i = 0; i < nn; i++) names[i] = name_of(neighbours[i]);
  for (int i = 0; i < nn; i++) {
    for (int j = i + 1; j < nn; j++) {
      int pick = 0;
      // The search runs from the last pick back, so a pair of two picks takes the colour of the
      // later one; a pair of two bonded neighbours keeps the plain colour.
      for (int k = nsel - 1; k >= 1 && pick == 0; k--)
        if (sel[k] == neighbours[i] || sel[k] == neighbours[j]) pick = k;
      // This is the angle at the centre m between the two listed atoms.
      double angle = atom_angle_deg(neighbours[i], m, m, neighbours[j]);
      if (pick > 0)
        add_line_f(g_report.pick_colour[pick], 3, 1, "  %s-%s : %.3f", names[i].text, names[j].text, angle);
      else
        add_line_f(3, -1, 1, "  %s-%s : %.3f", names[i].text, names[j].text, angle);
    }
  }
}

// Lists the atoms within g_report.nearest_limit of sel[0], nearest first, marks those bonded to it
// with "(B)", and colours each pick by its position.
void info_page_nearest(const int *sel, int nsel) {
  int m = sel[0];
  int bonds[kNeighbourMax];
  int nb = bonds_of_atom(m, bonds, kNeighbourMax, BOND_SHOWN);
  add_line_f(5, -1, 0, "ATOM %s : ", name_of(m).text);

  AtomList sorted = atoms_by_distance(m);
  // The first sorted entry, the one nearest to m, is skipped.
  for (int k = 1; k < sorted.atoms.count; k++) {
    int a = sorted.atoms.items[k];
    // The distance table is indexed by atom, not by sorted position.
    double d = sorted.distance.items[a];
    // Because the list is sorted, the first atom past the limit ends the list.
    if (d > g_report.nearest_limit) break;
    bool bonded = false;
    for (int b = 0; b < nb && !bonded; b++) bonded = bond_joins(bonds[b], m, a);
    int colour = 3;
    // If the same atom sits at two pick positions, the later position's colour wins.
    for (int i = nsel - 1; i >= 1; i--)
      if (sel[i] == a) { colour = g_report.pick_colour[i]; break; }
    add_line_f(colour, -1, 1, bonded ? "  %s : %.4fA (B)" : "  %s : %.4fA", name_of(a).text, as_float(d));
  }
}

// Picks in order up to the first empty position.
int leading_picks(const int *sel) {
  // sel must hold at least kMaxPicks entries, since the loop may read that many.
  int n = 0;
  while (n < kMaxPicks && sel[n] >= 0) n++;
  return n;
}

} // namespace

void report_clear_line() {
  status_clear(kSelectionLine);
  status_redisplay(kSelectionLine);
}

void report_atom(int atom) {
  // An invalid atom empties the line instead of reporting.
  if (!atom_ok(atom)) { report_clear_line(); return; }
  const Atom &a = g_model.atoms.items[atom];
  char text[128];
  snprintf(text, sizeof text, "ATOM %s : ", name_of(atom).text);
  status_set(kSelectionLine, text, kFont, 2);
  append_f(kSelectionLine, 7, "%s - %s : Group = %s ", g_elements.entries[element_of_atom(atom)].name,
           a.label, group_name(a.group));
  status_redisplay(kSelectionLine);
}

void report_bond(int bond) {
  if (!bond_ok(bond)) { report_clear_line(); return; }
  const Bond &b = g_model.bonds.items[bond];
  // A bond whose end atoms fail their check empties the line as well.
  if (!atom_ok(b.atom_a) || !atom_ok(b.atom_b)) { report_clear_line(); return; }
  char text[64];
  snprintf(text, sizeof text, "BOND (%i) : ", b.seq);
  status_set(kSelectionLine, text, kFont, 2);
  int ga = g_model.atoms.items[b.atom_a].group;
  // A bond between atoms of two different groups reports group 0.
  int group = ga == g_model.atoms.items[b.atom_b].group ? ga : 0;
  append_f(kSelectionLine, 7, "Atoms = %s - %s : Group = %s : ", name_of(b.atom_a).text, name_of(b.atom_b).text,
           group_name(group));
  append_f(kSelectionLine, 5, "%.4fA", atom_distance(b.atom_a, b.atom_b));
  status_redisplay(kSelectionLine);
}

void report_potential(int potential) {
  if (!potential_ok(potential)) { report_clear_line(); return; }
  const Potential &p = g_model.potentials.items[potential];
  char text[64];
  snprintf(text, sizeof text, "POTENTIAL %i : ", p.ipot);
  status_set(kSelectionLine, text, kFont, 2);
  // An element index outside the table falls back to entry 0 for the symbol.
  int z = (p.element >= 0 && p.element < kElementCount) ? p.element : 0;
  append_f(kSelectionLine, 7, "%s : %s", g_elements.entries[z].symbol, p.label);
  status_redisplay(kSelectionLine);
}

void report_group(int group) {
  // Group 0 is refused along with any index group_ok rejects.
  if (group < 1 || !group_ok(group)) { report_clear_line(); return; }
  status_set(kSelectionLine, "GROUP : ", kFont, 2);
  status_append(kSelectionLine, g_model.groups.items[group].name, kFont, 7);
  status_redisplay(kSelectionLine);
}

// One pick is reported as its atom, two as their distance, and three as the angle at sel[0]
// between the other two. Four or more go to report_operation, which reads kMaxPicks entries of sel
// rather than nsel.
void report_selection(const int *sel, int nsel) {
  if (nsel <= 0) { report_clear_line(); return; }
  if (nsel == 1) { report_atom(sel[0]); return; }
  // This branch comes before the validity check, so report_operation does its own checks per pick.
  if (nsel >= 4) { report_operation(sel); return; }
  for (int i = 0; i < nsel; i++)
    if (!atom_ok(sel[i])) { report_clear_line(); return; }
  if (nsel == 2) {
    status_set(kSelectionLine, "Distance ATOM : ", kFont, 2);
    status_append(kSelectionLine, name_of(sel[0]).text, kFont, 7);
    status_append(kSelectionLine, " - ", kFont, 7);
    status_append(kSelectionLine, name_of(sel[1]).text, kFont, 7);
    append_f(kSelectionLine, 5, " = %.4fA", atom_distance(sel[0], sel[1]));
    status_redisplay(kSelectionLine);
    return;
  }
  // The text puts sel[0] in the middle, because it is the vertex of the angle.
  status_set(kSelectionLine, "Angle ATOM : ", kFont, 2);
  status_append(kSelectionLine, name_of(sel[1]).text, kFont, 7);
  status_append(kSelectionLine, " - ", kFont, 7);
  status_append(kSelectionLine, name_of(sel[0]).text, kFont, 7);
  status_append(kSelectionLine, " - ", kFont, 7);
  status_append(kSelectionLine, name_of(sel[2]).text, kFont, 7);
  append_f(kSelectionLine, 5, " = %.3f", atom_angle_deg(sel[0], sel[1], sel[2], sel[0]));
  status_redisplay(kSelectionLine);
}

// Names the current operation mode with its picks, each in its position's colour. Once enough
// picks exist, it appends the mode's measured value: a length, an angle for Rock, or a torsion for
// Twist.
void report_operation(const int *sel) {
  static const char *const labels[9] = {" ", "Selected Atoms : ", "Length : ", "Rock : ", "Twist : ",
                                        "Flap : ", "Side Tilt : ", "Front Tilt : ", "Tilt :"};
  // The number of picks each mode needs before it prints a value; with fewer, the line says so
  // instead.
  static const int minimum[9] = {9, 1, 2, 3, 2, 3, 2, 2, 2};
  int mode = g_editor.mode;
  if (mode < 0 || mode > 8) { report_clear_line(); return; }

  int k = 0;
  // k ends one past the highest valid pick position, so a gap still counts the positions before
  // it; for example, picks {3, -1, 7, -1} give k = 3.
  for (int i = 0; i < kMaxPicks; i++)
    if (atom_ok(sel[i])) k = i + 1;

  status_set(kSelectionLine, labels[mode], kFont, 2);
  // Only the picks up to the first empty position are named, even when k counts beyond a gap.
  int shown = leading_picks(sel);
  for (int i = 0; i < shown; i++) {
    if (i > 0) status_append(kSelectionLine, " | ", kFont, 2);
    status_append(kSelectionLine, name_of(sel[i]).text, kFont, g_report.pick_colour[i]);
  }
  if (k < minimum[mode]) {
    status_append(kSelectionLine, " (not enough ATOMS selected)", kFont, 7);
  } else if (mode == MODE_LENGTH) {
    // With k = 2 the length runs from sel[0] to sel[1]; with more picks it runs to sel[2].
    int other = k == 2 ? sel[1] : sel[2];
    if (atom_ok(sel[0]) && atom_ok(other))
      append_f(kSelectionLine, 7, " = %.4fA", as_float(atom_distance(sel[0], other)));
  } else if (mode == MODE_ROCK) {
    if (atom_ok(sel[0]) && atom_ok(sel[1]) && atom_ok(sel[2]))
      append_f(kSelectionLine, 7, " = %.3f", atom_angle_deg(sel[0], sel[1], sel[2], sel[0]));
  } else if (mode == MODE_TWIST && k == 4) {
    if (atom_ok(sel[0]) && atom_ok(sel[1]) && atom_ok(sel[2]) && atom_ok(sel[3]))
      append_f(kSelectionLine, 7, " = %.3f", atom_torsion_deg(sel[0], sel[1], sel[2], sel[3]));
  }
  status_redisplay(kSelectionLine);
}

void report_file(const char *name) {
  status_set(kFileLine, "File = ", kFont, 5);
  // A null name prints as an empty file name.
  status_append(kFileLine, name ? name : "", kFont, 5);
  status_append(kFileLine, "   ", kFont, 5);
  status_redisplay(kFileLine);
}

void report_mode() {
  status_set(kModeLine, mode_name(g_editor.mode), kFont, 5);
  status_append(kModeLine, " | ", kFont, 2);
  // With no valid current potential, the label is left without a value.
  int p = g_editor.current_potential;
  if (potential_ok(p)) {
    // The number the potential lists show: a potential that no written atom
    // uses has no number in the FEFF text yet, which "(unused)" says.
    const Potential &pot = g_model.potentials.items[p];
    append_f(kModeLine, 7, "Potential = %i : %s%s", pot.ipot_all, pot.label, pot.ipot < 0 ? " (unused)" : "");
  } else {
    status_append(kModeLine, "Potential = ", kFont, 7);
  }
  status_append(kModeLine, " | ", kFont, 2);
  status_append(kModeLine, "Group = ", kFont, 1);
  status_append(kModeLine, group_name(g_editor.current_group), kFont, 1);
  status_redisplay(kModeLine);
  // What the "Undo|Redo" button would do next, whole (the top bar shortens
  // them at a word when it lacks the room).
  const int lines[2] = {STATUS_UNDO_NAME, STATUS_REDO_NAME};
  const char *names[2] = {undo_next_name(), redo_next_name()};
  for (int k = 0; k < 2; k++) {
    status_clear(lines[k]);
    // An empty name, meaning there is no step in that direction, leaves its line cleared but still
    // redisplayed.
    if (names[k][0]) {
      status_set(lines[k], " | ", kFont, 2);
      status_append(lines[k], names[k], kFont, 3);
    }
    status_redisplay(lines[k]);
  }
}

// Counts the visible atoms whose potential index is above 0, valid and central, but skips
// potentials hidden with hide_reason 0. The first such atom's index and name are kept, because the
// warning after an edit may need them once the atom is gone.
AbsorberCount absorbers_in_sight() {
  AbsorberCount c;
  const Table<Potential> &pots = g_model.potentials;
  for (int i = 0; i < g_model.atoms.count; i++) {
    const Atom &a = g_model.atoms.items[i];
    if (a.hidden || a.potential <= 0 || !potential_ok(a.potential)) continue;
    const Potential &p = pots.items[a.potential];
    if (!p.central || (p.hidden == 1 && p.hide_reason == 0)) continue;
    if (c.count++ == 0) {
      c.first = i;
      atom_display_name(i, c.first_name, sizeof c.first_name);
    }
  }
  return c;
}

int report_absorber_change(const AbsorberCount &before) {
  AbsorberCount now = absorbers_in_sight();
  char text[256];
  // Warns only when the count grew to two or more; a drop from three to two, or a count that stays
  // at one, says nothing.
  if (now.count >= 2 && now.count > before.count) {
    // The newest absorbing atom: the last one in table order that is not
    // the one seen before.
    int newest = -1;
    // Walks the table from its end and skips the atom counted first before the edit, so the result
    // is the highest-index absorbing atom other than that one.
    for (int i = g_model.atoms.count - 1; i >= 0 && newest < 0; i--) {
      const Atom &a = g_model.atoms.items[i];
      if (i == before.first || a.hidden || !potential_ok(a.potential) || a.potential <= 0) continue;
      if (g_model.potentials.items[a.potential].central) newest = i;
    }
    // If every candidate was skipped, the first atom counted now is named instead.
    if (newest < 0) newest = now.first;
    if (now.count == 2)
      snprintf(text, sizeof text, "Warning: atom %s is a second absorber (potential 0)", name_of(newest).text);
    else
      snprintf(text, sizeof text, "Warning: atom %s makes %d absorbers (potential 0)", name_of(newest).text, now.count);
  } else if (now.count == 0 && before.count > 0) {
    const Atom *a = atom_ok(before.first) ? &g_model.atoms.items[before.first] : nullptr;
    // hidden == 1 with hide_reason 0 is read as a deletion; any other hidden state is reported as
    // hidden.
    bool gone = a && a->hidden == 1 && a->hide_reason == 0;
    snprintf(text, sizeof text, "Warning: the absorber %s is %s; no atom of potential 0 is left in sight",
             before.first_name, gone ? "deleted" : "hidden");
  } else {
    return 0;
  }
  text[kStatusTextMax - 1] = '\0'; // a line takes no more than it holds
  status_set(kSelectionLine, text, kFont, 1);
  status_redisplay(kSelectionLine);
  return 1;
}

void info_page_clear() {
  page_free(kInfoPage);
  page_refresh(kInfoPage);
  page_redisplay(kInfoPage);
}

// Passing null makes the distances lister look up the centre's bonds itself.
void info_page_refresh(const int *sel, int nsel) { info_page_refresh_bonds(sel, nsel, nullptr, 0); }

void info_page_refresh_bonds(const int *sel, int nsel, const int *bonds, int nb) {
  page_free(kInfoPage);
  if (nsel > kMaxPicks) nsel = kMaxPicks;
  bool usable = nsel > 0;
  // Every pick must be a valid atom; otherwise the page is left empty, though it is still
  // refreshed and redisplayed.
  for (int i = 0; i < nsel; i++) usable = usable && atom_ok(sel[i]);
  if (usable) {
    if (g_report.info_kind == INFO_NEAREST_ATOMS)
      info_page_nearest(sel, nsel);
    else
      info_page_distances(sel, nsel, bonds, nb);
  }
  page_refresh(kInfoPage);
  page_redisplay(kInfoPage);
}

int report_line_event(int event, int index) {
  ModelTables &m = g_model;
  switch (event) {
  case EV_LINE_ATOM:
    if (!atom_ok(index)) return 0;
    // Holding an atom or bond line toggles its mark and reports it on the selection line.
    atom_mark(g_editor.selection, index, !atom_selected(g_editor.selection, index));
    report_atom(index);
    return 1;
  case EV_LINE_BOND:
    if (!bond_ok(index)) return 0;
    bond_mark(g_editor.selection, index, !bond_selected(g_editor.selection, index));
    report_bond(index);
    return 1;
  case EV_LINE_POTENTIAL:
  case EV_LINE_GROUP: {
    bool by_potential = event == EV_LINE_POTENTIAL;
    if (by_potential ? !potential_ok(index) : !group_ok(index)) return 0;
    // An atom belongs when its potential or its group, depending on the event, equals the held
    // index.
    auto member = [&](int atom) {
      const Atom &a = m.atoms.items[atom];
      return (by_potential ? a.potential : a.group) == index;
    };
    for (int i = 0; i < m.atoms.count; i++)
      if (member(i)) atom_mark(g_editor.selection, i, true, 0);
    for (int b = 0; b < m.bonds.count; b++) {
      const Bond &bond = m.bonds.items[b];
      // A bond is marked only when both of its ends are valid members.
      if (atom_ok(bond.atom_a) && atom_ok(bond.atom_b) && member(bond.atom_a) && member(bond.atom_b))
        bond_mark(g_editor.selection, b, true, 0);
    }
    if (by_potential) report_potential(index); else report_group(index);
    return 1;
  }
  case EV_LINE_RELEASE:
    // Every atom and bond mark is cleared, then the selection line is rebuilt from the picks, if
    // there are any.
    for (SelectionMark &mark : g_editor.selection.atom_marks) mark.selected = 0;
    for (SelectionMark &mark : g_editor.selection.bond_marks) mark.selected = 0;
    if (g_editor.selection.count > 0) report_selection(g_editor.selection.picks, g_editor.selection.count);
    return 1;
  default:
    return 0;
  }
}

// A cleared selection empties both the line and the page; a held object updates only the line; a
// new pick updates both.
void report_selection_change(SelectionChange change) {
  const Selection &s = g_editor.selection;
  switch (change.kind) {
  case SELECTION_CLEARED:
    report_clear_line();
    info_page_clear();
    break;
  case SELECTION_BOND_HELD: report_bond(change.index); break;
  case SELECTION_ATOM_HELD: report_atom(change.index); break;
  case SELECTION_PICKED:
    report_selection(s.picks, s.count);
    info_page_refresh(s.picks, s.count);
    break;
  default: break;
  }
}
