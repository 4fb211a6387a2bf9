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

namespace {

constexpr int kTitleRoom = 30;        // above a window: its title bar
constexpr int kEdge = 10;             // to the screen's edges and between windows
constexpr int kLeastStructureHeight = 480;
constexpr int kLeastSideBySideWidth = 1000;

} // namespace

WindowLayout window_layout(int screen_w, int screen_h, int plot_w, int plot_h) {
  WindowLayout l{};
  if (screen_w > 0 && screen_h > 0) {
    // One above the other: the structure window at three quarters of the
    // width, as tall as the plot below it allows.
    int width = fitted_side(screen_w, 600);
    int height = std::min(fitted_side(screen_h, 400), screen_h - 2 * kTitleRoom - plot_h - kEdge);
    if (height >= kLeastStructureHeight) {
      int x = (screen_w - width) / 2;
      l.structure = {x, kTitleRoom, width, height};
      l.plot = {x, kTitleRoom + height + kTitleRoom, width, plot_h};
      return l;
    }
    // Side by side: the plot window on the right, two fifths of the width.
    if (screen_w >= kLeastSideBySideWidth) {
      int tall = screen_h - kTitleRoom - kEdge;
      int pw = std::min(plot_w, std::max(400, screen_w * 2 / 5));
      int sw = screen_w - pw - 3 * kEdge;
      l.structure = {kEdge, kTitleRoom, sw, tall};
      l.plot = {2 * kEdge + sw, kTitleRoom, pw, std::min(tall, std::max(plot_h, tall / 2))};
      return l;
    }
  }
  l.structure = structure_window_geometry(screen_w, screen_h);
  l.plot = {150, screen_h > 0 ? std::max(0, screen_h - 80 - plot_h) : 80, plot_w, plot_h};
  l.plot_covers = true;
  return l;
}
