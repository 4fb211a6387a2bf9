// Numbers written by hand where a writer puts out one or more per atom:
// each gives the same characters as the printf conversion named with it
// and returns the end of what it wrote (no NUL).
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

// "%s".
inline char *put_text(char *out, const char *text) {
  while (*text) *out++ = *text++;
  return out;
}

// Two decimal digits per step: "00".."99".
struct DigitPairs {
  char text[200];
  constexpr DigitPairs() : text() {
    for (int i = 0; i < 100; i++) {
      text[2 * i] = (char)('0' + i / 10);
      text[2 * i + 1] = (char)('0' + i % 10);
    }
  }
};
inline constexpr DigitPairs kDigitPairs;

// The decimal digits of u, written backwards so that they end just before
// end; returns their start.
inline char *put_digits_before(char *end, uint32_t u) {
  while (u >= 100) {
    end -= 2;
    memcpy(end, kDigitPairs.text + 2 * (u % 100), 2);
    u /= 100;
  }
  if (u >= 10) {
    end -= 2;
    memcpy(end, kDigitPairs.text + 2 * u, 2);
  } else {
    *--end = (char)('0' + u);
  }
  return end;
}

inline char *put_digits_before(char *end, uint64_t u) {
  while (u > 0xffffffffu) {
    end -= 2;
    memcpy(end, kDigitPairs.text + 2 * (u % 100), 2);
    u /= 100;
  }
  return put_digits_before(end, (uint32_t)u);
}

// The text from start to end (kNumberField bytes before end are readable,
// blank where nothing was written), right-justified in width.
constexpr int kNumberField = 16;
inline char *put_justified(char *out, const char *start, const char *end, int width) {
  int n = (int)(end - start);
  // The blanks before start pad it; the widths used take inlined copies.
  if (n <= width && width == 10) {
    memcpy(out, end - 10, 10);
    return out + 10;
  }
  if (n <= width && width == 8) {
    memcpy(out, end - 8, 8);
    return out + 8;
  }
  if (n <= width && width == 5) {
    memcpy(out, end - 5, 5);
    return out + 5;
  }
  for (int pad = width - n; pad > 0; pad--) *out++ = ' ';
  memcpy(out, start, (size_t)n);
  return out + n;
}

// "%*lld": v right-justified in width.
inline char *put_int(char *out, long long v, int width) {
  char digits[kNumberField + 8];
  memset(digits, ' ', sizeof digits);
  char *end = digits + sizeof digits;
  char *start = put_digits_before(end, (uint64_t)(v < 0 ? 0ull - (unsigned long long)v : (unsigned long long)v));
  if (v < 0) *--start = '-';
  return put_justified(out, start, end, width);
}

// "%<width>.<decimals>f" of a float, decimals 3 or 5. A float times 10^5 is
// exact in a double (24-bit mantissa times a 17-bit integer), so rounding
// that product to the nearest integer, ties to even, is the rounding printf
// does on the exact value.
inline char *put_float_fixed(char *out, float f, int width, int decimals) {
  double v = f;
  const uint32_t scale = decimals == 3 ? 1000u : 100000u;
  if (!(std::fabs(v) < 1e9)) {
    char text[400];
    int n = snprintf(text, sizeof text, "%*.*f", width, decimals, v);
    memcpy(out, text, (size_t)n);
    return out + n;
  }
  uint64_t n = (uint64_t)std::nearbyint(std::fabs(v) * scale);
  char digits[kNumberField + 8];
  memset(digits, ' ', sizeof digits);
  char *end = digits + sizeof digits;
  // The decimals, leading zeros kept: the fraction is written with a
  // leading 1 (scale + fraction) whose digit the point then covers.
  char *start = put_digits_before(end, (uint32_t)(scale + n % scale));
  *start = '.';
  start = put_digits_before(start, (uint64_t)(n / scale));
  if (std::signbit(v)) *--start = '-'; // printf keeps the sign of -0.0 and of values rounding to 0
  return put_justified(out, start, end, width);
}

// "%10.5f" of a float.
inline char *put_coordinate(char *out, float f) { return put_float_fixed(out, f, 10, 5); }

// "%-*.*s": at most max characters of text, padded with blanks to width.
inline char *put_padded(char *out, const char *text, int max, int width) {
  int n = 0;
  while (n < max && text[n]) *out++ = text[n++];
  for (; n < width; n++) *out++ = ' ';
  return out;
}
