// The dispatcher, the mode switch, the menu table with its marking styles
// and commands, key routing and the redraw after a closed menu, without a
// window.
#include <gtest/gtest.h>

#include "edit/editor.h"
#include "text/platform.h"
#include "model/element_colours.h"
#include "model/elements.h"

#include <string>
#include <vector>

#include "edit/report.h"
#include "files/inp.h"
#include "model/model.h"
#include "shell/dialog.h"
#include "shell/dispatch.h"
#include "shell/menu.h"
#include "shell/column_drag.h"
#include "shell/page_view.h"
#include "text/font_metrics.h"
#include "text/page.h"
#include "text/status.h"
#include "view/render.h"
#include "view/selection.h"
#include "view/view.h"

namespace {

// Counts the calls made through the platform's structure-redisplay hook. SetUp points the hook
// here and zeroes the count, so tests can check how many redraws an action asked for without
// opening a window.
int g_redisplays;
void count_redisplay() { g_redisplays++; }

// Zn (central) and Fe potentials, four Fe atoms round a Zn, one group.
struct ShellFixture : ::testing::Test {
  // These hold the indices that potential_add, group_add and atom_add return. atoms[0] is the Zn
  // atom and atoms[1] to atoms[5] are the Fe atoms, in the order they are added.
  int zn = 0, fe = 0, group = 0;
  int atoms[6] = {};
  // Every global the shell reads is set back to its default first, so no test sees state left by
  // another. menu_table_init runs last because the potential and group menus are built from the
  // model and the editor's current choices as they stand at that moment.
  void SetUp() override {
    elements_load();
    model_reset();
    g_shell = ShellState{};
    g_editor = Editor{};
    // Sends redisplay requests to the counter instead of a window.
    g_platform.redisplay_structure = count_redisplay;
    g_report = ReportSettings{};
    g_redisplays = 0;
    for (int p = 0; p < kPageCount; p++) page_init(p);
    // Zn gets 1 as the last argument and Fe gets 0. The listing test shows Zn numbered 0 and Fe
    // numbered 1.
    zn = potential_add(30, "Zn", 1);
    fe = potential_add(26, "Fe", 0);
    group = group_add("site");
    // Only Zn and Fe1 join the group; the others pass group 0. Zn sits at the origin and the Fe
    // atoms sit 2 away along +x, +y, +z, -x and -y, so the mean z of the six atoms is 2/6 = 1/3.
    atoms[0] = atom_add(zn, 0, 0, 0, 1, "Zn", group);
    atoms[1] = atom_add(fe, 2, 0, 0, 2, "Fe1", group);
    atoms[2] = atom_add(fe, 0, 2, 0, 3, "Fe2", 0);
    atoms[3] = atom_add(fe, 0, 0, 2, 4, "Fe3", 0);
    atoms[4] = atom_add(fe, -2, 0, 0, 5, "Fe4", 0);
    atoms[5] = atom_add(fe, 0, -2, 0, 6, "Fe5", 0);
    // Atoms are renumbered before the menus are built, so the numbers the lists show are final.
    model_renumber_all();
    // Fe is current, so it starts out marked in the potential menus, and group 0 starts out as the
    // current group.
    g_editor.current_potential = fe;
    g_editor.current_group = 0;
    menu_table_init();
  }
  // The fixture's globals are reset here too, because the KeyRoutingTest and RedrawTimerTest tests
  // in this file read the same globals without this fixture.
  void TearDown() override {
    g_shell = ShellState{};
    g_editor = Editor{};
    model_reset();
  }
  // Fills g_editor.pick with the atom before calling dispatch, as a pick from the window would,
  // and passes the same atom as the last argument. Tests expect 1 back when the press is taken.
  int press(int button_event, int atom) {
    g_editor.pick = {atom, 1, atom, atom, -1, -1};
    return dispatch(-1, button_event, 0, 10, 10, atom);
  }
  // A release carries no atom (-1) and 1 as its third argument.
  int release(int event) { return dispatch(-1, event, 1, 10, 10, -1); }
  std::string status(int n) { return g_status.lines[n].text; }
};

TEST_F(ShellFixture, SettingsMenusShowTheirDefaultsMarked) {
  // Entries are 1-based. The current choice is shown in capitals and the others keep their table
  // spelling, as with "BALL AND STICK" and "Stick". Range menus mark the current value with stars.
  struct Case { int slot, entry; const char *shown; } cases[] = {
      {MENU_RENDER, 4, "BALL AND STICK"}, {MENU_RENDER, 3, "Stick"},
      {MENU_RESOLUTION, 2, "MEDIUM"},     {MENU_BACKGROUND, 1, "BLACK"},
      {MENU_SELECT_BONDS, 1, "ON"},       {MENU_OPERATIONS, 1, "LENGTH"},
      {MENU_MOVE, 2, "MOVE GROUP"},       {MENU_VECTOR, 1, "SHOW VECTOR"},
      {MENU_RESTRICT_RANGE, 3, "* 5 *"},  {MENU_NEAREST_PANEL, 3, "* 5 *"},
      {MENU_REPORT_VIEW, 3, "DISTANCES AND ANGLES"},
      {MENU_VIEW, 7, "Render"},           {MENU_EDIT, 17, "Check for Bonds"},
      {MENU_FILES, 10, "Quit Velmora"},
  };
  for (const Case &c : cases) EXPECT_STREQ(c.shown, menu_label_shown(c.slot, c.entry)) << c.slot;
  // Index 6 is the view menu's seventh entry, and it opens submenu 3.
  EXPECT_EQ(3, g_menus.slots[MENU_VIEW].entries[6].submenu);
}

// Four settings and the colour scheme move away from their defaults, then view entry 12 restores
// all of them. The check covers both the values and the marking of the labels.
TEST_F(ShellFixture, DefaultSettingsRestoresEverySettingsMenu) {
  MenuActions out;
  menu_choose(MENU_RENDER, 8, &out);       // SpaceFill
  menu_choose(MENU_BACKGROUND, 4, &out);   // White
  menu_choose(MENU_RESOLUTION, 4, &out);   // Very High
  menu_choose(MENU_SELECT_BONDS, 2, &out); // off
  EXPECT_EQ(RENDER_SPACEFILL, g_render.mode);
  EXPECT_EQ(1, g_render.bond_pick_off);
  // The chosen entry now shows in capitals, and the old default falls back to its table spelling.
  EXPECT_STREQ("SPACEFILL", menu_label_shown(MENU_RENDER, 8));
  EXPECT_STREQ("Ball and Stick", menu_label_shown(MENU_RENDER, 4));

  menu_choose(MENU_COLOURS, COLOURS_ENTRY_CPK, &out);
  menu_choose(MENU_VIEW, 12, &out);
  EXPECT_EQ(COLOURS_ELEMENT, colour_scheme_current());
  EXPECT_STREQ("ELEMENT (DEFAULT)", menu_label_shown(MENU_COLOURS, 1));
  EXPECT_EQ(RENDER_BALL_AND_STICK, g_render.mode);
  // These are the record values the defaults leave: background entry 1 is BLACK and resolution
  // MEDIUM gives 16 slices.
  EXPECT_EQ(1, g_view.record.background);
  EXPECT_EQ(16, g_view.record.slices);
  EXPECT_EQ(0, g_render.bond_pick_off);
  EXPECT_STREQ("BALL AND STICK", menu_label_shown(MENU_RENDER, 4));
  EXPECT_STREQ("SpaceFill", menu_label_shown(MENU_RENDER, 8));
  EXPECT_STREQ("BLACK", menu_label_shown(MENU_BACKGROUND, 1));
  EXPECT_STREQ("White", menu_label_shown(MENU_BACKGROUND, 4));
  EXPECT_STREQ("MEDIUM", menu_label_shown(MENU_RESOLUTION, 2));
  EXPECT_STREQ("ON", menu_label_shown(MENU_SELECT_BONDS, 1));
  // After the reset the render menu is flagged for relabelling.
  EXPECT_EQ(1, g_menus.slots[MENU_RENDER].relabel);
}

// "Colours" is the view menu's last entry; the entries before it keep
// their numbers, and its two entries switch the element colours.
TEST_F(ShellFixture, ColoursMenuSwitchesTheElementColours) {
  const MenuSlot &view = g_menus.slots[MENU_VIEW];
  // Entry constants are 1-based, hence the -1 when indexing.
  ASSERT_EQ(14, view.count);
  EXPECT_STREQ("Colours", view.entries[VIEW_COLOURS - 1].label);
  EXPECT_EQ(MENU_COLOURS, view.entries[VIEW_COLOURS - 1].submenu);
  EXPECT_STREQ("Redraw Everything", view.entries[VIEW_REDRAW_EVERYTHING - 1].label);
  EXPECT_STREQ("ELEMENT (DEFAULT)", menu_label_shown(MENU_COLOURS, 1));
  EXPECT_STREQ("CPK (Jmol)", menu_label_shown(MENU_COLOURS, 2));

  // Entry 7 is nitrogen. n is a reference, so it sees the colours change in place, and table_n
  // keeps the table colours to compare against after switching back.
  const ElementEntry &n = g_elements.entries[7];
  float table_n[3] = {n.red, n.green, n.blue};
  MenuActions out;
  menu_choose(MENU_COLOURS, COLOURS_ENTRY_CPK, &out);
  EXPECT_EQ(COLOURS_CPK, colour_scheme_current());
  EXPECT_STREQ("CPK (JMOL)", menu_label_shown(MENU_COLOURS, 2));
  EXPECT_STREQ("Element (default)", menu_label_shown(MENU_COLOURS, 1));
  EXPECT_LT(n.red, 0.3f); // nitrogen blue
  EXPECT_GT(n.blue, 0.9f);
  // Switching the scheme queues exactly one action, a redisplay.
  ASSERT_EQ(1, out.count);
  EXPECT_EQ(ACT_REDISPLAY, out.list[0].kind);
  menu_choose(MENU_COLOURS, COLOURS_ENTRY_ELEMENT, &out);
  EXPECT_EQ(table_n[0], n.red);
  EXPECT_EQ(table_n[1], n.green);
  EXPECT_EQ(table_n[2], n.blue);
}

// Each entry of the render menu draws in the mode its label names.
TEST_F(ShellFixture, RenderEntriesSetTheModeTheyName) {
  struct Case { const char *label; RenderMode mode; } cases[] = {
      {"WireFrame", RENDER_WIREFRAME}, {"Bold WireFrame", RENDER_BOLD_WIREFRAME},
      {"Stick", RENDER_STICK}, {"Ball and Stick", RENDER_BALL_AND_STICK},
      {"Thin Stick", RENDER_THIN_STICK}, {"Thin Ball and Stick", RENDER_THIN_BALL_AND_STICK},
      {"Atoms", RENDER_ATOMS}, {"SpaceFill", RENDER_SPACEFILL},
  };
  const MenuSlot &menu = g_menus.slots[MENU_RENDER];
  ASSERT_EQ(8, menu.count);
  for (const Case &c : cases) {
    int entry = 0;
    // The entry is found by its label rather than by an assumed position. It is stored as k + 1
    // because menu_choose takes 1-based entries.
    for (int k = 0; k < menu.count; k++)
      if (std::string(menu.entries[k].label) == c.label) entry = k + 1;
    ASSERT_GT(entry, 0) << c.label;
    MenuActions out;
    menu_choose(MENU_RENDER, entry, &out);
    EXPECT_EQ(c.mode, g_render.mode) << c.label;
    ASSERT_EQ(1, out.count);
    EXPECT_EQ(ACT_REDISPLAY, out.list[0].kind);
  }
}

TEST_F(ShellFixture, PotentialListsNumberFromTheCentralPotential) {
  const MenuSlot &list = g_menus.slots[MENU_POTENTIALS];
  ASSERT_EQ(2, list.count);
  // Names are padded with two spaces on each side, except the current potential, which is wrapped
  // in stars instead. The delete list uses the same marking.
  EXPECT_STREQ("  0 : Zn  ", list.entries[0].shown);
  EXPECT_STREQ("*1 : Fe*", list.entries[1].shown);
  EXPECT_STREQ("*1 : Fe*", menu_label_shown(MENU_POTENTIALS_DELETE, 2));

  // A null action list is accepted.
  menu_choose(MENU_POTENTIALS, 1, nullptr); // Zn becomes current
  EXPECT_EQ(zn, g_editor.current_potential);
  EXPECT_STREQ("*0 : Zn*", menu_label_shown(MENU_POTENTIALS, 1));
  EXPECT_STREQ("  1 : Fe  ", menu_label_shown(MENU_POTENTIALS_DELETE, 2));
  EXPECT_NE(std::string::npos, status(1).find("Potential = 0 : Zn"));

  // The current potential cannot be deleted from the list.
  menu_choose(MENU_POTENTIALS_DELETE, 1, nullptr);
  EXPECT_EQ(0, g_model.potentials.items[zn].hidden);
}

// A successful "Delete Potential" renumbers by use: deleted atoms and
// potentials, and potentials no written atom uses, leave the FEFF text.
TEST_F(ShellFixture, DeletePotentialRenumbersByUse) {
  // O is used by the atom O1. S is used by no atom, so it should get no number. O1 and atoms[5]
  // are then deleted, and the menus are rebuilt so O appears in the delete list, found below by
  // its value.
  int o = potential_add(8, "O", 0);
  int unused = potential_add(16, "S", 0);
  int ox = atom_add(o, 3, 3, 3, 7, "O1", 0);
  model_renumber_all();
  ASSERT_EQ(1, atom_delete(ox));
  ASSERT_EQ(1, atom_delete(atoms[5]));
  model_renumber_visible();
  rebuild_potential_menus();
  const MenuSlot &list = g_menus.slots[MENU_POTENTIALS_DELETE];
  int entry = 0;
  for (int i = 0; i < list.count; i++)
    if (list.entries[i].value == o) entry = i + 1;
  ASSERT_GT(entry, 0);
  menu_choose(MENU_POTENTIALS_DELETE, entry, nullptr);
  // The deleted potential and the unused S both lose their numbers (-1), and each deleted atom
  // loses its sequence number.
  EXPECT_EQ(1, g_model.potentials.items[o].hidden);
  EXPECT_EQ(-1, g_model.potentials.items[o].ipot);
  EXPECT_EQ(-1, g_model.potentials.items[o].ipot_all);
  EXPECT_EQ(-1, g_model.potentials.items[unused].ipot);
  EXPECT_EQ(-1, g_model.atoms.items[ox].seq);
  EXPECT_EQ(-1, g_model.atoms.items[atoms[5]].seq);
  std::vector<std::string> potentials, atom_lines;
  // Lines are sorted by the data1 tag of the input page: 5 is collected as a potential line and 1
  // as an atom line.
  for (int i = 0; i < page_line_count(kInpPage); i++) {
    int kind = page_line_data(kInpPage, i).data1;
    if (kind == 5) potentials.push_back(page_line_text(kInpPage, i));
    if (kind == 1) atom_lines.push_back(page_line_text(kInpPage, i));
  }
  EXPECT_EQ((std::vector<std::string>{"    0    30 Zn", "    1    26 Fe"}), potentials);
  // Seven atoms were added and two deleted, leaving Zn and Fe1 to Fe4: five lines.
  EXPECT_EQ(5u, atom_lines.size());
}

TEST_F(ShellFixture, GroupListsShowTheCurrentGroupInCapitals) {
  // Ring takes Fe2, so the rebuilt lists hold NONE, site and ring. Names show in lower case except
  // the current group, in capitals. The delete list has no NONE entry, so it holds 2.
  int other = group_add("Ring");
  atom_set_group(atoms[2], other);
  model_renumber_all();
  rebuild_group_menus();
  const MenuSlot &current = g_menus.slots[MENU_GROUPS];
  ASSERT_EQ(3, current.count);
  EXPECT_STREQ("NONE", current.entries[0].shown);
  EXPECT_STREQ("site", current.entries[1].shown);
  EXPECT_STREQ("ring", current.entries[2].shown);
  ASSERT_EQ(2, g_menus.slots[MENU_GROUPS_DELETE].count);

  menu_choose(MENU_GROUPS, 3, nullptr);
  EXPECT_EQ(other, g_editor.current_group);
  EXPECT_STREQ("none", menu_label_shown(MENU_GROUPS, 1));
  EXPECT_STREQ("RING", menu_label_shown(MENU_GROUPS, 3));
  EXPECT_STREQ("RING", menu_label_shown(MENU_GROUPS_DELETE_ATOMS, 2));
  EXPECT_NE(std::string::npos, status(1).find("Group = Ring"));

  // Deleting the current group makes group 0 current again.
  menu_choose(MENU_GROUPS_DELETE, 2, nullptr);
  EXPECT_EQ(0, g_editor.current_group);
}

TEST_F(ShellFixture, OperationsMenuSwitchesModeAndNamesTheButton) {
  // Without picks the operation cannot start: back to "Select Atoms".
  MenuActions none;
  // Rock is recorded as the operation, but with no picks the mode stays at select.
  menu_choose(MENU_OPERATIONS, 2, &none); // Rock
  EXPECT_EQ(MODE_ROCK, g_editor.op_mode);
  EXPECT_EQ(MODE_SELECT, g_editor.mode);
  // With three picks it takes over.
  for (int k = 0; k < 3; k++) {
    // Three right-click picks are enough for Rock to take over.
    press(EV_PRESS_RIGHT, atoms[k]);
    release(EV_RELEASE_RIGHT);
  }
  MenuActions out;
  menu_choose(MENU_OPERATIONS, 2, &out); // Rock
  EXPECT_EQ(MODE_ROCK, g_editor.mode);
  EXPECT_STREQ("ROCK", menu_label_shown(MENU_OPERATIONS, 2));
  EXPECT_STREQ("Length", menu_label_shown(MENU_OPERATIONS, 1));
  ASSERT_GE(out.count, 1);
  EXPECT_EQ(ACT_OPERATION_LABEL, out.list[0].kind);
  // The action carries the chosen entry number, 2.
  EXPECT_EQ(2, out.list[0].value);
  EXPECT_NE(std::string::npos, status(1).find("Rock Atoms"));

  // "Reset to Start" puts moved atoms back and writes the input page anew.
  rebuild_input_page();
  int lines = page_line_count(1);
  ASSERT_GT(lines, 10);
  g_model.atoms.items[atoms[1]].pos = {9, 9, 9};
  MenuActions reset;
  menu_choose(MENU_OPERATIONS, OPERATIONS_RESET, &reset);
  EXPECT_FLOAT_EQ(2.0f, g_model.atoms.items[atoms[1]].pos.x);
  EXPECT_EQ(ACT_REDISPLAY, reset.list[0].kind);
  EXPECT_EQ(lines, page_line_count(1));

  // Move entry 1 clears move_group (entry 2, MOVE GROUP, is the default). Vector entry 2 clears
  // show_vector.
  menu_choose(MENU_MOVE, 1, nullptr);
  EXPECT_EQ(0, g_editor.move_group);
  menu_choose(MENU_VECTOR, 2, nullptr);
  EXPECT_EQ(0, g_editor.show_vector);
}

TEST_F(ShellFixture, RightClicksPickUpToFourAndAFifthOnlyWhileHeld) {
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(1, press(EV_PRESS_RIGHT, atoms[k]));
    release(EV_RELEASE_RIGHT);
  }
  EXPECT_EQ(4, g_editor.selection.count);
  EXPECT_EQ(0, g_render.selection_colour);

  // A fifth press shows the atom as picked only while the button is down. The release drops it and
  // keeps the first four in their order.
  press(EV_PRESS_RIGHT, atoms[4]);
  EXPECT_EQ(1, atom_selected(g_editor.selection, atoms[4]));
  release(EV_RELEASE_RIGHT);
  EXPECT_EQ(4, g_editor.selection.count);
  EXPECT_EQ(0, atom_selected(g_editor.selection, atoms[4]));
  for (int k = 0; k < 4; k++) EXPECT_EQ(atoms[k], g_editor.selection.picks[k]);

  // The "Select Atoms" button pressed again clears the picks.
  set_mode(MODE_SELECT);
  EXPECT_EQ(0, g_editor.selection.count);
  EXPECT_EQ(0, atom_selected(g_editor.selection, atoms[0]));
  EXPECT_EQ(1, g_render.selection_colour);
  EXPECT_GE(g_redisplays, 1);
}

TEST_F(ShellFixture, LeftClickShowsAPickOnlyWhileHeld) {
  press(EV_PRESS_RIGHT, atoms[0]);
  release(EV_RELEASE_RIGHT);
  EXPECT_EQ(1, press(EV_PRESS_LEFT, atoms[1]));
  EXPECT_EQ(2, g_editor.selection.count);
  EXPECT_NE(std::string::npos, status(2).find("Distance ATOM"));
  EXPECT_EQ(1, release(EV_RELEASE_LEFT));
  EXPECT_EQ(1, g_editor.selection.count);
  EXPECT_EQ(0, atom_selected(g_editor.selection, atoms[1]));
  EXPECT_NE(std::string::npos, status(2).find("ATOM Zn"));

  // Pressing an atom already picked shows it unpicked while held.
  press(EV_PRESS_LEFT, atoms[0]);
  EXPECT_EQ(0, atom_selected(g_editor.selection, atoms[0]));
  release(EV_RELEASE_LEFT);
  EXPECT_EQ(1, atom_selected(g_editor.selection, atoms[0]));
  EXPECT_EQ(1, g_editor.selection.count);

  // Empty space and drags leave the picks alone and do not grab the drag.
  EXPECT_EQ(0, dispatch(-1, EV_PRESS_EMPTY_LEFT, 0, 5, 5, -1));
  EXPECT_EQ(0, dispatch(-1, EV_DRAG_LEFT, 99, 6, 6, -1));
  EXPECT_EQ(1, g_editor.selection.count);
}

TEST_F(ShellFixture, HeldInputLineLightsUpItsAtomUntilReleased) {
  press(EV_PRESS_RIGHT, atoms[0]);
  release(EV_RELEASE_RIGHT);
  page_init(1);
  // Only "atom line" is tagged with atoms[3]. The defaults go back to 0 so that "other" is
  // untagged.
  page_add_line(1, "header");
  page_set_data_defaults(1, 1, atoms[3]);
  page_add_line(1, "atom line");
  page_set_data_defaults(1, 0, 0);
  page_add_line(1, "other");

  // The first argument is the line index. The last is 1 while the line is held and 0 when it is
  // let go. Each call on the tagged line asks for one redisplay.
  on_listing_line(2, 1, 1); // an untagged line does nothing
  EXPECT_EQ(0, g_redisplays);
  on_listing_line(1, 1, 1);
  EXPECT_EQ(1, atom_selected(g_editor.selection, atoms[3]));
  EXPECT_NE(std::string::npos, status(2).find("ATOM Fe"));
  EXPECT_EQ(1, g_redisplays);
  on_listing_line(1, 1, 0);
  EXPECT_EQ(0, atom_selected(g_editor.selection, atoms[3]));
  EXPECT_EQ(1, atom_selected(g_editor.selection, atoms[0])); // the pick is marked again
  EXPECT_EQ(2, g_redisplays);
}

TEST_F(ShellFixture, ModeSwitchRewritesTheModeLine) {
  set_mode(MODE_ADD_BONDS);
  EXPECT_EQ(MODE_ADD_BONDS, g_editor.mode);
  EXPECT_EQ(0u, status(1).find("Add Bonds"));
  // Neither 0 nor 17 is a mode, so the mode stays at Add Bonds.
  set_mode(0);  // not a mode
  set_mode(17);
  EXPECT_EQ(MODE_ADD_BONDS, g_editor.mode);
  MenuActions out;
  // Menu entries switch modes too: Edit entry 1, View entry 4 and Restrict entry 1.
  menu_choose(MENU_EDIT, 1, &out);
  EXPECT_EQ(MODE_ADD_ATOMS, g_editor.mode);
  menu_choose(MENU_VIEW, 4, &out);
  EXPECT_EQ(MODE_CENTER_ON_ATOM, g_editor.mode);
  menu_choose(MENU_RESTRICT, 1, &out);
  EXPECT_EQ(MODE_RESTRICT_TO_ATOM, g_editor.mode);
}

// "Center on Molecule": the mean of the visible atoms moves to the origin,
// reference positions alike, and the input page shows the new coordinates.
TEST_F(ShellFixture, CenterOnMoleculeMovesTheVisibleMeanToTheOrigin) {
  // Every x is shifted by 3, so the mean x becomes 3 before centring.
  for (int i = 0; i < 6; i++) {
    g_model.atoms.items[atoms[i]].pos.x += 3.0f;
    g_model.atoms.items[atoms[i]].ref_pos.x += 3.0f;
  }
  MenuActions out;
  menu_choose(MENU_VIEW, 5, &out);
  double mean_x = 0;
  for (int i = 0; i < 6; i++) mean_x += g_model.atoms.items[atoms[i]].pos.x / 6.0;
  EXPECT_NEAR(mean_x, 0.0, 1e-6);
  // Reference positions are moved back alike, so Fe1's reference x is 2 again.
  EXPECT_FLOAT_EQ(g_model.atoms.items[atoms[1]].ref_pos.x, 2.0f);
  // The input line tagged with atoms[1] should start with its new coordinates. Fe1 is at (2, 0,
  // 0), the mean of x and y is 0 and the mean of z is 1/3, so its z becomes -0.33333. rfind with
  // position 0 checks that prefix.
  int line = page_find_line(kInpPage, 0, 1, atoms[1]);
  ASSERT_GE(line, 0);
  EXPECT_EQ(std::string(page_line_text(kInpPage, line)).rfind("   2.00000    0.00000   -0.33333", 0), 0u); // z mean was 1/3
}

TEST_F(ShellFixture, ReportMenusMarkTogetherAndSetTheLimits) {
  // Panel entry 4 sets info_kind to 1, and the paired view menu marks the same entry. The
  // nearest-atom menus are paired the same way.
  menu_choose(MENU_REPORT_PANEL, 4, nullptr);
  EXPECT_EQ(1, g_report.info_kind);
  EXPECT_STREQ("NEAREST ATOMS", menu_label_shown(MENU_REPORT_VIEW, 4));
  EXPECT_STREQ("Distances and Angles", menu_label_shown(MENU_REPORT_VIEW, 3));
  menu_choose(MENU_NEAREST_VIEW, 1, nullptr);
  EXPECT_DOUBLE_EQ(3.0, g_report.nearest_limit);
  EXPECT_STREQ("* 3 *", menu_label_shown(MENU_NEAREST_PANEL, 1));
  EXPECT_STREQ("5", menu_label_shown(MENU_NEAREST_PANEL, 3));
  // Restrict-range entry 14 sets a range of 16.
  menu_choose(MENU_RESTRICT_RANGE, 14, nullptr);
  EXPECT_DOUBLE_EQ(16.0, g_editor.restrict_range);
}

TEST(KeyRoutingTest, FocusChoosesThePage) {
  // Each panel and plot flag chooses the page that keys scroll. With no panel (-1), a plot flag of
  // 1 picks the FEFF output page and 0 picks the input page.
  struct Case { int panel, plot, page; } cases[] = {
      {PANEL_INFO_COLUMN, 0, PAGE_INFO},         {PANEL_PLOT_COLUMN, 0, PAGE_FEFF_OUTPUT},
      {PANEL_PLOT_TOP, 0, PAGE_FEFF_OUTPUT},     {PANEL_PLOT_BOTTOM, 0, PAGE_FEFF_OUTPUT},
      {-1, 1, PAGE_FEFF_OUTPUT},                 {-1, 0, PAGE_INPUT},
      {PANEL_STRUCTURE_TOP, 0, PAGE_INPUT},      {PANEL_STRUCTURE_BOTTOM, 0, PAGE_INPUT},
      {PANEL_INPUT_COLUMN, 0, PAGE_INPUT},
  };
  for (const Case &c : cases) EXPECT_EQ(c.page, key_scroll_page(c.panel, c.plot)) << c.panel;
}

TEST(KeyRoutingTest, DialogTakesKeysButPagesStillScroll) {
  page_init(1);
  for (int k = 0; k < 100; k++) page_add_line(1, "line");
  // The page is given 100 lines so that it can scroll.
  page_view_setup(1, 5, 8, 17, 1, 16, nullptr);
  page_view_set_height(1, 17 + 17 * 16); // 18 visible rows
  page_refresh(1);
  g_widgets = WidgetTable{};
  static const char *labels[] = {"Name"};
  char values[80] = "ab";
  DialogRequest request;
  request.kind = DIALOG_FORM;
  dialog_request_title(&request, "T");
  dialog_request_fields(&request, 1, values, labels, labels);
  request.parent = 1;
  // A one-field form holding "ab" is open, with page 1 as its parent.
  ASSERT_EQ(1, dialog_prepare(request));
  shell_key(-10, -1, 0);  // End goes to the dialog
  // End moves the field cursor to 2, the length of "ab", and the page stays where it was.
  EXPECT_EQ(2, g_widgets.dialog.cursor);
  EXPECT_EQ(0, g_pages.pages[1].first);
  shell_key(-12, -1, 0);  // Page Down scrolls the FEFF input page
  // Page Down still reaches the page and moves its first line from 0 to 16.
  EXPECT_EQ(16, g_pages.pages[1].first);
  dialog_close();
  // With the dialog closed, key -2 moves page 1 on by one line, from 16 to 17.
  shell_key(-2, -1, 0);
  EXPECT_EQ(17, g_pages.pages[1].first);
  g_widgets = WidgetTable{};
  page_init(1);
}

TEST(RedrawTimerTest, StructureRedrawnOnceSomeTimeAfterAMenuCloses) {
  // This test uses no fixture, so it resets the globals itself.
  g_shell = ShellState{};
    g_editor = Editor{};
  EXPECT_EQ(0, redraw_timer_tick(1e12)); // no menu was closed
  on_menu_status(1);
  on_menu_status(0);
  EXPECT_EQ(0, redraw_timer_tick(1e12)); // not armed before the first redraw
  note_redraw(0);
  // note_redraw arms the timer. It fires only once more than 400 ms have passed since timer_ms,
  // then stays quiet until a menu closes again.
  double t = g_shell.timer_ms;
  EXPECT_EQ(0, redraw_timer_tick(t + 400));
  EXPECT_EQ(2, redraw_timer_tick(t + 401)); // buttons too: a full redraw was pending
  EXPECT_EQ(0, redraw_timer_tick(t + 900));
  on_menu_status(0);
  note_redraw(0);
  // After a second menu close and redraw, the tick returns 1 rather than 2.
  EXPECT_EQ(1, redraw_timer_tick(g_shell.timer_ms + 401));
  g_shell = ShellState{};
    g_editor = Editor{};
}

} // namespace
