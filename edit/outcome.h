// What an editing handler asks of its caller after it ran. Handlers change
// the model, the selection and the reports themselves; what only the shell
// can do (switching mode, rebuilding menus and the FEFF input page,
// redrawing) comes back in an EditOutcome.
#pragma once

// After the handler: stay, go back to "Select Atoms", or enter the same
// mode again (which clears the picks).
enum ModeRequest {
  MODE_REQUEST_NONE = 0,
  MODE_REQUEST_SELECT = 1,
  MODE_REQUEST_AGAIN = 2,
};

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
  bool fit_view = false;  // fit the camera and the text columns to the model, as at start-up
  int mode_request = MODE_REQUEST_NONE;
  int input_changed = 0;  // the FEFF text page must be composed again
  int input_lines = 0;    // lines of the FEFF text page were rewritten in place:
                          // page_refresh and page_redisplay of that page suffice
  int menus_changed = 0;  // EditMenuChange bits
  int mode_status = 0;    // status line 1 (mode, potential, group, undo) to be rewritten
  int open_dialog = 0;    // EditDialogRequest
  int dialog_atom = -1;
};


// What a dialog's check returns: refused > 0 is the number of fields it
// flagged (nothing changed, the dialog stays open); 0 means the values were
// applied as one undo step and `edit` says what the shell does after.
struct CheckOutcome {
  int refused = 0;
  EditOutcome edit;
};

inline CheckOutcome check_refused(int fields) {
  CheckOutcome r;
  r.refused = fields;
  return r;
}
