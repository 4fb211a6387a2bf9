// The dialog box in a GLUT subwindow.
#include <GL/freeglut.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "shell/dialog.h"
#include "shell/trace.h"
#include "gl/widgets_gl.h"
#include "text/field_reason.h"
#include "gl/window_gl.h"
#include "view/view.h"

namespace {

// The bitmap fonts hold Latin-1: two-byte UTF-8 characters of that range
// ("Å") become their one byte, others a '?'.
std::string latin1(const char *text) {
  std::string out;
  for (const unsigned char *p = (const unsigned char *)text; *p; p++) {
    if (*p < 0x80) {
      out += (char)*p;
    } else if ((*p == 0xC2 || *p == 0xC3) && (p[1] & 0xC0) == 0x80) {
      // Two-byte sequences led by 0xC2 or 0xC3 hold the code points 0x80 to 0xFF, and the low two
      // bits of the lead byte are the top bits. For "Å", the bytes C3 85 give (3 << 6) | 5 = 0xC5.
      out += (char)(((*p & 0x03) << 6) | (p[1] & 0x3F));
      p++;
    } else if ((*p & 0xC0) != 0x80) {
      // Any other lead byte gives one '?'. Its continuation bytes match none of the branches and
      // are dropped, so a three-byte character becomes a single '?'.
      out += '?';
    }
  }
  return out;
}

// The list below the fields (widgets.h): its heading in grey, the rows
// shown in white, the chosen one on a blue bar, and the paging line.
void draw_list(const DialogBox &d, void *font) {
  const DialogList &l = g_widgets.dialog_list;
  int top = dialog_list_top();
  // A negative top means no list is laid out, so nothing is drawn.
  if (top < 0) return;
  int h = d.height, n = (int)l.rows.size();
  // Rows are 16 pixels apart, with each baseline 12 below the top of its row. GL's y runs up from
  // the bottom, hence h minus. With h = 300 and top = 200, row 1's baseline is 300 - 228 = 72.
  auto baseline = [&](int row) { return (float)(h - (top + 16 * row + 12)); };
  grey(0.4f);
  line(5.5f, h - top + 0.5f, d.width - 5.5f, h - top + 0.5f);
  grey(0.75f);
  text_at(10, baseline(0), font, latin1(l.heading.c_str()).c_str());
  trace_write("list\t%d\t%d\t%d\t%d\t%s\n", l.first, l.shown, n, l.chosen, l.heading.c_str());
  // At most `shown` rows are drawn from `first`, and the loop stops early on a last page that
  // holds fewer.
  for (int r = 0; r < l.shown && l.first + r < n; r++) {
    int row = l.first + r;
    bool chosen = row == l.chosen;
    if (chosen) {
      glColor3f(0.1f, 0.2f, 0.6f);
      // The bar reaches 4 pixels below the baseline and 12 above it, covering the 13-pixel font
      // cell.
      glRectf(6, baseline(r + 1) - 4, d.width - 6, baseline(r + 1) + 12);
      glColor3f(1, 1, 0);
    } else {
      grey(1);
    }
    text_at(10, baseline(r + 1), font, latin1(l.rows[row].c_str()).c_str());
    trace_write("listrow\t%d\t%d\t%s\n", row, chosen ? 1 : 0, l.rows[row].c_str());
  }
  if (dialog_list_paged()) {
    char middle[64];
    // The numbers are shown 1-based: first = 20, shown = 10 and n = 25 give "rows 21-25 of 25".
    std::snprintf(middle, sizeof middle, "rows %d-%d of %d", l.first + 1, std::min(n, l.first + l.shown), n);
    // The paging line sits one slot below the last row of a full page, so it stays in place on a
    // short last page.
    float y = baseline(l.shown + 1);
    glColor3f(0.5f, 0.8f, 1);
    text_at(10, y, font, "< previous page");
    const char *next = "next page >";
    // The string is right-aligned 10 pixels in from the edge by measuring it in this font.
    text_at(d.width - 10 - glutBitmapLength(font, (const unsigned char *)next), y, font, next);
    grey(0.75f);
    text_at((d.width - glutBitmapLength(font, (const unsigned char *)middle)) / 2.0f, y, font, middle);
    trace_write("listpage\t%s\n", middle);
  }
}

void dialog_display() {
  const DialogBox &d = g_widgets.dialog;
  if (!d.open) return;
  int w = d.width, h = d.height;
  ortho(w, h);
  glClearColor(0.6f, 0.6f, 0.5f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  frame(w, h);
  // Light top and left edges over dark bottom and right edges give a raised border. The field
  // panel below swaps the two greys to look sunken.
  grey(0.85f);
  line(1.5f, h - 1.5f, w - 1.5f, h - 1.5f);
  line(1.5f, 1.5f, 1.5f, h - 1.5f);
  grey(0.3f);
  line(1.5f, 1.5f, w - 1.5f, 1.5f);
  line(w - 1.5f, 1.5f, w - 1.5f, h - 1.5f);
  if (d.field_count > 0) {
    grey(0);
    // The black field panel leaves a 30-pixel band above it for the title and one below it for the
    // buttons.
    glRectf(5.5f, 30.5f, w - 5.5f, h - 30.5f);
    grey(0.85f);
    line(w - 4.5f, 29.5f, w - 4.5f, h - 30.5f);
    line(4.5f, 29.5f, w - 4.5f, 29.5f);
    grey(0.3f);
    line(4.5f, 29.5f, 4.5f, h - 30.5f);
    line(4.5f, h - 30.5f, w - 4.5f, h - 30.5f);
  }
  grey(0.1f);
  text_at(10, h - 19, GLUT_BITMAP_HELVETICA_12, d.title);
  trace_write("dialog\topen\t%s\n", d.title);
  trace_write("dialogbox\t%d\t%d\t%d\t%d\t%d\n", d.x, d.y, w, h, dialog_list_top());
  void *font = GLUT_BITMAP_8_BY_13;
  // The width of 'A' sizes the cursor block when the cursor sits past the last character.
  int cell = glutBitmapWidth(font, 'A');
  int space = glutBitmapWidth(font, ' ');
  for (int i = 0; i < d.field_count; i++) {
    const TextField &f = d.fields[i];
    int base = dialog_field_baseline(i);
    glColor3f(0, 1, 0);
    text_at(10, base, font, f.label);
    float x = (float)(d.label_column + 10);
    int n = (int)std::strlen(f.value);
    // k runs up to n inclusive so the cursor can sit after the text.
    for (int k = 0; k <= n; k++) {
      bool at_cursor = i == d.current_field && k == d.cursor;
      int cw = k < n ? glutBitmapWidth(font, (unsigned char)f.value[k]) : cell;
      if (at_cursor) {
        grey(0.6f);
        glRectf(x, base - 4.5f, x + cw, base + 12.5f);
      }
      if (k < n) {
        if (at_cursor) grey(0);
        else if (f.error) glColor3f(1, 0, 0);
        else glColor3f(1, 1, 0);
        glRasterPos2f(x, (float)base);
        glutBitmapCharacter(font, (unsigned char)f.value[k]);
      }
      // x only advances over real characters, so after the loop it marks the end of the text. The
      // reason or hint then starts one cell and a space beyond it, clear of an end-of-text cursor
      // block.
      if (k < n) x += cw;
    }
    // field_reason is only asked for fields marked in error. Other fields get an empty reason,
    // which also skips the reason trace line.
    const char *reason = f.error ? field_reason(i) : "";
    if (f.error) {
      glColor3f(1, 0, 0);
      // A reason from the check's own store, else one the toolkit was given.
      const char *why = reason[0] ? reason : f.reason;
      text_at(x + cell + space, base, font, why[0] ? latin1(why).c_str() : "(error)");
    } else if (n == 0 && f.hint[0]) {
      grey(0.55f);
      text_at(x + cell + space, base, font, latin1(f.hint).c_str());
    }
    trace_write("field\t%d\t%d\t%s\n", i, f.error, f.value);
    if (reason[0]) trace_write("reason\t%d\t%s\n", i, reason);
  }
  draw_list(d, font);
  glutSwapBuffers();
  trace_flush();
}

void dialog_mouse_gl(int button, int state, int x, int y) {
  // The left button becomes 0 and other buttons keep their GLUT number. A press becomes 0 and a
  // release becomes 1.
  dialog_mouse(button == GLUT_LEFT_BUTTON ? 0 : button, state == GLUT_DOWN ? 0 : 1, x, y);
}

void dialog_passive_gl(int x, int y) {
  int shape = dialog_passive_motion(x, y);
  // Only shapes 8 and 1 change the cursor; any other value leaves it as it is.
  if (shape == 8) glutSetCursor(GLUT_CURSOR_TEXT);
  else if (shape == 1) glutSetCursor(GLUT_CURSOR_LEFT_ARROW);
}

} // namespace

int dialog_window_make() {
  structure_chrome_ensure();
  DialogBox &d = g_widgets.dialog;
  // glutCreateSubWindow makes the new window current, so the callbacks and buttons below attach to
  // it. On failure nothing is recorded and 0 is returned.
  int window = glutCreateSubWindow(d.parent, d.x, d.y, d.width, d.height);
  if (window <= 0) return 0;
  d.window = window;
  // Raises the dialog above its parent's other subwindows.
  glutPopWindow();
  glutDisplayFunc(dialog_display);
  glutMouseFunc(dialog_mouse_gl);
  glutMotionFunc(dialog_motion);
  glutPassiveMotionFunc(dialog_passive_gl);
  glutKeyboardFunc(on_key);
  glutSpecialFunc(on_special_key);
  glutSetCursor(GLUT_CURSOR_LEFT_ARROW);
  // Forms get OK, Cancel and Default; other kinds get only the first two.
  int n = d.kind == DIALOG_FORM ? 3 : 2;
  // The buttons are 60 wide with 20-pixel gaps and are centred. Width 400 and n = 3 give 220 in
  // all, so left = 90 and the buttons sit at 90, 170 and 250.
  int left = d.width / 2 - (60 * n + 20 * (n - 1)) / 2;
  static const char *names[3] = {"OK", "Cancel", "Default"};
  static const ButtonCallback calls[3] = {dialog_ok, dialog_cancel, dialog_default};
  d.button_count = 0;
  for (int k = 0; k < n; k++) {
    int slot = button_create(calls[k], nullptr, -1, -1, names[k], window, left + 80 * k,
                             d.height - 27, 60, 22);
    // A negative slot means the button was not made, so button_count counts only the buttons that
    // were made.
    if (slot >= 0) d.buttons[d.button_count++] = slot;
  }
  // The parent becomes current again so later GLUT calls do not land on the dialog.
  glutSetWindow(d.parent);
  return 1;
}

// Opens a confirmation dialog (OK and Cancel only) at (150, 85) in the structure view window, with
// on_ok handed to the request.
void confirm_box(const char *title, DialogCheck on_ok) {
  DialogRequest request;
  request.kind = DIALOG_CONFIRM;
  dialog_request_title(&request, title);
  request.on_ok = on_ok;
  request.parent = g_view.window;
  request.parent_size = &g_view.record;
  request.x = 150;
  request.y = 85;
  dialog_open(request);
}
