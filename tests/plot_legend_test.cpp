// What the plot says about its curves: their colours against each
// background, the legend's entries and where it goes, the y range over
// earlier runs, and where the k window and the R fit range are shaded.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "plot/canvas.h"
#include "plot/exafs.h"
#include "plot/plot_legend.h"
#include "plot/plot_window.h"
#include "plot/transform.h"
#include "shell/plot_menu.h"
#include "shell/plot_window_state.h"
#include "support/test_support.h"
#include "text/status.h"

namespace {

// The plot window's state, which the menus' commands work on too.
PlotState &plot = g_plot_window.plot;

// The measures the curve colours are checked by.
double linear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }

double luminance(const float c[3]) {
  return 0.2126 * linear(c[0]) + 0.7152 * linear(c[1]) + 0.0722 * linear(c[2]);
}

void to_lab(const float c[3], double lab[3]) {
  double r = linear(c[0]), g = linear(c[1]), b = linear(c[2]);
  double x = (0.4124 * r + 0.3576 * g + 0.1805 * b) / 0.95047;
  double y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
  double z = (0.0193 * r + 0.1192 * g + 0.9505 * b) / 1.08883;
  auto f = [](double t) { return t > 0.008856 ? std::cbrt(t) : 7.787 * t + 16.0 / 116.0; };
  lab[0] = 116.0 * f(y) - 16.0;
  lab[1] = 500.0 * (f(x) - f(y));
  lab[2] = 200.0 * (f(y) - f(z));
}

// Contrast ratio of two colours (1 .. 21), from their relative luminance.
double colour_contrast(const float a[3], const float b[3]) {
  double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Distance of two colours in CIE L*a*b* (1976).
double colour_distance(const float a[3], const float b[3]) {
  double p[3], q[3];
  to_lab(a, p);
  to_lab(b, q);
  return std::sqrt((p[0] - q[0]) * (p[0] - q[0]) + (p[1] - q[1]) * (p[1] - q[1]) +
                   (p[2] - q[2]) * (p[2] - q[2]));
}

void fresh() {
  exafs_reset();
  transform_reset();
  plot_state_reset(plot);
  plot_menus_init();
  plot_projection(600, 240);
  for (int n = 0; n < kStatusCount; n++) status_clear(n);
}

// A chi.dat with every chi value of the fixture times factor.
void write_scaled_chi(const std::string &path, double factor) {
  std::istringstream in(read_file_text(fixture_path("chi/feff85_Copper_withSCF_chi.dat")));
  std::string out, line;
  while (std::getline(in, line)) {
    double k, chi;
    if (line[0] != '#' && sscanf(line.c_str(), "%lf %lf", &k, &chi) == 2) {
      char row[64];
      snprintf(row, sizeof row, "%.6f %.8e\n", k, chi * factor);
      out += row;
    } else {
      out += line + "\n";
    }
  }
  write_file_text(path, out);
}

void set_raw(int group, const std::vector<float> &x, const std::vector<float> &y) {
  Spectrum &s = g_exafs.raw[group];
  s.count = (int)x.size();
  for (int i = 0; i < s.count; i++) s.x[i] = x[i], s.y[i] = y[i];
  curve_process(group);
  residual_compute();
}

std::string rgb_text(const float c[3]) {
  char s[64];
  snprintf(s, sizeof s, "(%.2f %.2f %.2f)", c[0], c[1], c[2]);
  return s;
}

TEST(PlotLegendColours, EveryCurveReadableOnEveryBackgroundAndDistinct) {
  fresh();
  for (PlotBackground b : {BACKGROUND_BLACK, BACKGROUND_DARK_GRAY, BACKGROUND_OFF_WHITE, BACKGROUND_WHITE}) {
    plot_set_background(plot, b);
    float bg[3], fill[3], edge[3];
    plot_background_rgb(plot.background, bg);
    plot_shade_rgb(plot.background, fill, edge);
    std::vector<std::vector<float>> colours;
    for (int g = 0; g < 3; g++) {
      float c[3];
      plot_group_rgb(plot.background, g, c);
      colours.push_back({c[0], c[1], c[2]});
    }
    for (int slot = 0; slot < kPlotRunMax; slot++) {
      float c[3];
      plot_run_slot_rgb(plot.background, slot, c);
      colours.push_back({c[0], c[1], c[2]});
    }
    for (size_t i = 0; i < colours.size(); i++) {
      const float *c = colours[i].data();
      EXPECT_GE(colour_contrast(c, bg), kCurveContrastMin) << "background " << b << " colour " << i << rgb_text(c);
      // Over the shaded ranges a curve keeps the contrast asked of lines.
      EXPECT_GE(colour_contrast(c, fill), 3.0) << "background " << b << " colour " << i << rgb_text(c);
      for (size_t j = i + 1; j < colours.size(); j++)
        EXPECT_GE(colour_distance(c, colours[j].data()), 20.0) << "background " << b << " colours " << i << ", " << j;
    }
    // The shade is seen, its edge more so.
    EXPECT_GE(colour_distance(fill, bg), 8.0) << b;
    EXPECT_GT(colour_distance(edge, bg), colour_distance(fill, bg)) << b;
  }
  // The measures themselves: black on white is 21:1, a colour against
  // itself 1:1 and no distance.
  const float black[3] = {0, 0, 0}, white[3] = {1, 1, 1};
  EXPECT_NEAR(colour_contrast(black, white), 21.0, 1e-6);
  EXPECT_NEAR(colour_contrast(white, white), 1.0, 1e-9);
  EXPECT_NEAR(colour_distance(black, white), 100.0, 1e-3);
}

TEST(PlotLegend, RunNamesFromTheirFolders) {
  struct Case {
    const char *name;
    int feff_run;
    const char *want;
  } cases[] = {
      {"zn_imidazole.feff-run-12", 3, "FEFF run 12"}, // the folder's number, not the session's
      {"4hhb.feff-run-1", 1, "FEFF run 1"},
      {"a.feff-run-2.feff-run-7", 7, "FEFF run 7"},
      {"", 5, "FEFF run 5"},
      {"model.feff-run-x", 2, "model.feff-run-x"},
      {"chi.dat", 0, "chi.dat"},
      {"", 0, "fit"},
      {"a_very_long_measurement_file_name_of_one_series_07.dat", 0, "...name_of_one_series_07.dat"},
  };
  for (const Case &c : cases) {
    PlotRun run{};
    snprintf(run.name, sizeof run.name, "%s", c.name);
    run.feff_run = c.feff_run;
    char out[kLegendLabelMax];
    plot_run_legend_name(run, out, sizeof out);
    EXPECT_STREQ(out, c.want) << c.name;
  }
}

// Data, two FEFF runs and the residual: one entry per drawn curve in its
// colour; a hidden run or group leaves the legend.
TEST(PlotLegend, EntriesNameEachDrawnCurveInItsColour) {
  fresh();
  std::string dir = scratch_dir();
  Cwd in(dir);
  plot_window_init(plot);
  ASSERT_EQ(exafs_open(fixture_path("chi/ifeffit_cu.chi").c_str(), 1, 2, 0, 0), 0);
  PlotLegendEntry e[kLegendMax];
  ASSERT_EQ(plot_legend_entries(plot, e), 1);
  EXPECT_STREQ(e[0].label, "ifeffit_cu.chi");

  write_scaled_chi(dir + "/chi3.dat", 1.0);
  write_scaled_chi(dir + "/chi4.dat", 0.5);
  plot_exafs_pressed(plot, 1, "chi3.dat", "cu.feff-run-3");
  plot_exafs_pressed(plot, 2, "chi4.dat", "cu.feff-run-4");
  plot_set_data_mode(plot, DATA_FIT_RESIDUAL);
  int n = plot_legend_entries(plot, e);
  ASSERT_EQ(n, 4);
  std::vector<std::string> labels;
  for (int i = 0; i < n; i++) labels.push_back(e[i].label);
  EXPECT_EQ(labels, (std::vector<std::string>{"ifeffit_cu.chi", "FEFF run 4", "FEFF run 3", "residual (data - fit)"}));
  // Each in the colour its curve is drawn in.
  PlotCurveRef refs[kPlotCurveRefMax];
  int m = plot_panel_curves(plot, PANEL_K, refs);
  ASSERT_EQ(m, 4);
  const char *names[] = {"data", "fit", "run 1", "residual"};
  for (int i = 0; i < 4; i++) {
    int at = -1;
    for (int c = 0; c < m; c++)
      if (std::string(refs[c].name) == names[i]) at = c;
    ASSERT_GE(at, 0) << names[i];
    EXPECT_EQ(rgb_text(e[i].rgb), rgb_text(refs[at].rgb)) << names[i];
  }
  float fit[3];
  plot_group_rgb(plot.background, GROUP_FIT, fit);
  EXPECT_EQ(rgb_text(e[1].rgb), rgb_text(fit));

  // On a light background the legend follows the curves' colours.
  plot_set_background(plot, BACKGROUND_WHITE);
  plot_legend_entries(plot, e);
  plot_group_rgb(plot.background, GROUP_DATA, fit);
  EXPECT_EQ(rgb_text(e[0].rgb), rgb_text(fit));

  // The earlier run hidden, then data only.
  plot_run_toggle(plot, 0);
  EXPECT_EQ(plot_legend_entries(plot, e), 3);
  plot_set_data_mode(plot, DATA_ONLY);
  ASSERT_EQ(plot_legend_entries(plot, e), 1);
  EXPECT_STREQ(e[0].label, "ifeffit_cu.chi");
  g_exafs.rescale = nullptr;
}

// The legend goes to the corner of a panel that covers the fewest curve
// points, inside the plot area; an SVG export carries it.
TEST(PlotLegend, PlacedWhereItCoversTheLeastAndExported) {
  fresh();
  plot_set_kweight(plot, 0);
  plot_set_plot_mode(plot, PLOT_K_ONLY);
  std::vector<float> k, rising, falling;
  for (int i = 0; i <= 200; i++) {
    k.push_back(0.05f * i);
    rising.push_back(0.05f * i);
    falling.push_back(10.0f - 0.05f * i);
  }
  struct Case {
    const std::vector<float> *y;
    LegendCorner want;
  } cases[] = {{&rising, LEGEND_TOP_LEFT}, {&falling, LEGEND_TOP_RIGHT}};
  for (const Case &c : cases) {
    set_raw(kRawData, k, *c.y);
    plot_scale(plot, SCALE_PANELS_BOTH, SCALE_AXES_BOTH, kScaleShownGroups);
    PlotLegendEntry e[kLegendMax];
    int n = plot_legend_entries(plot, e);
    ASSERT_EQ(n, 1);
    PlotLegendBox box;
    ASSERT_EQ(plot_legend_place(plot, e, n, &box), 1);
    EXPECT_EQ(box.panel, PANEL_K);
    EXPECT_EQ(box.corner, c.want);
    EXPECT_EQ(box.covered, 0);
    EXPECT_GT(box.x0, 0.0);
    EXPECT_LT(box.x1, 1000.0);
    EXPECT_GT(box.y0, 0.0);
    EXPECT_LT(box.y1, 1000.0);
    // Wide enough for its label: "data" (no file name) and the swatch.
    EXPECT_GT(box.x1 - box.x0, canvas_text_width("data"));
  }

  // Both panels: the R panel's top right, where the transform has died
  // away, for a real data set.
  fresh();
  ASSERT_EQ(exafs_open(fixture_path("chi/ifeffit_cu.chi").c_str(), 1, 2, 0, 0), 0);
  plot_rescale_after_load(plot, 1);
  PlotLegendEntry e[kLegendMax];
  int n = plot_legend_entries(plot, e);
  PlotLegendBox box;
  ASSERT_EQ(plot_legend_place(plot, e, n, &box), 1);
  EXPECT_EQ(box.panel, PANEL_R);
  EXPECT_EQ(box.corner, LEGEND_TOP_RIGHT);
  EXPECT_EQ(box.covered, 0);
  EXPECT_GE(box.x0, 650.0);
  EXPECT_LE(box.x1, 1000.0);

  std::string path = scratch_dir() + "/plot.svg";
  ASSERT_EQ(plot_svg_save(plot, path.c_str()), 0);
  std::string svg = read_file_text(path);
  EXPECT_NE(svg.find(">ifeffit_cu.chi</text>"), std::string::npos);
  EXPECT_NE(svg.find("<path class=\"legend\""), std::string::npos);
  // The R fit range is shaded behind the R panel's curve: the k panel's
  // data, the shade, then the R panel's data.
  size_t shade = svg.find("<path class=\"shade\""), curve = svg.find("<path class=\"curve\"");
  ASSERT_NE(shade, std::string::npos);
  EXPECT_LT(curve, shade);
  EXPECT_NE(svg.find("<path class=\"curve\"", shade), std::string::npos);
  EXPECT_EQ(svg.find("<path class=\"shade\"", shade + 1), std::string::npos); // plain: no k window
}

// The y range covers the earlier runs drawn, in both panels, whatever the
// current fit; a hidden run no longer counts, and with no current curve at
// all the runs alone set it.
TEST(PlotLegendScale, YRangeCoversEarlierRuns) {
  fresh();
  std::string dir = scratch_dir();
  Cwd in(dir);
  plot_window_init(plot);
  ASSERT_EQ(exafs_open(fixture_path("chi/ifeffit_cu.chi").c_str(), 1, 2, 0, 0), 0);
  write_scaled_chi(dir + "/big.dat", 3.0);
  write_scaled_chi(dir + "/small.dat", 0.2);
  plot_exafs_pressed(plot, 1, "big.dat", "cu.feff-run-1");
  plot_exafs_pressed(plot, 2, "small.dat", "cu.feff-run-2");
  ASSERT_EQ(plot.run_count, 2);
  const PlotRun &big = plot.runs[0];
  auto covers = [](const PlotRange &r, const Spectrum &s, double xmin, double xmax) {
    for (int i = 0; i < s.count; i++)
      if (s.x[i] >= xmin && s.x[i] <= xmax && (s.y[i] < r.ymin || s.y[i] > r.ymax)) return false;
    return true;
  };
  for (int p = 0; p < 2; p++) {
    const PlotRange &r = plot.range[p];
    const Spectrum &s = p == 0 ? big.k : big.r;
    EXPECT_TRUE(covers(r, s, -1e9, 1e9)) << "panel " << p << " y " << r.ymin << ".." << r.ymax;
    // Not more than the 5 % margin above the larger of data and run.
    double top = std::max<double>(s.ymax, g_exafs.curves[curve_index(p, GROUP_DATA)].ymax);
    double bottom = std::min<double>(s.ymin, g_exafs.curves[curve_index(p, GROUP_DATA)].ymin);
    EXPECT_NEAR(r.ymax, top + 0.05 * (top - bottom), 1e-3 * (top - bottom)) << p;
  }
  // "Scale Y only" over what is visible counts it too.
  plot_scale_entry(plot, 4);
  EXPECT_TRUE(covers(plot.range[0], big.k, plot.range[0].xmin, plot.range[0].xmax));
  // Hidden: the range shrinks to data and fit.
  plot_run_toggle(plot, 0);
  plot_scale(plot, SCALE_PANELS_BOTH, SCALE_Y_ONLY, kScaleShownGroups);
  EXPECT_FALSE(covers(plot.range[0], big.k, -1e9, 1e9));
  plot_run_toggle(plot, 0);
  // Data only: the runs are not drawn and do not count.
  plot_set_data_mode(plot, DATA_ONLY);
  EXPECT_FALSE(covers(plot.range[0], big.k, -1e9, 1e9));
  plot_set_data_mode(plot, DATA_AND_FIT);

  // No data and a failed run: the runs alone set the range.
  exafs_reset();
  g_exafs.raw[kRawData].count = 0;
  plot_feff_ended(plot, 3, 0);
  EXPECT_EQ(g_exafs.curves[curve_index(0, GROUP_DATA)].count, 0);
  EXPECT_TRUE(covers(plot.range[0], big.k, -1e9, 1e9));
  EXPECT_TRUE(covers(plot.range[1], big.r, -1e9, 1e9));
  g_exafs.rescale = nullptr;
}

// Where the shaded ranges land in canvas units: the window's ends, the
// middle of its rises and its flat top on the k panel, the R fit range on
// the R panel, each cut to the panel's range.
TEST(PlotShade, WindowAndFitRangeInCanvasUnits) {
  fresh();
  std::vector<float> k, y;
  for (int i = 0; i <= 300; i++) k.push_back(0.05f * i), y.push_back(std::sin(0.5f * i));
  set_raw(kRawData, k, y);
  plot_set_transform(plot, TRANSFORM_WINDOWED, WINDOW_HANNING, 3, 11, 2);
  plot_set_rfit(1, 3);
  static float x[kShadeMax], top[kShadeMax];
  auto outline = [&](int panel, double xmin, double xmax) {
    panel_map(PLOT_K_AND_FT, panel, xmin, xmax, -1, 1);
    return plot_shade_outline(panel, x, top, kShadeMax);
  };
  // k panel 0..15 on canvas 0..550: the window from k 2 to 12.
  int n = outline(PANEL_K, 0, 15);
  ASSERT_EQ(n, kShadeMax);
  EXPECT_NEAR(x[0], 2.0 / 15 * 550, 1e-3);
  EXPECT_NEAR(x[n - 1], 12.0 / 15 * 550, 1e-3);
  EXPECT_NEAR(top[0], 0.0, 1e-3);
  EXPECT_NEAR(top[n - 1], 0.0, 1e-3);
  auto top_at = [&](double kk) {
    double cx = kk / 15 * 550;
    int best = 0;
    for (int i = 0; i < n; i++)
      if (std::fabs(x[i] - cx) < std::fabs(x[best] - cx)) best = i;
    return top[best];
  };
  EXPECT_NEAR(top_at(3.0), 500.0, 25.0);   // half-way up the rise at kmin
  EXPECT_NEAR(top_at(11.0), 500.0, 25.0);  // and down the fall at kmax
  EXPECT_NEAR(top_at(7.0), 1000.0, 1e-3);  // flat between
  // Zoomed to k 5..15: starts at the panel's left edge, at full height.
  n = outline(PANEL_K, 5, 15);
  ASSERT_GT(n, 0);
  EXPECT_NEAR(x[0], 0.0, 1e-3);
  EXPECT_NEAR(top[0], 1000.0, 1e-3);
  // Zoomed beyond it: nothing.
  EXPECT_EQ(outline(PANEL_K, 13, 15), 0);

  // R panel 0..6 on canvas 650..1000.
  struct Case {
    double xmin, xmax;
    int points;
    double x0, x1;
  } cases[] = {
      {0, 6, 2, 650 + 350.0 / 6, 650 + 350.0 * 3 / 6},
      {2, 6, 2, 650, 650 + 350.0 / 4},
      {4, 6, 0, 0, 0},
  };
  for (const Case &c : cases) {
    n = outline(PANEL_R, c.xmin, c.xmax);
    ASSERT_EQ(n, c.points) << c.xmin;
    if (n == 0) continue;
    EXPECT_NEAR(x[0], c.x0, 1e-3) << c.xmin;
    EXPECT_NEAR(x[1], c.x1, 1e-3) << c.xmin;
    EXPECT_EQ(top[0], 1000.0f);
  }
  // The plain transform has no window: the k panel is not shaded, the R
  // fit range still is.
  plot_set_transform(plot, TRANSFORM_PLAIN, WINDOW_HANNING, 3, 11, 2);
  EXPECT_EQ(outline(PANEL_K, 0, 15), 0);
  EXPECT_EQ(outline(PANEL_R, 0, 6), 2);
  transform_reset();
}

} // namespace
