// The model dialogs: descriptions (titles, labels, starting and default
// texts) and the checks that refuse flagged fields or apply the values.
#include "edit/editor.h"
#include "edit/model_dialogs.h"

#include "edit_fixture.h"
#include "files/document.h"
#include "shell/dialog.h"
#include "shell/model_dialog_actions.h"
#include "text/field_reason.h"

#include <algorithm>

namespace {

class ModelDialogsTest : public ::testing::Test {
protected:
  char values[kDialogFieldMax][kFieldChars];
  int errors[kDialogFieldMax];
  void SetUp() override {
    load_example();
  }
  // The texts a user leaves in the dialog: the starting ones, with some
  // fields typed over.
  void start_from(const ModelDialog &d) {
    std::memset(values, 0, sizeof values);
    std::memset(errors, 0, sizeof errors);
    for (int i = 0; i < d.field_count; i++) std::strcpy(values[i], d.values[i]);
  }
  void type(int field, const char *text) { std::snprintf(values[field], kFieldChars, "%s", text); }
  // As the dialog does: the reasons are forgotten before each check.
  // Returns the refused-field count; the outcome is kept in `last`.
  int ok(const ModelDialog &d) {
    field_reasons_clear();
    last = d.check(d.field_count, values, errors);
    return last.refused;
  }
  CheckOutcome last;
  int potential_of_element(int z) {
    for (int p = 1; p < g_model.potentials.count; p++)
      if (g_model.potentials.items[p].element == z) return p;
    return -1;
  }
};

} // namespace

TEST_F(ModelDialogsTest, NewAtomWithoutChangesAddsAnAtomAtTheOrigin) {
  int nitrogen = potential_of_element(7);
  g_editor.current_potential = nitrogen;
  g_editor.current_group = 2;
  ModelDialog d;
  ASSERT_EQ(model_dialog_atom(-1, &d), 1);
  EXPECT_STREQ(d.title, "New Atom");
  EXPECT_EQ(d.field_chars, 40);
  EXPECT_EQ(d.x, 150);
  EXPECT_EQ(d.y, 85);
  const char *labels[6] = {"Potential:", "Label:", "x:", "y:", "z:", "Group:"};
  const char *texts[6] = {"1", "N", "0.0000", "0.0000", "0.0000", "HIS_2"};
  ASSERT_EQ(d.field_count, 6);
  for (int i = 0; i < 6; i++) {
    EXPECT_STREQ(d.labels[i], labels[i]);
    EXPECT_STREQ(d.values[i], texts[i]);
    EXPECT_STREQ(d.defaults[i], texts[i]);
  }
  start_from(d);
  int atoms = g_model.atoms.count;
  EXPECT_EQ(ok(d), 0);
  ASSERT_EQ(g_model.atoms.count, atoms + 1);
  const Atom &a = g_model.atoms.items[atoms];
  EXPECT_EQ(a.potential, nitrogen);
  EXPECT_EQ(a.group, 2);
  EXPECT_STREQ(a.label, "N");
  EXPECT_EQ(vec_length(atom_pos(atoms)), 0.0);
  EXPECT_GE(a.seq, 0);
  EXPECT_EQ(last.edit.input_changed, 1);
  EXPECT_EQ(undo_next_name(), std::string("Undo New Atom"));
}

// Each field's refusal, alone, flags that field and changes nothing.
TEST_F(ModelDialogsTest, AtomDialogRefusesTheFlaggedFields) {
  struct Case {
    int field;
    const char *text;
    bool accepted;
  } cases[] = {
      {2, "1000.5", false}, {2, "1000", true},   {3, "-1000", true},  {4, "-1000.01", false},
      {2, "12abc", false},  {2, "", false},      {1, "   ", false},   {1, "  Cx", true},
      {0, "7", false},      {0, "abc", false},   {0, "2", true},      {5, "none", true},
      {5, " NONE ", true},  {5, "his_3", true},  {5, "HIS", false},   {5, "", false},
      {1, "C x", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.field) + " '" + c.text + "'");
    ModelDialog d;
    model_dialog_atom(-1, &d);
    start_from(d);
    type(c.field, c.text);
    int atoms = g_model.atoms.count;
    int refused = ok(d);
    EXPECT_EQ(refused == 0, c.accepted);
    for (int i = 0; i < 6; i++) EXPECT_EQ(errors[i], !c.accepted && i == c.field ? 1 : 0) << i;
    // A refused field says why beside it.
    EXPECT_EQ(field_reason(c.field)[0] != '\0', !c.accepted) << field_reason(c.field);
    EXPECT_EQ(g_model.atoms.count, atoms + (c.accepted ? 1 : 0));
  }
  // "none" in any case selects group 0; a name is matched whole.
  EXPECT_EQ(g_model.atoms.items[g_model.atoms.count - 3].group, 0);
  EXPECT_EQ(g_model.atoms.items[g_model.atoms.count - 1].group, 3);
}

TEST_F(ModelDialogsTest, GroupIsFoundByItsWholeName) {
  int g1 = group_add("GROUP_1"), g10 = group_add("GROUP_10");
  ModelDialog d;
  model_dialog_atom(-1, &d);
  start_from(d);
  type(5, "GROUP_10");
  ASSERT_EQ(ok(d), 0);
  EXPECT_EQ(g_model.atoms.items[g_model.atoms.count - 1].group, g10);
  type(5, "group_1");
  ASSERT_EQ(ok(d), 0);
  EXPECT_EQ(g_model.atoms.items[g_model.atoms.count - 1].group, g1);
}

// The dialog shows the potential's menu number, so "OK" keeps a potential
// that no written atom uses (its output number would be another's).
TEST_F(ModelDialogsTest, EditAtomKeepsAnUnusedPotential) {
  int extra = potential_add(26, "Fe", 0);
  model_renumber_visible();
  ASSERT_EQ(g_model.potentials.items[extra].ipot, -1);
  g_editor.current_potential = extra;
  ModelDialog d;
  model_dialog_atom(-1, &d);
  start_from(d);
  ASSERT_EQ(ok(d), 0);
  int added = g_model.atoms.count - 1;
  EXPECT_EQ(g_model.atoms.items[added].potential, extra);

  // "Edit Atom" shows the atom, sets position and reference position.
  model_dialog_atom(3, &d);
  EXPECT_STREQ(d.title, "Edit Atom");
  EXPECT_STREQ(d.values[1], "CG");
  EXPECT_STREQ(d.values[2], "1.8822");
  EXPECT_STREQ(d.values[5], "HIS_1");
  start_from(d);
  int carbon = g_model.atoms.items[3].potential;
  type(2, "1.5");
  ASSERT_EQ(ok(d), 0);
  EXPECT_FLOAT_EQ(g_model.atoms.items[3].pos.x, 1.5f);
  EXPECT_FLOAT_EQ(g_model.atoms.items[3].ref_pos.x, 1.5f);
  EXPECT_EQ(g_model.atoms.items[3].potential, carbon);
  EXPECT_EQ(undo_next_name(), std::string("Undo Edit Atom"));
}

TEST_F(ModelDialogsTest, PotentialDialog) {
  ModelDialog d;
  model_dialog_potential(1, &d);
  EXPECT_STREQ(d.title, "Create Potential");
  EXPECT_STREQ(d.labels[0], "Element:");
  EXPECT_STREQ(d.values[0], "");
  EXPECT_STREQ(d.defaults[0], "Fe");
  struct Case {
    const char *element, *label;
    int flagged[2];
  } refusals[] = {{"Zinc", "Zn", {1, 0}}, {"  ", "Zn", {1, 0}}, {"Xx", "Zn", {1, 0}}, {"Zn", "  ", {0, 1}}};
  for (const Case &c : refusals) {
    SCOPED_TRACE(c.element);
    start_from(d);
    type(0, c.element);
    type(1, c.label);
    int count = g_model.potentials.count;
    EXPECT_GT(ok(d), 0);
    EXPECT_EQ(errors[0], c.flagged[0]);
    EXPECT_EQ(errors[1], c.flagged[1]);
    EXPECT_EQ(g_model.potentials.count, count);
  }
  start_from(d);
  type(0, " Zn ");
  type(1, "Zn_site");
  ASSERT_EQ(ok(d), 0);
  int made = g_model.potentials.count - 1;
  EXPECT_EQ(g_model.potentials.items[made].element, 30);
  EXPECT_STREQ(g_model.potentials.items[made].label, "Zn_site");
  EXPECT_EQ(g_editor.current_potential, made); // kept although no atom uses it yet
  EXPECT_EQ(last.edit.menus_changed, EDIT_MENUS_POTENTIALS);

  model_dialog_potential(0, &d);
  EXPECT_STREQ(d.title, "Edit Current Potential");
  EXPECT_STREQ(d.values[0], "Zn");
  EXPECT_STREQ(d.values[1], "Zn_site");
  start_from(d);
  type(0, "Cu");
  type(1, "Cu1");
  ASSERT_EQ(ok(d), 0);
  EXPECT_EQ(g_model.potentials.items[made].element, 29);
  EXPECT_STREQ(g_model.potentials.items[made].label, "Cu1");
}

TEST_F(ModelDialogsTest, GroupDialog) {
  ModelDialog d;
  g_editor.current_group = 0;
  EXPECT_EQ(model_dialog_group(0, &d), 0); // no "Rename Group" for "None"
  ASSERT_EQ(model_dialog_group(1, &d), 1);
  EXPECT_STREQ(d.title, "Create Group");
  EXPECT_STREQ(d.labels[0], "New Group:");
  EXPECT_STREQ(d.defaults[0], "GROUP_5");
  start_from(d);
  EXPECT_EQ(ok(d), 1);
  EXPECT_EQ(errors[0], 1);
  type(0, "  ring");
  ASSERT_EQ(ok(d), 0);
  int made = g_model.groups.count - 1;
  EXPECT_STREQ(g_model.groups.items[made].name, "ring");
  EXPECT_EQ(g_editor.current_group, made);

  ASSERT_EQ(model_dialog_group(0, &d), 1);
  EXPECT_STREQ(d.title, "Rename Group");
  EXPECT_STREQ(d.labels[0], "ring:");
  EXPECT_STREQ(d.values[0], "ring");
  start_from(d);
  type(0, "imidazole");
  ASSERT_EQ(ok(d), 0);
  EXPECT_STREQ(g_model.groups.items[made].name, "imidazole");
}

TEST_F(ModelDialogsTest, HeaderAndCommentsDialogs) {
  ModelDialog d;
  model_dialog_header(&d);
  EXPECT_STREQ(d.title, "Edit INP Header");
  EXPECT_EQ(d.field_chars, 60);
  ASSERT_EQ(d.field_count, 8);
  const char *labels[8] = {"TITLE", "HOLE", "CONTROL", "DEBYE", "CRITERIA", "NLEG", "RMAX", "PRINT"};
  const char *defaults[8] = {"Zn(II) bound to four histidine imidazole rings", "1 1.0", "1 1 1 1", "10 1300 0",
                             "0.0 0.0", "4", "5.0", "0 0 0 3"};
  for (int i = 0; i < 8; i++) {
    EXPECT_STREQ(d.labels[i], labels[i]);
    EXPECT_STREQ(d.defaults[i], defaults[i]);
  }
  start_from(d);
  type(0, "A new title");
  type(6, "6.5");
  ASSERT_EQ(ok(d), 0);
  EXPECT_STREQ(g_inp_header.title, "A new title");
  EXPECT_STREQ(g_inp_header.rmax, "6.5");
  compose_input_page();
  EXPECT_EQ(page_text(PAGE_INPUT)[0], "TITLE A new title");
  EXPECT_EQ(undo_next_name(), std::string("Undo Edit Header"));

  model_dialog_comments(&d);
  EXPECT_STREQ(d.title, "Edit INP Comments");
  ASSERT_EQ(d.field_count, 15);
  EXPECT_STREQ(d.labels[3], "*");
  EXPECT_STREQ(d.values[0], "Tetrahedral Zn-N(epsilon) 2.00 A; idealised planar imidazole rings.");
  start_from(d);
  type(0, "");
  type(2, "third");
  ASSERT_EQ(ok(d), 0);
  compose_input_page();
  std::vector<std::string> text = page_text(PAGE_INPUT);
  EXPECT_EQ(text[3], "* third");
}

// A value FEFF cannot read is refused with the field flagged and its reason,
// and nothing changes; an emptied card leaves the file, a card typed into
// an empty field joins it, and undo brings the header back.
TEST_F(ModelDialogsTest, HeaderDialogChecksCardsAndAddsOrRemovesThem) {
  struct Bad {
    int field;
    const char *text;
  };
  const Bad bad[] = {{6, "abc"}, {5, "4.5"}, {4, "1e400 nan"}, {1, "K"}, {3, "300"}, {2, "1 1 2"}, {7, "0 0 x"}};
  ModelDialog d;
  compose_input_page();
  std::vector<std::string> before = page_text(PAGE_INPUT);
  for (const Bad &b : bad) {
    SCOPED_TRACE(b.text);
    model_dialog_header(&d);
    start_from(d);
    type(b.field, b.text);
    EXPECT_EQ(ok(d), 1);
    for (int i = 0; i < d.field_count; i++) EXPECT_EQ(errors[i], i == b.field ? 1 : 0) << "field " << i;
    EXPECT_STRNE(g_editor.model_dialogs.reasons[b.field], "");
  }
  EXPECT_STREQ(g_editor.model_dialogs.reasons[7], "up to 6 whole numbers from 0 to 9");
  EXPECT_EQ(undo_count(), 0);
  compose_input_page();
  EXPECT_EQ(page_text(PAGE_INPUT), before);

  model_dialog_header(&d);
  EXPECT_STREQ(d.hints[6], "not in the file (FEFF default)");
  start_from(d);
  type(3, "");       // DEBYE leaves the file
  type(4, "  ");     // CRITERIA too
  type(5, " 3 ");    // NLEG changes, blanks dropped
  ASSERT_EQ(ok(d), 0);
  compose_input_page();
  std::vector<std::string> text = page_text(PAGE_INPUT);
  EXPECT_EQ(std::count(text.begin(), text.end(), "NLEG 3"), 1);
  for (const std::string &line : text) {
    EXPECT_NE(line.rfind("DEBYE", 0), 0u) << line;
    EXPECT_NE(line.rfind("CRITERIA", 0), 0u) << line;
  }
  model_dialog_header(&d);
  EXPECT_STREQ(d.values[3], "") << "the dialog shows the card out of the file";
  start_from(d);
  type(3, "300 270");
  ASSERT_EQ(ok(d), 0);
  EXPECT_STREQ(g_inp_header.debye, "300 270");
  EditOutcome out;
  ASSERT_EQ(undo_step(MODE_SELECT, &out), 1);
  ASSERT_EQ(undo_step(MODE_SELECT, &out), 1);
  compose_input_page();
  EXPECT_EQ(page_text(PAGE_INPUT), before);
}

// The toolkit's dialog value carries the whole description, with the
// shell's check as "OK".
TEST_F(ModelDialogsTest, TheDialogValueCarriesTheDescription) {
  ModelDialog d;
  model_dialog_header(&d);
  DialogRequest request = model_dialog_request(d);
  EXPECT_STREQ(request.title, "Edit INP Header");
  EXPECT_EQ(request.kind, DIALOG_FORM);
  EXPECT_EQ(request.field_chars, d.field_chars);
  ASSERT_EQ(request.field_count, d.field_count);
  for (int i = 0; i < d.field_count; i++) {
    EXPECT_STREQ(request.labels[i], d.labels[i]);
    EXPECT_STREQ(request.values[i], d.values[i]);
    EXPECT_STREQ(request.defaults[i], d.defaults[i]);
    EXPECT_STREQ(request.hints[i], d.hints[i]);
  }
  EXPECT_STREQ(request.hints[1], "not in the file (FEFF default)");
  EXPECT_EQ(request.on_ok, &model_dialog_ok);
  EXPECT_EQ(request.x, d.x);
  EXPECT_EQ(request.y, d.y);
}

// "Create Group" and "Rename Group" refuse a name that another group has,
// compared as the atom dialog finds groups (whole name, any case) and as a
// file read back would merge them (cut to the record's 19 characters), and
// say which group has it; a name with a blank inside is refused too.
TEST_F(ModelDialogsTest, GroupNamesInUseAreRefusedWithTheHolder) {
  group_add("A_name_of_nineteen_");
  struct Case {
    const char *name, *reason; // reason "" = accepted
  } cases[] = {
      {"HIS_1", "group HIS_1 exists"},
      {" his_1 ", "group HIS_1 exists"},
      {"none", "group None exists"},
      {"A_name_of_nineteen_and_more", "group A_name_of_nineteen_ exists"},
      {"HIS 5", "one word, without blanks"},
      {"  ", "a name is needed"},
      {"HIS_5", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ModelDialog d;
    model_dialog_group(1, &d);
    start_from(d);
    type(0, c.name);
    int groups = g_model.groups.count;
    EXPECT_EQ(ok(d), c.reason[0] ? 1 : 0);
    EXPECT_EQ(errors[0], c.reason[0] ? 1 : 0);
    EXPECT_STREQ(field_reason(0), c.reason);
    EXPECT_EQ(g_model.groups.count, groups + (c.reason[0] ? 0 : 1));
  }
  // Renaming: the group's own name (in another case) is fine, another's not.
  g_editor.current_group = 2; // HIS_2
  ModelDialog d;
  model_dialog_group(0, &d);
  start_from(d);
  type(0, "HIS_3");
  EXPECT_EQ(ok(d), 1);
  EXPECT_STREQ(field_reason(0), "group HIS_3 exists");
  type(0, "his_2");
  EXPECT_EQ(ok(d), 0);
  EXPECT_STREQ(g_model.groups.items[2].name, "his_2");
}

// What a refused name used to do: two groups of one name are written as
// two group lines that a read merges. With the refusal, the text read back
// has every group the model had, of the same size.
TEST_F(ModelDialogsTest, GroupsReadBackAsTheyWere) {
  ModelDialog d;
  model_dialog_group(1, &d);
  start_from(d);
  type(0, "HIS_1");
  EXPECT_EQ(ok(d), 1);
  type(0, "Pocket");
  ASSERT_EQ(ok(d), 0);
  int pocket = g_editor.current_group;
  for (int a : {10, 11}) atom_set_group(a, pocket);
  model_renumber_visible();
  compose_input_page();
  std::string path = testing::TempDir() + "groups_read_back.inp";
  ASSERT_EQ(page_save(PAGE_INPUT, path.c_str()), 1);
  std::vector<int> sizes;
  for (int g = 1; g < g_model.groups.count; g++) sizes.push_back(atoms_of_group(g).atoms.count);
  model_reset();
  ASSERT_TRUE(inp_read(path.c_str(), g_document).ok);
  std::vector<int> again;
  for (int g = 1; g < g_model.groups.count; g++) again.push_back(atoms_of_group(g).atoms.count);
  EXPECT_EQ(again, sizes);
  EXPECT_EQ(atoms_of_group(group_find("HIS_1")).atoms.count, 9);
}

// A potential label with a blank inside is refused with its reason (it
// used to be cut to its first word); the top bar names a potential that no
// atom uses yet by its list number, never -1.
TEST_F(ModelDialogsTest, PotentialLabelsAreOneWordAndShownByListNumber) {
  ModelDialog d;
  model_dialog_potential(1, &d);
  start_from(d);
  type(0, "Cu");
  type(1, "my label");
  EXPECT_EQ(ok(d), 1);
  EXPECT_EQ(errors[1], 1);
  EXPECT_STREQ(field_reason(1), "one word, without blanks");
  type(0, "Cux");
  type(1, "my_label");
  EXPECT_EQ(ok(d), 1);
  EXPECT_STREQ(field_reason(0), "an element symbol, such as Fe");
  type(0, "Cu");
  ASSERT_EQ(ok(d), 0);
  report_mode();
  EXPECT_NE(status_text(STATUS_MODE).find("Potential = 4 : my_label (unused) |"), std::string::npos)
      << status_text(STATUS_MODE);
}
