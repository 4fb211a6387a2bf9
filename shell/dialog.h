// The one modal dialog: fields, editing keys, the mouse, placement. The
// window layer makes its subwindow and draws it.
#pragma once

#include "shell/button.h"
#include "shell/widgets.h"

// Dialogs
// Average character width of the 8x13 font times (field_chars + 2).
int dialog_width_for(int field_chars);
// A dialog as one value: what it shows, what its buttons call and where it
// opens. DIALOG_FORM has "OK", "Cancel" and "Default", DIALOG_CONFIRM "OK"
// and "Cancel".
struct DialogRequest {
  int kind = DIALOG_FORM;
  char title[200] = {};
  int field_chars = 30;   // width of the fields in characters
  int field_count = 0;
  char labels[kFieldCount][kFieldChars] = {};
  char values[kFieldCount][kFieldChars] = {};   // starting texts
  char defaults[kFieldCount][kFieldChars] = {}; // what "Default" puts back
  char hints[kFieldCount][64] = {};             // grey while the field is empty
  int errors[kFieldCount] = {};                 // fields flagged from the start
  DialogCheck on_ok = nullptr;   // "OK" (widgets.h); null: "OK" only closes
  void (*on_cancel)() = nullptr; // run by "Cancel" before the dialog closes
  int parent = 0;                // the window it opens in
  const ViewRecord *parent_size = nullptr;
  int x = 0, y = 0;              // wanted position in the parent (y from the top)
};
void dialog_request_title(DialogRequest *s, const char *title);
// Field i: its label, starting text and "Default" text (null = "").
void dialog_request_field(DialogRequest *s, int i, const char *label, const char *value, const char *default_value);

// Fields 0..count-1 from tables: starting texts every 80 characters of
// values (null: empty), labels and "Default" texts.
void dialog_request_fields(DialogRequest *s, int count, const char *values, const char *const *labels,
                        const char *const *defaults);

// Fills the dialog record from the value; the window layer then makes the
// subwindow. Returns 0 (and changes nothing) while a dialog is open; else
// 1, the dialog counts as open.
int dialog_prepare(const DialogRequest &request);
// dialog_prepare, then the window layer makes the subwindow
// (g_platform.show_dialog; without a window layer the record alone is the
// dialog). 1 when it opened; 0 while another dialog is open or when the
// subwindow cannot be made (the dialog is closed again).
int dialog_open(const DialogRequest &request);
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
// The reason a check refused field i of the open dialog (shown while the
// field is flagged).
void dialog_set_reason(int i, const char *text);
void dialog_key(int code);
void dialog_ok();
void dialog_default();
// Closes the dialog: the buttons and the subwindow go, the parent is
// redisplayed.
void dialog_close();
// "Cancel": the open dialog's cancel callback (DialogRequest::on_cancel), then
// dialog_close.
void dialog_cancel();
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
