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
  spectrum_extremes(g_exafs.curves[c]);
}

void spectrum_extremes(Spectrum &s) {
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

TransformState g_transform;

namespace {

// The one transform buffer and its plan, made on first use and kept: every
// transform of either kind is N points.
fftw_complex *g_fft_buf = nullptr;
fftw_plan g_fft_plan = nullptr;

fftw_complex *fft_buffer() {
  if (!g_fft_plan) {
    g_fft_buf = fftw_alloc_complex(kTransformN);
    g_fft_plan = fftw_plan_dft_1d(kTransformN, g_fft_buf, g_fft_buf, FFTW_FORWARD, FFTW_ESTIMATE);
  }
  return g_fft_buf;
}

// Points j = 0 .. J - 1 of a transform, J the largest j with R_j < rmax.
int transform_points(double rstep, float rmax) {
  int last = 0;
  for (int j = 0; j < kTransformN; j++)
    if (static_cast<float>(j * rstep) < rmax) last = j;
  return last;
}

} // namespace

// k range of a raw curve as the weighting keeps it (without the 0 0 rows);
// false for fewer than three such points (no transform then).
static bool raw_range(const Spectrum &raw, float *lo, float *hi) {
  int n = 0;
  for (int i = 0; i < raw.count; i++) {
    if (raw.x[i] == 0.0f && raw.y[i] == 0.0f) continue;
    if (n == 0 || raw.x[i] < *lo) *lo = raw.x[i];
    if (n == 0 || raw.x[i] > *hi) *hi = raw.x[i];
    n++;
  }
  return n >= 3 && *hi > *lo;
}

float transform_plain_dk() {
  float lo = 0.0f, hi = 0.0f;
  for (int g : {kRawData, kRawFit})
    if (raw_range(g_exafs.raw[g], &lo, &hi)) return (hi - lo) / static_cast<float>(kTransformM - 1);
  return 0.0f;
}

// Magnitude of the zero-padded Fourier transform of k-space curve `in` into
// R-space curve `out`. The grid starts at k = 0 with the plot's common step
// (transform_plain_dk; a curve's own range over M - 1 when the plot has
// none), so the N-point discrete transform has R_j = j pi / (N dk). No
// window is applied.
static void transform(const Spectrum &in, Spectrum &out) {
  out.count = 0;
  // A curve of one or two points is drawn but not transformed: the
  // interpolation onto the grid needs three.
  if (in.count < 3) return;
  float dk = transform_plain_dk();
  if (!(dk > 0.0f)) dk = (in.x[in.count - 1] - in.x[0]) / static_cast<float>(kTransformM - 1);
  if (!(dk > 0.0f)) return;
  fftw_complex *buf = fft_buffer();
  for (int i = 0; i < kTransformN; i++) {
    float k = static_cast<float>(i) * dk;
    bool inside = in.x[0] <= k && k <= in.x[in.count - 1];
    buf[i][0] = inside ? curve_interp(k, in.x, in.y, in.count) : 0.0f;
    buf[i][1] = 0.0f;
  }
  fftw_execute(g_fft_plan);
  float kspan = static_cast<float>(kTransformN) * dk;
  float rstep = kTransformPi / kspan;
  int last = transform_points(rstep, g_exafs.rmax);
  for (int j = 0; j < last; j++) {
    out.x[j] = static_cast<float>(j) * rstep;
    out.y[j] = static_cast<float>(std::hypot(buf[j][0], buf[j][1])) / static_cast<float>(kTransformM);
  }
  out.count = last;
}

double window_value(WindowShape shape, double k, double kmin, double kmax, double dk) {
  if (shape == WINDOW_KAISER) {
    double lo = kmin - dk / 2, hi = kmax + dk / 2;
    double mid = (lo + hi) / 2, half = (hi - lo) / 2;
    if (!(half > 0) || k <= lo || k >= hi) return 0.0;
    double t = (k - mid) / half;
    double arg = std::max(0.0, 1.0 - t * t);
    double top = std::cyl_bessel_i(0.0, dk) - 1.0;
    // A vanishing shape parameter leaves the limit of the quotient, 1 - t^2.
    if (!(top > 1e-10)) return arg;
    return (std::cyl_bessel_i(0.0, dk * std::sqrt(arg)) - 1.0) / top;
  }
  double x1 = kmin - dk / 2, x2 = kmin + dk / 2, x3 = kmax - dk / 2, x4 = kmax + dk / 2;
  if (k < x1 || k > x4) return 0.0;
  if (k < x2) {
    double s = std::sin(M_PI / 2 * (k - x1) / (x2 - x1));
    return s * s;
  }
  if (k <= x3) return 1.0;
  double c = std::cos(M_PI / 2 * (k - x3) / (x4 - x3));
  return c * c;
}

float transform_kmax_used() {
  if (g_transform.kmax > 0.0f) return g_transform.kmax;
  for (int g : {1, 0}) {
    const Spectrum &k = g_exafs.curves[curve_index(0, g)];
    if (k.count > 0) return k.x[k.count - 1];
  }
  return 0.0f;
}

// The windowed transform of chi(k) given at (xs, ys), n points ascending,
// weighted by k^w: magnitude into out, real and imaginary parts into re, im.
static void transform_windowed(const float *xs, const float *ys, int n, int w, Spectrum &out,
                               Spectrum *re_out, Spectrum *im_out) {
  static Spectrum scratch_re, scratch_im;
  Spectrum &re = re_out ? *re_out : scratch_re;
  Spectrum &im = im_out ? *im_out : scratch_im;
  out.count = re.count = im.count = 0;
  if (n < 3) return; // as the plain kind: one or two points are not transformed
  double kmin = g_transform.kmin, kmax = transform_kmax_used(), dk = g_transform.dk;
  fftw_complex *buf = fft_buffer();
  int seg = 0; // data segment holding k: xs[seg] <= k <= xs[seg + 1]
  for (int i = 0; i < kTransformN; i++) {
    double k = i * kWindowedStep;
    double v = 0.0;
    if (k >= xs[0] && k <= xs[n - 1]) {
      while (seg < n - 2 && xs[seg + 1] < k) seg++;
      double x0 = xs[seg], x1 = xs[seg + 1];
      double t = x1 > x0 ? (k - x0) / (x1 - x0) : 0.0;
      v = ys[seg] + t * (static_cast<double>(ys[seg + 1]) - ys[seg]);
      for (int p = 0; p < w; p++) v *= k;
      v *= window_value(g_transform.window, k, kmin, kmax, dk);
    }
    buf[i][0] = v;
    buf[i][1] = 0.0;
  }
  fftw_execute(g_fft_plan);
  double rstep = M_PI / (kTransformN * kWindowedStep);
  double scale = kWindowedStep / std::sqrt(M_PI);
  int last = transform_points(rstep, g_exafs.rmax);
  for (int j = 0; j < last; j++) {
    float r = static_cast<float>(j * rstep);
    out.x[j] = re.x[j] = im.x[j] = r;
    re.y[j] = static_cast<float>(scale * buf[j][0]);
    im.y[j] = static_cast<float>(scale * buf[j][1]);
    out.y[j] = static_cast<float>(scale * std::hypot(buf[j][0], buf[j][1]));
  }
  out.count = re.count = im.count = last;
}

void curve_derive(const Spectrum &raw, int w, Spectrum &k, Spectrum &r, Spectrum *re, Spectrum *im) {
  if (raw.count == 0) return;
  // Interpolation needs ascending k. Files with k out of order (a hand-edited
  // or merged scan) are taken in ascending order; equal k are then adjacent
  // and only the first of them is kept.
  static int order[kSpectrumMax];
  static float chi_x[kSpectrumMax], chi_y[kSpectrumMax]; // the kept raw points
  std::iota(order, order + raw.count, 0);
  if (!std::is_sorted(raw.x, raw.x + raw.count))
    std::stable_sort(order, order + raw.count,
                     [&](int a, int b) { return raw.x[a] < raw.x[b]; });
  k.count = 0;
  for (int i = 0; i < raw.count; i++) {
    float x = raw.x[order[i]], y = raw.y[order[i]];
    if (x == 0.0f && y == 0.0f) continue;
    if (i > 0 && x == raw.x[order[i - 1]]) continue;
    float v = y;
    for (int p = 0; p < w; p++) v *= x;
    chi_x[k.count] = x;
    chi_y[k.count] = y;
    k.x[k.count] = x;
    k.y[k.count] = v;
    k.count++;
  }
  spectrum_extremes(k);
  if (g_transform.kind == TRANSFORM_WINDOWED) {
    transform_windowed(chi_x, chi_y, k.count, w, r, re, im);
  } else {
    transform(k, r);
    if (re) re->count = 0;
    if (im) im->count = 0;
  }
  spectrum_extremes(r);
}

// The k-weighted curve of a group and its transform, from the raw curve.
static void process_group(int group) {
  curve_derive(g_exafs.raw[group], g_exafs.kweight[group], g_exafs.curves[curve_index(0, group)],
               g_exafs.curves[curve_index(1, group)], &g_transform.re[group], &g_transform.im[group]);
}

void curve_process(int group) {
  assert(group == 0 || group == 1);
  process_group(group);
  // The fit is transformed on the data's grid (plain) or window (windowed
  // with the upper end following the data): new data move it.
  if (group == 1) process_group(0);
}

void transform_set_kind(TransformKind kind) {
  g_transform.kind = kind;
  rmax_set(g_exafs.rmax);
}

void transform_set_window(WindowShape shape, float kmin, float kmax, float dk) {
  g_transform.window = shape;
  g_transform.kmin = kmin;
  g_transform.kmax = kmax;
  g_transform.dk = dk;
  rmax_set(g_exafs.rmax);
}

void transform_reset() {
  static const TransformState fresh{}; // large: never a temporary on the stack
  g_transform.kind = fresh.kind;
  g_transform.window = fresh.window;
  g_transform.kmin = fresh.kmin;
  g_transform.kmax = fresh.kmax;
  g_transform.dk = fresh.dk;
  g_transform.rfit_min = fresh.rfit_min;
  g_transform.rfit_max = fresh.rfit_max;
  for (int g = 0; g < 2; g++) g_transform.re[g].count = g_transform.im[g].count = 0;
}

double rfactor(int domain, double xlo, double xhi) {
  assert(domain == 0 || domain == 1);
  return rfactor_of(g_exafs.curves[curve_index(domain, 0)], g_exafs.curves[curve_index(domain, 1)],
                    xlo, xhi);
}

double rfactor_of(const Spectrum &fit, const Spectrum &data, double xlo, double xhi) {
  if (fit.count == 0 || data.count == 0) return -1.0;
  double lo = std::max<double>(xlo, fit.x[0]), hi = std::min<double>(xhi, fit.x[fit.count - 1]);
  double num = 0.0, den = 0.0;
  for (int i = 0; i < data.count; i++) {
    double x = data.x[i];
    if (x < lo || x > hi) continue;
    double d = data.y[i];
    double f = curve_interp(data.x[i], fit.x, fit.y, fit.count);
    num += (d - f) * (d - f);
    den += d * d;
  }
  if (!(den > 0.0)) return -1.0;
  return num / den;
}

int rfactor_range(int domain, double *lo, double *hi) {
  assert(domain == 0 || domain == 1);
  if (domain == 1) {
    *lo = g_transform.rfit_min;
    *hi = g_transform.rfit_max;
    return *hi > *lo;
  }
  if (g_transform.kind == TRANSFORM_WINDOWED) {
    *lo = g_transform.kmin;
    *hi = transform_kmax_used();
    return *hi > *lo;
  }
  float a = 0.0f, b = 0.0f;
  for (int g : {kRawData, kRawFit})
    if (raw_range(g_exafs.raw[g], &a, &b)) {
      *lo = a;
      *hi = b;
      return 1;
    }
  *lo = *hi = 0.0;
  return 0;
}

double rfactor_fit(int domain) {
  double lo, hi;
  if (!rfactor_range(domain, &lo, &hi)) return -1.0;
  return rfactor(domain, lo, hi);
}

void transform_set_rfit(float rmin, float rmax) {
  g_transform.rfit_min = rmin;
  g_transform.rfit_max = rmax;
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
  process_group(0);
  process_group(1);
  residual_compute();
  curve_extremes(0);
  curve_extremes(2);
  curve_extremes(4);
}

void rmax_set(float r) {
  g_exafs.rmax = r > 0.0f ? r : kDefaultRmax;
  process_group(0);
  process_group(1);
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
