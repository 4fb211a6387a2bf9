// The plot window's menus in GLUT: made from the plot menu table, relabelled
// from it when no menu is open, their choices run through plot_menu_choose.
#include <GL/freeglut.h>

#include "gl/plot_gl.h"
#include "shell/model_dialog_actions.h"
#include "shell/page_view.h"
#include "shell/plot_export_dialog.h"
#include "shell/refine_dialogs.h"
#include "text/font_metrics.h"
#include "text/page.h"
#include "text/status.h"
#include "shell/panel.h"
#include "shell/plot_menu.h"
#include "shell/plot_window_state.h"
#include "gl/plot_menu_gl.h"
#include "shell/trace.h"
#include "gl/window_gl.h"
#include "view/view.h"

namespace {

// A choice in a sub-menu reaches the callback with the top menu current, so
// every entry's value carries its menu: menu * 100 + entry.
constexpr int kMenuFactor = 100;

// A form over the plot window.
DialogRequest plot_dialog(const char *title, int field_chars, int field_count, const char *values,
                       const char *const *labels, const char *const *defaults, DialogCheck on_ok) {
  DialogRequest request;
  dialog_request_title(&request, title);
  request.field_chars = field_chars;
  dialog_request_fields(&request, field_count, values, labels, defaults);
  request.on_ok = on_ok;
  request.parent = g_plot_window.window;
  request.parent_size = plot_view_record();
  request.x = request.y = 20;
  return request;
}

void on_plot_menu(int value) {
  int menu = value / kMenuFactor, entry = value % kMenuFactor;
  trace_write("plotchoose\t%d\t%d\n", menu, entry);
  trace_flush();
  PlotMenuResult res = plot_menu_choose(menu, entry);
  switch (res.action) {
  case PACT_WINDOW_DIALOG: {
    char values[kWindowDialogFields * 80];
    plot_window_dialog_values(values);
    dialog_open(plot_dialog(kWindowDialogTitle, kWindowDialogChars, kWindowDialogFields, values,
                            kWindowDialogLabels, kWindowDialogDefaults, plot_window_dialog_check));
    break;
  }
  case PACT_EXPORT_DIALOG: {
    char title[80];
    char values[kExportSizeFields * 80];
    plot_export_dialog_values(title, sizeof title, values);
    dialog_open(plot_dialog(title, kExportSizeChars, kExportSizeFields, values, kExportSizeLabels,
                            kExportSizeDefaults, plot_export_dialog_check));
    break;
  }
  case PACT_REFINE_DIALOG: {
    const RefineDialogForm &f = g_refine_dialog;
    dialog_open(plot_dialog(f.title, kRefineDialogChars, f.field_count, f.values, f.labels, f.defaults, f.check));
    break;
  }
  case PACT_HEADER_DIALOG:
    // The header belongs to the structure window's FEFF text: the dialog
    // opens there.
    open_header_dialog();
    break;
  default:
    // File requests answer through the chooser.
    break;
  }
  if (res.clear_pick_status) status_redisplay(-1);
  plot_redisplay();
}



void add_entries(int menu) {
  const PlotMenu &m = g_plot_window.menus.menus[menu];
  for (int k = 0; k < m.count; k++) {
    const PlotMenuEntry &e = m.entries[k];
    if (e.submenu >= 0)
      glutAddSubMenu(e.shown, g_plot_window.menus.menus[e.submenu].glut_id);
    else
      glutAddMenuEntry(e.shown, menu * kMenuFactor + k + 1);
    trace_write("plotmenu\t%d\t%d\t%s\n", menu, k + 1, e.shown);
  }
}

} // namespace

// "Open EXAFS": the columns of the chosen file are asked over the
// structure window, whose file menu the request came from.
void ask_data_columns() {
  char title[200];
  char values[kColumnsDialogFields * 80];
  data_columns_dialog_values(title, sizeof title, values);
  DialogRequest request;
  dialog_request_title(&request, title);
  request.field_chars = kColumnsDialogChars;
  dialog_request_fields(&request, kColumnsDialogFields, values, kColumnsDialogLabels, kColumnsDialogDefaults);
  request.on_ok = data_columns_dialog_check;
  request.parent = g_view.window;
  request.parent_size = &g_view.record;
  request.x = 150;
  request.y = 85;
  dialog_open(request);
}

void plot_menus_build_gl(int plot_window, int column_window) {
  int current_menu = glutGetMenu(), current_window = glutGetWindow();
  plot_menus_init();
  // Sub-menus first, so that an entry can point at its sub-menu's id.
  for (int menu = PMENU_COUNT - 1; menu >= 0; menu--) {
    PlotMenu &m = g_plot_window.menus.menus[menu];
    if (m.glut_id > 0) continue;
    m.glut_id = glutCreateMenu(on_plot_menu);
    add_entries(menu);
    m.relabel = 0;
  }
  trace_flush();
  glutSetWindow(plot_window);
  glutSetMenu(g_plot_window.menus.menus[PMENU_MAIN].glut_id);
  glutAttachMenu(GLUT_RIGHT_BUTTON);
  if (column_window > 0) {
    glutSetWindow(column_window);
    glutSetMenu(g_plot_window.menus.menus[PMENU_COLUMN].glut_id);
    glutAttachMenu(GLUT_RIGHT_BUTTON);
  }
  if (current_menu > 0) glutSetMenu(current_menu);
  if (current_window > 0) glutSetWindow(current_window);
}

void plot_menus_set_data_columns(int x, int y, int head) {
  DataColumns &c = g_plot_window.menus.columns;
  c.x = x >= 1 && x <= kColumnMax ? x : 1;
  c.y = y >= 1 && y <= kColumnMax ? y : c.x == 2 ? 1 : 2;
  c.head = head > 0 ? head : 0;
}

void plot_menus_apply_gl() {
  if (g_plot_window.menu_open) return;
  int current = 0;
  for (int menu = 0; menu < PMENU_COUNT; menu++) {
    PlotMenu &m = g_plot_window.menus.menus[menu];
    if (!m.relabel || m.glut_id <= 0) continue;
    if (!current) current = glutGetMenu();
    glutSetMenu(m.glut_id);
    // Entries are replaced whole: the Runs menu changes its length.
    for (int n = glutGet(GLUT_MENU_NUM_ITEMS); n > 0; n--) glutRemoveMenuItem(n);
    add_entries(menu);
    m.relabel = 0;
  }
  if (current > 0) {
    glutSetMenu(current);
    trace_flush();
  }
}

void plot_menu_status_gl(int status) {
  g_plot_window.menu_open = status == GLUT_MENU_IN_USE;
  if (!g_plot_window.menu_open) plot_menus_apply_gl();
}
