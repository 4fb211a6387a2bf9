// The plot window in GLUT. Only *_gl.cpp files include this.
#pragma once

struct ViewRecord;

// Creates the plot window at (x, y) with its panels (top bar 2, bottom bar
// 3, FEFF output column 6), menus and callbacks; installs the EXAFS file
// actions and the FEFF end-of-run report; shows the data file, the
// transform and "FEFF Stopped". Call once, after the structure window
// exists. Returns the window id.
int plot_window_create(int x, int y);
// Where start-up puts it: x 150 and, on a screen of known height, its
// bottom 80 pixels above the screen's bottom (y 80 otherwise).
void plot_window_position(int screen_height, int *x, int *y);
// Redisplays the plot window and its panels 2, 3 and 6.
void plot_redisplay();
// The "Plot EXAFS" button: the fit of the last FEFF run, if it is one.
void plot_exafs_button();
// "Save Plot as PNG": the drawing area as the window shows it.
int plot_png_save(const char *path);
ViewRecord *plot_view_record();
