/*
 * Runs the two-panel EXAFS plot, with panel 0 for k and panel 1 for R. It handles menu choices,
 * scaling, zooming and undo, the mouse, the status-line texts, the kept earlier fits (runs),
 * saving and exporting, and the list of curves to draw. Everything works on one PlotState together
 * with the globals g_exafs, g_transform and g_status. A change to the weighting or transform
 * usually goes in this order: re-derive the kept runs (plot_runs_update), rescale so the ranges
 * cover them (plot_scale), then refresh the status lines. A press, drag and release make one zoom
 * gesture, whose corners are kept in data coordinates and committed by plot_zoom.
 */
#include "plot/plot_window.h"

#include <algorithm>
#include <cassert>
#include <cctype>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/file_replace.h"
#include "plot/axes.h"
#include "plot/plot_legend.h"
#include "plot/transform.h"
#include "text/font_metrics.h"
#include "text/page.h"
#include "text/status.h"

void plot_state_reset(PlotState &plot) {
  // Copying a value-initialized static returns every field to its default initializer in one step.
  static const PlotState fresh{};
  plot = fresh;
}

void plot_window_init(PlotState &plot) {
  // The callback lets code that can reach only g_exafs rescale this plot. It stores plot's
  // address, so plot must stay valid for as long as g_exafs.rescale can be called.
  g_exafs.rescale = [](void *context, int mode) {
    plot_rescale_after_load(*static_cast<PlotState *>(context), mode);
  };
  g_exafs.rescale_context = &plot;
  // Curves loaded before the window existed are scaled now, with mode 0, which skips the full
  // rescale of both axes.
  if (g_exafs.raw[kRawData].count > 0 || g_exafs.raw[kRawFit].count > 0) plot_rescale_after_load(plot, 0);
  file_status_show();
  plot_transform_status_show(plot);
  plot_rfactor_status_show();
}

// ---------------------------------------------------------------------------
// Colours

namespace {

// The structure window's background colours, entries 1..4.
const float kPlotBackgrounds[5][3] = {
    {0, 0, 0}, {0, 0, 0}, {0.15f, 0.15f, 0.15f}, {0.8437f, 0.8125f, 0.7813f}, {1, 1, 1},
};

bool light_background(PlotBackground background) {
  return background == BACKGROUND_OFF_WHITE || background == BACKGROUND_WHITE;
}

} // namespace

void plot_colour(PlotBackground background, int index, float rgb[3]) {
  // An out-of-range index falls back to entry 0. Indices 1 and 9 become pure red and pure blue. On
  // the two light backgrounds, index 0 becomes black and every other colour is darkened to 70 %.
  if (index < 0 || index >= kTextPaletteCount) index = 0;
  for (int i = 0; i < 3; i++) rgb[i] = kTextPalette[index][i];
  if (index == 1) rgb[0] = 1, rgb[1] = 0, rgb[2] = 0;
  if (index == 9) rgb[0] = 0, rgb[1] = 0, rgb[2] = 1;
  if (light_background(background)) {
    if (index == 0)
      rgb[0] = rgb[1] = rgb[2] = 0;
    else
      for (int i = 0; i < 3; i++) rgb[i] *= 0.7f;
  }
}

void plot_background_rgb(PlotBackground background, float rgb[3]) {
  // A background outside 1 to 4 uses entry 1, so row 0 of the table is never read.
  int b = background >= 1 && background <= 4 ? background : 1;
  for (int i = 0; i < 3; i++) rgb[i] = kPlotBackgrounds[b][i];
}

int plot_group_colour(int group) {
  // The order is fit, data, residual, as in kGroupNames, so with plot_colour's overrides the fit
  // is blue (9) and the data red (1).
  static const int colours[3] = {9, 1, 5};
  assert(group >= 0 && group < 3);
  return colours[group];
}

// ---------------------------------------------------------------------------
// Menu choices

void plot_set_mouse_mode(PlotState &plot, PlotMouseMode mode) {
  // Choosing the current mode again does nothing, so a zoom in progress survives it; switching
  // modes cancels the zoom and clears the pick status.
  if (mode == plot.mouse_mode) return;
  plot.mouse_mode = mode;
  plot.zooming = false;
  status_clear(kStructureStatusPick);
}

void plot_set_data_mode(PlotState &plot, PlotDataMode mode) {
  // Each row gives, for one data mode, whether fit, data and residual are shown. mode indexes the
  // table directly, so it must be 0 to 4.
  static const int shown[5][3] = {{1, 1, 0}, {1, 1, 1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 1}};
  plot.data_mode = mode;
  for (int g = 0; g < 3; g++) plot.shown[g] = shown[mode][g];
  plot_scale(plot, SCALE_PANELS_BOTH, SCALE_Y_ONLY, kScaleShownGroups);
}

void plot_set_plot_mode(PlotState &plot, PlotMode mode) { plot.plot_mode = mode; }

void plot_set_background(PlotState &plot, PlotBackground background) { plot.background = background; }

void plot_set_kweight(PlotState &plot, int w) {
  // Weights outside 0 to 5 are ignored; this is the same range the settings file accepts.
  if (w < 0 || w > 5) return;
  kweight_set(w);
  plot_runs_update(plot);
  plot_scale(plot, SCALE_PANELS_BOTH, SCALE_Y_ONLY, kScaleShownGroups);
  plot_transform_status_show(plot);
  plot_rfactor_status_show();
}

void plot_set_rmax(PlotState &plot, float r) {
  rmax_set(r);
  plot_runs_update(plot);
  plot_scale(plot, SCALE_PANEL_R, SCALE_AXES_BOTH, kScaleShownGroups);
  plot_transform_status_show(plot);
  plot_rfactor_status_show();
}

void plot_set_transform(PlotState &plot, int kind, int window, float kmin, float kmax, float dk) {
  g_transform.kind = kind == TRANSFORM_WINDOWED ? TRANSFORM_WINDOWED : TRANSFORM_PLAIN;
  // A non-positive or NaN dk takes the default. A kmax at or below kmin becomes 0, so the window
  // follows the data.
  if (!(dk > 0.0f)) dk = kDefaultWindowDk;
  if (kmax > 0.0f && kmax <= kmin) kmax = 0.0f; // an empty window follows the data
  transform_set_window(window == WINDOW_KAISER ? WINDOW_KAISER : WINDOW_HANNING, kmin, kmax, dk);
  plot_runs_update(plot);
  plot_scale(plot, SCALE_PANEL_R, SCALE_AXES_BOTH, kScaleShownGroups);
  plot_transform_status_show(plot);
  plot_rfactor_status_show();
}

void plot_set_show_parts(PlotState &plot, bool on) { plot.show_parts = on; }

void plot_set_rfit(float rmin, float rmax) {
  // The negated tests also reject NaN; an invalid pair changes nothing, not even the status line.
  if (!(rmin >= 0.0f) || !(rmax > rmin)) return;
  transform_set_rfit(rmin, rmax);
  plot_rfactor_status_show();
}

// ---------------------------------------------------------------------------
// Scaling, zoom and undo

namespace {

void save_undo(PlotState &plot) {
  // While first_save is set, a save only records the range and clears the flag, so the first range
  // saved never makes undo available.
  for (int p = 0; p < 2; p++) plot.undo_range[p] = plot.range[p];
  if (plot.first_save)
    plot.first_save = false;
  else
    plot.undo_available = true;
}

bool panel_selected(ScalePanels panels, int p) {
  return panels == SCALE_PANELS_BOTH || (panels == SCALE_PANEL_K && p == 0) ||
         (panels == SCALE_PANEL_R && p == 1);
}

bool group_selected(const PlotState &plot, int groups, int g) {
  // groups is either kScaleShownGroups, meaning every shown group, or a single group index.
  return groups == kScaleShownGroups ? plot.shown[g] != 0 : groups == g;
}

} // namespace

void plot_scale(PlotState &plot, ScalePanels panels, ScaleAxes axes, int groups) {
  // Undo is saved on every call, even one that ends up changing nothing. With SCALE_Y_VISIBLE, x
  // stays as it is and y is fitted to the points whose x lies within the current x range. Every
  // other mode takes the curves' stored extremes.
  save_undo(plot);
  bool scale_x = axes == SCALE_AXES_BOTH || axes == SCALE_X_ONLY;
  bool scale_y = axes == SCALE_AXES_BOTH || axes == SCALE_Y_ONLY;
  bool visible = axes == SCALE_Y_VISIBLE;
  for (int p = 0; p < 2; p++) {
    if (!panel_selected(panels, p)) continue;
    PlotRange &r = plot.range[p];
    const PlotRange before = r;
    // First pass: the first selected group with points sets the range.
    int first = -1;
    for (int g = 0; g < 3 && first < 0; g++) {
      const Spectrum &s = g_exafs.curves[curve_index(p, g)];
      if (!group_selected(plot, groups, g) || s.count == 0) continue;
      if (visible) {
        int i = 0;
        while (i < s.count && s.x[i] < before.xmin) i++;
        if (i == s.count || s.x[i] > before.xmax) continue;
        r.ymin = r.ymax = s.y[i];
      } else {
        if (scale_x) r.xmin = s.xmin, r.xmax = s.xmax;
        if (scale_y) r.ymin = s.ymin, r.ymax = s.ymax;
      }
      first = g;
    }
    // The earlier fits drawn with the fit widen y (never x) as the fit does.
    const Spectrum *runs[kPlotRunMax];
    int run_count = 0;
    // Earlier fits count only when the fit group is both selected and shown. The current run is
    // left out because it is the fit curve itself.
    if ((scale_y || visible) && group_selected(plot, groups, GROUP_FIT) && plot.shown[GROUP_FIT])
      for (int i = 0; i < plot.run_count; i++) {
        const PlotRun &run = plot.runs[i];
        const Spectrum &s = p == 0 ? run.k : run.r;
        if (run.shown && run.id != plot.current_run && s.count > 0) runs[run_count++] = &s;
      }
    bool y_unset = false;
    if (first < 0) {
      // Here the panel keeps its range, but the undo copy was already taken above.
      if (run_count == 0) continue; // no curve: the panel keeps its range
      y_unset = true;
    }
    // Second pass: every selected group widens it, then the earlier fits.
    auto widen = [&](const Spectrum &s, bool x_too) {
      if (visible) {
        for (int i = 0; i < s.count; i++) {
          if (s.x[i] < r.xmin || s.x[i] > r.xmax) continue;
          if (y_unset) r.ymin = r.ymax = s.y[i], y_unset = false;
          r.ymin = std::min<double>(r.ymin, s.y[i]);
          r.ymax = std::max<double>(r.ymax, s.y[i]);
        }
      } else {
        if (scale_x && x_too) r.xmin = std::min<double>(r.xmin, s.xmin), r.xmax = std::max<double>(r.xmax, s.xmax);
        if (scale_y && y_unset) r.ymin = s.ymin, r.ymax = s.ymax, y_unset = false;
        if (scale_y) r.ymin = std::min<double>(r.ymin, s.ymin), r.ymax = std::max<double>(r.ymax, s.ymax);
      }
    };
    // The loop starts again at first, so that group widens against its own extent, which changes
    // nothing; when only runs exist, first is -1 and the loop is skipped.
    for (int g = std::max(first, 0); g < 3 && first >= 0; g++) {
      const Spectrum &s = g_exafs.curves[curve_index(p, g)];
      if (!group_selected(plot, groups, g) || s.count == 0) continue;
      widen(s, true);
    }
    for (int i = 0; i < run_count; i++) widen(*runs[i], false);
    if (y_unset) { // no point of any curve within the range
      r = before;
      continue;
    }
    if ((scale_y || visible) && r.ymax == r.ymin) {
      // A flat y range would have zero height. undo_range still holds the range from the top of
      // this call, so the old y span is kept.
      r.ymin = plot.undo_range[p].ymin;
      r.ymax = plot.undo_range[p].ymax;
    }
    // A curve of one point (or all at one k) gives no x extent: keep the
    // range it had rather than divide by zero.
    if (scale_x && r.xmax == r.xmin) {
      r.xmin = before.xmin;
      r.xmax = before.xmax;
    }
    if (scale_y || visible) {
      // The padding is 5 % on each side: a y range of 0 to 2 becomes -0.1 to 2.1.
      double pad = 0.05 * (r.ymax - r.ymin);
      r.ymin -= pad;
      r.ymax += pad;
    }
  }
}

void plot_scale_entry(PlotState &plot, int entry) {
  // Entries 2 and 3 call plot_scale twice, and each call saves undo. Undo after them therefore
  // returns to the range between the calls, with x already rescaled and the old y.
  switch (entry) {
  case 1: plot_scale(plot, SCALE_PANELS_BOTH, SCALE_AXES_BOTH, kScaleShownGroups); break;
  case 2:
    plot_scale(plot, SCALE_PANELS_BOTH, SCALE_X_ONLY, GROUP_DATA);
    plot_scale(plot, SCALE_PANELS_BOTH, SCALE_Y_ONLY, kScaleShownGroups);
    break;
  case 3:
    plot_scale(plot, SCALE_PANELS_BOTH, SCALE_X_ONLY, GROUP_FIT);
    plot_scale(plot, SCALE_PANELS_BOTH, SCALE_Y_ONLY, kScaleShownGroups);
    break;
  case 4: plot_scale(plot, SCALE_PANELS_BOTH, SCALE_Y_VISIBLE, kScaleShownGroups); break;
  case 5: plot_undo(plot); break;
  default: break;
  }
  plot_rfactor_status_show();
}

int plot_undo(PlotState &plot) {
  // Undo neither swaps nor clears the flag, so repeating it restores the same saved range again.
  if (!plot.undo_available) return 0;
  for (int p = 0; p < 2; p++) plot.range[p] = plot.undo_range[p];
  return 1;
}

int plot_zoom(PlotState &plot, int p, double x0, double y0, double x1, double y1, int out) {
  assert(p == 0 || p == 1);
  PlotRange r = plot.range[p];
  // The corners are swapped to match each axis's direction, so the box works whichever way it was
  // dragged.
  if ((x1 - x0) * (r.xmax - r.xmin) < 0) std::swap(x0, x1);
  if ((y1 - y0) * (r.ymax - r.ymin) < 0) std::swap(y0, y1);
  double fx = (x1 - x0) / (r.xmax - r.xmin), fy = (y1 - y0) / (r.ymax - r.ymin);
  // A box under 2 % of either span is rejected and changes nothing; the negated form also rejects
  // NaN from a zero-width range.
  if (!(fx >= 0.02) || !(fy >= 0.02)) return 0;
  PlotRange n;
  if (!out) {
    n = {x0, x1, y0, y1};
  } else {
    // Zooming out places the current range where the box was. With x from 0 to 10 and a box from 4
    // to 6: f = 5, xmax = 10 + 4·5 = 30, and xmin = 30 − 10·5 = −20. In −20 to 30, the old 0 to 10
    // sits at 0.4 to 0.6, just as the box did.
    double f = (r.xmax - r.xmin) / (x1 - x0);
    n.xmax = r.xmax + (r.xmax - x1) * f;
    n.xmin = n.xmax + (r.xmin - r.xmax) * f;
    f = (r.ymax - r.ymin) / (y1 - y0);
    n.ymax = r.ymax + (r.ymax - y1) * f;
    n.ymin = n.ymax + (r.ymin - r.ymax) * f;
  }
  // Undo is saved only when the zoom is accepted.
  save_undo(plot);
  plot.range[p] = n;
  return 1;
}

void plot_rescale_after_load(PlotState &plot, int mode) {
  // The kept fits first: the y scaling covers them as drawn.
  plot_runs_update(plot);
  // Mode 1 first fits both axes to everything shown. Both modes then set x from the data alone and
  // y from every shown group.
  if (mode == 1) plot_scale(plot, SCALE_PANELS_BOTH, SCALE_AXES_BOTH, kScaleShownGroups);
  plot_scale(plot, SCALE_PANELS_BOTH, SCALE_X_ONLY, GROUP_DATA);
  plot_scale(plot, SCALE_PANELS_BOTH, SCALE_Y_ONLY, kScaleShownGroups);
  plot_transform_status_show(plot);
  plot_rfactor_status_show();
}

// ---------------------------------------------------------------------------
// Pointer

int plot_panel_at(const PlotState &plot, double cx) {
  switch (plot.plot_mode) {
  case PLOT_K_ONLY: return 0;
  case PLOT_FT_ONLY: return 1;
  default:
    // Values are canvas x: in the two-panel mode, 590 to 610 is the gap (-1), and 610 or more is
    // the R panel.
    if (cx > 590.0 && cx < 610.0) return -1;
    return cx >= 610.0 ? 1 : 0;
  }
}

namespace {

void map_panel(const PlotState &plot, int p) {
  const PlotRange &r = plot.range[p];
  // from_canvas_x and from_canvas_y take no panel, so the mapping set here must come before them.
  panel_map(plot.plot_mode, p, r.xmin, r.xmax, r.ymin, r.ymax);
}

// Data coordinates of a drawing-area pixel in panel p.
void pixel_to_data(const PlotState &plot, int p, double cx, double cy, double *x, double *y) {
  map_panel(plot, p);
  *x = from_canvas_x(cx);
  *y = from_canvas_y(cy);
}

const char *const kGroupNames[3] = {"Fit", "Data", "Residual"};

// A readout value in at most 8 characters, so that the bottom bar's lines
// keep their length whatever the weighting or zoom: three decimals where
// they fit, fewer for large values, the exponent form beyond.
void readout_number(double v, char out[16]) {
  // The forms are tried from %8.3f down to %8.0f, then from %8.2e down to %8.0e, stopping at the
  // first that fits in 8 characters. For example, 12345.678 gives "12345.678" (9 characters), then
  // "12345.68".
  for (int decimals = 3; decimals >= 0; decimals--) {
    snprintf(out, 16, "%8.*f", decimals, v);
    if (strlen(out) <= 8) return;
  }
  for (int digits = 2; digits >= 0; digits--) {
    snprintf(out, 16, "%8.*e", digits, v);
    if (strlen(out) <= 8) return;
  }
}

} // namespace

void plot_readout_show(const PlotState &plot, int p, double x, double y) {
  if (p < 0) {
    // A press in the gap between panels (p < 0) clears the readout.
    status_clear(kPlotStatusReadout);
    return;
  }
  // Single-space bars: with fit, data and residual the line must hold its
  // closing bar within a status line's 99 characters (91 here).
  char text[64], a[16], b[16];
  status_set(kPlotStatusReadout, p == 0 ? "K  " : "FT ", 1, 12);
  status_append(kPlotStatusReadout, " | ", 1, 2);
  readout_number(x, a);
  readout_number(y, b);
  snprintf(text, sizeof text, "X = %s  Y = %s", a, b);
  status_append(kPlotStatusReadout, text, 1, 7);
  CurveReadout at = curves_at(p, static_cast<float>(x));
  // The residual's value is also shown whenever fit and data are both shown, even if the
  // residual's own flag is off.
  bool both = plot.shown[0] && plot.shown[1];
  for (int g = 0; g < 3; g++) {
    if (!plot.shown[g] && !(g == 2 && both)) continue;
    status_append(kPlotStatusReadout, " | ", 1, 2);
    if (at.valid[g]) {
      readout_number(at.value[g], a);
      snprintf(text, sizeof text, "%s = %s", kGroupNames[g], a);
    } else {
      // A point with no value shows a fixed placeholder.
      snprintf(text, sizeof text, "%s =  ****** ", kGroupNames[g]);
    }
    status_append(kPlotStatusReadout, text, 1, plot_group_colour(g));
  }
  status_append(kPlotStatusReadout, " | ", 1, 2);

  // The newest earlier fit shown, beside the R-factors.
  plot_rfactor_status_show();
  for (int i = plot.run_count - 1; i >= 0; i--) {
    const PlotRun &run = plot.runs[i];
    if (run.id == plot.current_run || !run.shown) continue;
    const Spectrum &s = p == 0 ? run.k : run.r;
    // Only the newest shown earlier fit is tried: if its curve does not cover x, the search ends
    // rather than moving on to an older run. x[0] and x[count − 1] are used as the curve's bounds.
    if (s.count == 0 || x < s.x[0] || x > s.x[s.count - 1]) break;
    char v[16];
    readout_number(curve_interp(static_cast<float>(x), s.x, s.y, s.count), v);
    // The label uses the FEFF run number when there is one, otherwise the run's id.
    snprintf(text, sizeof text, " | Run %d = %s", run.feff_run ? run.feff_run : run.id, v);
    status_append(kPlotStatusRfactor, text, 1, 8);
    break;
  }
}

void plot_zoom_status_show(const PlotState &plot) {
  char text[64], a[16], b[16];
  status_set(kPlotStatusReadout, plot.zoom_panel == 0 ? "K" : "FT ", 1, 12);
  status_append(kPlotStatusReadout, "  |  ", 1, 2);
  status_append(kPlotStatusReadout, plot.mouse_mode == MOUSE_ZOOM_OUT ? "Zoom OUT" : "Zoom IN", 1, 12);
  status_append(kPlotStatusReadout, "  |  ", 1, 2);
  readout_number(plot.corner1[0], a);
  readout_number(plot.corner1[1], b);
  snprintf(text, sizeof text, "X1 = %s  Y1 = %s", a, b);
  status_append(kPlotStatusReadout, text, 1, 7);
  status_append(kPlotStatusReadout, "  |  ", 1, 2);
  readout_number(plot.corner2[0], a);
  readout_number(plot.corner2[1], b);
  snprintf(text, sizeof text, "X2 = %s  Y2 = %s", a, b);
  status_append(kPlotStatusReadout, text, 1, 5);
  status_append(kPlotStatusReadout, "  |  ", 1, 2);
}

PlotMouseResult plot_mouse_press(PlotState &plot, int px, int py) {
  PlotMouseResult res{0, 0, -1};
  double cx, cy;
  pixel_to_canvas(px, py, &cx, &cy);
  int p = plot_panel_at(plot, cx);
  // In position mode a press only updates the readout (or clears it in the gap). In the zoom
  // modes, a press inside a panel starts a box whose two corners both sit at the press point.
  if (plot.mouse_mode == MOUSE_POSITION) {
    double x = 0, y = 0;
    if (p >= 0) pixel_to_data(plot, p, cx, cy, &x, &y);
    plot_readout_show(plot, p, x, y);
    res.status_changed = 1;
    return res;
  }
  if (p < 0) return res;
  double x, y;
  pixel_to_data(plot, p, cx, cy, &x, &y);
  plot.zooming = true;
  plot.zoom_panel = p;
  plot.corner1[0] = plot.corner2[0] = x;
  plot.corner1[1] = plot.corner2[1] = y;
  plot_zoom_status_show(plot);
  res.status_changed = 1;
  res.redisplay = 1;
  res.cursor = 0;
  return res;
}

PlotMouseResult plot_mouse_drag(PlotState &plot, int px, int py) {
  PlotMouseResult res{0, 0, -1};
  if (!plot.zooming) {
    // Without a zoom in progress, dragging in position mode acts as repeated presses, so the
    // readout follows the pointer.
    if (plot.mouse_mode == MOUSE_POSITION) return plot_mouse_press(plot, px, py);
    return res;
  }
  const CanvasLayout &l = g_canvas.layout;
  // The pointer is clamped to the drawing area. In the two-panel mode, x is also kept on the zoom
  // panel's side of the gap, so the corner stays within that panel's mapping.
  px = std::clamp(px, 0, l.aw - 1);
  py = std::clamp(py, 0, l.ah - 1);
  double cx, cy;
  pixel_to_canvas(px, py, &cx, &cy);
  if (plot.plot_mode == PLOT_K_AND_FT)
    cx = plot.zoom_panel == 0 ? std::min(cx, 590.0) : std::max(cx, 610.0);
  double x, y;
  pixel_to_data(plot, plot.zoom_panel, cx, cy, &x, &y);
  // The status and a redraw are requested only when the corner actually moved.
  if (x != plot.corner2[0] || y != plot.corner2[1]) {
    plot.corner2[0] = x;
    plot.corner2[1] = y;
    plot.corner_moved = true;
    plot_zoom_status_show(plot);
    res.status_changed = 1;
    res.redisplay = 1;
  }
  return res;
}

PlotMouseResult plot_mouse_release(PlotState &plot, int px, int py) {
  PlotMouseResult res{0, 0, -1};
  if (!plot.zooming) return res;
  // The final drag moves corner2 to the release point. zooming is cleared whether or not plot_zoom
  // accepts the box; a box that is too small just ends the gesture in the same mode.
  plot_mouse_drag(plot, px, py);
  plot.zooming = false;
  res.redisplay = 1;
  if (plot_zoom(plot, plot.zoom_panel, plot.corner1[0], plot.corner1[1], plot.corner2[0],
                plot.corner2[1], plot.mouse_mode == MOUSE_ZOOM_OUT)) {
    status_clear(kStructureStatusPick);
    // After a zoom is accepted, the mouse mode goes back to position.
    plot.mouse_mode = MOUSE_POSITION;
    res.cursor = 1;
    res.status_changed = 1;
    plot_rfactor_status_show();
  }
  return res;
}

// ---------------------------------------------------------------------------
// Status lines

void plot_transform_text(char *out, int size) {
  int w = g_exafs.kweight[1];
  float rmax = g_exafs.rmax;
  // The windowed form shows the window shape and the kmax actually used. The plain form shows the
  // k range from rfactor_range(0) when there is one.
  if (g_transform.kind == TRANSFORM_WINDOWED) {
    snprintf(out, size, "FT %s  k^%d  k %.2f-%.2f  dk %.2f  Rmax %.1f",
             g_transform.window == WINDOW_KAISER ? "Kaiser-Bessel" : "Hanning", w, g_transform.kmin,
             transform_kmax_used(), g_transform.dk, rmax);
    return;
  }
  // The plain kind spreads the data's k range (the fit's without data) and
  // transforms every curve on that grid; no window.
  double lo, hi;
  if (rfactor_range(0, &lo, &hi))
    snprintf(out, size, "FT plain  k^%d  k %.2f-%.2f  no window  Rmax %.1f", w, lo, hi, rmax);
  else
    snprintf(out, size, "FT plain  k^%d  no window  Rmax %.1f", w, rmax);
}

void plot_transform_status_show(const PlotState &plot) {
  char text[kStatusTextMax];
  plot_transform_text(text, sizeof text);
  status_set(kPlotStatusTransform, text, 1, 7);
  plot_top_bar_fit(plot);
}

void plot_top_bar_fit(const PlotState &plot) {
  file_status_show();
  const StatusLine &file = g_status.lines[kPlotStatusFile];
  const StatusLine &ft = g_status.lines[kPlotStatusTransform];
  if (!file.in_use) return;
  // The file line starts 5 pixels in; keep 10 pixels before the centred
  // transform text.
  int room = (plot.width - ft.width) / 2 - 5 - 10;
  if (file.width <= room) return;
  static const char prefix[] = "File = ", cut[] = "...";
  // With no data name, the refusal text is cut from its end until it and "..." fit.
  if (!g_exafs.data_name[0]) {
    // Why the data file was refused: its start (name and line); the whole
    // reason is on the structure window's top bar and stderr.
    char text[kStatusTextMax];
    int n = (int)strlen(g_exafs.data_refused);
    snprintf(text, sizeof text, "%s", g_exafs.data_refused);
    int fixed = text_width(FONT_HELVETICA_12, cut);
    while (n > 0 && fixed + text_width(FONT_HELVETICA_12, text) > room) text[--n] = '\0';
    status_set(kPlotStatusFile, text, FONT_HELVETICA_12, 1);
    status_append(kPlotStatusFile, cut, FONT_HELVETICA_12, 1);
    return;
  }
  // Too long: "File = ..." and the end of the name, which tells files of
  // one series apart.
  const char *name = g_exafs.data_name;
  int fixed = text_width(FONT_HELVETICA_12, prefix) + text_width(FONT_HELVETICA_12, cut);
  const char *tail = name + strlen(name);
  while (tail > name && fixed + text_width(FONT_HELVETICA_12, tail - 1) <= room) tail--;
  status_set(kPlotStatusFile, prefix, FONT_HELVETICA_12, 5);
  status_append(kPlotStatusFile, cut, FONT_HELVETICA_12, 5);
  status_append(kPlotStatusFile, tail, FONT_HELVETICA_12, 5);
}

void plot_rfactor_text(char *out, int size) {
  // The text builds up as "R-factor k 0.1234 R 0.0567 (k 3-12, R 1-3)", each part appearing only
  // when it exists. Because snprintf returns the length it wanted, the n < size tests stop
  // appending once the buffer is full. Both values negative leave the text empty.
  out[0] = 0;
  double rk = rfactor_fit(0), rr = rfactor_fit(1);
  if (rk < 0 && rr < 0) return;
  // The values, then where they were taken: the transform's k window and
  // the R fit range, never the range zoomed on screen.
  int n = snprintf(out, size, "R-factor");
  if (rk >= 0 && n < size) n += snprintf(out + n, size - n, " k %.4f", rk);
  if (rr >= 0 && n < size) n += snprintf(out + n, size - n, " R %.4f", rr);
  double klo, khi, rlo, rhi;
  bool has_k = rfactor_range(0, &klo, &khi), has_r = rfactor_range(1, &rlo, &rhi);
  if (n >= size || !(has_k || has_r)) return;
  n += snprintf(out + n, size - n, " (");
  if (has_k && n < size) n += snprintf(out + n, size - n, "k %.4g-%.4g", klo, khi);
  if (has_k && has_r && n < size) n += snprintf(out + n, size - n, ", ");
  if (has_r && n < size) n += snprintf(out + n, size - n, "R %.4g-%.4g", rlo, rhi);
  if (n < size) snprintf(out + n, size - n, ")");
}

void plot_rfactor_status_show() {
  char text[kStatusTextMax];
  plot_rfactor_text(text, sizeof text);
  if (!text[0]) {
    status_clear(kPlotStatusRfactor);
    return;
  }
  // "R-factor" in the title colour, the rest in the value colour.
  status_set(kPlotStatusRfactor, "R-factor", 1, 12);
  // plot_rfactor_text starts every non-empty text with "R-factor", so skipping that many
  // characters leaves the values.
  status_append(kPlotStatusRfactor, text + strlen("R-factor"), 1, 7);
}

// ---------------------------------------------------------------------------
// Fits and FEFF runs

namespace {

void derive_run(PlotRun &run) {
  // The run's k and R curves are rebuilt from its raw fit with kweight[0] and the current
  // transform. rk compares the run's k curve with curve_index(0, 1), the data group's k curve,
  // over rfactor_range(0); rk is -1 when there is no range.
  run.k.count = run.r.count = 0;
  curve_derive(run.raw, g_exafs.kweight[0], run.k, run.r, nullptr, nullptr);
  double lo, hi;
  run.rk = rfactor_range(0, &lo, &hi) ? rfactor_of(run.k, g_exafs.curves[curve_index(0, 1)], lo, hi) : -1.0;
}

} // namespace

void plot_run_add(PlotState &plot, int feff_run, const char *name) {
  const Spectrum &fit = g_exafs.raw[kRawFit];
  // With no fit loaded, nothing is kept.
  if (fit.count == 0) return;
  // When the list is full, the oldest run is dropped by shifting the rest left. Ids only increase,
  // so an id is never reused.
  if (plot.run_count == kPlotRunMax) {
    std::copy(plot.runs + 1, plot.runs + kPlotRunMax, plot.runs);
    plot.run_count--;
  }
  PlotRun &run = plot.runs[plot.run_count++];
  run.id = plot.next_run_id++;
  run.feff_run = feff_run;
  run.when = time(nullptr);
  snprintf(run.name, sizeof run.name, "%s", name ? name : "");
  run.shown = 1;
  run.raw = fit;
  derive_run(run);
  // The new run becomes the current one, and its name becomes the fit's name.
  plot.current_run = run.id;
  snprintf(plot.fit_name, sizeof plot.fit_name, "%s", run.name);
}

void plot_runs_update(PlotState &plot) {
  for (int i = 0; i < plot.run_count; i++) derive_run(plot.runs[i]);
}

void plot_run_toggle(PlotState &plot, int index) {
  if (index < 0 || index >= plot.run_count) return;
  plot.runs[index].shown = !plot.runs[index].shown;
}

void plot_run_label(const PlotState &plot, int index, char *out, int size) {
  if (index < 0 || index >= plot.run_count) {
    snprintf(out, size, "%s", "");
    return;
  }
  const PlotRun &run = plot.runs[index];
  char when[16];
  struct tm t;
  localtime_r(&run.when, &t);
  strftime(when, sizeof when, "%H:%M:%S", &t);
  // A FEFF run by its folder ("zn_imidazole.feff-run-3"), which the user
  // finds beside the structure file.
  char what[48];
  if (run.feff_run > 0 && !run.name[0])
    snprintf(what, sizeof what, "Run %d", run.feff_run);
  else
    snprintf(what, sizeof what, "%.40s", run.name);
  char rf[24] = "";
  if (run.rk >= 0) snprintf(rf, sizeof rf, "  R %.4f", run.rk);
  snprintf(out, size, "%s%s  %s%s%s", run.shown ? "* " : "  ", what, when, rf,
           run.id == plot.current_run ? "  (current)" : "");
}

void plot_exafs_pressed(PlotState &plot, int feff_run, const char *chi, const char *name) {
  // A null chi is treated as a FEFF run that failed.
  if (!chi) {
    plot_feff_ended(plot, feff_run, 0);
    return;
  }
  if (!name) name = chi;
  // The same run plotted again is the same fit: it is kept once.
  // (Without a run this session, the chi.dat an earlier session left is
  // the same file each time too.)
  bool again = plot.current_run > 0 && plot.run_count > 0 &&
               plot.runs[plot.run_count - 1].id == plot.current_run &&
               plot.runs[plot.run_count - 1].feff_run == feff_run &&
               strcmp(plot.runs[plot.run_count - 1].name, name) == 0;
  // As the loader of the fit does, from this run's own file.
  int failed = exafs_load(chi, kRawFit, 1, 2, 0);
  // A failed load clears the fit; the residual is recomputed either way.
  if (failed) exafs_fit_clear();
  residual_compute();
  // Which fit is the current one is settled before scaling, so that the
  // scaling covers every earlier fit drawn beside it.
  if (failed) {
    plot.current_run = 0;
    plot.fit_name[0] = 0;
  } else if (!again) {
    plot_run_add(plot, feff_run, name);
  }
  // Mode 1 goes through the registered callback, so the full rescale runs as it does after any
  // load.
  if (g_exafs.rescale) g_exafs.rescale(g_exafs.rescale_context, 1);
}

void plot_feff_ended(PlotState &plot, int feff_run, int ok) {
  // A successful run changes nothing. A failed one clears the fit and the current run, unless
  // there is nothing to clear.
  if (ok) return; // the new fit is shown when the user asks to plot it
  if (plot.current_run == 0 && g_exafs.raw[kRawFit].count == 0) return;
  exafs_fit_clear();
  plot.current_run = 0;
  plot.fit_name[0] = 0;
  plot_scale(plot, SCALE_PANELS_BOTH, SCALE_Y_ONLY, kScaleShownGroups);
  plot_rfactor_status_show();
}

// ---------------------------------------------------------------------------
// Files

namespace {

// Puts text in place of the file at path, whole or not at all.
int replace_file(const char *path, const std::string &text) {
  return file_replace_bytes(path, text.data(), text.size(), kReplaceDefault) == 0 ? 0 : 1;
}

// The format attribute lets the compiler check each call's format against its arguments.
void appendf(std::string &s, const char *format, ...) __attribute__((format(printf, 2, 3)));
void appendf(std::string &s, const char *format, ...) {
  char buf[512];
  va_list ap;
  va_start(ap, format);
  int n = vsnprintf(buf, sizeof buf, format, ap);
  va_end(ap);
  // Output longer than 511 characters is cut to what the buffer holds; a negative n (an encoding
  // error) appends nothing.
  if (n > 0) s.append(buf, std::min<size_t>(size_t(n), sizeof buf - 1));
}

// The kept points of a raw curve in ascending k, unweighted (as the
// weighting step keeps them).
int raw_points(const Spectrum &raw, float *x, float *y) {
  // k and r are static and reused on every call. x and y must have room for k.count values, which
  // the caller provides as kSpectrumMax arrays.
  static Spectrum k, r;
  // Weight 0 gives the raw values on the kept points (the transform that
  // comes with them is not needed; it is cheap).
  curve_derive(raw, 0, k, r, nullptr, nullptr);
  std::copy(k.x, k.x + k.count, x);
  std::copy(k.y, k.y + k.count, y);
  return k.count;
}

const char *name_or(const char *name, const char *none) { return name && *name ? name : none; }

} // namespace

int exafs_fit_save(const PlotState &plot, const char *path) {
  const Spectrum &data = g_exafs.raw[kRawData], &fit = g_exafs.raw[kRawFit];
  // Returns 1 and writes nothing when data or fit is empty, or, below, when no data point falls
  // within the fit's k range.
  if (data.count == 0 || fit.count == 0) return 1;
  static float dx[kSpectrumMax], dy[kSpectrumMax], fx[kSpectrumMax], fy[kSpectrumMax];
  int dn = raw_points(data, dx, dy), fn = raw_points(fit, fx, fy);
  if (dn == 0 || fn == 0) return 1;
  std::string text;
  appendf(text, "# velmora EXAFS and fit\n");
  appendf(text, "# data: %s\n", name_or(g_exafs.data_name, "(unnamed)"));
  appendf(text, "# fit: %s\n", name_or(plot.fit_name, "chi.dat"));
  appendf(text, "# k-weight: %d (the columns are chi(k), not weighted)\n", g_exafs.kweight[1]);
  appendf(text, "# fit interpolated at the data's k, over the fit's k range %.4f-%.4f\n", fx[0],
          fx[fn - 1]);
  appendf(text, "#        k        data(k)         fit(k)\n");
  int rows = 0;
  for (int i = 0; i < dn; i++) {
    // Only data points within the fit's first and last k are written, so the fit is interpolated
    // and never extrapolated.
    if (dx[i] < fx[0] || dx[i] > fx[fn - 1]) continue;
    // k (1/Angstrom), chi data, chi fit
    appendf(text, "%10.4f %14.7e %14.7e\n", dx[i], dy[i], curve_interp(dx[i], fx, fy, fn));
    rows++;
  }
  if (rows == 0) return 1;
  return replace_file(path, text);
}

int exafs_fit_open(PlotState &plot, const char *path) {
  static float x[kSpectrumMax], y[kSpectrumMax];
  // The file is read twice: the first read (columns 1 and 3, the k and fit columns exafs_fit_save
  // writes) goes into local arrays. Those values are copied into g_exafs.raw[kRawFit] only after
  // exafs_open succeeds, so this function writes nothing to the fit when either read fails.
  ColumnRead fit = exafs_read_columns(path, 1, 3, 0, x, y);
  if (fit.failed) return 1;
  if (exafs_open(path, 1, 2, 0, 0) != 0) return 1;
  Spectrum &raw = g_exafs.raw[kRawFit];
  std::copy(x, x + fit.count, raw.x);
  std::copy(y, y + fit.count, raw.y);
  raw.count = fit.count;
  curve_process(0);
  residual_compute();
  // The run's label is the file name without its folders.
  const char *base = std::strrchr(path, '/');
  plot_run_add(plot, 0, base ? base + 1 : path);
  plot_rescale_after_load(plot, 1);
  return 0;
}

int plot_curves_export(const PlotState &plot, const char *path) {
  std::string text;
  appendf(text, "# velmora curves as plotted\n");
  appendf(text, "# data: %s\n", name_or(g_exafs.data_name, "(none)"));
  appendf(text, "# fit: %s\n", name_or(plot.fit_name, "(none)"));
  appendf(text, "# k-weight: %d\n", g_exafs.kweight[1]);
  char ft[kStatusTextMax];
  plot_transform_text(ft, sizeof ft);
  appendf(text, "# transform: %s\n", ft);
  appendf(text, "# Rmax: %.2f\n", g_exafs.rmax);
  appendf(text, "# one block per curve: x y (k in 1/Angstrom or R in Angstrom)\n");
  int blocks = 0;
  for (int p = 0; p < 2; p++) {
    double cx0, cx1;
    // Panels hidden in the current plot mode are skipped. Each curve plot_panel_curves would draw
    // becomes one block, so the export matches the screen.
    if (!panel_span(plot.plot_mode, p, &cx0, &cx1)) continue;
    PlotCurveRef refs[kPlotCurveRefMax];
    int n = plot_panel_curves(plot, p, refs);
    for (int c = 0; c < n; c++) {
      const Spectrum &s = *refs[c].curve;
      appendf(text, "\n# %s %s", p == 0 ? "k" : "R", refs[c].name);
      // In the k panel, g_exafs.curves[4] is noted with residual_offset[0], because its values are
      // written as drawn, offset included.
      if (p == 0 && s.count && &s == &g_exafs.curves[4])
        appendf(text, " (shifted by %.6g for display)", g_exafs.residual_offset[0]);
      appendf(text, "\n");
      for (int i = 0; i < s.count; i++)
        // x, y as drawn
        appendf(text, "%10.5f %14.7e\n", s.x[i], s.y[i]);
      blocks++;
    }
  }
  if (blocks == 0) return 1;
  return replace_file(path, text);
}

// ---------------------------------------------------------------------------
// Drawing plan

int plot_panel_curves(const PlotState &plot, int panel, PlotCurveRef *out) {
  // Curves are listed as earlier fits, then fit, data and residual, then the real and imaginary
  // parts in the windowed R panel. out must hold kPlotCurveRefMax entries. The names live in
  // static storage and are valid only until the next call.
  assert(panel == 0 || panel == 1);
  int n = 0;
  // Earlier fits first, so that the current curves are drawn over them.
  for (int i = 0; i < plot.run_count; i++) {
    const PlotRun &run = plot.runs[i];
    if (!run.shown || run.id == plot.current_run || !plot.shown[GROUP_FIT]) continue;
    const Spectrum &s = panel == 0 ? run.k : run.r;
    if (s.count == 0) continue;
    static char names[kPlotRunMax][24];
    // names is indexed by the run's slot, so each listed run in one call has its own buffer.
    snprintf(names[i], sizeof names[i], "run %d", run.feff_run ? run.feff_run : run.id);
    out[n] = PlotCurveRef{&s, {0, 0, 0}, names[i], run.id};
    // By its id, so that a run keeps its colour as older ones leave.
    plot_run_slot_rgb(plot.background, run.id - 1, out[n].rgb);
    n++;
  }
  static const char *const names[3] = {"fit", "data", "residual"};
  for (int g = 0; g < 3; g++) {
    const Spectrum &s = g_exafs.curves[curve_index(panel, g)];
    if (!plot.shown[g] || s.count == 0) continue;
    out[n] = PlotCurveRef{&s, {0, 0, 0}, names[g], 0};
    plot_group_rgb(plot.background, g, out[n].rgb);
    n++;
  }
  if (panel == 1 && plot.show_parts && g_transform.kind == TRANSFORM_WINDOWED) {
    static const char *const parts[2][2] = {{"fit Re", "fit Im"}, {"data Re", "data Im"}};
    for (int g = 0; g < 2; g++) {
      if (!plot.shown[g]) continue;
      const Spectrum *curves[2] = {&g_transform.re[g], &g_transform.im[g]};
      for (int part = 0; part < 2; part++) {
        if (curves[part]->count == 0) continue;
        out[n] = PlotCurveRef{curves[part], {0, 0, 0}, parts[g][part], 0};
        float c[3], bg[3];
        plot_group_rgb(plot.background, g, c);
        plot_background_rgb(plot.background, bg);
        // Parts are drawn lighter than the magnitude: Re at 60 %, Im at 35 %.
        float mix = part == 0 ? 0.6f : 0.35f;
        // The part is mixed with the background colour. A blue fit (0, 0, 1) on a black background
        // gives Re (0, 0, 0.6) and Im (0, 0, 0.35).
        for (int i = 0; i < 3; i++) out[n].rgb[i] = mix * c[i] + (1 - mix) * bg[i];
        n++;
      }
    }
  }
  return n;
}

const char *plot_axis_title(int panel) { return panel == 0 ? "k (A^-1&)" : "R (A)"; }
