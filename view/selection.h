// The selection: up to four picked atoms in pick order, with the vector
// marks that join the first pick to each later one, and the object held
// under a mouse button (a fifth atom, an already picked atom or a bond shown
// only while the button is down). The dispatcher builds every mode's press
// and release from the operations below; they write the selected/highlight
// marks of atoms and bonds and the listing marks. The editor holds the
// selection (edit/editor.h); the operations and the drawings take it.
//
// Pick k has highlight (0, 0, 1, 2)[k]: green, green, red, blue.
#pragma once

#include <cstddef>
#include <vector>

constexpr int kMaxPicks = 4;

// An atom or bond drawn as selected, with the colour slot (0..2) of its
// pick.
struct SelectionMark {
  unsigned char selected = 0;
  unsigned char highlight = 0;
};

// Lines of text page 1 marked while an object is held:
// potential A, potential B, atom A, atom B, bond, first group line, last group line.
enum ListingSlot {
  LISTING_POTENTIAL_A, LISTING_POTENTIAL_B, LISTING_ATOM_A, LISTING_ATOM_B,
  LISTING_BOND, LISTING_GROUP_FIRST, LISTING_GROUP_LAST, kListingSlots
};

struct Selection {
  int picks[kMaxPicks] = {-1, -1, -1, -1};
  int count = 0;              // reaches 5 only while a fifth atom is held
  int pick_marks[kMaxPicks] = {-1, -1, -1, -1};
  int pick_bonds[kMaxPicks] = {-1, -1, -1, -1};
  int pending_atom = -1;
  int pending_was_picked = 0;
  int pending_bond = -1;
  int pending_bond_was_marked = 0;
  int press_x = 0, press_y = 0;  // last press on an atom in a building mode
  // The axis marks shown by the geometric operations; cleared with the picks.
  int axis_marks[2] = {-1, -1};
  int listing[kListingSlots] = {-1, -1, -1, -1, -1, -1, -1};
  // The marks of atoms and bonds by table index. They may be shorter than
  // the tables (records added since read as unmarked); selection_fit cuts
  // them to the tables when records are taken off the end.
  std::vector<SelectionMark> atom_marks, bond_marks;
};

inline SelectionMark selection_mark(const std::vector<SelectionMark> &marks, int i) {
  return i >= 0 && (std::size_t)i < marks.size() ? marks[i] : SelectionMark{};
}
inline bool atom_selected(const Selection &s, int i) { return selection_mark(s.atom_marks, i).selected != 0; }
inline int atom_highlight(const Selection &s, int i) { return selection_mark(s.atom_marks, i).highlight; }
inline bool bond_selected(const Selection &s, int i) { return selection_mark(s.bond_marks, i).selected != 0; }
inline int bond_highlight(const Selection &s, int i) { return selection_mark(s.bond_marks, i).highlight; }
// Setting a mark grows the list to the index; negative indices are ignored.
void atom_mark(Selection &s, int i, bool selected);
void atom_mark(Selection &s, int i, bool selected, int highlight);
void bond_mark(Selection &s, int i, bool selected);
void bond_mark(Selection &s, int i, bool selected, int highlight);
// Both lists exactly as long as the tables (cut or padded with unmarked).
void selection_fit(Selection &s, int atoms, int bonds);
void selection_unmark_all(Selection &s);

// Highlight value of pick position k (0..3).
int pick_highlight(int k);

// What a selection change means for the reports.
enum SelectionChangeKind {
  SELECTION_UNCHANGED = 0,
  SELECTION_CLEARED,      // every pick went: status line 2 and the info page empty
  SELECTION_BOND_HELD,    // index: the bond shown while the button is down
  SELECTION_ATOM_HELD,    // index: an atom shown while the button is down
  SELECTION_PICKED,       // index: the atom just added to the picks
};
struct SelectionChange {
  int kind;
  int index;
};

SelectionChange selection_clear(Selection &s);
// kind: PickKind (atom, bond, or vector mark: only the listing marks change).
SelectionChange selection_press(Selection &s, int kind, int index, int temporary);
void selection_drop_pending(Selection &s);
void selection_restore_pending(Selection &s);
void selection_release_bond(Selection &s);
void selection_remark(Selection &s);

void listing_mark(Selection &s, int index, int kind);
void listing_unmark(Selection &s);
