// Undo and redo over mixed edits of the zinc-imidazole example: back to
// the file's exact FEFF text, forward to the same text again, the step
// names, a new edit dropping the redo steps, and the bounds of the history.
#include "edit/editor.h"
#include "edit/undo.h"

#include "edit/building.h"
#include "edit/model_dialogs.h"
#include "edit/operation.h"
#include "edit_fixture.h"
#include "files/document.h"
#include "support/test_support.h"

namespace {

class UndoTest : public ::testing::Test {
protected:
  OperationSettings settings;
  void SetUp() override {
    load_example();
  }
  void TearDown() override { undo_set_limits(kUndoStepMax, kUndoByteMax); }

  void operation_drag(int mode, std::initializer_list<int> picks, int dx) {
    report_selection_change(selection_clear(g_editor.selection));
    pick_atoms(picks);
    g_editor.mode = mode;
    EditOutcome out;
    operation_event(mode, EV_ENTER, -1, -1, -1, -1, settings, &out);
    ASSERT_EQ(g_editor.operation.valid, 1);
    operation_event(mode, EV_PRESS_EMPTY_LEFT, 0, 100, 100, -1, settings, &out);
    operation_event(mode, EV_DRAG_LEFT, 99, 100 + dx, 100, -1, settings, &out);
    operation_event(mode, EV_DRAG_LEFT, 99, 100 + 2 * dx, 90, -1, settings, &out);
    operation_event(mode, EV_RELEASE_LEFT, 1, 100 + 2 * dx, 90, -1, settings, &out);
    operation_event(mode, EV_LEAVE, -1, -1, -1, -1, settings, &out);
    g_editor.mode = MODE_SELECT;
    report_selection_change(selection_clear(g_editor.selection));
  }
  void right_click(int mode, int atom, int x = 300, int y = 200) {
    g_editor.mode = mode;
    EditOutcome out;
    set_pick_kind(atom >= 0 ? 1 : 0);
    building_event(mode, atom >= 0 ? EV_PRESS_RIGHT : EV_PRESS_EMPTY_RIGHT, 0, x, y, atom, &out);
    building_event(mode, EV_RELEASE_RIGHT, 1, x, y, -1, &out);
    apply_outcome(out);
  }
  void dialog(int (*describe)(ModelDialog *), int field, const char *text, const char *label = nullptr) {
    ModelDialog d;
    ASSERT_EQ(describe(&d), 1);
    char values[kDialogFieldMax][kFieldChars] = {};
    int errors[kDialogFieldMax] = {};
    for (int i = 0; i < d.field_count; i++) std::strcpy(values[i], d.values[i]);
    std::snprintf(values[field], kFieldChars, "%s", text);
    if (label) std::snprintf(values[1], kFieldChars, "%s", label);
    CheckOutcome result = d.check(d.field_count, values, errors);
    ASSERT_EQ(result.refused, 0);
    apply_outcome(result.edit);
  }
  // Ten edits of every kind, each one undo step.
  void ten_edits() {
    operation_drag(MODE_ROCK, {1, 2, 0}, 40);      // 1 the zinc alone
    operation_drag(MODE_LENGTH, {0, 10}, 70);      // 2 the HIS_2 ring
    right_click(MODE_ADD_ATOMS, 0);                // the anchor (no change)
    EditOutcome out;
    building_event(MODE_ADD_ATOMS, EV_PRESS_EMPTY_RIGHT, 0, 500, 150, -1, &out); // 3
    apply_outcome(out);
    report_selection_change(selection_clear(g_editor.selection));
    right_click(MODE_ADD_BONDS, 0);
    right_click(MODE_ADD_BONDS, 2);                // 4
    report_selection_change(selection_clear(g_editor.selection));
    right_click(MODE_DELETE, 5);                   // 5
    g_editor.current_potential = 2;
    right_click(MODE_SET_POTENTIAL, 3);            // 6
    g_editor.current_group = 2;
    right_click(MODE_ADD_TO_GROUP, 0);             // 7
    dialog([](ModelDialog *d) { return model_dialog_atom(-1, d); }, 2, "1.25"); // 8
    dialog([](ModelDialog *d) { return model_dialog_potential(1, d); }, 0, "Cu", "Cu1"); // 9
    right_click(MODE_CENTER_ON_ATOM, 7);           // 10
  }
};

} // namespace

TEST_F(UndoTest, TenEditsUndoneToTheFilesTextAndRedone) {
  std::vector<std::string> file = page_text(PAGE_INPUT);
  std::vector<Vec3> file_pos;
  for (int a = 0; a < g_model.atoms.count; a++) file_pos.push_back(atom_pos(a));
  int file_atoms = g_model.atoms.count;

  ten_edits();
  ASSERT_EQ(undo_count(), 10);
  std::vector<std::string> edited = page_text(PAGE_INPUT);
  ASSERT_NE(edited, file);
  EXPECT_EQ(undo_next_name(), std::string("Undo Center on Atom"));

  for (int k = 0; k < 10; k++) {
    EditOutcome out;
    ASSERT_EQ(undo_step(MODE_SELECT, &out), 1) << k;
    apply_outcome(out);
  }
  EditOutcome none;
  EXPECT_EQ(undo_step(MODE_SELECT, &none), 0);
  EXPECT_EQ(status_text(STATUS_PICK), "Nothing to undo");
  EXPECT_EQ(page_text(PAGE_INPUT), file);
  EXPECT_EQ(g_model.atoms.count, file_atoms);
  for (int a = 0; a < file_atoms; a++) EXPECT_EQ(vec_length(vec_sub(atom_pos(a), file_pos[a])), 0.0) << a;
  EXPECT_EQ(g_editor.current_potential, 1);
  EXPECT_EQ(g_editor.current_group, 0);

  for (int k = 0; k < 10; k++) {
    EditOutcome out;
    ASSERT_EQ(redo_step(MODE_SELECT, &out), 1) << k;
    apply_outcome(out);
  }
  EXPECT_EQ(page_text(PAGE_INPUT), edited);
  EXPECT_EQ(redo_count(), 0);
}

TEST_F(UndoTest, StepNamesAndANewEditDroppingRedo) {
  right_click(MODE_DELETE, 5);
  operation_drag(MODE_ROCK, {1, 2, 0}, 40);
  EXPECT_EQ(undo_next_name(), std::string("Undo Rock Atoms"));
  EXPECT_EQ(redo_next_name(), std::string(""));
  g_editor.mode = MODE_SELECT;
  report_mode();
  EXPECT_EQ(status_text(STATUS_UNDO_NAME), " | Undo Rock Atoms");
  EXPECT_EQ(status_text(STATUS_REDO_NAME), "");

  EditOutcome out;
  undo_step(MODE_SELECT, &out);
  undo_step(MODE_SELECT, &out);
  apply_outcome(out);
  EXPECT_EQ(redo_next_name(), std::string("Redo Delete Atom"));
  EXPECT_EQ(status_text(STATUS_PICK), "Undone : Delete Atom");
  EXPECT_EQ(status_text(STATUS_REDO_NAME), " | Redo Delete Atom");
  EXPECT_EQ(redo_count(), 2);

  right_click(MODE_DELETE, 6);
  EXPECT_EQ(redo_count(), 0);
  EXPECT_EQ(undo_count(), 1);
  EXPECT_EQ(redo_step(MODE_SELECT, &out), 0);
  EXPECT_EQ(status_text(STATUS_PICK), "Nothing to redo");
}

// A press and release without motion, or a command that changes nothing,
// leaves no step.
TEST_F(UndoTest, NothingChangedNoStep) {
  report_selection_change(selection_clear(g_editor.selection));
  pick_atoms({0, 1});
  g_editor.mode = MODE_LENGTH;
  EditOutcome out;
  operation_event(MODE_LENGTH, EV_ENTER, -1, -1, -1, -1, settings, &out);
  operation_event(MODE_LENGTH, EV_PRESS_EMPTY_LEFT, 0, 10, 10, -1, settings, &out);
  operation_event(MODE_LENGTH, EV_RELEASE_LEFT, 1, 10, 10, -1, settings, &out);
  EXPECT_EQ(undo_count(), 0);
  delete_restricted(&out); // nothing is restricted
  EXPECT_EQ(undo_count(), 0);
}

TEST_F(UndoTest, TheHistoryIsBounded) {
  undo_set_limits(3, kUndoByteMax);
  for (int k = 0; k < 5; k++) operation_drag(MODE_LENGTH, {0, 1}, 10 + k);
  EXPECT_EQ(undo_count(), 3);

  // Past the byte bound the oldest steps go first; the newest one stays
  // while it fits alone.
  undo_set_limits(kUndoStepMax, kUndoByteMax);
  size_t one = undo_bytes() / 3;
  undo_set_limits(kUndoStepMax, 2 * one + one / 2);
  EXPECT_EQ(undo_count(), 2);
  EXPECT_LE(undo_bytes(), 2 * one + one / 2);
  for (int k = 0; k < 4; k++) right_click(MODE_DELETE, 20 + k);
  EXPECT_LE(undo_bytes(), 2 * one + one / 2);
  EXPECT_GE(undo_count(), 1);
}

// A file with a second title and cards kept as written (here an EXCHANGE
// card and a long note of comments beyond the header's slots): the header
// holds text on the heap. Gestures that change nothing leave no step; one
// that changes the header keeps it once, counted in the bound, and undo and
// redo bring back every kept line.
TEST_F(UndoTest, HeaderWithKeptCards) {
  std::string text = read_file_text(VELMORA_SOURCE_DIR "/examples/zn_imidazole.inp");
  std::string extra = "TITLE second title\nEXCHANGE 0 0.0 0.0\n";
  for (int k = 0; k < 3000; k++) extra += "* note " + std::to_string(k) + ": a comment line kept as it was written\n";
  text.insert(text.find('\n') + 1, extra);
  std::string path = scratch_dir() + "/kept.inp";
  write_file_text(path, text);
  model_reset();
  g_editor.selection = Selection{};
  undo_reset();
  ASSERT_TRUE(inp_read(path.c_str(), g_document).ok);
  compose_input_page();
  ASSERT_GT(g_inp_header.kept_lines.size(), 1000u);
  const InpHeader file_header = g_inp_header;
  std::vector<std::string> file_text = page_text(PAGE_INPUT);

  auto header_dialog = [](const char *rmax) {
    ModelDialog d;
    ASSERT_EQ(model_dialog_header(&d), 1);
    char values[kDialogFieldMax][kFieldChars] = {};
    int errors[kDialogFieldMax] = {};
    for (int i = 0; i < d.field_count; i++) std::strcpy(values[i], d.values[i]);
    if (rmax) std::snprintf(values[6], kFieldChars, "%s", rmax);
    CheckOutcome result = d.check(d.field_count, values, errors);
    ASSERT_EQ(result.refused, 0);
    apply_outcome(result.edit);
  };
  for (int k = 0; k < 100; k++) {
    header_dialog(nullptr); // OK without a change
    EditOutcome out;
    delete_restricted(&out);
  }
  EXPECT_EQ(undo_count(), 0);
  EXPECT_EQ(undo_bytes(), 0u);

  header_dialog("6.5");
  ASSERT_EQ(undo_count(), 1);
  size_t kept = 0;
  for (const std::string &line : file_header.kept_lines) kept += line.size();
  EXPECT_GE(undo_bytes(), kept);
  EXPECT_LT(undo_bytes(), 3 * kept) << "the header is kept once";

  EditOutcome out;
  ASSERT_EQ(undo_step(MODE_SELECT, &out), 1);
  apply_outcome(out);
  EXPECT_TRUE(g_inp_header == file_header);
  EXPECT_EQ(page_text(PAGE_INPUT), file_text);
  ASSERT_EQ(redo_step(MODE_SELECT, &out), 1);
  EXPECT_STREQ(g_inp_header.rmax, "6.5");
  EXPECT_EQ(g_inp_header.kept_lines, file_header.kept_lines);

  // The byte bound sees the header: two such steps do not fit in one and a half.
  undo_set_limits(kUndoStepMax, undo_bytes() * 3 / 2);
  header_dialog("7");
  header_dialog("8");
  EXPECT_EQ(undo_count(), 1);
  EXPECT_STREQ(undo_next_name(), "Undo Edit Header");
}

// The text after the edits, saved and read back, composes to the same text
// (the reader's second title line holds the date of reading).
TEST_F(UndoTest, EditedTextReadsBackTheSame) {
  ten_edits();
  std::vector<std::string> edited = page_text(PAGE_INPUT);
  std::string path = scratch_dir() + "/edited.inp";
  ASSERT_EQ(page_save(PAGE_INPUT, path.c_str()), 1);
  model_reset();
  g_editor.selection = Selection{};
  ASSERT_TRUE(inp_read(path.c_str(), g_document).ok);
  compose_input_page();
  std::vector<std::string> again = page_text(PAGE_INPUT);
  ASSERT_EQ(again.size(), edited.size());
  for (size_t i = 0; i < edited.size(); i++) {
    if (edited[i].rfind("**    Created by", 0) != 0) {
      EXPECT_EQ(again[i], edited[i]) << i;
    }
  }
}

// The selection is the editor's, not the model's: picking, marking lines
// and clearing leave no step, and a step that takes records off the end of
// their tables takes their marks along (put back, they come unmarked);
// marks of records that stay are left as they are.
TEST_F(UndoTest, SelectionIsNoStepAndFollowsTheTables) {
  pick_atoms({0, 1, 2});
  report_line_event(EV_LINE_ATOM, 4);
  report_line_event(EV_LINE_GROUP, 1);
  report_line_event(EV_LINE_RELEASE, -1);
  report_line_event(EV_LINE_ATOM, 3);
  report_selection_change(selection_clear(g_editor.selection));
  EXPECT_EQ(undo_count(), 0);
  EXPECT_EQ(undo_is_open(), 0);

  int atoms = g_model.atoms.count, bonds = g_model.bonds.count;
  right_click(MODE_ADD_ATOMS, 0); // the anchor
  EditOutcome out;
  building_event(MODE_ADD_ATOMS, EV_PRESS_EMPTY_RIGHT, 0, 500, 150, -1, &out);
  apply_outcome(out);
  ASSERT_EQ(undo_count(), 1);
  ASSERT_EQ(g_model.atoms.count, atoms + 1);
  ASSERT_EQ(g_model.bonds.count, bonds + 1);
  atom_mark(g_editor.selection, atoms, true, 2);
  bond_mark(g_editor.selection, bonds, true, 2);

  ASSERT_EQ(undo_step(MODE_SELECT, &out), 1);
  apply_outcome(out);
  EXPECT_EQ(g_model.atoms.count, atoms);
  EXPECT_LE(g_editor.selection.atom_marks.size(), (size_t)atoms);
  EXPECT_LE(g_editor.selection.bond_marks.size(), (size_t)bonds);
  EXPECT_TRUE(atom_selected(g_editor.selection, 3)); // a line mark of a record that stays
  for (int a : {0, 1, 2}) EXPECT_FALSE(atom_selected(g_editor.selection, a)) << a; // the picks went with the step
  ASSERT_EQ(redo_step(MODE_SELECT, &out), 1);
  apply_outcome(out);
  EXPECT_EQ(g_model.atoms.count, atoms + 1);
  EXPECT_FALSE(atom_selected(g_editor.selection, atoms));
  EXPECT_FALSE(bond_selected(g_editor.selection, bonds));
  EXPECT_EQ(atom_highlight(g_editor.selection, atoms), 0);
  EXPECT_EQ(undo_count(), 1);
  EXPECT_EQ(redo_count(), 0);
}
