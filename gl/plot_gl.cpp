// The plot window in GLUT: creation, callbacks and the drawing of what
// plot_paint lays out. State and logic are in plot/plot_window.cpp.
#include <GL/freeglut.h>

#include <algorithm>
#include <cerrno>
#include <new>
#include <cstdio>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "plot/canvas.h"
#include "plot/exafs.h"
#include "gl/bench_gl.h"
#include "gl/plot_gl.h"
#include "plot/plot_export.h"
#include "plot/plot_legend.h"
#include "plot/plot_png.h"
#include "plot/plot_settings.h"
#include "plot/plot_window.h"
#include "process/feff.h"
#include "shell/page_view.h"
#include "text/font_metrics.h"
#include "text/page.h"
#include "text/status.h"
#include "shell/panel.h"
#include "shell/plot_export_dialog.h"
#include "shell/plot_menu.h"
#include "shell/plot_window_state.h"
#include "gl/plot_menu_gl.h"
#include "shell/refine_actions.h"
#include "shell/trace.h"
#include "gl/trace_gl.h"
#include "gl/window_gl.h"
#include "view/view.h"
#include "view/view_record.h"

namespace {

// On a screen too small for both windows side by side, the plot window
// comes to the front when it has something new to show.
void plot_to_front() {
  if (!g_plot_window.covers || g_plot_window.window <= 0) return;
  int current = glutGetWindow();
  glutSetWindow(g_plot_window.window);
  glutPopWindow();
  if (current > 0) glutSetWindow(current);
}

void *plot_font() {
  switch (g_canvas.layout.font) {
  case 0: return GLUT_BITMAP_HELVETICA_10;
  case 2: return GLUT_BITMAP_HELVETICA_18;
  default: return GLUT_BITMAP_HELVETICA_12;
  }
}

// Pixels drawn beyond a tile's edges so that lines wider than one pixel
// that lie along an edge are whole on both sides; the scissor keeps them
// inside the tile.
constexpr int kTileGuard = 4;

// The tile lands at the drawing area's bottom-left corner in the window.
void apply_plot_projection(const ExportTile &t) {
  const CanvasLayout &l = g_canvas.layout;
  const ViewRecord &record = g_plot_window.record;
  int guard = t.w < l.aw || t.h < l.ah ? kTileGuard : 0;
  glViewport(record.lo - guard, record.bb - guard, t.w + 2 * guard, t.h + 2 * guard);
  glScissor(record.lo, record.bb, t.w, t.h);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrtho(l.left + (t.x - guard) * l.sx, l.left + (t.x + t.w + guard) * l.sx, l.bottom + (t.y - guard) * l.sy,
          l.bottom + (t.y + t.h + guard) * l.sy, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  glLineWidth(float(l.line_width));
}

// ---- the painter ----

// What the painter's calls share while one tile is drawn: the piece of the
// picture drawn now, in pixels of the picture (the layout's aw x ah) from
// its bottom-left (the whole drawing area on the screen, one tile of a
// larger export), and whether the segments belong to a curve.
struct GlPaint {
  ExportTile tile;
  bool in_curve = false;
};

void gl_clear(void *, const float rgb[3]) {
  glClearColor(rgb[0], rgb[1], rgb[2], 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}
void gl_colour(void *, const float rgb[3]) { glColor3fv(rgb); }
void gl_begin_curve(void *context, const char *) {
  static_cast<GlPaint *>(context)->in_curve = true;
  glBegin(GL_LINES);
}
void gl_end_curve(void *context) {
  glEnd();
  static_cast<GlPaint *>(context)->in_curve = false;
}
void gl_segment(void *context, double x0, double y0, double x1, double y1) {
  bool in_curve = static_cast<GlPaint *>(context)->in_curve;
  if (!in_curve) glBegin(GL_LINES);
  glVertex2d(x0, y0);
  glVertex2d(x1, y1);
  if (!in_curve) glEnd();
}
// Labels lie in the margins or across a tile's edge, where a raster
// position of their own could fall outside the viewport and void the text:
// the position is set at a whole pixel in the middle of the tile and moved
// from there.
void gl_text(void *context, double x, double y, const char *text) {
  const CanvasLayout &l = g_canvas.layout;
  const ExportTile &t = static_cast<GlPaint *>(context)->tile;
  int ax = t.x + t.w / 2 - l.ml, ay = t.y + t.h / 2 - l.mb; // plot-area pixels
  glRasterPos2d(ax * l.sx, ay * l.sy);
  glBitmap(0, 0, 0, 0, float(x / l.sx - ax), float(y / l.sy - ay), nullptr);
  for (const char *c = text; *c; c++) glutBitmapCharacter(plot_font(), *c);
}

void gl_fill(void *, const char *, const float *x, const float *top, int n, double base) {
  glBegin(GL_TRIANGLE_STRIP);
  for (int i = 0; i < n; i++) {
    glVertex2d(x[i], base);
    glVertex2d(x[i], top[i]);
  }
  glEnd();
}

// Draws one tile of the picture laid out in g_canvas.
void draw_tile(const ExportTile &tile) {
  apply_plot_projection(tile);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  // On the screen the whole window is cleared, as ever; a tile touches only
  // its own pixels.
  const CanvasLayout &l = g_canvas.layout;
  bool piece = tile.w < l.aw || tile.h < l.ah;
  if (piece) glEnable(GL_SCISSOR_TEST);
  GlPaint paint{tile};
  PlotPainter painter{&paint, gl_clear, gl_colour, gl_begin_curve, gl_end_curve, gl_segment, gl_text, gl_fill};
  plot_paint(g_plot_window.plot, painter);
  glDisable(GL_SCISSOR_TEST);
  glLineWidth(1.0f);
}

void draw_plot() {
  draw_tile(ExportTile{0, 0, g_canvas.layout.aw, g_canvas.layout.ah});
  const PlotState &plot = g_plot_window.plot;
  if (plot.zooming) {
    const PlotRange &r = plot.range[plot.zoom_panel];
    panel_map(plot.plot_mode, plot.zoom_panel, r.xmin, r.xmax, r.ymin, r.ymax);
    float rgb[3];
    plot_colour(plot.background, 0, rgb);
    glColor3fv(rgb);
    double x0 = to_canvas_x(plot.corner1[0]), y0 = to_canvas_y(plot.corner1[1]);
    double x1 = to_canvas_x(plot.corner2[0]), y1 = to_canvas_y(plot.corner2[1]);
    glBegin(GL_LINE_LOOP);
    glVertex2d(x0, y0);
    glVertex2d(x0, y1);
    glVertex2d(x1, y1);
    glVertex2d(x1, y0);
    glEnd();
  }
}

// Window pixels of canvas point (cx, cy).
int window_px(double cx) {
  return g_plot_window.record.lo + int(std::lround(g_canvas.layout.ml + cx / g_canvas.layout.sx));
}
int window_py(double cy) {
  const CanvasLayout &l = g_canvas.layout;
  return g_plot_window.record.tb + int(std::lround((l.ah - l.mb) - cy / l.sy));
}

// Where the legend and the shaded ranges were drawn, in window pixels:
// "plotarea x0 y0 x1 y1", "plotlegend panel corner x0 y0 x1 y1
// label|label|..." and "plotshade panel x0 x1" per shaded panel.
void trace_plot_marks() {
  if (!trace_enabled()) return;
  const PlotState &plot = g_plot_window.plot;
  trace_write("plotarea\t%d\t%d\t%d\t%d\n", window_px(0), window_py(1000), window_px(1000), window_py(0));
  PlotLegendEntry e[kLegendMax];
  int n = plot_legend_entries(plot, e);
  PlotLegendBox b;
  if (plot_legend_place(plot, e, n, &b)) {
    std::string labels;
    for (int i = 0; i < n; i++) labels += (i ? "|" : "") + std::string(e[i].label);
    trace_write("plotlegend\t%d\t%d\t%d\t%d\t%d\t%d\t%s\n", b.panel, b.corner, window_px(b.x0),
                window_py(b.y1), window_px(b.x1), window_py(b.y0), labels.c_str());
  }
  static float x[kShadeMax], top[kShadeMax];
  for (int panel = 0; panel < 2; panel++) {
    double cx0, cx1;
    if (!panel_span(plot.plot_mode, panel, &cx0, &cx1)) continue;
    const PlotRange &r = plot.range[panel];
    panel_map(plot.plot_mode, panel, r.xmin, r.xmax, r.ymin, r.ymax);
    int m = plot_shade_outline(panel, x, top, kShadeMax);
    if (m > 0) trace_write("plotshade\t%d\t%d\t%d\n", panel, window_px(x[0]), window_px(x[m - 1]));
  }
}

// ---- callbacks ----

void plot_display() {
  plot_menus_apply_gl();
  PlotWindow &w = g_plot_window;
  w.plot.corner_moved = false;
  draw_plot();
  glutSwapBuffers();
  // On the X server before the trace says drawn: a screenshot taken on
  // that line shows the picture.
  if (trace_enabled()) trace_sync_display();
  // What was drawn: mouse mode, data mode, k-weight, Rmax, undo copy, and
  // the ranges of the k and R panels.
  trace_write("plotstate\t%d\t%d\t%d\t%.1f\t%d\n", w.plot.mouse_mode, w.plot.data_mode, g_exafs.kweight[1],
              g_exafs.rmax, w.plot.undo_available ? 1 : 0);
  for (int p = 0; p < 2; p++) {
    const PlotRange &r = w.plot.range[p];
    trace_write("plotrange\t%d\t%.6f\t%.6f\t%.6f\t%.6f\n", p, r.xmin, r.xmax, r.ymin, r.ymax);
  }
  trace_plot_marks();
  trace_write("drawn\tplot\t%d\t%d\t%d\t%d\n", w.plot.plot_mode, w.plot.background, w.record.aw, w.record.ah);
  trace_flush();
  if (!w.pushed) {
    w.pushed = true;
    glutPushWindow();
    bench_plot_displayed(draw_plot, w.record.aw, w.record.ah);
  }
  // The box's corner moved while this frame was drawn: draw again.
  if (w.plot.corner_moved) glutPostRedisplay();
}

void plot_reshape(int w, int h) {
  if (w <= 0 || h <= 0) return;
  g_plot_window.plot.width = w;
  g_plot_window.plot.height = h;
  plot_top_bar_fit(g_plot_window.plot);
  layout_view_record(&g_plot_window.record, w, h);
  plot_projection(g_plot_window.record.aw, g_plot_window.record.ah);
  glutPostRedisplay();
  panel_layout_all();
}

void apply_mouse(const PlotMouseResult &r) {
  if (r.redisplay) glutPostRedisplay();
  if (r.status_changed) {
    status_redisplay(kPlotStatusReadout);
    status_redisplay(kPlotStatusRfactor);
  }
  if (r.cursor == 0) set_cursor(&g_plot_window.record, GLUT_CURSOR_NONE);
  if (r.cursor == 1) {
    set_cursor(&g_plot_window.record, GLUT_CURSOR_CROSSHAIR);
    // A zoom that took puts the mouse back in Position: its mark follows,
    // and the structure window's pick line was cleared.
    plot_menus_sync();
    status_redisplay(kStructureStatusPick);
  }
}

void plot_mouse(int button, int state, int x, int y) {
  if (button != GLUT_LEFT_BUTTON) return;
  int px = x - g_plot_window.record.lo, py = y - g_plot_window.record.tb;
  apply_mouse(state == GLUT_DOWN ? plot_mouse_press(g_plot_window.plot, px, py)
                                  : plot_mouse_release(g_plot_window.plot, px, py));
}

void plot_motion(int x, int y) {
  const ViewRecord &record = g_plot_window.record;
  apply_mouse(plot_mouse_drag(g_plot_window.plot, x - record.lo, y - record.tb));
}

void plot_passive(int x, int y) {
  if (!g_plot_window.plot.zooming) set_cursor(&g_plot_window.record, GLUT_CURSOR_CROSSHAIR);
}


} // namespace

// FEFF's end (the run line of the structure window already says how it
// went): a failed run empties the fit (no earlier result passes for the new
// one).
void plot_feff_run_ended(const FeffOutcome *o) {
  plot_feff_ended(g_plot_window.plot, o->run, o->result == FEFF_RESULT_DONE);
  plot_menus_sync();
  plot_redisplay();
  plot_to_front();
}

ViewRecord *plot_view_record() { return &g_plot_window.record; }

int plot_window_id() { return g_plot_window.window; }

void plot_window_start_size(int *width, int *height) {
  *width = kPlotStartWidth;
  *height = kPlotStartHeight;
}

int plot_window_create(int x, int y, int width, int height, bool covers) {
  int current = glutGetWindow();
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE);
  glutInitWindowSize(width, height);
  glutInitWindowPosition(x, y);
  int window = glutCreateWindow("plot velmora");
  g_plot_window.window = window;
  g_plot_window.covers = covers;
  glutDisplayFunc(plot_display);
  glutReshapeFunc(plot_reshape);
  glutMouseFunc(plot_mouse);
  glutMotionFunc(plot_motion);
  glutPassiveMotionFunc(plot_passive);
  glutKeyboardFunc(on_key);
  glutSpecialFunc(on_special_key);

  init_view_record(&g_plot_window.record, 0, kPlotColumnWidth, kPlotTopBar, kPlotBottomBar, width, height);
  g_plot_window.record.cursor = -1;
  g_plot_window.record.background = 1;
  set_cursor(&g_plot_window.record, GLUT_CURSOR_CROSSHAIR);
  glDisable(GL_LIGHTING);
  glDisable(GL_LIGHT0);
  glDisable(GL_DEPTH_TEST);
  plot_projection(g_plot_window.record.aw, g_plot_window.record.ah);

  page_init(kFeffOutputPage);
  page_set_defaults(kFeffOutputPage, 3, -1, 0);
  page_view_setup(kFeffOutputPage, PANEL_PLOT_COLUMN, 8, 17, FONT_HELVETICA_12, 16, nullptr);
  for (int panel : {PANEL_PLOT_TOP, PANEL_PLOT_BOTTOM, PANEL_PLOT_COLUMN})
    panel_create(window, &g_plot_window.record, panel);
  status_place(kPlotStatusFile, PANEL_PLOT_TOP, 5, 17, ALIGN_LEFT);
  status_place(kFeffStatusLine, PANEL_PLOT_TOP, 5, 17, ALIGN_RIGHT);
  status_place(kPlotStatusTransform, PANEL_PLOT_TOP, 0, 17, ALIGN_CENTRE);
  status_place(kPlotStatusReadout, PANEL_PLOT_BOTTOM, 5, 17, ALIGN_LEFT);
  status_place(kPlotStatusRfactor, PANEL_PLOT_BOTTOM, 5, 17, ALIGN_RIGHT);
  // The settings the user chose in an earlier session, before the menus
  // show their marks.
  g_plot_window.settings_path = plot_settings_default_path();
  int settings = plot_settings_load(g_plot_window.plot, g_plot_window.settings_path);
  trace_write("plotsettings\t%s\n", settings == 0 ? "applied" : settings > 0 ? "none" : "ignored");
  plot_menus_build_gl(window, panel_window(PANEL_PLOT_COLUMN));

  exafs_install_actions();
  plot_window_init(g_plot_window.plot);
  feff_show_stopped();
  trace_write("plotwindow\t%d\t%d\t%d\n", window, width, height);
  trace_flush();
  if (current > 0) glutSetWindow(current);
  return window;
}

void plot_redisplay() {
  if (g_plot_window.window <= 0) return;
  glutPostWindowRedisplay(g_plot_window.window);
  for (int panel : {PANEL_PLOT_TOP, PANEL_PLOT_BOTTOM, PANEL_PLOT_COLUMN})
    if (panel_window(panel) > 0) glutPostWindowRedisplay(panel_window(panel));
}

void plot_exafs_button() {
  plot_exafs_feff();
  plot_menus_sync();
  plot_redisplay();
  plot_to_front();
}

int plot_png_save(const char *path, int width, int height) {
  if (g_plot_window.window <= 0) return 1;
  const ViewRecord &record = g_plot_window.record;
  if (width <= 0 || height <= 0) width = record.aw, height = record.ah;
  if (record.aw < 1 || record.ah < 1) return 1;
  std::vector<unsigned char> picture, piece;
  try {
    picture.resize(size_t(width) * size_t(height) * 3);
    piece.resize(size_t(record.aw) * size_t(record.ah) * 3);
  } catch (const std::bad_alloc &) {
    errno = ENOMEM;
    return 1;
  }
  int current = glutGetWindow();
  glutSetWindow(g_plot_window.window);
  // Each piece is drawn into the back buffer and read from there: what the
  // window shows, whatever covers it on the screen.
  PlotCanvas window = g_canvas;
  plot_projection(width, height);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  for (const ExportTile &t : export_tiles(width, height, record.aw, record.ah)) {
    draw_tile(t);
    glReadPixels(record.lo, record.bb, t.w, t.h, GL_RGB, GL_UNSIGNED_BYTE, piece.data());
    export_tile_place(picture.data(), width, t, piece.data());
  }
  g_canvas = window;
  glutPostRedisplay();
  if (current > 0) glutSetWindow(current);
  errno = 0;
  return png_write_rgb(path, picture.data(), width, height);
}
