// The editor's command dispatcher and interface state. Mouse presses,
// releases and drags in the structure window, menu commands and held lines
// of the FEFF input page all arrive here as numbered events; the dispatcher
// routes each by the editor mode (1 "Select Atoms", 2-8 the geometric
// operations, 9-16 the building operations).
//
// dispatch() returns 1 when something changed that needs a redraw (or, for
// drags, when the drag was consumed and must not turn the view), else 0.
#pragma once

#include "edit/modes.h"

// The dispatcher's interface state; lives for the whole run. The editor's
// mode, the operations' switches and the current potential and group are
// g_editor's (edit/editor.h).
struct ShellState {
  int mode_request = MODE_REQUEST_NONE;
  // redraw after a closed pop-up menu
  int menu_closed = 0;
  int timer_armed = 0;
  double timer_ms = 0;
  int full_redraw = 1;
  // The last key handled whose turn has not ended yet (-1: none): the
  // trace says "keydone" once everything that key and the events before it
  // asked to be drawn is drawn.
  int key_in_turn = -1;
};

extern ShellState g_shell;


// Dispatcher event of a mouse event: state 99 a drag, 0 a press (found:
// the pick hit something), 1 a release.
int pick_event_code(int button, int state, int found);

int dispatch(int slot, int event, int state, int x, int y, int index);
void set_mode(int m);
// Carries out what an editing handler asked for (menus, the FEFF text,
// status line 1, a redraw, the atom dialog); a mode change is left to the
// end of the running dispatch.
void apply_edit_outcome(const EditOutcome &outcome);

// Carries out an editing handler's outcome outside a dispatch (menu
// commands, undo and redo), the mode change included.
void run_edit_outcome(const EditOutcome &outcome);
// An operation (modes 2-8) fixes its pivot, axis and moving atoms when it
// starts; after "Move Atom"/"Move Group" or a command that moved atoms it
// starts again with the same picks. Returns 1 when it did (0 outside the
// operation modes).
int restart_operation();
// "Undo|Redo" button (left: undo, right: redo), Ctrl+Z, Ctrl+Y and
// Ctrl+Shift+Z: one step back or forward through the model's history.
void shell_undo();
void shell_redo();

// Selection callback of the FEFF input page's view (page 1).
void on_listing_line(int line, int page, int state);

// Keyboard routing shared by both windows, the panels, buttons and dialogs.
// Key codes: 0..255 as typed; special keys negative (Up -1, Down -2,
// Right -3, Left -4, F1..F4 -5..-8, Home -9, End -10, Page Up -11,
// Page Down -12, F5..F12 -13..-20). In the structure window Ctrl+Z
// (kKeyUndo) undoes and Ctrl+Y (kKeyRedo) redoes; the window layer hands
// Ctrl+Shift+Z over as kKeyRedo.
// `panel` is the panel with the focus (0..7, or -1 for a top-level window,
// a button or a dialog); plot = 1 when the focus is in the plot window.
constexpr int kKeyRedo = 25; // Ctrl+Y
constexpr int kKeyUndo = 26; // Ctrl+Z
void shell_key(int code, int panel, int plot);
// At the end of a main-loop turn, after the windows are drawn: traces
// "keydone CODE" for a key handled in that turn.
void shell_turn_end();
// The page a key scrolls for that focus.
int key_scroll_page(int panel, int plot);

// Redraw after a closed menu. `now_ms` is wall-clock milliseconds.
void on_menu_status(int in_use);
void note_redraw(int full);
// Returns 0 when nothing is due, 1 when the structure window is to be
// redrawn, 2 when the menu-bar buttons are to be repainted too.
int redraw_timer_tick(double now_ms);
double wall_clock_ms();
