// Geometric operations on the zinc-imidazole example: what moves, by how
// much, which lines of the FEFF text follow, the refusals, the axis line,
// "Reset to Start", "Fix Structure" and "Set Value...".
#include "edit/editor.h"
#include "edit/operation.h"

#include <cmath>

#include "edit_fixture.h"
#include "text/field_reason.h"

namespace {

class OperationTest : public ::testing::Test {
protected:
  OperationSettings settings;
  void SetUp() override {
    load_example();
  }
  // The shell's part of a mode change: the mode is set, then entered.
  int enter(int mode, EditOutcome *out) {
    g_editor.mode = mode;
    return operation_event(mode, EV_ENTER, -1, -1, -1, -1, settings, out);
  }
  // A drag of dx pixels to the right with one motion event, from a press
  // on empty space, then the release.
  void drag(int mode, int dx, int button_event = EV_DRAG_LEFT) {
    EditOutcome out;
    operation_event(mode, EV_PRESS_EMPTY_LEFT, 0, 100, 100, -1, settings, &out);
    EXPECT_EQ(operation_event(mode, button_event, 99, 100 + dx, 100, -1, settings, &out), 1);
    operation_event(mode, EV_RELEASE_LEFT, 1, 100 + dx, 100, -1, settings, &out);
  }
  double angle_at(int centre, int a, int b) { return atom_angle_deg(centre, a, b, centre); }
};

} // namespace

// Rock with the centre NE2, its neighbour CD2 and the zinc as the atom to
// move: a drag of a tenth of the drawing area turns by 0.02 pi, the angle at
// the centre changes by 3.6 degrees, and of the FEFF text only the zinc's
// line changes; dragging back restores the text; a full-width drag with
// the right button is a whole turn.
TEST_F(OperationTest, RockTurnsTheMovingAtomAndRewritesOnlyItsLine) {
  pick_atoms({1, 2, 0});
  EditOutcome out;
  ASSERT_EQ(enter(MODE_ROCK, &out), 1);
  EXPECT_EQ(out.mode_request, 0);
  ASSERT_EQ(g_editor.operation.valid, 1);
  EXPECT_EQ(g_editor.operation.moving_atom, 0);
  EXPECT_EQ(g_editor.operation.moving, std::vector<int>{0});

  std::vector<std::string> before = page_text(PAGE_INPUT);
  double angle0 = angle_at(1, 2, 0);
  int aw = g_view.record.aw;
  drag(MODE_ROCK, aw / 10);
  EXPECT_NEAR(std::fabs(angle_at(1, 2, 0) - angle0), 3.6, 1e-3);
  EXPECT_NEAR(atom_distance(1, 0), 2.0, 1e-4); // a rotation about the centre keeps the bond

  std::vector<std::string> after = page_text(PAGE_INPUT);
  ASSERT_EQ(after.size(), before.size());
  int zinc_line = page_find_line(PAGE_INPUT, 0, TAG_ATOM, 0);
  for (size_t i = 0; i < before.size(); i++) {
    if ((int)i == zinc_line) {
      EXPECT_NE(after[i], before[i]);
      char expected[kInpAtomLineSize];
      inp_atom_line(0, expected, sizeof expected);
      EXPECT_EQ(after[i], expected);
    } else {
      EXPECT_EQ(after[i], before[i]) << "line " << i;
    }
  }
  // The status line names the operation and shows the new angle.
  char value[32];
  std::snprintf(value, sizeof value, " = %.3f", angle_at(1, 2, 0));
  EXPECT_EQ(status_text(STATUS_PICK).rfind("Rock : ", 0), 0u);
  EXPECT_NE(status_text(STATUS_PICK).find(value), std::string::npos);

  drag(MODE_ROCK, -(aw / 10));
  EXPECT_NEAR(angle_at(1, 2, 0), angle0, 1e-3);
  EXPECT_EQ(page_text(PAGE_INPUT), before);

  Vec3 start = atom_pos(0);
  drag(MODE_ROCK, aw, EV_DRAG_RIGHT);
  EXPECT_NEAR(atom_pos(0).x, start.x, 1e-5);
  EXPECT_NEAR(atom_pos(0).y, start.y, 1e-5);
  EXPECT_NEAR(atom_pos(0).z, start.z, 1e-5);
}

// "Adjust Length" from the zinc to NE2: with "Move Group" the whole HIS_1
// ring moves along the bond; with "Move Atom" only NE2.
TEST_F(OperationTest, AdjustLengthMovesTheGroupOrTheAtom) {
  struct Case {
    int move_group;
    int moved_atoms;
  } cases[] = {{1, 9}, {0, 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.move_group);
    load_example();
    settings.move_group = c.move_group;
    pick_atoms({0, 1});
    EditOutcome out;
    enter(MODE_LENGTH, &out);
    ASSERT_EQ(g_editor.operation.valid, 1);
    std::vector<Vec3> start;
    for (int a = 0; a < g_model.atoms.count; a++) start.push_back(atom_pos(a));
    double d0 = atom_distance(0, 1);
    drag(MODE_LENGTH, g_view.record.aw / 4); // 0.25 A longer
    EXPECT_NEAR(atom_distance(0, 1) - d0, 0.25, 1e-5);
    int moved = 0;
    for (int a = 0; a < g_model.atoms.count; a++)
      if (vec_length(vec_sub(atom_pos(a), start[a])) > 1e-6) moved++;
    EXPECT_EQ(moved, c.moved_atoms);
    // The ring keeps its shape when it moves whole.
    if (c.move_group) {
      EXPECT_NEAR(atom_distance(1, 3), vec_length(vec_sub(start[1], start[3])), 1e-5);
    }
  }
}

// With three picks the length runs from the first to the third pick.
TEST_F(OperationTest, AdjustLengthWithThreePicksUsesTheThird) {
  pick_atoms({0, 10, 1});
  EditOutcome out;
  enter(MODE_LENGTH, &out);
  EXPECT_EQ(g_editor.operation.moving_atom, 1);
  double d0 = atom_distance(0, 1);
  drag(MODE_LENGTH, g_view.record.aw / 10);
  EXPECT_NEAR(atom_distance(0, 1) - d0, 0.1, 1e-5);
  char value[32];
  std::snprintf(value, sizeof value, " = %.4fA", (float)atom_distance(0, 1));
  EXPECT_NE(status_text(STATUS_PICK).find(value), std::string::npos);
}

TEST_F(OperationTest, TooFewPicksReturnToSelectAtoms) {
  struct Case {
    int mode;
    int picks;
    const char *label;
  } cases[] = {
      {MODE_LENGTH, 1, "Length : "},        {MODE_ROCK, 2, "Rock : "},
      {MODE_TWIST, 1, "Twist : "},          {MODE_FLAP, 2, "Flap : "},
      {MODE_SIDE_TILT, 1, "Side Tilt : "},  {MODE_FRONT_TILT, 1, "Front Tilt : "},
      {MODE_TILT, 0, "Tilt :"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.label);
    report_selection_change(selection_clear(g_editor.selection));
    const int atoms[] = {0, 1, 2};
    for (int k = 0; k < c.picks; k++) selection_press(g_editor.selection, 1, atoms[k], 0);
    EditOutcome out;
    enter(c.mode, &out);
    EXPECT_EQ(out.mode_request, 1);
    EXPECT_EQ(g_editor.operation.valid, 0);
    std::string text = status_text(STATUS_PICK);
    EXPECT_EQ(text.rfind(c.label, 0), 0u) << text;
    EXPECT_NE(text.find(" (not enough ATOMS selected)"), std::string::npos) << text;
    // Nothing moves and a drag turns the view instead.
    EXPECT_EQ(operation_event(c.mode, EV_DRAG_LEFT, 99, 50, 50, -1, settings, &out), 0);
  }
}

// A press on the operation's own atom snaps the moving atom back to its
// reference position; the snap and the drag after it are one undo step.
TEST_F(OperationTest, PressOnOwnAtomSnapsBackAsPartOfTheDrag) {
  pick_atoms({1, 2, 0});
  EditOutcome out;
  enter(MODE_ROCK, &out);
  drag(MODE_ROCK, 60);
  Vec3 dragged = atom_pos(0);
  ASSERT_GT(vec_length(dragged), 1e-3);

  set_pick_kind(1);
  operation_event(MODE_ROCK, EV_PRESS_LEFT, 0, 200, 100, 1, settings, &out);
  EXPECT_NEAR(vec_length(atom_pos(0)), 0.0, 1e-7); // the zinc's reference position is the origin
  operation_event(MODE_ROCK, EV_DRAG_LEFT, 99, 230, 100, -1, settings, &out);
  operation_event(MODE_ROCK, EV_RELEASE_LEFT, 1, 230, 100, -1, settings, &out);
  EXPECT_EQ(undo_next_name(), std::string("Undo Rock Atoms"));

  EXPECT_EQ(undo_step(MODE_ROCK, &out), 1);
  EXPECT_EQ(out.mode_request, 1); // the pivot and axis were fixed for other positions
  EXPECT_NEAR(atom_pos(0).x, dragged.x, 1e-7);
  EXPECT_NEAR(atom_pos(0).y, dragged.y, 1e-7);
  EXPECT_NEAR(atom_pos(0).z, dragged.z, 1e-7);
  EXPECT_EQ(g_editor.selection.count, 0);
}

// What cannot move says so, and the drag is still consumed.
TEST_F(OperationTest, AnOperationThatCannotMoveSaysSo) {
  // "Twist" of a lone atom: it lies on its own axis.
  settings.move_group = 0;
  pick_atoms({0, 1});
  EditOutcome out;
  enter(MODE_TWIST, &out);
  ASSERT_EQ(g_editor.operation.stuck, STUCK_ON_AXIS);
  Vec3 start = atom_pos(1);
  EXPECT_EQ(operation_event(MODE_TWIST, EV_DRAG_LEFT, 99, 300, 100, -1, settings, &out), 1);
  EXPECT_EQ(vec_length(vec_sub(atom_pos(1), start)), 0.0);
  EXPECT_EQ(status_text(STATUS_PICK), "Twist Atoms : nothing can move: the atom lies on its own axis");

  // "Rock" of three atoms in a line has no axis.
  load_example();
  int p = g_model.atoms.items[0].potential;
  int a = atom_add(p, 0, 0, 0, 0, "A", 0), b = atom_add(p, 1, 1, 1, 0, "B", 0), c = atom_add(p, 2, 2, 2, 0, "C", 0);
  pick_atoms({b, a, c});
  enter(MODE_ROCK, &out);
  EXPECT_EQ(g_editor.operation.stuck, STUCK_NO_AXIS);
  EXPECT_EQ(status_text(STATUS_PICK), "Rock Atoms : nothing can move: the atoms lie in line, there is no axis");

  // Two atoms in one place give "Adjust Length" no direction.
  report_selection_change(selection_clear(g_editor.selection));
  int d = atom_add(p, 2, 2, 2, 0, "D", 0);
  pick_atoms({c, d});
  enter(MODE_LENGTH, &out);
  EXPECT_EQ(g_editor.operation.stuck, STUCK_TOO_CLOSE);
  EXPECT_NE(status_text(STATUS_PICK).find("closer than 0.00001A"), std::string::npos);
}

// A bond along x turns in "Side Tilt" and "Front Tilt" about an axis made
// with y instead of x.
TEST_F(OperationTest, TiltsOfABondAlongXUseTheSecondReference) {
  for (int mode : {MODE_SIDE_TILT, MODE_FRONT_TILT}) {
    SCOPED_TRACE(mode);
    load_example();
    int p = g_model.atoms.items[0].potential;
    int a = atom_add(p, 10, 0, 0, 0, "A", 0), b = atom_add(p, 11.5, 0, 0, 0, "B", 0);
    pick_atoms({a, b});
    EditOutcome out;
    enter(mode, &out);
    ASSERT_EQ(g_editor.operation.stuck, STUCK_NONE);
    drag(mode, 100);
    EXPECT_GT(vec_length(vec_sub(atom_pos(b), {11.5, 0, 0})), 0.1);
    EXPECT_NEAR(atom_distance(a, b), 1.5, 1e-5);
  }
}

TEST_F(OperationTest, AxisLineFollowsShowVector) {
  pick_atoms({1, 2, 0});
  EditOutcome out;
  enter(MODE_ROCK, &out);
  int mark = g_editor.selection.axis_marks[0];
  ASSERT_GE(mark, 0);
  const VectorMark &m = g_model.marks.items[mark];
  EXPECT_EQ(m.kind, 0);
  EXPECT_EQ(m.style, 1);
  EXPECT_EQ(m.colour, 3);
  // The line runs 2 A either side of the first pick.
  Vec3 mid = vec_scale(vec_add(vec_widen(m.points[0]), vec_widen(m.points[1])), 0.5);
  EXPECT_NEAR(vec_length(vec_sub(mid, atom_pos(1))), 0, 1e-5);
  EXPECT_NEAR(vec_length(vec_sub(vec_widen(m.points[0]), vec_widen(m.points[1]))), 4, 1e-5);

  settings.show_vector = 0;
  operation_event(MODE_ROCK, EV_RESELECT, -1, -1, -1, -1, settings, &out);
  EXPECT_EQ(g_editor.selection.axis_marks[0], -1);

  settings.show_vector = 1;
  operation_event(MODE_ROCK, EV_LEAVE, -1, -1, -1, -1, settings, &out);
  enter(MODE_LENGTH, &out); // "Adjust Length" shows no axis
  EXPECT_EQ(g_editor.selection.axis_marks[0], -1);
}

TEST_F(OperationTest, ResetToStartAndFixStructure) {
  pick_atoms({0, 1});
  EditOutcome out;
  enter(MODE_LENGTH, &out);
  drag(MODE_LENGTH, 120);
  Vec3 moved = atom_pos(1);

  // Fixing makes the present positions the start.
  operation_fix_structure(&out);
  EXPECT_EQ(status_text(STATUS_PICK), "Fix Structure : the present positions are now the start positions");
  EXPECT_EQ(undo_next_name(), std::string("Undo Fix Structure"));
  drag(MODE_LENGTH, 60);
  EditOutcome reset;
  operation_reset_to_start(&reset);
  EXPECT_EQ(reset.input_changed, 1);
  EXPECT_NEAR(vec_length(vec_sub(atom_pos(1), moved)), 0, 1e-7);

  // A press on the operation's atom snaps back to the fixed position too.
  drag(MODE_LENGTH, 60);
  set_pick_kind(1);
  operation_event(MODE_LENGTH, EV_PRESS_LEFT, 0, 10, 10, 0, settings, &out);
  EXPECT_NEAR(vec_length(vec_sub(atom_pos(1), moved)), 0, 1e-7);
}

// "Set Value...": the value shown, and set exactly.
TEST_F(OperationTest, SetValueSetsTheOperationsValueExactly) {
  ModelDialog d;
  EXPECT_EQ(operation_value_dialog(MODE_SELECT, &d), 0);
  EXPECT_EQ(status_text(STATUS_PICK), "Set Value... : only in an operation mode with its atoms picked");

  // Length: the dialog holds the distance; OK sets it.
  pick_atoms({0, 1});
  EditOutcome out;
  enter(MODE_LENGTH, &out);
  ASSERT_EQ(operation_value_dialog(MODE_LENGTH, &d), 1);
  EXPECT_STREQ(d.values[0], "2.0000");
  EXPECT_EQ(d.check, check_operation_value);
  char values[1][kFieldChars] = {"2.5"};
  int errors[1] = {0};
  CheckOutcome result = check_operation_value(1, values, errors);
  EXPECT_EQ(result.refused, 0);
  EXPECT_NEAR(atom_distance(0, 1), 2.5, 1e-5);
  EXPECT_EQ(result.edit.input_lines, 1);
  EXPECT_EQ(undo_next_name(), std::string("Undo Set Value"));
  std::strcpy(values[0], "two");
  EXPECT_EQ(check_operation_value(1, values, errors).refused, 1);
  EXPECT_EQ(errors[0], 1);

  // Rock: the angle at the centre.
  operation_event(MODE_LENGTH, EV_LEAVE, -1, -1, -1, -1, settings, &out);
  report_selection_change(selection_clear(g_editor.selection));
  pick_atoms({1, 2, 0});
  enter(MODE_ROCK, &out);
  EXPECT_EQ(operation_set_value(100.0, &out), 1);
  EXPECT_NEAR(atom_angle_deg(1, 2, 0, 1), 100.0, 1e-3);
  EXPECT_EQ(operation_set_value(150.0, &out), 1);
  EXPECT_NEAR(atom_angle_deg(1, 2, 0, 1), 150.0, 1e-3);

  // Twist with four picks: the dihedral pick1-pick0-pick2-pick3 turns the
  // ring of the fourth pick about the zinc-NE2 bond.
  operation_event(MODE_ROCK, EV_LEAVE, -1, -1, -1, -1, settings, &out);
  report_selection_change(selection_clear(g_editor.selection));
  pick_atoms({0, 10, 1, 2});
  enter(MODE_TWIST, &out);
  EXPECT_EQ(operation_set_value(60.0, &out), 1);
  EXPECT_NEAR(atom_torsion_deg(0, 10, 1, 2), 60.0, 1e-3);

  // Flap and the tilts: the rotation from the positions at entry, in the
  // sense of the drag.
  operation_event(MODE_TWIST, EV_LEAVE, -1, -1, -1, -1, settings, &out);
  report_selection_change(selection_clear(g_editor.selection));
  pick_atoms({0, 1});
  enter(MODE_SIDE_TILT, &out);
  double value = -1;
  ASSERT_EQ(operation_value(&value), 1);
  EXPECT_NEAR(value, 0, 1e-9);
  drag(MODE_SIDE_TILT, g_view.record.aw / 10); // 3.6 degrees
  operation_value(&value);
  EXPECT_NEAR(value, 3.6, 1e-3);
  EXPECT_EQ(operation_set_value(-20.0, &out), 1);
  operation_value(&value);
  EXPECT_NEAR(value, -20.0, 1e-3);
  EXPECT_NE(status_text(STATUS_PICK).find(" = -20.000"), std::string::npos);
}

TEST_F(OperationTest, SpeedOfADragStepDoesNotDependOnRecomposing) {
  // The drag rewrites lines in place: the page keeps its line count and
  // line objects, and no recomposition is asked for.
  pick_atoms({0, 1});
  EditOutcome out;
  enter(MODE_LENGTH, &out);
  int count = page_line_count(PAGE_INPUT);
  EditOutcome step;
  operation_event(MODE_LENGTH, EV_PRESS_EMPTY_LEFT, 0, 0, 0, -1, settings, &step);
  operation_event(MODE_LENGTH, EV_DRAG_LEFT, 99, 30, 0, -1, settings, &step);
  EXPECT_EQ(step.input_changed, 0);
  EXPECT_EQ(step.input_lines, 1);
  EXPECT_EQ(page_line_count(PAGE_INPUT), count);
  // A page composed again meanwhile (other lines before the ring's) is
  // found again through the lines' tags.
  inp_header_add_comment(g_inp_header, "a new comment line");
  compose_input_page();
  operation_event(MODE_LENGTH, EV_DRAG_LEFT, 99, 60, 0, -1, settings, &step);
  char expected[kInpAtomLineSize];
  inp_atom_line(1, expected, sizeof expected);
  EXPECT_EQ(page_line_text(PAGE_INPUT, page_find_line(PAGE_INPUT, 0, TAG_ATOM, 1)), std::string(expected));
}

// Every rotation turns exactly the moving atoms about its pivot: their
// distances from the pivot stay, every other atom stays in place.
TEST_F(OperationTest, RotationsTurnOnlyTheMovingAtomsAboutThePivot) {
  struct Case {
    int mode;
    std::vector<int> picks;
    int pivot_atom; // the atom at the pivot
    int moved;      // atoms that move (HIS_1 has 9)
  } cases[] = {
      {MODE_ROCK, {0, 10, 1}, 0, 9},      {MODE_TWIST, {0, 1}, 0, 9},
      {MODE_FLAP, {0, 10, 1, 2}, 0, 9},   {MODE_FLAP, {0, 10, 1}, 0, 9},
      {MODE_SIDE_TILT, {0, 1}, 0, 9},     {MODE_FRONT_TILT, {0, 1}, 0, 9},
      {MODE_TILT, {0, 1}, 0, 9},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + " with " + std::to_string(c.picks.size()) + " picks");
    load_example();
    for (int a : c.picks) selection_press(g_editor.selection, 1, a, 0);
    EditOutcome out;
    enter(c.mode, &out);
    ASSERT_EQ(g_editor.operation.valid, 1);
    ASSERT_EQ(g_editor.operation.stuck, STUCK_NONE);
    Vec3 pivot = atom_pos(c.pivot_atom);
    EXPECT_NEAR(vec_length(vec_sub(g_editor.operation.pivot, pivot)), 0, 1e-6);
    std::vector<Vec3> start;
    for (int a = 0; a < g_model.atoms.count; a++) start.push_back(atom_pos(a));
    drag(c.mode, 90);
    int moved = 0;
    for (int a = 0; a < g_model.atoms.count; a++) {
      double shift = vec_length(vec_sub(atom_pos(a), start[a]));
      if (shift > 1e-6) moved++;
      EXPECT_NEAR(vec_length(vec_sub(atom_pos(a), pivot)), vec_length(vec_sub(start[a], pivot)), 1e-5) << a;
      if (a < 1 || a > 9) {
        EXPECT_EQ(shift, 0.0) << a;
      }
    }
    // "Twist" turns the ring about the zinc-NE2 line: NE2 itself stays.
    EXPECT_EQ(moved, c.mode == MODE_TWIST ? 8 : c.moved);
  }
}

// "Tilt" turns about an axis perpendicular to the bond and to the screen's
// horizontal at entry: with the view unturned, a bond along y tilts in the
// x-y plane.
TEST_F(OperationTest, TiltFollowsTheScreenAtEntry) {
  int p = g_model.atoms.items[0].potential;
  int a = atom_add(p, 0, 10, 0, 0, "A", 0), b = atom_add(p, 0, 11.5, 0, 0, "B", 0);
  pick_atoms({a, b});
  EditOutcome out;
  enter(MODE_TILT, &out);
  drag(MODE_TILT, 100);
  EXPECT_NEAR(atom_pos(b).z, 0.0, 1e-6);
  EXPECT_GT(std::fabs(atom_pos(b).x), 0.1);

  // With the view turned a quarter about y, the screen's horizontal is the
  // model's z: the bond tilts in the y-z plane.
  operation_event(MODE_TILT, EV_LEAVE, -1, -1, -1, -1, settings, &out);
  operation_reset_to_start(&out);
  g_view.rotation = quat_from_axis_angle({0, 1, 0}, (float)(kPi / 2));
  enter(MODE_TILT, &out);
  drag(MODE_TILT, 100);
  EXPECT_NEAR(atom_pos(b).x, 0.0, 1e-6);
  EXPECT_GT(std::fabs(atom_pos(b).z), 0.1);
}

// "Set Value..." never puts atoms on top of each other: a length under
// 0.5 A is out of range, and a value that brings a moving atom closer than
// 0.5 A to an atom that stays is refused, naming both; nothing moves and
// no undo step is kept.
TEST_F(OperationTest, SetValueRefusesAtomsOnTopOfEachOther) {
  struct Case {
    std::initializer_list<int> picks;
    int mode;
    const char *value, *reason;
  } cases[] = {
      {{0, 1}, MODE_LENGTH, "0.001", "a number from 0.5 to 1000 A"},
      {{0, 1}, MODE_LENGTH, "1e-30", "a number from 0.5 to 1000 A"},
      {{0, 1}, MODE_LENGTH, "1e400", "a number from 0.5 to 1000 A"},
      {{0, 1}, MODE_ROCK, "90", "the operation's atoms are no longer picked"},
      // The zinc the centre, HIS_1's NE2 stays, HIS_2 turns about the zinc:
      // at 0 degrees its NE2 lands on HIS_1's, both 2 A from the zinc.
      {{0, 1, 10}, MODE_ROCK, "0", "it would put N(2:10) 0.000 A from N(2:1)"},
      {{0, 1, 10}, MODE_ROCK, "181", "a number from 0 to 180 degrees"},
      {{0, 1, 10}, MODE_ROCK, "100", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.value) + " " + c.reason);
    load_example();
    pick_atoms(c.picks);
    EditOutcome out;
    enter(c.mode, &out);
    if (c.mode == MODE_ROCK && c.picks.size() == 2) g_editor.operation.valid = 0;
    std::vector<Vec3> start;
    for (int a = 0; a < g_model.atoms.count; a++) start.push_back(atom_pos(a));
    char values[1][kFieldChars];
    std::snprintf(values[0], kFieldChars, "%s", c.value);
    int errors[1] = {0};
    field_reasons_clear();
    int refused = check_operation_value(1, values, errors).refused;
    EXPECT_EQ(refused, c.reason[0] ? 1 : 0);
    EXPECT_STREQ(field_reason(0), c.reason);
    if (!c.reason[0]) continue;
    for (int a = 0; a < g_model.atoms.count; a++) EXPECT_EQ(vec_length(vec_sub(atom_pos(a), start[a])), 0.0) << a;
    EXPECT_EQ(undo_count(), 0);
    if (std::strncmp(c.reason, "it would", 8) == 0) {
      EXPECT_EQ(status_text(STATUS_PICK), std::string("Rock Atoms : refused, ") + c.reason + " (under 0.5 A)");
    }
  }
}
