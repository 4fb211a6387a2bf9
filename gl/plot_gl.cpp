// The plot window in GLUT: creation, callbacks and the drawing of what
// plot_paint lays out. State and logic are in plot/plot_window.cpp.
#include <GL/freeglut.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "plot/canvas.h"
#include "plot/exafs.h"
#include "gl/plot_gl.h"
#include "plot/plot_png.h"
#include "plot/plot_settings.h"
#include "plot/plot_window.h"
#include "process/feff.h"
#include "shell/page_view.h"
#include "text/font_metrics.h"
#include "text/page.h"
#include "text/status.h"
#include "shell/panel.h"
#include "shell/plot_menu.h"
#include "gl/plot_menu_gl.h"
#include "shell/trace.h"
#include "gl/trace_gl.h"
#include "gl/window_gl.h"
#include "view/view.h"
#include "view/view_record.h"

namespace {

ViewRecord g_record;
bool g_pushed = false; // pushed behind the other windows after its first display
bool g_plot_covers = false; // the window lies over the structure window (a small screen)

// On a screen too small for both windows side by side, the plot window
// comes to the front when it has something new to show.
void plot_to_front() {
  if (!g_plot_covers || g_plot_window <= 0) return;
  int current = glutGetWindow();
  glutSetWindow(g_plot_window);
  glutPopWindow();
  if (current > 0) glutSetWindow(current);
}

void *plot_font() {
  return g_canvas.layout.font == 0 ? GLUT_BITMAP_HELVETICA_10 : GLUT_BITMAP_HELVETICA_12;
}

void apply_plot_projection() {
  glViewport(g_record.lo, g_record.bb, g_record.aw, g_record.ah);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  const CanvasLayout &l = g_canvas.layout;
  glOrtho(l.left, l.right, l.bottom, l.top, -1.0, 1.0);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
}

// ---- the painter ----

bool g_in_curve = false;

void gl_clear(void *, const float rgb[3]) {
  glClearColor(rgb[0], rgb[1], rgb[2], 1.0f);
  glClear(GL_COLOR_BUFFER_BIT);
}
void gl_colour(void *, const float rgb[3]) { glColor3fv(rgb); }
void gl_begin_curve(void *, const char *) {
  g_in_curve = true;
  glBegin(GL_LINES);
}
void gl_end_curve(void *) {
  glEnd();
  g_in_curve = false;
}
void gl_segment(void *, double x0, double y0, double x1, double y1) {
  if (!g_in_curve) glBegin(GL_LINES);
  glVertex2d(x0, y0);
  glVertex2d(x1, y1);
  if (!g_in_curve) glEnd();
}
// Labels lie in the margins, where a raster position of their own could
// fall outside the viewport and void the text: the position is set at the
// plot area's corner and moved from there.
void gl_text(void *, double x, double y, const char *text) {
  const CanvasLayout &l = g_canvas.layout;
  glRasterPos2d(0.0, 0.0);
  glBitmap(0, 0, 0, 0, float(x / l.sx), float(y / l.sy), nullptr);
  for (const char *c = text; *c; c++) glutBitmapCharacter(plot_font(), *c);
}

void draw_plot() {
  apply_plot_projection();
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  PlotPainter painter{nullptr, gl_clear, gl_colour, gl_begin_curve, gl_end_curve, gl_segment, gl_text};
  plot_paint(painter);
  if (g_plot.zooming) {
    const PlotRange &r = g_plot.range[g_plot.zoom_panel];
    panel_map(g_plot.plot_mode, g_plot.zoom_panel, r.xmin, r.xmax, r.ymin, r.ymax);
    float rgb[3];
    plot_colour(0, rgb);
    glColor3fv(rgb);
    double x0 = to_canvas_x(g_plot.corner1[0]), y0 = to_canvas_y(g_plot.corner1[1]);
    double x1 = to_canvas_x(g_plot.corner2[0]), y1 = to_canvas_y(g_plot.corner2[1]);
    glBegin(GL_LINE_LOOP);
    glVertex2d(x0, y0);
    glVertex2d(x0, y1);
    glVertex2d(x1, y1);
    glVertex2d(x1, y0);
    glEnd();
  }
}

// VELMORA_PLOT_BENCH=N: at the first display, time N redraws of the
// drawing area (finished on the GL side), print the median and end.
void bench_redraws() {
  const char *env = getenv("VELMORA_PLOT_BENCH");
  int n = env ? atoi(env) : 0;
  if (n <= 0) return;
  std::vector<double> ms;
  for (int i = 0; i < n; i++) {
    auto t0 = std::chrono::steady_clock::now();
    draw_plot();
    glFinish();
    auto t1 = std::chrono::steady_clock::now();
    ms.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());
  }
  std::sort(ms.begin(), ms.end());
  printf("plot window %dx%d: redraw median %.2f ms over %d\n", g_record.aw, g_record.ah, ms[ms.size() / 2], n);
  fflush(stdout);
  exit(0);
}

// ---- callbacks ----

void plot_display() {
  plot_menus_apply_gl();
  g_plot.corner_moved = false;
  draw_plot();
  glutSwapBuffers();
  // On the X server before the trace says drawn: a screenshot taken on
  // that line shows the picture.
  if (trace_enabled()) trace_sync_display();
  // What was drawn: mouse mode, data mode, k-weight, Rmax, undo copy, and
  // the ranges of the k and R panels.
  trace_write("plotstate\t%d\t%d\t%d\t%.1f\t%d\n", g_plot.mouse_mode, g_plot.data_mode,
              g_exafs.kweight[1], g_exafs.rmax, g_plot.undo_available ? 1 : 0);
  for (int p = 0; p < 2; p++) {
    const PlotRange &r = g_plot.range[p];
    trace_write("plotrange\t%d\t%.6f\t%.6f\t%.6f\t%.6f\n", p, r.xmin, r.xmax, r.ymin, r.ymax);
  }
  trace_write("drawn\tplot\t%d\t%d\t%d\t%d\n", g_plot.plot_mode, g_plot.background, g_record.aw,
              g_record.ah);
  trace_flush();
  if (!g_pushed) {
    g_pushed = true;
    glutPushWindow();
    bench_redraws();
  }
  // The box's corner moved while this frame was drawn: draw again.
  if (g_plot.corner_moved) glutPostRedisplay();
}

void plot_reshape(int w, int h) {
  if (w <= 0 || h <= 0) return;
  g_plot.width = w;
  g_plot.height = h;
  plot_top_bar_fit();
  layout_view_record(&g_record, w, h);
  plot_projection(g_record.aw, g_record.ah);
  glutPostRedisplay();
  panel_layout_all();
}

void apply_mouse(const PlotMouseResult &r) {
  if (r.redisplay) glutPostRedisplay();
  if (r.status_changed) {
    status_redisplay(kPlotStatusReadout);
    status_redisplay(kPlotStatusRfactor);
  }
  if (r.cursor == 0) set_cursor(&g_record, GLUT_CURSOR_NONE);
  if (r.cursor == 1) {
    set_cursor(&g_record, GLUT_CURSOR_CROSSHAIR);
    // A zoom that took puts the mouse back in Position: its mark follows,
    // and the structure window's pick line was cleared.
    plot_menus_sync();
    status_redisplay(kStructureStatusPick);
  }
}

void plot_mouse(int button, int state, int x, int y) {
  if (button != GLUT_LEFT_BUTTON) return;
  int px = x - g_record.lo, py = y - g_record.tb;
  apply_mouse(state == GLUT_DOWN ? plot_mouse_press(px, py) : plot_mouse_release(px, py));
}

void plot_motion(int x, int y) { apply_mouse(plot_mouse_drag(x - g_record.lo, y - g_record.tb)); }

void plot_passive(int x, int y) {
  if (!g_plot.zooming) set_cursor(&g_record, GLUT_CURSOR_CROSSHAIR);
}


} // namespace

// FEFF's end (the run line of the structure window already says how it
// went): a failed run empties the fit (no earlier result passes for the new
// one).
void plot_feff_run_ended(const FeffOutcome *o) {
  plot_feff_ended(o->run, o->result == FEFF_RESULT_DONE);
  plot_menus_sync();
  plot_redisplay();
  plot_to_front();
}

ViewRecord *plot_view_record() { return &g_record; }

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
  g_plot_window = window;
  g_plot_covers = covers;
  glutDisplayFunc(plot_display);
  glutReshapeFunc(plot_reshape);
  glutMouseFunc(plot_mouse);
  glutMotionFunc(plot_motion);
  glutPassiveMotionFunc(plot_passive);
  glutKeyboardFunc(on_key);
  glutSpecialFunc(on_special_key);

  init_view_record(&g_record, 0, kPlotColumnWidth, kPlotTopBar, kPlotBottomBar, width, height);
  g_record.cursor = -1;
  g_record.background = 1;
  set_cursor(&g_record, GLUT_CURSOR_CROSSHAIR);
  glDisable(GL_LIGHTING);
  glDisable(GL_LIGHT0);
  glDisable(GL_DEPTH_TEST);
  plot_projection(g_record.aw, g_record.ah);

  page_init(kFeffOutputPage);
  page_set_defaults(kFeffOutputPage, 3, -1, 0);
  page_view_setup(kFeffOutputPage, PANEL_PLOT_COLUMN, 8, 17, FONT_HELVETICA_12, 16, nullptr);
  for (int panel : {PANEL_PLOT_TOP, PANEL_PLOT_BOTTOM, PANEL_PLOT_COLUMN}) panel_create(window, &g_record, panel);
  status_place(kPlotStatusFile, PANEL_PLOT_TOP, 5, 17, ALIGN_LEFT);
  status_place(kFeffStatusLine, PANEL_PLOT_TOP, 5, 17, ALIGN_RIGHT);
  status_place(kPlotStatusTransform, PANEL_PLOT_TOP, 0, 17, ALIGN_CENTRE);
  status_place(kPlotStatusReadout, PANEL_PLOT_BOTTOM, 5, 17, ALIGN_LEFT);
  status_place(kPlotStatusRfactor, PANEL_PLOT_BOTTOM, 5, 17, ALIGN_RIGHT);
  // The settings the user chose in an earlier session, before the menus
  // show their marks.
  int settings = plot_settings_load(plot_settings_default_path());
  trace_write("plotsettings\t%s\n", settings == 0 ? "applied" : settings > 0 ? "none" : "ignored");
  plot_menus_build_gl(window, panel_window(PANEL_PLOT_COLUMN));

  exafs_install_actions();
  plot_window_init();
  feff_show_stopped();
  trace_write("plotwindow\t%d\t%d\t%d\n", window, width, height);
  trace_flush();
  if (current > 0) glutSetWindow(current);
  return window;
}

void plot_redisplay() {
  if (g_plot_window <= 0) return;
  glutPostWindowRedisplay(g_plot_window);
  for (int panel : {PANEL_PLOT_TOP, PANEL_PLOT_BOTTOM, PANEL_PLOT_COLUMN})
    if (panel_window(panel) > 0) glutPostWindowRedisplay(panel_window(panel));
}

void plot_exafs_button() {
  plot_exafs_feff();
  plot_menus_sync();
  plot_redisplay();
  plot_to_front();
}

int plot_png_save(const char *path) {
  if (g_plot_window <= 0) return 1;
  int current = glutGetWindow();
  glutSetWindow(g_plot_window);
  // Drawn again into the back buffer and read from there: what the window
  // shows, whatever covers it on the screen.
  draw_plot();
  glFinish();
  int w = g_record.aw, h = g_record.ah;
  std::vector<unsigned char> rgb(size_t(w) * size_t(h) * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(g_record.lo, g_record.bb, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
  glutPostRedisplay();
  if (current > 0) glutSetWindow(current);
  return png_write_rgb(path, rgb.data(), w, h);
}
