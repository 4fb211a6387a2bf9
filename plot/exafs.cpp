#include "plot/exafs.h"

#include <cassert>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <algorithm>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/file_replace.h"
#include "plot/transform.h"
#include "text/font_metrics.h"
#include "text/page.h"
#include "text/status.h"

ExafsState g_exafs{};
// The starting k-weight and Rmax, set in place (the state is too large to
// build on the stack and copy).
static const bool g_exafs_started = [] {
  g_exafs.kweight[0] = g_exafs.kweight[1] = kDefaultKweight;
  g_exafs.rmax = kDefaultRmax;
  return true;
}();

void exafs_reset() {
  // Field by field: the curves are megabytes, too large for a temporary on
  // the stack; emptying them is setting their counts to 0.
  for (Spectrum &c : g_exafs.raw) c.count = 0, c.xmin = c.xmax = c.ymin = c.ymax = 0;
  for (Spectrum &c : g_exafs.curves) c.count = 0, c.xmin = c.xmax = c.ymin = c.ymax = 0;
  g_exafs.data_name[0] = '\0';
  g_exafs.data_bad_rows = 0;
  g_exafs.data_refused[0] = '\0';
  g_exafs.residual_offset[0] = g_exafs.residual_offset[1] = 0;
  g_exafs.kweight[0] = g_exafs.kweight[1] = kDefaultKweight;
  g_exafs.rmax = kDefaultRmax;
  transform_reset();
}

namespace {

// Line reader over a whole file. LF, CR and CR LF each end one line; the last
// line counts even without a line end (files written by hand often lack it).
struct FileLines {
  FILE *f;
  std::string line;
  bool next() {
    line.clear();
    int c;
    bool any = false;
    while ((c = getc_unlocked(f)) != EOF) {
      any = true;
      if (c == '\n') return true;
      if (c == '\r') {
        int d = getc_unlocked(f);
        if (d != '\n' && d != EOF) std::ungetc(d, f);
        return true;
      }
      line.push_back(static_cast<char>(c));
    }
    return any;
  }
};

bool separator(char c) { return c == ' ' || c == '\t' || c == ',' || c == ';' || c == '\v' || c == '\f'; }

// One whole field as a number, without depending on the process locale:
// an optional sign, digits with one optional point, an optional exponent
// (E, e, or Fortran's D, d), or "nan"/"inf". Returns false when the field
// is not a number; *value is then unset. Values beyond double range read
// as infinite (an exponent of "1e999"), below it as 0.
bool field_value(const char *p, const char *end, double *value) {
  char text[128];
  size_t n = size_t(end - p);
  if (n == 0 || n >= sizeof text) return false;
  for (size_t i = 0; i < n; i++) text[i] = (p[i] == 'd' || p[i] == 'D') ? 'e' : p[i];
  text[n] = '\0';
  const char *q = text, *stop = text + n;
  bool negative = false;
  if (*q == '+' || *q == '-') negative = *q++ == '-';
  if (q == stop || *q == '+' || *q == '-') return false;
  double v = 0.0;
  auto r = std::from_chars(q, stop, v, std::chars_format::general);
  if (r.ptr != stop) return false;
  if (r.ec == std::errc::result_out_of_range) {
    const char *e = std::strchr(q, 'e');
    if (!e) e = std::strchr(q, 'E');
    v = e && e[1] == '-' ? 0.0 : HUGE_VAL;
  } else if (r.ec != std::errc()) {
    return false;
  }
  *value = negative ? -v : v;
  return true;
}

enum RowKind { ROW_BLANK, ROW_TEXT, ROW_BAD, ROW_POINT };

// Sorts one line: blank, text (a column asked for is not a number), bad (a
// numeric row whose column is missing, or not finite in single precision),
// or a point with *x, *y set.
RowKind parse_row(const std::string &line, int xcol, int ycol, float *x, float *y) {
  const char *p = line.data();
  const char *end = p + line.size();
  int last = xcol > ycol ? xcol : ycol;
  double fx = 0.0, fy = 0.0;
  int field = 0;
  bool first_numeric = false;
  while (field < last) {
    while (p < end && separator(*p)) p++;
    if (p == end) break;
    const char *start = p;
    while (p < end && !separator(*p)) p++;
    field++;
    double v = 0.0;
    bool number = field_value(start, p, &v);
    if (field == 1) first_numeric = number;
    if (field == xcol || field == ycol) {
      if (!number) return ROW_TEXT;
      if (field == xcol) fx = v;
      if (field == ycol) fy = v;
    }
  }
  if (field == 0) return ROW_BLANK;
  if (field < last) return first_numeric ? ROW_BAD : ROW_TEXT;
  float vx = static_cast<float>(fx), vy = static_cast<float>(fy);
  if (!std::isfinite(vx) || !std::isfinite(vy)) return ROW_BAD;
  *x = vx;
  *y = vy;
  return ROW_POINT;
}

// The compressed formats users meet, by their first bytes.
const char *compressed_kind(const unsigned char *b, size_t n) {
  if (n >= 2 && b[0] == 0x1f && b[1] == 0x8b) return "gzip";
  if (n >= 3 && b[0] == 'B' && b[1] == 'Z' && b[2] == 'h') return "bzip2";
  if (n >= 6 && std::memcmp(b, "\xfd" "7zXZ\0", 6) == 0) return "xz";
  if (n >= 4 && std::memcmp(b, "\x28\xb5\x2f\xfd", 4) == 0) return "zstd";
  if (n >= 4 && std::memcmp(b, "PK\x03\x04", 4) == 0) return "zip";
  return nullptr;
}

// A byte no text file holds: controls other than the blanks.
int binary_byte(const std::string &line) {
  for (char ch : line) {
    unsigned char c = static_cast<unsigned char>(ch);
    if ((c < 0x20 && c != '\t' && c != '\v' && c != '\f') || c == 0x7f) return c;
  }
  return -1;
}

// 8680.4 -> "8,680"
std::string grouped(double v) {
  std::string digits = std::to_string(static_cast<long long>(std::llround(std::fabs(v))));
  std::string out;
  for (size_t i = 0; i < digits.size(); i++) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return v < 0 ? "-" + out : out;
}

std::string shown(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

ColumnRead refused(ColumnRead r, int line, std::string reason) {
  r.failed = 1;
  r.line = line;
  r.reason = std::move(reason);
  return r;
}

ColumnRead unreadable(ColumnRead r, const char *reason) {
  r.failed = 1;
  r.unreadable = true;
  r.reason = reason;
  return r;
}

// Reads the rows of an open text file; the file is not closed here.
ColumnRead read_rows(FILE *f, int xcol, int ycol, int header_lines, float *x, float *y) {
  ColumnRead r{0, 0, 0, 0, 0, false, {}};
  unsigned char head[8];
  size_t got = std::fread(head, 1, sizeof head, f);
  if (const char *kind = compressed_kind(head, got))
    return refused(r, 0, std::string("is ") + kind + "-compressed; decompress it first");
  // Text starts again at the top, after a UTF-8 byte order mark.
  bool bom = got >= 3 && head[0] == 0xef && head[1] == 0xbb && head[2] == 0xbf;
  if (std::fseek(f, bom ? 3 : 0, SEEK_SET) != 0) return unreadable(r, std::strerror(errno));

  FileLines in{f, {}};
  int number = 0; // line number of in.line
  for (int i = 0; i < header_lines && in.next(); i++) number++;
  // The first problem of each kind, by line.
  int range_line = 0, order_line = 0, overflow_line = 0;
  float range_x = 0, order_x = 0, order_before = 0, overflow_y = 0;
  float xmin = 0, xmax = 0;
  int rows = 0;
  while (in.next()) {
    number++;
    int byte = binary_byte(in.line);
    if (byte >= 0) {
      char reason[80];
      std::snprintf(reason, sizeof reason, "binary content (byte 0x%02X); not a text file", byte);
      return refused(r, number, reason);
    }
    float px = 0, py = 0;
    switch (parse_row(in.line, xcol, ycol, &px, &py)) {
    case ROW_BLANK: continue;
    case ROW_TEXT: r.text_lines++; continue;
    case ROW_BAD: r.bad_rows++; continue;
    case ROW_POINT: break;
    }
    if (rows == kSpectrumMax)
      return refused(r, number, "more than " + grouped(kSpectrumMax) + " rows; a chi(k) file has far fewer");
    xmin = rows == 0 ? px : std::min(xmin, px);
    xmax = rows == 0 ? px : std::max(xmax, px);
    if (!range_line && !(px >= 0.0f && px <= kDataKMax)) range_line = number, range_x = px;
    if (!order_line && rows > 0 && !(px > x[rows - 1]))
      order_line = number, order_x = px, order_before = x[rows - 1];
    double kw = std::max(1.0, std::fabs(double(px)));
    if (!overflow_line && std::fabs(double(py)) * kw * kw * kw * kw * kw > kWeightedMax)
      overflow_line = number, overflow_y = py;
    x[rows] = px;
    y[rows] = py;
    rows++;
  }
  if (std::ferror(f)) return unreadable(r, std::strerror(errno ? errno : EIO));
  if (rows == 0)
    return refused(r, 0, "no rows of numbers in columns " + std::to_string(xcol) + " and " + std::to_string(ycol));
  if (range_line) {
    // Absorption scans are given in eV, from about 100 eV upwards.
    if (xmin >= 100.0f)
      return refused(r, range_line, "looks like mu(E): energies " + grouped(xmin) + "-" + grouped(xmax) +
                                        " eV; chi(k) is wanted, k in 0-30 1/A");
    return refused(r, range_line, "k = " + shown(range_x) + " is outside 0-30 1/A (column " +
                                      std::to_string(xcol) + " runs " + shown(xmin) + " to " + shown(xmax) + ")");
  }
  if (order_line)
    return refused(r, order_line, "k = " + shown(order_x) + " after k = " + shown(order_before) + "; k must ascend");
  if (overflow_line)
    return refused(r, overflow_line, "chi = " + shown(overflow_y) + " is too large: weighted by k^5 it overflows");
  r.count = rows;
  return r;
}

} // namespace

ColumnRead exafs_read_columns(const char *path, int xcol, int ycol, int header_lines,
                              float *x, float *y) {
  ColumnRead r{1, 0, 0, 0, 0, false, {}};
  if (!path || !*path) return unreadable(r, "no file name");
  if (header_lines < 0) header_lines = 0;
  if (xcol < 1) xcol = 1;
  if (ycol < 1) ycol = xcol == 2 ? 1 : 2;
  if (xcol > kColumnMax) xcol = kColumnMax;
  if (ycol > kColumnMax) ycol = kColumnMax;
  // Without blocking: a named pipe that no one writes must not hang the
  // window; only regular files are read.
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return unreadable(r, std::strerror(errno));
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int err = errno;
    close(fd);
    return unreadable(r, std::strerror(err));
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    return unreadable(r, S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file");
  }
  if (st.st_size > kDataFileBytesMax) {
    close(fd);
    return refused(r, 0, "is " + grouped(double(st.st_size >> 20)) + " MB; a data file of at most " +
                             grouped(double(kDataFileBytesMax >> 20)) + " MB is read");
  }
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  FILE *f = fdopen(fd, "r");
  if (!f) {
    int err = errno;
    close(fd);
    return unreadable(r, std::strerror(err));
  }
  errno = 0;
  r = read_rows(f, xcol, ycol, header_lines, x, y);
  std::fclose(f);
  return r;
}

std::string exafs_read_message(const char *name, const ColumnRead &r) {
  if (!r.failed) return "";
  if (r.unreadable) return std::string("cannot read ") + name + ": " + r.reason;
  if (r.line > 0) return std::string(name) + " line " + std::to_string(r.line) + ": " + r.reason;
  return std::string(name) + ": " + r.reason;
}

std::string exafs_read_summary(const char *name, const ColumnRead &r) {
  if (r.failed || (r.text_lines == 0 && r.bad_rows == 0)) return "";
  std::string s = std::string(name) + ": " + std::to_string(r.count) + " points";
  if (r.text_lines > 0)
    s += "; " + std::to_string(r.text_lines) + (r.text_lines == 1 ? " text line" : " text lines") + " skipped";
  if (r.bad_rows > 0)
    s += "; " + std::to_string(r.bad_rows) + (r.bad_rows == 1 ? " row" : " rows") +
         " with a missing or non-finite value skipped";
  return s;
}

// Reads raw curve raw and, when it read, derives its processed curves.
static ColumnRead load(const char *path, int raw, int xcol, int ycol, int header_lines) {
  assert(raw == kRawFit || raw == kRawData);
  Spectrum &s = g_exafs.raw[raw];
  ColumnRead r = exafs_read_columns(path, xcol, ycol, header_lines, s.x, s.y);
  s.count = r.failed ? 0 : r.count;
  if (!r.failed) curve_process(raw);
  return r;
}

int exafs_load(const char *path, int raw, int xcol, int ycol, int header_lines) {
  return load(path, raw, xcol, ycol, header_lines).failed;
}

// The last path component, cut to kDataNameMax characters.
static void remember_name(const char *path) {
  const char *base = std::strrchr(path, '/');
  base = base ? base + 1 : path;
  std::snprintf(g_exafs.data_name, sizeof g_exafs.data_name, "%s", base);
}

// A data file that was not loaded: why, on the plot window's file line (in
// place of the name), on the structure window's mode line, and on stderr
// with the path as given.
static void report_refused(const char *path, const ColumnRead &r) {
  const char *base = path ? std::strrchr(path, '/') : nullptr;
  base = base && base[1] ? base + 1 : path ? path : "";
  std::string message = exafs_read_message(base, r);
  std::snprintf(g_exafs.data_refused, sizeof g_exafs.data_refused, "%s", message.c_str());
  file_status_show();
  if (message.size() >= kStatusTextMax) message.resize(kStatusTextMax - 1);
  status_set(STATUS_MODE, message.c_str(), 1, 1);
  status_redisplay(STATUS_DATA_FILE);
  status_redisplay(STATUS_MODE);
  std::fprintf(stderr, "velmora: %s\n", exafs_read_message(path ? path : "", r).c_str());
}

int exafs_open(const char *path, int xcol, int ycol, int header_lines, int mode) {
  assert(mode == 0 || mode == 1);
  int failed;
  if (mode == 1) {
    failed = exafs_load("chi.dat", kRawFit, 1, 2, 0);
    if (failed) exafs_fit_clear();
  } else {
    ColumnRead r = load(path, kRawData, xcol, ycol, header_lines);
    failed = r.failed;
    g_exafs.data_bad_rows = failed ? 0 : r.bad_rows;
    g_exafs.data_refused[0] = '\0';
    if (failed)
      g_exafs.data_name[0] = '\0';
    else
      remember_name(path);
    file_status_show();
    if (failed) {
      report_refused(path, r);
    } else {
      std::string summary = exafs_read_summary(path, r);
      if (!summary.empty()) std::fprintf(stderr, "velmora: %s\n", summary.c_str());
    }
  }
  residual_compute();
  if (g_exafs.rescale) g_exafs.rescale(g_exafs.rescale_context, mode);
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
    if (g_exafs.data_refused[0])
      status_set(STATUS_DATA_FILE, g_exafs.data_refused, FONT_HELVETICA_12, 1);
    else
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
  // Rows of data that are not drawn are worth a word; headings are not.
  if (g_exafs.data_bad_rows > 0) {
    char skipped[48];
    std::snprintf(skipped, sizeof skipped, "  (%d %s skipped)", g_exafs.data_bad_rows,
                  g_exafs.data_bad_rows == 1 ? "row" : "rows");
    status_append(STATUS_DATA_FILE, skipped, FONT_HELVETICA_12, 1);
  }
}
