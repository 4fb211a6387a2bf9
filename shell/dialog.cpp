// Behaviour of the one modal dialog (see dialog.h).
#include "shell/dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "text/field_reason.h"
#include "text/font_metrics.h"
#include "text/platform.h"
#include "view/view_record.h"

namespace {

constexpr int kDialogFont = FONT_FIXED_8X13;
constexpr int kMarginX = 10;
// The fewest characters a field takes, whatever its label.
constexpr int kDialogValueMin = 12;

void post(int window) {
  if (window > 0 && g_platform.post_redisplay) g_platform.post_redisplay(window);
}

int field_width(const char *text) { return text_width(kDialogFont, text); }

void copy_text(char *dst, int size, const char *src) {
  std::snprintf(dst, size, "%s", src ? src : "");
}

DialogBox &dlg() { return g_widgets.dialog; }

void redraw_dialog() { post(dlg().window); }

void parent_extent(int *w, int *h) {
  const ViewRecord *r = dlg().parent_size;
  *w = r ? r->lo + r->cw + r->aw : 0;
  *h = r ? r->tb + r->bb + r->ah : 0;
}

// The dialog's width in characters: what the caller asked for, widened so
// that every field takes a value of kDialogValueMin characters, or of its
// starting or default text when that is longer, beside the longest label.
int fitted_field_chars(const DialogBox &d) {
  int longest = 0, value = kDialogValueMin;
  bool labelled = false;
  for (int i = 0; i < d.field_count; i++) {
    const TextField &f = d.fields[i];
    int n = (int)std::strlen(f.label);
    if (n > longest) longest = n;
    if (field_width(f.label) != 0) labelled = true;
    value = std::max({value, (int)std::strlen(f.value), (int)std::strlen(f.default_value)});
  }
  if (d.field_count == 0) return d.field_chars;
  value = std::min(value, kFieldChars - 1);
  return std::max(d.field_chars, longest + (labelled ? 2 : 0) + 1 + value);
}

// Pixels the widest line needs: the title (12-point Helvetica from x = 10),
// the row of buttons, and a field's label column with a full value and the
// cursor cell after it, which must end inside the sunken panel (5 pixels
// in from the right).
int widest_line(const DialogBox &d) {
  int title = kMarginX + text_width(FONT_HELVETICA_12, d.title) + kMarginX;
  int n = d.kind == DIALOG_FORM ? 3 : 2;
  int buttons = 60 * n + 20 * (n - 1) + 2 * kMarginX;
  int fields = 0;
  if (d.field_count > 0)
    fields = kMarginX + d.label_column + (d.max_value_chars + 1) * text_char_width(kDialogFont, 'A') + 6;
  return std::max({title, buttons, fields});
}

// Column and value-length limits from the labels (8x13 font).
void measure_labels() {
  DialogBox &d = dlg();
  int widest = 0, longest = 0;
  for (int i = 0; i < d.field_count; i++) {
    int w = field_width(d.fields[i].label);
    if (w > widest) widest = w;
    int n = (int)std::strlen(d.fields[i].label);
    if (n > longest) longest = n;
  }
  d.label_column = widest;
  if (widest != 0) d.label_column += 2 * text_char_width(kDialogFont, ' ');
  d.max_value_chars = d.field_chars - (longest + (widest != 0 ? 2 : 0)) - 1;
  if (d.max_value_chars > kFieldChars - 1) d.max_value_chars = kFieldChars - 1;
}

void clamp_and_move(int nx, int ny) {
  DialogBox &d = dlg();
  int pw, ph;
  parent_extent(&pw, &ph);
  if (nx > pw - 60) nx = pw - 60;
  if (ny > ph - 30) ny = ph - 30;
  if (nx < 0) nx = 0;
  if (ny < 0) ny = 0;
  if (nx == d.x && ny == d.y) return;
  d.x = nx;
  d.y = ny;
  if (d.window > 0 && g_platform.move_window) g_platform.move_window(d.window, nx, ny);
}

// Left press (or drag without the title band) on the fields.
void place_cursor(int x, int y) {
  DialogBox &d = dlg();
  int i = (y - 36) / 16; // truncated toward zero, so y 21..35 is field 0 too
  if (i < 0 || i >= d.field_count || x < kMarginX) return;
  const char *value = d.fields[i].value;
  int n = (int)std::strlen(value);
  int cursor = -1;
  int left = d.label_column + kMarginX;
  if (x < left) {
    cursor = 0;
  } else {
    int cell = left;
    for (int k = 0; k < n; k++) {
      int w = text_char_width(kDialogFont, (unsigned char)value[k]);
      if (x >= cell && x < cell + w) {
        cursor = k;
        break;
      }
      cell += w;
    }
    if (cursor < 0 && x >= cell && x < d.width - kMarginX) cursor = n;
  }
  if (cursor < 0) return;
  if (cursor != d.cursor || i != d.current_field) {
    d.current_field = i;
    d.cursor = cursor;
    redraw_dialog();
  }
}

} // namespace

int dialog_width_for(int field_chars) {
  static const char kSample[] = "This is SOME Sample Text! - 1234567890";
  int total = 0, n = 0;
  for (const char *c = kSample; *c; c++, n++) total += text_char_width(kDialogFont, (unsigned char)*c);
  return ((field_chars + 2) * total) / n;
}

int dialog_prepare(int kind, DialogCheck on_ok, const char *title, int field_chars,
                   int field_count, const char *values, const char *const *labels,
                   const char *const *defaults, const int *errors, int parent,
                   const ViewRecord *parent_size, int x, int y) {
  DialogBox &d = dlg();
  if (d.open) return 0;
  if (field_count > kFieldCount) field_count = kFieldCount;
  if (field_count < 0) field_count = 0;
  std::memset(&d, 0, sizeof d);
  d.kind = kind == DIALOG_CONFIRM ? DIALOG_CONFIRM : DIALOG_FORM;
  d.on_ok = on_ok;
  copy_text(d.title, sizeof d.title, title);
  d.field_chars = field_chars;
  d.field_count = field_count;
  for (int i = 0; i < field_count; i++) {
    TextField &f = d.fields[i];
    if (values) std::snprintf(f.value, kFieldChars, "%.80s", values + 80 * i);
    copy_text(f.label, kFieldChars, labels ? labels[i] : "");
    copy_text(f.default_value, kFieldChars, defaults ? defaults[i] : "");
    f.error = errors ? errors[i] : 0;
  }
  // Sized from its labels and fields: never narrower than its widest line.
  d.field_chars = fitted_field_chars(d);
  measure_labels();
  d.width = std::max(dialog_width_for(d.field_chars), widest_line(d));
  d.height = d.kind == DIALOG_FORM ? field_count * 16 + 70 : 58;
  d.parent = parent;
  d.parent_size = parent_size;
  d.x = x;
  d.y = y;
  d.window = 0;
  clamp_and_move(x, y);
  d.cursor_shape = 1;
  for (int &b : d.buttons) b = -1;
  field_reasons_clear();
  d.open = 1;
  return 1;
}

int dialog_is_open() { return dlg().open; }

void dialog_set_reason(int i, const char *text) {
  DialogBox &d = dlg();
  if (d.open && i >= 0 && i < d.field_count) copy_text(d.fields[i].reason, sizeof d.fields[i].reason, text);
}

void dialog_set_hint(int i, const char *text) {
  DialogBox &d = dlg();
  if (d.open && i >= 0 && i < d.field_count) copy_text(d.fields[i].hint, sizeof d.fields[i].hint, text);
}

void dialog_key(int code) {
  DialogBox &d = dlg();
  if (!d.open) return;
  if (code == 10 || code == 13) {
    dialog_ok();
    return;
  }
  if (d.field_count < 1) return;
  TextField &f = d.fields[d.current_field];
  int n = (int)std::strlen(f.value);
  switch (code) {
  case 8:
    if (d.cursor <= 0) return;
    std::memmove(f.value + d.cursor - 1, f.value + d.cursor, n - d.cursor + 1);
    d.cursor--;
    f.error = 0;
    break;
  case 9:
    if (d.current_field + 1 < d.field_count) d.current_field++;
    d.cursor = 0;
    break;
  case 11:
    f.value[d.cursor] = 0;
    f.error = 0;
    break;
  case -4:
    if (d.cursor > 0) d.cursor--;
    break;
  case -3:
    if (d.cursor < n) d.cursor++;
    break;
  case -1:
  case -2: {
    int next = d.current_field + (code == -1 ? -1 : 1);
    if (next >= 0 && next < d.field_count) d.current_field = next;
    int len = (int)std::strlen(d.fields[d.current_field].value);
    if (d.cursor > len) d.cursor = len;
    break;
  }
  case -9: d.cursor = 0; break;
  case -10: d.cursor = n; break;
  default:
    if (code < 32 || code > 127 || n >= d.max_value_chars) return;
    std::memmove(f.value + d.cursor + 1, f.value + d.cursor, n - d.cursor + 1);
    f.value[d.cursor] = (char)code;
    d.cursor++;
    f.error = 0;
    break;
  }
  redraw_dialog();
}

void dialog_ok() {
  DialogBox &d = dlg();
  if (!d.open) return;
  if (!d.on_ok) {
    dialog_close();
    return;
  }
  char values[kFieldCount][kFieldChars];
  int errors[kFieldCount];
  for (int i = 0; i < kFieldCount; i++) {
    std::memcpy(values[i], d.fields[i].value, kFieldChars);
    errors[i] = d.fields[i].error;
  }
  field_reasons_clear();
  int keep = d.on_ok(d.field_count, values, errors);
  if (!d.open) return; // the check function closed it itself
  for (int i = 0; i < kFieldCount; i++) {
    std::memcpy(d.fields[i].value, values[i], kFieldChars);
    d.fields[i].value[kFieldChars - 1] = 0;
    d.fields[i].error = errors[i];
  }
  if (keep > 0) {
    dialog_fit_reasons();
    redraw_dialog();
  } else {
    dialog_close();
  }
}

void dialog_default() {
  DialogBox &d = dlg();
  if (!d.open) return;
  for (int i = 0; i < d.field_count; i++) {
    std::memcpy(d.fields[i].value, d.fields[i].default_value, kFieldChars);
    d.fields[i].error = 0;
  }
  if (d.field_count > 0) {
    int len = (int)std::strlen(d.fields[d.current_field].value);
    if (d.cursor > len) d.cursor = len;
  }
  redraw_dialog();
}

void dialog_close() {
  DialogBox &d = dlg();
  if (!d.open) return;
  for (int k = 0; k < d.button_count; k++) button_destroy(d.buttons[k]);
  d.button_count = 0;
  int window = d.window, parent = d.parent;
  d.open = 0;
  d.on_cancel = nullptr;
  d.window = 0;
  if (window > 0 && g_platform.destroy_window) g_platform.destroy_window(window);
  post(parent);
}

void dialog_cancel() {
  DialogBox &d = dlg();
  if (!d.open) return;
  void (*on_cancel)() = d.on_cancel;
  d.on_cancel = nullptr;
  if (on_cancel) on_cancel();
  dialog_close();
}

void dialog_set_cancel(void (*on_cancel)()) {
  if (dlg().open) dlg().on_cancel = on_cancel;
}

void dialog_keep_inside() {
  DialogBox &d = dlg();
  if (!d.open) return;
  clamp_and_move(d.x, d.y);
}

void dialog_drag_to(int px, int py) {
  DialogBox &d = dlg();
  clamp_and_move(d.x + (px - d.drag_x), d.y + (py - d.drag_y));
}

void dialog_mouse(int button, int state, int x, int y) {
  DialogBox &d = dlg();
  if (!d.open) return;
  if (state != 0) {
    d.dragging = 0;
    return;
  }
  if (button != 0) return;
  if (y < 30) {
    d.dragging = 1;
    d.drag_x = x;
    d.drag_y = y;
    return;
  }
  place_cursor(x, y);
}

void dialog_motion(int x, int y) {
  DialogBox &d = dlg();
  if (!d.open) return;
  if (d.dragging) dialog_drag_to(x, y);
  else place_cursor(x, y);
}

int dialog_passive_motion(int x, int y) {
  DialogBox &d = dlg();
  int shape = (x >= 8 && x < d.width - 7 && y >= 33 && y < d.height - 32) ? 8 : 1;
  if (shape == d.cursor_shape) return 0;
  d.cursor_shape = shape;
  return shape;
}

void dialog_fit_reasons() {
  DialogBox &d = dlg();
  if (!d.open) return;
  // A flagged field is drawn as: label column, value, one empty cell and a
  // space, then its reason (dialog_gl.cpp).
  int gap = text_char_width(kDialogFont, 'A') + text_char_width(kDialogFont, ' ');
  int needed = 0;
  for (int i = 0; i < d.field_count; i++) {
    const TextField &f = d.fields[i];
    const char *reason = field_reason(i);
    if (!f.error || !reason[0]) continue;
    int w = kMarginX + d.label_column + field_width(f.value) + gap + field_width(reason) + kMarginX;
    if (w > needed) needed = w;
  }
  int pw, ph;
  parent_extent(&pw, &ph);
  if (pw > 0 && needed > pw) needed = pw;
  if (needed <= d.width) return;
  d.width = needed;
  if (d.window > 0 && g_platform.resize_window) g_platform.resize_window(d.window, d.width, d.height);
  // Wider now: keep it inside the parent.
  if (pw > 0 && d.x + d.width > pw) clamp_and_move(pw - d.width, d.y);
}

int dialog_field_baseline(int i) { return dlg().height - (16 * i + 34) - 12; }
