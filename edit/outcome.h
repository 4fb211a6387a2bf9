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

struct EditOutcome {
  int redraw = 0;         // the structure window is to be redrawn
  int mode_request = MODE_REQUEST_NONE;
  int input_changed = 0;  // the FEFF input page is to be composed again
  int menus_changed = 0;  // the potential and group lists are to be rebuilt
};
