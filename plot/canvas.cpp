/*
 * Holds the canvas's shared state in g_canvas, which every function here reads or writes.
 * plot_projection fills the layout from a drawing-area size; pixel_to_canvas and canvas_text_width
 * read its margins, scales and font, so it must run first. panel_map then sets one panel's data
 * range and canvas span, which the four conversions and curve_segments use until the next
 * panel_map. The conversions divide by the data ranges and the span width, so these must not be
 * empty.
 */
#include "plot/canvas.h"

#include "text/font_metrics.h"

#include <cassert>
#include <initializer_list>

#include "text/page.h"
#include "text/status.h"

// The starting map spans the whole canvas over data 0..10, so conversions have nonzero ranges
// before any panel_map; the layout stays zeroed until plot_projection.
PlotCanvas g_canvas = [] {
  PlotCanvas c{};
  c.map = CanvasMap{0, 1000, 0, 10, 0, 10};
  return c;
}();

void plot_projection(int aw, int ah) {
  CanvasLayout &l = g_canvas.layout;
  l.aw = aw > 1 ? aw : 1;
  l.ah = ah > 1 ? ah : 1;
  // Judged on the size as given, before the clamp to one pixel.
  l.small = aw < 300 || ah < 300;
  bool large = aw >= kPlotLargeWidth && ah >= kPlotLargeHeight;
  double tick = 6.0;
  l.line_width = 1;
  if (l.small) {
    l.ml = 50, l.mr = 15, l.mt = 15, l.mb = 35;
    l.font = 0, l.font_height = 10;
  } else if (large) {
    l.ml = 90, l.mr = 27, l.mt = 27, l.mb = 63;
    l.font = 2, l.font_height = 18;
    l.line_width = 2;
    tick = 9.0;
  } else {
    l.ml = 60, l.mr = 18, l.mt = 18, l.mb = 42;
    l.font = 1, l.font_height = 12;
  }
  // A window squeezed below its margins keeps a plot area of one pixel
  // rather than dividing by zero or turning the projection inside out.
  double pw = l.aw - l.ml - l.mr, ph = l.ah - l.mt - l.mb;
  if (pw < 1) pw = 1;
  if (ph < 1) ph = 1;
  // The projection runs past canvas 0..1000 by the margins in canvas units: aw = 800 with ml = 60
  // and mr = 18 gives pw = 722, left ≈ -83.1, right ≈ 1024.9 and sx ≈ 1108.0 / 800 ≈ 1.385.
  l.left = -1000.0 * l.ml / pw;
  l.right = 1000.0 * (1.0 + l.mr / pw);
  l.bottom = -1000.0 * l.mb / ph;
  l.top = 1000.0 * (1.0 + l.mt / ph);
  l.sx = (l.right - l.left) / l.aw;
  l.sy = (l.top - l.bottom) / l.ah;
  // Ticks on horizontal axes stand up, so their length is scaled by sy; ticks on vertical axes lie
  // along x, so by sx.
  l.tick_x = tick * l.sy;
  l.tick_y = tick * l.sx;
}

// Rows count down from the top; row ah - mb, the bottom of the plot area, is canvas y 0.
void pixel_to_canvas(int px, int py, double *cx, double *cy) {
  const CanvasLayout &l = g_canvas.layout;
  *cx = (px - l.ml) * l.sx;
  *cy = ((l.ah - l.mb) - py) * l.sy;
}

int panel_span(int plot_mode, int panel, double *cx0, double *cx1) {
  assert(panel == 0 || panel == 1);
  assert(plot_mode >= 0 && plot_mode <= 2);
  *cx0 = 0.0;
  *cx1 = 1000.0;
  if (plot_mode == 0) {
    // Split at 600 with a gap of 50 either side.
    *cx0 = panel == 0 ? 0.0 : 650.0;
    *cx1 = panel == 0 ? 550.0 : 1000.0;
    return 1;
  }
  // Mode 1 shows only panel 0 and mode 2 only panel 1, each over 0..1000; the hidden panel still
  // gets that span.
  return plot_mode == 1 + panel;
}

void panel_map(int plot_mode, int panel, double xmin, double xmax, double ymin, double ymax) {
  CanvasMap &m = g_canvas.map;
  panel_span(plot_mode, panel, &m.cx0, &m.cx1);
  m.xmin = xmin, m.xmax = xmax, m.ymin = ymin, m.ymax = ymax;
}

double to_canvas_x(double x) {
  const CanvasMap &m = g_canvas.map;
  return (x - m.xmin) * (m.cx1 - m.cx0) / (m.xmax - m.xmin) + m.cx0;
}

double to_canvas_y(double y) {
  const CanvasMap &m = g_canvas.map;
  return (y - m.ymin) * 1000.0 / (m.ymax - m.ymin);
}

double from_canvas_x(double cx) {
  const CanvasMap &m = g_canvas.map;
  return (cx - m.cx0) * (m.xmax - m.xmin) / (m.cx1 - m.cx0) + m.xmin;
}

double from_canvas_y(double cy) {
  const CanvasMap &m = g_canvas.map;
  return cy * (m.ymax - m.ymin) / 1000.0 + m.ymin;
}

int curve_segments(const Spectrum &s, float *seg, int max) {
  const CanvasMap &m = g_canvas.map;
  int n = 0;
  bool have = false;
  double px = 0, py = 0;
  for (int i = 0; i < s.count && n < max; i++) {
    // A skipped point leaves px, py on the last point in range, so the curve joins across the gap.
    if (s.x[i] < m.xmin || s.x[i] > m.xmax) continue;
    double x = to_canvas_x(s.x[i]), y = to_canvas_y(s.y[i]);
    if (have) {
      double x0 = px, y0 = py, x1 = x, y1 = y;
      // Clip the segment to the band 0 <= y <= 1000.
      bool visible = true;
      for (double border : {0.0, 1000.0}) {
        bool out0 = border == 0.0 ? y0 < 0.0 : y0 > 1000.0;
        bool out1 = border == 0.0 ? y1 < 0.0 : y1 > 1000.0;
        if (out0 && out1) {
          visible = false;
          break;
        }
        if (out0 || out1) {
          // Exactly one end is outside, so y1 != y0: y0 = 1200, y1 = 800 gives t = 0.5, the
          // midpoint.
          double t = (border - y0) / (y1 - y0);
          double xc = x0 + t * (x1 - x0);
          if (out0)
            x0 = xc, y0 = border;
          else
            x1 = xc, y1 = border;
        }
      }
      if (visible) {
        seg[4 * n + 0] = static_cast<float>(x0);
        seg[4 * n + 1] = static_cast<float>(y0);
        seg[4 * n + 2] = static_cast<float>(x1);
        seg[4 * n + 3] = static_cast<float>(y1);
        n++;
      }
    }
    // The unclipped point is kept, so the next segment clips from the true position.
    px = x, py = y;
    have = true;
  }
  return n;
}

double canvas_text_width(const char *text) {
  const CanvasLayout &l = g_canvas.layout;
  double w = 0.0;
  for (const unsigned char *p = reinterpret_cast<const unsigned char *>(text); *p; p++)
    if (*p != '^' && *p != '&') w += text_char_width(l.font, *p) * l.sx;
  return w;
}
