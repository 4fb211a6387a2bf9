#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "text/platform.h"
#include "plot/exafs.h"
#include "plot/transform.h"
#include "process/chooser.h"
#include "shell/column_drag.h"
#include "shell/page_view.h"
#include "shell/plot_menu.h"
#include "text/font_metrics.h"
#include "text/page.h"
#include "text/status.h"
#include "shell/plot_window_state.h"
#include "support/test_support.h"

namespace {

struct ReadCase {
  const char *name;
  const char *text;
  int xcol, ycol, head;
  std::vector<std::pair<float, float>> points; // empty = the read fails
};

TEST(ExafsRead, ColumnTable) {
  const std::string long_line = std::string(300, ' ') + "7 8\n";
  const ReadCase cases[] = {
      {"titles need no header count", "Cu foil 10 K\nk chi chik\n 1.0 0.5 0.5\n 2.0 0.25 0.5\n", 1,
       2, 0, {{1.0f, 0.5f}, {2.0f, 0.25f}}},
      {"comma without space", "1.5,2.5\n3,4\n", 1, 2, 0, {{1.5f, 2.5f}, {3.0f, 4.0f}}},
      {"header count skips numeric lines", "9 9\n8 8\n7 7\n1 2\n", 1, 2, 3, {{1.0f, 2.0f}}},
      {"y column 0 with x column 2 is column 1", "10 20 30\n", 2, 0, 0, {{20.0f, 10.0f}}},
      {"columns below 1 are 1 and 2", "10 20 30\n", 0, 0, 0, {{10.0f, 20.0f}}},
      {"third column", "1 2 3\n4 5 6\n", 1, 3, 0, {{1.0f, 3.0f}, {4.0f, 6.0f}}},
      {"Fortran numbers with no leading zero", "  .5000000E-01  -.1234000E+00\n", 1, 2, 0,
       {{0.05f, -0.1234f}}},
      {"tabs and a leading plus", "\t+2.0\t-1e-2\n", 1, 2, 0, {{2.0f, -0.01f}}},
      {"rows short of the y column are skipped", "1 2\n3\n5 6\n", 1, 2, 0,
       {{1.0f, 2.0f}, {5.0f, 6.0f}}},
      {"comment and blank lines skipped", "# k chi\n\n   \n1 2\n", 1, 2, 0, {{1.0f, 2.0f}}},
      {"CR LF ends one line", "9 9\r\n8 8\r\n1 2\r\n", 1, 2, 2, {{1.0f, 2.0f}}},
      {"old Mac CR line ends", "1 2\r3 4\r", 1, 2, 0, {{1.0f, 2.0f}, {3.0f, 4.0f}}},
      {"last line without a line end is read", "1 2\n3 4", 1, 2, 0, {{1.0f, 2.0f}, {3.0f, 4.0f}}},
      {"overflowing value skips the row", "1 1e60\n2 3\n", 1, 2, 0, {{2.0f, 3.0f}}},
      {"semicolons and a comment after the row", "1;2; # k; chi\n", 1, 2, 0, {{1.0f, 2.0f}}},
      {"long line is one row", long_line.c_str(), 1, 2, 0,
       {{7.0f, 8.0f}}},
      {"no numeric line fails", "# only a comment\nk chi\n", 1, 2, 0, {}},
      {"empty file fails", "", 1, 2, 0, {}},
  };
  std::string dir = scratch_dir();
  static float x[kSpectrumMax], y[kSpectrumMax];
  for (const ReadCase &c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir + "/case.dat";
    write_file_text(path, c.text);
    ColumnRead r = exafs_read_columns(path.c_str(), c.xcol, c.ycol, c.head, x, y);
    EXPECT_EQ(r.failed, c.points.empty() ? 1 : 0);
    ASSERT_EQ(r.count, (int)c.points.size());
    for (int i = 0; i < r.count; i++) {
      EXPECT_FLOAT_EQ(x[i], c.points[i].first);
      EXPECT_FLOAT_EQ(y[i], c.points[i].second);
    }
  }
}

// What a file holds beside its rows: counted text lines and bad rows, or a
// refusal naming the line. Each case is a fault a user met: a gzip file
// plotted as garbage, a header line "E0= 7112.00" drawn as a point, a pixel
// scan taken as k = 1..1024, Fortran "D" exponents read as 0, "nan" passed
// over so the next column became chi, "1e999" read as 0, 1e38 that made
// every R point non-finite.
TEST(ExafsRead, SkippedLinesAndRefusals) {
  struct Case {
    const char *name;
    std::string text;
    int count, text_lines, bad_rows; // when accepted
    const char *message;             // when refused: exafs_read_message("f.dat", ...)
  };
  std::string pixels = "pixel,absorbance\n";
  for (int i = 1; i <= 1024; i++) pixels += std::to_string(i) + "," + std::to_string(0.5 + i * 1e-4) + "\n";
  const Case cases[] = {
      {"text lines anywhere are counted", "# Cu\nE0= 7112.00\n1 2\nk chi\n2 3\n", 2, 3, 0, nullptr},
      {"Fortran D exponents", "  .5D-01  -1.234d+00\n 1.0D0 2.5D-1\n", 2, 0, 0, nullptr},
      {"nan, inf, 1e999 and short rows are bad rows", "1 nan 0.5\n2 0.5\n3 inf\n4 1e999\n5\n6 0.25\n", 2, 0, 4,
       nullptr},
      {"a column not asked for may be anything", "1 0.5 nan\n", 1, 0, 0, nullptr},
      {"gzip", std::string("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10) + "garbage 1 2\n", 0, 0, 0,
       "f.dat: is gzip-compressed; decompress it first"},
      {"binary", std::string("1 2\n3 4\x00\x01 5\n", 12), 0, 0, 0,
       "f.dat line 2: binary content (byte 0x00); not a text file"},
      {"pixel index as k", pixels, 0, 0, 0, "f.dat line 32: k = 31 is outside 0-30 1/A (column 1 runs 1 to 1024)"},
      {"negative k", "-1 2\n0 1\n", 0, 0, 0, "f.dat line 1: k = -1 is outside 0-30 1/A (column 1 runs -1 to 0)"},
      {"k going down", "1 2\n3 1\n2 0.5\n", 0, 0, 0, "f.dat line 3: k = 2 after k = 3; k must ascend"},
      {"k repeated", "1 2\n1 1\n", 0, 0, 0, "f.dat line 2: k = 1 after k = 1; k must ascend"},
      {"weighted overflow", "1 0.5\n2 1e38\n", 0, 0, 0,
       "f.dat line 2: chi = 1e+38 is too large: weighted by k^5 it overflows"},
      {"no rows", "# only text\n", 0, 0, 0, "f.dat: no rows of numbers in columns 1 and 2"},
  };
  std::string dir = scratch_dir();
  static float x[kSpectrumMax], y[kSpectrumMax];
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = dir + "/f.dat";
    write_file_text(path, c.text);
    ColumnRead r = exafs_read_columns(path.c_str(), 1, 2, 0, x, y);
    if (c.message) {
      EXPECT_EQ(r.failed, 1);
      EXPECT_EQ(exafs_read_message("f.dat", r), c.message);
    } else {
      ASSERT_EQ(r.failed, 0) << exafs_read_message("f.dat", r);
      EXPECT_EQ(r.count, c.count);
      EXPECT_EQ(r.text_lines, c.text_lines);
      EXPECT_EQ(r.bad_rows, c.bad_rows);
      if (c.count == 2) {
        EXPECT_NE(y[0], 0.0f);
        EXPECT_NE(y[1], 0.0f);
      }
    }
  }
}

// Every row is read, up to a bound far beyond real files; past it the file
// is refused, not cut. Missing files, folders and named pipes cannot be read.
TEST(ExafsRead, EveryRowAndFilesThatCannotBeRead) {
  static float x[kSpectrumMax], y[kSpectrumMax];
  std::string dir = scratch_dir();
  std::string text;
  for (int i = 0; i <= 20000; i++) text += std::to_string(i * 0.001) + " 0.5\n";
  write_file_text(dir + "/long.dat", text);
  ColumnRead r = exafs_read_columns((dir + "/long.dat").c_str(), 1, 2, 0, x, y);
  ASSERT_EQ(r.failed, 0);
  EXPECT_EQ(r.count, 20001);
  EXPECT_FLOAT_EQ(x[20000], 20.0f);
  text.clear();
  for (int i = 0; i <= kSpectrumMax; i++) text += std::to_string(i * 0.0002) + " 0.5\n";
  write_file_text(dir + "/huge.dat", text);
  r = exafs_read_columns((dir + "/huge.dat").c_str(), 1, 2, 0, x, y);
  EXPECT_EQ(exafs_read_message("huge.dat", r),
            "huge.dat line 100001: more than 100,000 rows; a chi(k) file has far fewer");

  mkfifo((dir + "/pipe").c_str(), 0600);
  const struct {
    std::string path;
    const char *message;
  } unreadable[] = {
      {dir + "/absent.dat", "cannot read NAME: No such file or directory"},
      {dir, "cannot read NAME: Is a directory"},
      {dir + "/pipe", "cannot read NAME: not a regular file"},
  };
  for (const auto &u : unreadable) {
    r = exafs_read_columns(u.path.c_str(), 1, 2, 0, x, y);
    EXPECT_TRUE(r.failed && r.unreadable) << u.path;
    EXPECT_EQ(exafs_read_message("NAME", r), u.message);
  }
}

// The real files of the fixtures: chi(k) loads with its header counted,
// mu(E) scans and unsorted data are refused with the line named. Everything
// derived from what loads stays finite.
TEST(ExafsRead, RealFiles) {
  const struct {
    const char *file;
    int count, text_lines;
    const char *message; // refused
  } files[] = {
      {"chi/ifeffit_cu.chi", 499, 16, nullptr},
      {"chi/ifeffit_sro.chi", 299, 18, nullptr},
      {"chi/ifeffit_mno.chi", 239, 3, nullptr},
      {"chi/ifeffit_Out.chi", 500, 4, nullptr},
      {"chi/feff85_Copper.chik", 501, 55, nullptr},
      {"chi/feff85_UO2.chik", 371, 58, nullptr},
      {"chi/feff85_Copper_withSCF_chi.dat", 401, 25, nullptr},
      {"chi/ifeffit_cu10k_mu.dat", 0, 0, "ifeffit_cu10k_mu.dat line 18: looks like mu(E): energies 8,786-11,362 eV; chi(k) is wanted, k in 0-30 1/A"},
      {"chi/ifeffit_bad_data.dat", 0, 0, "ifeffit_bad_data.dat line 2: k = 3 after k = 5; k must ascend"},
      {"chi/larch_generic_columns_no_header.dat", 0, 0, "larch_generic_columns_no_header.dat line 1: looks like mu(E): energies 10,907-11,506 eV; "
       "chi(k) is wanted, k in 0-30 1/A"},
      {"chi/xdi_zn_znse_rt.xdi", 0, 0, "xdi_zn_znse_rt.xdi line 28: looks like mu(E): energies 9,509-10,406 eV; chi(k) is wanted, k in "
       "0-30 1/A"},
  };
  for (const auto &f : files) {
    SCOPED_TRACE(f.file);
    exafs_reset();
    const char *name = std::strrchr(f.file, '/') + 1;
    ColumnRead r = exafs_read_columns(fixture_path(f.file).c_str(), 1, 2, 0, g_exafs.raw[kRawData].x,
                                      g_exafs.raw[kRawData].y);
    if (f.message) {
      EXPECT_EQ(exafs_read_message(name, r), f.message);
      continue;
    }
    ASSERT_EQ(r.failed, 0) << exafs_read_message(name, r);
    EXPECT_EQ(r.count, f.count);
    EXPECT_EQ(r.text_lines, f.text_lines);
    EXPECT_EQ(r.bad_rows, 0);
    ASSERT_EQ(exafs_load(fixture_path(f.file).c_str(), kRawData, 1, 2, 0), 0);
    for (int c : {2, 3}) {
      const Spectrum &s = g_exafs.curves[c];
      EXPECT_GT(s.count, 0);
      for (int i = 0; i < s.count; i++) {
        ASSERT_TRUE(std::isfinite(s.x[i]) && std::isfinite(s.y[i])) << "curve " << c << " at " << i;
        if (i > 0) {
          ASSERT_LT(s.x[i - 1], s.x[i]) << "curve " << c << " at " << i;
        }
      }
    }
  }
}

TEST(ExafsOpen, DataFileNameAndStatusLine) {
  exafs_reset();
  std::string path = fixture_path("chi/ifeffit_cu.chi");
  EXPECT_EQ(exafs_open(path.c_str(), 1, 2, 0, 0), 0);
  EXPECT_STREQ(g_exafs.data_name, "ifeffit_cu.chi");
  EXPECT_STREQ(g_status.lines[5].text, "File = ifeffit_cu.chi");
  EXPECT_EQ(g_status.lines[5].font[0], 1);
  EXPECT_EQ(g_status.lines[5].colour[10], 5);
  int shown = g_exafs.curves[2].count;

  // A failed read empties the raw curve and the name and says why on the
  // file line, the mode line and stderr; the plot keeps showing the
  // previous processed curve.
  std::string dir = scratch_dir();
  testing::internal::CaptureStderr();
  EXPECT_EQ(exafs_open((dir + "/absent.chi").c_str(), 1, 2, 0, 0), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "velmora: cannot read " + dir + "/absent.chi: No such file or directory\n");
  EXPECT_EQ(g_exafs.raw[kRawData].count, 0);
  EXPECT_STREQ(g_exafs.data_name, "");
  EXPECT_STREQ(g_status.lines[5].text, "cannot read absent.chi: No such file or directory");
  EXPECT_STREQ(g_status.lines[STATUS_MODE].text, "cannot read absent.chi: No such file or directory");
  EXPECT_EQ(g_exafs.curves[2].count, shown);

  // Rows skipped for a missing or non-finite value are shown beside the
  // name; the count of text lines goes to stderr only.
  write_file_text(dir + "/gaps.chi", "# k chi\n1 0.5\n2 nan\n3 0.25\n");
  testing::internal::CaptureStderr();
  EXPECT_EQ(exafs_open((dir + "/gaps.chi").c_str(), 1, 2, 0, 0), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "velmora: " + dir + "/gaps.chi: 2 points; 1 text line skipped; 1 row with a missing or non-finite "
            "value skipped\n");
  EXPECT_STREQ(g_status.lines[5].text, "File = gaps.chi  (1 row skipped)");

  // A long name is kept whole (up to 200 characters) and shown cut to the
  // status line.
  std::string name(150, 'n');
  write_file_text(dir + "/" + name, "1 2\n");
  EXPECT_EQ(exafs_open((dir + "/" + name).c_str(), 1, 2, 0, 0), 0);
  EXPECT_EQ(std::string(g_exafs.data_name), name);
  std::string line = g_status.lines[5].text;
  EXPECT_EQ(line.substr(0, 8), "File = n");
  EXPECT_EQ((int)line.size(), kStatusTextMax - 1);
}

TEST(ExafsOpen, PlotReadsChiDatFromCurrentFolderAndRescales) {
  exafs_reset();
  static int rescaled = -1;
  g_exafs.rescale = [](void *, int mode) { rescaled = mode; };
  std::string dir = scratch_dir();
  Cwd in(dir);
  EXPECT_EQ(exafs_open(nullptr, 0, 0, 0, 1), 1); // FEFF not run yet
  EXPECT_EQ(g_exafs.raw[kRawFit].count, 0);
  EXPECT_EQ(rescaled, 1);
  write_file_text(dir + "/chi.dat", read_file_text(fixture_path("chi/feff85_Copper_withSCF_chi.dat")));
  EXPECT_EQ(exafs_open(nullptr, 0, 0, 0, 1), 0);
  EXPECT_EQ(g_exafs.raw[kRawFit].count, 401);
  EXPECT_GT(g_exafs.curves[1].count, 0);
  // With data loaded too the residual exists in both spaces.
  EXPECT_EQ(exafs_open(fixture_path("chi/ifeffit_cu.chi").c_str(), 1, 2, 0, 0), 0);
  EXPECT_EQ(rescaled, 0);
  EXPECT_GT(g_exafs.curves[4].count, 0);
  EXPECT_GT(g_exafs.curves[5].count, 0);
  // What a failed FEFF leaves: a header without rows. The earlier fit must
  // not stay on screen as if it were the new one.
  write_file_text(dir + "/chi.dat", "# Feff 8.50L\n#  k   chi   mag   phase @#\n");
  EXPECT_EQ(exafs_open(nullptr, 0, 0, 0, 1), 1);
  for (int c : {0, 1, 4, 5}) EXPECT_EQ(g_exafs.curves[c].count, 0) << c;
  EXPECT_GT(g_exafs.curves[2].count, 0) << "the data stay";
  EXPECT_GT(g_exafs.curves[3].count, 0);
  g_exafs.rescale = nullptr;
}

TEST(FitSave, FormatAndFailures) {
  exafs_reset();
  std::string dir = scratch_dir();
  std::string path = dir + "/fit.dat";
  EXPECT_EQ(fit_save(path.c_str()), 1); // nothing loaded
  EXPECT_EQ(access(path.c_str(), F_OK), -1);

  write_file_text(dir + "/chi.dat", "# fit\n0.5 -2\n3.0 0.001\n");
  ASSERT_EQ(exafs_load((dir + "/chi.dat").c_str(), kRawFit, 1, 2, 0), 0);
  EXPECT_EQ(fit_save(path.c_str()), 0);
  // k, chi and chi*k^3, each e-number right-aligned in 14 columns. 0.027 has
  // no exact single-precision value, so its last digit is the float's.
  std::string text = read_file_text(path);
  EXPECT_EQ(text.substr(0, 41), "0.500 -2.0000000e+00 -2.5000000e-01\n3.000");
  EXPECT_EQ(text.substr(41, 21), "  1.0000000e-03  2.70");
  EXPECT_EQ(text.substr(67), "e-02\n");
  EXPECT_NEAR(std::stod(text.substr(56, 15)), 0.027, 1e-9);
  EXPECT_EQ(fit_save((dir + "/no/such/folder/fit.dat").c_str()), 1);
  EXPECT_STREQ(g_status.lines[1].text, "Cannot save fit.dat: No such file or directory");
}

// The fit is written beside its name under a fresh name: a file of the
// user's that happens to be called like a temporary one, or a link planted
// there, is not touched.
TEST(FitSave, LeavesFilesBesideTheTargetAlone) {
  exafs_reset();
  std::string dir = scratch_dir();
  write_file_text(dir + "/chi.dat", "1 0.5\n2 0.25\n");
  ASSERT_EQ(exafs_load((dir + "/chi.dat").c_str(), kRawFit, 1, 2, 0), 0);
  write_file_text(dir + "/fit.dat.tmp", "the user's own notes\n");
  write_file_text(dir + "/victim", "elsewhere\n");
  ASSERT_EQ(symlink((dir + "/victim").c_str(), (dir + "/other.dat.tmp").c_str()), 0);
  EXPECT_EQ(fit_save((dir + "/fit.dat").c_str()), 0);
  EXPECT_EQ(fit_save((dir + "/other.dat").c_str()), 0);
  EXPECT_EQ(read_file_text(dir + "/fit.dat.tmp"), "the user's own notes\n");
  EXPECT_EQ(read_file_text(dir + "/victim"), "elsewhere\n");
  EXPECT_EQ(read_file_text(dir + "/other.dat"), read_file_text(dir + "/fit.dat"));
  // a read-only fit file is kept, also when root saves
  ASSERT_EQ(chmod((dir + "/fit.dat").c_str(), 0444), 0);
  write_file_text(dir + "/chi.dat", "1 0.75\n");
  ASSERT_EQ(exafs_load((dir + "/chi.dat").c_str(), kRawFit, 1, 2, 0), 0);
  EXPECT_EQ(fit_save((dir + "/fit.dat").c_str()), 1);
  EXPECT_EQ(read_file_text(dir + "/fit.dat"), read_file_text(dir + "/other.dat"));
  EXPECT_STREQ(g_status.lines[1].text, "Cannot save fit.dat: Permission denied");
}


} // namespace

namespace {

// "Open EXAFS" asks for the columns of the chosen file, starting from the
// last ones used; fields out of range are marked and nothing is loaded.
TEST(OpenExafsColumns, TheDialogChoosesColumnsAndRemembersThem) {
  exafs_reset();
  std::string dir = scratch_dir();
  write_file_text(dir + "/three.chi", "# k chi chi*k\n1 0.5 0.5\n2 0.25 0.5\n3 0.1 0.3\n");
  static int asked;
  asked = 0;
  exafs_install_actions();
  g_platform.redisplay_plot = nullptr;
  g_platform.ask_columns = [] { asked++; };
  g_plot_window.menus.columns = DataColumns{};
  g_chooser.actions[kKindOpenData]((dir + "/three.chi").c_str());
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(g_exafs.raw[kRawData].count, 0) << "nothing is read before the columns are chosen";

  char title[200], values[kColumnsDialogFields * 80];
  data_columns_dialog_values(title, sizeof title, values);
  EXPECT_STREQ(title, "Columns of three.chi");
  EXPECT_STREQ(values, "1");
  EXPECT_STREQ(values + 80, "2");
  EXPECT_STREQ(values + 160, "0");

  char fields[kColumnsDialogFields][kFieldChars];
  int errors[kColumnsDialogFields];
  const struct {
    const char *x, *y, *head;
    int bad[3];
  } refused[] = {{"0", "2", "0", {1, 0, 0}}, {"1", "101", "0", {0, 1, 0}}, {"1", "x", "-1", {0, 1, 1}},
                 {"1.5", "2", "", {1, 0, 1}}};
  for (const auto &c : refused) {
    snprintf(fields[0], kFieldChars, "%s", c.x);
    snprintf(fields[1], kFieldChars, "%s", c.y);
    snprintf(fields[2], kFieldChars, "%s", c.head);
    EXPECT_EQ(data_columns_dialog_check(kColumnsDialogFields, fields, errors), 1) << c.x << " " << c.y;
    for (int i = 0; i < kColumnsDialogFields; i++) EXPECT_EQ(errors[i], c.bad[i]) << c.x << " " << c.y << " " << i;
  }
  EXPECT_EQ(g_exafs.raw[kRawData].count, 0);

  snprintf(fields[0], kFieldChars, "1");
  snprintf(fields[1], kFieldChars, " 3 ");
  snprintf(fields[2], kFieldChars, "2");
  EXPECT_EQ(data_columns_dialog_check(kColumnsDialogFields, fields, errors), 0);
  ASSERT_EQ(g_exafs.raw[kRawData].count, 2) << "two header lines skipped, one of them a row";
  EXPECT_FLOAT_EQ(g_exafs.raw[kRawData].y[1], 0.3f) << "chi from column 3";
  data_columns_dialog_values(title, sizeof title, values);
  EXPECT_STREQ(values + 80, "3");
  EXPECT_STREQ(values + 160, "2");

  // Without a dialog the remembered columns are used at once.
  g_platform.ask_columns = nullptr;
  g_chooser.actions[kKindOpenData]((dir + "/three.chi").c_str());
  EXPECT_EQ(g_exafs.raw[kRawData].count, 2);
  g_plot_window.menus.columns = DataColumns{};
}

} // namespace
