// The plot window's logic without a window: scaling, zoom and undo, the
// pointer readout, the menus and their marks, the fit history after FEFF
// runs, and the files the window writes (EXAFS and fit, curves, SVG).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "text/platform.h"
#include "plot/canvas.h"
#include "plot/exafs.h"
#include "plot/plot_png.h"
#include "plot/plot_window.h"
#include "plot/transform.h"
#include "process/chooser.h"
#include "shell/page_view.h"
#include "text/font_metrics.h"
#include "text/page.h"
#include "text/status.h"
#include "shell/plot_export_dialog.h"
#include "shell/plot_menu.h"
#include "shell/plot_window_state.h"
#include "support/test_support.h"

namespace {

// The plot window's state, which the menus' commands work on too.
PlotState &plot = g_plot_window.plot;

std::string status_text(int n) {
  const StatusLine &s = g_status.lines[n];
  return std::string(s.text, size_t(s.length));
}

void set_raw(int group, const std::vector<float> &x, const std::vector<float> &y) {
  Spectrum &s = g_exafs.raw[group];
  s.count = (int)x.size();
  for (int i = 0; i < s.count; i++) {
    s.x[i] = x[i];
    s.y[i] = y[i];
  }
  curve_process(group);
  residual_compute();
}

std::vector<float> grid(float from, float to, float step) {
  std::vector<float> v;
  for (int i = 0; from + i * step <= to + 1e-4f; i++) v.push_back(from + i * step);
  return v;
}

void fresh() {
  exafs_reset();
  plot_state_reset(plot);
  plot_menus_init();
  plot_projection(600, 240);
  for (int n = 0; n < kStatusCount; n++) status_clear(n);
}

void expect_range(const PlotRange &r, double x0, double x1, double y0, double y1) {
  EXPECT_NEAR(r.xmin, x0, 1e-9);
  EXPECT_NEAR(r.xmax, x1, 1e-9);
  EXPECT_NEAR(r.ymin, y0, 1e-9);
  EXPECT_NEAR(r.ymax, y1, 1e-9);
}

TEST(PlotZoom, BoxesInOutTooSmallAndReversed) {
  struct Case {
    const char *name;
    double x0, y0, x1, y1;
    int out, done;
    PlotRange want;
  } cases[] = {
      {"in", 4, 2, 6, 8, 0, 1, {4, 6, 2, 8}},
      {"out", 4, 4, 6, 6, 1, 1, {-20, 30, -20, 30}},
      {"corners in any order", 6, 8, 4, 2, 0, 1, {4, 6, 2, 8}},
      {"1 % wide is ignored", 4, 2, 4.1, 8, 0, 0, {0, 10, 0, 10}},
      {"1 % high is ignored", 4, 2, 6, 2.1, 1, 0, {0, 10, 0, 10}},
      {"2 % is enough", 4, 2, 4.2, 8, 0, 1, {4, 4.2, 2, 8}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    fresh();
    EXPECT_EQ(plot_zoom(plot, 0, c.x0, c.y0, c.x1, c.y1, c.out), c.done);
    const PlotRange &w = c.want;
    expect_range(plot.range[0], w.xmin, w.xmax, w.ymin, w.ymax);
    expect_range(plot.range[1], 0, 10, 0, 10);
  }
}

TEST(PlotUndo, OnlyFromTheSecondSaveAndRestoresTheRangesBefore) {
  fresh();
  EXPECT_EQ(plot_undo(plot), 0);
  ASSERT_EQ(plot_zoom(plot, 0, 2, 2, 8, 8, 0), 1); // first save: no undo yet
  EXPECT_FALSE(plot.undo_available);
  EXPECT_EQ(plot_undo(plot), 0);
  expect_range(plot.range[0], 2, 8, 2, 8);
  ASSERT_EQ(plot_zoom(plot, 0, 4, 4, 6, 6, 0), 1);
  EXPECT_TRUE(plot.undo_available);
  plot_menu_choose(PMENU_SCALE, 5); // "Undo Scale/Zoom"
  expect_range(plot.range[0], 2, 8, 2, 8);
  // A refused zoom makes no copy: undo still goes back to the same ranges.
  EXPECT_EQ(plot_zoom(plot, 0, 4, 4, 4.01, 6, 0), 0);
  EXPECT_EQ(plot_undo(plot), 1);
  expect_range(plot.range[0], 2, 8, 2, 8);
}

TEST(PlotScale, ShownGroupsVisiblePointsAndEmptyPanels) {
  fresh();
  kweight_set(0);
  // Data: y = k on 0.5..12; fit: y = -1 on 2..10.
  std::vector<float> dx = grid(0.5f, 12, 0.5f), dy = dx;
  set_raw(1, dx, dy);
  set_raw(0, grid(2, 10, 0.5f), std::vector<float>(17, -1.0f));
  plot_scale(plot, SCALE_PANEL_K, SCALE_AXES_BOTH, kScaleShownGroups);
  // x over both curves, y from -1 to 12 padded by 5 % of 13.
  expect_range(plot.range[0], 0.5, 12, -1 - 0.65, 12 + 0.65);
  expect_range(plot.range[1], 0, 10, 0, 10); // not selected

  // "Scale Y only" on a panel showing 4..6: the points there only.
  plot.range[0] = {4, 6, 0, 1};
  plot_scale_entry(plot, 4);
  expect_range(plot.range[0], 4, 6, -1 - 0.35, 6 + 0.35);
  // Data only shown: y to the data over 4..6.
  plot_set_data_mode(plot, DATA_ONLY);
  plot.range[0] = {4, 6, 0, 1};
  plot_scale(plot, SCALE_PANEL_K, SCALE_Y_VISIBLE, kScaleShownGroups);
  expect_range(plot.range[0], 4, 6, 4 - 0.1, 6 + 0.1);

  // One named group: x of both panels to the fit.
  plot_scale(plot, SCALE_PANELS_BOTH, SCALE_X_ONLY, GROUP_FIT);
  EXPECT_NEAR(plot.range[0].xmin, 2, 1e-6);
  EXPECT_NEAR(plot.range[0].xmax, 10, 1e-6);

  // No curves at all: ranges stay.
  fresh();
  plot_scale(plot, SCALE_PANELS_BOTH, SCALE_AXES_BOTH, kScaleShownGroups);
  expect_range(plot.range[0], 0, 10, 0, 10);
  expect_range(plot.range[1], 0, 10, 0, 10);
  // A flat curve gives an empty y range: it comes back from the undo copy.
  kweight_set(0);
  set_raw(1, grid(1, 5, 1), std::vector<float>(5, 2.0f));
  plot_set_data_mode(plot, DATA_ONLY);
  plot_scale(plot, SCALE_PANEL_K, SCALE_AXES_BOTH, kScaleShownGroups);
  EXPECT_NEAR(plot.range[0].xmin, 1, 1e-6);
  EXPECT_LT(plot.range[0].ymin, plot.range[0].ymax);
}

TEST(PlotReadout, ValuesAtAKnownKEqualCurvesAt) {
  fresh();
  std::string dir = scratch_dir();
  ASSERT_EQ(exafs_load(fixture_path("chi/feff85_Copper_withSCF_chi.dat").c_str(), kRawFit, 1, 2, 0), 0);
  ASSERT_EQ(exafs_load(fixture_path("chi/ifeffit_cu.chi").c_str(), kRawData, 1, 2, 0), 0);
  residual_compute();
  plot_scale(plot, SCALE_PANELS_BOTH, SCALE_AXES_BOTH, kScaleShownGroups);
  // Data and Fit: fit, data and the residual.
  plot_readout_show(plot, 0, 7.3, 1.0);
  std::string line = status_text(kPlotStatusReadout);
  CurveReadout at = curves_at(0, 7.3f);
  char want[200];
  snprintf(want, sizeof want,
           "K   | X =    7.300  Y =    1.000 | Fit = %8.3f | Data = %8.3f | Residual = %8.3f | ",
           at.value[0], at.value[1], at.value[2]);
  // The whole line, closing bar included, within a status line.
  EXPECT_EQ(line, want);
  // The colours: name 12, bars 2, X/Y 7, fit 9, data 1, residual 5.
  const StatusLine &s = g_status.lines[kPlotStatusReadout];
  EXPECT_EQ(s.colour[0], 12);
  EXPECT_EQ(s.colour[4], 2);
  EXPECT_EQ(s.colour[line.find("X =")], 7);
  EXPECT_EQ(s.colour[line.find("Fit")], 9);
  EXPECT_EQ(s.colour[line.find("Data")], 1);
  EXPECT_EQ(s.colour[line.find("Residual")], 5);

  // Fit only: just the fit. Beyond the data in R: stars.
  plot_set_data_mode(plot, FIT_ONLY);
  plot_readout_show(plot, 1, 2.2, 0.5);
  at = curves_at(1, 2.2f);
  snprintf(want, sizeof want, "FT  | X =    2.200  Y =    0.500 | Fit = %8.3f | ", at.value[0]);
  EXPECT_EQ(status_text(kPlotStatusReadout), want);
  plot_set_data_mode(plot, DATA_ONLY);
  plot_readout_show(plot, 0, 30.0, 0);
  EXPECT_NE(status_text(kPlotStatusReadout).find("Data =  ****** "), std::string::npos);
  plot_readout_show(plot, -1, 0, 0);
  EXPECT_EQ(status_text(kPlotStatusReadout), "");
}

// Large values (k^5 weights, a pointer far out after zooming out) keep
// every field and the closing bar, and the readout and the R-factor line
// beside it share the bottom bar of the window at its start width.
TEST(PlotReadout, LargeValuesKeepEveryFieldWithinTheBar) {
  struct Case {
    float fit, data;
    double x, y;
    const char *fields[4]; // Y, fit, data, residual as shown
  } cases[] = {
      {0.25f, -0.5f, 5, 1.0, {"Y =    1.000", "Fit =    0.250", "Data =   -0.500", "Residual =   -0.750"}},
      {123456.7f, -98765.43f, 5, -1234.5678,
       {"Y = -1234.57", "Fit = 123456.7", "Data = -98765.4", "Residual =  -222222"}},
      {1.5e9f, -1.5e9f, 5, 2.5e12, {"Y = 2.50e+12", "Fit = 1.50e+09", "Data = -1.5e+09", "Residual = -3.0e+09"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fields[1]);
    fresh();
    kweight_set(0);
    set_raw(kRawFit, grid(1, 10, 0.5f), std::vector<float>(19, c.fit));
    set_raw(kRawData, grid(1, 10, 0.5f), std::vector<float>(19, c.data));
    // An earlier fit shown beside the current one: "Run 1" in line 8.
    plot_run_add(plot, 1, "chi.dat");
    plot_run_add(plot, 2, "chi.dat");
    plot_set_data_mode(plot, DATA_FIT_RESIDUAL);
    plot_readout_show(plot, 0, c.x, c.y);
    std::string line = status_text(kPlotStatusReadout);
    EXPECT_LT(line.size(), size_t(kStatusTextMax));
    EXPECT_EQ(line.substr(line.size() - 3), " | ");
    for (const char *field : c.fields) EXPECT_NE(line.find(field), std::string::npos) << line;
    EXPECT_NE(status_text(kPlotStatusRfactor).find("Run 1 = "), std::string::npos);
    // Line 7 from the left and line 8 from the right, 5 pixels in each.
    EXPECT_LE(g_status.lines[kPlotStatusReadout].width + g_status.lines[kPlotStatusRfactor].width + 10 + 10,
              kPlotStartWidth);
    // Far outside the curves: stars, and the pointer's X in 8 characters.
    plot_readout_show(plot, 0, -123456.789, c.y);
    line = status_text(kPlotStatusReadout);
    EXPECT_NE(line.find("X =  -123457  Y"), std::string::npos) << line;
    EXPECT_NE(line.find("Residual =  ****** "), std::string::npos);
    EXPECT_EQ(line.substr(line.size() - 3), " | ");
  }
}

TEST(PlotMouse, PositionReadoutDeadZoneAndZoomBox) {
  fresh();
  const CanvasLayout &l = g_canvas.layout;
  // Drawing-area pixel of canvas (cx, cy).
  auto px = [&](double cx) { return int(std::lround(l.ml + cx / l.sx)); };
  auto py = [&](double cy) { return int(std::lround((l.ah - l.mb) - cy / l.sy)); };
  // Position mode: the readout; the dead zone between the panels clears it.
  PlotMouseResult r = plot_mouse_press(plot, px(275), py(500));
  EXPECT_EQ(r.status_changed, 1);
  EXPECT_EQ(status_text(kPlotStatusReadout).substr(0, 3), "K  ");
  plot_mouse_drag(plot, px(600), py(500));
  EXPECT_EQ(status_text(kPlotStatusReadout), "");
  plot_mouse_drag(plot, px(825), py(500));
  EXPECT_EQ(status_text(kPlotStatusReadout).substr(0, 3), "FT ");

  // Zoom in on the k panel: a box from canvas 220 to 330 (data 4..6 of
  // 0..10 over 0..550), dragged past the split: x stops at 590.
  plot_menu_choose(PMENU_MAIN, 2);
  EXPECT_STREQ(plot_menu_shown(PMENU_MAIN, 2), "ZOOM IN");
  EXPECT_STREQ(plot_menu_shown(PMENU_MAIN, 1), "Position");
  r = plot_mouse_press(plot, px(220), py(200));
  EXPECT_TRUE(plot.zooming);
  EXPECT_EQ(r.cursor, 0);
  EXPECT_NE(status_text(kPlotStatusReadout).find("Zoom IN"), std::string::npos);
  plot_mouse_drag(plot, px(900), py(800));
  EXPECT_LE(plot.corner2[0], 590.0 / 55.0 + 1e-9);
  plot_mouse_drag(plot, px(330), py(800));
  r = plot_mouse_release(plot, px(330), py(800));
  EXPECT_FALSE(plot.zooming);
  EXPECT_EQ(r.cursor, 1);
  EXPECT_NEAR(plot.range[0].xmin, 4, 0.05);
  EXPECT_NEAR(plot.range[0].xmax, 6, 0.05);
  EXPECT_NEAR(plot.range[0].ymin, 2, 0.05);
  EXPECT_NEAR(plot.range[0].ymax, 8, 0.05);
  EXPECT_EQ(plot.mouse_mode, MOUSE_POSITION);
  plot_menus_sync();
  EXPECT_STREQ(plot_menu_shown(PMENU_MAIN, 1), "POSITION");

  // A box too small leaves the mode on zoom.
  plot_menu_choose(PMENU_MAIN, 3);
  plot_mouse_press(plot, px(100), py(100));
  plot_mouse_release(plot, px(101), py(101));
  EXPECT_EQ(plot.mouse_mode, MOUSE_ZOOM_OUT);
  EXPECT_NEAR(plot.range[0].xmin, 4, 0.05);
}

TEST(PlotMenus, MarksOfEveryRadioMenu) {
  fresh();
  EXPECT_STREQ(plot_menu_shown(PMENU_KWEIGHT, 4), "* 3 *");
  EXPECT_STREQ(plot_menu_shown(PMENU_RMAX, 3), "* 6 *");
  EXPECT_STREQ(plot_menu_shown(PMENU_DATA, 1), "DATA AND FIT");
  EXPECT_STREQ(plot_menu_shown(PMENU_PLOT, 1), "K AND FT");
  EXPECT_STREQ(plot_menu_shown(PMENU_BACKGROUND, 1), "BLACK");
  EXPECT_STREQ(plot_menu_shown(PMENU_MAIN, 1), "POSITION");
  EXPECT_STREQ(plot_menu_shown(PMENU_TRANSFORM, 1), "PLAIN (NO WINDOW)");
  EXPECT_FLOAT_EQ(g_exafs.rmax, 6.1f);

  struct Case {
    PlotMenuId menu;
    int entry;
    const char *marked;
    int old_entry;
    const char *old_label;
  } cases[] = {
      {PMENU_KWEIGHT, 3, "* 2 *", 4, "  3  "},
      {PMENU_KWEIGHT, 1, "* 0 *", 3, "  2  "},
      {PMENU_RMAX, 7, "* 10 *", 3, "  6  "},
      {PMENU_RMAX, 8, "* 15 *", 7, "  10  "},
      {PMENU_DATA, 2, "DATA, FIT AND RESIDUAL", 1, "Data and Fit"},
      {PMENU_PLOT, 3, "FT ONLY", 1, "k and FT"},
      {PMENU_BACKGROUND, 4, "WHITE", 1, "Black"},
      {PMENU_TRANSFORM, 3, "KAISER-BESSEL WINDOW", 1, "Plain (no window)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.marked);
    plot_menu_choose(c.menu, c.entry);
    EXPECT_STREQ(plot_menu_shown(c.menu, c.entry), c.marked);
    EXPECT_STREQ(plot_menu_shown(c.menu, c.old_entry), c.old_label);
  }
  // What the choices did.
  EXPECT_EQ(g_exafs.kweight[0], 0);
  EXPECT_EQ(g_exafs.kweight[1], 0);
  EXPECT_FLOAT_EQ(g_exafs.rmax, 15.0f);
  EXPECT_EQ(plot.shown[2], 1);
  EXPECT_EQ(plot.plot_mode, PLOT_FT_ONLY);
  EXPECT_EQ(plot.background, BACKGROUND_WHITE);
  EXPECT_EQ(g_transform.kind, TRANSFORM_WINDOWED);
  EXPECT_EQ(g_transform.window, WINDOW_KAISER);
  // Re and Im: the entry names what it will do.
  EXPECT_STREQ(plot_menu_shown(PMENU_TRANSFORM, 6), "Show Re and Im");
  plot_menu_choose(PMENU_TRANSFORM, 6);
  EXPECT_TRUE(plot.show_parts);
  EXPECT_STREQ(plot_menu_shown(PMENU_TRANSFORM, 6), "Hide Re and Im");
  EXPECT_EQ(plot_menu_choose(PMENU_TRANSFORM, 5).action, PACT_WINDOW_DIALOG);
  // Submenu entries and separators run nothing.
  EXPECT_EQ(plot_menu_choose(PMENU_MAIN, 4).action, PACT_NONE);
  EXPECT_EQ(plot_menu_choose(PMENU_COLUMN, 2).action, PACT_NONE);
  EXPECT_EQ(plot_menu_choose(PMENU_COLUMN, 1).action, PACT_HEADER_DIALOG);
  transform_reset();
}

TEST(PlotColours, LightBackgroundsDrawAtSevenTenths) {
  fresh();
  float rgb[3];
  plot_colour(plot.background, 9, rgb);
  EXPECT_EQ(std::vector<float>(rgb, rgb + 3), (std::vector<float>{0, 0, 1}));
  plot_colour(plot.background, 1, rgb);
  EXPECT_EQ(std::vector<float>(rgb, rgb + 3), (std::vector<float>{1, 0, 0}));
  plot_colour(plot.background, 0, rgb);
  EXPECT_EQ(std::vector<float>(rgb, rgb + 3), (std::vector<float>{1, 1, 1}));
  for (PlotBackground b : {BACKGROUND_OFF_WHITE, BACKGROUND_WHITE}) {
    plot_set_background(plot, b);
    plot_colour(plot.background, 9, rgb);
    EXPECT_FLOAT_EQ(rgb[2], 0.7f);
    plot_colour(plot.background, 5, rgb);
    EXPECT_FLOAT_EQ(rgb[1], 0.7f);
    plot_colour(plot.background, 0, rgb);
    EXPECT_EQ(std::vector<float>(rgb, rgb + 3), (std::vector<float>{0, 0, 0}));
  }
  plot_set_background(plot, BACKGROUND_DARK_GRAY);
  plot_colour(plot.background, 5, rgb);
  EXPECT_FLOAT_EQ(rgb[1], 1.0f);
}

// "Plot EXAFS" after good and failed FEFF runs: good fits are kept in the
// history (the last 8), a failed run never leaves the earlier fit on screen
// as the fit, and that fit stays visible only as an earlier run.
TEST(PlotRuns, HistoryAfterGoodAndFailedRuns) {
  fresh();
  std::string dir = scratch_dir();
  Cwd in(dir);
  plot_window_init(plot);
  ASSERT_EQ(exafs_open(fixture_path("chi/ifeffit_cu.chi").c_str(), 1, 2, 0, 0), 0);
  std::string chi = read_file_text(fixture_path("chi/feff85_Copper_withSCF_chi.dat"));
  write_file_text(dir + "/chi.dat", chi);
  // An earlier session's chi.dat, plotted twice before any run: kept once.
  plot_exafs_pressed(plot, 0, "chi.dat", "chi.dat");
  plot_exafs_pressed(plot, 0, "chi.dat", "chi.dat");
  ASSERT_EQ(plot.run_count, 1);
  EXPECT_EQ(plot.runs[0].feff_run, 0);
  plot_state_reset(plot);
  plot_exafs_pressed(plot, 1, "chi.dat", "cu.feff-run-1");
  ASSERT_EQ(plot.run_count, 1);
  EXPECT_EQ(plot.current_run, plot.runs[0].id);
  EXPECT_GT(plot.runs[0].rk, 0);
  plot_exafs_pressed(plot, 1, "chi.dat", "cu.feff-run-1"); // the same run again
  EXPECT_EQ(plot.run_count, 1);
  EXPECT_NE(status_text(kPlotStatusRfactor).find("R-factor k "), std::string::npos);
  PlotCurveRef refs[kPlotCurveRefMax];
  ASSERT_EQ(plot_panel_curves(plot, 0, refs), 2);
  EXPECT_STREQ(refs[0].name, "fit");

  // A failed run: no fit, the earlier one drawn as "run 1" in its colour.
  plot_feff_ended(plot, 2, 0);
  EXPECT_EQ(g_exafs.curves[0].count, 0);
  EXPECT_EQ(g_exafs.curves[1].count, 0);
  EXPECT_EQ(plot.current_run, 0);
  int n = plot_panel_curves(plot, 0, refs);
  ASSERT_EQ(n, 2);
  EXPECT_STREQ(refs[0].name, "run 1");
  EXPECT_STREQ(refs[1].name, "data");
  // "Plot EXAFS" after the failed run does not read the stale chi.dat.
  plot_exafs_pressed(plot, 2, nullptr, nullptr);
  EXPECT_EQ(g_exafs.raw[kRawFit].count, 0);

  // Nine good runs: the first goes.
  for (int run = 3; run <= 11; run++)
    plot_exafs_pressed(plot, run, "chi.dat", ("cu.feff-run-" + std::to_string(run)).c_str());
  EXPECT_EQ(plot.run_count, kPlotRunMax);
  EXPECT_EQ(plot.runs[0].feff_run, 4);
  plot_menus_sync();
  const PlotMenu &m = g_plot_window.menus.menus[PMENU_RUNS];
  EXPECT_EQ(m.count, kPlotRunMax);
  // Each run by its folder, which the user finds beside the structure file.
  EXPECT_EQ(std::string(m.entries[0].label).substr(0, 16), "* cu.feff-run-4 ");
  EXPECT_NE(std::string(m.entries[7].label).find("(current)"), std::string::npos);
  // Hiding one.
  plot_menu_choose(PMENU_RUNS, 1);
  EXPECT_EQ(plot.runs[0].shown, 0);
  EXPECT_EQ(std::string(plot_menu_shown(PMENU_RUNS, 1)).substr(0, 16), "  cu.feff-run-4 ");
  // A k-weight change re-weights the kept fits too.
  float before = plot.runs[3].k.y[100];
  plot_set_kweight(plot, 1);
  EXPECT_NE(plot.runs[3].k.y[100], before);
  EXPECT_NEAR(plot.runs[3].k.y[100], g_exafs.curves[0].y[100], 1e-6);
  g_exafs.rescale = nullptr;
}

TEST(PlotFiles, SaveAndOpenEXAFSAndFitRoundTrip) {
  fresh();
  std::string dir = scratch_dir();
  std::string path = dir + "/both.dat";
  EXPECT_EQ(exafs_fit_save(plot, path.c_str()), 1); // nothing loaded
  EXPECT_EQ(access(path.c_str(), F_OK), -1);
  ASSERT_EQ(exafs_open(fixture_path("chi/ifeffit_cu.chi").c_str(), 1, 2, 0, 0), 0);
  ASSERT_EQ(exafs_load(fixture_path("chi/feff85_Copper_withSCF_chi.dat").c_str(), kRawFit, 1, 2, 0), 0);
  snprintf(plot.fit_name, sizeof plot.fit_name, "chi.dat");
  ASSERT_EQ(exafs_fit_save(plot, path.c_str()), 0);
  std::string text = read_file_text(path);
  EXPECT_NE(text.find("# data: ifeffit_cu.chi\n"), std::string::npos);
  EXPECT_NE(text.find("# fit: chi.dat\n"), std::string::npos);
  EXPECT_NE(text.find("# k-weight: 3"), std::string::npos);
  // Data rows over the fit's range 0..20 (the data run to 24.95).
  Spectrum data = g_exafs.raw[kRawData], fit = g_exafs.raw[kRawFit];
  CurveReadout at = curves_at(0, 7.3f);

  fresh();
  ASSERT_EQ(exafs_fit_open(plot, path.c_str()), 0);
  EXPECT_STREQ(g_exafs.data_name, "both.dat");
  ASSERT_EQ(g_exafs.raw[kRawData].count, g_exafs.raw[kRawFit].count);
  EXPECT_EQ(g_exafs.raw[kRawData].count, 400); // k 0.05 .. 20.00
  for (int i = 0; i < g_exafs.raw[kRawData].count; i++) {
    ASSERT_NEAR(g_exafs.raw[kRawData].x[i], data.x[i], 1e-4);
    ASSERT_NEAR(g_exafs.raw[kRawData].y[i], data.y[i], 1e-6 + 1e-6 * std::fabs(data.y[i]));
    float f = curve_interp(data.x[i], fit.x, fit.y, fit.count);
    ASSERT_NEAR(g_exafs.raw[kRawFit].y[i], f, 1e-6 + 1e-6 * std::fabs(f));
  }
  CurveReadout again = curves_at(0, 7.3f);
  EXPECT_NEAR(again.value[0], at.value[0], 1e-3);
  EXPECT_NEAR(again.value[1], at.value[1], 1e-3);
  ASSERT_EQ(plot.run_count, 1);
  EXPECT_EQ(plot.runs[0].feff_run, 0);
  EXPECT_STREQ(plot.runs[0].name, "both.dat");
  EXPECT_EQ(exafs_fit_open(plot, (dir + "/none.dat").c_str()), 1);
  g_exafs.rescale = nullptr;
}

// Each file the window writes is put in place whole: through a link to
// the link's target (the link stays), never touching a file of the same
// name plus ".tmp", and never over a file kept read-only.
TEST(PlotFiles, EveryWriterReplacesTheFileSafely) {
  fresh();
  plot_projection(600, 240);
  ASSERT_EQ(exafs_open(fixture_path("chi/ifeffit_cu.chi").c_str(), 1, 2, 0, 0), 0);
  ASSERT_EQ(exafs_load(fixture_path("chi/feff85_Copper_withSCF_chi.dat").c_str(), kRawFit, 1, 2, 0), 0);
  residual_compute();
  struct Writer {
    const char *name;
    int (*write)(const char *path);
  } writers[] = {
      {"both.dat", [](const char *path) { return exafs_fit_save(plot, path); }},
      {"curves.dat", [](const char *path) { return plot_curves_export(plot, path); }},
      {"plot.svg", [](const char *path) { return plot_svg_save(plot, path); }},
      {"plot.png",
       [](const char *path) {
         static const unsigned char rgb[2 * 2 * 3] = {255, 0, 0, 0, 0, 255, 0, 255, 0, 9, 9, 9};
         return png_write_rgb(path, rgb, 2, 2);
       }},
  };
  for (const Writer &w : writers) {
    SCOPED_TRACE(w.name);
    std::string dir = scratch_dir(), path = dir + "/" + w.name, target = dir + "/kept";
    write_file_text(target, "old");
    ASSERT_EQ(symlink("kept", path.c_str()), 0);
    write_file_text(path + ".tmp", "the user's own");
    ASSERT_EQ(w.write(path.c_str()), 0);
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    std::string written = read_file_text(target);
    EXPECT_GT(written.size(), 3u);
    EXPECT_EQ(read_file_text(path + ".tmp"), "the user's own");
    // Read-only: refused, the file as it was.
    ASSERT_EQ(chmod(target.c_str(), 0444), 0);
    EXPECT_EQ(w.write(path.c_str()), 1);
    EXPECT_EQ(read_file_text(target), written);
    chmod(target.c_str(), 0644);
  }
}

TEST(PlotFiles, ExportCurvesAsPlotted) {
  fresh();
  std::string dir = scratch_dir(), path = dir + "/curves.txt";
  EXPECT_EQ(plot_curves_export(plot, path.c_str()), 1); // nothing shown
  ASSERT_EQ(exafs_open(fixture_path("chi/ifeffit_cu.chi").c_str(), 1, 2, 0, 0), 0);
  ASSERT_EQ(exafs_load(fixture_path("chi/feff85_Copper_withSCF_chi.dat").c_str(), kRawFit, 1, 2, 0), 0);
  residual_compute();
  snprintf(plot.fit_name, sizeof plot.fit_name, "chi.dat");
  plot_set_data_mode(plot, DATA_FIT_RESIDUAL);
  ASSERT_EQ(plot_curves_export(plot, path.c_str()), 0);
  std::ifstream in(path);
  std::vector<std::string> blocks;
  std::vector<int> rows;
  std::string header;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("# k ", 0) == 0 || line.rfind("# R ", 0) == 0) {
      blocks.push_back(line.substr(2));
      rows.push_back(0);
    } else if (!line.empty() && line[0] == '#') {
      header += line + "\n";
    } else if (!line.empty()) {
      ASSERT_FALSE(rows.empty());
      rows.back()++;
    }
  }
  EXPECT_NE(header.find("# data: ifeffit_cu.chi"), std::string::npos);
  EXPECT_NE(header.find("# fit: chi.dat"), std::string::npos);
  EXPECT_NE(header.find("# k-weight: 3"), std::string::npos);
  EXPECT_NE(header.find("# transform: FT plain  k^3"), std::string::npos);
  EXPECT_NE(header.find("# Rmax: 6.10"), std::string::npos);
  ASSERT_EQ(blocks.size(), 6u);
  EXPECT_EQ(blocks[0], "k fit");
  EXPECT_EQ(blocks[1], "k data");
  EXPECT_EQ(blocks[2].substr(0, 10), "k residual");
  EXPECT_EQ(blocks[3], "R fit");
  for (int c = 0; c < 6; c++) EXPECT_EQ(rows[c], g_exafs.curves[c / 3 + 2 * (c % 3)].count) << c;
  // In "k only" the R panel is not shown: its curves are not exported.
  plot_set_plot_mode(plot, PLOT_K_ONLY);
  ASSERT_EQ(plot_curves_export(plot, path.c_str()), 0);
  EXPECT_EQ(read_file_text(path).find("# R "), std::string::npos);
}

// Counts the SVG's elements with an XML parser.
std::string svg_summary(const std::string &path) {
  std::string command = "/usr/bin/python3 -c \"import sys, xml.etree.ElementTree as E\n"
                        "r = E.parse(sys.argv[1]).getroot()\n"
                        "ns = '{http://www.w3.org/2000/svg}'\n"
                        "print(r.get('width'), r.get('height'))\n"
                        "for p in r.iter(ns + 'path'):\n"
                        "    print(p.get('class'), p.get('data-name'), p.get('stroke'))\n"
                        "print('text', len(list(r.iter(ns + 'text'))))\" " +
                        path + " 2>&1";
  FILE *f = popen(command.c_str(), "r");
  std::string out;
  char buf[256];
  while (f && fgets(buf, sizeof buf, f)) out += buf;
  if (f) pclose(f);
  return out;
}

TEST(PlotFiles, SvgParsesWithOnePathPerShownCurve) {
  fresh();
  std::string dir = scratch_dir(), path = dir + "/plot.svg";
  ASSERT_EQ(exafs_open(fixture_path("chi/ifeffit_cu.chi").c_str(), 1, 2, 0, 0), 0);
  ASSERT_EQ(exafs_load(fixture_path("chi/feff85_Copper_withSCF_chi.dat").c_str(), kRawFit, 1, 2, 0), 0);
  residual_compute();
  plot_rescale_after_load(plot, 1);
  ASSERT_EQ(plot_svg_save(plot, path.c_str()), 0);
  std::string s = svg_summary(path);
  EXPECT_EQ(s.substr(0, 8), "600 240\n") << s;
  auto count = [&](const std::string &what) {
    int n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + 1)) n++;
    return n;
  };
  // Fit and data in each of the two panels, light blue and light red.
  EXPECT_EQ(count("curve "), 4) << s;
  EXPECT_EQ(count("curve fit #4dbfff"), 2) << s;
  EXPECT_EQ(count("curve data #ff4d4d"), 2) << s;
  EXPECT_GE(count("axes "), 2) << s;
  EXPECT_NE(s.find("text "), std::string::npos);
  // The titles' raised and lowered parts are separate texts, with no
  // marks left in them.
  std::string svg = read_file_text(path);
  EXPECT_NE(svg.find(">k (A</text>"), std::string::npos);
  EXPECT_NE(svg.find(">-1</text>"), std::string::npos);
  EXPECT_EQ(svg.find('^'), std::string::npos);

  // Residual shown, k only, an earlier run: one path each.
  plot_set_data_mode(plot, DATA_FIT_RESIDUAL);
  plot_set_plot_mode(plot, PLOT_K_ONLY);
  plot_run_add(plot, 1, "chi.dat");
  plot_run_add(plot, 2, "chi.dat");
  ASSERT_EQ(plot_svg_save(plot, path.c_str()), 0);
  s = svg_summary(path);
  EXPECT_EQ(count("curve "), 4) << s; // run 1, fit, data, residual
  EXPECT_EQ(count("curve run 1 "), 1) << s;
  EXPECT_EQ(count("curve residual "), 1) << s;
  EXPECT_EQ(plot_svg_save(plot, (dir + "/no/such/plot.svg").c_str()), 1);
}

TEST(PlotStatus, TransformParametersInTheTopBar) {
  fresh();
  plot_window_init(plot);
  EXPECT_EQ(status_text(kPlotStatusTransform), "FT plain  k^3  no window  Rmax 6.1");
  ASSERT_EQ(exafs_open(fixture_path("chi/ifeffit_cu.chi").c_str(), 1, 2, 0, 0), 0);
  EXPECT_EQ(status_text(kPlotStatusTransform), "FT plain  k^3  k 0.05-24.95  no window  Rmax 6.1");
  plot_set_transform(plot, TRANSFORM_WINDOWED, WINDOW_HANNING, 3, 0, 1.5f);
  EXPECT_EQ(status_text(kPlotStatusTransform), "FT Hanning  k^3  k 3.00-24.95  dk 1.50  Rmax 6.1");
  plot_menu_choose(PMENU_KWEIGHT, 3);
  plot_menu_choose(PMENU_RMAX, 6);
  plot_set_transform(plot, TRANSFORM_WINDOWED, WINDOW_KAISER, 2, 12, 4);
  EXPECT_EQ(status_text(kPlotStatusTransform), "FT Kaiser-Bessel  k^2  k 2.00-12.00  dk 4.00  Rmax 9.0");
  EXPECT_NEAR(plot.range[1].xmax, g_exafs.curves[3].xmax, 1e-6) << "the R panel follows";
  transform_reset();
  g_exafs.rescale = nullptr;
}

// A long data file name is cut from the front where it would run into the
// transform text centred in the top bar; it comes back whole in a wider
// window.
TEST(PlotStatus, LongFileNameStopsBeforeTheTransformText) {
  fresh();
  std::string dir = scratch_dir();
  std::string name = "zn_site_sample_B_10K_merged_deglitched_normalised_background_removed_k.chi";
  write_file_text(dir + "/" + name, read_file_text(fixture_path("chi/ifeffit_cu.chi")));
  ASSERT_EQ(exafs_open((dir + "/" + name).c_str(), 1, 2, 0, 0), 0);
  plot_window_init(plot);
  auto left_of_centre = [] {
    const StatusLine &ft = g_status.lines[kPlotStatusTransform];
    return (plot.width - ft.width) / 2 - 5;
  };
  std::string line = status_text(kPlotStatusFile);
  EXPECT_EQ(line.substr(0, 10), "File = ...");
  EXPECT_EQ(line.substr(line.size() - 13), "removed_k.chi");
  EXPECT_NE(name.find(line.substr(10)), std::string::npos);
  EXPECT_LE(g_status.lines[kPlotStatusFile].width, left_of_centre() - 10);
  EXPECT_GT(g_status.lines[kPlotStatusFile].width, left_of_centre() - 40); // no more cut than needed
  plot.width = 1600;
  plot_top_bar_fit(plot);
  EXPECT_EQ(status_text(kPlotStatusFile), "File = " + name);
  // A short name is shown whole.
  ASSERT_EQ(exafs_open(fixture_path("chi/ifeffit_cu.chi").c_str(), 1, 2, 0, 0), 0);
  plot.width = kPlotStartWidth;
  plot_top_bar_fit(plot);
  EXPECT_EQ(status_text(kPlotStatusFile), "File = ifeffit_cu.chi");
  g_exafs.rescale = nullptr;
}

TEST(PlotActions, ChooserAnswersLoadAndSaveTheEXAFSKinds) {
  fresh();
  static int redisplays;
  redisplays = 0;
  exafs_install_actions();
  g_platform.redisplay_plot = [] { redisplays++; };
  ASSERT_NE(g_chooser.actions[kKindOpenData], nullptr);
  g_chooser.actions[kKindOpenData](fixture_path("chi/ifeffit_mno.chi").c_str());
  EXPECT_EQ(g_exafs.raw[kRawData].count, 239);
  EXPECT_STREQ(g_exafs.data_name, "ifeffit_mno.chi");
  EXPECT_EQ(redisplays, 1);
  std::string dir = scratch_dir();
  write_file_text(dir + "/chi.dat", "1 0.5\n2 0.25\n");
  ASSERT_EQ(exafs_load((dir + "/chi.dat").c_str(), kRawFit, 1, 2, 0), 0);
  g_chooser.actions[kKindSaveFit]((dir + "/fit.dat").c_str());
  EXPECT_EQ(read_file_text(dir + "/fit.dat"),
            "1.000  5.0000000e-01  5.0000000e-01\n2.000  2.5000000e-01  2.0000000e+00\n");
  write_file_text(dir + "/both.dat", "# k data fit\n1 0.5 0.4\n2 0.25 0.2\n3 0.1 0.1\n");
  g_chooser.actions[kKindOpenDataFit]((dir + "/both.dat").c_str());
  EXPECT_EQ(g_exafs.raw[kRawFit].count, 3);
  EXPECT_FLOAT_EQ(g_exafs.raw[kRawFit].y[1], 0.2f);
  EXPECT_EQ(redisplays, 2);
  g_chooser.actions[kKindSaveDataFit]((dir + "/again.dat").c_str());
  EXPECT_NE(read_file_text(dir + "/again.dat").find("2.0000  2.5000000e-01  2.0000000e-01"),
            std::string::npos);
  g_exafs.rescale = nullptr;
}

// Every export and "Save EXAFS and Fit" that cannot write says so as every
// save does, "Cannot save NAME: reason" on status line 1: a full device, a
// folder in the way, a missing folder, or nothing to write.
TEST(PlotActions, AFailedExportOrSaveIsReported) {
  fresh();
  exafs_install_actions();
  g_platform.redisplay_plot = nullptr;
  // The requests go nowhere; the answer is given here.
  chooser_set_program("/nonexistent/velmora_open");
  g_platform.png_save = [](const char *path, int, int) {
    static const unsigned char rgb[12] = {};
    return png_write_rgb(path, rgb, 2, 2);
  };
  // PNG and SVG ask for the size first; OK takes the one offered.
  auto export_entry = [](int entry) {
    return [entry](const char *path) {
      if (plot_menu_choose(PMENU_EXPORT, entry).action == PACT_EXPORT_DIALOG) {
        char title[80], values[kExportSizeFields * 80];
        plot_export_dialog_values(title, sizeof title, values);
        char fields[kFieldCount][kFieldChars] = {};
        int errors[kFieldCount] = {};
        for (int i = 0; i < kExportSizeFields; i++) snprintf(fields[i], kFieldChars, "%.79s", values + 80 * i);
        ASSERT_EQ(plot_export_dialog_check(kExportSizeFields, fields, errors), 0);
      }
      g_chooser.actions[g_chooser.pending_kind](path);
    };
  };
  struct Action {
    const char *what;
    std::function<void(const char *)> run;
    const char *nothing; // the reason before anything is loaded
  } actions[] = {
      {"PNG", export_entry(1), nullptr},
      {"SVG", export_entry(2), nullptr},
      {"curves", export_entry(3), "no curve is shown"},
      {"EXAFS and fit", [](const char *path) { g_chooser.actions[kKindSaveDataFit](path); },
       "needs the data and a fit over a common k range"},
  };
  std::string dir = scratch_dir();
  for (const Action &a : actions) {
    if (!a.nothing) continue;
    SCOPED_TRACE(a.what);
    status_clear(STATUS_MODE);
    a.run((dir + "/empty.txt").c_str());
    EXPECT_EQ(status_text(STATUS_MODE), std::string("Cannot save empty.txt: ") + a.nothing);
  }

  ASSERT_EQ(exafs_open(fixture_path("chi/ifeffit_cu.chi").c_str(), 1, 2, 0, 0), 0);
  ASSERT_EQ(exafs_load(fixture_path("chi/feff85_Copper_withSCF_chi.dat").c_str(), kRawFit, 1, 2, 0), 0);
  residual_compute();
  ASSERT_EQ(mkdir((dir + "/folder").c_str(), 0755), 0);
  struct Target {
    std::string path;
    const char *expected;
  } targets[] = {
      {"/dev/full", "Cannot save full: not a regular file"},
      {dir + "/folder", "Cannot save folder: Is a directory"},
      {dir + "/no/such/out.png", "Cannot save out.png: No such file or directory"},
  };
  for (const Action &a : actions)
    for (const Target &t : targets) {
      SCOPED_TRACE(std::string(a.what) + " to " + t.path);
      status_clear(STATUS_MODE);
      a.run(t.path.c_str());
      EXPECT_EQ(status_text(STATUS_MODE), t.expected);
    }
  // and each writes where it can
  for (const Action &a : actions) {
    status_clear(STATUS_MODE);
    std::string path = dir + "/" + a.what;
    a.run(path.c_str());
    EXPECT_EQ(status_text(STATUS_MODE), "") << a.what;
    struct stat st;
    EXPECT_TRUE(stat(path.c_str(), &st) == 0 && st.st_size > 0) << a.what;
  }
  g_platform.png_save = nullptr;
  chooser_set_program(nullptr);
}

// What a command prints (stderr too).
std::string command_output(const std::string &command) {
  FILE *f = popen((command + " 2>&1").c_str(), "r");
  std::string out;
  char buf[256];
  while (f && fgets(buf, sizeof buf, f)) out += buf;
  if (f) pclose(f);
  return out;
}

TEST(PlotFiles, PngOfAnRgbPictureDecodesToItsSizeAndColours) {
  // 5 x 3 pixels as OpenGL reads them, bottom row first: the bottom row
  // red, the middle green, the top blue with one white pixel.
  const int w = 5, h = 3;
  std::vector<unsigned char> rgb(w * h * 3, 0);
  for (int x = 0; x < w; x++) {
    rgb[(0 * w + x) * 3 + 0] = 255;
    rgb[(1 * w + x) * 3 + 1] = 255;
    rgb[(2 * w + x) * 3 + 2] = 255;
  }
  for (int c = 0; c < 3; c++) rgb[(2 * w + 4) * 3 + c] = 255;
  std::string dir = scratch_dir(), path = dir + "/plot.png";
  ASSERT_EQ(png_write_rgb(path.c_str(), rgb.data(), w, h), 0);
  EXPECT_EQ(command_output("identify -format '%w %h %m' " + path), "5 3 PNG");
  std::string pixels = command_output("convert " + path + " -depth 8 txt:-");
  // Rows from the top in the file.
  EXPECT_NE(pixels.find("0,0: (0,0,255)"), std::string::npos) << pixels;
  EXPECT_NE(pixels.find("4,0: (255,255,255)"), std::string::npos) << pixels;
  EXPECT_NE(pixels.find("2,1: (0,255,0)"), std::string::npos) << pixels;
  EXPECT_NE(pixels.find("3,2: (255,0,0)"), std::string::npos) << pixels;
  EXPECT_EQ(png_write_rgb((dir + "/no/such/plot.png").c_str(), rgb.data(), w, h), 1);
  EXPECT_EQ(png_write_rgb(path.c_str(), rgb.data(), 0, h), 1);
}

TEST(PlotMenus, WindowRangeDialogChecksAndApplies) {
  fresh();
  ASSERT_EQ(exafs_open(fixture_path("chi/ifeffit_cu.chi").c_str(), 1, 2, 0, 0), 0);
  char values[kWindowDialogFields * 80];
  plot_window_dialog_values(values);
  const char *start[] = {"2", "0", "1", "1", "3"};
  for (int i = 0; i < kWindowDialogFields; i++) EXPECT_STREQ(values + 80 * i, start[i]);
  struct Case {
    const char *text[5];
    std::vector<int> errors;
  } bad[] = {
      {{"x", "12", "1", "1", "3"}, {1, 0, 0, 0, 0}},
      {{"-1", "12", "1", "1", "3"}, {1, 0, 0, 0, 0}},
      {{"5", "4", "1", "1", "3"}, {0, 1, 0, 0, 0}},
      {{"2", "12", "0", "1", "3"}, {0, 0, 1, 0, 0}},
      {{"2", "12 x", "", "1", "3"}, {0, 1, 1, 0, 0}},
      {{"2", "12", "1", "-0.5", "3"}, {0, 0, 0, 1, 0}},
      {{"2", "12", "1", "3", "3"}, {0, 0, 0, 0, 1}},
      {{"2", "12", "1", "1", "R"}, {0, 0, 0, 0, 1}},
  };
  char fields[kFieldCount][kFieldChars] = {};
  int errors[kFieldCount] = {};
  for (const Case &c : bad) {
    for (int i = 0; i < 5; i++) snprintf(fields[i], kFieldChars, "%s", c.text[i]);
    SCOPED_TRACE(std::string(c.text[0]) + " " + c.text[1] + " " + c.text[2] + " " + c.text[3] + " " + c.text[4]);
    EXPECT_GT(plot_window_dialog_check(kWindowDialogFields, fields, errors), 0);
    EXPECT_EQ(std::vector<int>(errors, errors + 5), c.errors);
    EXPECT_EQ(g_transform.kind, TRANSFORM_PLAIN) << "nothing applied";
    EXPECT_EQ(g_transform.rfit_min, 1.0f);
  }
  const char *good[] = {" 3 ", "12.5", "2", "1.5", "2.8"};
  for (int i = 0; i < 5; i++) snprintf(fields[i], kFieldChars, "%s", good[i]);
  EXPECT_EQ(plot_window_dialog_check(kWindowDialogFields, fields, errors), 0);
  EXPECT_EQ(g_transform.kind, TRANSFORM_WINDOWED);
  EXPECT_EQ(g_transform.window, WINDOW_HANNING);
  EXPECT_FLOAT_EQ(g_transform.kmin, 3);
  EXPECT_FLOAT_EQ(g_transform.kmax, 12.5f);
  EXPECT_FLOAT_EQ(g_transform.dk, 2);
  EXPECT_FLOAT_EQ(g_transform.rfit_min, 1.5f);
  EXPECT_FLOAT_EQ(g_transform.rfit_max, 2.8f);
  EXPECT_STREQ(plot_menu_shown(PMENU_TRANSFORM, 2), "HANNING WINDOW");
  EXPECT_EQ(status_text(kPlotStatusTransform), "FT Hanning  k^3  k 3.00-12.50  dk 2.00  Rmax 6.1");
  transform_reset();
}

// The R-factors are written with the ranges they were taken over, and
// zooming, scaling or undo do not change them.
TEST(PlotStatus, RFactorNamesItsRangesAndIgnoresTheZoom) {
  fresh();
  plot_window_init(plot);
  ASSERT_EQ(exafs_open(fixture_path("chi/ifeffit_cu.chi").c_str(), 1, 2, 0, 0), 0);
  Spectrum &fit = g_exafs.raw[kRawFit];
  fit = g_exafs.raw[kRawData];
  for (int i = 0; i < fit.count; i++) fit.y[i] *= 0.8f;
  curve_process(0);
  residual_compute();
  plot_rfactor_status_show();
  std::string before = status_text(kPlotStatusRfactor);
  EXPECT_EQ(before.substr(0, 11), "R-factor k ") << before;
  EXPECT_NE(before.find("(k 0.05-24.95, R 1-3)"), std::string::npos) << before;
  EXPECT_LT(before.size(), size_t(kStatusTextMax));
  ASSERT_TRUE(plot_zoom(plot, 1, 2.0, 0.0, 2.6, 0.5 * plot.range[1].ymax, 0));
  plot_rfactor_status_show();
  EXPECT_EQ(status_text(kPlotStatusRfactor), before) << "the zoom changed the R-factor";
  plot_scale_entry(plot, 4);
  EXPECT_EQ(status_text(kPlotStatusRfactor), before);
  // The window and the R range move them, and the text says so.
  plot_set_transform(plot, TRANSFORM_WINDOWED, WINDOW_KAISER, 3, 12, 1);
  plot_set_rfit(1.5f, 2.75f);
  std::string after = status_text(kPlotStatusRfactor);
  EXPECT_NE(after.find("(k 3-12, R 1.5-2.75)"), std::string::npos) << after;
  // A scale of 0.8 gives (0.2/1)^2 in k wherever the data are not 0.
  EXPECT_NE(after.find("k 0.0400"), std::string::npos) << after;
  transform_reset();
  g_exafs.rescale = nullptr;
}

} // namespace
