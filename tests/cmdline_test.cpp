// velmora's command line and opening the structure file at start-up.
#include "shell/cmdline.h"

#include <gtest/gtest.h>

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
    for (const char *a : c.args) label += std::string(a) + " ";
    EXPECT_EQ(cl.have_structure, c.structure ? 1 : 0) << label;
    if (c.structure) EXPECT_EQ(cl.structure_file, c.structure) << label;
    EXPECT_EQ(cl.structure_type, c.type) << label;
    EXPECT_EQ(cl.drop_water, c.drop_water) << label;
    EXPECT_EQ(cl.have_data, c.data ? 1 : 0) << label;
    if (c.data) EXPECT_EQ(cl.data_file, c.data) << label;
    EXPECT_EQ(cl.x_column, c.xcol) << label;
    EXPECT_EQ(cl.y_column, c.ycol) << label;
    EXPECT_EQ(cl.header_lines, c.head) << label;
  }
}

class OpenStructure : public ::testing::Test {
protected:
  void SetUp() override {
    elements_load();
    model_reset();
    g_inp_header = InpHeader{};
    page_init(kInpPage);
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
  EXPECT_GE(page_find_line(kInpPage, 0, 1, 0), 0);  // an atom line
  double sum[3] = {0, 0, 0};
  int n = 0;
  for (int i = 0; i < g_model.atoms.count; i++) {
    const Atom &a = g_model.atoms.items[i];
    if (a.hidden) continue;
    sum[0] += a.pos.x, sum[1] += a.pos.y, sum[2] += a.pos.z;
    n++;
  }
  ASSERT_GT(n, 100);
  for (double s : sum) EXPECT_NEAR(s / n, 0.0, 1e-3);
}

TEST_F(OpenStructure, BaseNameAfterEitherSeparatorAndUnknownType) {
  ASSERT_EQ(open_structure_file("C:\\data\\run 3/notes.txt", kStructureUnknown, 1), 1);
  EXPECT_STREQ(g_startup.file_name, "notes.txt");
  ASSERT_EQ(open_structure_file("C:\\data\\cluster.inp", kStructureUnknown, 1), 1);
  EXPECT_STREQ(g_startup.file_name, "cluster.inp");
  EXPECT_EQ(g_model.atoms.count, 0);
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
    int type = path.size() > 4 && path.compare(path.size() - 4, 4, ".pdb") == 0 ? kStructurePdb : kStructureInp;
    model_reset();
    page_init(kInpPage);
    ASSERT_EQ(open_structure_file(path.c_str(), type, 1), 1);
    ASSERT_EQ(page_save(kInpPage, (dir + "/window.inp").c_str()), 1);

    model_reset();
    page_init(kInpPage);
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
  page_add_line(kInpPage, "kept");
  std::string missing = scratch_dir() + "/missing.pdb";
  EXPECT_EQ(open_structure_file(missing.c_str(), kStructurePdb, 1), 0);
  EXPECT_STREQ(g_startup.file_name, "");
  EXPECT_EQ(page_line_count(kInpPage), 1);
  EXPECT_EQ(g_startup.structure_read, 0);
  // an unreadable FEFF input still starts, with an empty model
  std::string missing_inp = scratch_dir() + "/missing.inp";
  EXPECT_EQ(open_structure_file(missing_inp.c_str(), kStructureInp, 1), 1);
  EXPECT_EQ(g_startup.structure_read, 0);
  EXPECT_STREQ(page_line_text(kInpPage, 0), "TITLE ");
}
