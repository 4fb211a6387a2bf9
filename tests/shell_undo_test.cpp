// Undo and redo from the window's side: every menu command that changes
// the model is one step that Ctrl+Z takes back to the exact FEFF text and
// Ctrl+Y brings forward again; a drag through the dispatcher is one step,
// and undoing it in an operation mode returns to "Select Atoms".
#include <functional>

#include "edit/building.h"
#include "edit/editor.h"
#include "edit/operation.h"
#include "edit_fixture.h"
#include "shell/dialog.h"
#include "shell/menu.h"
#include "view/selection.h"

namespace {

struct ShellUndoTest : ::testing::Test {
  void SetUp() override {
    load_example();
    g_editor = Editor{};
    menu_table_init();
    rebuild_input_page();
  }
  void TearDown() override {
    g_editor = Editor{};
  }
  // Entry of a potential or group list that stands for `value`.
  int list_entry(int slot, int value) {
    const MenuSlot &m = g_menus.slots[slot];
    for (int k = 0; k < m.count; k++)
      if (m.entries[k].value == value) return k + 1;
    return 0;
  }
  void choose(int slot, int entry) {
    MenuActions actions;
    menu_choose(slot, entry, &actions);
  }
  void shift_every_atom(float dx) {
    for (int i = 0; i < g_model.atoms.count; i++) g_model.atoms.items[i].pos.x += dx;
    rebuild_input_page();
  }
};

} // namespace

// One table row per command: what it needs first, the command, the name of
// its step (atom 0 is the zinc, atom 1 a nitrogen). Delete Restricted Atoms leaves the text as the restriction made
// it; every other command changes it.
TEST_F(ShellUndoTest, EveryMenuCommandIsOneStepBackToTheSameText) {
  struct Case {
    const char *step;
    std::function<void(ShellUndoTest &)> before, command;
    bool changes_text;
  };
  const Case cases[] = {
      {"Change Potential Element", [](ShellUndoTest &) { g_editor.current_potential = 1; },
       [](ShellUndoTest &) { menu_choose_element(8); }, true},
      {"Make Potential Zero", [](ShellUndoTest &) { g_editor.current_potential = g_model.atoms.items[1].potential; },
       [](ShellUndoTest &t) { t.choose(MENU_POTENTIAL, POTENTIAL_MAKE_ZERO); }, true},
      {"Delete Potential",
       [](ShellUndoTest &) {
         potential_add(16, "S", 0);
         model_renumber_all();
         rebuild_potential_menus();
         rebuild_input_page();
       },
       [](ShellUndoTest &t) {
         t.choose(MENU_POTENTIALS_DELETE, t.list_entry(MENU_POTENTIALS_DELETE, g_model.potentials.count - 1));
       },
       true},
      {"Delete Group", [](ShellUndoTest &) { g_editor.current_group = 2; },
       [](ShellUndoTest &t) { t.choose(MENU_GROUPS_DELETE, t.list_entry(MENU_GROUPS_DELETE, 2)); }, true},
      {"Delete Group/Atoms", [](ShellUndoTest &) {},
       [](ShellUndoTest &t) { t.choose(MENU_GROUPS_DELETE_ATOMS, t.list_entry(MENU_GROUPS_DELETE_ATOMS, 3)); },
       true},
      {"Check for Bonds",
       [](ShellUndoTest &) {
         bond_delete(0);
         model_renumber_visible();
         rebuild_input_page();
       },
       [](ShellUndoTest &t) { t.choose(MENU_EDIT, EDIT_CHECK_BONDS); }, true},
      {"Center on Molecule", [](ShellUndoTest &t) { t.shift_every_atom(1.5f); },
       [](ShellUndoTest &t) { t.choose(MENU_VIEW, VIEW_CENTER_ON_MOLECULE); }, true},
      {"Reset to Start", [](ShellUndoTest &t) { t.shift_every_atom(0.5f); },
       [](ShellUndoTest &t) { t.choose(MENU_OPERATIONS, OPERATIONS_RESET); }, true},
      {"Restrict to Potential", [](ShellUndoTest &) { g_editor.current_potential = g_model.atoms.items[0].potential; },
       [](ShellUndoTest &t) { t.choose(MENU_RESTRICT, RESTRICT_TO_POTENTIAL); }, true},
      {"Restrict to Group", [](ShellUndoTest &) { g_editor.current_group = 1; },
       [](ShellUndoTest &t) { t.choose(MENU_RESTRICT, RESTRICT_TO_GROUP); }, true},
      {"UnRestrict All",
       [](ShellUndoTest &) {
         model_restrict_to_group(4, g_editor.restrict_range);
         rebuild_input_page();
       },
       [](ShellUndoTest &t) { t.choose(MENU_RESTRICT, RESTRICT_UNRESTRICT_ALL); }, true},
      {"Delete Restricted Atoms",
       [](ShellUndoTest &) {
         model_restrict_to_group(4, g_editor.restrict_range);
         rebuild_input_page();
       },
       [](ShellUndoTest &t) { t.choose(MENU_EDIT, EDIT_DELETE_RESTRICTED); }, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.step);
    SetUp();
    c.before(*this);
    std::vector<std::string> before = page_text(PAGE_INPUT);
    int atoms = g_model.atoms.count;
    c.command(*this);
    std::vector<std::string> after = page_text(PAGE_INPUT);
    EXPECT_EQ(c.changes_text, after != before);
    EXPECT_EQ(1, undo_count());
    EXPECT_EQ(std::string("Undo ") + c.step, undo_next_name());
    EXPECT_NE(std::string::npos, status_text(STATUS_UNDO_NAME).find(undo_next_name()));

    shell_key(kKeyUndo, -1, 0);
    EXPECT_EQ(before, page_text(PAGE_INPUT));
    EXPECT_EQ(atoms, g_model.atoms.count);
    EXPECT_EQ(std::string("Redo ") + c.step, redo_next_name());
    shell_key(kKeyRedo, -1, 0);
    EXPECT_EQ(after, page_text(PAGE_INPUT));
  }
  // After "Delete Restricted Atoms" was undone, unrestricting brings the
  // restricted atoms back.
  SetUp();
  std::vector<std::string> whole = page_text(PAGE_INPUT);
  model_restrict_to_group(4, g_editor.restrict_range);
  choose(MENU_EDIT, EDIT_DELETE_RESTRICTED);
  shell_key(kKeyUndo, -1, 0);
  choose(MENU_RESTRICT, RESTRICT_UNRESTRICT_ALL);
  EXPECT_EQ(whole, page_text(PAGE_INPUT));
}

// Press, several motions and the release through the dispatcher make one
// step; Ctrl+Z in "Rock" puts the zinc back, clears the picks and returns to
// "Select Atoms"; keys in the plot window leave the history alone; with
// nothing left, status line 2 says so.
TEST_F(ShellUndoTest, DragIsOneStepAndUndoLeavesTheOperation) {
  std::vector<std::string> start = page_text(PAGE_INPUT);
  pick_atoms({1, 2, 0});
  g_editor.op_mode = MODE_ROCK;
  set_mode(MODE_ROCK);
  ASSERT_EQ(MODE_ROCK, g_editor.mode);
  dispatch(-1, EV_PRESS_EMPTY_LEFT, 0, 100, 100, -1);
  for (int x = 110; x <= 150; x += 10) dispatch(-1, EV_DRAG_LEFT, 99, x, 100, -1);
  dispatch(-1, EV_RELEASE_LEFT, 1, 150, 100, -1);
  std::vector<std::string> dragged = page_text(PAGE_INPUT);
  ASSERT_NE(start, dragged);
  EXPECT_EQ(1, undo_count());
  EXPECT_STREQ("Undo Rock Atoms", undo_next_name());

  shell_key(kKeyUndo, -1, 1); // the plot window and its text column
  shell_key(kKeyUndo, PANEL_PLOT_COLUMN, 0);
  EXPECT_EQ(1, undo_count());
  // An open dialog edits the model as it is: no undo under it.
  static const char *labels[] = {"Name"};
  char values[80] = "";
  DialogRequest request;
  request.kind = DIALOG_FORM;
  dialog_request_title(&request, "T");
  dialog_request_fields(&request, 1, values, labels, labels);
  request.parent = 1;
  ASSERT_EQ(1, dialog_prepare(request));
  shell_undo();
  dialog_close();
  g_widgets = WidgetTable{};
  EXPECT_EQ(1, undo_count());

  shell_key(kKeyUndo, -1, 0);
  EXPECT_EQ(start, page_text(PAGE_INPUT));
  EXPECT_EQ(MODE_SELECT, g_editor.mode);
  EXPECT_EQ(0, g_editor.selection.count);
  EXPECT_EQ(0, atom_selected(g_editor.selection, 0));
  EXPECT_EQ(" | Redo Rock Atoms", status_text(STATUS_REDO_NAME));

  shell_key(kKeyUndo, -1, 0);
  EXPECT_EQ("Nothing to undo", status_text(STATUS_PICK));
  shell_redo();
  EXPECT_EQ(dragged, page_text(PAGE_INPUT));

  // A new change after an undo drops the redo step.
  shell_undo();
  ASSERT_EQ(1, redo_count());
  g_editor.current_potential = g_model.atoms.items[0].potential; // zinc: the far ring atoms go
  choose(MENU_RESTRICT, RESTRICT_TO_POTENTIAL);
  EXPECT_EQ(0, redo_count());
  EXPECT_STREQ("Undo Restrict to Potential", undo_next_name());
}

// Undoing "Make Potential Zero" puts the old central flag back; a central
// potential added after that is still the only central one.
TEST_F(ShellUndoTest, OneCentralPotentialAfterUndoingMakeZero) {
  int zinc = g_model.atoms.items[0].potential;
  g_editor.current_potential = g_model.atoms.items[1].potential;
  choose(MENU_POTENTIAL, POTENTIAL_MAKE_ZERO);
  shell_undo();
  ASSERT_EQ(1, g_model.potentials.items[zinc].central);
  int added = potential_add(26, "Fe", 1);
  int central = 0;
  for (int p = 0; p < g_model.potentials.count; p++) central += g_model.potentials.items[p].central;
  EXPECT_EQ(1, central);
  EXPECT_EQ(1, g_model.potentials.items[added].central);
}

// A long mode name, potential and group leave the undo and redo names
// whole: they have lines of their own beside line 1 (the top bar's layout
// shortens them only for want of pixels).
TEST_F(ShellUndoTest, ModeLineNamesUndoAndRedoEvenWhenLong) {
  g_editor.mode = MODE_SET_POTENTIAL;
  group_rename(4, "Very_long_group_nam");
  g_editor.current_group = 4;
  choose(MENU_RESTRICT, RESTRICT_TO_GROUP);
  choose(MENU_RESTRICT, RESTRICT_UNRESTRICT_ALL);
  shift_every_atom(1.0f);
  choose(MENU_VIEW, VIEW_CENTER_ON_MOLECULE);
  shell_undo();
  EXPECT_EQ(" | Undo UnRestrict All", status_text(STATUS_UNDO_NAME));
  EXPECT_EQ(" | Redo Center on Molecule", status_text(STATUS_REDO_NAME));
  EXPECT_NE(std::string::npos, status_text(STATUS_MODE).find("Group = Very_long_group_nam")) << status_text(STATUS_MODE);
}

// An operation fixes its pivot and moving atoms at entry: "Move Atom" and
// "Move Group" or a command that moves every atom start it again with the
// same picks, so the next drag turns about the centre atom where it is now.
TEST_F(ShellUndoTest, OperationStartsAgainAfterMoveSwitchOrCentring) {
  pick_atoms({0, 1});
  g_editor.op_mode = MODE_LENGTH;
  set_mode(MODE_LENGTH);
  ASSERT_EQ(9u, g_editor.operation.moving.size()); // the first ring
  choose(MENU_MOVE, MOVE_ATOM);
  EXPECT_EQ(std::vector<int>{1}, g_editor.operation.moving);
  choose(MENU_MOVE, MOVE_GROUP);
  EXPECT_EQ(9u, g_editor.operation.moving.size());

  set_mode(MODE_SELECT);
  set_mode(MODE_SELECT); // clears the picks
  shift_every_atom(2.0f);
  pick_atoms({1, 2, 0});
  g_editor.op_mode = MODE_ROCK;
  set_mode(MODE_ROCK);
  choose(MENU_VIEW, VIEW_CENTER_ON_MOLECULE);
  ASSERT_EQ(MODE_ROCK, g_editor.mode);
  dispatch(-1, EV_PRESS_EMPTY_LEFT, 0, 100, 100, -1);
  dispatch(-1, EV_DRAG_LEFT, 99, 200, 100, -1);
  dispatch(-1, EV_RELEASE_LEFT, 1, 200, 100, -1);
  EXPECT_NEAR(2.0, atom_distance(1, 0), 1e-4); // turned about the NE2
}
