// Behaviour of the push buttons (see button.h).
#include "shell/button.h"

#include <cstdio>
#include <cstring>

#include "text/font_metrics.h"
#include "text/platform.h"
#include "view/view_record.h"

namespace {

// Asks for a redraw only when the button has a window (reserved buttons start at 0) and the
// platform supplies the hook.
void post(int window) {
  if (window > 0 && g_platform.post_redisplay) g_platform.post_redisplay(window);
}

int label_width(const char *text) { return text_width(FONT_HELVETICA_12, text); }

// snprintf truncates to size - 1 characters and always terminates; a null source gives an empty
// label.
void copy_text(char *dst, int size, const char *src) {
  std::snprintf(dst, size, "%s", src ? src : "");
}

// Released slots are zeroed, so in_use doubles as the free-slot flag.
bool valid_button(int slot) {
  return slot >= 0 && slot < kButtonSlots && g_widgets.buttons[slot].in_use;
}

// Posts a redisplay only when the look changes, so repeated motion events at the same look cause
// no redraws; look 1 is the up look, 0 the pressed one.
void set_look(Button &b, int look) {
  if (b.look == look) return;
  b.look = look;
  post(b.window);
}

// Coordinates are relative to the button, and both edges count as inside: x == width is still a
// hit.
bool inside(const Button &b, int x, int y) {
  return x >= 0 && x <= b.width && y >= 0 && y <= b.height;
}

} // namespace

int button_left_arrow(const Button &b) {
  return b.kind == BUTTON_MENU || b.kind == BUTTON_TWO_MENUS || b.kind == BUTTON_RIGHT_ACTION;
}

int button_right_arrow(const Button &b) {
  return b.kind == BUTTON_ACTION_AND_MENU || b.kind == BUTTON_TWO_MENUS;
}

// For example, no callbacks and right_menu 3 gives BUTTON_TWO_MENUS; only a left callback and
// right_menu 0 gives BUTTON_ACTION.
int button_kind(int has_left, int has_right, int left_menu, int right_menu) {
  if (!has_left && !has_right) return right_menu > 0 ? BUTTON_TWO_MENUS : BUTTON_MENU;
  if (has_left && !has_right) return right_menu > 0 ? BUTTON_ACTION_AND_MENU : BUTTON_ACTION;
  if (!has_left) return BUTTON_RIGHT_ACTION;
  return BUTTON_TWO_ACTIONS;
}

// With height 30, m is 13, so each triangle's points sit at y 16, 16 and 10. The label moves 6 px
// away from a single arrow: width 100, label width 40 and only a left arrow give label_x (100 - 40
// + 12) / 2 = 36.
void button_layout(Button *b) {
  float m = (b->height - 6) / 2.0f + 1;
  int left[3][2] = {{12, (int)(m + 3)}, {6, (int)(m + 3)}, {9, (int)(m - 3)}};
  int right[3][2] = {{b->width - 12, (int)(m + 3)}, {b->width - 6, (int)(m + 3)},
                     {b->width - 9, (int)(m - 3)}};
  std::memcpy(b->left_arrow, left, sizeof left);
  std::memcpy(b->right_arrow, right, sizeof right);
  int s = 0;
  if (button_left_arrow(*b) && !button_right_arrow(*b)) s = 12;
  else if (button_right_arrow(*b) && !button_left_arrow(*b)) s = -12;
  b->label_x = (b->width - label_width(b->label) + s) / 2.0f;
  b->label_y = (b->height - 12) / 2.0f + 2;
}

// Takes the first free slot. The memset clears whatever a previous owner left, including its
// window. Every mouse button starts up, and the kind follows from which callbacks are non-null.
int button_reserve(ButtonCallback on_left, ButtonCallback on_right, int left_menu,
                   int right_menu, const char *label, int parent, int x, int y, int width,
                   int height) {
  for (int k = 0; k < kButtonSlots; k++) {
    Button &b = g_widgets.buttons[k];
    if (b.in_use) continue;
    std::memset(&b, 0, sizeof b);
    b.in_use = 1;
    b.parent = parent;
    copy_text(b.label, sizeof b.label, label);
    b.x = x;
    b.y = y;
    b.width = width;
    b.height = height;
    b.look = 1;
    b.left_up = b.middle_up = b.right_up = 1;
    b.left_pressed = b.right_pressed = 0;
    b.on_left = on_left;
    b.on_right = on_right;
    b.left_menu = left_menu;
    b.right_menu = right_menu;
    b.kind = button_kind(on_left != nullptr, on_right != nullptr, left_menu, right_menu);
    button_layout(&b);
    return k;
  }
  return -1;
}

// Only wipes the slot; the window is left to button_destroy.
void button_release_slot(int slot) {
  if (slot < 0 || slot >= kButtonSlots) return;
  std::memset(&g_widgets.buttons[slot], 0, sizeof(Button));
}

void button_set_label(int slot, const char *text) {
  if (!valid_button(slot)) return;
  Button &b = g_widgets.buttons[slot];
  copy_text(b.label, sizeof b.label, text);
  button_layout(&b);
  post(b.window);
}

void button_destroy(int slot) {
  if (!valid_button(slot)) return;
  // Read before the release, which zeroes it.
  int window = g_widgets.buttons[slot].window;
  button_release_slot(slot);
  if (window > 0 && g_platform.destroy_window) g_platform.destroy_window(window);
}

void button_redisplay_all() {
  for (const Button &b : g_widgets.buttons)
    if (b.in_use) post(b.window);
}

// The middle button is ignored. On a side that only opens a menu, the button just returns to the
// up look and yields no callback.
ButtonCallback button_mouse(int slot, int button, int state, int x, int y) {
  if (!valid_button(slot) || button == 1) return nullptr;
  Button &b = g_widgets.buttons[slot];
  bool left = button == 0;
  bool menu_only = b.kind == BUTTON_MENU || b.kind == BUTTON_TWO_MENUS || (!left && (b.kind == BUTTON_ACTION || b.kind == BUTTON_ACTION_AND_MENU)) ||
                   (left && b.kind == 5);
  if (menu_only) {
    set_look(b, 1);
    return nullptr;
  }
  // Pressed records a press on this side, so a callback fires only on a release that follows one.
  // While the other mouse button is held, the up states change but the look and callbacks do not.
  // For example, left down then up inside returns on_left; released outside, it returns null with
  // the up look.
  int up = state != 0;
  int &pressed = left ? b.left_pressed : b.right_pressed;
  int was_pressed = pressed;
  pressed = !up;
  if (left) b.left_up = up;
  else b.right_up = up;
  int other_up = left ? b.right_up : b.left_up;
  if (!other_up) return nullptr;
  set_look(b, up ? 1 : 0);
  if (up && was_pressed && inside(b, x, y)) return left ? b.on_left : b.on_right;
  return nullptr;
}

// A side counts as held only while the other side is up. Dragging out of the button shows it up,
// and dragging back in shows it pressed again.
void button_motion(int slot, int x, int y) {
  if (!valid_button(slot)) return;
  Button &b = g_widgets.buttons[slot];
  bool left_held = !b.left_up && b.right_up;
  bool right_held = !b.right_up && b.left_up;
  if (b.kind == 0) right_held = false;
  if (b.kind == BUTTON_MENU || b.kind == BUTTON_TWO_MENUS) left_held = right_held = false;
  if (b.kind == BUTTON_ACTION_AND_MENU) right_held = false;
  if (b.kind == 5) left_held = false;
  if (!left_held && !right_held) return;
  set_look(b, inside(b, x, y) ? 0 : 1);
}
