// The plot window's canvas: the plot area (the drawing area less its
// margins) is 0..1000 in x and y, origin bottom-left. This holds the layout
// for a drawing-area size, the mapping of one panel's data range onto its
// canvas span, and the clipping of curves to a panel, all without GL; the
// window's display callback applies the projection and draws the lines.
#pragma once

#include "plot/exafs.h"

struct CanvasLayout {
  int aw, ah;         // drawing area, pixels
  int small;          // below 300 pixels wide or high
  int ml, mr, mt, mb; // margins, pixels
  int font;           // text font code: 2 Helvetica 18, 1 Helvetica 12, 0 Helvetica 10
  int font_height;    // pixels
  int line_width;     // pixels
  double left, right, bottom, top; // orthographic projection, canvas units
  double sx, sy;      // canvas units per pixel
  double tick_x;      // tick length on horizontal axes (standing up), canvas units
  double tick_y;      // tick length on vertical axes (pointing right), canvas units
};

struct CanvasMap {
  double cx0, cx1;              // the panel's canvas span in x
  double xmin, xmax, ymin, ymax; // its data range
};

struct PlotCanvas {
  CanvasLayout layout;
  CanvasMap map;
};

extern PlotCanvas g_canvas;

// Layout for a drawing area of aw x ah pixels (every reshape, and each
// export at the size the user chose). An area of at least kPlotLargeWidth
// x kPlotLargeHeight (a figure for print) gets text, margins, ticks and
// lines half as large again, so that they stay readable.
constexpr int kPlotLargeWidth = 1200;
constexpr int kPlotLargeHeight = 600;
void plot_projection(int aw, int ah);

// Pixel in the drawing area (rows from its top) to canvas coordinates.
void pixel_to_canvas(int px, int py, double *cx, double *cy);

// Canvas x span of a panel (0 = k, 1 = R) in plot mode 0 "k and FT",
// 1 "k only", 2 "FT only"; returns 0 when the mode does not show it.
int panel_span(int plot_mode, int panel, double *cx0, double *cx1);

// Maps a panel's data range onto its span; the conversions below use it.
void panel_map(int plot_mode, int panel, double xmin, double xmax, double ymin, double ymax);
double to_canvas_x(double x);
double to_canvas_y(double y);
double from_canvas_x(double cx);
double from_canvas_y(double cy);

// Canvas line segments (x0, y0, x1, y1 each) of a curve under the current
// map: points outside xmin..xmax are left out, the rest joined in order and
// clipped to canvas y 0..1000, so a curve running off the top meets the
// border and comes back where it re-enters. Returns the number of segments
// written to seg (room for max segments, at most count - 1 are needed).
int curve_segments(const Spectrum &s, float *seg, int max);

// Width in canvas units of a label in the layout's font; "^" and "&" (the
// raise and lower marks of axis titles) take no room.
double canvas_text_width(const char *text);
