// Interpolation of one column of a spectrum at an abscissa, by the cubic
// through four neighbouring rows (two on each side where they exist), in
// single precision. Outside the abscissa range the cubic of the first or
// last four rows extrapolates.
//
// The row search starts from where the previous call ended (the callers walk
// the grid upwards), so the position is kept between calls in g_interp.
#pragma once

struct InterpState {
  // Row (counted from 1) where the last search ended; 0 before any search.
  int position = 0;
};

extern InterpState g_interp;

// Value at `x` of the curve given by the m rows (xs[i], ys[i]), m >= 1, xs
// ascending. A file with fewer than four usable rows is interpolated with
// the polynomial through the rows it has; rows whose abscissa repeats the
// one before are passed over in favour of the next row.
float interpolate(const float *xs, const float *ys, int m, float x);

// Number of rows left when repeated abscissas at the end are dropped: of a
// final run of equal abscissas only the first row is kept.
int rows_without_repeated_end(const float *xs, int m);
