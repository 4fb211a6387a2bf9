// Start-up of the window: the display, the structure window with its
// callbacks, menus, panels and buttons; the keyboard and idle callbacks.
#include <GL/freeglut.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <unistd.h>

#include "edit/editor.h"
#include "gl/view_gl.h"
#include "edit/modes.h"
#include "edit/report.h"
#include "files/inp.h"
#include "model/element_colours.h"
#include "model/model.h"
#include "shell/cmdline.h"
#include "shell/dispatch.h"
#include "shell/menu.h"
#include "shell/column_drag.h"
#include "shell/column_width.h"
#include "shell/page_view.h"
#include "text/font_metrics.h"
#include "text/page.h"
#include "text/status.h"
#include "shell/panel.h"
#include "gl/platform_gl.h"
#include "gl/plot_menu_gl.h"
#include "gl/display_gl.h"
#include "gl/trace_gl.h"
#include "plot/exafs.h"
#include "gl/plot_gl.h"
#include "process/chooser.h"
#include "process/feff.h"
#include "shell/cluster_dialogs.h"
#include "shell/file_requests.h"
#include "shell/refine_actions.h"
#include "shell/trace.h"
#include "shell/window.h"
#include "gl/window_gl.h"
#include "view/impostor.h"
#include "view/render.h"
#include "view/view.h"

namespace {

// Both windows' places on this screen (the plot window's size as it opens).
WindowLayout screen_layout() {
  int pw, ph;
  plot_window_start_size(&pw, &ph);
  return window_layout(glutGet(GLUT_SCREEN_WIDTH), glutGet(GLUT_SCREEN_HEIGHT), pw, ph);
}

// freeglut reports fatal problems through this and then gives up; the one a
// user meets is a missing display.
void on_toolkit_error(const char *format, va_list ap) {
  char message[512];
  std::vsnprintf(message, sizeof message, format, ap);
  if (std::strstr(message, "display")) {
    const char *name = std::getenv("DISPLAY");
    std::fprintf(stderr,
                 "velmora: cannot open display \"%s\" (no X server there; "
                 "try xvfb-run velmora ... for a virtual one)\n",
                 name ? name : "");
  } else {
    std::fprintf(stderr, "velmora: %s\n", message);
  }
  // The start-up's reading thread may still run: no destructors.
  std::fflush(nullptr);
  std::_Exit(1);
}

void on_toolkit_warning(const char *format, va_list ap) {}

// The structure file (and the EXAFS data) of the command line; 0 after a
// line on stderr when the program must end.
int read_files_from_command_line() {
  // A crystal without -central: the window comes up empty and asks for
  // the absorbing site.
  std::string why;
  if (crystal_site_wanted()) {
    if (crystal_site_prepare(g_startup.cmd.structure_file.c_str(), &why) != 0) {
      std::fprintf(stderr, "velmora: %s\n", why.c_str());
      return 0;
    }
  } else if (!open_structure_from_command_line()) {
    return 0;
  }
  const CommandLine &cl = g_startup.cmd;
  // "Open EXAFS" starts from the columns the command line gave.
  plot_menus_set_data_columns(cl.x_column, cl.y_column, cl.header_lines);
  if (cl.have_data)
    exafs_open(cl.data_file.c_str(), cl.x_column, cl.y_column, cl.header_lines, 0);
  return 1;
}

// The panels of the structure window (the plot window has the others).
constexpr int kStructurePanels[] = {PANEL_STRUCTURE_TOP, PANEL_STRUCTURE_BOTTOM, PANEL_INFO_COLUMN,
                                    PANEL_INPUT_COLUMN};

// Work left from start-up until the first picture is up.
struct StartupWork {
  int pictures = 0;      // redraws of the structure so far
  int chrome_pending = 1; // the panels and menu-bar buttons are still to make
  double chrome_made_ms = 0; // when they were made (wall clock)
  int plot_pending = 1;  // the plot window is still to make
  int menus_pending = 1; // toolkit menus still to make
  int index_pending = 1; // the FEFF input page's line lookup still to build
  // VELMORA_MENUS_ON_DEMAND=1: menus are made only when the pointer reaches
  // a window that has one (for the window tests of that path).
  int menus_on_demand = 0;
};
StartupWork g_startup_work;

// The structure window's panels and buttons have each been drawn once.
bool chrome_drawn() {
  for (int panel : kStructurePanels)
    if (g_panels.posted[panel]) return false;
  for (const Button &b : g_widgets.buttons)
    if (b.in_use && b.parent == g_view.window && !b.drawn) return false;
  return true;
}

// What run_startup_work left.
enum StartupLeft { STARTUP_DONE, STARTUP_MORE, STARTUP_WAITING };

// One piece of the work left from start-up per idle turn, once the
// structure is drawn: its panels and buttons (the rest waits until the
// server has shown and they have drawn them), the plot window, the menus
// at once if the pointer came in early, then the menus one by one,
// then the FEFF input page's line lookup.
StartupLeft run_startup_work() {
  StartupWork &w = g_startup_work;
  if (w.pictures == 0) return STARTUP_WAITING;
  if (w.chrome_pending) {
    structure_chrome_ensure();
    return STARTUP_WAITING;
  }
  // A window the server does not show (iconified) draws nothing: the rest
  // goes on after half a second all the same.
  if (!chrome_drawn() && wall_clock_ms() - w.chrome_made_ms < 500) return STARTUP_WAITING;
  if (w.plot_pending) {
    w.plot_pending = 0;
    WindowLayout layout = screen_layout();
    plot_window_create(layout.plot.x, layout.plot.y, layout.plot.width, layout.plot.height,
                       layout.plot_covers);
    return STARTUP_MORE;
  }
  menus_after_first_picture();
  if (w.menus_pending && !w.menus_on_demand) {
    w.menus_pending = build_menus_step();
    return STARTUP_MORE;
  }
  // The first pick looks up its lines on the FEFF input page.
  if (w.index_pending) {
    w.index_pending = 0;
    page_index_build(PAGE_INPUT);
    trace_write("startup\tdone\n");
    trace_flush();
  }
  return STARTUP_DONE;
}


} // namespace

void redisplay_structure() {
  if (g_view.window > 0) glutPostWindowRedisplay(g_view.window);
}

// The structure window's layout for tests: the picture at (lo, tb) of
// aw x ah, the column of cw at its right, of which the FEFF input page
// takes the right sw.
void trace_layout() {
  const ViewRecord &r = g_view.record;
  trace_write("layout\t%d\t%d\t%d\t%d\t%d\t%d\n", r.lo, r.tb, r.aw, r.ah, r.cw, r.sw);
  trace_flush();
}

// After the structure window was laid out again: its panels follow, and an
// open dialog is kept inside.
void relayout_children() {
  panel_layout_all();
  dialog_keep_inside();
  trace_layout();
}

// The text columns as wide as their lines and the camera at the distance
// that shows the whole model, as at start-up; the picture's pan and zoom
// start afresh.
void fit_to_model() {
  if (g_view.window <= 0) return;
  ViewRecord &r = g_view.record;
  ColumnWidths columns =
      column_start_widths(g_view.window_w, info_line_want(PAGE_INFO), page_view_widest(PAGE_INPUT));
  r.cw = columns.info + columns.input;
  r.sw = columns.input;
  g_view.tx = g_view.ty = g_view.tz = 0;
  int current = glutGetWindow();
  glutSetWindow(g_view.window);
  on_reshape(g_view.window_w, g_view.window_h);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  int background = r.background; // the camera's set-up starts on black; the user's choice stays
  setup_camera(&r);
  r.background = background;
  page_refresh(PAGE_INFO);
  page_refresh(PAGE_INPUT);
  update_view_status();
  trace_write("fitted\t%.3f\n", g_view.z0);
  trace_flush();
  if (current > 0) glutSetWindow(current);
}

void structure_chrome_ensure() {
  StartupWork &w = g_startup_work;
  if (!w.chrome_pending || g_view.window <= 0) return;
  w.chrome_pending = 0;
  w.chrome_made_ms = wall_clock_ms();
  int current = glutGetWindow();
  int window = g_view.window;
  for (int panel : kStructurePanels) panel_create(window, &g_view.record, panel);
  attach_menu_later(panel_window(PANEL_INFO_COLUMN), GLUT_RIGHT_BUTTON, MENU_REPORT_PANEL);
  attach_menu_later(panel_window(PANEL_INPUT_COLUMN), GLUT_RIGHT_BUTTON, MENU_INP);
  build_menu_bar();
  glutSetWindow(current > 0 ? current : window);
}

int map_special_key(int key) {
  if (key >= GLUT_KEY_F1 && key <= GLUT_KEY_F4) return -5 - (key - GLUT_KEY_F1);
  if (key >= GLUT_KEY_F5 && key <= GLUT_KEY_F12) return -13 - (key - GLUT_KEY_F5);
  switch (key) {
  case GLUT_KEY_LEFT: return -4;
  case GLUT_KEY_UP: return -1;
  case GLUT_KEY_RIGHT: return -3;
  case GLUT_KEY_DOWN: return -2;
  case GLUT_KEY_PAGE_UP: return -11;
  case GLUT_KEY_PAGE_DOWN: return -12;
  case GLUT_KEY_HOME: return -9;
  case GLUT_KEY_END: return -10;
  default: return 0;
  }
}

void on_key(unsigned char key, int x, int y) {
  int window = glutGetWindow();
  int code = key;
  // Ctrl+Z with Shift arrives as Ctrl+Z too: it redoes, like Ctrl+Y.
  if (code == kKeyUndo && (glutGetModifiers() & GLUT_ACTIVE_SHIFT)) code = kKeyRedo;
  shell_key(code, panel_of_window(window), window > 0 && window == plot_window_id());
}

void on_special_key(int key, int x, int y) {
  int window = glutGetWindow();
  shell_key(map_special_key(key), panel_of_window(window), window > 0 && window == plot_window_id());
}

void on_idle() {
  // The turn's events are handled and its windows drawn by now.
  shell_turn_end();
  int due = redraw_timer_tick(wall_clock_ms());
  if (due >= 1) trace_write("redraw\tdelayed\t%d\n", due);
  if (due == 2) button_redraw_all();
  if (due >= 1) redisplay_structure();
  StartupLeft left = run_startup_work();
  apply_menu_changes();
  poll_children();
  feff_poll();
  refine_window_poll();
  // The children's pipes are looked at each turn: at most 10 ms apart.
  if (left != STARTUP_MORE) wait_for_display(10);
}

void trace_structure_drawn() {
  g_startup_work.pictures++;
  if (!trace_enabled() || g_view.window <= 0) return;
  // The picture reaches the X server before the trace says it is drawn, so
  // that a screenshot taken on that line shows it.
  trace_sync_display();
  static int traced_scheme = -1;
  if (colour_scheme_current() != traced_scheme) {
    traced_scheme = colour_scheme_current();
    trace_write("colours\t%s\n", kColourSchemeNames[traced_scheme]);
  }
  trace_write("drawn\tstructure\t%d\t%d\n", g_render.mode, g_view.record.background);
  double mv[16], pr[16];
  int vp[4];
  view_modelview_gl(mv);
  glGetDoublev(GL_PROJECTION_MATRIX, pr);
  glGetIntegerv(GL_VIEWPORT, vp);
  int written = 0;
  for (int i = 0; i < g_model.atoms.count && written < 2000; i++) {
    const Atom &a = g_model.atoms.items[i];
    if (a.hidden) continue;
    double wx, wy, wz;
    if (gluProject(a.pos.x, a.pos.y, a.pos.z, mv, pr, vp, &wx, &wy, &wz) != GL_TRUE) continue;
    trace_write("atom\t%d\t%.1f\t%.1f\n", i, wx, g_view.window_h - wy);
    written++;
  }
  trace_flush();
}

void create_structure_window() {
  WindowGeometry g = screen_layout().structure;
  glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
  glutInitWindowSize(g.width, g.height);
  glutInitWindowPosition(g.x, g.y);
  int window = glutCreateWindow("velmora");
  g_view.window = window;
  g_view.window_w = g.width;
  g_view.window_h = g.height;

  glutDisplayFunc(on_display);
  glutMouseFunc(on_mouse);
  glutMotionFunc(on_motion);
  glutPassiveMotionFunc(on_passive_motion);
  glutReshapeFunc(on_reshape);
  glutIdleFunc(on_idle);
  glutMenuStatusFunc(on_menu_status_gl);
  glutKeyboardFunc(on_key);
  glutSpecialFunc(on_special_key);

  ViewRecord &r = g_view.record;
  init_view_record(&r, 0, 300, 30, 30, g.width, g.height);
  page_init(PAGE_INFO);
  page_init(PAGE_INPUT);
  page_view_setup(PAGE_INFO, PANEL_INFO_COLUMN, 8, 17, FONT_HELVETICA_12, 16, nullptr);
  page_view_setup(PAGE_INPUT, PANEL_INPUT_COLUMN, 8, 17, FONT_HELVETICA_12, 16, on_listing_line);
  inp_compose();
  // The two columns start as wide as their lines (column_width.h): the
  // information page on the left, the FEFF input text on the right. The
  // camera then fits the model into the picture that is left.
  ColumnWidths columns = column_start_widths(g.width, info_line_want(PAGE_INFO), page_view_widest(PAGE_INPUT));
  r.cw = columns.info + columns.input;
  r.sw = columns.input;
  layout_view_record(&r, g.width, g.height);
  set_cursor(&r, GLUT_CURSOR_CROSSHAIR);
  set_resolution(&r, 16);
  init_scene_graphics(&r);
  g_view.rotation = quat_trackball(0, 0, 0, 0);

  if (g_editor.current_potential == 0 && g_model.potentials.count > 1) g_editor.current_potential = 1;
  // The toolkit's menus, the panels and the menu-bar buttons are made after
  // the first picture (on_idle).
  menu_table_init();

  for (int n = 0; n < kStatusCount; n++) g_status.lines[n].in_use = false;
  status_place(STATUS_FILE, PANEL_STRUCTURE_BOTTOM, 5, 17, ALIGN_RIGHT);
  status_place(STATUS_MODE, PANEL_STRUCTURE_TOP, 5, 17, ALIGN_LEFT);
  status_place(STATUS_PICK, PANEL_STRUCTURE_BOTTOM, 5, 17, ALIGN_LEFT);
  status_place(STATUS_VIEW, PANEL_STRUCTURE_TOP, 5, 17, ALIGN_RIGHT);
  // FEFF's run state takes the view line's place at the right while it is
  // news (panel.h).
  status_place(STATUS_RUN, PANEL_STRUCTURE_TOP, 5, 17, ALIGN_RIGHT);
  // After line 1; the top bar's layout (panel.h) gives their place.
  status_place(STATUS_UNDO_NAME, PANEL_STRUCTURE_TOP, 5, 17, ALIGN_LEFT);
  status_place(STATUS_REDO_NAME, PANEL_STRUCTURE_TOP, 5, 17, ALIGN_LEFT);
  page_refresh(PAGE_INPUT);
  page_redisplay(PAGE_INPUT);

  report_file(g_startup.file_name);
  report_mode();
  update_view_status();
  trace_write("window\t%d\t%d\t%d\n", window, g.width, g.height);
  trace_layout();
  trace_write("render\t%s\n", render_path_name());
  trace_flush();
}

void shell_quit() {
  chooser_quit();
  feff_stop();
  std::exit(0);
}

int window_main(int argc, char **argv) {
  glutInitErrorFunc(on_toolkit_error);
  glutInitWarningFunc(on_toolkit_warning);
  const char *display = std::getenv("DISPLAY");
  if (!display || !*display) {
    std::fprintf(stderr, "velmora: cannot open display (DISPLAY is not set; "
                         "try xvfb-run velmora ... for a virtual one)\n");
    return 1;
  }
  trace_open_from_environment();
  platform_install();
  const char *on_demand = std::getenv("VELMORA_MENUS_ON_DEMAND");
  g_startup_work.menus_on_demand = on_demand && *on_demand == '1';
  // The files are read while the toolkit connects to the display and loads
  // the GL driver; the model is first used once both are done.
  int read_ok = 0;
  std::thread reader([&read_ok] { read_ok = read_files_from_command_line(); });
  glutInit(&argc, argv);
  glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_EXIT);
  reader.join();
  if (!read_ok) return 1;
  create_structure_window();
  install_open_actions();
  // The plot window and the menus come after the first picture (on_idle).
  open_crystal_site_dialog();
  glutMainLoop();
  return 0;
}
