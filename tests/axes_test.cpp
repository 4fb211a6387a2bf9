#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "plot/axes.h"

namespace {

TEST(TickLabel, Forms) {
  const struct {
    double v;
    const char *label;
  } cases[] = {
      {2, "2"},          {0.5, "0.5"},       {10, "10"},          {-5, "-5"},
      {0.001, "0.001"},  {0.0001, "1e-4"},   {123456, "123456"},  {1234567, "1.23e6"},
      {0, "0"},          {-1e-17, "0"},      {5.55e-17, "0"},     {-0.3, "-0.3"},
      {0.25, "0.25"},    {12.5, "12.5"},     {-0.0002, "-2e-4"},  {-1234567, "-1.23e6"},
      {1.5e-5, "1.5e-5"}, {3e20, "3e20"},    {99999, "99999"},    {0.1 + 0.2, "0.3"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.v);
    char out[kTickLabelMax];
    int n = tick_label(c.v, out);
    EXPECT_STREQ(out, c.label);
    EXPECT_EQ(n, (int)std::string(c.label).size());
  }
}

struct Tick {
  double v;
  const char *label; // "" = minor tick
};

void expect_ticks(double a, double b, double step, const std::vector<Tick> &want) {
  SCOPED_TRACE(std::to_string(a) + " .. " + std::to_string(b));
  static AxisTicks t;
  axis_ticks(a, b, &t);
  EXPECT_DOUBLE_EQ(t.step, step);
  ASSERT_EQ(t.count, (int)want.size());
  for (int i = 0; i < t.count; i++) {
    EXPECT_NEAR(t.value[i], want[i].v, 1e-12) << i;
    EXPECT_STREQ(t.label[i], want[i].label) << i;
  }
}

TEST(AxisTicks, Table) {
  expect_ticks(0, 10, 1,
               {{0, "0"}, {1, ""}, {2, "2"}, {3, ""}, {4, "4"}, {5, ""}, {6, "6"}, {7, ""},
                {8, "8"}, {9, ""}, {10, "10"}});
  expect_ticks(0, 1, 0.1,
               {{0, "0"}, {0.1, ""}, {0.2, "0.2"}, {0.3, ""}, {0.4, "0.4"}, {0.5, ""},
                {0.6, "0.6"}, {0.7, ""}, {0.8, "0.8"}, {0.9, ""}, {1, "1"}});
  expect_ticks(-0.37, 0.52, 0.1,
               {{-0.3, "-0.3"}, {-0.2, "-0.2"}, {-0.1, "-0.1"}, {0, "0"}, {0.1, "0.1"},
                {0.2, "0.2"}, {0.3, "0.3"}, {0.4, "0.4"}, {0.5, "0.5"}});
  // A typical k range: no zero, so the first one-character label anchors.
  expect_ticks(3, 14, 1,
               {{3, "3"}, {4, ""}, {5, "5"}, {6, ""}, {7, "7"}, {8, ""}, {9, "9"}, {10, ""},
                {11, "11"}, {12, ""}, {13, "13"}, {14, ""}});
  // A falling axis steps down and ends.
  expect_ticks(10, 0, -1,
               {{10, "10"}, {9, ""}, {8, "8"}, {7, ""}, {6, "6"}, {5, ""}, {4, "4"}, {3, ""},
                {2, "2"}, {1, ""}, {0, "0"}});
  // Step 0.1 would give one step only; the shortest label 1.1 anchors.
  expect_ticks(1.05, 1.2, 0.01,
               {{1.05, ""}, {1.06, "1.06"}, {1.07, ""}, {1.08, "1.08"}, {1.09, ""},
                {1.1, "1.1"}, {1.11, ""}, {1.12, "1.12"}, {1.13, ""}, {1.14, "1.14"},
                {1.15, ""}, {1.16, "1.16"}, {1.17, ""}, {1.18, "1.18"}, {1.19, ""},
                {1.2, "1.2"}});
}

TEST(AxisTicks, CrowdedAxesThinFromZero) {
  static AxisTicks t;
  axis_ticks(-2.3, 2.4, &t); // step 0.1: 48 ticks, every 5th labelled
  ASSERT_EQ(t.count, 48);
  EXPECT_DOUBLE_EQ(t.step, 0.1);
  for (int i = 0; i < t.count; i++) {
    bool labelled = t.label[i][0] != '\0';
    EXPECT_EQ(labelled, (i - 23) % 5 == 0) << i << " " << t.value[i];
  }
  EXPECT_STREQ(t.label[23], "0");
  EXPECT_STREQ(t.label[18], "-0.5");
  EXPECT_STREQ(t.label[33], "1");
  EXPECT_STREQ(t.label[43], "2");
}

TEST(AxisTicks, DegenerateRangesGiveNoTicks) {
  static AxisTicks t;
  axis_ticks(4, 4, &t);
  EXPECT_EQ(t.count, 0);
  axis_ticks(0, 1.0 / 0.0, &t);
  EXPECT_EQ(t.count, 0);
  axis_ticks(-1.7e308, 1.7e308, &t); // the width overflows
  EXPECT_EQ(t.count, 0);
  axis_ticks(-1e-200, 1e-200, &t); // tiny but valid: still at least three steps
  EXPECT_GE(t.count, 4);
}

} // namespace

#include <cmath>

#include "plot/canvas.h"

namespace {

TEST(Canvas, LayoutPutsCanvasInsideTheMargins) {
  const struct {
    int aw, ah, small, ml, mb, font;
  } cases[] = {
      {900, 300, 0, 60, 42, 1}, // the window's starting size
      {900, 240, 1, 50, 35, 0}, // low window: small margins and font
      {280, 600, 1, 50, 35, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::to_string(c.aw) + "x" + std::to_string(c.ah));
    plot_projection(c.aw, c.ah);
    const CanvasLayout &l = g_canvas.layout;
    EXPECT_EQ(l.small, c.small);
    EXPECT_EQ(l.ml, c.ml);
    EXPECT_EQ(l.mb, c.mb);
    EXPECT_EQ(l.font, c.font);
    double cx, cy;
    pixel_to_canvas(l.ml, c.ah - l.mb, &cx, &cy); // bottom-left corner of the plot area
    EXPECT_NEAR(cx, 0, 1e-9);
    EXPECT_NEAR(cy, 0, 1e-9);
    pixel_to_canvas(c.aw - l.mr, l.mt, &cx, &cy); // top-right corner
    EXPECT_NEAR(cx, 1000, 1e-9);
    EXPECT_NEAR(cy, 1000, 1e-9);
    EXPECT_NEAR(l.tick_x, 6 * 1000.0 / (c.ah - l.mt - l.mb), 1e-9);
  }
  // Smaller than its margins: still a finite, ordered projection.
  plot_projection(30, 20);
  EXPECT_TRUE(std::isfinite(g_canvas.layout.sx) && g_canvas.layout.sx > 0);
  EXPECT_LT(g_canvas.layout.left, g_canvas.layout.right);
}

TEST(Canvas, PanelSpansAndMapping) {
  double a, b;
  EXPECT_EQ(panel_span(0, 0, &a, &b), 1);
  EXPECT_EQ(a, 0);
  EXPECT_EQ(b, 550);
  EXPECT_EQ(panel_span(0, 1, &a, &b), 1);
  EXPECT_EQ(a, 650);
  EXPECT_EQ(b, 1000);
  EXPECT_EQ(panel_span(1, 0, &a, &b), 1);
  EXPECT_EQ(b, 1000);
  EXPECT_EQ(panel_span(1, 1, &a, &b), 0);
  EXPECT_EQ(panel_span(2, 1, &a, &b), 1);
  EXPECT_EQ(a, 0);

  panel_map(0, 1, 0, 7, -1, 3); // R panel of "k and FT"
  EXPECT_DOUBLE_EQ(to_canvas_x(0), 650);
  EXPECT_DOUBLE_EQ(to_canvas_x(7), 1000);
  EXPECT_DOUBLE_EQ(to_canvas_y(1), 500);
  EXPECT_DOUBLE_EQ(from_canvas_x(to_canvas_x(2.5)), 2.5);
  EXPECT_DOUBLE_EQ(from_canvas_y(to_canvas_y(-0.25)), -0.25);
}

TEST(Canvas, CurvesAreClippedToThePanel) {
  static Spectrum s;
  const float xs[] = {-1, 0, 1, 2, 3, 4, 5, 6, 11};
  const float ys[] = {5, 5, 5, 30, 40, 5, 5, -10, 5};
  s.count = 9;
  for (int i = 0; i < s.count; i++) s.x[i] = xs[i], s.y[i] = ys[i];
  panel_map(1, 0, 0, 10, 0, 10); // canvas x = 100 x, y = 100 y
  static float seg[4 * 16];
  int n = curve_segments(s, seg, 16);
  // Points at x -1 and 11 are outside the range; the run at 30, 40 is off
  // the top; the last point dips below the bottom.
  const float want[][4] = {
      {0, 500, 100, 500},     // 0 -> 1
      {100, 500, 120, 1000},  // 1 -> 2 runs into the top at y = 10
      {385.7143f, 1000, 400, 500}, // 40 at 3 -> 5 at 4 comes back at y = 10
      {400, 500, 500, 500},
      {500, 500, 533.3333f, 0}, // 5 -> 6 leaves at the bottom
  };
  ASSERT_EQ(n, 5);
  for (int i = 0; i < n; i++)
    for (int j = 0; j < 4; j++) EXPECT_NEAR(seg[4 * i + j], want[i][j], 1e-3) << i << "," << j;
}

} // namespace
