// Behaviour of the one modal dialog (see dialog.h).
#include "shell/dialog.h"

#include <algorithm>
#include <cstdlib>
#include <string>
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
DialogList &lst() { return g_widgets.dialog_list; }

constexpr int kRowHeight = 16;
constexpr int kListGap = 3;      // between the last field (or the heading) and the list
constexpr int kFewestRows = 3;   // a paged list shows at least these
constexpr int kWheelRows = 3;

bool has_list() { return lst().shown > 0; }
int list_length() { return (int)lst().rows.size(); }

// Pixels the list takes below the fields: the heading, the rows shown and
// the paging line when the list does not show whole.
int list_height(const DialogList &l) {
  if (l.shown <= 0) return 0;
  bool paged = l.shown < (int)l.rows.size();
  return 2 * kListGap + kRowHeight * (1 + l.shown + (paged ? 1 : 0));
}

// Trimmed text of a field's value.
std::string trimmed_value(const char *v) {
  std::string s = v;
  size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// The list's first row shown, kept so that the page is full and in range.
void clamp_first() {
  DialogList &l = lst();
  int most = std::max(0, list_length() - l.shown);
  l.first = std::clamp(l.first, 0, most);
}

// The row the list's field names (its key, else its number) is the chosen
// one, scrolled into sight.
void follow_field() {
  DialogList &l = lst();
  DialogBox &d = dlg();
  if (!has_list() || l.field < 0 || l.field >= d.field_count) return;
  std::string v = trimmed_value(d.fields[l.field].value);
  int row = -1;
  for (int i = 0; i < list_length() && row < 0; i++)
    if (l.keys[i] == v) row = i;
  if (row < 0 && !v.empty() && v.size() < 10 && v.find_first_not_of("0123456789") == std::string::npos) {
    int n = std::atoi(v.c_str());
    if (n >= 1 && n <= list_length()) row = n - 1;
  }
  l.chosen = row;
  if (row >= 0 && (row < l.first || row >= l.first + l.shown)) {
    l.first = row - l.shown / 2;
    clamp_first();
  }
}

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
  // The list's heading and rows, whole, and its paging line.
  int list = 0;
  const DialogList &l = g_widgets.dialog_list;
  if (l.shown > 0) {
    list = field_width(l.heading.c_str());
    for (const std::string &row : l.rows) list = std::max(list, field_width(row.c_str()));
    list = kMarginX + list + kMarginX;
  }
  return std::max({title, buttons, fields, list});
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

// Left press on the list: a row fills the list's field; the paging line
// turns a page back (its left half) or on (its right half).
void choose_row(int x, int y) {
  DialogBox &d = dlg();
  DialogList &l = lst();
  int r = (y - dialog_list_top()) / kRowHeight - 1; // -1: the heading
  if (r < 0) return;
  if (r >= l.shown) {
    if (r == l.shown && dialog_list_paged()) dialog_list_scroll(x < d.width / 2 ? -l.shown : l.shown);
    return;
  }
  int row = l.first + r;
  if (row >= list_length() || l.field < 0 || l.field >= d.field_count) return;
  TextField &f = d.fields[l.field];
  copy_text(f.value, sizeof f.value, l.keys[row].substr(0, d.max_value_chars).c_str());
  f.error = 0;
  d.current_field = l.field;
  d.cursor = (int)std::strlen(f.value);
  l.chosen = row;
  redraw_dialog();
}

} // namespace

int dialog_width_for(int field_chars) {
  static const char kSample[] = "This is SOME Sample Text! - 1234567890";
  int total = 0, n = 0;
  for (const char *c = kSample; *c; c++, n++) total += text_char_width(kDialogFont, (unsigned char)*c);
  return ((field_chars + 2) * total) / n;
}

void dialog_request_title(DialogRequest *s, const char *title) { copy_text(s->title, sizeof s->title, title); }

void dialog_request_field(DialogRequest *s, int i, const char *label, const char *value, const char *default_value) {
  if (i < 0 || i >= kFieldCount) return;
  copy_text(s->labels[i], kFieldChars, label);
  copy_text(s->values[i], kFieldChars, value);
  copy_text(s->defaults[i], kFieldChars, default_value);
}

void dialog_request_fields(DialogRequest *s, int count, const char *values, const char *const *labels,
                        const char *const *defaults) {
  s->field_count = std::clamp(count, 0, kFieldCount);
  for (int i = 0; i < s->field_count; i++) {
    std::snprintf(s->values[i], kFieldChars, "%.80s", values ? values + 80 * i : "");
    copy_text(s->labels[i], kFieldChars, labels ? labels[i] : "");
    copy_text(s->defaults[i], kFieldChars, defaults ? defaults[i] : "");
  }
}

int dialog_prepare(const DialogRequest &request) {
  DialogBox &d = dlg();
  if (d.open) {
    g_widgets.staged_list = DialogList();
    g_widgets.list_staged = false;
    return 0;
  }
  int field_count = std::clamp(request.field_count, 0, kFieldCount);
  int x = request.x, y = request.y;
  std::memset(&d, 0, sizeof d);
  d.kind = request.kind == DIALOG_CONFIRM ? DIALOG_CONFIRM : DIALOG_FORM;
  d.on_ok = request.on_ok;
  d.on_cancel = request.on_cancel;
  copy_text(d.title, sizeof d.title, request.title);
  d.field_chars = request.field_chars;
  d.field_count = field_count;
  for (int i = 0; i < field_count; i++) {
    TextField &f = d.fields[i];
    copy_text(f.value, kFieldChars, request.values[i]);
    copy_text(f.label, kFieldChars, request.labels[i]);
    copy_text(f.default_value, kFieldChars, request.defaults[i]);
    copy_text(f.hint, sizeof f.hint, request.hints[i]);
    f.error = request.errors[i];
  }
  // A staged list belongs to this dialog only.
  DialogList &l = lst();
  l = DialogList();
  if (g_widgets.list_staged && d.kind == DIALOG_FORM && !g_widgets.staged_list.rows.empty()) {
    l = g_widgets.staged_list;
    l.shown = (int)l.rows.size();
  }
  g_widgets.staged_list = DialogList();
  g_widgets.list_staged = false;
  d.parent = request.parent;
  d.parent_size = request.parent_size;
  // Sized from its labels, fields and list: never narrower than its widest
  // line; a list the parent has no room for is shown a page at a time.
  d.field_chars = fitted_field_chars(d);
  measure_labels();
  d.width = std::max(dialog_width_for(d.field_chars), widest_line(d));
  d.height = d.kind == DIALOG_FORM ? field_count * 16 + 70 : 58;
  int pw, ph;
  parent_extent(&pw, &ph);
  if (has_list() && ph > 0) {
    int room = ph - d.height - 2 * kListGap - kRowHeight; // below the heading
    int fit = room / kRowHeight;
    if (fit < l.shown) l.shown = std::max(kFewestRows, fit - 1); // one row for the paging line
  }
  d.height += list_height(l);
  // A dialog that would reach below its parent moves up as far as needed.
  if (ph > 0 && y + d.height > ph) y = std::max(0, ph - d.height);
  if (pw > 0 && x + d.width > pw) x = std::max(0, pw - d.width);
  d.x = x;
  d.y = y;
  d.window = 0;
  clamp_and_move(x, y);
  d.cursor_shape = 1;
  for (int &b : d.buttons) b = -1;
  field_reasons_clear();
  d.open = 1;
  follow_field();
  return 1;
}

void dialog_stage_list(const std::string &heading, const std::vector<std::string> &rows,
                       const std::vector<std::string> &keys, int field) {
  DialogList &l = g_widgets.staged_list;
  l = DialogList();
  l.heading = heading;
  l.rows = rows;
  l.keys = keys;
  l.keys.resize(rows.size());
  l.field = field;
  g_widgets.list_staged = true;
}

int dialog_list_top() { return dlg().open && has_list() ? dlg().field_count * kRowHeight + 40 + kListGap : -1; }

bool dialog_list_paged() { return has_list() && lst().shown < list_length(); }

void dialog_list_scroll(int n) {
  if (!dlg().open || !has_list()) return;
  int before = lst().first;
  lst().first += n;
  clamp_first();
  if (lst().first != before) redraw_dialog();
}

int dialog_is_open() { return dlg().open; }

void dialog_set_reason(int i, const char *text) {
  DialogBox &d = dlg();
  if (d.open && i >= 0 && i < d.field_count) copy_text(d.fields[i].reason, sizeof d.fields[i].reason, text);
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
  // The list follows the text of its field, not the cursor: keys that
  // change nothing leave a page the user turned to.
  std::string before = f.value;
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
  if (d.current_field == lst().field && before != f.value) follow_field();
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
  follow_field();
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
  lst() = DialogList();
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

int dialog_open(const DialogRequest &request) {
  if (!dialog_prepare(request)) return 0;
  if (g_platform.show_dialog && !g_platform.show_dialog()) {
    dialog_close();
    return 0;
  }
  return 1;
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
  if (has_list() && (button == 3 || button == 4)) { // the wheel
    dialog_list_scroll(button == 3 ? -kWheelRows : kWheelRows);
    return;
  }
  if (button != 0) return;
  if (has_list() && y >= dialog_list_top()) {
    choose_row(x, y);
    return;
  }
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
  int bottom = has_list() ? dialog_list_top() : d.height - 32;
  int shape = (x >= 8 && x < d.width - 7 && y >= 33 && y < bottom) ? 8 : 1;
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
