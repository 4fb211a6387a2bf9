// Push buttons in GLUT subwindows and the column of menu-bar buttons of the
// structure window.
#include <GL/freeglut.h>

#include <cstring>

#include "edit/editor.h"
#include "edit/modes.h"
#include "gl/plot_gl.h"
#include "process/feff.h"
#include "shell/button.h"
#include "shell/dispatch.h"
#include "shell/menu.h"
#include "shell/trace.h"
#include "gl/widgets_gl.h"
#include "gl/window_gl.h"
#include "view/view.h"

// Slot of the button that names the current operation; it is -1 until build_menu_bar creates that
// button.
int g_operation_button = -1;

namespace {

// Searches the slots in use for a GLUT subwindow id; -1 means the window has no button, and the
// callbacks then do nothing.
int slot_of_button_window(int window) {
  for (int k = 0; k < kButtonSlots; k++)
    if (g_widgets.buttons[k].in_use && g_widgets.buttons[k].window == window) return k;
  return -1;
}

// Draws the button whose subwindow is current: a grey face, a bevel light at the top-left when
// look is set and at the bottom-right otherwise, then the label and any arrows, moved one pixel
// right and down when look is 0.
void button_display() {
  int slot = slot_of_button_window(glutGetWindow());
  if (slot < 0) return;
  Button &b = g_widgets.buttons[slot];
  b.drawn = 1;
  ortho(b.width, b.height);
  glClearColor(0.6f, 0.6f, 0.6f, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  frame(b.width, b.height);
  float hi = b.look ? 0.85f : 0.3f, lo = b.look ? 0.3f : 0.85f;
  grey(hi);
  line(1.5f, b.height - 1.5f, b.width - 1.5f, b.height - 1.5f);
  line(1.5f, 1.5f, 1.5f, b.height - 1.5f);
  grey(lo);
  line(1.5f, 1.5f, b.width - 1.5f, 1.5f);
  line(b.width - 1.5f, 1.5f, b.width - 1.5f, b.height - 1.5f);
  float shift_x = b.look ? 0 : 1, shift_y = b.look ? 0 : -1;
  grey(0.1f);
  text_at(b.label_x + shift_x, b.label_y + shift_y, GLUT_BITMAP_HELVETICA_12, b.label);
  grey(0);
  // Each arrow is three corner points in button pixels, moved by the same shift as the label.
  auto triangle = [&](const int (*p)[2]) {
    glBegin(GL_TRIANGLES);
    for (int k = 0; k < 3; k++) glVertex2f(p[k][0] + shift_x, p[k][1] + shift_y);
    glEnd();
  };
  if (button_left_arrow(b)) triangle(b.left_arrow);
  if (button_right_arrow(b)) triangle(b.right_arrow);
  glutSwapBuffers();
  // Each redraw records the slot, look and label in the trace.
  trace_write("button\t%d\t%d\t%s\n", slot, b.look, b.label);
  trace_flush();
}

// A press reaches button_mouse as 0 and a release as 1; any command it returns runs with the
// parent window current, so that command acts on the structure window rather than on the button.
void button_mouse_gl(int button, int state, int x, int y) {
  int slot = slot_of_button_window(glutGetWindow());
  if (slot < 0) return;
  int parent = g_widgets.buttons[slot].parent;
  ButtonCallback run = button_mouse(slot, button, state == GLUT_DOWN ? 0 : 1, x, y);
  if (run) {
    glutSetWindow(parent);
    run();
  }
}

void button_motion_gl(int x, int y) {
  int slot = slot_of_button_window(glutGetWindow());
  if (slot >= 0) button_motion(slot, x, y);
}

// Menu-bar commands.
void select_atoms_pressed() { set_mode(MODE_SELECT); }
void operation_pressed() { set_mode(g_editor.op_mode); }
void undo_pressed() { shell_undo(); }
void redo_pressed() { shell_redo(); }
void run_feff_pressed() { feff_run_pressed(); }
} // namespace

// Reserves a slot before making the subwindow, and releases it if GLUT gives no window, so no slot
// stays in use without one. A menu of -1 means that mouse button has no menu. Returns the slot, or
// -1.
int button_create(ButtonCallback on_left, ButtonCallback on_right, int left_menu,
                  int right_menu, const char *label, int parent, int x, int y, int width,
                  int height) {
  int slot = button_reserve(on_left, on_right, left_menu >= 0, right_menu >= 0, label, parent, x,
                            y, width, height);
  if (slot < 0) return -1;
  int window = glutCreateSubWindow(parent, x, y, width, height);
  if (window <= 0) {
    button_release_slot(slot);
    return -1;
  }
  g_widgets.buttons[slot].window = window;
  // Menus are attached later, not now, and the window id ties each one to this button.
  attach_menu_later(window, GLUT_LEFT_BUTTON, left_menu);
  attach_menu_later(window, GLUT_RIGHT_BUTTON, right_menu);
  glutDisplayFunc(button_display);
  glutMouseFunc(button_mouse_gl);
  glutMotionFunc(button_motion_gl);
  // Keys typed over a button go to on_key and on_special_key, the handlers the main window uses.
  glutKeyboardFunc(on_key);
  glutSpecialFunc(on_special_key);
  glutSetCursor(GLUT_CURSOR_LEFT_ARROW);
  // A new subwindow becomes the current window, so the parent is made current again for the
  // caller's next GLUT calls.
  glutSetWindow(parent);
  return slot;
}

void button_redraw_all() {
  // Posting is enough: GLUT draws each button in its own display callback.
  button_redisplay_all();
}

// Stacks seven 85 x 25 buttons at x = 15, spaced 35 pixels apart and starting 15 pixels below tb;
// the fourth button (k = 3) sits at tb + 120.
void build_menu_bar() {
  int parent = g_view.window;
  int tb = g_view.record.tb;
  auto y = [&](int k) { return tb + 15 + 35 * k; };
  button_create(select_atoms_pressed, nullptr, -1, -1, "Select Atoms", parent, 15, y(0), 85, 25);
  // The label is the operations menu entry at op_mode - 2, so op_mode 2 shows the first entry.
  g_operation_button = button_create(operation_pressed, nullptr, -1, MENU_OPERATIONS,
                                     g_menus.slots[MENU_OPERATIONS].entries[g_editor.op_mode - 2].label,
                                     parent, 15, y(1), 85, 25);
  // Edit runs no command of its own: a left click opens MENU_EDIT and a right click opens
  // MENU_VIEW.
  button_create(nullptr, nullptr, MENU_EDIT, MENU_VIEW, "Edit", parent, 15, y(2), 85, 25);
  // A left click undoes and a right click redoes.
  button_create(undo_pressed, redo_pressed, -1, -1, "Undo|Redo", parent, 15, y(3), 85, 25);
  button_create(run_feff_pressed, nullptr, -1, MENU_FEFF, " Run FEFF", parent, 15, y(4), 85, 25);
  button_create(plot_exafs_button, nullptr, -1, -1, "Plot EXAFS", parent, 15, y(5), 85, 25);
  button_create(nullptr, nullptr, MENU_FILES, -1, "Files", parent, 15, y(6), 85, 25);
}
