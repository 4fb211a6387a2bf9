// Placement of the top-level windows on the screen; the window layer
// (window_gl.cpp) makes them.
#pragma once

// Placement of the structure window: three quarters of the screen's width
// and height (but at least 600 x 400 where the screen has room for that),
// centred across and 50 pixels from the top, or lower on a screen too short
// for that, so that it lies wholly on the screen. A screen of unknown size
// (0 or less) gets 900 x 500 at (50, 50).
struct WindowGeometry { int x, y, width, height; };
WindowGeometry structure_window_geometry(int screen_w, int screen_h);

// Where both top-level windows open, so that neither covers the other: the
// plot window under the structure window where the screen is tall enough
// for a structure window of at least 480 pixels above a plot of 300, else
// beside it where the screen is at least 1000 wide; on a smaller screen the
// structure window as above with the plot window over its lower part, and
// `plot_covers` says so (the plot window then comes to the front when it
// has something new to show). Room is left above the first window and
// between them for a window manager's title bar.
struct WindowLayout {
  WindowGeometry structure, plot;
  bool plot_covers;
};
WindowLayout window_layout(int screen_w, int screen_h, int plot_w, int plot_h);
