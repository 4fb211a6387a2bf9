#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "plot/exafs.h"
#include "plot/transform.h"
#include "support/test_support.h"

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
  // The discrete transform's own grid: N steps span 2 pi / (2 dk).
  EXPECT_NEAR(r.x[1], M_PI / (2048 * dk), 1e-6);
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
  EXPECT_EQ(g_exafs.curves[0].count, 2);
  EXPECT_EQ(g_exafs.curves[1].count, 0) << "two points are drawn, not transformed";
  transform_set_kind(TRANSFORM_WINDOWED);
  EXPECT_EQ(g_exafs.curves[1].count, 0);
  set_raw(0, {3, 4, 5}, {0.5f, 0.5f, 0.5f});
  EXPECT_GT(g_exafs.curves[1].count, 0);
  transform_set_kind(TRANSFORM_PLAIN);
  EXPECT_GT(g_exafs.curves[1].count, 0);
  transform_reset();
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


// The windowed transform against an independent numpy implementation
// (tests/support/ft_oracle.py) on real chi files: |chi(R)|, Re and Im agree
// within 1e-5 of the peak at every R up to 6 Angstrom.
TEST(WindowedTransform, AgreesWithNumpyOnRealChiFiles) {
  struct Window {
    WindowShape shape;
    const char *name;
    float kmin, kmax, dk;
  } windows[] = {
      {WINDOW_HANNING, "hanning", 2.0f, 0.0f, 1.0f},
      {WINDOW_HANNING, "hanning", 3.0f, 11.0f, 2.0f},
      {WINDOW_KAISER, "kaiser", 2.0f, 0.0f, 1.0f},
      {WINDOW_KAISER, "kaiser", 2.5f, 10.5f, 4.0f},
  };
  const char *files[] = {"feff85_Copper.chik",   "feff85_Copper_withSCF_chi.dat",
                         "feff85_UO2.chik",      "ifeffit_Out.chi",
                         "ifeffit_cu.chi",       "ifeffit_mno.chi",
                         "ifeffit_sro.chi"};
  std::string oracle = std::string(VELMORA_SOURCE_DIR) + "/tests/support/ft_oracle.py";
  const int weights[] = {1, 2, 3};
  int compared = 0;
  double worst[2] = {0, 0}; // largest difference over the peak, per window shape
  for (const char *file : files) {
    std::string path = fixture_path(std::string("chi/") + file);
    // One oracle run per file answers every window and weight, in order.
    std::string command = "/usr/bin/python3 " + oracle + " " + path + " 6";
    for (const Window &win : windows)
      for (int w : weights) {
        char args[200];
        snprintf(args, sizeof args, " %d %g %g %g %s", w, win.kmin, win.kmax, win.dk, win.name);
        command += args;
      }
    FILE *out = popen(command.c_str(), "r");
    ASSERT_NE(out, nullptr);
    std::vector<std::vector<std::vector<double>>> answers; // per transform, per R: R |chi| Re Im
    answers.emplace_back();
    char line[256];
    while (fgets(line, sizeof line, out)) {
      std::vector<double> v(4);
      if (sscanf(line, "%lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3]) == 4)
        answers.back().push_back(v);
      else
        answers.emplace_back();
    }
    ASSERT_EQ(pclose(out), 0) << "the oracle needs python3-numpy (scripts/setup.sh)";
    size_t next = 0;
    for (const Window &win : windows) {
      for (int w : weights) {
        SCOPED_TRACE(std::string(file) + " " + win.name + " kmin " + std::to_string(win.kmin) +
                     " w " + std::to_string(w));
        ASSERT_LT(next, answers.size());
        const std::vector<std::vector<double>> &want = answers[next++];
        exafs_reset();
        g_exafs.kweight[0] = g_exafs.kweight[1] = w;
        rmax_set(6.1f);
        transform_set_kind(TRANSFORM_WINDOWED);
        transform_set_window(win.shape, win.kmin, win.kmax, win.dk);
        ASSERT_EQ(exafs_load(path.c_str(), kRawData, 1, 2, 0), 0);
        const Spectrum &mag = g_exafs.curves[3];
        const Spectrum &re = g_transform.re[1], &im = g_transform.im[1];
        ASSERT_GT(mag.count, 150);
        EXPECT_NEAR(mag.x[1], M_PI / (2048 * 0.05), 1e-6);
        ASSERT_GT(want.size(), 150u);
        double peak = 0;
        for (const std::vector<double> &p : want) peak = std::max(peak, p[1]);
        ASSERT_GT(peak, 0);
        for (size_t j = 0; j < want.size() && (int)j < mag.count; j++) {
          double &w = worst[win.shape];
          for (int part = 1; part <= 3; part++) {
            const Spectrum &got = part == 1 ? mag : part == 2 ? re : im;
            w = std::max(w, std::fabs(got.y[j] - want[j][part]) / peak);
          }
          ASSERT_NEAR(mag.x[j], want[j][0], 1e-5);
          ASSERT_NEAR(mag.y[j], want[j][1], 1e-5 * peak) << "R = " << want[j][0];
          ASSERT_NEAR(re.y[j], want[j][2], 1e-5 * peak) << "R = " << want[j][0];
          ASSERT_NEAR(im.y[j], want[j][3], 1e-5 * peak) << "R = " << want[j][0];
        }
        compared++;
      }
    }
  }
  EXPECT_EQ(compared, 7 * 4 * 3);
  printf("largest difference from the numpy transform, over the peak: Hanning %.2g, Kaiser-Bessel %.2g\n",
         worst[WINDOW_HANNING], worst[WINDOW_KAISER]);
  transform_reset();
}

TEST(WindowedTransform, WindowShapesAndTheDataFollowingUpperEnd) {
  // Both windows over kmin - dk/2 .. kmax + dk/2 for kmin 2, kmax 12.
  // Hanning: 0 before kmin - dk/2, half at kmin, 1 from kmin + dk/2 to
  // kmax - dk/2, half at kmax, 0 after kmax + dk/2. Kaiser-Bessel: 1 in the
  // middle, (I0(dk sqrt(1 - u^2)) - 1) / (I0(dk) - 1) at u = (k - 7) / (5 +
  // dk/2), 0 at and beyond the ends: it falls to 0, it is not a box.
  auto kaiser = [](double k, double dk) {
    double u = (k - 7.0) / (5.0 + dk / 2);
    return (std::cyl_bessel_i(0.0, dk * std::sqrt(1 - u * u)) - 1) / (std::cyl_bessel_i(0.0, dk) - 1);
  };
  struct Case {
    WindowShape shape;
    double k, dk, want;
  } cases[] = {
      {WINDOW_HANNING, 1.4, 1, 0.0},   {WINDOW_HANNING, 2.0, 1, 0.5},  {WINDOW_HANNING, 2.5, 1, 1.0},
      {WINDOW_HANNING, 8.0, 1, 1.0},   {WINDOW_HANNING, 12.0, 1, 0.5}, {WINDOW_HANNING, 12.6, 1, 0.0},
      {WINDOW_KAISER, 7.0, 3, 1.0},    {WINDOW_KAISER, 0.5, 3, 0.0},   {WINDOW_KAISER, 13.5, 3, 0.0},
      {WINDOW_KAISER, 0.2, 3, 0.0},    {WINDOW_KAISER, 2.0, 3, kaiser(2.0, 3)},
      {WINDOW_KAISER, 11.0, 3, kaiser(11.0, 3)}, {WINDOW_KAISER, 2.0, 1, kaiser(2.0, 1)},
      {WINDOW_KAISER, 4.0, 1, kaiser(4.0, 1)},
  };
  for (const Case &c : cases)
    EXPECT_NEAR(window_value(c.shape, c.k, 2.0, 12.0, c.dk), c.want, 1e-9) << c.shape << " " << c.k << " " << c.dk;
  // At the default dk = 1 the window is well down at kmin (about 0.17),
  // and symmetric about the middle of the range.
  EXPECT_LT(window_value(WINDOW_KAISER, 2.0, 2.0, 12.0, 1.0), 0.2);
  EXPECT_NEAR(window_value(WINDOW_KAISER, 3.3, 2.0, 12.0, 1.0), window_value(WINDOW_KAISER, 10.7, 2.0, 12.0, 1.0), 1e-12);
  // kmax 0 follows the data's last k; with no data, the fit's; new data
  // move the fit's window too.
  exafs_reset();
  transform_set_kind(TRANSFORM_WINDOWED);
  set_raw(0, grid(1, 15, 0.05f), std::vector<float>(281, 0.1f));
  EXPECT_NEAR(transform_kmax_used(), 15.0f, 1e-4);
  std::vector<float> before(g_exafs.curves[1].y, g_exafs.curves[1].y + 10);
  set_raw(1, grid(1, 10, 0.05f), std::vector<float>(181, 0.1f));
  EXPECT_NEAR(transform_kmax_used(), 10.0f, 1e-4);
  EXPECT_NE(g_exafs.curves[1].y[0], before[0]) << "the fit's transform follows the new window";
  // Back to the plain kind: no Re and Im curves.
  transform_set_kind(TRANSFORM_PLAIN);
  EXPECT_EQ(g_transform.re[0].count, 0);
  EXPECT_NEAR(g_exafs.curves[1].x[1], M_PI / (2048 * 9.0 / 511), 1e-5) << "the fit on the data's grid";
  transform_reset();
}

// Data and fit with different k ranges are transformed on one k grid with
// one scale: a fit that is the data's chi over a wider range (0 outside the
// data's) has the same transform, point for point, and an R-factor near 0.
TEST(Transform, DataAndFitShareOneGrid) {
  auto chi = [](float k) {
    if (k <= 2.0f || k >= 14.0f) return 0.0f;
    float edge = (k - 2.0f) * (14.0f - k) / 36.0f; // smooth to 0 at both ends
    return std::sin(5.0f * k) * edge * edge / (k * k * k);
  };
  exafs_reset();
  std::vector<float> dx = grid(2.0f, 14.0f, 0.05f), fx = grid(0.5f, 20.0f, 0.02f), dy, fy;
  for (float k : dx) dy.push_back(chi(k));
  for (float k : fx) fy.push_back(chi(k));
  set_raw(0, fx, fy);
  set_raw(1, dx, dy);
  EXPECT_NEAR(transform_plain_dk(), 12.0 / 511, 1e-6);
  const Spectrum &fr = g_exafs.curves[1], &dr = g_exafs.curves[3];
  ASSERT_EQ(fr.count, dr.count);
  double peak = 0;
  for (int j = 0; j < dr.count; j++) peak = std::max(peak, double(dr.y[j]));
  ASSERT_GT(peak, 0);
  for (int j = 0; j < dr.count; j++) {
    ASSERT_FLOAT_EQ(fr.x[j], dr.x[j]);
    ASSERT_NEAR(fr.y[j], dr.y[j], 0.01 * peak) << "R = " << dr.x[j];
  }
  EXPECT_LT(rfactor(1, 0, 6), 1e-3);
  // An earlier fit derived on its own takes the same grid.
  static Spectrum k, r;
  curve_derive(g_exafs.raw[0], g_exafs.kweight[0], k, r, nullptr, nullptr);
  ASSERT_EQ(r.count, dr.count);
  EXPECT_FLOAT_EQ(r.x[7], dr.x[7]);
  EXPECT_FLOAT_EQ(r.y[40], fr.y[40]);
  // Without data the fit spreads its own range.
  exafs_fit_clear();
  g_exafs.raw[1].count = 0;
  set_raw(0, fx, fy);
  EXPECT_NEAR(transform_plain_dk(), 19.5 / 511, 1e-6);
}

// The R-factors are taken over the transform's k window and the R fit
// range (default 1-3 Angstrom), whatever else is asked of the plot.
TEST(RFactor, OverTheKWindowAndTheRFitRange) {
  exafs_reset();
  kweight_set(0);
  std::vector<float> x = grid(1, 12, 0.05f), fy, dy;
  // Data and fit agree on 4..9 and differ (by 1) outside it.
  for (float k : x) {
    float c = 0.5f * std::sin(4.0f * k);
    fy.push_back(c);
    dy.push_back(k >= 4 && k <= 9 ? c : c + 1.0f);
  }
  set_raw(0, x, fy);
  set_raw(1, x, dy);
  double lo, hi;
  ASSERT_TRUE(rfactor_range(0, &lo, &hi));
  EXPECT_FLOAT_EQ(lo, 1); // plain: the data's k range
  EXPECT_FLOAT_EQ(hi, 12);
  EXPECT_GT(rfactor_fit(0), 0.5);
  ASSERT_TRUE(rfactor_range(1, &lo, &hi));
  EXPECT_EQ(lo, 1.0);
  EXPECT_EQ(hi, 3.0);
  EXPECT_NEAR(rfactor_fit(1), rfactor(1, 1, 3), 1e-12);
  transform_set_kind(TRANSFORM_WINDOWED);
  transform_set_window(WINDOW_HANNING, 4.5f, 8.5f, 1.0f);
  ASSERT_TRUE(rfactor_range(0, &lo, &hi));
  EXPECT_FLOAT_EQ(lo, 4.5);
  EXPECT_FLOAT_EQ(hi, 8.5);
  EXPECT_NEAR(rfactor_fit(0), 0.0, 1e-9) << "only the window counts";
  transform_set_rfit(2.0f, 4.5f);
  EXPECT_NEAR(rfactor_fit(1), rfactor(1, 2, 4.5), 1e-12);
  transform_set_rfit(3.0f, 3.0f);
  EXPECT_EQ(rfactor_fit(1), -1.0) << "an empty R range gives no value";
  transform_reset();
  EXPECT_EQ(g_transform.rfit_min, 1.0f);
  EXPECT_EQ(g_transform.rfit_max, 3.0f);
}

TEST(RFactor, KAndRSpaceOverTheOverlapAndTheShownRange) {
  exafs_reset();
  kweight_set(0);
  std::vector<float> fx = grid(2, 10, 0.5f), dx = grid(1, 12, 0.5f);
  set_raw(0, fx, std::vector<float>(fx.size(), 0.2f));
  set_raw(1, dx, std::vector<float>(dx.size(), 0.5f));
  residual_compute();
  // (0.5 - 0.2)^2 / 0.5^2 at every overlapping point.
  EXPECT_NEAR(rfactor(0, -1e30, 1e30), 0.36, 1e-6);
  // Over a part: data 1 everywhere below k = 6, 0.5 above, fit 0.5.
  for (int i = 0; i < (int)dx.size(); i++) g_exafs.raw[1].y[i] = dx[i] < 6 ? 1.0f : 0.5f;
  set_raw(0, fx, std::vector<float>(fx.size(), 0.5f));
  curve_process(1);
  EXPECT_NEAR(rfactor(0, 6.5, 9.5), 0.0, 1e-6);
  EXPECT_NEAR(rfactor(0, 2, 5.5), 0.25, 1e-6);
  // R space: the magnitude curves over the R range asked for.
  double rf = rfactor(1, 0, 6);
  EXPECT_GT(rf, 0);
  double num = 0, den = 0;
  const Spectrum &f = g_exafs.curves[1], &d = g_exafs.curves[3];
  for (int i = 0; i < d.count; i++) {
    if (d.x[i] > 6 || d.x[i] > f.x[f.count - 1]) continue;
    double fi = curve_interp(d.x[i], f.x, f.y, f.count);
    num += (d.y[i] - fi) * (d.y[i] - fi);
    den += double(d.y[i]) * d.y[i];
  }
  EXPECT_NEAR(rf, num / den, 1e-9);
  // No fit, or data all 0: no R-factor.
  exafs_fit_clear();
  EXPECT_EQ(rfactor(0, -1e30, 1e30), -1.0);
}

} // namespace
