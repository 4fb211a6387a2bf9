#include "plot/exafs.h"

#include <cassert>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "base/file_replace.h"
#include "plot/transform.h"
#include "text/font_metrics.h"
#include "text/page.h"
#include "text/status.h"

ExafsState g_exafs = [] {
  ExafsState s{};
  s.kweight[0] = s.kweight[1] = kDefaultKweight;
  s.rmax = kDefaultRmax;
  return s;
}();

void exafs_reset() {
  void (*rescale)(int) = g_exafs.rescale;
  g_exafs = ExafsState{};
  g_exafs.kweight[0] = g_exafs.kweight[1] = kDefaultKweight;
  g_exafs.rmax = kDefaultRmax;
  g_exafs.rescale = rescale;
  transform_reset();
}

namespace {

// Characters that make up a number in a data row; anything else separates.
bool number_char(char c) {
  return (c >= '0' && c <= '9') || c == '.' || c == '+' || c == '-' || c == 'e' || c == 'E';
}

// The longest decimal prefix of [p, end) as strtod would read it, without
// depending on the process locale. A run with no valid prefix ("-", "e")
// reads as 0, as does a value beyond double range.
double run_value(const char *p, const char *end) {
  if (p < end && *p == '+' && p + 1 < end && p[1] != '+' && p[1] != '-') p++;
  double v = 0.0;
  auto r = std::from_chars(p, end, v, std::chars_format::general);
  if (r.ec != std::errc()) return 0.0;
  return v;
}

// Line reader over a whole file. LF, CR and CR LF each end one line; the last
// line counts even without a line end (files written by hand often lack it).
struct FileLines {
  FILE *f;
  std::string line;
  bool next() {
    line.clear();
    int c;
    bool any = false;
    while ((c = std::fgetc(f)) != EOF) {
      any = true;
      if (c == '\n') return true;
      if (c == '\r') {
        int d = std::fgetc(f);
        if (d != '\n' && d != EOF) std::ungetc(d, f);
        return true;
      }
      line.push_back(static_cast<char>(c));
    }
    return any;
  }
};

// Parses one row. Returns 1 with *x, *y set when the row starts with a number
// and has both columns; rows too short for the columns asked for are skipped
// rather than padded with zeros, which would plot points that are not there.
int parse_row(const std::string &line, int xcol, int ycol, float *x, float *y) {
  const char *p = line.data();
  const char *end = p + line.size();
  while (p < end && (*p == ' ' || *p == '\t')) p++;
  if (p == end || !number_char(*p)) return 0;
  int last = xcol > ycol ? xcol : ycol;
  double fx = 0.0, fy = 0.0;
  int field = 0;
  while (p < end && field < last) {
    while (p < end && !number_char(*p)) p++;
    if (p == end) break;
    const char *start = p;
    while (p < end && number_char(*p)) p++;
    field++;
    double v = run_value(start, p);
    if (field == xcol) fx = v;
    if (field == ycol) fy = v;
  }
  if (field < last) return 0;
  float vx = static_cast<float>(fx), vy = static_cast<float>(fy);
  // An overflowing value would turn every derived curve into NaN.
  if (!std::isfinite(vx) || !std::isfinite(vy)) return 0;
  *x = vx;
  *y = vy;
  return 1;
}

} // namespace

ColumnRead exafs_read_columns(const char *path, int xcol, int ycol, int header_lines,
                              float *x, float *y) {
  ColumnRead r{1, 0};
  if (!path) return r;
  FILE *f = std::fopen(path, "r");
  if (!f) return r;
  if (header_lines < 0) header_lines = 0;
  if (xcol < 1) xcol = 1;
  if (ycol < 1) ycol = xcol == 2 ? 1 : 2;
  if (xcol > kColumnMax) xcol = kColumnMax;
  if (ycol > kColumnMax) ycol = kColumnMax;
  FileLines in{f, {}};
  for (int i = 0; i < header_lines; i++)
    if (!in.next()) break;
  while (r.count < kSpectrumMax && in.next())
    if (parse_row(in.line, xcol, ycol, &x[r.count], &y[r.count])) r.count++;
  std::fclose(f);
  r.failed = r.count == 0;
  return r;
}

int exafs_load(const char *path, int raw, int xcol, int ycol, int header_lines) {
  assert(raw == kRawFit || raw == kRawData);
  Spectrum &s = g_exafs.raw[raw];
  ColumnRead r = exafs_read_columns(path, xcol, ycol, header_lines, s.x, s.y);
  s.count = r.failed ? 0 : r.count;
  if (r.failed) return 1;
  curve_process(raw);
  return 0;
}

// The last path component, cut to kDataNameMax characters.
static void remember_name(const char *path) {
  const char *base = std::strrchr(path, '/');
  base = base ? base + 1 : path;
  std::snprintf(g_exafs.data_name, sizeof g_exafs.data_name, "%s", base);
}

int exafs_open(const char *path, int xcol, int ycol, int header_lines, int mode) {
  assert(mode == 0 || mode == 1);
  int failed;
  if (mode == 1) {
    failed = exafs_load("chi.dat", kRawFit, 1, 2, 0);
    if (failed) exafs_fit_clear();
  } else {
    failed = exafs_load(path, kRawData, xcol, ycol, header_lines);
    if (failed)
      g_exafs.data_name[0] = '\0';
    else
      remember_name(path);
    file_status_show();
  }
  residual_compute();
  if (g_exafs.rescale) g_exafs.rescale(mode);
  return failed;
}

void exafs_fit_clear() {
  g_exafs.raw[kRawFit].count = 0;
  g_transform.re[0].count = g_transform.im[0].count = 0;
  for (int d = 0; d < 2; d++) {
    g_exafs.curves[curve_index(d, 0)].count = 0;
    curve_extremes(curve_index(d, 0));
  }
  residual_compute();
}

int fit_save(const char *path) {
  if (!path || !*path) return 1;
  const Spectrum &s = g_exafs.raw[kRawFit];
  // The file is replaced whole or not at all, links written through
  // (base/file_replace.h); a failure shows on the mode line.
  FileWriter write_fit = [](FILE *f, void *context) {
    const Spectrum &fit = *static_cast<const Spectrum *>(context);
    for (int i = 0; i < fit.count; i++) {
      float k = fit.x[i], chi = fit.y[i];
      float k3 = chi * (k * k * k);
      // k (1/Angstrom), chi(k), chi(k)*k^3
      if (std::fprintf(f, "%.3f %14.7e %14.7e\n", k, chi, k3) < 0) return -1;
    }
    return 0;
  };
  const char *reason = nullptr;
  int err = 0;
  if (s.count == 0) {
    reason = "no fit is loaded";
  } else if (file_replace(path, write_fit, const_cast<Spectrum *>(&s), kReplaceDefault) != 0) {
    err = errno;
    reason = file_replace_reason(err);
  }
  if (!reason) return 0;
  const char *name = std::strrchr(path, '/');
  name = name && name[1] ? name + 1 : path;
  std::string message = std::string("Cannot save ") + name + ": " + reason;
  if (message.size() >= kStatusTextMax) message.resize(kStatusTextMax - 1);
  status_set(STATUS_MODE, message.c_str(), 1, 1);
  status_redisplay(STATUS_MODE);
  errno = err;
  return 1;
}

void file_status_show() {
  if (!g_exafs.data_name[0]) {
    status_clear(5);
    return;
  }
  static const char prefix[] = "File = ";
  // A status line holds fewer characters than a name may have: show its start.
  char shown[kStatusTextMax];
  size_t n = strnlen(g_exafs.data_name, sizeof shown - sizeof prefix);
  std::memcpy(shown, g_exafs.data_name, n);
  shown[n] = '\0';
  status_set(STATUS_DATA_FILE, prefix, FONT_HELVETICA_12, 5);
  status_append(STATUS_DATA_FILE, shown, FONT_HELVETICA_12, 5);
}
