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
