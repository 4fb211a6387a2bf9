// The editor's own widgets: push buttons and one modal dialog at a time,
// drawn in subwindows of the window they lie in.
//
// A dialog edits copies of its caller's strings in up to 20 labelled
// one-line fields; "OK" (or Enter) hands them to the caller's check
// function, which accepts them (result <= 0, the dialog closes) or flags
// fields as wrong (result > 0, the dialog stays and shows "(error)").
// Kind 1 is a form ("OK", "Cancel", "Default"), kind 2 a confirmation box
// ("OK", "Cancel").
//
// This file holds the behaviour (editing, the mouse, placement, button
// looks); the window layer creates the subwindows, draws, and installs the
// hooks below. Refusals return 0 or -1 and change nothing.
#pragma once

#include "text/field.h"

struct ViewRecord;

constexpr int kButtonSlots = 20;
constexpr int kButtonLabelMax = 20;

typedef void (*ButtonCallback)();

struct Button {
  int in_use;
  int window, parent;
  char label[kButtonLabelMax];
  int x, y, width, height;     // in the parent, y from its top
  float label_x, label_y;      // baseline start of the label
  int look;                    // 1 raised, 0 pressed
  int left_up, middle_up, right_up;
  ButtonCallback on_left, on_right;
  int kind;                    // 0..5, from callbacks and menus
  int left_menu, right_menu;
  int left_arrow[3][2], right_arrow[3][2];
};

struct TextField {
  char label[kFieldChars];
  char value[kFieldChars];
  char default_value[kFieldChars];
  int error;
};

struct DialogBox {
  int open;
  int window, parent;
  const ViewRecord *parent_size;
  int x, y, width, height;
  int kind;
  char title[200];
  int field_chars;
  int field_count;
  TextField fields[kFieldCount];
  int current_field, cursor;
  int max_value_chars;
  int label_column;
  DialogCheck on_ok;
  int buttons[3];
  int button_count;
  int dragging, drag_x, drag_y;
  int cursor_shape;   // 1 arrow, 8 text
};

struct WidgetTable {
  Button buttons[kButtonSlots];
  DialogBox dialog;
  // Installed by the window layer; null in tests.
  void (*post_redisplay)(int window) = nullptr;
  void (*destroy_window)(int window) = nullptr;
  void (*move_window)(int window, int x, int y) = nullptr;
};

extern WidgetTable g_widgets;

// Buttons
int button_kind(int has_left, int has_right, int left_menu, int right_menu);
// Label position and arrow triangles from the size, kind and label.
void button_layout(Button *b);
// Takes the first free slot and fills it (no window yet); -1 when full.
int button_reserve(ButtonCallback on_left, ButtonCallback on_right, int left_menu,
                   int right_menu, const char *label, int parent, int x, int y, int width,
                   int height);
void button_release_slot(int slot);
void button_set_label(int slot, const char *text);
void button_place(int slot, int x, int y, int width, int height);
void button_destroy(int slot);
void button_destroy_children(int parent);
void button_redisplay_all();
// Mouse on a button: button 0 left, 1 middle, 2 right; state 0 down, 1 up.
// Returns the callback to run now (the caller makes the parent current
// first), or null.
ButtonCallback button_mouse(int slot, int button, int state, int x, int y);
void button_motion(int slot, int x, int y);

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
void dialog_key(int code);
void dialog_ok();
void dialog_default();
// "Cancel": the buttons and the subwindow go, the parent is redisplayed.
void dialog_close();
// Clamps the position after the parent was resized (or while dragging,
// with the pointer at px, py in the dialog).
void dialog_keep_inside();
void dialog_drag_to(int px, int py);
// Mouse in the dialog (y from the top): button 0 left; state 0 down, 1 up.
void dialog_mouse(int button, int state, int x, int y);
void dialog_motion(int x, int y);
// The cursor shape the pointer asks for (1 arrow, 8 text); 0 when unchanged.
int dialog_passive_motion(int x, int y);
// Baseline of field i in the dialog's GL coordinates (y upwards).
int dialog_field_baseline(int i);
