// The drawing area's picture as primitives, and the SVG writer that renders
// them to a file. The GL display renders the same primitives on screen.
#include "plot/plot_window.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/file_replace.h"
#include "plot/axes.h"
#include "plot/plot_legend.h"
#include "text/font_metrics.h"
#include "text/page.h"
#include "text/status.h"

namespace {

// Text whose "^" raises the baseline by half a font height and "&" lowers
// it, neither drawn; x advances by the characters' widths.
void paint_text(const PlotPainter &p, double x, double y, const char *text) {
  const CanvasLayout &l = g_canvas.layout;
  // Half a font height in canvas y units, the shift for each "^" or "&".
  double half = 0.5 * l.font_height * l.sy;
  char run[128];
  int n = 0;
  auto flush = [&] {
    if (n == 0) return;
    run[n] = 0;
    p.text(p.context, x, y, run);
    // x moves past this run so the next one starts where it ends. Example: "k^2" draws "k", raises
    // y, then draws "2" after it.
    x += canvas_text_width(run);
    n = 0;
  };
  for (const char *c = text; *c; c++) {
    if (*c == '^' || *c == '&') {
      flush();
      y += *c == '^' ? half : -half;
      continue;
    }
    // Characters beyond the buffer's 127 are dropped; a run is flushed only at a marker or the
    // end.
    if (n < (int)sizeof run - 1) run[n++] = *c;
  }
  flush();
}

// One side of a panel's axis box with its ticks. side: 0 bottom, 1 left,
// 2 top, 3 right. Data values along the side run from lo to hi.
void paint_side(const PlotState &plot, const PlotPainter &p, int side, double cx0, double cx1) {
  const CanvasLayout &l = g_canvas.layout;
  const CanvasMap &m = g_canvas.map;
  bool horizontal = side == 0 || side == 2;
  double a = horizontal ? m.xmin : m.ymin, b = horizontal ? m.xmax : m.ymax;
  // Ordered bounds, so ticks are computed the same way for reversed axes.
  double lo = std::min(a, b), hi = std::max(a, b);
  if (horizontal) {
    double y = side == 0 ? 0.0 : 1000.0;
    p.segment(p.context, cx0, y, cx1, y);
  } else {
    double x = side == 1 ? cx0 : cx1;
    p.segment(p.context, x, 0.0, x, 1000.0);
  }
  // Static and refilled on every call.
  static AxisTicks ticks;
  axis_ticks(lo, hi, &ticks);
  float label_rgb[3];
  plot_colour(plot.background, 5, label_rgb);
  float axis_rgb[3];
  plot_colour(plot.background, 3, axis_rgb);
  for (int i = 0; i < ticks.count; i++) {
    double v = ticks.value[i];
    // A labelled tick is major: it gets full length and a label, while other ticks get half
    // length.
    bool major = ticks.label[i][0] != 0;
    if (horizontal) {
      double x = to_canvas_x(v);
      // Ticks outside the panel are skipped; the small tolerance keeps those that fall exactly on
      // an edge.
      if (x < cx0 - 1e-6 || x > cx1 + 1e-6) continue;
      double len = l.tick_x * (major ? 1.0 : 0.5);
      double y = side == 0 ? 0.0 : 1000.0;
      p.segment(p.context, x, y, x, side == 0 ? y + len : y - len);
      // Only the bottom side gets labels. The label colour is set for the text and the axis colour
      // restored after it.
      if (side == 0 && major) {
        p.colour(p.context, label_rgb);
        double w = canvas_text_width(ticks.label[i]);
        // Centred under the tick, 1.5 font heights below the plot area.
        paint_text(p, x - w / 2, -1.5 * l.font_height * l.sy, ticks.label[i]);
        p.colour(p.context, axis_rgb);
      }
    } else {
      double y = to_canvas_y(v);
      if (y < -1e-6 || y > 1000.0 + 1e-6) continue;
      double len = l.tick_y * (major ? 1.0 : 0.5);
      double x = side == 1 ? cx0 : cx1;
      p.segment(p.context, x, y, side == 1 ? x + len : x - len, y);
      if (side == 1 && major) {
        p.colour(p.context, label_rgb);
        double w = canvas_text_width(ticks.label[i]);
        // Right-aligned one font height left of the axis and centred on the tick.
        paint_text(p, x - l.font_height * l.sx - w, y - 0.5 * l.font_height * l.sy, ticks.label[i]);
        p.colour(p.context, axis_rgb);
      }
    }
  }
}

} // namespace

void plot_paint(const PlotState &plot, const PlotPainter &p) {
  const CanvasLayout &l = g_canvas.layout;
  float bg[3];
  plot_background_rgb(plot.background, bg);
  p.clear(p.context, bg);
  // Static, shared by every panel and every call.
  static float seg[4 * kSpectrumMax];
  for (int panel = 0; panel < 2; panel++) {
    double cx0, cx1;
    if (!panel_span(plot.plot_mode, panel, &cx0, &cx1)) continue;
    const PlotRange &r = plot.range[panel];
    // The map must be set before the shade and the curves, which both convert through it.
    panel_map(plot.plot_mode, panel, r.xmin, r.xmax, r.ymin, r.ymax);
    // The shade is drawn first so that curves and axes lie over it.
    plot_shade_paint(plot, p, panel);
    PlotCurveRef refs[kPlotCurveRefMax];
    int n = plot_panel_curves(plot, panel, refs);
    for (int c = 0; c < n; c++) {
      p.colour(p.context, refs[c].rgb);
      p.begin_curve(p.context, refs[c].name);
      int segs = curve_segments(*refs[c].curve, seg, kSpectrumMax);
      for (int i = 0; i < segs; i++)
        p.segment(p.context, seg[4 * i], seg[4 * i + 1], seg[4 * i + 2], seg[4 * i + 3]);
      p.end_curve(p.context);
    }
    float rgb[3];
    plot_colour(plot.background, 3, rgb);
    p.colour(p.context, rgb);
    // paint_side switches to the label colour for each label and back again.
    for (int side = 0; side < 4; side++) paint_side(plot, p, side, cx0, cx1);
    plot_colour(plot.background, 5, rgb);
    p.colour(p.context, rgb);
    const char *title = plot_axis_title(panel);
    double w = canvas_text_width(title);
    // The title is centred under the panel, three font heights below the plot area.
    paint_text(p, (cx0 + cx1) / 2 - w / 2, -3.0 * l.font_height * l.sy, title);
  }
  // The legend is drawn last so that it covers every panel's curves.
  plot_legend_paint(plot, p);
}

// ---------------------------------------------------------------------------
// SVG

namespace {

// Collects the whole SVG as text. path holds the open path's data and path_head its opening, until
// a flush writes both out.
struct SvgWriter {
  std::string out;
  std::string path;      // the open path's data
  std::string path_head; // its element up to d="
  float rgb[3] = {1, 1, 1};
  bool in_curve = false;
  // NaN means there is no pen position; any comparison with it fails, so the next segment begins
  // with a move.
  double last_x = NAN, last_y = NAN;
};

double svg_x(double cx) {
  const CanvasLayout &l = g_canvas.layout;
  // Canvas units to SVG pixels, offset by the left margin.
  return l.ml + cx / l.sx;
}
double svg_y(double cy) {
  const CanvasLayout &l = g_canvas.layout;
  // y is flipped: canvas 0, the plot area's bottom, lands at ah - mb. Example: ah 600 and mb 60
  // put canvas y 0 at 540.
  return (l.ah - l.mb) - cy / l.sy;
}

std::string svg_rgb(const float rgb[3]) {
  char s[32];
  // Each channel is clamped to 0 to 1 and rounded, so 0.5 gives 128 (0x80).
  auto c = [](float v) { return int(std::lround(std::clamp(v, 0.0f, 1.0f) * 255)); };
  snprintf(s, sizeof s, "#%02x%02x%02x", c(rgb[0]), c(rgb[1]), c(rgb[2]));
  return s;
}

std::string xml_escape(const char *text) {
  std::string s;
  for (const char *c = text; *c; c++) {
    switch (*c) {
    case '&': s += "&amp;"; break;
    case '<': s += "&lt;"; break;
    case '>': s += "&gt;"; break;
    case '"': s += "&quot;"; break;
    default: s += *c;
    }
  }
  return s;
}

void svg_flush(SvgWriter &w) {
  // Writes the pending path only if it has data, then clears the pen so the next segment starts
  // with a move.
  if (!w.path.empty()) w.out += w.path_head + w.path + "\"/>\n";
  w.path.clear();
  w.last_x = w.last_y = NAN;
}

void svg_start_path(SvgWriter &w, const char *cls, const char *name) {
  svg_flush(w);
  w.path_head = std::string("<path class=\"") + cls + "\"";
  // The curve's name is escaped into a data-name attribute.
  if (name) w.path_head += std::string(" data-name=\"") + xml_escape(name) + "\"";
  w.path_head += " fill=\"none\" stroke=\"" + svg_rgb(w.rgb) + "\" stroke-width=\"" +
                 std::to_string(g_canvas.layout.line_width) + "\" d=\"";
}

void svg_clear(void *c, const float rgb[3]) {
  SvgWriter &w = *static_cast<SvgWriter *>(c);
  const CanvasLayout &l = g_canvas.layout;
  char s[200];
  snprintf(s, sizeof s, "<rect x=\"0\" y=\"0\" width=\"%d\" height=\"%d\" fill=\"%s\"/>\n", l.aw, l.ah,
           svg_rgb(rgb).c_str());
  w.out += s;
}

void svg_colour(void *c, const float rgb[3]) {
  SvgWriter &w = *static_cast<SvgWriter *>(c);
  // An unchanged colour does nothing, so same-coloured axis segments stay in one path.
  if (rgb[0] == w.rgb[0] && rgb[1] == w.rgb[1] && rgb[2] == w.rgb[2]) return;
  for (int i = 0; i < 3; i++) w.rgb[i] = rgb[i];
  // Outside a curve, a colour change closes the open path so the next segment starts one with the
  // new stroke. Inside a curve the stroke is already fixed in path_head.
  if (!w.in_curve) svg_flush(w);
}

void svg_begin_curve(void *c, const char *name) {
  SvgWriter &w = *static_cast<SvgWriter *>(c);
  w.in_curve = true;
  // plot_paint sets the colour before begin_curve, so the path takes the curve's colour.
  svg_start_path(w, "curve", name);
}

void svg_end_curve(void *c) {
  SvgWriter &w = *static_cast<SvgWriter *>(c);
  // A curve with no visible segment still gets its (empty) path, so that
  // every shown curve is in the file.
  if (w.path.empty()) w.path = "M 0 0";
  svg_flush(w);
  w.in_curve = false;
}

void svg_segment(void *c, double x0, double y0, double x1, double y1) {
  SvgWriter &w = *static_cast<SvgWriter *>(c);
  // Outside a curve, the first segment opens an "axes" path in the current colour.
  if (!w.in_curve && w.path.empty()) svg_start_path(w, "axes", nullptr);
  char s[96];
  double px0 = svg_x(x0), py0 = svg_y(y0), px1 = svg_x(x1), py1 = svg_y(y1);
  // A segment that starts within 0.001 pixels of the last end continues the line without a new
  // move.
  if (!(std::fabs(px0 - w.last_x) < 1e-3 && std::fabs(py0 - w.last_y) < 1e-3)) {
    snprintf(s, sizeof s, "%sM %.2f %.2f", w.path.empty() ? "" : " ", px0, py0);
    w.path += s;
  }
  snprintf(s, sizeof s, " L %.2f %.2f", px1, py1);
  w.path += s;
  w.last_x = px1;
  w.last_y = py1;
}

void svg_text(void *c, double x, double y, const char *text) {
  SvgWriter &w = *static_cast<SvgWriter *>(c);
  // Closes the open path first, so the file keeps the drawing order.
  svg_flush(w);
  const CanvasLayout &l = g_canvas.layout;
  char s[200];
  snprintf(s, sizeof s,
           "<text x=\"%.2f\" y=\"%.2f\" fill=\"%s\" font-family=\"Helvetica, Arial, sans-serif\" "
           "font-size=\"%d\" xml:space=\"preserve\">",
           svg_x(x), svg_y(y), svg_rgb(w.rgb).c_str(), l.font_height);
  w.out += s;
  w.out += xml_escape(text);
  w.out += "</text>\n";
}

void svg_fill(void *c, const char *what, const float *x, const float *top, int n, double base) {
  SvgWriter &w = *static_cast<SvgWriter *>(c);
  // Fewer than two points enclose no area.
  if (n < 2) return;
  svg_flush(w);
  std::string d;
  char s[96];
  // The path runs from the base under the first x, along the tops, down to the base under the last
  // x, and closes.
  snprintf(s, sizeof s, "M %.2f %.2f", svg_x(x[0]), svg_y(base));
  d += s;
  for (int i = 0; i < n; i++) {
    snprintf(s, sizeof s, " L %.2f %.2f", svg_x(x[i]), svg_y(top[i]));
    d += s;
  }
  snprintf(s, sizeof s, " L %.2f %.2f Z", svg_x(x[n - 1]), svg_y(base));
  d += s;
  w.out += std::string("<path class=\"") + what + "\" fill=\"" + svg_rgb(w.rgb) + "\" stroke=\"none\" d=\"" + d +
           "\"/>\n";
}

} // namespace

int plot_svg_save(const PlotState &plot, const char *path) {
  // A null or empty path is a failure.
  if (!path || !*path) return 1;
  // A layout one pixel or smaller is replaced by one for the window's drawing area: the window
  // less the column and both bars.
  if (g_canvas.layout.aw <= 1 || g_canvas.layout.ah <= 1)
    plot_projection(plot.width - kPlotColumnWidth, plot.height - kPlotTopBar - kPlotBottomBar);
  const CanvasLayout &l = g_canvas.layout;
  SvgWriter w;
  char head[300];
  snprintf(head, sizeof head,
           "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%d\" height=\"%d\" "
           "viewBox=\"0 0 %d %d\">\n",
           l.aw, l.ah, l.aw, l.ah);
  w.out = head;
  // Callbacks in PlotPainter's field order, each given the writer as its context.
  PlotPainter painter{&w, svg_clear, svg_colour, svg_begin_curve, svg_end_curve, svg_segment, svg_text, svg_fill};
  plot_paint(plot, painter);
  // Writes the last open path before the closing tag.
  svg_flush(w);
  w.out += "</svg>\n";
  // Any nonzero result from file_replace_bytes becomes 1.
  return file_replace_bytes(path, w.out.data(), w.out.size(), kReplaceDefault) == 0 ? 0 : 1;
}
