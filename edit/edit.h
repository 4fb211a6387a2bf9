// What the editing handlers (geometric operations, building operations,
// model dialogs, undo) share: the event and mode numbers they are called
// with, and the outcome through which they ask the window shell for what
// only the shell can do (redisplays, recomposing the FEFF text page,
// rebuilding the menu lists, switching the mode, opening a dialog).
//
// The handlers change the model, the selection, the status lines and the
// lines of the FEFF text page themselves; they never touch the shell's
// state. The shell applies an EditOutcome after every call, in this order:
// menus, input page, status line 1, dialog, redisplay, mode request.
#pragma once

// The dispatcher's event numbers (the shell's DispatchEvent has the same
// values; keep the two in step).
enum EditEvent {
  EDIT_ENTER = 1,            // the mode is entered
  EDIT_LEAVE = 2,            // the mode is left
  EDIT_PRESS_LEFT = 3,       // press on an atom, bond or mark found by the pick
  EDIT_PRESS_RIGHT = 4,
  EDIT_PRESS_EMPTY_LEFT = 5, // press on empty space
  EDIT_PRESS_EMPTY_RIGHT = 6,
  EDIT_RELEASE_LEFT = 7,
  EDIT_RELEASE_RIGHT = 8,
  EDIT_RESELECT = 9,         // the mode chosen again; "Show Vector"/"Hide Vector"
  EDIT_MENU = 10,
  EDIT_DRAG_LEFT = 12,       // motion with the left button held
  EDIT_DRAG_RIGHT = 13,
};

// The editor's mode numbers (the shell's EditorMode has the same values).
enum EditMode {
  EDIT_MODE_SELECT = 1,
  EDIT_MODE_LENGTH = 2,
  EDIT_MODE_ROCK = 3,
  EDIT_MODE_TWIST = 4,
  EDIT_MODE_FLAP = 5,
  EDIT_MODE_SIDE_TILT = 6,
  EDIT_MODE_FRONT_TILT = 7,
  EDIT_MODE_TILT = 8,
  EDIT_MODE_ADD_ATOMS = 9,
  EDIT_MODE_ADD_BONDS = 10,
  EDIT_MODE_DELETE = 11,
  EDIT_MODE_SET_POTENTIAL = 12,
  EDIT_MODE_ADD_TO_GROUP = 13,
  EDIT_MODE_RESTRICT_TO_ATOM = 14,
  EDIT_MODE_CENTER_ON_ATOM = 15,
  EDIT_MODE_EDIT_ATOM = 16,
};

inline bool edit_is_operation_mode(int mode) { return mode >= EDIT_MODE_LENGTH && mode <= EDIT_MODE_TILT; }
inline bool edit_is_building_mode(int mode) { return mode >= EDIT_MODE_ADD_ATOMS && mode <= EDIT_MODE_EDIT_ATOM; }

// Bits of EditOutcome::menus_changed.
enum EditMenuChange {
  EDIT_MENUS_POTENTIALS = 1, // rebuild_potential_menus
  EDIT_MENUS_GROUPS = 2,     // rebuild_group_menus and remark them
};

// Which dialog the shell is asked to open (model_dialogs.h describes it).
enum EditDialogRequest {
  EDIT_DIALOG_NONE = 0,
  EDIT_DIALOG_ATOM = 1, // dialog_atom: the atom, -1 for "New Atom"
};

struct EditOutcome {
  int redraw = 0;         // redisplay the structure window
  int mode_request = 0;   // 0 none, 1 back to "Select Atoms", 2 set_mode(mode) again
  int input_changed = 0;  // the FEFF text page must be composed again
  int input_lines = 0;    // lines of the FEFF text page were rewritten in place:
                          // page_refresh and page_redisplay of that page suffice
  int menus_changed = 0;  // EditMenuChange bits
  int mode_status = 0;    // status line 1 (mode, potential, group, undo) to be rewritten
  int open_dialog = 0;    // EditDialogRequest
  int dialog_atom = -1;
};

// Rewrites the FEFF text page lines of the given atoms from their records.
// lines[k] is the line found for atoms[k] earlier (-1 = unknown); a line
// that no longer carries the atom's tags (the page was composed again) is
// looked up anew and stored back. Atoms without a line are skipped. Returns
// the number of lines rewritten. Time in proportion to n (the lookups are
// logarithmic).
int edit_rewrite_atom_lines(const int *atoms, int *lines, int n);
