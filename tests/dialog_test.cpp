// Push buttons and the modal dialog: editing, OK/Default, placement and
// the button looks, without a window.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "text/platform.h"
#include "shell/dialog.h"
#include "text/field_reason.h"
#include "text/font_metrics.h"
#include "view/view_record.h"

namespace {

// The parent is lo + cw + aw wide and tb + bb + ah high.
ViewRecord parent_record(int w, int h) {
  ViewRecord r{};
  r.cw = 300;
  r.tb = r.bb = 30;
  r.aw = w - 300;
  r.ah = h - 60;
  return r;
}

struct DialogFixture : ::testing::Test {
  ViewRecord parent = parent_record(900, 500);
  std::vector<int> redraws;
  void SetUp() override {
    g_widgets = WidgetTable{};
    g_platform.post_redisplay = nullptr;
  }
  void TearDown() override { g_widgets = WidgetTable{}; }
  DialogRequest request(int kind, const char *title, int field_chars, int count, const char *values,
                  const char *const *labels, const char *const *defaults, DialogCheck check, int x = 150,
                  int y = 85) {
    DialogRequest s;
    s.kind = kind;
    dialog_request_title(&s, title);
    s.field_chars = field_chars;
    dialog_request_fields(&s, count, values, labels, defaults);
    s.on_ok = check;
    s.parent = 1;
    s.parent_size = &parent;
    s.x = x;
    s.y = y;
    return s;
  }
  // Three fields "Name", "X", "Label" with values laid 80 apart.
  void open_form(DialogCheck check, int field_chars = 30) {
    static const char *labels[] = {"Name", "X", "Label"};
    static const char *defaults[] = {"Fe", "0.0", "L"};
    char values[3 * 80] = {};
    std::strcpy(values, "Zn");
    std::strcpy(values + 80, "1.5");
    std::strcpy(values + 160, "abc");
    ASSERT_EQ(1, dialog_prepare(request(DIALOG_FORM, "Title", field_chars, 3, values, labels, defaults, check)));
  }
  std::string value(int i) { return g_widgets.dialog.fields[i].value; }
};

int g_check_calls;
int flag_field_2(int count, char (*values)[kFieldChars], int *errors) {
  g_check_calls++;
  errors[2] = 1;
  return 1;
}
int accept_all(int count, char (*values)[kFieldChars], int *errors) {
  g_check_calls++;
  std::strcpy(values[0], "changed");
  return 0;
}

TEST_F(DialogFixture, SizesFollowFieldCharsAndKind) {
  EXPECT_EQ(256, dialog_width_for(30)); // 32 cells of 8 pixels
  open_form(nullptr);
  EXPECT_EQ(3 * 16 + 70, g_widgets.dialog.height);
  dialog_close();
  ASSERT_EQ(1, dialog_prepare(request(DIALOG_CONFIRM, "Quit Velmora?", 30, 0, nullptr, nullptr, nullptr, nullptr)));
  EXPECT_EQ(58, g_widgets.dialog.height);
  EXPECT_EQ(256, g_widgets.dialog.width);
}

TEST_F(DialogFixture, SecondOpenIsRefusedWhileOneIsOpen) {
  open_form(nullptr);
  EXPECT_EQ(0, dialog_prepare(request(DIALOG_CONFIRM, "Other", 30, 0, nullptr, nullptr, nullptr, nullptr, 0, 0)));
  EXPECT_STREQ("Title", g_widgets.dialog.title);
  EXPECT_EQ(3, g_widgets.dialog.field_count);
}

TEST_F(DialogFixture, TypingEditsAtTheCursorUpToTheLimit) {
  open_form(nullptr, 12);
  // 12 characters asked for: beside the longest label "Label" (5), two
  // blanks and the cursor cell, a value would have room for only 4. The
  // dialog is widened to 5 + 2 + 1 + 12 characters, and values hold 12; it
  // is as wide as its row of buttons (3 x 60 + 2 x 20 + 2 x 10).
  EXPECT_EQ(12, g_widgets.dialog.max_value_chars);
  EXPECT_EQ(240, g_widgets.dialog.width);
  dialog_key(-10);             // End
  for (const char *c = "abcdefghijk"; *c; c++) dialog_key(*c); // the 11th is refused
  EXPECT_EQ("Znabcdefghij", value(0));
  for (int k = 0; k < 8; k++) dialog_key(8);
  EXPECT_EQ("Znab", value(0));
  dialog_key(-9);              // Home
  dialog_key(8);               // Backspace at 0 does nothing
  EXPECT_EQ("Znab", value(0));
  dialog_key(-3);              // Right
  dialog_key(8);
  EXPECT_EQ("nab", value(0));
  dialog_key(11);              // Ctrl-K cuts at the cursor
  EXPECT_EQ("", value(0));
  dialog_key(200);             // outside the table: ignored
  dialog_key(-5);
  EXPECT_EQ("", value(0));
}

TEST_F(DialogFixture, FocusStaysOnTheLastField) {
  open_form(nullptr);
  for (int k = 0; k < 5; k++) dialog_key(9);
  EXPECT_EQ(2, g_widgets.dialog.current_field);
  dialog_key(-2);
  EXPECT_EQ(2, g_widgets.dialog.current_field);
  dialog_key(-10);
  EXPECT_EQ(3, g_widgets.dialog.cursor);
  dialog_key(-1);              // up to "X" = "1.5": the cursor is cut to its length
  EXPECT_EQ(1, g_widgets.dialog.current_field);
  EXPECT_EQ(3, g_widgets.dialog.cursor);
  dialog_key(-1);              // "Zn"
  EXPECT_EQ(2, g_widgets.dialog.cursor);
}

TEST_F(DialogFixture, RefusedOkShowsTheFlagUntilTheFieldIsEditedOrDefaulted) {
  g_check_calls = 0;
  open_form(flag_field_2);
  dialog_key(13);
  EXPECT_EQ(1, g_check_calls);
  EXPECT_TRUE(dialog_is_open());
  EXPECT_EQ(1, g_widgets.dialog.fields[2].error);
  dialog_key(9);
  dialog_key(9);
  dialog_key('x');
  EXPECT_EQ(0, g_widgets.dialog.fields[2].error);
  dialog_ok();
  EXPECT_EQ(1, g_widgets.dialog.fields[2].error);
  dialog_default();
  EXPECT_EQ(0, g_widgets.dialog.fields[2].error);
  EXPECT_EQ("Fe", value(0));
  EXPECT_EQ("L", value(2));
  EXPECT_EQ(1, g_widgets.dialog.cursor); // cut to "L"
}

int g_reason_calls;
// Flags field 2 with a reason on the first call, without one afterwards.
int flag_field_2_with_reason(int count, char (*values)[kFieldChars], int *errors) {
  errors[2] = 1;
  if (g_reason_calls++ == 0) field_reason_set(2, "a number from 0.5 to 1000 A, not a word like this");
  return 1;
}

// A refused field's reason is kept for the drawing and the dialog widens,
// within its parent, so that it shows whole; the next check starts with no
// reasons, and so does the next dialog.
TEST_F(DialogFixture, ARefusalsReasonShowsWholeBesideTheField) {
  g_reason_calls = 0;
  std::vector<int> resized;
  static std::vector<int> *sizes;
  sizes = &resized;
  g_platform.resize_window = [](int, int w, int) { sizes->push_back(w); };
  open_form(flag_field_2_with_reason, 20);
  g_widgets.dialog.window = 5; // as if shown
  int narrow = g_widgets.dialog.width;
  dialog_ok();
  const DialogBox &d = g_widgets.dialog;
  EXPECT_STREQ("a number from 0.5 to 1000 A, not a word like this", field_reason(2));
  int needed = 10 + d.label_column + text_width(FONT_FIXED_8X13, "abc") + text_char_width(FONT_FIXED_8X13, 'A') +
               text_char_width(FONT_FIXED_8X13, ' ') + text_width(FONT_FIXED_8X13, field_reason(2)) + 10;
  EXPECT_GT(needed, narrow);
  EXPECT_EQ(needed, d.width);
  EXPECT_EQ(std::vector<int>{needed}, resized);
  EXPECT_LE(d.x + d.width, 900);
  dialog_ok();
  EXPECT_STREQ("", field_reason(2));
  EXPECT_EQ(1, d.fields[2].error);
  dialog_close();
  field_reason_set(0, "left over");
  open_form(flag_field_2);
  EXPECT_STREQ("", field_reason(0));
}

TEST_F(DialogFixture, AcceptedOkClosesAndNoCheckCloses) {
  g_check_calls = 0;
  open_form(accept_all);
  dialog_key(10);
  EXPECT_EQ(1, g_check_calls);
  EXPECT_FALSE(dialog_is_open());
  open_form(nullptr);
  dialog_ok();
  EXPECT_FALSE(dialog_is_open());
}

TEST_F(DialogFixture, DraggingStaysInsideTheParent) {
  open_form(nullptr);
  dialog_mouse(0, 0, 20, 10);        // title band
  dialog_motion(20 + 5000, 10 + 5000);
  EXPECT_EQ(900 - 60, g_widgets.dialog.x);
  EXPECT_EQ(500 - 30, g_widgets.dialog.y);
  dialog_mouse(0, 1, 0, 0);
  EXPECT_EQ(0, g_widgets.dialog.dragging);
  dialog_mouse(0, 0, 20, 10);
  dialog_motion(20 - 5000, 10 - 5000);
  EXPECT_EQ(0, g_widgets.dialog.x);
  EXPECT_EQ(0, g_widgets.dialog.y);
}

TEST_F(DialogFixture, ClickPlacesTheCursor) {
  open_form(nullptr);
  int left = g_widgets.dialog.label_column + 10;
  EXPECT_EQ(5 * 8 + 16, g_widgets.dialog.label_column);
  struct Case { int x, y, field, cursor; } cases[] = {
      {left + 8 + 3, 36 + 2 * 16 + 4, 2, 1},   // on the 'b' of "abc"
      {12, 36 + 16 + 1, 1, 0},                 // on the label: start of "1.5"
      {left + 3 * 8 + 40, 36 + 5, 0, 2},       // after "Zn": end of the value
  };
  for (const Case &c : cases) {
    dialog_mouse(0, 0, c.x, c.y);
    EXPECT_EQ(c.field, g_widgets.dialog.current_field) << c.x << "," << c.y;
    EXPECT_EQ(c.cursor, g_widgets.dialog.cursor) << c.x << "," << c.y;
  }
  dialog_mouse(0, 0, left, 36 + 3 * 16 + 2); // below the last field: nothing
  EXPECT_EQ(0, g_widgets.dialog.current_field);
}

void no_action() {}

// The menu-bar buttons as the structure window makes them: a menu shows an
// arrow on its side and the label moves away from a lone arrow.
TEST(ButtonTest, ArrowsAndLabelFollowActionsAndMenus) {
  struct Case {
    const char *label;
    ButtonCallback left, right;
    int left_menu, right_menu;
    int left_arrow, right_arrow, label_shift;
  } cases[] = {
      {"Files", nullptr, nullptr, 3, 0, 1, 0, 6},
      {"Edit", nullptr, nullptr, 3, 4, 1, 1, 0},
      {" Run FEFF", no_action, nullptr, 0, 4, 0, 1, -6},
      {"Plot EXAFS", no_action, nullptr, 0, 0, 0, 0, 0},
      {"Undo|Redo", no_action, no_action, 0, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    g_widgets = WidgetTable{};
    int slot = button_reserve(c.left, c.right, c.left_menu, c.right_menu, c.label, 1, 15, 50, 85, 25);
    ASSERT_GE(slot, 0);
    const Button &b = g_widgets.buttons[slot];
    EXPECT_EQ(c.left_arrow, button_left_arrow(b)) << c.label;
    EXPECT_EQ(c.right_arrow, button_right_arrow(b)) << c.label;
    float centred = (85 - text_width(FONT_HELVETICA_12, c.label)) / 2.0f;
    EXPECT_FLOAT_EQ(centred + c.label_shift, b.label_x) << c.label;
  }
}

int g_left_runs;
void count_left() { g_left_runs++; }

TEST(ButtonTest, PressLooksAndReleaseInsideRuns) {
  g_widgets = WidgetTable{};
  int slot = button_reserve(count_left, nullptr, 0, 7, "Length", 1, 15, 50, 85, 25);
  ASSERT_GE(slot, 0);
  Button &b = g_widgets.buttons[slot];
  EXPECT_EQ(BUTTON_ACTION_AND_MENU, b.kind);
  EXPECT_EQ((int)((25 - 6) / 2.0f + 1 + 3), b.right_arrow[0][1]);
  EXPECT_EQ(85 - 9, b.right_arrow[2][0]);

  EXPECT_EQ(nullptr, button_mouse(slot, 0, 0, 10, 10));
  EXPECT_EQ(0, b.look);
  button_motion(slot, 200, 10); // dragged out: raised
  EXPECT_EQ(1, b.look);
  button_motion(slot, 10, 10);  // back in: pressed
  EXPECT_EQ(0, b.look);
  ButtonCallback run = button_mouse(slot, 0, 1, 10, 10);
  EXPECT_EQ(&count_left, run);
  EXPECT_EQ(1, b.look);

  // Released outside: nothing runs. The right button opens the menu only.
  button_mouse(slot, 0, 0, 10, 10);
  EXPECT_EQ(nullptr, button_mouse(slot, 0, 1, 300, 10));
  EXPECT_EQ(nullptr, button_mouse(slot, 2, 0, 10, 10));
  EXPECT_EQ(1, b.look);

  // A release without a press here (the press chose a menu entry drawn
  // over the button) runs nothing.
  EXPECT_EQ(nullptr, button_mouse(slot, 0, 1, 10, 10));
  g_widgets = WidgetTable{};
}

TEST(ButtonTest, SlotsRunOut) {
  g_widgets = WidgetTable{};
  for (int k = 0; k < kButtonSlots; k++)
    EXPECT_EQ(k, button_reserve(count_left, nullptr, 0, 0, "b", 1, 0, 0, 10, 10));
  EXPECT_EQ(-1, button_reserve(count_left, nullptr, 0, 0, "b", 1, 0, 0, 10, 10));
  button_destroy(4);
  EXPECT_EQ(4, button_reserve(count_left, nullptr, 0, 0, "b", 1, 0, 0, 10, 10));
  g_widgets = WidgetTable{};
}

} // namespace

// A list below the fields: the dialog takes the width of its longest row,
// shows as many rows as its parent has room for and pages the rest; a row
// clicked, a key or a number typed chooses a row.
TEST_F(DialogFixture, ListSizesThePagesAndChoosesARow) {
  struct Case {
    int rows, parent_h;
    int shown;  // rows shown at once
    bool paged;
  } cases[] = {
      {4, 500, 4, false},
      // 118 (three fields) + 6 + 16 (heading): 366 of 500 left, 22 rows,
      // one of them the paging line.
      {98, 500, 21, true},
      // No room beyond the fields: still three rows.
      {40, 150, 3, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rows);
    parent = parent_record(900, c.parent_h);
    std::vector<std::string> rows, keys;
    for (int i = 0; i < c.rows; i++) {
      keys.push_back("S" + std::to_string(i + 1));
      rows.push_back(std::to_string(i + 1) + "  " + keys.back() + "  0.123456789(12)  0.5  -0.25");
    }
    rows[1] += "  the longest row of the list, wider than the fields";
    dialog_stage_list("#  Site  x  y  z", rows, keys, 0);
    open_form(nullptr);
    const DialogBox &d = g_widgets.dialog;
    const DialogList &l = g_widgets.dialog_list;
    EXPECT_EQ(c.shown, l.shown);
    EXPECT_EQ(c.paged, dialog_list_paged());
    EXPECT_GE(d.width, 10 + text_width(FONT_FIXED_8X13, rows[1].c_str()) + 10);
    // Inside the parent: moved up as far as its height needs.
    EXPECT_LE(d.y + d.height, std::max(c.parent_h, d.height));
    EXPECT_EQ(d.height, 118 + 6 + 16 * (1 + c.shown + (c.paged ? 1 : 0)));
    int top = dialog_list_top();
    EXPECT_EQ(3 * 16 + 40 + 3, top);

    // A click on the third row shown fills the field and chooses it.
    dialog_mouse(0, 0, 40, top + 16 * 3 + 5);
    EXPECT_EQ("S3", value(0));
    EXPECT_EQ(2, l.chosen);
    // The heading chooses nothing.
    dialog_mouse(0, 0, 40, top + 5);
    EXPECT_EQ("S3", value(0));
    if (c.paged) {
      // The paging line's right half turns a page on, the wheel scrolls.
      dialog_mouse(0, 0, d.width - 20, top + 16 * (c.shown + 1) + 5);
      EXPECT_EQ(c.shown, l.first);
      dialog_mouse(3, 0, 40, top + 20);
      EXPECT_EQ(c.shown - 3, l.first);
      // A key that changes no text leaves the page where it is.
      dialog_key(-9);
      EXPECT_EQ(c.shown - 3, l.first);
      dialog_mouse(0, 0, 20, top + 16 * (c.shown + 1) + 5);
      EXPECT_EQ(0, l.first);
    }
    // Typing the last row's number (the field is current) scrolls to it.
    dialog_key(-10);
    dialog_key(8);
    dialog_key(8);
    for (char ch : std::to_string(c.rows)) dialog_key(ch);
    EXPECT_EQ(c.rows - 1, l.chosen);
    EXPECT_GE(c.rows - 1, l.first);
    EXPECT_LT(c.rows - 1, l.first + l.shown);
    EXPECT_LE(l.first + l.shown, c.rows);
    // "Default" goes back to the field's default, which names no row.
    dialog_default();
    EXPECT_EQ(-1, l.chosen);
    dialog_close();
    EXPECT_EQ(0, g_widgets.dialog_list.shown);
  }
  // A list is for the next dialog only.
  open_form(nullptr);
  EXPECT_EQ(-1, dialog_list_top());
}
