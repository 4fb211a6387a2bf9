// Push buttons: behaviour from the mouse (look, callbacks), placement and
// label layout. The window layer makes their subwindows and draws them.
#pragma once

#include "shell/widgets.h"

// Buttons
int button_kind(int has_left, int has_right, int left_menu, int right_menu);
// Whether the button shows its arrow triangle on the left or the right.
int button_left_arrow(const Button &b);
int button_right_arrow(const Button &b);
// Label position and arrow triangles from the size, kind and label.
void button_layout(Button *b);
// Takes the first free slot and fills it (no window yet); -1 when full.
int button_reserve(ButtonCallback on_left, ButtonCallback on_right, int left_menu,
                   int right_menu, const char *label, int parent, int x, int y, int width,
                   int height);
void button_release_slot(int slot);
void button_set_label(int slot, const char *text);
void button_destroy(int slot);
void button_redisplay_all();
// Mouse on a button: button 0 left, 1 middle, 2 right; state 0 down, 1 up.
// Returns the callback to run now (the caller makes the parent current
// first), or null.
ButtonCallback button_mouse(int slot, int button, int state, int x, int y);
void button_motion(int slot, int x, int y);

