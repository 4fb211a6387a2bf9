// The selection: up to four picked atoms in pick order, with the vector
// marks that join the first pick to each later one, and the object held
// under a mouse button (a fifth atom, an already picked atom or a bond shown
// only while the button is down). The dispatcher builds every mode's press
// and release from the operations below; they write the selected/highlight
// flags of Atom and Bond records, the reports and the listing marks.
//
// Pick k has highlight (0, 0, 1, 2)[k]: green, green, red, blue.
#pragma once

constexpr int kMaxPicks = 4;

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
};

extern Selection g_selection;

// Highlight value of pick position k (0..3).
int pick_highlight(int k);

void selection_reset();   // start-up state, no records touched (tests)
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

SelectionChange selection_clear();
// kind: PickKind (atom, bond, or vector mark: only the listing marks change).
SelectionChange selection_press(int kind, int index, int temporary);
void selection_drop_pending();
void selection_restore_pending();
void selection_release_bond();
void selection_remark();

void listing_mark(int index, int kind);
void listing_unmark();
