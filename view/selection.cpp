#include "view/selection.h"

#include "view/render.h"

#include "model/model.h"
#include "text/page.h"
#include "text/status.h"

Selection g_selection;

namespace {

constexpr int kListingPage = PAGE_INPUT;

bool mark_ok(int m) { return m >= 0 && m < g_model.marks.count; }

Atom &atom(int i) { return g_model.atoms.items[i]; }

void set_atom_selected(int i, int flag) {
  if (atom_ok(i)) atom(i).selected = flag;
}

int mark_bond(int mark) { return mark_ok(mark) ? g_model.marks.items[mark].bonds[0] : -1; }

int mark_line(int data1, int data2, int from) {
  int line = page_find_line(kListingPage, from, data1, data2);
  if (line >= 0) page_set_marked(kListingPage, line, 1);
  return line;
}

int larger(int a, int b) { return a > b ? a : b; }

} // namespace

int pick_highlight(int k) {
  static const int colours[kMaxPicks] = {0, 0, 1, 2};
  return (k >= 0 && k < kMaxPicks) ? colours[k] : 0;
}

void selection_reset() { g_selection = Selection(); }

SelectionChange selection_clear() {
  Selection &s = g_selection;
  s.count = 0;
  for (int k = 0; k < kMaxPicks; k++) {
    if (s.picks[k] >= 0) {
      set_atom_selected(s.picks[k], 0);
      s.picks[k] = -1;
    }
    if (s.pick_marks[k] >= 0) {
      vector_remove(s.pick_marks[k]);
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

SelectionChange selection_press(int kind, int index, int temporary) {
  Selection &s = g_selection;
  SelectionChange change = {SELECTION_UNCHANGED, -1};
  if (temporary && kind == PICK_ATOM) s.pending_atom = index;
  if (kind == PICK_BOND && bond_ok(index)) {
    s.pending_bond_was_marked = 0;
    for (int k = 0; k < kMaxPicks; k++)
      if (s.pick_bonds[k] == index) s.pending_bond_was_marked = 1;
    g_model.bonds.items[index].selected = s.pending_bond_was_marked ? 0 : 1;
    s.pending_bond = index;
    change = {SELECTION_BOND_HELD, index};
  } else if (kind == PICK_ATOM && atom_ok(index)) {
    int position = -1;
    for (int k = 0; k < kMaxPicks && k < s.count; k++)
      if (s.picks[k] == index) position = k;
    if (position >= 0) {
      s.pending_was_picked = 1;
      s.pending_atom = index;
      atom(index).selected = 0;
      change = {SELECTION_ATOM_HELD, index};
    } else if (s.count < kMaxPicks) {
      int k = s.count;
      s.picks[k] = index;
      atom(index).selected = 1;
      atom(index).highlight = pick_highlight(k);
      if (k > 0) {
        s.pick_marks[k] = vector_add_for_bond(s.picks[0], index);
        s.pick_bonds[k] = mark_bond(s.pick_marks[k]);
      }
      s.count = k + 1;
      change = {SELECTION_PICKED, index};
    } else {
      // A fifth atom: shown while the button is held.
      s.count = kMaxPicks + 1;
      atom(index).selected = 1;
      s.pending_atom = index;
      change = {SELECTION_ATOM_HELD, index};
    }
  }
  listing_mark(index, kind);
  return change;
}

void selection_drop_pending() {
  Selection &s = g_selection;
  int pending = s.pending_atom;
  if (s.count < 1) {
    set_atom_selected(pending, 0);
  } else {
    s.count--;
    if (s.count < kMaxPicks) {
      int k = s.count;
      if (s.picks[k] == pending && pending >= 0) {
        set_atom_selected(pending, 0);
        s.picks[k] = -1;
        if (s.pick_marks[k] >= 0) vector_remove(s.pick_marks[k]);
        s.pick_marks[k] = -1;
        s.pick_bonds[k] = -1;
      }
    }
    if (s.count == kMaxPicks) set_atom_selected(pending, 0);
  }
  s.pending_atom = -1;
}

void selection_restore_pending() {
  set_atom_selected(g_selection.pending_atom, 1);
  g_selection.pending_was_picked = 0;
}

void selection_release_bond() {
  Selection &s = g_selection;
  if (s.pending_bond >= 0) {
    if (bond_ok(s.pending_bond)) g_model.bonds.items[s.pending_bond].selected = s.pending_bond_was_marked;
    s.pending_bond_was_marked = 0;
    s.pending_bond = -1;
  }
}

void selection_remark() {
  Selection &s = g_selection;
  int n = s.count < kMaxPicks ? s.count : kMaxPicks;
  for (int k = 0; k < n; k++) {
    int a = s.picks[k];
    if (!atom_ok(a)) continue;
    atom(a).selected = 1;
    atom(a).highlight = pick_highlight(k);
    if (k == 0) continue;
    int mark = s.pick_marks[k];
    if (mark < 0 || !mark_ok(mark) || g_model.marks.items[mark].in_use == 0) {
      s.pick_marks[k] = vector_add_for_bond(s.picks[0], a);
      s.pick_bonds[k] = mark_bond(s.pick_marks[k]);
    } else if (s.pick_bonds[k] >= 0 && bond_ok(s.pick_bonds[k])) {
      g_model.bonds.items[s.pick_bonds[k]].selected = 1;
      g_model.bonds.items[s.pick_bonds[k]].highlight = atom(a).highlight;
    }
  }
}

void listing_mark(int index, int kind) {
  int *lines = g_selection.listing;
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
  if (pot_b >= 0 && pot_b != pot_a) found[LISTING_POTENTIAL_B] = mark_line(TAG_POTENTIAL, pot_b, 0);
  int from = larger(found[LISTING_POTENTIAL_A], found[LISTING_POTENTIAL_B]) + 1;
  if (atom_a >= 0) found[LISTING_ATOM_A] = mark_line(TAG_ATOM, atom_a, from);
  if (atom_b >= 0) found[LISTING_ATOM_B] = mark_line(TAG_ATOM, atom_b, from);
  int after_atoms = larger(found[LISTING_ATOM_A], found[LISTING_ATOM_B]) + 1;
  if (after_atoms > from) from = after_atoms;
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
    if (lines[k] >= 0 && lines[k] != found[k] && k != LISTING_GROUP_FIRST && k != LISTING_GROUP_LAST)
      page_set_marked(kListingPage, lines[k], 0);
    lines[k] = found[k];
  }
  page_refresh(kListingPage);
  page_redisplay(kListingPage);
}

void listing_unmark() {
  int *lines = g_selection.listing;
  for (int k = 0; k < kListingSlots; k++)
    if (lines[k] >= 0) page_set_marked(kListingPage, lines[k], 0);
  if (lines[LISTING_GROUP_FIRST] >= 0)
    for (int line = lines[LISTING_GROUP_FIRST]; line <= lines[LISTING_GROUP_LAST]; line++)
      page_set_marked(kListingPage, line, 0);
  for (int k = 0; k < kListingSlots; k++) lines[k] = -1;
  page_refresh(kListingPage);
  page_redisplay(kListingPage);
}
