// The editor's own widgets: push buttons and one modal dialog at a time,
// drawn in subwindows of the window they lie in.
//
// A dialog edits copies of its caller's strings in up to 20 labelled
// one-line fields; "OK" (or Enter) hands them to the caller's check
// function, which accepts them (result <= 0, the dialog closes) or flags
// fields as wrong (result > 0, the dialog stays and shows "(error)", or the
// reason the check gave, text/field_reason.h).
// Kind 1 is a form ("OK", "Cancel", "Default"), kind 2 a confirmation box
// ("OK", "Cancel").
//
// The records and the window layer's hooks live here; the behaviour
// (editing, the mouse, placement, button looks) is in button.h and
// dialog.h; the window layer creates the subwindows, draws, and installs the
// hooks. Refusals return 0 or -1 and change nothing.
#pragma once

#include <string>
#include <vector>

#include "text/field.h"

struct ViewRecord;

constexpr int kButtonSlots = 20;
constexpr int kButtonLabelMax = 20;

typedef void (*ButtonCallback)();

// How a button answers the mouse, from its callbacks and menus; the kind
// decides the arrows it shows and where its label sits.
enum ButtonKind {
  BUTTON_ACTION = 0,            // a left-button action only
  BUTTON_MENU = 1,              // no action: a menu (on the left button)
  BUTTON_ACTION_AND_MENU = 2,   // a left-button action and a right-button menu
  BUTTON_TWO_ACTIONS = 3,       // actions on both buttons
  BUTTON_TWO_MENUS = 4,         // no action: menus on the right button (and the left)
  BUTTON_RIGHT_ACTION = 5,      // a right-button action only
};

struct Button {
  int in_use;
  int window, parent;
  char label[kButtonLabelMax];
  int x, y, width, height;     // in the parent, y from its top
  float label_x, label_y;      // baseline start of the label
  int look;                    // 1 raised, 0 pressed
  int drawn;                   // displayed at least once
  int left_up, middle_up, right_up;
  // The left or right button went down on this button: only such a press
  // makes its release run the action. A release that arrives without one
  // (the press chose a menu entry drawn over the button) does nothing.
  int left_pressed, right_pressed;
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
  char reason[64]; // why the check refused it, shown beside it in place of "(error)"
  char hint[64];   // shown in grey while the field is empty
};

// Dialog kinds.
enum DialogKind { DIALOG_FORM = 1, DIALOG_CONFIRM = 2 };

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
  void (*on_cancel)();  // run by "Cancel" before the dialog closes; may be null
  int buttons[3];
  int button_count;
  int dragging, drag_x, drag_y;
  int cursor_shape;   // 1 arrow, 8 text
};

// Lines a dialog shows below its fields for the user to choose from (the
// crystal's sites): a heading, then rows; a click on a row puts its key in
// the field the list serves. A list longer than the parent has room for is
// shown a page at a time (first .. first + shown - 1), scrolled by the
// wheel, by a click on the paging line below it, and to the row whose key
// or number is typed into that field.
struct DialogList {
  std::string heading;
  std::vector<std::string> rows;
  std::vector<std::string> keys;  // per row
  int field = 0;                  // the field a row fills
  int first = 0;                  // first row shown
  int shown = 0;                  // rows shown at once; 0 = no list
  int chosen = -1;                // the row the field names, -1 for none
};

struct WidgetTable {
  Button buttons[kButtonSlots];
  DialogBox dialog;
  // The list of the open dialog, and one given for the next dialog_prepare.
  DialogList dialog_list;
  DialogList staged_list;
  bool list_staged = false;
};

extern WidgetTable g_widgets;
