// The one modal dialog: fields, editing keys, the mouse, placement. The
// window layer makes its subwindow and draws it.
#pragma once

#include "shell/button.h"
#include "shell/widgets.h"

// Dialogs
// Average character width of the 8x13 font times (field_chars + 2).
int dialog_width_for(int field_chars);
// Fills the dialog record; the window layer then makes the subwindow.
// Returns 0 (and changes nothing) while a dialog is open; else 1, the
// dialog counts as open (the window layer closes it again when it cannot
// make the subwindow).
int dialog_prepare(int kind, DialogCheck on_ok, const char *title, int field_chars,
                   int field_count, const char *values, const char *const *labels,
                   const char *const *defaults, const int *errors, int parent,
                   const ViewRecord *parent_size, int x, int y);
int dialog_is_open();
// A list (widgets.h) for the dialog the next dialog_prepare opens: rows to
// choose from, keys[i] what row i puts in field `field`. The dialog is
// sized to show it (as many rows as its parent has room for, a page at a
// time beyond that). The next dialog_prepare takes or forgets it.
void dialog_stage_list(const std::string &heading, const std::vector<std::string> &rows,
                       const std::vector<std::string> &keys, int field);
// Where the list lies in the open dialog (y from the top): its heading's
// row starts at dialog_list_top(); row r of those shown (0 = the first
// shown) at dialog_list_top() + 16 * (r + 1); the paging line, when the
// list is paged, after the last row shown. -1 without a list.
int dialog_list_top();
bool dialog_list_paged();
// Scrolls the list by n rows (negative: up), within its length.
void dialog_list_scroll(int n);
// Texts of field i of the open dialog: the reason a check refused it (shown
// while the field is flagged) and the hint shown while it is empty.
void dialog_set_reason(int i, const char *text);
void dialog_set_hint(int i, const char *text);
void dialog_key(int code);
void dialog_ok();
void dialog_default();
// Closes the dialog: the buttons and the subwindow go, the parent is
// redisplayed.
void dialog_close();
// "Cancel": the open dialog's cancel callback (dialog_set_cancel), then
// dialog_close.
void dialog_cancel();
// A callback for "Cancel" of the dialog open now (a caller that must undo
// what opening it started); forgotten when the dialog closes.
void dialog_set_cancel(void (*on_cancel)());
// Clamps the position after the parent was resized (or while dragging,
// with the pointer at px, py in the dialog).
void dialog_keep_inside();
void dialog_drag_to(int px, int py);
// Mouse in the dialog (y from the top): button 0 left; state 0 down, 1 up.
void dialog_mouse(int button, int state, int x, int y);
void dialog_motion(int x, int y);
// The cursor shape the pointer asks for (1 arrow, 8 text); 0 when unchanged.
int dialog_passive_motion(int x, int y);
// After a refusal: widens the dialog (within its parent) so that every
// flagged field's reason (text/field_reason.h) shows whole beside it.
void dialog_fit_reasons();
// Baseline of field i in the dialog's GL coordinates (y upwards).
int dialog_field_baseline(int i);
