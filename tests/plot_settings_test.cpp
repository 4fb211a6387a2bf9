#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "plot/exafs.h"
#include "plot/plot_settings.h"
#include "plot/plot_window.h"
#include "plot/transform.h"
#include "shell/plot_menu.h"
#include "shell/plot_window_state.h"
#include "support/test_support.h"

namespace {

// The plot window's state, which the menus' commands work on too.
PlotState &plot = g_plot_window.plot;

void fresh() {
  g_plot_window.settings_path.clear();
  exafs_reset();
  transform_reset();
  plot_state_reset(plot);
  plot_menus_init();
}

// As the window opens: the file its choices are saved to, and the settings
// read from it.
int open_settings(const std::string &path) {
  g_plot_window.settings_path = path;
  return plot_settings_load(plot, path);
}

TEST(PlotSettings, ParseReadsEverySettingAndRefusesBadFilesByLine) {
  PlotSettings s;
  std::string why;
  ASSERT_EQ(plot_settings_parse("# saved\ntransform windowed\nwindow kaiser\nkmin 3\nkmax 12.5\n"
                                "dk 2 # comment\n\nrfit 1.5 2.75\nkweight 2\nrmax 8\nlegend on\n",
                                &s, &why),
            0)
      << why;
  EXPECT_EQ(s.windowed, 1);
  EXPECT_EQ(s.kaiser, 1);
  EXPECT_FLOAT_EQ(s.kmin, 3);
  EXPECT_FLOAT_EQ(s.kmax, 12.5f);
  EXPECT_FLOAT_EQ(s.dk, 2);
  EXPECT_FLOAT_EQ(s.rfit_min, 1.5f);
  EXPECT_FLOAT_EQ(s.rfit_max, 2.75f);
  EXPECT_EQ(s.kweight, 2);
  EXPECT_FLOAT_EQ(s.rmax, 8);
  // What the program writes reads back the same.
  PlotSettings back;
  ASSERT_EQ(plot_settings_parse(plot_settings_text(s), &back, &why), 0) << why;
  EXPECT_EQ(plot_settings_text(back), plot_settings_text(s));
  // An empty file is the defaults.
  ASSERT_EQ(plot_settings_parse("", &back, &why), 0);
  EXPECT_EQ(plot_settings_text(back), plot_settings_text(PlotSettings{}));

  struct Bad {
    std::string text;
    const char *why;
  } bad[] = {
      {"transform fourier\n", "line 1: transform"},
      {"kmin 2\nkweight 7\n", "line 2: kweight"},
      {"kweight 2.5\n", "line 1: kweight"},
      {"dk 0\n", "line 1: dk"},
      {"dk nan\n", "line 1: dk"},
      {"rmax 1e400\n", "line 1: rmax"},
      {"rfit 3 1\n", "line 1: rfit"},
      {"rfit 1\n", "line 1: rfit"},
      {"kmin 2 3 4\n", "line 1: too many"},
      {"kmin 5\nkmax 4\n", "kmax is not above kmin"},
      {std::string("kmin 2\n\0\x01\x02", 10), "not a text file"},
  };
  for (const Bad &b : bad) {
    SCOPED_TRACE(b.text);
    PlotSettings kept;
    kept.kweight = 4;
    EXPECT_EQ(plot_settings_parse(b.text, &kept, &why), -1);
    EXPECT_EQ(why.substr(0, strlen(b.why)), b.why);
    EXPECT_EQ(kept.kweight, 4) << "a refused file changes nothing";
  }
}

// A choice in the menus or the Window Range dialog is written to the file,
// and the next start applies it: transform, window, ranges, k-weight, Rmax
// and the menus' marks. A damaged file is ignored with one message.
TEST(PlotSettings, ChoicesAreKeptForTheNextStart) {
  std::string dir = scratch_dir(), path = dir + "/config/velmora/plot.conf";
  fresh();
  EXPECT_EQ(open_settings(path), 1) << "no file yet";
  ASSERT_EQ(exafs_open(fixture_path("chi/ifeffit_cu.chi").c_str(), 1, 2, 0, 0), 0);
  plot_menu_choose(PMENU_KWEIGHT, 3); // k^2
  plot_menu_choose(PMENU_RMAX, 5);    // 8
  plot_menu_choose(PMENU_TRANSFORM, 3);
  char fields[kFieldCount][kFieldChars] = {"3", "12", "1.5", "1.2", "2.9"};
  int errors[kFieldCount] = {};
  ASSERT_EQ(plot_window_dialog_check(kWindowDialogFields, fields, errors), 0);
  std::string text = read_file_text(path);
  EXPECT_NE(text.find("transform windowed\n"), std::string::npos) << text;
  EXPECT_NE(text.find("window kaiser\n"), std::string::npos) << text;
  EXPECT_NE(text.find("rfit 1.2 2.9\n"), std::string::npos) << text;

  // The next start.
  fresh();
  ASSERT_EQ(exafs_open(fixture_path("chi/ifeffit_cu.chi").c_str(), 1, 2, 0, 0), 0);
  ASSERT_EQ(open_settings(path), 0);
  plot_menus_sync();
  EXPECT_EQ(g_transform.kind, TRANSFORM_WINDOWED);
  EXPECT_EQ(g_transform.window, WINDOW_KAISER);
  EXPECT_FLOAT_EQ(g_transform.kmin, 3);
  EXPECT_FLOAT_EQ(g_transform.kmax, 12);
  EXPECT_FLOAT_EQ(g_transform.dk, 1.5f);
  EXPECT_FLOAT_EQ(g_transform.rfit_min, 1.2f);
  EXPECT_FLOAT_EQ(g_transform.rfit_max, 2.9f);
  EXPECT_EQ(g_exafs.kweight[0], 2);
  EXPECT_EQ(g_exafs.kweight[1], 2);
  EXPECT_FLOAT_EQ(g_exafs.rmax, 8);
  EXPECT_STREQ(plot_menu_shown(PMENU_KWEIGHT, 3), "* 2 *");
  EXPECT_STREQ(plot_menu_shown(PMENU_KWEIGHT, 4), "  3  ");
  EXPECT_STREQ(plot_menu_shown(PMENU_RMAX, 5), "* 8 *");
  EXPECT_STREQ(plot_menu_shown(PMENU_TRANSFORM, 3), "KAISER-BESSEL WINDOW");
  // The curves were rebuilt with them: the transform ends below Rmax 8 on
  // the 0.05 grid.
  const Spectrum &r = g_exafs.curves[3];
  ASSERT_GT(r.count, 0);
  EXPECT_LT(r.x[r.count - 1], 8.0f);
  EXPECT_GT(r.x[r.count - 1], 7.9f);

  // A damaged file: the defaults hold, one message names the file and line.
  write_file_text(path, "transform windowed\nkweight 9\n");
  fresh();
  testing::internal::CaptureStderr();
  EXPECT_EQ(open_settings(path), -1);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(path), std::string::npos) << err;
  EXPECT_NE(err.find("line 2"), std::string::npos) << err;
  EXPECT_EQ(g_transform.kind, TRANSFORM_PLAIN);
  EXPECT_EQ(g_exafs.kweight[1], 3);
  // The next choice writes a good file over it.
  plot_menu_choose(PMENU_KWEIGHT, 2);
  fresh();
  EXPECT_EQ(open_settings(path), 0);
  EXPECT_EQ(g_exafs.kweight[1], 1);
  fresh();
  transform_reset();
}

TEST(PlotSettings, PathFromTheEnvironmentAndNoWritesBeforeALoad) {
  const char *xdg = getenv("XDG_CONFIG_HOME"), *home = getenv("HOME");
  std::string old_xdg = xdg ? xdg : "", old_home = home ? home : "";
  setenv("XDG_CONFIG_HOME", "/tmp/cfg", 1);
  EXPECT_EQ(plot_settings_default_path(), "/tmp/cfg/velmora/plot.conf");
  unsetenv("XDG_CONFIG_HOME");
  setenv("HOME", "/home/u", 1);
  EXPECT_EQ(plot_settings_default_path(), "/home/u/.config/velmora/plot.conf");
  setenv("XDG_CONFIG_HOME", "relative", 1); // not absolute: ignored
  EXPECT_EQ(plot_settings_default_path(), "/home/u/.config/velmora/plot.conf");
  if (xdg) setenv("XDG_CONFIG_HOME", old_xdg.c_str(), 1);
  else unsetenv("XDG_CONFIG_HOME");
  if (home) setenv("HOME", old_home.c_str(), 1);
  else unsetenv("HOME");
}

} // namespace
