// velmora's command line and opening the structure file at start-up.
#include "shell/cmdline.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "files/inp.h"
#include "model/elements.h"
#include "model/model.h"
#include "shell/column_drag.h"
#include "shell/page_view.h"
#include "text/font_metrics.h"
#include "text/page.h"
#include "text/status.h"
#include "support/test_support.h"

namespace {

// Puts "velmora" in front so the arguments start at index 1, as in a real argv, and each row lists
// only the user's words. The vector is taken by value, so the row's own list is left as it was.
CommandLine parse(std::vector<const char *> args) {
  args.insert(args.begin(), "velmora");
  return parse_command_line((int)args.size(), args.data());
}

} // namespace

TEST(CommandLine, ArgumentTable) {
  struct Case {
    std::vector<const char *> args;
    const char *structure;  // nullptr: none
    int type, drop_water;
    const char *data;       // nullptr: none
    int xcol, ycol, head;
  };
  // Each row gives the arguments, then the expected structure file, structure type, drop_water
  // flag, data file, x column, y column and header lines. The empty row shows the defaults: type
  // 0, drop_water 1, no data file, columns 1 and 2, no header lines. Example: "-xcol" with no
  // value leaves x at 1, while "-ycol=x" sets y to 0.
  const Case cases[] = {
      {{}, nullptr, 0, 1, nullptr, 1, 2, 0},
      {{"model.PDB"}, "model.PDB", 1, 1, nullptr, 1, 2, 0},
      {{"-inp", "model.pdb"}, "model.pdb", 2, 1, nullptr, 1, 2, 0},
      {{"model.pdb", "-INP"}, "model.pdb", 2, 1, nullptr, 1, 2, 0},
      {{"/h2o", "water.pdb"}, "water.pdb", 1, 0, nullptr, 1, 2, 0},
      {{"-NOH2O", "-hoh", "a.pdb"}, "a.pdb", 1, 0, nullptr, 1, 2, 0},
      {{"-hoh", "-nohoh", "a.pdb"}, "a.pdb", 1, 1, nullptr, 1, 2, 0},
      {{"cluster.inp", "data.chi", "-xcol=1", "-ycol=3", "-head=5"}, "cluster.inp", 2, 1, "data.chi", 1, 3, 5},
      {{"c.inp", "-xcol", "-ycol=x", "-HEADER=2"}, "c.inp", 2, 1, nullptr, 1, 0, 2},
      {{"-xcolumn=4", "c.inp"}, "c.inp", 2, 1, nullptr, 4, 2, 0},
      {{"notes.txt"}, "notes.txt", 0, 1, nullptr, 1, 2, 0},
      {{"a.b/cluster"}, "a.b/cluster", 0, 1, nullptr, 1, 2, 0},
      {{"a.inp", "b.chi", "c.dat"}, "a.inp", 2, 1, "b.chi", 1, 2, 0},
      {{"", "a.inp"}, "a.inp", 2, 1, nullptr, 1, 2, 0},
      {{"-unknown=3", "-", "a.inp"}, "a.inp", 2, 1, nullptr, 1, 2, 0},
      // absolute paths are files; "/" starts an option only before an option name
      {{"/tmp/a.pdb"}, "/tmp/a.pdb", 1, 1, nullptr, 1, 2, 0},
      {{"/pdb", "/data/x.chi", "/home/me/c.txt", "/ycol=4"}, "/data/x.chi", 1, 1, "/home/me/c.txt", 1, 4, 0},
      {{"/inp"}, nullptr, 2, 1, nullptr, 1, 2, 0},
      {{"/headers/c.inp", "/xcol"}, "/headers/c.inp", 2, 1, "/xcol", 1, 2, 0},
      // only the first nine arguments count
      {{"-h2o", "-h2o", "-h2o", "-h2o", "-h2o", "-h2o", "-h2o", "-h2o", "-pdb", "a.inp"}, nullptr, 1, 0, nullptr, 1, 2, 0},
      // option texts of 40 characters or more are ignored
      {{"-xcol=00000000000000000000000000000000007", "a.inp"}, "a.inp", 2, 1, nullptr, 1, 2, 0},
      {{"-xcol=0000000000000000000000000000000007", "a.inp"}, "a.inp", 2, 1, nullptr, 7, 2, 0},
      {{"-head=99999999999999999999", "a.inp"}, "a.inp", 2, 1, nullptr, 1, 2, 2147483647},
  };
  for (const Case &c : cases) {
    CommandLine cl = parse(c.args);
    std::string label;
    // Joins the arguments with spaces, so a failure message names the row that failed.
    for (const char *a : c.args) label += std::string(a) + " ";
    // The file names are compared only when one is expected; otherwise only the have_ flag is
    // checked.
    EXPECT_EQ(cl.have_structure, c.structure ? 1 : 0) << label;
    if (c.structure) {
      EXPECT_EQ(cl.structure_file, c.structure) << label;
    }
    EXPECT_EQ(cl.structure_type, c.type) << label;
    EXPECT_EQ(cl.drop_water, c.drop_water) << label;
    EXPECT_EQ(cl.have_data, c.data ? 1 : 0) << label;
    if (c.data) {
      EXPECT_EQ(cl.data_file, c.data) << label;
    }
    EXPECT_EQ(cl.x_column, c.xcol) << label;
    EXPECT_EQ(cl.y_column, c.ycol) << label;
    EXPECT_EQ(cl.header_lines, c.head) << label;
  }
}

class OpenStructure : public ::testing::Test {
protected:
  // open_structure_file writes into globals (g_startup, g_model, g_inp_header and the INP page),
  // so each test starts from cleared state.
  void SetUp() override {
    elements_load();
    model_reset();
    g_inp_header = InpHeader{};
    page_init(kInpPage);
    // Clearing the name lets UnreadablePdbChangesNothing check that a failed open leaves it empty.
    g_startup.file_name[0] = 0;
  }
};

TEST_F(OpenStructure, FeffInputIsComposedNamedAndCentred) {
  // Written by Demeter for feff6: no TITLE card, so the title names the file.
  std::string path = fixture_path("feffinp/larch_feff6l_FeO.inp");
  ASSERT_EQ(open_structure_file(path.c_str(), kStructureInp, 1), 1);
  EXPECT_EQ(g_startup.structure_read, 1);
  EXPECT_STREQ(g_startup.file_name, "larch_feff6l_FeO.inp");
  EXPECT_STREQ(page_line_text(kInpPage, 0), "TITLE Created from larch_feff6l_FeO.inp");
  // The arguments to page_find_line are passed as they stand, and the result is only required to
  // be a line index.
  EXPECT_GE(page_find_line(kInpPage, 0, 1, 0), 0);  // an atom line
  // Averages the visible atoms only; hidden atoms do not count toward the centre.
  double sum[3] = {0, 0, 0};
  int n = 0;
  for (int i = 0; i < g_model.atoms.count; i++) {
    const Atom &a = g_model.atoms.items[i];
    if (a.hidden) continue;
    sum[0] += a.pos.x, sum[1] += a.pos.y, sum[2] += a.pos.z;
    n++;
  }
  // A mean near zero on all three axes, over more than 100 atoms, shows that the loaded model was
  // moved to the origin.
  ASSERT_GT(n, 100);
  for (double s : sum) EXPECT_NEAR(s / n, 0.0, 1e-3);
}

TEST_F(OpenStructure, BaseNameAfterEitherSeparatorAndUnknownType) {
  // The last separator is '/', after the backslashes, so the name is "notes.txt". The next path
  // has only backslashes and gives "cluster.inp". An unknown type still returns 1 and loads no
  // atoms.
  ASSERT_EQ(open_structure_file("C:\\data\\run 3/notes.txt", kStructureUnknown, 1), 1);
  EXPECT_STREQ(g_startup.file_name, "notes.txt");
  ASSERT_EQ(open_structure_file("C:\\data\\cluster.inp", kStructureUnknown, 1), 1);
  EXPECT_STREQ(g_startup.file_name, "cluster.inp");
  EXPECT_EQ(g_model.atoms.count, 0);
  // A 250-character base name is cut to its first 200 characters.
  std::string long_name(250, 'n');
  open_structure_file(("/tmp/" + long_name).c_str(), kStructureUnknown, 1);
  EXPECT_EQ(std::string(g_startup.file_name), long_name.substr(0, 200));
}

// The batch save reads the file and composes its text once, straight into
// the output: the same bytes as the window's page 1 of the centred model
// saved with "Save INP", and no page is filled.
TEST_F(OpenStructure, BatchSaveWritesTheWindowsTextComposedOnce) {
  std::string dir = scratch_dir();
  for (const char *name : {"pdb/1blu_ferredoxin_2xSF4.pdb", "feffinp/larch_feff6l_FeO.inp"}) {
    SCOPED_TRACE(name);
    std::string path = fixture_path(name);
    // The type is taken from a ".pdb" ending; any other name is read as a FEFF input.
    int type = path.size() > 4 && path.compare(path.size() - 4, 4, ".pdb") == 0 ? kStructurePdb : kStructureInp;
    model_reset();
    page_init(kInpPage);
    // The window path opens the file into page 1 and then saves that page.
    ASSERT_EQ(open_structure_file(path.c_str(), type, 1), 1);
    ASSERT_EQ(page_save(kInpPage, (dir + "/window.inp").c_str()), 1);

    model_reset();
    page_init(kInpPage);
    // The batch path reads the same file, but the page stays empty both before and after
    // page_save_composed. This shows that inp_compose writes straight into the file.
    ASSERT_EQ(read_structure_file(path.c_str(), type, 1), 1);
    EXPECT_EQ(g_startup.structure_read, 1);
    EXPECT_EQ(page_line_count(kInpPage), 0);
    ASSERT_EQ(page_save_composed(kInpPage, (dir + "/batch.inp").c_str(), inp_compose), 1);
    EXPECT_EQ(page_line_count(kInpPage), 0);
    std::string window = read_file_text(dir + "/window.inp"), batch = read_file_text(dir + "/batch.inp");
    ASSERT_GT(batch.size(), 1000u);
    // the second title carries the time of day
    auto without_date = [](const std::string &text) { return text.substr(text.find('\n', text.find('\n') + 1)); };
    EXPECT_EQ(without_date(batch), without_date(window));
  }
}

TEST_F(OpenStructure, UnreadablePdbChangesNothing) {
  // A line put on the page beforehand shows that a failed open leaves the page untouched.
  page_add_line(kInpPage, "kept");
  std::string missing = scratch_dir() + "/missing.pdb";
  EXPECT_EQ(open_structure_file(missing.c_str(), kStructurePdb, 1), 0);
  EXPECT_STREQ(g_startup.file_name, "");
  EXPECT_EQ(page_line_count(kInpPage), 1);
  EXPECT_EQ(g_startup.structure_read, 0);
  // an unreadable FEFF input still starts, with an empty model
  std::string missing_inp = scratch_dir() + "/missing.inp";
  // A missing FEFF input still returns 1, but structure_read stays 0 and the title line is "TITLE
  // " with nothing after it.
  EXPECT_EQ(open_structure_file(missing_inp.c_str(), kStructureInp, 1), 1);
  EXPECT_EQ(g_startup.structure_read, 0);
  EXPECT_STREQ(page_line_text(kInpPage, 0), "TITLE ");
}

// One atom line a billion Angstrom out would, once centred, leave every
// other atom where a float no longer tells them apart. It is skipped and
// counted; the model that remains is centred and keeps its distances to the
// last written digit.
TEST_F(OpenStructure, FarOutAtomIsSkippedAndDistancesKept) {
  const double xyz[][3] = {{81.23456, -57.65432, 33.33333}, {82.98765, -56.01234, 34.56789},
                           {79.5, -58.75, 32.125},          {80.00001, -57.00002, 35.99999}};
  std::string text = "POTENTIALS\n0 26 Fe\n1 8 O\nATOMS\n";
  char line[128];
  for (const auto &p : xyz) {
    // The first atom gets potential 0 and the others potential 1, so there is one central atom and
    // the file is a valid FEFF input.
    snprintf(line, sizeof line, "%.5f %.5f %.5f %d\n", p[0], p[1], p[2], &p == &xyz[0] ? 0 : 1);
    text += line;
  }
  // The far line also has a trailing name field. Only this line should be dropped, leaving the
  // four atoms.
  text += "1e9 0 0 1 far\n";
  std::string path = scratch_dir() + "/far.inp";
  write_file_text(path, text);
  ::testing::internal::CaptureStderr();
  ASSERT_EQ(open_structure_file(path.c_str(), kStructureInp, 1), 1);
  std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("far.inp: 1 atom line skipped"), std::string::npos) << err;
  ASSERT_EQ(g_model.atoms.count, 4);
  // The page is freed and recomposed, so the coordinates read back come from the centred model and
  // not from the text as loaded.
  page_free(kInpPage);
  inp_compose();
  std::vector<std::array<double, 3>> written;
  for (int i = 0; i < page_line_count(kInpPage); i++) {
    double x, y, z;
    // Only lines whose data1 is 1 and that start with three numbers are taken as atom coordinates.
    if (page_line_data(kInpPage, i).data1 == 1 && sscanf(page_line_text(kInpPage, i), "%lf %lf %lf", &x, &y, &z) == 3)
      written.push_back({x, y, z});
  }
  ASSERT_EQ(written.size(), 4u);
  for (int a = 0; a < 4; a++)
    for (int b = a + 1; b < 4; b++) {
      auto dist = [](const double *p, const double *q) {
        return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) + (p[2] - q[2]) * (p[2] - q[2]));
      };
      // The inputs were written to five decimals, so the tolerance of 1.5e-5 allows for rounding
      // in the last digit of both the input and the output.
      EXPECT_NEAR(dist(written[a].data(), written[b].data()), dist(xyz[a], xyz[b]), 1.5e-5) << a << "-" << b;
    }
  // The atoms' mean x is about 80.93, so after centring the first atom's x is near 0.30. A value
  // under 5 shows that the shift was applied.
  EXPECT_LT(std::fabs(written[0][0]), 5.0) << "centred";
}
