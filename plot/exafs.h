// EXAFS curves: the raw fit (FEFF's "chi.dat") and measured data as read
// from column text files, the six processed curves derived from them, and
// the writer behind "Save Fit".
//
// Every curve lives in g_exafs for the whole process. Functions that can
// fail on user input (a missing file, no numeric line) return 1 = failed,
// 0 = done; they never report on their own.
#pragma once

constexpr int kSpectrumMax = 4100; // points per curve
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
  int kweight[2];                   // per group, 0..5, always equal
  float rmax;                       // transform range, Angstrom
  float residual_offset[2];         // added to residual points, per domain
  // Set by the plot window: rescale its panels after exafs_open (mode as
  // passed). Null while there is no window; the curves are still loaded.
  void (*rescale)(int mode);
};

extern ExafsState g_exafs;

// Empties every curve and restores the starting k-weight (3) and Rmax (6.1).
void exafs_reset();

struct ColumnRead {
  int failed;
  int count;
};

// Reads up to kSpectrumMax (x, y) points from a column text file into x and
// y. Columns count from 1; lines not starting with a number are skipped.
ColumnRead exafs_read_columns(const char *path, int xcol, int ycol, int header_lines,
                              float *x, float *y);

// Reads raw curve `raw` and derives its processed curves. On failure the raw
// curve is empty and the processed curves keep what they held.
int exafs_load(const char *path, int raw, int xcol, int ycol, int header_lines);

// The user interface's loader. mode 0: a data file (path) as raw 1, whose
// name is then shown; mode 1: "chi.dat" of the current directory as the fit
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

// Status line 5: "File = name", or cleared when there is no name.
void file_status_show();

