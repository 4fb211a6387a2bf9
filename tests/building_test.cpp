// Building operations on the zinc-imidazole example: right clicks in modes
// 9-16, the atom placed under the mouse, and the one-shot commands.
#include "edit/building.h"

#include <cmath>

#include "edit/editor.h"
#include "edit_fixture.h"

namespace {

class BuildingTest : public ::testing::Test {
protected:
  void SetUp() override { load_example(); }
  EditOutcome right_click(int mode, int atom, int x = 300, int y = 200) {
    EditOutcome out;
    set_pick_kind(atom >= 0 ? 1 : 0);
    building_event(mode, atom >= 0 ? EV_PRESS_RIGHT : EV_PRESS_EMPTY_RIGHT, 0, x, y, atom, &out);
    building_event(mode, EV_RELEASE_RIGHT, 1, x, y, -1, &out);
    apply_outcome(out);
    return out;
  }
  EditOutcome right_click_bond(int mode, int bond) {
    EditOutcome out;
    set_pick_kind(2);
    building_event(mode, EV_PRESS_RIGHT, 0, 1, 1, bond, &out);
    building_event(mode, EV_RELEASE_RIGHT, 1, 1, 1, -1, &out);
    apply_outcome(out);
    return out;
  }
  void left_click(int mode, int atom) {
    EditOutcome out;
    set_pick_kind(1);
    building_event(mode, EV_PRESS_LEFT, 0, 1, 1, atom, &out);
    building_event(mode, EV_RELEASE_LEFT, 1, 1, 1, -1, &out);
    apply_outcome(out);
  }
  int potential_of_element(int z) {
    for (int p = 1; p < g_model.potentials.count; p++)
      if (g_model.potentials.items[p].element == z) return p;
    return -1;
  }
  std::vector<Vec3> positions() {
    std::vector<Vec3> out;
    for (int a = 0; a < g_model.atoms.count; a++) out.push_back(atom_pos(a));
    return out;
  }
};

// Window position and eye depth of a model point, as the structure window
// draws it: rotation, shift, look-at camera, 40 degree perspective.
struct Projected {
  double x, y, depth;
};
Projected project(Vec3 p) {
  ViewMatrix m = quat_to_matrix(g_view.rotation); // handed to GL column by column
  Vec3 w = {m.m[0][0] * p.x + m.m[1][0] * p.y + m.m[2][0] * p.z + g_view.tx,
            m.m[0][1] * p.x + m.m[1][1] * p.y + m.m[2][1] * p.z + g_view.ty,
            m.m[0][2] * p.x + m.m[1][2] * p.y + m.m[2][2] * p.z + g_view.tz + g_view.z0};
  Vec3 eye = {0, 0, 20}, f = vec_normalize({-1.5, 0, -20});
  Vec3 s = vec_normalize(vec_cross(f, {0, 1, 0})), u = vec_cross(s, f);
  Vec3 d = vec_sub(w, eye);
  double ex = vec_dot(s, d), ey = vec_dot(u, d), ez = -vec_dot(f, d);
  const ViewRecord &r = g_view.record;
  double t = std::tan(20.0 / 57.29577951308232);
  double nx = (ex / -ez) / (t * r.aspect), ny = (ey / -ez) / t;
  return {r.lo + (nx + 1) / 2 * r.aw, g_view.window_h - (r.bb + (ny + 1) / 2 * r.ah), -ez};
}

} // namespace

// "Add Atoms" in a view turned by 90 degrees about the screen normal (and
// panned and zoomed): the new atom lies under the mouse at the anchor's
// depth, bonded to it, labelled with the current potential's element; the
// anchor stays picked for the next atom until a left click withdraws it.
TEST_F(BuildingTest, AddAtomsPutsTheAtomUnderTheMouse) {
  g_view.rotation = quat_from_axis_angle({0, 0, 1}, (float)(kPi / 2));
  g_view.tx = 0.7f;
  g_view.ty = -0.4f;
  g_view.tz = 1.5f;
  g_view.z0 = 3.0f;
  int nitrogen = potential_of_element(7);
  g_editor.current_potential = nitrogen;
  g_editor.current_group = 2;
  const int anchor = 1;
  right_click(MODE_ADD_ATOMS, anchor);
  ASSERT_EQ(g_editor.selection.count, 1);
  ASSERT_EQ(g_editor.selection.picks[0], anchor);

  Projected a = project(atom_pos(anchor));
  struct Mouse {
    int dx, dy;
  } moves[] = {{60, 0}, {0, -45}, {-30, 25}};
  int atoms = g_model.atoms.count, bonds = g_model.bonds.count;
  for (const Mouse &m : moves) {
    int x = (int)std::lround(a.x) + m.dx, y = (int)std::lround(a.y) + m.dy;
    EditOutcome out;
    EXPECT_EQ(building_event(MODE_ADD_ATOMS, EV_PRESS_EMPTY_RIGHT, 0, x, y, -1, &out), 1);
    building_event(MODE_ADD_ATOMS, EV_RELEASE_RIGHT, 1, x, y, -1, &out);
    apply_outcome(out);
    ASSERT_EQ(g_model.atoms.count, atoms + 1);
    int added = atoms++;
    Projected p = project(atom_pos(added));
    EXPECT_NEAR(p.x, x, 1e-3);
    EXPECT_NEAR(p.y, y, 1e-3);
    EXPECT_NEAR(p.depth, a.depth, 1e-4);
    const Atom &r = g_model.atoms.items[added];
    EXPECT_STREQ(r.label, "N");
    EXPECT_EQ(r.potential, nitrogen);
    EXPECT_EQ(r.group, 2);
    EXPECT_GE(r.seq, 0);
    EXPECT_EQ(g_model.bonds.count, ++bonds);
    EXPECT_GE(bond_find(anchor, added, 1), 0);
    EXPECT_NE(page_find_line(PAGE_INPUT, 0, TAG_ATOM, added), -1);
    EXPECT_EQ(g_editor.selection.count, 1);
  }
  left_click(MODE_ADD_ATOMS, anchor);
  EXPECT_EQ(g_editor.selection.count, 0);
  // Without exactly one pick a right press on empty space only clears.
  EditOutcome out;
  building_event(MODE_ADD_ATOMS, EV_PRESS_EMPTY_RIGHT, 0, 10, 10, -1, &out);
  EXPECT_EQ(g_model.atoms.count, atoms);
}

TEST_F(BuildingTest, AddBonds) {
  // A new bond, then no second one between the same atoms.
  int bonds = g_model.bonds.count;
  right_click(MODE_ADD_BONDS, 0);
  EXPECT_EQ(g_editor.selection.count, 1); // waits for the second atom
  EditOutcome out = right_click(MODE_ADD_BONDS, 2);
  EXPECT_EQ(out.mode_request, 2);
  EXPECT_EQ(out.input_changed, 1);
  ASSERT_EQ(g_model.bonds.count, bonds + 1);
  int made = bonds;
  EXPECT_GE(g_model.bonds.items[made].seq, 0);
  EXPECT_NE(page_find_line(PAGE_INPUT, 0, TAG_BOND, made), -1);
  report_selection_change(selection_clear(g_editor.selection)); // what entering the mode again does
  right_click(MODE_ADD_BONDS, 2);
  right_click(MODE_ADD_BONDS, 0);
  EXPECT_EQ(g_model.bonds.count, bonds + 1);

  // A bond hidden by a restriction is shown again, not doubled.
  report_selection_change(selection_clear(g_editor.selection));
  g_model.bonds.items[made].hidden = 1;
  g_model.bonds.items[made].hide_reason = 1;
  right_click(MODE_ADD_BONDS, 0);
  right_click(MODE_ADD_BONDS, 2);
  EXPECT_EQ(g_model.bonds.count, bonds + 1);
  EXPECT_EQ(g_model.bonds.items[made].hidden, 0);
  EXPECT_EQ(g_model.bonds.items[made].hide_reason, 2);

  // A deleted one is not: a new bond is made.
  report_selection_change(selection_clear(g_editor.selection));
  bond_delete(made);
  right_click(MODE_ADD_BONDS, 0);
  right_click(MODE_ADD_BONDS, 2);
  EXPECT_EQ(g_model.bonds.count, bonds + 2);
}

TEST_F(BuildingTest, DeleteAtomsAndBonds) {
  std::vector<std::string> before = page_text(PAGE_INPUT);
  left_click(MODE_DELETE, 5);
  EXPECT_EQ(g_model.atoms.items[5].hidden, 0); // a left click deletes nothing
  EXPECT_EQ(page_text(PAGE_INPUT), before);

  EditOutcome out = right_click(MODE_DELETE, 5);
  EXPECT_EQ(out.menus_changed, EDIT_MENUS_POTENTIALS | EDIT_MENUS_GROUPS);
  EXPECT_EQ(out.mode_status, 1);
  EXPECT_EQ(g_model.atoms.items[5].hidden, 1);
  EXPECT_EQ(page_find_line(PAGE_INPUT, 0, TAG_ATOM, 5), -1);
  int bonds_of_5[40];
  EXPECT_EQ(bonds_of_atom(5, bonds_of_5, 40, 0), 0);
  EXPECT_EQ(g_editor.selection.count, 0);

  int b = bond_find(0, 10, 0);
  ASSERT_GE(b, 0);
  right_click_bond(MODE_DELETE, b);
  EXPECT_EQ(g_model.bonds.items[b].hidden, 1);
  EXPECT_EQ(page_find_line(PAGE_INPUT, 0, TAG_BOND, b), -1);
  EXPECT_EQ(undo_next_name(), std::string("Undo Delete Bond"));
}

// Potential and group changes touch no position.
TEST_F(BuildingTest, SetPotentialAndGroupNeverMoveAnAtom) {
  std::vector<Vec3> start = positions();
  int carbon = potential_of_element(6);
  g_editor.current_potential = carbon;
  EditOutcome out = right_click(MODE_SET_POTENTIAL, 1);
  EXPECT_EQ(g_model.atoms.items[1].potential, carbon);
  EXPECT_EQ(out.menus_changed, EDIT_MENUS_POTENTIALS);
  char expected[kInpAtomLineSize];
  inp_atom_line(1, expected, sizeof expected);
  EXPECT_NE(std::string(expected).find("     2 NE2"), std::string::npos) << expected;

  g_editor.current_group = 3;
  right_click(MODE_ADD_TO_GROUP, 0);
  EXPECT_EQ(g_model.atoms.items[0].group, 3);
  EXPECT_NE(status_text(STATUS_PICK).find("Group = HIS_3"), std::string::npos);

  // The placeholder potential "None" is refused.
  g_editor.current_potential = 0;
  right_click(MODE_SET_POTENTIAL, 2);
  EXPECT_NE(g_model.atoms.items[2].potential, 0);

  std::vector<Vec3> now = positions();
  for (size_t a = 0; a < start.size(); a++) EXPECT_EQ(vec_length(vec_sub(now[a], start[a])), 0.0) << a;
}

TEST_F(BuildingTest, RestrictToAtomLeavesExactlyTheAtomsInRange) {
  g_editor.restrict_range = 3.0;
  EditOutcome out = right_click(MODE_RESTRICT_TO_ATOM, 1);
  EXPECT_EQ(out.mode_request, 1);
  int visible = 0;
  for (int a = 0; a < g_model.atoms.count; a++) {
    bool near = atom_distance(1, a) <= 3.0;
    EXPECT_EQ(g_model.atoms.items[a].hidden, near ? 0 : 1) << a;
    visible += near;
    EXPECT_EQ(page_find_line(PAGE_INPUT, 0, TAG_ATOM, a) >= 0, near) << a;
  }
  EXPECT_GT(visible, 3);
  EXPECT_LT(visible, g_model.atoms.count);
}

TEST_F(BuildingTest, CenterOnAtomMovesPositionsAndReferences) {
  EditOutcome out = right_click(MODE_CENTER_ON_ATOM, 7);
  EXPECT_EQ(out.mode_request, 1);
  EXPECT_EQ(vec_length(atom_pos(7)), 0.0);
  model_reset_positions(); // "Reset to Start" leaves it there
  EXPECT_EQ(vec_length(atom_pos(7)), 0.0);
  EditOutcome whole;
  centre_on(-1, &whole);
  Vec3 sum = {0, 0, 0};
  for (int a = 0; a < g_model.atoms.count; a++) sum = vec_add(sum, atom_pos(a));
  EXPECT_NEAR(vec_length(sum) / g_model.atoms.count, 0, 1e-5);
}

TEST_F(BuildingTest, NewEditAtomAsksForTheAtomDialog) {
  EditOutcome out = right_click(MODE_EDIT_ATOM, 4);
  EXPECT_EQ(out.open_dialog, EDIT_DIALOG_ATOM);
  EXPECT_EQ(out.dialog_atom, 4);
  out = right_click(MODE_EDIT_ATOM, -1);
  EXPECT_EQ(out.open_dialog, EDIT_DIALOG_ATOM);
  EXPECT_EQ(out.dialog_atom, -1);
}

TEST_F(BuildingTest, OneShotCommandsAreUndoSteps) {
  std::vector<std::string> file = page_text(PAGE_INPUT);
  EditOutcome out;
  g_editor.current_group = 1;
  restrict_to_current_group(&out);
  apply_outcome(out);
  EXPECT_LT(page_text(PAGE_INPUT).size(), file.size());
  unrestrict_all(&out);
  apply_outcome(out);
  check_for_bonds(&out);
  apply_outcome(out);
  EXPECT_GT(page_text(PAGE_INPUT).size(), file.size());
  EXPECT_EQ(undo_next_name(), std::string("Undo Check for Bonds"));
  for (int k = 0; k < 3; k++) {
    EditOutcome back;
    EXPECT_EQ(undo_step(MODE_SELECT, &back), 1);
    apply_outcome(back);
  }
  EXPECT_EQ(page_text(PAGE_INPUT), file);
}

// The absorber is potential 0's atom, and FEFF wants one in sight: an edit
// that makes a second one, or hides or deletes the only one, says so on
// status line 2; edits that do neither leave the line to the reports.
TEST_F(BuildingTest, EditsThatMakeASecondAbsorberOrHideItWarn) {
  const int zinc_pot = g_model.atoms.items[0].potential;
  ASSERT_EQ(g_model.potentials.items[zinc_pot].ipot, 0);
  struct Case {
    const char *what;
    int potential; // current potential for the edit
    int mode, atom;
    const char *warning; // "" = none
  } cases[] = {
      {"add a zinc atom", zinc_pot, MODE_ADD_ATOMS, -1, "Warning: atom Zn(1:37) is a second absorber (potential 0)"},
      {"add a nitrogen atom", 2, MODE_ADD_ATOMS, -1, ""},
      {"set CB to potential 0", zinc_pot, MODE_SET_POTENTIAL, 7,
       "Warning: atom Zn(1:7) is a second absorber (potential 0)"},
      {"restrict round a far CB", zinc_pot, MODE_RESTRICT_TO_ATOM, 7,
       "Warning: the absorber Zn(1:0) is hidden; no atom of potential 0 is left in sight"},
      {"restrict round an NE2", zinc_pot, MODE_RESTRICT_TO_ATOM, 1, ""},
      {"delete the zinc", zinc_pot, MODE_DELETE, 0,
       "Warning: the absorber Zn(1:0) is deleted; no atom of potential 0 is left in sight"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    load_example();
    g_editor.current_potential = c.potential;
    if (c.mode == MODE_ADD_ATOMS) {
      right_click(MODE_ADD_ATOMS, 5); // the anchor
      status_clear(STATUS_PICK);
      EditOutcome out;
      building_event(MODE_ADD_ATOMS, EV_PRESS_EMPTY_RIGHT, 0, 600, 100, -1, &out);
      building_event(MODE_ADD_ATOMS, EV_RELEASE_RIGHT, 1, 600, 100, -1, &out);
      ASSERT_EQ(g_model.atoms.count, 38);
    } else {
      status_clear(STATUS_PICK);
      right_click(c.mode, c.atom);
    }
    if (c.warning[0]) EXPECT_EQ(status_text(STATUS_PICK), c.warning);
    else EXPECT_EQ(status_text(STATUS_PICK).find("Warning"), std::string::npos) << status_text(STATUS_PICK);
  }
}

// The restrict menu's commands warn the same way.
TEST_F(BuildingTest, RestrictingToAGroupWithoutTheAbsorberWarns) {
  g_editor.restrict_range = 1.0;
  g_editor.current_group = 4; // HIS_4: every atom farther than 1 A from the zinc
  EditOutcome out;
  restrict_to_current_group(&out);
  EXPECT_EQ(status_text(STATUS_PICK).rfind("Warning: the absorber Zn(", 0), 0u) << status_text(STATUS_PICK);
  status_clear(STATUS_PICK);
  unrestrict_all(&out);
  EXPECT_EQ(status_text(STATUS_PICK), "");
}
