#include "tools/spectsum/interpolate.h"

#include <cassert>

InterpState g_interp;

int rows_without_repeated_end(const float *xs, int m) {
  while (m > 1 && xs[m - 1] == xs[m - 2]) m--;
  return m;
}

float interpolate(const float *xs, const float *ys, int m, float x) {
  assert(m >= 1);
  // Rows are counted from 1 here, as in the search position.
  auto X = [xs](int row) { return xs[row - 1]; };
  auto Y = [ys](int row) { return ys[row - 1]; };

  int &pos = g_interp.position;
  if (m < pos) pos = 1;
  if (pos > 1) {
    // Step one row back, or start over when x lies at or before that row.
    int k = pos - 1;
    pos = X(k) < x ? k : 0;
  }
  while (pos < m && (pos < 1 || X(pos) < x)) pos++;
  int i = pos;
  if (X(i) == x) return Y(i);

  // The four rows round x: the first four near the start, the last four
  // at (or past) the end, otherwise two on each side.
  int first;
  if (i <= 2)
    first = 1;
  else if (i == m)
    first = m - 3 < 1 ? 1 : m - 3;
  else
    first = i - 2;
  int rows[4] = {first, first, first, first};
  int count = 0;
  int next = first;
  while (count < 4 && next <= m) rows[count++] = next++;

  // Abscissas relative to the second of the chosen rows.
  float x1 = X(rows[count > 1 ? 1 : 0]);
  float t[4], y[4];
  for (int p = 0; p < count; p++) t[p] = X(rows[p]) - x1, y[p] = Y(rows[p]);

  // Where two neighbours share an abscissa the second is dropped and the
  // row after the chosen ones moves in; without one, fewer points remain.
  for (int p = 0; p + 1 < count; p++) {
    while (p + 1 < count && t[p + 1] == t[p]) {
      for (int q = p + 1; q + 1 < count; q++) t[q] = t[q + 1], y[q] = y[q + 1];
      if (next <= m) {
        t[count - 1] = X(next) - x1;
        y[count - 1] = Y(next);
        next++;
      } else {
        count--;
      }
    }
  }

  // Polynomial through the points: powers 0..count-1 of t, solved by
  // elimination without pivoting (the first column is all ones and the
  // abscissas are distinct, so no pivot vanishes).
  float a[4][4], b[4];
  for (int r = 0; r < count; r++) {
    float power = 1.0f;
    for (int c = 0; c < count; c++) a[r][c] = power, power *= t[r];
    b[r] = y[r];
  }
  for (int k = 0; k < count; k++) {
    for (int r = k + 1; r < count; r++) {
      float f = a[r][k] / a[k][k];
      for (int c = k; c < count; c++) a[r][c] -= f * a[k][c];
      b[r] -= f * b[k];
    }
  }
  float coef[4] = {0.0f, 0.0f, 0.0f, 0.0f};
  for (int k = count - 1; k >= 0; k--) {
    float s = b[k];
    for (int c = k + 1; c < count; c++) s -= a[k][c] * coef[c];
    coef[k] = s / a[k][k];
  }
  float tx = x - x1;
  return coef[0] + coef[1] * tx + coef[2] * tx * tx + coef[3] * tx * tx * tx;
}
