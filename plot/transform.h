// Derived EXAFS curves: k-weighting, the Fourier-transform magnitude in R,
// the data - fit residual in both spaces, interpolation, and the readout of
// every curve at one abscissa. Curve values are single precision; the
// interpolation polynomials are formed in double precision.
#pragma once

#include "plot/exafs.h"

constexpr int kTransformN = 2048; // transform grid, points
constexpr int kTransformM = 512;  // the data range spans M - 1 grid steps
constexpr float kTransformPi = 3.1415925f;
constexpr float kDefaultRmax = 6.1f;
constexpr int kDefaultKweight = 3;

// Two kinds of transform. The plain kind (the default) spreads the data
// range over M - 1 steps of an N-point grid from k = 0, without a window,
// and shows |F| / M. Every curve of one plot (data, fit, earlier fits) is
// transformed on that one grid, the data's (the fit's when there are no
// data), so their magnitudes compare. The windowed kind is the one EXAFS analysis programs
// share: the chi(k) data linearly interpolated onto k_i = 0.05 i (N points,
// zero outside the data), multiplied by k^w and a window over kmin..kmax,
// transformed as chi(R_j) = (kstep / sqrt(pi)) sum_i x_i exp(-2 pi i ij / N)
// with R_j = j pi / (N kstep), about 0.0307 Angstrom apart.
enum TransformKind { TRANSFORM_PLAIN = 0, TRANSFORM_WINDOWED = 1 };
// Both windows reach from kmin - dk/2 to kmax + dk/2. Hanning: sin^2 rise
// over kmin - dk/2 .. kmin + dk/2, 1 up to kmax - dk/2, cos^2 fall to 0 at
// kmax + dk/2. Kaiser-Bessel, as EXAFS analysis programs define it (dk is
// then the shape parameter): (I0(dk sqrt(1 - t^2)) - 1) / (I0(dk) - 1) with
// t = (k - (kmin + kmax)/2) / ((kmax - kmin + dk)/2), which falls to 0 at
// both ends; the larger dk, the narrower the window.
enum WindowShape { WINDOW_HANNING = 0, WINDOW_KAISER = 1 };
constexpr double kWindowedStep = 0.05; // 1/Angstrom
constexpr float kDefaultKmin = 2.0f;
constexpr float kDefaultWindowDk = 1.0f;
// R range of the R-factor in R, Angstrom.
constexpr float kDefaultRfitMin = 1.0f;
constexpr float kDefaultRfitMax = 3.0f;

struct TransformState {
  TransformKind kind = TRANSFORM_PLAIN;
  WindowShape window = WINDOW_HANNING;
  float kmin = kDefaultKmin;
  float kmax = 0.0f; // 0 or less: the data's last k (the fit's without data)
  float dk = kDefaultWindowDk;
  float rfit_min = kDefaultRfitMin, rfit_max = kDefaultRfitMax;
  // Real and imaginary parts of the windowed transform per group (0 fit,
  // 1 data) on the same R points as the magnitude curve; empty for the
  // plain kind.
  Spectrum re[2], im[2];
};

extern TransformState g_transform;

// Chooses the kind; rebuilds both groups and the residual.
void transform_set_kind(TransformKind kind);
// Window of the windowed kind (kmax <= 0: the data's last k); rebuilds.
void transform_set_window(WindowShape shape, float kmin, float kmax, float dk);
// The upper end of the window in use: the set kmax, else the data's (or
// the fit's) last k; 0 with neither.
float transform_kmax_used();
// Step of the plain kind's k grid: the data's k range (the fit's without
// data) over M - 1; 0 with neither.
float transform_plain_dk();
// The window's value at k.
double window_value(WindowShape shape, double k, double kmin, double kmax, double dk);
// Restores the plain kind and the default window.
void transform_reset();

// Misfit of the fit to the data in one domain: sum (data - fit)^2 / sum
// data^2 over the data points within both the fit's x range and xlo..xhi,
// on the curves as shown (weighted, transformed). -1 when there is no such
// point or the data are all 0.
double rfactor(int domain, double xlo, double xhi);
// The same for any two curves of one domain.
double rfactor_of(const Spectrum &fit, const Spectrum &data, double xlo, double xhi);
// Where the R-factors are taken, whatever the plot shows: in k the
// transform's window kmin..kmax (the plain kind: the k range it
// transforms), in R the fit range rfit_min..rfit_max. 0 without a range.
int rfactor_range(int domain, double *lo, double *hi);
// rfactor over rfactor_range; -1 as rfactor.
double rfactor_fit(int domain);
// R range of the R-factor in R (min >= 0, max > min); rebuilds nothing.
void transform_set_rfit(float rmin, float rmax);

// Rebuilds the k-weighted curve and its transform of group 0 (fit) or 1
// (data) from the raw curve of that group.
void curve_process(int group);
// The same for any raw curve (a kept earlier fit): weighted curve k and
// transform r with weight w under the transform settings in use; re and im
// (may be null) take the parts of the windowed kind. A raw curve without
// points leaves the outputs as they are.
void curve_derive(const Spectrum &raw, int w, Spectrum &k, Spectrum &r, Spectrum *re, Spectrum *im);
// Rebuilds both residual curves (data - fit, k and R).
void residual_compute();
// w in 0..5 for both groups; rebuilds fit, data and residual.
void kweight_set(int w);
// Transform range in Angstrom; 0 or less means the default 6.1.
void rmax_set(float r);

// Value at x of the curve through (xs, ys), xs ascending: a quadratic over
// the first or last three points near the ends, else a cubic over the four
// points round x; the end values outside the range. Two points are joined
// by a line, one point is a constant, none gives 0.
float curve_interp(float x, const float *xs, const float *ys, int n);

// Fit, data and residual at x in one domain (0 = k, 1 = R). A value is valid
// when its curve has points and x lies within the curve's first and last x.
// The residual is returned without its display offset.
struct CurveReadout {
  float value[3];
  int valid[3];
};
CurveReadout curves_at(int domain, float x);

// Extremes of processed curve c (all 0 when empty).
void curve_extremes(int c);
void spectrum_extremes(Spectrum &s);
