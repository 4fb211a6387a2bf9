// The model dialogs as the structure window opens them: through the
// dispatcher and the menu commands into the dialog toolkit (its behaviour,
// without a window), typed into, and their outcome applied on "OK".
#include "edit/editor.h"
#include "text/platform.h"
#include "shell/model_dialog_actions.h"

#include "edit/operation.h"
#include "edit_fixture.h"
#include "shell/dialog.h"
#include "shell/menu.h"

namespace {

class ModelDialogActionsTest : public ::testing::Test {
protected:
  void SetUp() override {
    load_example();
    g_editor = Editor{};
    g_widgets.dialog = DialogBox();
    g_model_dialog_actions = ModelDialogActions();
    g_platform.show_dialog = nullptr; // the toolkit's record stands in for the window
    menu_table_init();
  }
  void TearDown() override {
    dialog_close();
    g_model_dialog_actions = ModelDialogActions();
  }
  const DialogBox &dialog() { return g_widgets.dialog; }
  // A right click on an atom (or on empty space for -1) through the dispatcher.
  void right_click(int atom) {
    g_editor.pick.kind = atom >= 0 ? 1 : 0;
    dispatch(-1, atom >= 0 ? EV_PRESS_RIGHT : EV_PRESS_EMPTY_RIGHT, 0, 300, 200, atom);
    dispatch(-1, EV_RELEASE_RIGHT, 1, 300, 200, -1);
  }
  // Replaces the text of a field as a user would: go there, clear, type.
  void type_into(int field, const char *text) {
    while (dialog().current_field > field) dialog_key(-1);
    while (dialog().current_field < field) dialog_key(-2);
    dialog_key(-9);
    dialog_key(11);
    for (const char *c = text; *c; c++) dialog_key(*c);
  }
  bool page_has(const std::string &text) {
    for (const std::string &line : page_text(PAGE_INPUT))
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
};

TEST_F(ModelDialogActionsTest, EditAtomModeOpensTheDialogForTheClickedAtomAndAppliesIt) {
  set_mode(MODE_EDIT_ATOM);
  right_click(4);
  ASSERT_TRUE(dialog_is_open());
  EXPECT_STREQ(dialog().title, "Edit Atom");
  EXPECT_STREQ(dialog().fields[1].value, "ND1");

  // A second right click while it is open neither opens another dialog nor
  // retargets this one.
  right_click(7);
  type_into(1, "NX1");
  type_into(2, "12.5");
  dialog_key(13);
  EXPECT_FALSE(dialog_is_open());
  EXPECT_STREQ(g_model.atoms.items[4].label, "NX1");
  EXPECT_NEAR(g_model.atoms.items[4].pos.x, 12.5, 1e-5);
  EXPECT_STREQ(g_model.atoms.items[7].label, "CB");
  EXPECT_TRUE(page_has("12.50000")) << "the FEFF text was not composed again";
  EXPECT_TRUE(page_has("NX1"));
  EXPECT_EQ(undo_next_name(), std::string("Undo Edit Atom"));

  right_click(-1);
  ASSERT_TRUE(dialog_is_open());
  EXPECT_STREQ(dialog().title, "New Atom");
}

TEST_F(ModelDialogActionsTest, EditAtomOfADeletedAtomChangesNothing) {
  int atoms = g_model.atoms.count;
  ASSERT_EQ(open_atom_dialog(6), 1);
  type_into(2, "5");
  atom_delete(6);
  dialog_key(13);
  EXPECT_FALSE(dialog_is_open());
  EXPECT_EQ(g_model.atoms.count, atoms);
  EXPECT_NE(g_model.atoms.items[6].pos.x, 5.0f);
  EXPECT_EQ(status_text(STATUS_PICK), "Edit Atom : the atom was deleted meanwhile; nothing changed");
}

// The current potential or group changed from the edit menu while the
// dialog was open: "OK" still changes the one the dialog shows.
TEST_F(ModelDialogActionsTest, EditDialogsChangeWhatTheyWereOpenedOn) {
  MenuActions out;
  g_editor.current_group = 1;
  ASSERT_EQ(open_group_dialog(0), 1);
  EXPECT_STREQ(dialog().fields[0].label, "HIS_1:");
  menu_choose(MENU_GROUPS, 3, &out); // "his_2"
  ASSERT_EQ(g_editor.current_group, 2);
  type_into(0, "Pocket");
  dialog_key(13);
  EXPECT_STREQ(g_model.groups.items[1].name, "Pocket");
  EXPECT_STREQ(g_model.groups.items[2].name, "HIS_2");

  g_editor.current_potential = 2; // N
  ASSERT_EQ(open_potential_dialog(0), 1);
  EXPECT_STREQ(dialog().fields[1].value, "N");
  menu_choose(MENU_POTENTIALS, 3, &out); // C
  ASSERT_EQ(g_editor.current_potential, 3);
  type_into(1, "Nim");
  dialog_key(13);
  EXPECT_STREQ(g_model.potentials.items[2].label, "Nim");
  EXPECT_STREQ(g_model.potentials.items[3].label, "C");
}

TEST_F(ModelDialogActionsTest, CreatedPotentialReachesTheListsTheTextAndTheModeLine) {
  MenuActions out;
  menu_choose(MENU_POTENTIAL, POTENTIAL_CREATE, &out);
  EXPECT_EQ(out.count, 0);
  ASSERT_TRUE(dialog_is_open());
  EXPECT_STREQ(dialog().title, "Create Potential");
  type_into(0, "Zinc");
  type_into(1, "Zn2");
  dialog_key(13);
  ASSERT_TRUE(dialog_is_open());
  EXPECT_EQ(dialog().fields[0].error, 1);
  EXPECT_EQ(dialog().fields[1].error, 0);

  type_into(0, "Fe");
  dialog_key(13);
  EXPECT_FALSE(dialog_is_open());
  const MenuSlot &list = g_menus.slots[MENU_POTENTIALS];
  EXPECT_STREQ(list.entries[list.marked - 1].shown, "*4 : Zn2*");
  // A potential no atom uses yet says so in the mode line.
  EXPECT_NE(status_text(STATUS_MODE).find(" : Zn2 (unused) | Group"), std::string::npos) << status_text(STATUS_MODE);
}

TEST_F(ModelDialogActionsTest, SetValueAndFixStructureFromTheOperationsMenu) {
  // Outside the operation modes "Set Value..." only says so.
  MenuActions out;
  menu_choose(MENU_OPERATIONS, OPERATIONS_SET_VALUE, &out);
  EXPECT_EQ(out.count, 0);
  EXPECT_FALSE(dialog_is_open());
  EXPECT_EQ(status_text(STATUS_PICK), "Set Value... : only in an operation mode with its atoms picked");

  // Zn and an NE2: "Adjust Length" set to 2.5 A exactly.
  pick_atoms({0, 1});
  menu_choose(MENU_OPERATIONS, OPERATIONS_LENGTH, &out);
  ASSERT_EQ(g_editor.mode, MODE_LENGTH);
  menu_choose(MENU_OPERATIONS, OPERATIONS_SET_VALUE, &out);
  ASSERT_TRUE(dialog_is_open());
  EXPECT_STREQ(dialog().title, "Adjust Length");
  EXPECT_STREQ(dialog().fields[0].value, "2.0000");
  type_into(0, "2.5");
  dialog_key(13);
  EXPECT_FALSE(dialog_is_open());
  EXPECT_NEAR(atom_distance(0, 1), 2.5, 1e-5);

  // "Fix Structure" keeps that position through "Reset to Start".
  menu_choose(MENU_OPERATIONS, OPERATIONS_FIX, &out);
  EXPECT_EQ(status_text(STATUS_PICK), "Fix Structure : the present positions are now the start positions");
  menu_choose(MENU_OPERATIONS, OPERATIONS_RESET, &out);
  EXPECT_NEAR(atom_distance(0, 1), 2.5, 1e-5);
}

} // namespace
