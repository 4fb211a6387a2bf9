// Push buttons and the dialog box in GLUT subwindows, and the column of
// menu-bar buttons of the structure window.
#include <GL/freeglut.h>

#include <cstring>

#include "shell/dispatch.h"
#include "shell/menu.h"
#include "process/feff.h"
#include "shell/trace.h"
#include "shell/window_gl.h"
#include "view/view.h"

// Slot of the operation button made by build_menu_bar, or -1 before that or when its create is
// refused.
int g_operation_button = -1;

namespace {

// GLUT callbacks carry no user data, so every button callback finds its slot by scanning the
// in-use slots for the current window id; -1 means the window is not a live button, and the
// callers then do nothing.
int slot_of_button_window(int window) {
  for (int k = 0; k < kButtonSlots; k++)
    if (g_widgets.buttons[k].in_use && g_widgets.buttons[k].window == window) return k;
  return -1;
}

// One unit per pixel with the origin at the bottom left, so drawing coordinates are window pixels;
// lighting and depth testing are off so flat colours draw as given.
void ortho(int w, int h) {
  glViewport(0, 0, w, h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluOrtho2D(0, w, 0, h); // y upward
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
}

void grey(float g) { glColor3f(g, g, g); }

void line(float x0, float y0, float x1, float y1) {
  glBegin(GL_LINES);
  glVertex2f(x0, y0);
  glVertex2f(x1, y1);
  glEnd();
}

// Half-pixel vertices land on pixel centres, so the one-pixel outline covers exactly the outermost
// rows and columns.
void frame(int w, int h) {
  grey(0);
  glBegin(GL_LINE_LOOP);
  glVertex2f(0.5f, 0.5f);
  glVertex2f(w - 0.5f, 0.5f);
  glVertex2f(w - 0.5f, h - 0.5f);
  glVertex2f(0.5f, h - 0.5f);
  glEnd();
}

void text_at(float x, float y, void *font, const char *text) {
  glRasterPos2f(x, y);
  for (const char *c = text; *c; c++) glutBitmapCharacter(font, (unsigned char)*c);
}

void button_display() {
  int slot = slot_of_button_window(glutGetWindow());
  if (slot < 0) return;
  const Button &b = g_widgets.buttons[slot];
  ortho(b.width, b.height);
  glClearColor(0.6f, 0.6f, 0.6f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  frame(b.width, b.height);
  // The bevel: light above and left with dark below and right when raised (look 1), swapped when
  // pressed.
  float hi = b.look ? 0.85f : 0.3f, lo = b.look ? 0.3f : 0.85f;
  grey(hi);
  line(1.5f, b.height - 1.5f, b.width - 1.5f, b.height - 1.5f);
  line(1.5f, 1.5f, 1.5f, b.height - 1.5f);
  grey(lo);
  line(1.5f, 1.5f, b.width - 1.5f, 1.5f);
  line(b.width - 1.5f, 1.5f, b.width - 1.5f, b.height - 1.5f);
  // With y upward, a pressed button's label and arrows move one pixel right and one down.
  float shift_x = b.look ? 0 : 1, shift_y = b.look ? 0 : -1;
  grey(0.1f);
  text_at(b.label_x + shift_x, b.label_y + shift_y, GLUT_BITMAP_HELVETICA_12, b.label);
  grey(0);
  auto triangle = [&](const int (*p)[2]) {
    glBegin(GL_TRIANGLES);
    for (int k = 0; k < 3; k++) glVertex2f(p[k][0] + shift_x, p[k][1] + shift_y);
    glEnd();
  };
  // Kinds 1, 4 and 5 show the left arrow, kinds 2 and 4 the right one; kinds 0 and 3 show none.
  if (b.kind == 1 || b.kind == 4 || b.kind == 5) triangle(b.left_arrow);
  if (b.kind == 2 || b.kind == 4) triangle(b.right_arrow);
  glutSwapBuffers();
  trace_write("button\t%d\t%d\t%s\n", slot, b.look, b.label);
  trace_flush();
}

void button_mouse_gl(int button, int state, int x, int y) {
  int slot = slot_of_button_window(glutGetWindow());
  if (slot < 0) return;
  int parent = g_widgets.buttons[slot].parent;
  // button_mouse takes 0 for a press and 1 for a release and returns the callback the event should
  // run, or null.
  ButtonCallback run = button_mouse(slot, button, state == GLUT_DOWN ? 0 : 1, x, y);
  if (run) {
    // The parent is made current first, so GLUT calls inside the callback act on the window the
    // button lies in, not on the button's subwindow.
    glutSetWindow(parent);
    run();
  }
}

void button_motion_gl(int x, int y) {
  int slot = slot_of_button_window(glutGetWindow());
  if (slot >= 0) button_motion(slot, x, y);
}

void dialog_display() {
  const DialogBox &d = g_widgets.dialog;
  if (!d.open) return;
  int w = d.width, h = d.height;
  ortho(w, h);
  glClearColor(0.6f, 0.6f, 0.5f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  frame(w, h);
  grey(0.85f);
  line(1.5f, h - 1.5f, w - 1.5f, h - 1.5f);
  line(1.5f, 1.5f, 1.5f, h - 1.5f);
  grey(0.3f);
  line(1.5f, 1.5f, w - 1.5f, 1.5f);
  line(w - 1.5f, 1.5f, w - 1.5f, h - 1.5f);
  // The black well for the fields sits 30 pixels in from top and bottom, leaving the title above
  // it and the button row (placed 27 pixels above the bottom by dialog_open) below it.
  if (d.field_count > 0) {
    grey(0);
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
  void *font = GLUT_BITMAP_8_BY_13;
  // The width of 'A' sizes the cursor block shown past the end of a value and the gap before
  // "(error)".
  int cell = glutBitmapWidth(font, 'A');
  int space = glutBitmapWidth(font, ' ');
  for (int i = 0; i < d.field_count; i++) {
    const TextField &f = d.fields[i];
    int base = dialog_field_baseline(i);
    glColor3f(0, 1, 0);
    text_at(10, base, font, f.label);
    float x = (float)(d.label_column + 10);
    int n = (int)std::strlen(f.value);
    // k runs up to n inclusive so the cursor can also sit after the last character, where it is
    // drawn as a block one cell wide.
    for (int k = 0; k <= n; k++) {
      bool at_cursor = i == d.current_field && k == d.cursor;
      int cw = k < n ? glutBitmapWidth(font, (unsigned char)f.value[k]) : cell;
      if (at_cursor) {
        grey(0.6f);
        glRectf(x, base - 4.5f, x + cw, base + 12.5f);
      }
      if (k < n) {
        // The character under the cursor is black on grey; the others are red in a field flagged
        // as wrong, yellow otherwise.
        if (at_cursor) grey(0);
        else if (f.error) glColor3f(1, 0, 0);
        else glColor3f(1, 1, 0);
        glRasterPos2f(x, (float)base);
        glutBitmapCharacter(font, (unsigned char)f.value[k]);
      }
      if (k < n) x += cw;
    }
    if (f.error) {
      glColor3f(1, 0, 0);
      // x has advanced past all n characters here, so the mark starts one cell and a space after
      // the value's end.
      text_at(x + cell + space, base, font, "(error)");
    }
    trace_write("field\t%d\t%d\t%s\n", i, f.error, f.value);
  }
  glutSwapBuffers();
  trace_flush();
}

void dialog_mouse_gl(int button, int state, int x, int y) {
  dialog_mouse(button == GLUT_LEFT_BUTTON ? 0 : button, state == GLUT_DOWN ? 0 : 1, x, y);
}

void dialog_passive_gl(int x, int y) {
  // The shape matches cursor_shape, 8 for the text cursor and 1 for the arrow; any other value
  // leaves the cursor unchanged.
  int shape = dialog_passive_motion(x, y);
  if (shape == 8) glutSetCursor(GLUT_CURSOR_TEXT);
  else if (shape == 1) glutSetCursor(GLUT_CURSOR_LEFT_ARROW);
}

void post_window(int window) {
  // Ids of 0 or less are windows never made, so nothing is posted for them.
  if (window > 0) glutPostWindowRedisplay(window);
}

void destroy_window(int window) {
  if (window > 0) glutDestroyWindow(window);
  // The close is traced when the dialog's own window goes, or when no dialog is open any more.
  if (window == g_widgets.dialog.window || !g_widgets.dialog.open) trace_write("dialog\tclosed\t\n");
  trace_flush();
}

void move_window(int window, int x, int y) {
  int current = glutGetWindow();
  // glutPositionWindow acts on the current window, so the target is made current and the previous
  // window restored, if there was one.
  glutSetWindow(window);
  glutPositionWindow(x, y);
  if (current > 0) glutSetWindow(current);
}

void install_hooks() {
  // Run on every create, so the widget logic has its redisplay, destroy and move functions before
  // button_reserve or dialog_prepare can use them.
  g_widgets.post_redisplay = post_window;
  g_widgets.destroy_window = destroy_window;
  g_widgets.move_window = move_window;
}

// Menu-bar commands.
void select_atoms_pressed() { set_mode(MODE_SELECT); }
void operation_pressed() { set_mode(g_editor.op_mode); }
void run_feff_pressed() { feff_run(); }
// "Plot EXAFS" reloads FEFF's fit curve into the plot window, which comes
// with the plot window itself.
void plot_exafs_pressed() {}

} // namespace

int button_create(ButtonCallback on_left, ButtonCallback on_right, int left_menu,
                  int right_menu, const char *label, int parent, int x, int y, int width,
                  int height) {
  install_hooks();
  int slot = button_reserve(on_left, on_right, left_menu, right_menu, label, parent, x, y,
                            width, height);
  // A full table refuses before any window exists; if GLUT then makes no window, the slot is
  // released so a refused create leaves the table unchanged.
  if (slot < 0) return -1;
  int window = glutCreateSubWindow(parent, x, y, width, height);
  if (window <= 0) {
    button_release_slot(slot);
    return -1;
  }
  g_widgets.buttons[slot].window = window;
  // glutCreateSubWindow made the new window current, so the menus and callbacks below attach to
  // it; the current menu is saved and restored around the attaches.
  int menu = glutGetMenu();
  if (left_menu > 0) {
    glutSetMenu(left_menu);
    glutAttachMenu(GLUT_LEFT_BUTTON);
  }
  if (right_menu > 0) {
    glutSetMenu(right_menu);
    glutAttachMenu(GLUT_RIGHT_BUTTON);
  }
  if (menu > 0) glutSetMenu(menu);
  glutDisplayFunc(button_display);
  glutMouseFunc(button_mouse_gl);
  glutMotionFunc(button_motion_gl);
  glutKeyboardFunc(on_key);
  glutSpecialFunc(on_special_key);
  glutSetCursor(GLUT_CURSOR_LEFT_ARROW);
  // Leaves the parent current, as it was for the caller.
  glutSetWindow(parent);
  return slot;
}

void button_redraw_all() {
  // Posting is enough: GLUT draws each button in its own display callback.
  button_redisplay_all();
}

int dialog_open(int kind, DialogCheck on_ok, const char *title, int field_chars,
                int field_count, const char *values, const char *const *labels,
                const char *const *defaults, const int *errors, int parent,
                const ViewRecord *parent_size, int x, int y) {
  install_hooks();
  // dialog_prepare fills g_widgets.dialog and works out its place and size; only then is the
  // subwindow made, and a failure there marks the dialog closed again.
  if (!dialog_prepare(kind, on_ok, title, field_chars, field_count, values, labels, defaults,
                      errors, parent, parent_size, x, y))
    return 0;
  DialogBox &d = g_widgets.dialog;
  int window = glutCreateSubWindow(parent, d.x, d.y, d.width, d.height);
  if (window <= 0) {
    d.open = 0;
    return 0;
  }
  d.window = window;
  // Raises the dialog above its sibling subwindows, such as the menu-bar buttons.
  glutPopWindow();
  glutDisplayFunc(dialog_display);
  glutMouseFunc(dialog_mouse_gl);
  glutMotionFunc(dialog_motion);
  glutPassiveMotionFunc(dialog_passive_gl);
  glutKeyboardFunc(on_key);
  glutSpecialFunc(on_special_key);
  glutSetCursor(GLUT_CURSOR_LEFT_ARROW);
  // A form gets three buttons and a confirmation two, each 60 wide with 20 between, centred: three
  // in a 400-wide dialog give left = 200 - 220 / 2 = 90, so x = 90, 170, 250.
  int n = d.kind == 1 ? 3 : 2;
  int left = d.width / 2 - (60 * n + 20 * (n - 1)) / 2;
  static const char *names[3] = {"OK", "Cancel", "Default"};
  static const ButtonCallback calls[3] = {dialog_ok, dialog_close, dialog_default};
  d.button_count = 0;
  for (int k = 0; k < n; k++) {
    int slot = button_create(calls[k], nullptr, 0, 0, names[k], window, left + 80 * k,
                             d.height - 27, 60, 22);
    // A button whose create is refused is left out, so button_count counts only the buttons made.
    if (slot >= 0) d.buttons[d.button_count++] = slot;
  }
  // button_create left the dialog window current; this makes the caller's parent current again.
  glutSetWindow(parent);
  return 1;
}

void confirm_box(const char *title, DialogCheck on_ok) {
  // Refused while any dialog is open; otherwise a fieldless kind 2 box opens over the structure
  // window at (150, 85) in it.
  if (dialog_is_open()) return;
  dialog_open(2, on_ok, title, 30, 0, nullptr, nullptr, nullptr, nullptr, g_view.window,
              &g_view.record, 150, 85);
}

void build_menu_bar() {
  int parent = g_view.window;
  int tb = g_view.record.tb;
  // Buttons stack 35 pixels apart from 15 below tb: with tb 0 they sit at y = 15, 50, 85 and so
  // on.
  auto y = [&](int k) { return tb + 15 + 35 * k; };
  button_create(select_atoms_pressed, nullptr, 0, 0, "Select Atoms", parent, 15, y(0), 85, 25);
  // The label is the operations menu's entry at index op_mode - 2, so op_mode must be at least 2
  // and within that menu's entries.
  g_operation_button = button_create(operation_pressed, nullptr, 0, menu_glut_id(MENU_OPERATIONS),
                                     g_menus.slots[MENU_OPERATIONS].entries[g_editor.op_mode - 2].label,
                                     parent, 15, y(1), 85, 25);
  // No action: the Edit menu hangs on the left button and the View menu on the right.
  button_create(nullptr, nullptr, menu_glut_id(MENU_EDIT), menu_glut_id(MENU_VIEW), "Edit", parent,
                15, y(2), 85, 25);
  button_create(nullptr, nullptr, 0, 0, "Undo|Redo", parent, 15, y(3), 85, 25);
  button_create(run_feff_pressed, nullptr, 0, menu_glut_id(MENU_FEFF), " Run FEFF", parent, 15,
                y(4), 85, 25);
  button_create(plot_exafs_pressed, nullptr, 0, 0, "Plot EXAFS", parent, 15, y(5), 85, 25);
  button_create(nullptr, nullptr, menu_glut_id(MENU_FILES), 0, "Files", parent, 15, y(6), 85, 25);
}
