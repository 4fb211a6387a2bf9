// EXAFS curves: the raw fit (FEFF's "chi.dat") and measured data as read
// from column text files, the six processed curves derived from them, and
// the writer behind "Save Fit".
//
// Every curve lives in g_exafs for the whole process. Functions that can
// fail on user input (a missing file, data that is not chi(k)) return
// 1 = failed, 0 = done; only exafs_open, the user interface's loader,
// reports what went wrong (status line and stderr).
#pragma once

#include <string>

// Points per curve: far more rows than a chi(k) file has (a k grid of
// 0.001 from 0 to 30 is 30,000); a file with more is refused, not cut.
constexpr int kSpectrumMax = 100000;
constexpr long long kDataFileBytesMax = 256LL << 20; // larger files are refused
// chi(k) times k^5 (the highest k-weight) must stay below this, so that
// transforms summing thousands of such values stay finite in floats.
constexpr double kWeightedMax = 1e30;
constexpr float kDataKMax = 30.0f; // 1/Angstrom; k of chi(k) data lies in 0 .. this
constexpr int kColumnMax = 100;    // highest column number read
constexpr int kDataNameMax = 200;  // characters of the shown data file name

// One curve. x is k (1/Angstrom) for k-space curves and R (Angstrom) for
// transforms; the extremes cover points 0 .. count - 1.
struct Spectrum {
  float x[kSpectrumMax];
  float y[kSpectrumMax];
  int count; // 0 = empty
  float xmin, xmax, ymin, ymax;
};

// Raw curves: 0 = fit, 1 = data.
constexpr int kRawFit = 0;
constexpr int kRawData = 1;

// Processed curves are indexed domain + 2 * group: domain 0 = k, 1 = R;
// group 0 = fit, 1 = data, 2 = residual.
constexpr int kCurveCount = 6;
inline int curve_index(int domain, int group) { return domain + 2 * group; }

struct ExafsState {
  Spectrum raw[2];
  Spectrum curves[kCurveCount];
  char data_name[kDataNameMax + 1]; // "" when the last data read failed
  int data_bad_rows;                // rows of the data file skipped as missing or non-finite
  char data_refused[100];           // why the last data file was not loaded; "" when it was
  int kweight[2];                   // per group, 0..5, always equal
  float rmax;                       // transform range, Angstrom
  float residual_offset[2];         // added to residual points, per domain
  // Set by the plot window: rescale its panels after exafs_open (mode as
  // passed), context the window's state. Null while there is no window; the
  // curves are still loaded.
  void (*rescale)(void *context, int mode);
  void *rescale_context;
};

extern ExafsState g_exafs;

// Empties every curve and restores the starting k-weight (3) and Rmax (6.1).
void exafs_reset();

struct ColumnRead {
  int failed;
  int count;
  int text_lines;   // lines skipped as text: titles, comments, headings
  int bad_rows;     // rows skipped for a missing or non-finite value in the columns read
  int line;         // line of the problem that failed the read; 0 = the file as a whole
  bool unreadable;  // the file could not be opened or read
  std::string reason;
};

// Reads the (x, y) points of a chi(k) column text file into x and y (room
// for kSpectrumMax each). Columns count from 1; values are separated by
// blanks, tabs, commas or semicolons; Fortran "D" exponents read. After the
// header_lines asked for, a line whose columns are not numbers is text and
// is skipped wherever it stands; a numeric row with a column missing or not
// finite is skipped too; both are counted. Refused, with the reason and
// line: compressed or binary content, k outside 0 .. kDataKMax (named as
// mu(E) when it looks like energies), k not ascending, chi whose k-weighted
// values would overflow, more than kSpectrumMax rows, no row at all.
ColumnRead exafs_read_columns(const char *path, int xcol, int ycol, int header_lines,
                              float *x, float *y);

// What a failed read says, for the file named name: "cannot read NAME:
// reason" when it could not be read, else "NAME line N: reason".
std::string exafs_read_message(const char *name, const ColumnRead &r);
// What a read skipped ("NAME: 499 points; 16 text lines skipped"), or ""
// when it skipped nothing.
std::string exafs_read_summary(const char *name, const ColumnRead &r);

// Reads raw curve `raw` and derives its processed curves. On failure the raw
// curve is empty and the processed curves keep what they held.
int exafs_load(const char *path, int raw, int xcol, int ycol, int header_lines);

// The user interface's loader. mode 0: a data file (path) as raw 1, whose
// name is then shown; a file that cannot be read or is refused shows why on
// the plot window's file line and the structure window's mode line and on
// stderr, and what it skipped goes to stderr; mode 1: "chi.dat" of the current directory as the fit
// (path ignored). Returns 1 when the file could not be read; an unreadable
// "chi.dat" (missing, or a header without data rows) empties the fit curves,
// since what they held is not the result of the last run.
int exafs_open(const char *path, int xcol, int ycol, int header_lines, int mode);

// Empties the fit: the raw curve, its k and R curves and the residual. Done
// when FEFF's run failed, so that no earlier fit is shown as its result.
void exafs_fit_clear();

// Writes the raw fit as "k chi chi*k^3" lines. Fails with no fit loaded or an
// unwritable path; an existing file is replaced whole or not at all.
int fit_save(const char *path);

// Status line 5: "File = name", or why the last data file was not loaded,
// or cleared when there is neither.
void file_status_show();

