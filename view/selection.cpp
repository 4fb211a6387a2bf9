/*
 * Keeps the structure window's selection: per-atom and per-bond marks with a highlight colour,
 * picked atoms in slots of which all after the first are joined to the first by a vector mark
 * along their bond, and the input listing lines of the object last pressed. A press picks, toggles
 * or holds an atom or bond, and while the button is held the pending object shows its changed
 * state. selection_drop_pending, selection_restore_pending and selection_release_bond then settle
 * that press. selection_clear undoes the picks and their marks, and selection_remark puts the
 * marks back on the picks that are still valid.
 */
#include "view/selection.h"

#include "view/render.h"

#include "model/model.h"
#include "text/page.h"
#include "text/status.h"

namespace {

constexpr int kListingPage = PAGE_INPUT;

bool mark_ok(int m) { return m >= 0 && m < g_model.marks.count; }

Atom &atom(int i) { return g_model.atoms.items[i]; }

// Changes only the selected flag of a valid atom; its highlight stays.
void set_atom_selected(Selection &s, int i, int flag) {
  if (atom_ok(i)) atom_mark(s, i, flag != 0);
}

// Negative indices are ignored. An index past the end grows the vector only when there is
// something to store, a selection or a nonzero highlight, so clearing an unlisted object leaves
// the vector as it is.
void mark_in(std::vector<SelectionMark> &marks, int i, bool selected, int highlight, bool set_highlight) {
  if (i < 0) return;
  if ((size_t)i >= marks.size()) {
    if (!selected && (!set_highlight || highlight == 0)) return;
    marks.resize((size_t)i + 1);
  }
  marks[i].selected = selected ? 1 : 0;
  if (set_highlight) marks[i].highlight = (unsigned char)highlight;
}

// The pick marks join the first pick to a later one along their bond, in
// that atom's colour; the bond is marked with them.
int add_pick_mark(Selection &s, int first, int atom_index) {
  // The mark takes the new atom's highlight; a negative slot is passed on without marking any
  // bond.
  int mark = vector_add_for_bond(first, atom_index, atom_highlight(s, atom_index));
  if (mark >= 0) {
    const VectorMark &v = g_model.marks.items[mark];
    if (v.bonds[0] >= 0) bond_mark(s, v.bonds[0], true, v.colour);
  }
  return mark;
}

// Unmarks every bond the mark lists, resetting their highlight to 0, before the mark goes;
// vector_remove runs even for a slot out of range.
void remove_pick_mark(Selection &s, int mark) {
  if (mark_ok(mark))
    for (int bond : g_model.marks.items[mark].bonds)
      if (bond_ok(bond)) bond_mark(s, bond, false, 0);
  vector_remove(mark);
}

int mark_bond(int mark) { return mark_ok(mark) ? g_model.marks.items[mark].bonds[0] : -1; }

// Searches the listing page from line `from` for the line tagged data1 and data2 and marks it; the
// returned line lets later searches start after it.
int mark_line(int data1, int data2, int from) {
  int line = page_find_line(kListingPage, from, data1, data2);
  if (line >= 0) page_set_marked(kListingPage, line, 1);
  return line;
}

int larger(int a, int b) { return a > b ? a : b; }

} // namespace

// The forms without a highlight keep the stored one; the others set it as well.
void atom_mark(Selection &s, int i, bool selected) { mark_in(s.atom_marks, i, selected, 0, false); }
void atom_mark(Selection &s, int i, bool selected, int highlight) { mark_in(s.atom_marks, i, selected, highlight, true); }
void bond_mark(Selection &s, int i, bool selected) { mark_in(s.bond_marks, i, selected, 0, false); }
void bond_mark(Selection &s, int i, bool selected, int highlight) { mark_in(s.bond_marks, i, selected, highlight, true); }

// Negative counts size to zero; kept entries keep their marks.
void selection_fit(Selection &s, int atoms, int bonds) {
  s.atom_marks.resize(atoms > 0 ? (size_t)atoms : 0);
  s.bond_marks.resize(bonds > 0 ? (size_t)bonds : 0);
}

void selection_unmark_all(Selection &s) {
  s.atom_marks.clear();
  s.bond_marks.clear();
}

// Picks 0 and 1 share highlight 0, pick 2 gets 1 and pick 3 gets 2, drawn green, green, red and
// blue; any other k gets 0.
int pick_highlight(int k) {
  static const int colours[kMaxPicks] = {0, 0, 1, 2};
  return (k >= 0 && k < kMaxPicks) ? colours[k] : 0;
}

// Deselects each picked atom and removes its pick mark, which unmarks that bond too, then frees
// the axis marks and forgets any pending press. Stored highlights and other marks stay.
SelectionChange selection_clear(Selection &s) {
  s.count = 0;
  for (int k = 0; k < kMaxPicks; k++) {
    if (s.picks[k] >= 0) {
      set_atom_selected(s, s.picks[k], 0);
      s.picks[k] = -1;
    }
    if (s.pick_marks[k] >= 0) {
      remove_pick_mark(s, s.pick_marks[k]);
      s.pick_marks[k] = -1;
    }
    s.pick_bonds[k] = -1;
  }
  for (int &mark : s.axis_marks) {
    if (mark >= 0) vector_free(mark);
    mark = -1;
  }
  s.pending_atom = s.pending_bond = -1;
  s.pending_was_picked = s.pending_bond_was_marked = 0;
  return {SELECTION_CLEARED, -1};
}

SelectionChange selection_press(Selection &s, int kind, int index, int temporary) {
  SelectionChange change = {SELECTION_UNCHANGED, -1};
  // A temporary atom press remembers its atom first, so a later drop can undo it.
  if (temporary && kind == PICK_ATOM) s.pending_atom = index;
  // While held, a bond shows the opposite of its pick state: a pick bond shows unselected, any
  // other selected; selection_release_bond restores it from pending_bond_was_marked.
  if (kind == PICK_BOND && bond_ok(index)) {
    s.pending_bond_was_marked = 0;
    for (int k = 0; k < kMaxPicks; k++)
      if (s.pick_bonds[k] == index) s.pending_bond_was_marked = 1;
    bond_mark(s, index, !s.pending_bond_was_marked);
    s.pending_bond = index;
    change = {SELECTION_BOND_HELD, index};
  } else if (kind == PICK_ATOM && atom_ok(index)) {
    // Only filled slots are searched. A match means the atom is picked already; it shows
    // unselected while held, for selection_restore_pending to reselect.
    int position = -1;
    for (int k = 0; k < kMaxPicks && k < s.count; k++)
      if (s.picks[k] == index) position = k;
    if (position >= 0) {
      s.pending_was_picked = 1;
      s.pending_atom = index;
      atom_mark(s, index, false);
      change = {SELECTION_ATOM_HELD, index};
    } else if (s.count < kMaxPicks) {
      int k = s.count;
      s.picks[k] = index;
      atom_mark(s, index, true, pick_highlight(k));
      if (k > 0) {
        s.pick_marks[k] = add_pick_mark(s, s.picks[0], index);
        s.pick_bonds[k] = mark_bond(s.pick_marks[k]);
      }
      s.count = k + 1;
      change = {SELECTION_PICKED, index};
    } else {
      // A fifth atom: shown while the button is held.
      s.count = kMaxPicks + 1;
      atom_mark(s, index, true);
      s.pending_atom = index;
      change = {SELECTION_ATOM_HELD, index};
    }
  }
  // The listing is marked after every press; an index of no valid kind marks no lines but still
  // refreshes the page.
  listing_mark(s, index, kind);
  return change;
}

// With no picks only the pending atom is deselected. Otherwise count drops by one: if the slot it
// now names holds the pending atom, that pick with its mark and bond goes. Example: two picks, a
// third press fills slot 2 with count 3, and the drop sets count 2 and clears slot 2.
void selection_drop_pending(Selection &s) {
  int pending = s.pending_atom;
  if (s.count < 1) {
    set_atom_selected(s, pending, 0);
  } else {
    s.count--;
    if (s.count < kMaxPicks) {
      int k = s.count;
      if (s.picks[k] == pending && pending >= 0) {
        set_atom_selected(s, pending, 0);
        s.picks[k] = -1;
        if (s.pick_marks[k] >= 0) remove_pick_mark(s, s.pick_marks[k]);
        s.pick_marks[k] = -1;
        s.pick_bonds[k] = -1;
      }
    }
    // Count back at kMaxPicks means the press held the extra atom, which is now deselected.
    if (s.count == kMaxPicks) set_atom_selected(s, pending, 0);
  }
  s.pending_atom = -1;
}

// Reselects the atom a press showed unselected; its stored highlight is kept.
void selection_restore_pending(Selection &s) {
  set_atom_selected(s, s.pending_atom, 1);
  s.pending_was_picked = 0;
}

// Puts the held bond back to its state before the press and forgets it; with no held bond nothing
// happens.
void selection_release_bond(Selection &s) {
  if (s.pending_bond >= 0) {
    if (bond_ok(s.pending_bond)) bond_mark(s, s.pending_bond, s.pending_bond_was_marked != 0);
    s.pending_bond_was_marked = 0;
    s.pending_bond = -1;
  }
}

// Each valid pick is selected again with its slot's highlight. From slot 1 on, a pick mark that is
// negative, out of range or no longer in use is made anew, while a live one has its bond marked
// again in the atom's highlight.
void selection_remark(Selection &s) {
  int n = s.count < kMaxPicks ? s.count : kMaxPicks;
  for (int k = 0; k < n; k++) {
    int a = s.picks[k];
    if (!atom_ok(a)) continue;
    atom_mark(s, a, true, pick_highlight(k));
    if (k == 0) continue;
    int mark = s.pick_marks[k];
    if (mark < 0 || !mark_ok(mark) || g_model.marks.items[mark].in_use == 0) {
      s.pick_marks[k] = add_pick_mark(s, s.picks[0], a);
      s.pick_bonds[k] = mark_bond(s.pick_marks[k]);
    } else if (s.pick_bonds[k] >= 0 && bond_ok(s.pick_bonds[k])) {
      bond_mark(s, s.pick_bonds[k], true, atom_highlight(s, a));
    }
  }
}

// An atom gives its potential, atom and group; a bond gives both end atoms and potentials, the
// group they share and its own line. Slots whose line is not found keep their earlier line marked.
void listing_mark(Selection &s, int index, int kind) {
  int *lines = s.listing;
  int atom_a = -1, atom_b = -1, pot_a = -1, pot_b = -1, group = 0, bond = -1;
  if (kind == PICK_ATOM && atom_ok(index)) {
    atom_a = index;
    pot_a = atom(index).potential;
    group = atom(index).group;
  } else if (kind == PICK_BOND && bond_ok(index)) {
    const Bond &b = g_model.bonds.items[index];
    atom_a = b.atom_a;
    atom_b = b.atom_b;
    if (atom_ok(atom_a)) pot_a = atom(atom_a).potential;
    if (atom_ok(atom_b)) pot_b = atom(atom_b).potential;
    group = bond_common_group(index);
    bond = index;
  }

  // The sections follow one another (potentials, atoms, groups, bonds), so
  // each search starts after the lines found before it.
  int found[kListingSlots] = {-1, -1, -1, -1, -1, -1, -1};
  if (pot_a >= 0) found[LISTING_POTENTIAL_A] = mark_line(TAG_POTENTIAL, pot_a, 0);
  // Ends of one potential share a single line, found once.
  if (pot_b >= 0 && pot_b != pot_a) found[LISTING_POTENTIAL_B] = mark_line(TAG_POTENTIAL, pot_b, 0);
  // larger(-1, -1) + 1 is 0, so with no potential line found the atom search starts at the top.
  int from = larger(found[LISTING_POTENTIAL_A], found[LISTING_POTENTIAL_B]) + 1;
  if (atom_a >= 0) found[LISTING_ATOM_A] = mark_line(TAG_ATOM, atom_a, from);
  if (atom_b >= 0) found[LISTING_ATOM_B] = mark_line(TAG_ATOM, atom_b, from);
  int after_atoms = larger(found[LISTING_ATOM_A], found[LISTING_ATOM_B]) + 1;
  if (after_atoms > from) from = after_atoms;
  // Group 0 or less marks no group lines; otherwise every line with the group's tag from the first
  // found on is marked, keeping the first and the last.
  if (group > 0) {
    int line = mark_line(TAG_GROUP, group, from);
    found[LISTING_GROUP_FIRST] = found[LISTING_GROUP_LAST] = line;
    while (line >= 0) {
      line = mark_line(TAG_GROUP, group, line + 1);
      if (line >= 0) found[LISTING_GROUP_LAST] = line;
    }
  }
  if (bond >= 0) found[LISTING_BOND] = mark_line(TAG_BOND, bond, from);
  // A slot that still remembers the line of an earlier object hands it over.
  for (int k = 0; k < kListingSlots; k++) {
    if (found[k] < 0) continue;
    // Group slots are exempt: the lines of an earlier group are not unmarked here.
    if (lines[k] >= 0 && lines[k] != found[k] && k != LISTING_GROUP_FIRST && k != LISTING_GROUP_LAST)
      page_set_marked(kListingPage, lines[k], 0);
    lines[k] = found[k];
  }
  page_refresh(kListingPage);
  page_redisplay(kListingPage);
}

// Unmarks each remembered line and every line from the first to the last group line, then forgets
// all slots.
void listing_unmark(Selection &s) {
  int *lines = s.listing;
  for (int k = 0; k < kListingSlots; k++)
    if (lines[k] >= 0) page_set_marked(kListingPage, lines[k], 0);
  if (lines[LISTING_GROUP_FIRST] >= 0)
    for (int line = lines[LISTING_GROUP_FIRST]; line <= lines[LISTING_GROUP_LAST]; line++)
      page_set_marked(kListingPage, line, 0);
  for (int k = 0; k < kListingSlots; k++) lines[k] = -1;
  page_refresh(kListingPage);
  page_redisplay(kListingPage);
}
