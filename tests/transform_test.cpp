#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "plot/exafs.h"
#include "plot/transform.h"

namespace {

// Fills a raw curve directly, as a successful read would, and derives it.
void set_raw(int group, const std::vector<float> &x, const std::vector<float> &y) {
  Spectrum &s = g_exafs.raw[group];
  s.count = (int)x.size();
  for (int i = 0; i < s.count; i++) {
    s.x[i] = x[i];
    s.y[i] = y[i];
  }
  curve_process(group);
}

std::vector<float> grid(float from, float to, float step) {
  std::vector<float> v;
  for (int i = 0; from + i * step <= to + 1e-4f; i++) v.push_back(from + i * step);
  return v;
}

TEST(CurveInterp, ExactOnPolynomialsAndEnds) {
  std::vector<float> xs = grid(0.0f, 9.0f, 1.0f), ys;
  for (float x : xs) ys.push_back(0.5f * x * x * x - x * x + 2.0f); // a cubic
  int n = (int)xs.size();
  // Cubics are reproduced between interior points, and every data point
  // returns its own y.
  for (float x : {3.3f, 4.5f, 5.6f, 6.75f, 2.0f, 5.0f}) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(curve_interp(x, xs.data(), ys.data(), n), 0.5f * x * x * x - x * x + 2.0f, 1e-3);
  }
  for (int i = 0; i < n; i++) EXPECT_FLOAT_EQ(curve_interp(xs[i], xs.data(), ys.data(), n), ys[i]);
  // Near the ends (where the bracket reaches the first or last point) a
  // quadratic through three points: exact for a parabola anywhere.
  std::vector<float> q;
  for (float x : xs) q.push_back(x * x - 3.0f * x);
  for (float x : {0.4f, 1.6f, 4.2f, 7.1f, 8.5f}) EXPECT_NEAR(curve_interp(x, xs.data(), q.data(), n), x * x - 3.0f * x, 1e-4);
  // Outside the range the end values.
  EXPECT_FLOAT_EQ(curve_interp(-1.0f, xs.data(), ys.data(), n), ys[0]);
  EXPECT_FLOAT_EQ(curve_interp(20.0f, xs.data(), ys.data(), n), ys[n - 1]);
  // Short curves: a line through two points, a constant for one, 0 for none.
  float x2[] = {1.0f, 3.0f}, y2[] = {2.0f, 6.0f};
  EXPECT_FLOAT_EQ(curve_interp(2.0f, x2, y2, 2), 4.0f);
  EXPECT_FLOAT_EQ(curve_interp(1.0f, x2, y2, 1), 2.0f);
  EXPECT_FLOAT_EQ(curve_interp(1.0f, x2, y2, 0), 0.0f);
}

TEST(CurveProcess, WeightingDropsZeroAndRepeatedRows) {
  exafs_reset();
  set_raw(1, {0, 1, 2, 2, 3}, {0, 0.5f, 0.25f, 9, 0.1f});
  const Spectrum &k = g_exafs.curves[2];
  ASSERT_EQ(k.count, 3);
  EXPECT_FLOAT_EQ(k.x[0], 1);
  EXPECT_FLOAT_EQ(k.y[0], 0.5f);
  EXPECT_FLOAT_EQ(k.x[1], 2);
  EXPECT_FLOAT_EQ(k.y[1], 0.25f * 8);
  EXPECT_FLOAT_EQ(k.y[2], 0.1f * 27);
  EXPECT_FLOAT_EQ(k.ymax, 2.7f);
  // w = 0: the k-space curve is the raw curve.
  kweight_set(0);
  EXPECT_FLOAT_EQ(k.y[1], 0.25f);
  EXPECT_FLOAT_EQ(k.ymax, 0.5f);
}

TEST(CurveProcess, OutOfOrderRowsAreTakenAscending) {
  // The rows of a merged scan: k not monotonic.
  exafs_reset();
  set_raw(1, {5, 3, 2, 2.5f, 1.5f, 1, 3}, {0, 0.1f, 0.5f, 1, 0.2f, 0.2f, 7});
  kweight_set(0);
  const Spectrum &k = g_exafs.curves[2];
  std::vector<float> xs(k.x, k.x + k.count), ys(k.y, k.y + k.count);
  EXPECT_EQ(xs, (std::vector<float>{1, 1.5f, 2, 2.5f, 3, 5}));
  EXPECT_FLOAT_EQ(ys[4], 0.1f); // the first of the two k = 3 rows
  EXPECT_GT(g_exafs.curves[3].count, 0);
}

TEST(Transform, GridAndPointCount) {
  exafs_reset();
  std::vector<float> x = grid(2.0f, 14.0f, 0.05f), y;
  for (float k : x) y.push_back(std::sin(2.0f * k * 2.5f) / (k * k));
  set_raw(1, x, y);
  const Spectrum &r = g_exafs.curves[3];
  double dk = 12.0 / 511.0;
  ASSERT_EQ(r.count, 93);
  EXPECT_NEAR(r.x[1], M_PI / (2047 * dk), 1e-5);
  EXPECT_NEAR(r.x[1], 0.065, 0.001);
  // A single shell at 2.5 Angstrom peaks there.
  int peak = 0;
  for (int j = 0; j < r.count; j++)
    if (r.y[j] > r.y[peak]) peak = j;
  EXPECT_NEAR(r.x[peak], 2.5, r.x[1]);
  // Magnitude scale: a flat weighted chi of 1 over the data range sums to
  // about M points at R = 0, divided by M.
  set_raw(1, x, std::vector<float>(x.size(), 0));
  for (int i = 0; i < (int)x.size(); i++) g_exafs.raw[1].y[i] = 1.0f / (x[i] * x[i] * x[i]);
  curve_process(1);
  EXPECT_NEAR(g_exafs.curves[3].y[0], 1.0, 0.01);

  rmax_set(4);
  EXPECT_EQ(g_exafs.curves[3].count, 61); // R_61 = 3.98, R_62 = 4.04
  rmax_set(0);
  EXPECT_FLOAT_EQ(g_exafs.rmax, 6.1f);
  EXPECT_EQ(g_exafs.curves[3].count, 93);
}

TEST(Transform, TooShortForARangeHasNoTransform) {
  exafs_reset();
  set_raw(0, {3}, {0.5f});
  EXPECT_EQ(g_exafs.curves[0].count, 1);
  EXPECT_EQ(g_exafs.curves[1].count, 0);
  set_raw(0, {3, 4}, {0.5f, 0.5f});
  EXPECT_GT(g_exafs.curves[1].count, 0);
}

TEST(Residual, OffsetOverlapAndReadout) {
  exafs_reset();
  kweight_set(0);
  std::vector<float> fx = grid(2, 10, 0.5f), dx = grid(1, 12, 0.5f);
  set_raw(0, fx, std::vector<float>(fx.size(), 0.2f));
  set_raw(1, dx, std::vector<float>(dx.size(), 0.5f));
  residual_compute();
  const Spectrum &res = g_exafs.curves[4];
  ASSERT_EQ(res.count, (int)fx.size()); // only the data over the fit's range
  EXPECT_FLOAT_EQ(res.x[0], 2);
  EXPECT_FLOAT_EQ(res.x[res.count - 1], 10);
  for (int i = 0; i < res.count; i++) EXPECT_NEAR(res.y[i], -0.05f, 1e-6);
  EXPECT_GT(g_exafs.curves[5].count, 0);
  EXPECT_FLOAT_EQ(g_exafs.residual_offset[1], 0);

  CurveReadout at = curves_at(0, 4.25f);
  EXPECT_EQ(at.valid[0] + at.valid[1] + at.valid[2], 3);
  EXPECT_NEAR(at.value[0], 0.2f, 1e-6);
  EXPECT_NEAR(at.value[1], 0.5f, 1e-6);
  EXPECT_NEAR(at.value[2], 0.3f, 1e-6);
  at = curves_at(0, 11.0f); // beyond the fit: only the data
  EXPECT_EQ(at.valid[0], 0);
  EXPECT_EQ(at.valid[1], 1);
  EXPECT_EQ(at.valid[2], 0);

  // With no fit there is no residual.
  g_exafs.curves[0].count = 0;
  residual_compute();
  EXPECT_EQ(g_exafs.curves[4].count, 0);
}

} // namespace
