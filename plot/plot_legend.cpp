/*
 * Chooses curve colours for each background, builds and places the legend, and computes the shaded
 * fit ranges. plot_legend_paint calls plot_legend_entries to gather the distinct drawn curves in
 * rank order. It then calls plot_legend_place to pick the panel corner whose box covers the fewest
 * curve points, and draws through the painter. Sizes come from the shared g_canvas layout scales.
 * Positions come from the panel map that panel_map sets, so plot_legend_place remaps each panel
 * before testing it. plot_shade_outline relies on its caller having mapped the panel first.
 */
#include "plot/plot_legend.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "plot/canvas.h"
#include "plot/transform.h"
#include "text/font_metrics.h"

// ---------------------------------------------------------------------------
// Colours

namespace {

// Only off-white and white count as light; every other background gets the dark palette.
bool light_background(PlotBackground background) {
  return background == BACKGROUND_OFF_WHITE || background == BACKGROUND_WHITE;
}

// Curve colours on the two dark backgrounds and on the two light ones:
// fit, data, residual, then the earlier runs' eight. Light on dark, dark
// on light, each at least 4.5:1 against its backgrounds and at least 20
// apart in L*a*b* from every other.
const float kDarkCurves[3 + kPlotRunMax][3] = {
    {0.3f, 0.75f, 1.0f},  {1.0f, 0.3f, 0.3f},   {0.3f, 1.0f, 0.3f},   {1.0f, 1.0f, 0.3f},
    {1.0f, 0.6f, 0.1f},   {1.0f, 0.4f, 1.0f},   {0.3f, 1.0f, 1.0f},   {0.75f, 0.6f, 1.0f},
    {1.0f, 0.75f, 0.75f}, {0.7f, 0.7f, 0.7f},   {0.75f, 0.75f, 0.4f},
};
// Laid out as kDarkCurves: rows 0 to 2 are indexed by group, and rows from 3 by run slot.
const float kLightCurves[3 + kPlotRunMax][3] = {
    {0.0f, 0.27f, 0.8f},  {0.7f, 0.0f, 0.0f},   {0.0f, 0.4f, 0.0f},   {0.5f, 0.3f, 0.0f},
    {0.5f, 0.0f, 0.6f},   {0.0f, 0.37f, 0.42f}, {0.68f, 0.0f, 0.4f},  {0.33f, 0.33f, 0.33f},
    {0.2f, 0.2f, 0.5f},   {0.36f, 0.36f, 0.0f}, {0.05f, 0.05f, 0.05f},
};

void copy_rgb(const float from[3], float to[3]) {
  for (int i = 0; i < 3; i++) to[i] = from[i];
}

} // namespace

void plot_group_rgb(PlotBackground background, int group, float rgb[3]) {
  // Any group outside 0 to 2 takes the fit's colour, so the lookup stays within the first three
  // rows.
  if (group < 0 || group > 2) group = GROUP_FIT;
  copy_rgb(light_background(background) ? kLightCurves[group] : kDarkCurves[group], rgb);
}

void plot_run_slot_rgb(PlotBackground background, int slot, float rgb[3]) {
  // The double modulo wraps negative slots too: slot -1 becomes kPlotRunMax - 1, and slot
  // kPlotRunMax + 1 becomes 1.
  slot = ((slot % kPlotRunMax) + kPlotRunMax) % kPlotRunMax;
  copy_rgb(light_background(background) ? kLightCurves[3 + slot] : kDarkCurves[3 + slot], rgb);
}

void plot_shade_rgb(PlotBackground background, float fill[3], float edge[3]) {
  // A blue-grey tint mixed into the background: light enough behind the
  // curves that every curve colour keeps 3:1 against it.
  static const float dark_tint[3] = {0.55f, 0.65f, 0.9f}, light_tint[3] = {0.25f, 0.4f, 0.8f};
  bool light = light_background(background);
  const float *tint = light ? light_tint : dark_tint;
  // Each channel is mix * tint + (1 - mix) * background. The fill is 14% tint on light backgrounds
  // and 22% on dark; the edge is 45% and 50%.
  float fill_mix = light ? 0.14f : 0.22f, edge_mix = light ? 0.45f : 0.5f;
  float bg[3];
  plot_background_rgb(background, bg);
  for (int i = 0; i < 3; i++) {
    fill[i] = fill_mix * tint[i] + (1 - fill_mix) * bg[i];
    edge[i] = edge_mix * tint[i] + (1 - edge_mix) * bg[i];
  }
}

// ---------------------------------------------------------------------------
// Legend

namespace {

// A name cut to the legend's length: its end, which tells files of one
// series apart, after "...".
void fit_label(const char *name, char *out, int size) {
  // room is at most 28 characters and never more than out can hold. Example: a 40-character name
  // with size 40 gives "..." plus its last 25 characters, 28 in all.
  int n = (int)strlen(name), room = std::min(size - 1, 28);
  if (n <= room) {
    snprintf(out, size, "%s", name);
    return;
  }
  snprintf(out, size, "...%s", name + n - (room - 3));
}

// Order of a drawn curve in the legend.
int legend_rank(const PlotCurveRef &r) {
  // Any curve with a run id ranks as a kept run, whatever its name. The ranks are data 0, fit 1,
  // runs 2, residual 3 and every other curve 4.
  if (r.run_id) return 2;
  if (!strcmp(r.name, "data")) return 0;
  if (!strcmp(r.name, "fit")) return 1;
  if (!strcmp(r.name, "residual")) return 3;
  return 4;
}

const PlotRun *run_by_id(const PlotState &plot, int id) {
  // Linear search over the kept runs; null when no kept run has that id.
  for (int i = 0; i < plot.run_count; i++)
    if (plot.runs[i].id == id) return &plot.runs[i];
  return nullptr;
}

void entry_label(const PlotState &plot, const PlotCurveRef &r, char *out, int size) {
  if (r.run_id) {
    // A run id that matches no kept run falls through to the name-based labels below.
    if (const PlotRun *run = run_by_id(plot, r.run_id)) {
      plot_run_legend_name(*run, out, size);
      return;
    }
  }
  // The buffer is larger than the output so that fit_label can keep the end of a long name.
  char name[kLegendLabelMax + kDataNameMax];
  switch (legend_rank(r)) {
  case 0: snprintf(name, sizeof name, "%s", g_exafs.data_name[0] ? g_exafs.data_name : "data"); break;
  case 1: {
    // The fit is named after the current run when that run is kept, otherwise by fit_name,
    // otherwise "fit".
    const PlotRun *run = plot.current_run ? run_by_id(plot, plot.current_run) : nullptr;
    if (run) {
      plot_run_legend_name(*run, name, sizeof name);
    } else {
      snprintf(name, sizeof name, "%s", plot.fit_name[0] ? plot.fit_name : "fit");
    }
    break;
  }
  case 3: snprintf(name, sizeof name, "residual (data - fit)"); break;
  default: snprintf(name, sizeof name, "%s", r.name); break;
  }
  // Every label except a found run's passes through fit_label, so a long data file name shows its
  // end.
  fit_label(name, out, size);
}

double label_width(const char *text) {
  const CanvasLayout &l = g_canvas.layout;
  double w = 0;
  // Sums each character's font advance, scaled to canvas x units by layout.sx. Reading bytes as
  // unsigned keeps those above 127 positive.
  for (const unsigned char *c = reinterpret_cast<const unsigned char *>(text); *c; c++)
    w += text_char_width(l.font, *c) * l.sx;
  return w;
}

// Legend metrics in pixels.
constexpr int kLegendPad = 5;
// Each of these is multiplied by layout.sx or sy where used, so the legend keeps its pixel size at
// any scale.
constexpr int kLegendSwatch = 20;
constexpr int kLegendGap = 6;
constexpr int kLegendInset = 6; // from the panel's border

// Curve points of a panel under each of boxes[0 .. n - 1] (x0, y0, x1, y1).
void curve_points_in(const PlotState &plot, int panel, const double (*boxes)[4], int n, int *counts) {
  // Static, holding kSpectrumMax segments of four floats, and shared by every call.
  static float seg[4 * kSpectrumMax];
  PlotCurveRef refs[kPlotCurveRefMax];
  // Segments are compared with boxes in canvas units under the current map, so the caller must
  // call panel_map for this panel first.
  int curves = plot_panel_curves(plot, panel, refs);
  for (int b = 0; b < n; b++) counts[b] = 0;
  for (int c = 0; c < curves; c++) {
    int segs = curve_segments(*refs[c].curve, seg, kSpectrumMax);
    for (int i = 0; i < segs; i++) {
      // Each segment by its start and middle, so that steep lines that
      // cross a box between two points still count.
      for (double t : {0.0, 0.5}) {
        double x = seg[4 * i] + t * (seg[4 * i + 2] - seg[4 * i]);
        double y = seg[4 * i + 1] + t * (seg[4 * i + 3] - seg[4 * i + 1]);
        for (int b = 0; b < n; b++)
          if (x >= boxes[b][0] && x <= boxes[b][2] && y >= boxes[b][1] && y <= boxes[b][3]) counts[b]++;
      }
    }
  }
}

} // namespace

void plot_run_legend_name(const PlotRun &run, char *out, int size) {
  static const char word[] = ".feff-run-";
  // Example: "Cu.feff-run-3" gives "FEFF run 3", and "a.feff-run-2.feff-run-12" uses its last
  // marker, giving 12.
  const char *at = strstr(run.name, word);
  if (at) {
    const char *digits = at + strlen(word);
    // The last such word, followed by the number alone.
    for (const char *next = strstr(digits, word); next; next = strstr(next + 1, word))
      digits = next + strlen(word);
    // The tail must be one to eight digits and nothing else, so the number fits an int.
    // "x.feff-run-3b" and "x.feff-run-" fall through.
    bool number = *digits != 0 && strspn(digits, "0123456789") == strlen(digits) && strlen(digits) < 9;
    if (number) {
      snprintf(out, size, "FEFF run %d", atoi(digits));
      return;
    }
  }
  // A run with a positive run number but no name.
  if (run.feff_run > 0 && !run.name[0]) {
    snprintf(out, size, "FEFF run %d", run.feff_run);
    return;
  }
  // Otherwise the run's own name, shortened, or "fit" when it is empty.
  fit_label(run.name[0] ? run.name : "fit", out, size);
}

int plot_legend_entries(const PlotState &plot, PlotLegendEntry *out) {
  // Sized for the references of both panels together.
  PlotCurveRef drawn[2 * kPlotCurveRefMax];
  int n = 0;
  for (int panel = 0; panel < 2; panel++) {
    double cx0, cx1;
    // Only panels that panel_span reports as shown contribute entries.
    if (!panel_span(plot.plot_mode, panel, &cx0, &cx1)) continue;
    PlotCurveRef refs[kPlotCurveRefMax];
    int m = plot_panel_curves(plot, panel, refs);
    for (int c = 0; c < m; c++) {
      bool seen = false;
      for (int i = 0; i < n && !seen; i++)
        seen = drawn[i].run_id == refs[c].run_id && !strcmp(drawn[i].name, refs[c].name);
      if (!seen) drawn[n++] = refs[c];
    }
  }
  // The stable sort keeps panel and drawing order within each rank.
  std::stable_sort(drawn, drawn + n,
                   [](const PlotCurveRef &a, const PlotCurveRef &b) { return legend_rank(a) < legend_rank(b); });
  // Entries beyond kLegendMax are cut after sorting, so rank-4 curves are the first to go.
  n = std::min(n, kLegendMax);
  for (int i = 0; i < n; i++) {
    entry_label(plot, drawn[i], out[i].label, kLegendLabelMax);
    copy_rgb(drawn[i].rgb, out[i].rgb);
  }
  return n;
}

int plot_legend_place(const PlotState &plot, const PlotLegendEntry *e, int n, PlotLegendBox *box) {
  if (n <= 0) return 0;
  const CanvasLayout &l = g_canvas.layout;
  double text = 0;
  for (int i = 0; i < n; i++) text = std::max(text, label_width(e[i].label));
  // Width is a pad on each side, the swatch, the gap and the widest label. Height is one line per
  // entry plus a pad above and below. Example: a 12-pixel font with three entries gives 3 * 15 +
  // 10 = 55 pixels, times sy.
  double w = (2 * kLegendPad + kLegendSwatch + kLegendGap) * l.sx + text;
  double line = (l.font_height + 3) * l.sy;
  double h = n * line + 2 * kLegendPad * l.sy;
  double ix = kLegendInset * l.sx, iy = kLegendInset * l.sy;
  bool found = false;
  PlotLegendBox best{};
  double widest = -1;
  // The fallback sits in the widest shown panel and is used only when no panel can hold the box.
  PlotLegendBox fallback{};
  for (int panel : {PANEL_R, PANEL_K}) {
    double cx0, cx1;
    if (!panel_span(plot.plot_mode, panel, &cx0, &cx1)) continue;
    const PlotRange &r = plot.range[panel];
    // The panel's map is set here because curve_points_in reads curve positions through it.
    panel_map(plot.plot_mode, panel, r.xmin, r.xmax, r.ymin, r.ymax);
    if (cx1 - cx0 > widest) {
      widest = cx1 - cx0;
      fallback = PlotLegendBox{panel, LEGEND_TOP_RIGHT, cx0, 1000.0 - iy - h, cx0 + w, 1000.0 - iy, 0, line};
    }
    // A panel too small for the box plus an inset on each side is no candidate, but it still fed
    // the fallback above.
    if (w + 2 * ix > cx1 - cx0 || h + 2 * iy > 1000.0) continue;
    static const LegendCorner corners[4] = {LEGEND_TOP_RIGHT, LEGEND_TOP_LEFT, LEGEND_BOTTOM_RIGHT,
                                            LEGEND_BOTTOM_LEFT};
    double boxes[4][4];
    for (int c = 0; c < 4; c++) {
      bool right = corners[c] == LEGEND_TOP_RIGHT || corners[c] == LEGEND_BOTTOM_RIGHT;
      bool top = corners[c] == LEGEND_TOP_RIGHT || corners[c] == LEGEND_TOP_LEFT;
      // Canvas y runs from 0 at the plot area's bottom to 1000 at its top. Each box is inset from
      // the panel's side and from the area's top or bottom.
      double x0 = right ? cx1 - ix - w : cx0 + ix, y0 = top ? 1000.0 - iy - h : iy;
      boxes[c][0] = x0, boxes[c][1] = y0, boxes[c][2] = x0 + w, boxes[c][3] = y0 + h;
    }
    int counts[4];
    curve_points_in(plot, panel, boxes, 4, counts);
    for (int c = 0; c < 4; c++) {
      // A later box replaces the best only with strictly fewer covered points. Ties therefore keep
      // the R panel before the k panel, then the order top-right, top-left, bottom-right,
      // bottom-left.
      if (found && counts[c] >= best.covered) continue;
      best = PlotLegendBox{panel, corners[c], boxes[c][0], boxes[c][1], boxes[c][2], boxes[c][3], counts[c], line};
      found = true;
    }
  }
  if (!found) {
    // widest below zero means no panel was shown at all.
    if (widest < 0) return 0;
    best = fallback;
  }
  *box = best;
  return 1;
}

void plot_legend_paint(const PlotState &plot, const PlotPainter &p) {
  PlotLegendEntry e[kLegendMax];
  int n = plot_legend_entries(plot, e);
  PlotLegendBox b;
  if (!plot_legend_place(plot, e, n, &b)) return;
  const CanvasLayout &l = g_canvas.layout;
  // An opaque box in the background colour, framed as the axes are.
  float bg[3], frame[3];
  plot_background_rgb(plot.background, bg);
  plot_colour(plot.background, 3, frame);
  p.colour(p.context, bg);
  const float xs[2] = {float(b.x0), float(b.x1)}, tops[2] = {float(b.y1), float(b.y1)};
  // A two-point fill from x0 to x1, with its top at y1 and its base at y0, covers the whole box
  // before the frame and entries are drawn.
  p.fill(p.context, "legend", xs, tops, 2, b.y0);
  p.colour(p.context, frame);
  p.segment(p.context, b.x0, b.y0, b.x1, b.y0);
  p.segment(p.context, b.x1, b.y0, b.x1, b.y1);
  p.segment(p.context, b.x1, b.y1, b.x0, b.y1);
  p.segment(p.context, b.x0, b.y1, b.x0, b.y0);
  double sx0 = b.x0 + kLegendPad * l.sx, sx1 = sx0 + kLegendSwatch * l.sx;
  double tx = sx1 + kLegendGap * l.sx;
  for (int i = 0; i < n; i++) {
    // Entries stack down from the top pad. The baseline sits 0.35 font heights below each line's
    // middle so that the text centres on the swatch.
    double top = b.y1 - kLegendPad * l.sy - i * b.line;
    double mid = top - b.line / 2;
    double base = mid - 0.35 * l.font_height * l.sy;
    p.colour(p.context, e[i].rgb);
    p.segment(p.context, sx0, mid, sx1, mid);
    // A second line one pixel (l.sy) above thickens the swatch.
    p.segment(p.context, sx0, mid + l.sy, sx1, mid + l.sy);
    p.text(p.context, tx, base, e[i].label);
  }
}

// ---------------------------------------------------------------------------
// Shaded ranges

int plot_shade_outline(int panel, float *x, float *top, int max) {
  // Reads the current map, so the caller must have set this panel's map.
  const CanvasMap &m = g_canvas.map;
  // The bounds are ordered so that a reversed axis still gives lo <= hi.
  double lo_x = std::min(m.xmin, m.xmax), hi_x = std::max(m.xmin, m.xmax);
  // Returns nothing when the output cannot hold four points.
  if (max < 4) return 0;
  if (panel == PANEL_R) {
    double lo = std::max<double>(g_transform.rfit_min, lo_x), hi = std::min<double>(g_transform.rfit_max, hi_x);
    // The fit range is clipped to the visible x range. Nothing is shaded when the range lies
    // outside it or is empty; otherwise two points at full height.
    if (!(hi > lo)) return 0;
    x[0] = float(to_canvas_x(lo)), x[1] = float(to_canvas_x(hi));
    top[0] = top[1] = 1000.0f;
    return 2;
  }
  if (g_transform.kind != TRANSFORM_WINDOWED) return 0;
  double kmin = g_transform.kmin, kmax = transform_kmax_used(), dk = g_transform.dk;
  if (!(kmax > kmin)) return 0;
  // The window extends dk/2 beyond kmin and kmax. Example: kmin 3, kmax 12 and dk 2 shade 2 to 13,
  // clipped to the visible range.
  double lo = std::max(kmin - dk / 2, lo_x), hi = std::min(kmax + dk / 2, hi_x);
  if (!(hi > lo)) return 0;
  int n = 0;
  for (int i = 0; i < max; i++) {
    // Evenly spaced samples with both ends included: i 0 gives lo and i max - 1 gives hi.
    double k = lo + (hi - lo) * i / (max - 1);
    double w = window_value(g_transform.window, k, kmin, kmax, dk);
    x[n] = float(to_canvas_x(k));
    // The window value is clamped to 0 to 1 and scaled so that 1 reaches the top of the plot area.
    top[n] = float(1000.0 * std::clamp(w, 0.0, 1.0));
    n++;
  }
  return n;
}

void plot_shade_paint(const PlotState &plot, const PlotPainter &p, int panel) {
  static float x[kShadeMax], top[kShadeMax];
  int n = plot_shade_outline(panel, x, top, kShadeMax);
  if (n == 0) return;
  float fill[3], edge[3];
  plot_shade_rgb(plot.background, fill, edge);
  p.colour(p.context, fill);
  // Filled from the outline down to canvas y 0, the bottom of the plot area.
  p.fill(p.context, "shade", x, top, n, 0.0);
  // A thin line along the window's outline, or the fit range's two edges.
  p.colour(p.context, edge);
  if (panel == PANEL_R) {
    // On the R panel only the range's two ends are drawn, as full-height vertical lines.
    for (int i = 0; i < 2; i++) p.segment(p.context, x[i], 0.0, x[i], 1000.0);
    return;
  }
  // On the k panel the edge traces the window's outline point to point.
  for (int i = 1; i < n; i++) p.segment(p.context, x[i - 1], top[i - 1], x[i], top[i]);
}
