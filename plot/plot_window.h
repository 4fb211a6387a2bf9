// The plot window's state and logic, without GL: what is shown (panels,
// curve groups, kept earlier fits), the data ranges of the two panels with
// scaling, zooming and one step of undo, the pointer readout and the status
// lines of the window's bars, the history of fits, and the files the window
// writes (EXAFS and fit, exported curves, SVG). The GL layer (plot_gl.cpp)
// draws from this state and feeds it mouse input in drawing-area pixels.
//
// Functions that write files return 1 = failed, 0 = done, and never leave a
// half-written file.
#pragma once

#include <ctime>

#include "plot/canvas.h"
#include "plot/exafs.h"
#include "text/page_ids.h"

enum PlotMouseMode { MOUSE_POSITION = 1, MOUSE_ZOOM_IN = 2, MOUSE_ZOOM_OUT = 3 };
enum PlotMode { PLOT_K_AND_FT = 0, PLOT_K_ONLY = 1, PLOT_FT_ONLY = 2 };
// The "data mode" menu, in its order.
enum PlotDataMode {
  DATA_AND_FIT = 0,
  DATA_FIT_RESIDUAL = 1,
  DATA_ONLY = 2,
  FIT_ONLY = 3,
  RESIDUAL_ONLY = 4,
};
enum PlotBackground { BACKGROUND_BLACK = 1, BACKGROUND_DARK_GRAY = 2, BACKGROUND_OFF_WHITE = 3,
                      BACKGROUND_WHITE = 4 };
// Curve groups (fit, data, residual) and the two panels (k, R).
enum PlotGroup { GROUP_FIT = 0, GROUP_DATA = 1, GROUP_RESIDUAL = 2 };
enum PlotPanel { PANEL_K = 0, PANEL_R = 1 };
// plot_scale's choices.
enum ScalePanels { SCALE_PANELS_BOTH = 0, SCALE_PANEL_K = 1, SCALE_PANEL_R = 2 };
enum ScaleAxes { SCALE_AXES_BOTH = 0, SCALE_X_ONLY = 1, SCALE_Y_ONLY = 2, SCALE_Y_VISIBLE = 3 };
constexpr int kScaleShownGroups = -1; // groups argument: every shown group

// Status lines of the plot window (and the structure window's pick line).
constexpr int kPlotStatusFile = STATUS_DATA_FILE; // top bar, left: the data file
constexpr int kPlotStatusReadout = STATUS_READOUT; // bottom bar, left: pointer readout, zoom box
constexpr int kPlotStatusRfactor = STATUS_PLOT_EXTRA; // bottom bar, right: R-factors, earlier run
constexpr int kPlotStatusTransform = STATUS_PLOT_TRANSFORM; // top bar, centre: transform in use
constexpr int kStructureStatusPick = STATUS_PICK;

// Window layout around the drawing area, pixels.
constexpr int kPlotColumnWidth = 300;
constexpr int kPlotTopBar = 30;
constexpr int kPlotBottomBar = 30;
constexpr int kPlotStartWidth = 900;
constexpr int kPlotStartHeight = 300;

// Fits kept for comparison: the fit of each successful FEFF run plotted and
// of each "Open EXAFS and Fit", the newest kPlotRunMax.
constexpr int kPlotRunMax = 8;
constexpr int kPlotRunNameMax = 64;

struct PlotRange {
  double xmin, xmax, ymin, ymax;
};

struct PlotRun {
  int id;        // 1, 2, ... in the order kept (never reused)
  int feff_run;  // FEFF's run number; 0 for a fit read from a file
  time_t when;
  char name[kPlotRunNameMax];
  int shown;     // drawn (when not the current fit)
  double rk;     // R-factor in k against the data now loaded, -1 = none
  Spectrum raw;  // as read
  Spectrum k, r; // weighted and transformed as the current fit is
};

struct PlotState {
  PlotMouseMode mouse_mode = MOUSE_POSITION;
  PlotMode plot_mode = PLOT_K_AND_FT;
  PlotDataMode data_mode = DATA_AND_FIT;
  int shown[3] = {1, 1, 0}; // per group
  PlotRange range[2] = {{0, 10, 0, 10}, {0, 10, 0, 10}};
  PlotRange undo_range[2] = {{0, 10, 0, 10}, {0, 10, 0, 10}};
  bool undo_available = false;
  bool first_save = true;
  bool zooming = false;
  int zoom_panel = 0;
  double corner1[2] = {0, 0}, corner2[2] = {0, 0};
  bool corner_moved = false; // corner2 changed since the last display
  PlotBackground background = BACKGROUND_BLACK;
  int width = kPlotStartWidth, height = kPlotStartHeight;
  bool show_parts = false; // Re and Im of the windowed transform
  // Fit history; runs[0 .. run_count - 1], oldest first.
  PlotRun runs[kPlotRunMax];
  int run_count = 0;
  int next_run_id = 1;
  int current_run = 0; // id of the run that is the current fit, 0 = none
  char fit_name[kPlotRunNameMax] = "";
};

// The functions below work on the PlotState they are given; the window's
// own is a member of the plot window (shell/plot_window_state.h).

// Start-up state (ranges 0..10, "Data and Fit", black background, no runs).
void plot_state_reset(PlotState &plot);
// The window's logic comes to life (plot_window_create): loads rescale the
// panels from now on, data loaded before are scaled to, and the top bar
// shows the file and the transform. The loads' rescale hook keeps a
// pointer to plot.
void plot_window_init(PlotState &plot);

// ---- choices of the menus ----
void plot_set_mouse_mode(PlotState &plot, PlotMouseMode mode);
// Sets the shown groups and scales y of both panels to them.
void plot_set_data_mode(PlotState &plot, PlotDataMode mode);
void plot_set_plot_mode(PlotState &plot, PlotMode mode);
void plot_set_background(PlotState &plot, PlotBackground background);
// k-weight 0..5: rebuilds every curve and kept fit, scales y of both panels.
void plot_set_kweight(PlotState &plot, int w);
// Rmax (0 or less: 6.1): rebuilds, scales the R panel on both axes.
void plot_set_rmax(PlotState &plot, float r);
// Transform kind and window: rebuilds, scales the R panel.
void plot_set_transform(PlotState &plot, int kind, int window, float kmin, float kmax, float dk);
void plot_set_show_parts(PlotState &plot, bool on);
// R range of the R-factor in R (Angstrom, rmin >= 0, rmax > rmin).
void plot_set_rfit(float rmin, float rmax);

// ---- scaling, zoom, undo ----
void plot_scale(PlotState &plot, ScalePanels panels, ScaleAxes axes, int groups);
// The Scale menu's entries 1..5 ("Scale to Both", "Scale X to Data",
// "Scale X to Fit", "Scale Y only", "Undo Scale/Zoom").
void plot_scale_entry(PlotState &plot, int entry);
// Restores the ranges of before the last scaling or zoom when there is a
// copy; returns 1 when restored.
int plot_undo(PlotState &plot);
// Zooms panel p to (out = 0) or out of (out = 1) the box (x0, y0)-(x1, y1)
// in data units. Returns 0 when the box is under 2 % of the range either way.
int plot_zoom(PlotState &plot, int p, double x0, double y0, double x1, double y1, int out);
// After a load (exafs_open's rescale hook): mode 1 scales both panels to the
// shown curves; then x of both panels to the data and y to the shown groups.
void plot_rescale_after_load(PlotState &plot, int mode);

// ---- pointer ----
// The panel under canvas x in the current plot mode, -1 for the dead zone.
int plot_panel_at(const PlotState &plot, double cx);
// What a mouse event asks of the window layer.
struct PlotMouseResult {
  int redisplay;      // the drawing area
  int status_changed; // the bottom bar
  int cursor;         // -1 keep, 0 hide, 1 crosshair
};
// Left button press, motion with it held and release, at drawing-area
// pixel (px, py) (rows from the drawing area's top).
PlotMouseResult plot_mouse_press(PlotState &plot, int px, int py);
PlotMouseResult plot_mouse_drag(PlotState &plot, int px, int py);
PlotMouseResult plot_mouse_release(PlotState &plot, int px, int py);
// Readout for the pointer at data (x, y) in panel p (-1 clears).
void plot_readout_show(const PlotState &plot, int p, double x, double y);
void plot_zoom_status_show(const PlotState &plot);

// ---- status lines ----
// Transform in use in the top bar, R-factors in the bottom bar.
void plot_transform_status_show(const PlotState &plot);
// The data file line of the top bar, shortened to "File = ..." and the
// end of the name where the whole name would run into the transform text
// centred beside it (window width plot.width).
void plot_top_bar_fit(const PlotState &plot);
void plot_rfactor_status_show();
// Text of the R-factor status: "R-factor k 0.0123 R 0.0456 (k 2-14,
// R 1-3)", the values over the transform's k window and the R fit range;
// empty without a fit and data.
void plot_rfactor_text(char *out, int size);
// Text of the transform status ("FT plain  w 3  k 2.00-14.00  Rmax 6.1 ...").
void plot_transform_text(char *out, int size);

// ---- fits and FEFF runs ----
// "Plot EXAFS": chi is the "chi.dat" of the last FEFF run when it ended
// well (or one an earlier session left, with no run yet this session), name
// what the history calls it (the run folder). That file is loaded as the
// fit and kept in the history; a null chi empties the fit so that no
// earlier result passes for the new one (earlier fits stay in the history,
// drawn as such).
void plot_exafs_pressed(PlotState &plot, int feff_run, const char *chi, const char *name);
// A FEFF run ended: a failed one empties the current fit.
void plot_feff_ended(PlotState &plot, int feff_run, int ok);
// Keeps the current fit in the history (oldest dropped beyond kPlotRunMax).
void plot_run_add(PlotState &plot, int feff_run, const char *name);
// Re-weights and transforms the kept fits and their R-factors.
void plot_runs_update(PlotState &plot);
void plot_run_toggle(PlotState &plot, int index);
// Runs-menu label of history entry index ("Run 3  22:41:07  R 0.0123").
void plot_run_label(const PlotState &plot, int index, char *out, int size);

// ---- files ----
// "Save EXAFS and Fit": k, data and the fit interpolated at the data's k
// (raw chi, unweighted), over the data points within the fit's k range,
// under a "#" header naming both files and the k-weight. Fails without data
// or fit.
int exafs_fit_save(const PlotState &plot, const char *path);
// "Open EXAFS and Fit": column 2 as the data, column 3 as the fit; the fit
// joins the history.
int exafs_fit_open(PlotState &plot, const char *path);
// "Export Curves": every shown curve as plotted, one block of two columns
// per curve, under a header with the files, k-weight, transform and Rmax.
int plot_curves_export(const PlotState &plot, const char *path);
// "Save Plot as SVG": the drawing area at its current size with the same
// curves, axes, ticks, labels and titles as the window.
int plot_svg_save(const PlotState &plot, const char *path);

// ---- colours ----
// Plot palette entry (the text palette with 1 red and 9 blue) under the
// background: on the two light ones every colour at 0.7 of its value and
// colour 0 black.
void plot_colour(PlotBackground background, int index, float rgb[3]);
void plot_background_rgb(PlotBackground background, float rgb[3]);
// Text palette colour of a group's readout (9 fit, 1 data, 5 residual);
// the curves' own colours are plot_group_rgb's (plot/plot_legend.h).
int plot_group_colour(int group);

// ---- drawing plan (shared by the GL display and the SVG writer) ----
// Curves the window draws in a panel, in drawing order.
struct PlotCurveRef {
  const Spectrum *curve;
  float rgb[3];
  const char *name; // "fit", "data", "residual", "run 3", "fit Re", ...
  int run_id;       // history id for earlier fits, else 0
};
constexpr int kPlotCurveRefMax = 3 + kPlotRunMax + 4;
int plot_panel_curves(const PlotState &plot, int panel, PlotCurveRef *out);
// Axis titles.
const char *plot_axis_title(int panel);

// Everything the drawing area shows, as primitives in canvas units (the
// plot area is 0..1000 both ways, see plot/canvas.h): the GL display and
// the SVG writer each supply these and so draw the same picture. Text comes
// left-aligned at its baseline, already split where "^" raises and "&"
// lowers it.
struct PlotPainter {
  void *context;
  void (*clear)(void *context, const float rgb[3]);
  void (*colour)(void *context, const float rgb[3]);
  // Segments between begin_curve and end_curve belong to one curve.
  void (*begin_curve)(void *context, const char *name);
  void (*end_curve)(void *context);
  void (*segment)(void *context, double x0, double y0, double x1, double y1);
  void (*text)(void *context, double x, double y, const char *text);
  // Fills, in the current colour, the area between canvas y base and the
  // outline through (x[i], top[i]), x ascending; what names it ("shade",
  // "legend").
  void (*fill)(void *context, const char *what, const float *x, const float *top, int n, double base);
};
// Draws the shown panels for the current layout (plot_projection), plot
// mode, ranges, shown groups and earlier fits, and background: behind the
// curves the ranges the R-factors are taken over, over them the legend
// (plot/plot_legend.h). The zoom box is the window's own.
void plot_paint(const PlotState &plot, const PlotPainter &painter);
