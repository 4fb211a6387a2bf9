// Derived EXAFS curves: k-weighting, the Fourier-transform magnitude in R,
// the data - fit residual in both spaces, interpolation, and the readout of
// every curve at one abscissa. Curve values are single precision; the
// interpolation polynomials are formed in double precision.
#pragma once

constexpr int kTransformN = 2048; // transform grid, points
constexpr int kTransformM = 512;  // the data range spans M - 1 grid steps
constexpr float kTransformPi = 3.1415925f;
constexpr float kDefaultRmax = 6.1f;
constexpr int kDefaultKweight = 3;

// Rebuilds the k-weighted curve and its transform of group 0 (fit) or 1
// (data) from the raw curve of that group.
void curve_process(int group);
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
