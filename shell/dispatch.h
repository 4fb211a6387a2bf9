// The editor's command dispatcher and interface state. Mouse presses,
// releases and drags in the structure window, menu commands and held lines
// of the FEFF input page all arrive here as numbered events; the dispatcher
// routes each by the editor mode (1 "Select Atoms", 2-8 the geometric
// operations, 9-16 the building operations).
//
// dispatch() returns 1 when something changed that needs a redraw (or, for
// drags, when the drag was consumed and must not turn the view), else 0.
#pragma once

enum DispatchEvent {
  EV_NONE = 0,
  EV_ENTER = 1,            // set_mode: the new mode is entered
  EV_LEAVE = 2,            // set_mode: the old mode is left
  EV_PRESS_LEFT = 3,       // press on an object
  EV_PRESS_RIGHT = 4,
  EV_PRESS_EMPTY_LEFT = 5, // press on empty space
  EV_PRESS_EMPTY_RIGHT = 6,
  EV_RELEASE_LEFT = 7,
  EV_RELEASE_RIGHT = 8,
  EV_RESELECT = 9,         // set_mode with the mode already current
  EV_MENU = 10,            // a menu command; the menu slot comes with it
  EV_DRAG_LEFT = 12,
  EV_DRAG_RIGHT = 13,
  EV_LINE_ATOM = 14,       // a FEFF input line describing an atom is held
  EV_LINE_POTENTIAL = 15,
  EV_LINE_BOND = 16,
  EV_LINE_GROUP = 17,
  EV_LINE_RELEASE = 18,    // the held line is let go
};

enum EditorMode {
  MODE_SELECT = 1,
  MODE_LENGTH = 2,
  MODE_ROCK = 3,
  MODE_TWIST = 4,
  MODE_FLAP = 5,
  MODE_SIDE_TILT = 6,
  MODE_FRONT_TILT = 7,
  MODE_TILT = 8,
  MODE_ADD_ATOMS = 9,
  MODE_ADD_BONDS = 10,
  MODE_DELETE = 11,
  MODE_SET_POTENTIAL = 12,
  MODE_ADD_TO_GROUP = 13,
  MODE_RESTRICT_TO_ATOM = 14,
  MODE_CENTER_ON_ATOM = 15,
  MODE_EDIT_ATOM = 16,
  kModeCount = 17,
};

// What a handler asks of the dispatcher after it ran (step 5 of a dispatch).
enum ModeRequest {
  MODE_REQUEST_NONE = 0,
  MODE_REQUEST_SELECT = 1, // return to "Select Atoms" (operation cannot start, ...)
  MODE_REQUEST_AGAIN = 2,  // set_mode(mode) again, which clears the picks
};

// The editor's interface state; lives for the whole run. The current
// potential and group live in g_model beside the tables they index.
struct ShellState {
  int mode = MODE_SELECT;
  int op_mode = MODE_LENGTH;  // geometric operation last chosen (2..8)
  int bond_pick_off = 0;      // 1 while "Select Bonds" is "off"
  int selection_colour = 1;   // 1 while fewer than two atoms are picked
  int mode_request = MODE_REQUEST_NONE;
  // Switches of the geometric operations set from the operations menu.
  int move_group = 1;         // "Move Group" (1) or "Move Atom" (0)
  int show_vector = 1;        // "Show Vector" (1) or "Hide Vector" (0)
  // redraw after a closed pop-up menu
  int menu_closed = 0;
  int timer_armed = 0;
  double timer_ms = 0;
  int full_redraw = 1;
  // Installed by the window layer; null in tests.
  void (*redisplay_structure)() = nullptr;
  void (*structure_drawn)() = nullptr; // end of every structure redraw
};

extern ShellState g_shell;

// "Select Atoms" ... "New/Edit Atom" for 1..16, " " for anything else.
const char *mode_name(int mode);

int dispatch(int slot, int event, int state, int x, int y, int index);
void set_mode(int m);

// Selection callback of the FEFF input page's view (page 1).
void on_listing_line(int line, int page, int state);

// Keyboard routing shared by both windows, the panels, buttons and dialogs.
// Key codes: 0..255 as typed; special keys negative (Up -1, Down -2,
// Right -3, Left -4, F1..F4 -5..-8, Home -9, End -10, Page Up -11,
// Page Down -12, F5..F12 -13..-20).
// `panel` is the panel with the focus (0..7, or -1 for a top-level window,
// a button or a dialog); plot = 1 when the focus is in the plot window.
void shell_key(int code, int panel, int plot);
// The page a key scrolls for that focus.
int key_scroll_page(int panel, int plot);

// Redraw after a closed menu. `now_ms` is wall-clock milliseconds.
void on_menu_status(int in_use);
void note_redraw(int full);
// Returns 0 when nothing is due, 1 when the structure window is to be
// redrawn, 2 when the menu-bar buttons are to be repainted too.
int redraw_timer_tick(double now_ms);
double wall_clock_ms();
