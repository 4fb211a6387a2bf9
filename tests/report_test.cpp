// Structure reports: display names, the status-line forms, the info page in
// both kinds, and holding lines of the FEFF input page.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit/editor.h"
#include "edit/report.h"
#include "model/elements.h"
#include "model/model.h"
#include "model/naming.h"
#include "shell/dispatch.h"
#include "shell/column_drag.h"
#include "shell/page_view.h"
#include "text/font_metrics.h"
#include "text/page.h"
#include "text/status.h"
#include "view/selection.h"
#include "view/view.h"

namespace {

// Built from the stored length, so the text need not end in a NUL.
std::string status_text(int n) { return std::string(g_status.lines[n].text, g_status.lines[n].length); }

std::vector<std::string> page_lines(int p) {
  std::vector<std::string> out;
  for (int i = 0; i < page_line_count(p); i++) out.push_back(page_line_text(p, i));
  return out;
}

// An iron centre with oxygen neighbours:
//   Fe at the origin; O1 at 2 (bonded), O2 at 3 on y (bonded), O3 at 3 on z
//   (not bonded), O4 at 4.5 on -x (bonded).
class ReportTest : public ::testing::Test {
protected:
  int fe_pot, o_pot, fe, o1, o2, o3, o4, b1, b2, b4, group;
  // Resets the model, report settings, shell, editor, pages 0-2 and every status line, so only the
  // atoms and bonds made here are present.
  void SetUp() override {
    model_reset();
    elements_load();
    g_report = ReportSettings();
    g_shell = ShellState();
    g_editor = Editor{};
    for (int p = 0; p < 3; p++) page_free(p);
    for (int n = 0; n < kStatusCount; n++) status_clear(n);
    // Fe1 and O1 are in group "site"; O2, O3 and O4 are in group 0, which reports as "None".
    group = group_add("site");
    fe_pot = potential_add(26, "Fe_1", 1);
    o_pot = potential_add(8, "O", 0);
    fe = atom_add(fe_pot, 0, 0, 0, 1, "Fe1", group);
    o1 = atom_add(o_pot, 2, 0, 0, 2, "O1", group);
    o2 = atom_add(o_pot, 0, 3, 0, 3, "O2", 0);
    o3 = atom_add(o_pot, 0, 0, 3, 4, "O3", 0);
    o4 = atom_add(o_pot, -4.5, 0, 0, 5, "O4", 0);
    b1 = bond_add(fe, o1);
    b2 = bond_add(fe, o2);
    // O4's bond is added with O4 first, so a bond may name the centre second.
    b4 = bond_add(o4, fe);
    // Bond sequence 7 is what "BOND (7)" shows.
    g_model.bonds.items[b2].seq = 7;
  }
  std::string name(int atom) {
    char text[64];
    atom_display_name(atom, text, sizeof text);
    return text;
  }
};

} // namespace

TEST_F(ReportTest, DisplayNameAndSingleObjectForms) {
  EXPECT_EQ(name(o1), "O(" + std::to_string(o_pot) + ":2)");
  char small[4];
  // A 4-byte buffer holds 3 characters plus the NUL: the name is cut, and the return counts the
  // characters kept.
  EXPECT_EQ(atom_display_name(o1, small, sizeof small), 3);
  EXPECT_EQ(small, name(o1).substr(0, 3));
  // An atom index past the table writes an empty string and returns 0.
  EXPECT_EQ(atom_display_name(99, small, sizeof small), 0);
  EXPECT_STREQ(small, "");

  report_atom(fe);
  EXPECT_EQ(status_text(2), "ATOM " + name(fe) + " : Iron - Fe1 : Group = site ");
  // Colours are stored per character, so the value at the index of "Iron" is the colour of that
  // word.
  EXPECT_EQ(g_status.lines[2].colour[0], 2);
  EXPECT_EQ(g_status.lines[2].colour[status_text(2).find("Iron")], 7);
  report_atom(o2);
  EXPECT_EQ(status_text(2), "ATOM " + name(o2) + " : Oxygen - O2 : Group = None ");

  report_bond(b2);
  EXPECT_EQ(status_text(2), "BOND (7) : Atoms = " + name(fe) + " - " + name(o2) + " : Group = None : 3.0000A");
  EXPECT_EQ(g_status.lines[2].colour[status_text(2).find("3.0000A")], 5);
  report_bond(b1);
  EXPECT_NE(status_text(2).find("Group = site"), std::string::npos);

  // The potential line shows ipot, set here to 0, then the element symbol and the label.
  g_model.potentials.items[fe_pot].ipot = 0;
  report_potential(fe_pot);
  EXPECT_EQ(status_text(2), "POTENTIAL 0 : Fe : Fe_1");
  report_group(group);
  EXPECT_EQ(status_text(2), "GROUP : site");

  // Negative indices, group 0 and indices past the tables empty the line.
  for (auto call : {+[] { report_atom(-1); }, +[] { report_bond(-1); }, +[] { report_potential(-1); },
                    +[] { report_group(0); }, +[] { report_atom(1000); }}) {
    status_set(2, "x", 1, 0);
    call();
    EXPECT_EQ(g_status.lines[2].length, 0);
  }
}

TEST_F(ReportTest, SelectionFormsByNumberOfPicks) {
  int sel[4] = {fe, o1, o2, o3};
  // Two picks give their distance: Fe at the origin and O1 at 2 on x, so 2.0000A.
  report_selection(sel, 2);
  EXPECT_EQ(status_text(2), "Distance ATOM : " + name(fe) + " - " + name(o1) + " = 2.0000A");
  // Three picks give the angle at the first pick, written second: O1 on x and O2 on y about Fe, so
  // 90 degrees.
  report_selection(sel, 3);
  EXPECT_EQ(status_text(2),
            "Angle ATOM : " + name(o1) + " - " + name(fe) + " - " + name(o2) + " = 90.000");
  report_selection(sel, 1);
  EXPECT_EQ(status_text(2).rfind("ATOM " + name(fe), 0), 0u);
  report_selection(sel, 0);
  EXPECT_EQ(g_status.lines[2].length, 0);
  g_editor.mode = MODE_SELECT;
  // In Select mode four picks are listed by name, starting with the first pick.
  report_selection(sel, 4);
  EXPECT_EQ(status_text(2).rfind("Selected Atoms : " + name(fe) + " | " + name(o1), 0), 0u);
}

TEST_F(ReportTest, OperationFormByMode) {
  int three[4] = {fe, o1, o4, -1};
  int four[4] = {fe, o1, o2, o3};
  int one[4] = {fe, -1, -1, -1};
  struct Case { int mode; const int *sel; std::string tail; };
  // Unused picks are -1; with only Fe picked, Length and Flap report too few atoms; Length
  // measures from the first to the third pick, Fe to O4 at 4.5; Rock gives the angle at Fe between
  // O1 at +x and O4 at -x, 180; Twist and Tilt with three picks end with the last name and no
  // value.
  const Case cases[] = {
      {MODE_LENGTH, three, " = 4.5000A"},   // first to third pick
      {MODE_LENGTH, one, " (not enough ATOMS selected)"},
      {MODE_ROCK, three, " = 180.000"},
      {MODE_TWIST, three, name(o4)},        // names only
      {MODE_TWIST, four, " = 90.000"},
      {MODE_FLAP, one, " (not enough ATOMS selected)"},
      {MODE_TILT, three, name(o4)},
  };
  for (const Case &c : cases) {
    g_editor.mode = c.mode;
    report_operation(c.sel);
    std::string text = status_text(2);
    ASSERT_GE(text.size(), c.tail.size());
    EXPECT_EQ(text.substr(text.size() - c.tail.size()), c.tail) << "mode " << c.mode << ": " << text;
  }
  g_editor.mode = MODE_LENGTH;
  report_operation(three);
  EXPECT_EQ(status_text(2).rfind("Length : " + name(fe) + " | " + name(o1) + " | " + name(o4), 0), 0u);
  // Each pick in its pick colour.
  EXPECT_EQ(g_status.lines[2].colour[status_text(2).find(name(o4))], 1);
  g_editor.mode = MODE_ADD_ATOMS;
  report_operation(three);
  EXPECT_EQ(g_status.lines[2].length, 0);
}

TEST_F(ReportTest, LongNamesDropSegmentsThatWouldOverflowTheLine) {
  potential_edit(o_pot, 8, "Oxygen_lo", 0);
  potential_edit(fe_pot, 26, "Ironlabel", 0);
  // Sequence 1234567 lengthens each display name to 20 characters, as the comment below counts.
  for (int a : {fe, o1, o2, o3}) g_model.atoms.items[a].seq = 1234567;
  g_editor.mode = MODE_TWIST;
  int four[4] = {fe, o1, o2, o3};
  report_operation(four);
  // 8 + 4 names of 20 + 3 separators = 97 characters; the value would pass 99.
  std::string text = status_text(2);
  // 97 characters is the sum given above; the " = value" part is dropped rather than passing 99.
  EXPECT_EQ(text.size(), 97u) << text;
  EXPECT_EQ(text.find(" = "), std::string::npos);
  EXPECT_EQ(text.substr(text.size() - 20), name(o3));
}

TEST_F(ReportTest, DistancesAndAnglesPage) {
  int sel[2] = {fe, o2};
  // Picks Fe and O2: the pick is listed first with "(B)" as it is bonded, then the other bonded
  // neighbours O1 and O4; O3 is not bonded and is left out. Angles are taken at Fe for each pair:
  // O2-O1 and O2-O4 are 90, O1-O4 is 180.
  info_page_refresh(sel, 2);
  std::vector<std::string> expected = {
      "ATOM " + name(fe) + " : ", " ", "Distances:",
      "  " + name(o2) + " : 3.0000A (B)",  // the pick, bonded
      "  " + name(o1) + " : 2.0000A",      // bonded neighbours left
      "  " + name(o4) + " : 4.5000A",
      " ", "Angles:",
      "  " + name(o2) + "-" + name(o1) + " : 90.000",
      "  " + name(o2) + "-" + name(o4) + " : 90.000",
      "  " + name(o1) + "-" + name(o4) + " : 180.000",
  };
  EXPECT_EQ(page_lines(0), expected);
  const PageLine *pick_line = page_line(0, 3);
  EXPECT_EQ(pick_line->colour, g_report.pick_colour[1]);
  EXPECT_EQ(pick_line->colour2, 3);
  // The heading line cannot be selected.
  EXPECT_EQ(page_line(0, 0)->selectable, 0);
  EXPECT_EQ(page_line(0, 4)->colour, 3);
  EXPECT_EQ(page_line(0, 10)->colour, 3);
  EXPECT_EQ(page_line(0, 8)->colour, g_report.pick_colour[1]);

  // An unbonded pick has no "(B)" and leaves all bonds listed.
  int sel2[3] = {fe, o3, o1};
  // O3 is the first pick after Fe but is not bonded, so it has no "(B)" and all three bonds follow
  // it.
  info_page_refresh(sel2, 3);
  std::vector<std::string> lines = page_lines(0);
  EXPECT_EQ(lines[3], "  " + name(o3) + " : 3.0000A");
  EXPECT_EQ(lines[4], "  " + name(o1) + " : 2.0000A (B)");
  EXPECT_EQ(lines[5], "  " + name(o2) + " : 3.0000A");
  EXPECT_EQ(page_line(0, 4)->colour, g_report.pick_colour[2]);

  // With no picks the page is emptied.
  info_page_refresh(sel, 0);
  EXPECT_EQ(page_line_count(0), 0);
}

TEST_F(ReportTest, NearestAtomsPageStopsAtTheLimit) {
  g_report.info_kind = 1;
  // The limit is inclusive: O2 and O3, both at exactly 3, are listed, and O4 at 4.5 is not.
  g_report.nearest_limit = 3.0; // O2 and O3 lie exactly at the limit
  int sel[2] = {fe, o3};
  info_page_refresh(sel, 2);
  std::vector<std::string> expected = {
      "ATOM " + name(fe) + " : ",
      "  " + name(o1) + " : 2.0000A (B)",
      "  " + name(o2) + " : 3.0000A (B)",
      "  " + name(o3) + " : 3.0000A",
  };
  EXPECT_EQ(page_lines(0), expected);
  EXPECT_EQ(page_line(0, 3)->colour, g_report.pick_colour[1]);
  // The unbonded pick's second colour is -1, where the bonded pick on the distances page had 3.
  EXPECT_EQ(page_line(0, 3)->colour2, -1);
  EXPECT_EQ(page_line(0, 1)->colour, 3);

  // At 16 every atom is in range: the heading plus four oxygens make 5 lines.
  g_report.nearest_limit = 16;
  info_page_refresh(sel, 1);
  EXPECT_EQ(page_line_count(0), 5);
}

TEST_F(ReportTest, HoldingInputLinesLightsUpAndReleaseRestoresPicks) {
  selection_press(g_editor.selection, 1, fe, 0);
  selection_press(g_editor.selection, 1, o4, 0);

  // Holding O's potential line selects every oxygen, leaves the pick O4 unhighlighted and skips
  // Fe-O1 since Fe is not oxygen; the default ipot of O shows as -1.
  EXPECT_EQ(report_line_event(EV_LINE_POTENTIAL, o_pot), 1);
  for (int a : {o1, o2, o3, o4}) EXPECT_EQ(atom_selected(g_editor.selection, a), 1);
  EXPECT_EQ(atom_highlight(g_editor.selection, o4), 0);
  EXPECT_EQ(bond_selected(g_editor.selection, b1), 0); // Fe-O is not all oxygen
  EXPECT_EQ(status_text(2), "POTENTIAL -1 : O : O");

  // Release clears the held selection and reports the two picks again; selection_remark then marks
  // O4 and its bond to Fe once more.
  EXPECT_EQ(report_line_event(EV_LINE_RELEASE, 0), 1);
  for (int a = 0; a < g_model.atoms.count; a++) EXPECT_EQ(atom_selected(g_editor.selection, a), 0);
  EXPECT_EQ(status_text(2).rfind("Distance ATOM : ", 0), 0u);
  selection_remark(g_editor.selection);
  EXPECT_EQ(atom_selected(g_editor.selection, o4), 1);
  EXPECT_EQ(bond_selected(g_editor.selection, b4), 1);

  // A group line selects the group's members and bonds between them (Fe-O1), not O2.
  EXPECT_EQ(report_line_event(EV_LINE_GROUP, group), 1);
  EXPECT_EQ(bond_selected(g_editor.selection, b1), 1);
  EXPECT_EQ(atom_selected(g_editor.selection, o2), 0);
  EXPECT_EQ(status_text(2), "GROUP : site");

  int before = atom_selected(g_editor.selection, o3);
  // An atom line toggles that atom; a bond line selects the bond; an out-of-range atom or a
  // non-line event returns 0.
  EXPECT_EQ(report_line_event(EV_LINE_ATOM, o3), 1);
  EXPECT_EQ(atom_selected(g_editor.selection, o3), !before);
  EXPECT_EQ(report_line_event(EV_LINE_BOND, b2), 1);
  EXPECT_EQ(bond_selected(g_editor.selection, b2), 1);
  EXPECT_EQ(report_line_event(EV_LINE_ATOM, 1000), 0);
  EXPECT_EQ(report_line_event(EV_PRESS_LEFT, 0), 0);
}

TEST_F(ReportTest, ModeAndFileLines) {
  g_model.potentials.items[fe_pot].ipot = 1;
  g_model.potentials.items[fe_pot].ipot_all = 1;
  g_editor.current_potential = fe_pot;
  g_editor.current_group = group;
  g_editor.mode = MODE_ROCK;
  report_mode();
  // The mode line joins the mode name, current potential as ipot and label, and current group.
  EXPECT_EQ(status_text(1), "Rock Atoms | Potential = 1 : Fe_1 | Group = site");
  EXPECT_EQ(g_status.lines[1].colour[0], 5);
  EXPECT_EQ(g_status.lines[1].colour[status_text(1).find("Group")], 1);
  report_file("cluster.inp");
  // The file line keeps its trailing spaces.
  EXPECT_EQ(status_text(0), "File = cluster.inp   ");
}
