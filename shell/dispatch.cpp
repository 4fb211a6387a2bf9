// The command dispatcher, the mode switch, held FEFF input lines, key
// routing and the redraw that follows a closed pop-up menu.
#include "shell/dispatch.h"

#include <sys/time.h>

#include "edit/editor.h"
#include "edit/report.h"
#include "model/model.h"
#include "shell/dialog.h"
#include "shell/menu.h"
#include "shell/model_dialog_actions.h"
#include "shell/column_drag.h"
#include "shell/page_view.h"
#include "text/font_metrics.h"
#include "text/page.h"
#include "text/platform.h"
#include "text/status.h"
#include "shell/panel.h"
#include "shell/trace.h"
#include "edit/building.h"
#include "edit/edit.h"
#include "edit/operation.h"
#include "edit/undo.h"
#include "view/selection.h"
#include "view/view.h"

// Shared by dispatch, set_mode, run_edit_outcome and the redraw timer below; mode_request is
// cleared when each dispatch starts and again once it has been read, so a request lives within one
// dispatch only.
ShellState g_shell;

namespace {


// The window layer's hook may be null, and then the redraw request is dropped.
void redisplay_structure() {
  if (g_platform.redisplay_structure) g_platform.redisplay_structure();
}

// "Select Atoms": presses pick, releases settle what a press only showed.
int select_atoms_event(int event, int kind, int index) {
  // s is the same object as g_editor.selection; both names are used below.
  Selection &s = g_editor.selection;
  switch (event) {
  case EV_RESELECT:
    report_selection_change(selection_clear(g_editor.selection));
    return 1;
  case EV_PRESS_LEFT:
  case EV_PRESS_RIGHT:
    // A kind outside 1..3 or a negative index ignores the press; the last argument is 1 for a left
    // press and 0 for a right one.
    if (kind < 1 || kind > 3 || index < 0) return 0;
    report_selection_change(selection_press(g_editor.selection, kind, index, event == EV_PRESS_LEFT ? 1 : 0));
    // Kind 3 still reaches selection_press but asks for no redraw.
    return kind == 1 || kind == 2 ? 1 : 0;
  case EV_RELEASE_LEFT:
    // A press on an atom that was not picked only showed it while held.
    return edit_finish_press(s.pending_atom >= 0 && !s.pending_was_picked);
  case EV_RELEASE_RIGHT: {
    bool changed = false;
    if (s.pending_atom >= 0 && s.pending_was_picked) {
      selection_restore_pending(g_editor.selection);
      changed = true;
    } else if (s.count == kMaxPicks + 1) {
      // The fifth atom only showed while the button was held.
      if (s.pending_atom >= 0 && s.pending_atom < g_model.atoms.count)
        atom_mark(s, s.pending_atom, false);
      // The extra pick that took count to kMaxPicks + 1 is dropped again.
      s.count = kMaxPicks;
      changed = true;
    }
    // Cleared on every right release, whichever branch ran.
    s.pending_atom = -1;
    if (s.pending_bond >= 0) {
      selection_release_bond(g_editor.selection);
      changed = true;
    }
    if (changed) report_selection(s.picks, s.count);
    // Runs even when nothing changed; the bool return becomes 1 or 0.
    listing_unmark(g_editor.selection);
    return changed;
  }
  default:
    return 0;
  }
}

} // namespace

void apply_edit_outcome(const EditOutcome &outcome) {
  if (outcome.menus_changed & EDIT_MENUS_POTENTIALS) rebuild_potential_menus();
  if (outcome.menus_changed & EDIT_MENUS_GROUPS) {
    rebuild_group_menus();
    remark_group_menus();
  }
  // A changed input rebuilds the whole page; only when it did not change do changed lines just
  // refresh and redisplay it.
  if (outcome.input_changed) {
    rebuild_input_page();
  } else if (outcome.input_lines) {
    page_refresh(PAGE_INPUT);
    page_redisplay(PAGE_INPUT);
  }
  if (outcome.mode_status) report_mode();
  if (outcome.fit_view && g_platform.fit_to_model) g_platform.fit_to_model();
  if (outcome.redraw) redisplay_structure();
  // Only stored: dispatch and run_edit_outcome act on it afterwards, so set_mode never runs inside
  // a handler.
  if (outcome.mode_request != MODE_REQUEST_NONE) g_shell.mode_request = outcome.mode_request;
  if (outcome.open_dialog == EDIT_DIALOG_ATOM) open_atom_dialog(outcome.dialog_atom);
}

int dispatch(int slot, int event, int state, int x, int y, int index) {
  int result = 0;
  // Drops any leftover request so that only one made during this call is acted on.
  g_shell.mode_request = MODE_REQUEST_NONE;
  if (event == EV_MENU) {
    switch (slot) {
    case MENU_OPERATIONS:
      // Any other entry of this menu does nothing and returns 0.
      if (index != OPERATIONS_RESET) return 0;
      {
        EditOutcome outcome;
        operation_reset_to_start(&outcome);
        apply_edit_outcome(outcome);
      }
      // The reset's outcome is applied first, then the operation starts again with the same picks.
      restart_operation();
      return 1;
    case MENU_MOVE:
      g_editor.move_group = index == 2 ? 1 : 0;
      return restart_operation();
    case MENU_REPORT_PANEL:
    case MENU_NEAREST_VIEW: {
      // count can reach kMaxPicks + 1 while an extra atom is held, so the page gets at most
      // kMaxPicks picks.
      int n = g_editor.selection.count < kMaxPicks ? g_editor.selection.count : kMaxPicks;
      info_page_refresh(g_editor.selection.picks, n);
      // Unlike the two cases above, this and the vector case fall through to the mode routing
      // below.
      break;
    }
    case MENU_VECTOR:
      g_editor.show_vector = index == 1 ? 1 : 0;
      // In the modes from MODE_ROCK to MODE_TILT, switching the vector becomes a reselect for the
      // current mode's handler.
      if (g_editor.mode >= MODE_ROCK && g_editor.mode <= MODE_TILT) event = EV_RESELECT;
      break;
    }
  }

  // Taken once here: a handler's request does not re-route this event.
  int mode = g_editor.mode;
  // Listing-line events go to report_line_event whatever the mode.
  if (event >= EV_LINE_ATOM && event <= EV_LINE_RELEASE) {
    result = report_line_event(event, index);
  } else if (mode == MODE_SELECT) {
    result = select_atoms_event(event, g_editor.pick.kind, index);
  } else if (mode >= MODE_LENGTH && mode <= MODE_TILT) {
    EditOutcome outcome;
    result = operation_event(mode, event, state, x, y, index,
                             OperationSettings{g_editor.move_group, g_editor.show_vector}, &outcome);
    apply_edit_outcome(outcome);
  } else if (mode >= MODE_ADD_ATOMS && mode <= MODE_EDIT_ATOM) {
    EditOutcome outcome;
    result = building_event(mode, event, state, x, y, index, &outcome);
    apply_edit_outcome(outcome);
  }

  // Colour 1 with fewer than two picks, else 0; only these modes set it.
  if (mode == MODE_SELECT || (mode >= MODE_ADD_ATOMS && mode <= MODE_EDIT_ATOM))
    g_render.selection_colour = g_editor.selection.count < 2 ? 1 : 0;

  // A released listing line always asks for a redraw.
  if (event == EV_LINE_RELEASE) {
    selection_remark(g_editor.selection);
    result = 1;
  }

  // Read before set_mode, because set_mode dispatches again and each dispatch clears the request
  // first.
  int request = g_shell.mode_request;
  g_shell.mode_request = MODE_REQUEST_NONE;
  if (request == MODE_REQUEST_SELECT) set_mode(MODE_SELECT);
  else if (request == MODE_REQUEST_AGAIN) set_mode(g_editor.mode);
  return result;
}

void set_mode(int m) {
  // m outside 1..kModeCount-1 is ignored.
  if (m < 1 || m >= kModeCount) return;
  // Choosing the current mode only sends EV_RESELECT: no leave, no enter and no report_mode.
  if (m == g_editor.mode) {
    if (dispatch(-1, EV_RESELECT, -1, -1, -1, -1)) redisplay_structure();
    return;
  }
  // EV_LEAVE is routed by the old mode and EV_ENTER by the new one, so the mode must change
  // between the two dispatches.
  if (dispatch(-1, EV_LEAVE, -1, -1, -1, -1)) redisplay_structure();
  g_editor.mode = m;
  if (dispatch(-1, EV_ENTER, -1, -1, -1, -1)) redisplay_structure();
  report_mode();
}

void run_edit_outcome(const EditOutcome &outcome) {
  apply_edit_outcome(outcome);
  // The same request handling as the end of dispatch, for outcomes made outside one.
  int request = g_shell.mode_request;
  g_shell.mode_request = MODE_REQUEST_NONE;
  if (request == MODE_REQUEST_SELECT) set_mode(MODE_SELECT);
  else if (request == MODE_REQUEST_AGAIN) set_mode(g_editor.mode);
}

int restart_operation() {
  // Returns 0 outside the operation modes.
  if (!edit_is_operation_mode(g_editor.mode)) return 0;
  EditOutcome outcome;
  operation_start(g_editor.mode, OperationSettings{g_editor.move_group, g_editor.show_vector}, &outcome);
  run_edit_outcome(outcome);
  return 1;
}

namespace {
void undo_or_redo(bool redo) {
  // An open dialog edits the model as it is now.
  if (dialog_is_open()) {
    // Refused while a dialog is open; the model and history stay as they are.
    status_set(STATUS_PICK, redo ? "Redo : close the dialog first" : "Undo : close the dialog first", 1, 7);
    status_redisplay(STATUS_PICK);
    return;
  }
  EditOutcome outcome;
  if (redo) redo_step(g_editor.mode, &outcome);
  else undo_step(g_editor.mode, &outcome);
  // The step cleared the picks.
  g_render.selection_colour = 1;
  status_redisplay(STATUS_PICK);
  run_edit_outcome(outcome);
}
} // namespace

void shell_undo() { undo_or_redo(false); }
void shell_redo() { undo_or_redo(true); }

// state 0 is a release whatever the line's tag; otherwise data1 is the tag that picks the event
// and data2 the index passed on.
void on_listing_line(int line, int page, int state) {
  LineData d = page_line_data(page, line);
  // Lines without data, or with a tag of 0 or less, do nothing.
  if (!d.ok || d.data1 <= 0) return;
  int event = EV_NONE;
  if (state == 0) {
    event = EV_LINE_RELEASE;
  } else {
    switch (d.data1) {
    case TAG_ATOM: event = EV_LINE_ATOM; break;
    case TAG_BOND: event = EV_LINE_BOND; break;
    case TAG_POTENTIAL: event = EV_LINE_POTENTIAL; break;
    case TAG_GROUP: event = EV_LINE_GROUP; break;
    // An unknown tag does nothing.
    default: return;
    }
  }
  if (dispatch(-1, event, -1, -1, -1, d.data2)) redisplay_structure();
}

int key_scroll_page(int panel, int plot) {
  // Checked first, so the info column maps to PAGE_INFO even when plot is 1.
  if (panel == PANEL_INFO_COLUMN) return PAGE_INFO;
  if (plot || panel == PANEL_PLOT_COLUMN || panel == PANEL_PLOT_TOP || panel == PANEL_PLOT_BOTTOM)
    return PAGE_FEFF_OUTPUT;
  return PAGE_INPUT;
}

void shell_key(int code, int panel, int plot) {
  // Recorded even when a dialog takes the key, so shell_turn_end still traces it.
  g_shell.key_in_turn = code;
  // Page Up and Page Down pass by an open dialog and scroll the page.
  if (dialog_is_open() && code != SCROLL_PAGE_UP && code != SCROLL_PAGE_DOWN) {
    dialog_key(code);
    return;
  }
  // Undo and redo belong to the structure window: its panels scroll the
  // FEFF input or the info page, the plot window's the FEFF output.
  if ((code == kKeyUndo || code == kKeyRedo) && key_scroll_page(panel, plot) != PAGE_FEFF_OUTPUT) {
    if (code == kKeyUndo) shell_undo();
    else shell_redo();
    return;
  }
  int p = key_scroll_page(panel, plot);
  page_scroll(p, code);
  status_redisplay(-1);
}

void shell_turn_end() {
  // At most one "keydone" line per key: the key is forgotten once traced.
  if (g_shell.key_in_turn < 0) return;
  trace_write("keydone\t%d\n", g_shell.key_in_turn);
  trace_flush();
  g_shell.key_in_turn = -1;
}

double wall_clock_ms() {
  timeval tv;
  gettimeofday(&tv, nullptr);
  // tv_usec / 1000 is integer division, so the result is whole milliseconds: 5 s and 1999 µs give
  // 5001.
  return tv.tv_sec * 1000.0 + tv.tv_usec / 1000;
}

void on_menu_status(int in_use) {
  g_menus.in_use = in_use ? 1 : 0;
  if (in_use) return;
  // Closing a menu arms menu_closed, but the timer only starts at the next note_redraw.
  g_shell.menu_closed = 1;
  g_shell.timer_ms = 0;
}

void note_redraw(int full) {
  // Each redraw after a closed menu restarts the 400 ms wait, so it counts from the last redraw.
  if (g_shell.menu_closed) {
    g_shell.timer_ms = wall_clock_ms();
    g_shell.timer_armed = 1;
  }
  // Only full == 1 sets the flag; any other value leaves it as it is.
  if (full == 1) g_shell.full_redraw = 1;
  if (g_platform.structure_drawn) g_platform.structure_drawn();
}

int redraw_timer_tick(double now_ms) {
  // Redraw at 1000 ms: a tick at 1400 returns 0 (not over 400), a tick at 1401 returns 1 or 2.
  if (!g_shell.menu_closed || !g_shell.timer_armed || now_ms - g_shell.timer_ms <= 400) return 0;
  int result = 1;
  // full_redraw starts at 1, so the first firing returns 2.
  if (g_shell.full_redraw) {
    g_shell.full_redraw = 0;
    result = 2;
  }
  // Both flags drop, so each closed menu fires the tick once.
  g_shell.menu_closed = g_shell.timer_armed = 0;
  return result;
}

int pick_event_code(int button, int state, int found) {
  // Any button other than 0 counts as right.
  bool left = button == 0;
  if (state == 99) return left ? EV_DRAG_LEFT : EV_DRAG_RIGHT;
  if (state == 0) {
    if (found) return left ? EV_PRESS_LEFT : EV_PRESS_RIGHT;
    return left ? EV_PRESS_EMPTY_LEFT : EV_PRESS_EMPTY_RIGHT;
  }
  if (state == 1) return left ? EV_RELEASE_LEFT : EV_RELEASE_RIGHT;
  // A state other than 99, 0 or 1.
  return EV_NONE;
}
