// The menu commands that change the model (edit/commands.h): each is one
// undo step that undo takes back whole, returns what the shell does after,
// and records no step when there is nothing to do. And the menu table:
// every entry that runs something names its command.
#include "edit/commands.h"

#include <cstring>
#include <functional>

#include "edit/editor.h"
#include "edit_fixture.h"
#include "shell/menu.h"

namespace {

// examples/zn_imidazole.inp: potentials 1 Zn (central), 2 N, 3 C, 4 H;
// groups 1-4 HIS_1..HIS_4.
constexpr int kZn = 1, kN = 2, kC = 3, kH = 4;


bool deleted(int hidden, int reason) { return hidden == 1 && reason == 0; }

class CommandsTest : public ::testing::Test {
protected:
  void SetUp() override {
    load_example();
    g_editor = Editor{};
    menu_table_init();
  }
};

TEST_F(CommandsTest, EachCommandIsOneUndoStepWithItsOutcome) {
  struct Case {
    const char *undo_name;
    int current_potential;
    int mode;
    std::function<void()> setup;
    std::function<EditOutcome()> run;
    std::function<bool()> changed;
    int menus, mode_status, redraw, mode_request;
  };
  auto none = [] {};
  // A potential no atom uses (a used one cannot be deleted).
  static int unused = 0;
  auto add_unused = [] { unused = potential_add(16, "S", 0); };
  const Case cases[] = {
      {"Undo Change Potential Element", kC, MODE_SELECT, none, [] { return command_change_potential_element(16); },
       [] { return g_model.potentials.items[kC].element == 16; }, EDIT_MENUS_POTENTIALS, 1, 0, MODE_REQUEST_NONE},
      {"Undo Delete Potential", kZn, MODE_SELECT, add_unused, [] { return command_delete_potential(unused); },
       [] {
         const Potential &p = g_model.potentials.items[unused];
         return deleted(p.hidden, p.hide_reason);
       },
       EDIT_MENUS_POTENTIALS, 1, 0, MODE_REQUEST_NONE},
      // The new central potential becomes the first listed, and current.
      {"Undo Make Potential Zero", kN, MODE_SELECT, none, [] { return command_make_potential_zero(); },
       [] { return g_model.potentials.items[kN].central && g_model.potentials.items[kN].ipot_all == 0; },
       EDIT_MENUS_POTENTIALS, 1, 0, MODE_REQUEST_NONE},
      {"Undo Delete Group", kZn, MODE_SELECT, none, [] { return command_delete_group(2); },
       [] {
         const Group &g = g_model.groups.items[2];
         const Atom &a = g_model.atoms.items[10];
         return deleted(g.hidden, g.hide_reason) && !deleted(a.hidden, a.hide_reason);
       },
       EDIT_MENUS_GROUPS, 0, 0, MODE_REQUEST_NONE},
      // An operation may be moving the deleted atoms: back to "Select Atoms".
      {"Undo Delete Group/Atoms", kZn, MODE_LENGTH, none, [] { return command_delete_group_and_atoms(1, MODE_LENGTH); },
       [] {
         const Atom &a = g_model.atoms.items[4];
         return deleted(a.hidden, a.hide_reason) && g_editor.selection.count == 0;
       },
       EDIT_MENUS_POTENTIALS | EDIT_MENUS_GROUPS, 1, 1, MODE_REQUEST_SELECT},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.undo_name);
    load_example();
    g_editor.current_potential = c.current_potential;
    c.setup();
    compose_input_page();
    pick_atoms({0, 1});
    std::vector<std::string> before = page_text(PAGE_INPUT);
    EditOutcome out = c.run();
    EXPECT_TRUE(c.changed());
    EXPECT_EQ(undo_count(), 1);
    EXPECT_STREQ(undo_next_name(), c.undo_name);
    EXPECT_EQ(out.input_changed, 1);
    EXPECT_EQ(out.menus_changed, c.menus);
    EXPECT_EQ(out.mode_status, c.mode_status);
    EXPECT_EQ(out.redraw, c.redraw);
    EXPECT_EQ(out.mode_request, c.mode_request);
    EditOutcome undone;
    ASSERT_EQ(undo_step(c.mode, &undone), 1);
    compose_input_page();
    EXPECT_EQ(page_text(PAGE_INPUT), before);
  }
}

TEST_F(CommandsTest, NothingToDoRecordsNoStep) {
  const std::function<EditOutcome()> idle[] = {
      [] { return command_delete_potential(kH); }, // its atoms use it
      [] { return command_change_potential_element(0); },
      [] { return command_change_potential_element(kElementCount); },
      [] { return command_delete_potential(g_editor.current_potential); }, // the current one stays
      [] { return command_delete_potential(0); },
      [] { return command_delete_group(0); },
      [] { return command_delete_group_and_atoms(0, MODE_SELECT); },
      [] {
        g_editor.current_potential = 0;
        return command_make_potential_zero();
      },
  };
  std::vector<std::string> before = page_text(PAGE_INPUT);
  for (const auto &run : idle) {
    EditOutcome out = run();
    EXPECT_EQ(out.input_changed, 0);
    EXPECT_EQ(out.menus_changed, 0);
    EXPECT_EQ(undo_count(), 0);
  }
  compose_input_page();
  EXPECT_EQ(page_text(PAGE_INPUT), before);
}

// Every entry that runs something has a named command; separators and the
// entries that open a sub-menu have none.
TEST_F(CommandsTest, EveryCommandEntryOfTheMenuTableNamesItsCommand) {
  for (int slot = 0; slot < kMenuSlotCount; slot++) {
    const MenuSlot &m = g_menus.slots[slot];
    if (!m.used || slot == MENU_ELEMENTS) continue;
    for (int k = 0; k < m.count; k++) {
      const MenuEntry &e = m.entries[k];
      bool runs = e.submenu < 0 && std::strcmp(e.label, " ") != 0;
      EXPECT_EQ(menu_command_name(slot, k + 1)[0] != '\0', runs) << slot << " " << k + 1 << " " << e.label;
    }
  }
  struct Named {
    int slot, entry;
    const char *name;
  } named[] = {
      {MENU_OPERATIONS, OPERATIONS_SET_VALUE, "set_value"},
      {MENU_OPERATIONS, OPERATIONS_RESET, "reset_to_start"},
      {MENU_POTENTIAL, POTENTIAL_MAKE_ZERO, "make_potential_zero"},
      {MENU_FEFF, INP_EDIT_HEADER, "edit_header"},
      {MENU_FILES, FILES_QUIT, "quit"},
      {MENU_OPERATIONS, OPERATIONS_MOVE, ""}, // opens the "Move" sub-menu
      {MENU_FILES, 5, ""},                    // a separator
      {MENU_VIEW, 99, ""},                    // no such entry
  };
  for (const Named &n : named) EXPECT_STREQ(menu_command_name(n.slot, n.entry), n.name) << n.slot << " " << n.entry;
}

// The menu runs the same command: "Delete Group/Atoms" of HIS_2 through the
// table is the command's one step.
TEST_F(CommandsTest, TheMenuEntryRunsTheCommand) {
  const MenuSlot &list = g_menus.slots[MENU_GROUPS_DELETE_ATOMS];
  int entry = 0;
  for (int k = 0; k < list.count; k++)
    if (list.entries[k].value == 2) entry = k + 1;
  ASSERT_GT(entry, 0);
  MenuActions out;
  menu_choose(MENU_GROUPS_DELETE_ATOMS, entry, &out);
  EXPECT_STREQ(undo_next_name(), "Undo Delete Group/Atoms");
  EXPECT_TRUE(deleted(g_model.atoms.items[10].hidden, g_model.atoms.items[10].hide_reason));
  ASSERT_EQ(out.count, 1);
  EXPECT_EQ(out.list[0].kind, ACT_REDISPLAY);
}

} // namespace
