// Placement of the top-level windows on the screen; the window layer
// (window_gl.cpp) makes them.
#pragma once

// Placement of the structure window: 900 x 500 at (50, 50), fitted to
// screens larger than 600 x 400 that it would overrun.
struct WindowGeometry { int x, y, width, height; };
WindowGeometry structure_window_geometry(int screen_w, int screen_h);
