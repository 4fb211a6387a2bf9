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
