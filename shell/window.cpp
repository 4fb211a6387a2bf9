// Placement of the top-level windows (see window.h).
#include "shell/window.h"

WindowGeometry structure_window_geometry(int screen_w, int screen_h) {
  WindowGeometry g = {50, 50, 900, 500};
  if (screen_w > 600 && screen_h > 400) {
    if (g.x + g.width > screen_w) {
      g.x = 50;
      g.width = screen_w - 50 - 25;
    }
    if (g.y + g.height > screen_h) {
      g.y = 50;
      g.height = screen_h - 50 - 50;
    }
  }
  return g;
}
