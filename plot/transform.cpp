#include "plot/transform.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <complex>
#include <fftw3.h>
#include <numeric>

#include "plot/exafs.h"

void curve_extremes(int c) {
  assert(c >= 0 && c < kCurveCount);
  Spectrum &s = g_exafs.curves[c];
  if (s.count == 0) {
    s.xmin = s.xmax = s.ymin = s.ymax = 0.0f;
    return;
  }
  s.xmin = s.xmax = s.x[0];
  s.ymin = s.ymax = s.y[0];
  for (int i = 1; i < s.count; i++) {
    s.xmin = std::min(s.xmin, s.x[i]);
    s.xmax = std::max(s.xmax, s.x[i]);
    s.ymin = std::min(s.ymin, s.y[i]);
    s.ymax = std::max(s.ymax, s.y[i]);
  }
}

// Newton form of the polynomial through points first .. first + m - 1,
// evaluated at x.
static double newton_eval(double x, const float *xs, const float *ys, int first, int m) {
  double px[4], c[4];
  for (int i = 0; i < m; i++) {
    px[i] = xs[first + i];
    c[i] = ys[first + i];
  }
  for (int j = 1; j < m; j++)
    for (int i = m - 1; i >= j; i--) c[i] = (c[i] - c[i - 1]) / (px[i] - px[i - j]);
  double v = c[m - 1];
  for (int i = m - 2; i >= 0; i--) v = v * (x - px[i]) + c[i];
  return v;
}

float curve_interp(float x, const float *xs, const float *ys, int n) {
  if (n <= 0) return 0.0f;
  if (x < xs[0]) return ys[0];
  if (x > xs[n - 1]) return ys[n - 1];
  if (n == 1) return ys[0];
  if (n == 2) return static_cast<float>(newton_eval(x, xs, ys, 0, 2));
  int lo = 0, hi = n - 1, mid = hi / 2;
  while (mid - lo > 1 && hi - mid > 1) {
    if (xs[lo] <= x && x <= xs[mid])
      hi = mid;
    else
      lo = mid;
    mid = (lo + hi) / 2;
  }
  if (xs[mid] <= x && x <= xs[hi]) {
    lo = mid;
    mid = hi;
  }
  double v;
  if (lo == 0)
    v = newton_eval(x, xs, ys, 0, 3);
  else if (mid == n - 1)
    v = newton_eval(x, xs, ys, n - 3, 3);
  else
    v = newton_eval(x, xs, ys, lo - 1, 4);
  return static_cast<float>(v);
}

// Magnitude of the zero-padded Fourier transform of k-space curve `in` into
// R-space curve `out`. The data range spans M - 1 steps of a grid that starts
// at k = 0, so R steps by pi / (2047 dk); no window is applied.
static void transform(const Spectrum &in, Spectrum &out) {
  out.count = 0;
  // Two points are the least that give a k range; a curve that cannot give
  // one has no transform.
  if (in.count < 2) return;
  float dk = (in.x[in.count - 1] - in.x[0]) / static_cast<float>(kTransformM - 1);
  if (!(dk > 0.0f)) return;
  static fftw_complex *buf = nullptr;
  static fftw_plan plan = nullptr;
  if (!plan) {
    buf = fftw_alloc_complex(kTransformN);
    plan = fftw_plan_dft_1d(kTransformN, buf, buf, FFTW_FORWARD, FFTW_ESTIMATE);
  }
  for (int i = 0; i < kTransformN; i++) {
    float k = static_cast<float>(i) * dk;
    bool inside = in.x[0] <= k && k <= in.x[in.count - 1];
    buf[i][0] = inside ? curve_interp(k, in.x, in.y, in.count) : 0.0f;
    buf[i][1] = 0.0f;
  }
  fftw_execute(plan);
  float kmax = static_cast<float>(kTransformN - 1) * dk;
  float rmax = g_exafs.rmax;
  // The curve holds j = 0 .. J - 1 where J is the largest j with R_j < Rmax.
  int last = 0;
  for (int j = 0; j < kTransformN; j++) {
    float r = static_cast<float>(j) * kTransformPi / kmax;
    if (r < rmax) last = j;
  }
  for (int j = 0; j < last; j++) {
    out.x[j] = static_cast<float>(j) * kTransformPi / kmax;
    out.y[j] = static_cast<float>(std::hypot(buf[j][0], buf[j][1])) / static_cast<float>(kTransformM);
  }
  out.count = last;
}

void curve_process(int group) {
  assert(group == 0 || group == 1);
  const Spectrum &raw = g_exafs.raw[group];
  Spectrum &k = g_exafs.curves[curve_index(0, group)];
  Spectrum &r = g_exafs.curves[curve_index(1, group)];
  if (raw.count == 0) return;
  // Interpolation needs ascending k. Files with k out of order (a hand-edited
  // or merged scan) are taken in ascending order; equal k are then adjacent
  // and only the first of them is kept.
  static int order[kSpectrumMax];
  std::iota(order, order + raw.count, 0);
  if (!std::is_sorted(raw.x, raw.x + raw.count))
    std::stable_sort(order, order + raw.count,
                     [&](int a, int b) { return raw.x[a] < raw.x[b]; });
  int w = g_exafs.kweight[group];
  k.count = 0;
  for (int i = 0; i < raw.count; i++) {
    float x = raw.x[order[i]], y = raw.y[order[i]];
    if (x == 0.0f && y == 0.0f) continue;
    if (i > 0 && x == raw.x[order[i - 1]]) continue;
    float v = y;
    for (int p = 0; p < w; p++) v *= x;
    k.x[k.count] = x;
    k.y[k.count] = v;
    k.count++;
  }
  curve_extremes(curve_index(0, group));
  transform(k, r);
  curve_extremes(curve_index(1, group));
}

void residual_compute() {
  for (int d = 0; d < 2; d++) {
    Spectrum &res = g_exafs.curves[curve_index(d, 2)];
    const Spectrum &fit = g_exafs.curves[curve_index(d, 0)];
    const Spectrum &data = g_exafs.curves[curve_index(d, 1)];
    res.count = 0;
    if (fit.count > 0 && data.count > 0) {
      float offset = 0.0f;
      if (d == 0) {
        float big = std::max({std::fabs(fit.ymin), std::fabs(fit.ymax), std::fabs(data.ymin),
                              std::fabs(data.ymax)});
        offset = -0.7f * big;
      }
      g_exafs.residual_offset[d] = offset;
      float lo = fit.x[0], hi = fit.x[fit.count - 1];
      for (int i = 0; i < data.count; i++) {
        float x = data.x[i];
        if (x < lo || x > hi) continue;
        res.x[res.count] = x;
        res.y[res.count] = data.y[i] - curve_interp(x, fit.x, fit.y, fit.count) + offset;
        res.count++;
      }
    }
    curve_extremes(curve_index(d, 2));
  }
}

void kweight_set(int w) {
  assert(w >= 0 && w <= 5);
  g_exafs.kweight[0] = g_exafs.kweight[1] = w;
  curve_process(0);
  curve_process(1);
  residual_compute();
  curve_extremes(0);
  curve_extremes(2);
  curve_extremes(4);
}

void rmax_set(float r) {
  g_exafs.rmax = r > 0.0f ? r : kDefaultRmax;
  curve_process(0);
  curve_process(1);
  residual_compute();
  curve_extremes(1);
  curve_extremes(3);
  curve_extremes(5);
}

CurveReadout curves_at(int domain, float x) {
  assert(domain == 0 || domain == 1);
  CurveReadout out{};
  for (int g = 0; g < 3; g++) {
    const Spectrum &s = g_exafs.curves[curve_index(domain, g)];
    if (s.count == 0 || x < s.x[0] || x > s.x[s.count - 1]) continue;
    out.valid[g] = 1;
    out.value[g] = curve_interp(x, s.x, s.y, s.count);
    if (g == 2) out.value[g] -= g_exafs.residual_offset[domain];
  }
  return out;
}
