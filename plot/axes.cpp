#include "plot/axes.h"

#include <cassert>
#include <cmath>
#include <cstdio>
#include <cstring>

int tick_label(double v, char out[kTickLabelMax]) {
  constexpr int W = 7; // field width of the fixed form
  // Values this small are ticks computed next to zero; labelled "0", never
  // "-0" or an exponent.
  if (std::fabs(v) < 1e-12) v = 0.0;
  int d = 0;
  if (v != 0.0) d = static_cast<int>(std::log10(std::fabs(v)) + 0.0001);
  int d0 = d;
  if (d < 1) d = 0;
  if (v < 0) d++; // room for the sign
  int p = W - d - 2;
  char text[64];
  if (p < 0 || (W + d0 <= 4 && std::fabs(v) >= 1e-12)) {
    // "1.00e-04" -> "1e-4", "1.23e+06" -> "1.23e6"
    std::snprintf(text, sizeof text, "%-9.2e", v);
    char *e = std::strchr(text, 'e');
    assert(e);
    char *w = e + 1;
    const char *r = e + 1;
    while (*r == '0' || *r == '+' || *r == '-') {
      if (*r == '-') *w++ = *r;
      r++;
    }
    while (*r && *r != ' ') *w++ = *r++;
    *w = '\0';
    // Mantissa: drop zeros, then a point, just before the "e".
    char *m = e;
    while (m > text && m[-1] == '0') m--;
    if (m > text && m[-1] == '.') m--;
    std::memmove(m, e, std::strlen(e) + 1);
  } else {
    char format[16];
    std::snprintf(format, sizeof format, "%%-%i.%if", W, p);
    std::snprintf(text, sizeof text, format, v);
    int n = static_cast<int>(std::strlen(text));
    if (std::strchr(text, '.')) {
      int i = n - 1 < W - 1 ? n - 1 : W - 1;
      // Trailing blanks of the field first, then the zeros of the fraction.
      while (i >= 0 && text[i] == ' ') text[i--] = '\0';
      while (i >= 0 && text[i] == '0') text[i--] = '\0';
    }
    n = static_cast<int>(std::strlen(text));
    while (n > 0 && (text[n - 1] == ' ')) text[--n] = '\0';
    if (n > 0 && text[n - 1] == '.') text[--n] = '\0';
  }
  size_t n = strnlen(text, kTickLabelMax - 1);
  std::memcpy(out, text, n);
  out[n] = '\0';
  return static_cast<int>(n);
}

// Truncation toward zero that takes a quotient within rounding of a whole
// number as that number: -2.3 / 0.1 is -22.999999999999996, and the tick at
// -2.3 must not be lost to it.
static double whole(double q) {
  double r = std::round(q);
  return std::fabs(q - r) < 1e-9 * (1.0 + std::fabs(r)) ? r : std::trunc(q);
}

void axis_ticks(double a, double b, AxisTicks *out) {
  out->count = 0;
  out->step = 0.0;
  if (!std::isfinite(a) || !std::isfinite(b) || a == b) return;
  // Power-of-ten step giving about five divisions and at least three steps.
  double s0 = std::fabs(b - a) / 5.0;
  // Ranges beyond double arithmetic: no power of ten to step by.
  if (!std::isfinite(s0) || s0 < 1e-290) return;
  int e = static_cast<int>(std::log10(s0));
  if (e < 0) e--;
  double p = std::pow(10.0, e);
  double m = std::trunc(s0 / p);
  double step, first;
  for (;;) {
    if (m == 0.0) p /= 10.0;
    m = 1.0;
    step = p;
    first = whole(a / step) * step;
    // Counted over the distance, so that a falling axis (a > b) ends too.
    double steps = whole(std::fabs(b - first) / step);
    if (steps >= 3.0) break;
    m = 0.0;
  }
  // Ends are compared up to rounding, so that a tick on either end is kept.
  double slack = step * 1e-9;
  if (a > b) step = -step;
  if (step > 0 && first < a - slack) first += step;
  if (step < 0 && first > a + slack) first -= step;
  out->step = step;

  // Values as first + i * step, so that errors do not add up along the axis.
  int anchor = -1, shortest = -1, shortest_len = 0;
  int n = 0;
  for (; n < kTickMax; n++) {
    double v = first + n * step;
    if (step > 0 ? v > b + slack : v < b - slack) break;
    if (std::fabs(v) < std::fabs(step) * 1e-6) v = 0.0;
    out->value[n] = v;
    int len = tick_label(v, out->label[n]);
    if (v == 0.0 && anchor < 0) anchor = n;
    if (shortest < 0 || len < shortest_len) {
      shortest = n;
      shortest_len = len;
    }
  }
  out->count = n;
  if (anchor < 0) anchor = shortest;
  int keep = n > 50 ? 10 : n > 20 ? 5 : n > 10 ? 2 : 1;
  for (int i = 0; i < n; i++)
    if ((i - anchor) % keep != 0) out->label[i][0] = '\0';
}
