// The plot window in GLUT. Only *_gl.cpp files include this.
#pragma once

struct ViewRecord;

// Creates the plot window at (x, y), width x height, with its panels (top
// bar 2, bottom bar 3, FEFF output column 6), menus and callbacks; installs
// the EXAFS file actions and the FEFF end-of-run report; shows the data
// file, the transform and "FEFF Stopped". `covers` says the window lies
// over the structure window (a small screen): it then comes to the front
// when a run ends or "Plot EXAFS" draws. Call once, after the structure
// window exists. Returns the window id.
int plot_window_create(int x, int y, int width, int height, bool covers);
// The size the plot window would like to open at.
void plot_window_start_size(int *width, int *height);
// Redisplays the plot window and its panels 2, 3 and 6.
void plot_redisplay();
// The "Plot EXAFS" button: the fit of the last FEFF run, if it is one.
void plot_exafs_button();
// "Save Plot as PNG": the drawing area drawn at width x height (the
// window's own size for 0), in pieces of the window's drawing area read from
// its back buffer, so that it needs nothing beyond plain OpenGL 1.1 (no
// off-screen buffers) and holds what the window shows whatever covers it.
int plot_png_save(const char *path, int width, int height);
// The end of a FEFF run (g_platform.feff_ended): a fit that is not that
// run's is dropped and the window redrawn.
struct FeffOutcome;
void plot_feff_run_ended(const FeffOutcome *o);
ViewRecord *plot_view_record();
// The plot window's id, 0 while it does not exist.
int plot_window_id();
