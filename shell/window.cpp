// Placement of the top-level windows (see window.h).
#include "shell/window.h"

#include <algorithm>

namespace {

// One side of the window: three quarters of the screen, at least `least`
// where the screen is that large.
int fitted_side(int screen, int least) { return std::max(screen * 3 / 4, std::min(least, screen)); }

} // namespace

WindowGeometry structure_window_geometry(int screen_w, int screen_h) {
  if (screen_w <= 0 || screen_h <= 0) return {50, 50, 900, 500};
  int width = fitted_side(screen_w, 600), height = fitted_side(screen_h, 400);
  int x = (screen_w - width) / 2;
  int y = std::min(50, (screen_h - height) / 2);
  return {x, y, width, height};
}
