/*
 * Keeps the plot window's menus as a label table. kMenus gives each menu's entries, submenu links,
 * marking style and starting mark, and plot_menus_init rebuilds every PlotMenu from it.
 * plot_menus_sync re-marks entries from the plot, transform and EXAFS settings and rebuilds the
 * Runs list. plot_menu_choose turns a chosen entry into a setting change, a file request or a
 * PlotMenuResult action for the caller, then syncs again. Entries are numbered from 1 throughout,
 * a mark of 0 meaning none, and changed labels set the menu's relabel flag. The rest fills and
 * checks the Window Range and data-columns dialogs and installs the chooser answers for opening
 * and saving EXAFS files.
 */
#include "shell/plot_menu.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "plot/plot_settings.h"
#include "plot/transform.h"
#include "process/chooser.h"
#include "process/feff.h"
#include "shell/file_requests.h"
#include "shell/page_view.h"
#include "shell/plot_export_dialog.h"
#include "shell/plot_window_state.h"
#include "shell/refine_actions.h"
#include "shell/refine_dialogs.h"
#include "text/font_metrics.h"
#include "text/page.h"
#include "text/platform.h"
#include "text/status.h"

namespace {

// One fixed menu: its entries end at the first null label, and start_mark is the 1-based entry
// marked at start, 0 for none.
struct MenuLayout {
  PlotMenuId id;
  PlotMarkStyle style;
  int start_mark;
  const char *labels[kPlotMenuEntryMax];
  int submenus[kPlotMenuEntryMax]; // by entry; 0 = a command (PMENU_MAIN is never a submenu)
};

// plot_menus_init indexes these by id, and the assert below requires exactly one layout per menu;
// blank labels serve as separators.
const MenuLayout kMenus[] = {
    {PMENU_MAIN, PMARK_CAPITALS, 1,
     {"Position", "Zoom in", "Zoom out", "Scale", "data mode", "Plot mode", "k weight", "FT Rmax",
      "Background", "Transform", "Runs", "Export", "Refine"},
     {0, 0, 0, PMENU_SCALE, PMENU_DATA, PMENU_PLOT, PMENU_KWEIGHT, PMENU_RMAX, PMENU_BACKGROUND,
      PMENU_TRANSFORM, PMENU_RUNS, PMENU_EXPORT, PMENU_REFINE}},
    {PMENU_SCALE, PMARK_NONE, 0,
     {"Scale to Both", "Scale X to Data", "Scale X to Fit", "Scale Y only", "Undo Scale/Zoom"},
     {}},
    {PMENU_DATA, PMARK_CAPITALS, 1,
     {"Data and Fit", "Data, Fit and Residual", "Data only", "Fit only", "Residual only"},
     {}},
    {PMENU_PLOT, PMARK_CAPITALS, 1, {"k and FT", "k only", "FT only"}, {}},
    {PMENU_KWEIGHT, PMARK_STARS, 4, {"  0  ", "  1  ", "  2  ", "  3  ", "  4  ", "  5  "}, {}},
    {PMENU_RMAX, PMARK_STARS, 3,
     {"  4  ", "  5  ", "  6  ", "  7  ", "  8  ", "  9  ", "  10  ", "  15  "},
     {}},
    {PMENU_BACKGROUND, PMARK_CAPITALS, 1, {"Black", "Dark Gray", "Off White", "White"}, {}},
    {PMENU_TRANSFORM, PMARK_CAPITALS, 1,
     {"Plain (no window)", "Hanning Window", "Kaiser-Bessel Window", " ", "Window Range",
      "Show Re and Im"},
     {}},
    {PMENU_RUNS, PMARK_NONE, 0, {"(no fits yet)"}, {}},
    {PMENU_EXPORT, PMARK_NONE, 0, {"Save Plot as PNG", "Save Plot as SVG", "Export Curves"}, {}},
    {PMENU_COLUMN, PMARK_NONE, 0,
     {"Edit FEFF Header", " ", "Save INP File", "Save FEFF Output (Text)",
      "Save FEFF Output (EXAFS)", " ", "Stop FEFF"},
     {}},
    {PMENU_REFINE, PMARK_NONE, 0, 
     {"Refine in k and R", "Refine in k", "Refine in R", " ", "Stop Refine", " ", "Parameter Bounds...",
      "Global Parameters...", "Run Pool Size...", "Remove Parameter..."},
     {}},
};
static_assert(sizeof kMenus / sizeof kMenus[0] == PMENU_COUNT, "one layout per plot menu");

// Labels move between the fields of one table; memmove copes with any
// overlap.
void copy_label(char *dst, const char *src) {
  // strnlen caps the copy at kPlotMenuLabelMax - 1 bytes so the terminator always fits; longer
  // labels are cut.
  size_t n = strnlen(src, kPlotMenuLabelMax - 1);
  memmove(dst, src, n);
  dst[n] = 0;
}

// label is the plain text and shown is what the menu displays; both start equal, and only a marked
// entry's shown differs.
void set_label(PlotMenuEntry &e, const char *label) {
  copy_label(e.label, label);
  copy_label(e.shown, label);
}

// PMARK_CAPITALS upper-cases the label; PMARK_STARS overwrites its first and last characters, so "
// 2  " becomes "* 2 *", which is why those labels are padded. A label under 2 characters stays
// plain.
void marked_label(const PlotMenu &m, const PlotMenuEntry &e, char *out) {
  copy_label(out, e.label);
  int n = (int)strlen(out);
  if (m.style == PMARK_CAPITALS) {
    for (int i = 0; i < n; i++) out[i] = (char)toupper((unsigned char)out[i]);
  } else if (m.style == PMARK_STARS && n >= 2) {
    out[0] = '*';
    out[n - 1] = '*';
  }
}

// Runs the chooser for a file action; the answer goes to action (or the
// kind's installed one when null).
void request_save(FileAction file, ChooserAction action) {
  const FileRequest &r = kFileRequests[file];
  // With a null action the kind keeps the answer installed before, as the INP and FEFF text saves
  // below rely on.
  if (action) chooser_set_action(r.kind, action);
  file_request(r.kind, r.word);
}

// A writer's failure reaches the user as every save's does: "Cannot save
// NAME: reason" on status line 1. A writer that found nothing to write
// fails with errno left at 0; `nothing` then says why.
void report_save(const char *path, int failed, const char *nothing) {
  if (!failed) return;
  if (errno) status_save_failed(path);
  else status_save_refused(path, nothing);
}

void after_load() {
  if (g_platform.redisplay_plot) g_platform.redisplay_plot();
}

} // namespace

void plot_menus_init() {
  for (const MenuLayout &layout : kMenus) {
    PlotMenu &m = g_plot_window.menus.menus[layout.id];
    // The GLUT id is carried across the reset so the existing menu stays linked; everything else
    // is rebuilt from the layout.
    int glut_id = m.glut_id;
    m = PlotMenu{};
    m.glut_id = glut_id;
    m.style = layout.style;
    // Stops at the first null label, so count ends as the number of labels; a 0 in submenus
    // becomes -1, meaning a command.
    for (int i = 0; i < kPlotMenuEntryMax && layout.labels[i]; i++) {
      set_label(m.entries[i], layout.labels[i]);
      m.entries[i].submenu = layout.submenus[i] ? layout.submenus[i] : -1;
      m.count = i + 1;
    }
    // After the reset marked is back at its default, so plot_menu_mark applies start_mark afresh,
    // and relabel is forced either way.
    m.relabel = 1;
    plot_menu_mark(layout.id, layout.start_mark);
  }
  plot_menus_sync();
}

// entry is 1-based, with 0 clearing the mark and count the highest allowed. The old marked entry
// gets its plain text back before the new one is marked, so at most one entry shows marked. A
// PMARK_NONE menu never marks.
void plot_menu_mark(int menu, int entry) {
  if (menu < 0 || menu >= PMENU_COUNT) return;
  PlotMenu &m = g_plot_window.menus.menus[menu];
  if (m.style == PMARK_NONE || entry < 0 || entry > m.count) return;
  if (m.marked == entry) return;
  if (m.marked > 0) {
    PlotMenuEntry &old = m.entries[m.marked - 1];
    copy_label(old.shown, old.label);
  }
  m.marked = entry;
  if (entry > 0) marked_label(m, m.entries[entry - 1], m.entries[entry - 1].shown);
  m.relabel = 1;
}

// Returns "" for any menu or entry out of range, so callers never read past count.
const char *plot_menu_shown(int menu, int entry) {
  if (menu < 0 || menu >= PMENU_COUNT) return "";
  const PlotMenu &m = g_plot_window.menus.menus[menu];
  if (entry < 1 || entry > m.count) return "";
  return m.entries[entry - 1].shown;
}

void plot_menus_sync() {
  const PlotState &plot = g_plot_window.plot;
  // The mouse mode goes back to Position after a zoom.
  PlotMenu &main = g_plot_window.menus.menus[PMENU_MAIN];
  // plot.mouse_mode doubles as the 1-based entry: modes 1..3 match Position, Zoom in and Zoom out,
  // as plot_menu_choose sets them.
  plot_menu_mark(PMENU_MAIN, plot.mouse_mode);
  (void)main;
  // Entry 1 for a plain transform, 3 for a Kaiser window, and 2 for any other windowed one.
  plot_menu_mark(PMENU_TRANSFORM,
                 g_transform.kind == TRANSFORM_PLAIN ? 1 : g_transform.window == WINDOW_KAISER ? 3 : 2);
  // k weight and Rmax as the settings of a session before may have left
  // them (Rmax 6.1, the start, shows as 6).
  plot_menu_mark(PMENU_KWEIGHT, g_exafs.kweight[1] + 1);
  static const float rmax_values[] = {4, 5, 6, 7, 8, 9, 10, 15};
  int rmax_entry = 0;
  // An Rmax matching none of the values leaves entry 0, which clears the mark; kDefaultRmax also
  // maps to entry 3.
  for (int i = 0; i < 8; i++)
    if (g_exafs.rmax == rmax_values[i] || (i == 2 && g_exafs.rmax == kDefaultRmax)) rmax_entry = i + 1;
  plot_menu_mark(PMENU_RMAX, rmax_entry);
  PlotMenu &t = g_plot_window.menus.menus[PMENU_TRANSFORM];
  const char *parts = plot.show_parts ? "Hide Re and Im" : "Show Re and Im";
  // Entry 6 (index 5) swaps its text with show_parts; relabel is set only when the text actually
  // differs.
  if (strcmp(t.entries[5].label, parts) != 0) {
    set_label(t.entries[5], parts);
    t.relabel = 1;
  }
  // Runs: one entry per kept fit, newest last.
  PlotMenu &r = g_plot_window.menus.menus[PMENU_RUNS];
  char label[kPlotMenuLabelMax];
  // With no kept fits one placeholder entry remains, so count is at least 1.
  int count = plot.run_count > 0 ? plot.run_count : 1;
  // A change in count rewrites every entry; otherwise only entries whose text differs are
  // rewritten.
  bool changed = count != r.count;
  for (int i = 0; i < count; i++) {
    if (plot.run_count > 0)
      plot_run_label(plot, i, label, sizeof label);
    else
      snprintf(label, sizeof label, "%s", "(no fits yet)");
    if (changed || strcmp(r.entries[i].label, label) != 0) {
      set_label(r.entries[i], label);
      r.entries[i].submenu = -1;
      changed = true;
    }
  }
  r.count = count;
  if (changed) r.relabel = 1;
}

PlotMenuResult plot_menu_choose(int menu, int entry) {
  PlotState &plot = g_plot_window.plot;
  // Defaults to redisplay. PACT_NONE comes back for a menu or entry out of range and for an entry
  // that opens a submenu.
  PlotMenuResult res{PACT_REDISPLAY, 0};
  if (menu < 0 || menu >= PMENU_COUNT) return PlotMenuResult{PACT_NONE, 0};
  const PlotMenu &m = g_plot_window.menus.menus[menu];
  if (entry < 1 || entry > m.count || m.entries[entry - 1].submenu >= 0)
    return PlotMenuResult{PACT_NONE, 0};
  switch (menu) {
  case PMENU_MAIN:
    // Only entries 1..3 are commands here, since the rest of the main menu opens submenus and was
    // refused above. clear_pick_status reports whether the mouse mode really changed.
    if (entry <= 3) {
      PlotMouseMode before = plot.mouse_mode;
      plot_set_mouse_mode(plot, static_cast<PlotMouseMode>(entry));
      plot_menu_mark(PMENU_MAIN, entry);
      res.clear_pick_status = before != plot.mouse_mode;
    }
    break;
  case PMENU_SCALE: plot_scale_entry(plot, entry); break;
  case PMENU_DATA:
    // Data and plot-mode entries are their enum value plus one; background entries map to the enum
    // directly.
    plot_set_data_mode(plot, static_cast<PlotDataMode>(entry - 1));
    plot_menu_mark(menu, entry);
    break;
  case PMENU_PLOT:
    plot_set_plot_mode(plot, static_cast<PlotMode>(entry - 1));
    plot_menu_mark(menu, entry);
    break;
  case PMENU_KWEIGHT:
    plot_set_kweight(plot, entry - 1);
    plot_menu_mark(menu, entry);
    // k weight, Rmax and the transform kind are written to the settings file at once.
    plot_settings_save(g_plot_window.settings_path);
    break;
  case PMENU_RMAX: {
    // The same values plot_menus_sync marks by; entry n sets values[n - 1], so entry 8 sets 15.
    static const float values[] = {4, 5, 6, 7, 8, 9, 10, 15};
    plot_set_rmax(plot, values[entry - 1]);
    plot_menu_mark(menu, entry);
    plot_settings_save(g_plot_window.settings_path);
    break;
  }
  case PMENU_BACKGROUND:
    plot_set_background(plot, static_cast<PlotBackground>(entry));
    plot_menu_mark(menu, entry);
    break;
  case PMENU_TRANSFORM:
    if (entry <= 3) {
      // Entry 1 keeps the current window type and k range, changing only the kind; entries 2 and 3
      // pick the window.
      int kind = entry == 1 ? TRANSFORM_PLAIN : TRANSFORM_WINDOWED;
      int window = entry == 3 ? WINDOW_KAISER : entry == 2 ? WINDOW_HANNING : g_transform.window;
      plot_set_transform(plot, kind, window, g_transform.kmin, g_transform.kmax, g_transform.dk);
      plot_settings_save(g_plot_window.settings_path);
    } else if (entry == 5) {
      res.action = PACT_WINDOW_DIALOG;
    } else if (entry == 6) {
      plot_set_show_parts(plot, !plot.show_parts);
    } else {
      res.action = PACT_NONE;
    }
    break;
  case PMENU_RUNS: plot_run_toggle(plot, entry - 1); break;
  case PMENU_EXPORT:
    res.action = PACT_FILE_REQUEST;
    if (entry == 1 || entry == 2) {
      // The size first, then the file.
      if (entry == 1 && !g_platform.png_save) return PlotMenuResult{PACT_NONE, 0};
      plot_export_begin(entry == 1 ? FILE_EXPORT_PNG : FILE_EXPORT_SVG);
      res.action = PACT_EXPORT_DIALOG;
    } else {
      // Curves have no size step: the chooser's answer writes at once, with errno cleared so
      // report_save can tell a system error from "no curve is shown".
      request_save(FILE_EXPORT_CURVES, [](const char *path) {
        errno = 0;
        report_save(path, plot_curves_export(g_plot_window.plot, path), "no curve is shown");
      });
    }
    break;
  case PMENU_REFINE:
    // Entries 1-3 refine in both spaces, in k or in R, and 5 stops. Entries 7-10 open the matching
    // RefineDialogKind only when refine_dialog_begin accepts it; otherwise the menu just
    // redisplays.
    if (entry <= 3) refine_pressed(entry == 1 ? REFINE_SPACE_BOTH : entry == 2 ? REFINE_SPACE_K : REFINE_SPACE_R);
    else if (entry == 5) refine_stop_pressed();
    res.action = PACT_REDISPLAY;
    if (entry >= 7 && entry <= 10 &&
        refine_dialog_begin(static_cast<RefineDialogKind>(entry - 7), &g_refine_dialog))
      res.action = PACT_REFINE_DIALOG;
    break;
  case PMENU_COLUMN:
    // As the structure window's INP and FEFF menus.
    switch (entry) {
    case 1: res.action = PACT_HEADER_DIALOG; break;
    case 3: request_save(FILE_SAVE_INP, nullptr), res.action = PACT_FILE_REQUEST; break;
    case 4:
      request_save(FILE_SAVE_FEFF_OUTPUT, nullptr), res.action = PACT_FILE_REQUEST;
      break;
    case 5:
      // EXAFS output goes through feff_chi_save_request rather than request_save.
      feff_chi_save_request();
      res.action = PACT_FILE_REQUEST;
      break;
    case 7:
      feff_stop();
      res.action = PACT_STOP_FEFF;
      break;
    default: res.action = PACT_NONE; break;
    }
    break;
  default: break;
  }
  // Every choice that reaches here re-syncs the marks and the Runs list before returning.
  plot_menus_sync();
  return res;
}

namespace {

// Shows text on the mode status line and asks for its redisplay straight away.
void say(const char *text) {
  status_set(STATUS_MODE, text, 1, 5);
  status_redisplay(STATUS_MODE);
}

} // namespace

void plot_exafs_feff() {
  // A run's chi file is plotted under the part of its folder path after the last slash, or the
  // whole folder when it has no slash.
  if (const char *chi = feff_result_chi()) {
    const char *folder = g_feff.outcome.folder;
    const char *base = strrchr(folder, '/');
    plot_exafs_pressed(g_plot_window.plot, g_feff.outcome.run, chi, base ? base + 1 : folder);
    return;
  }
  // No run yet this session: the chi.dat an earlier one left here, if any.
  if (!g_feff.running && g_feff.outcome.result == FEFF_RESULT_NONE && access("chi.dat", R_OK) == 0) {
    plot_exafs_pressed(g_plot_window.plot, 0, "chi.dat", "chi.dat");
    return;
  }
  char why[kStatusTextMax];
  feff_plot_refusal(why, sizeof why);
  say(why);
  // After a finished run without a chi file the refusal is shown, and that run's number still
  // reaches plot_exafs_pressed with no file.
  if (!g_feff.running && g_feff.outcome.result != FEFF_RESULT_NONE)
    plot_exafs_pressed(g_plot_window.plot, g_feff.outcome.run, nullptr, nullptr);
}

void exafs_install_actions() {
  // The path is kept in pending_data. Where the platform can ask for columns it does so, and
  // data_columns_dialog_check opens pending_data later; otherwise the file opens with the columns
  // last kept.
  chooser_set_action(kKindOpenData, [](const char *path) {
    snprintf(g_plot_window.menus.pending_data, sizeof g_plot_window.menus.pending_data, "%s", path);
    if (g_platform.ask_columns) {
      g_platform.ask_columns();
      return;
    }
    const DataColumns &c = g_plot_window.menus.columns;
    exafs_open(path, c.x, c.y, c.head, 0);
    after_load();
  });
  chooser_set_action(kKindOpenDataFit, [](const char *path) {
    exafs_fit_open(g_plot_window.plot, path);
    plot_menus_sync();
    after_load();
  });
  chooser_set_action(kKindSaveFit, [](const char *path) { fit_save(path); });
  chooser_set_action(kKindSaveDataFit, [](const char *path) {
    errno = 0;
    report_save(path, exafs_fit_save(g_plot_window.plot, path),
                "needs the data and a fit over a common k range");
  });
}

// ---------------------------------------------------------------------------
// "Window Range" dialog

const char *const kWindowDialogTitle = "Window Range (k in 1/A, R in A)";
const char *const kWindowDialogLabels[kWindowDialogFields] = {
    "k min", "k max (0 = end of data)", "dk", "R-factor R min", "R-factor R max"};
const char *const kWindowDialogDefaults[kWindowDialogFields] = {"2", "0", "1", "1", "3"};

// Five 80-byte slots in field order; a kmax of 0 or less shows as 0, the dialog's end-of-data
// value.
void plot_window_dialog_values(char values[kWindowDialogFields * 80]) {
  memset(values, 0, kWindowDialogFields * 80);
  snprintf(values, 80, "%g", g_transform.kmin);
  snprintf(values + 80, 80, "%g", g_transform.kmax > 0 ? g_transform.kmax : 0.0f);
  snprintf(values + 160, 80, "%g", g_transform.dk);
  snprintf(values + 240, 80, "%g", g_transform.rfit_min);
  snprintf(values + 320, 80, "%g", g_transform.rfit_max);
}

namespace {

// A whole field as a number (blanks around it allowed).
bool field_number(const char *text, float *out) {
  char *end;
  double v = strtod(text, &end);
  // No number at all fails. Trailing blanks are skipped, but any other trailing text fails, as
  // does a magnitude of 1e6 or more; NaN fails the range test too.
  if (end == text) return false;
  while (*end == ' ') end++;
  if (*end || !(v > -1e6 && v < 1e6)) return false;
  *out = float(v);
  return true;
}

} // namespace

int plot_window_dialog_check(int count, char (*values)[kFieldChars], int *errors) {
  if (count < kWindowDialogFields) return 0;
  float v[kWindowDialogFields] = {};
  int bad = 0;
  for (int i = 0; i < kWindowDialogFields; i++) {
    errors[i] = !field_number(values[i], &v[i]);
    bad += errors[i];
  }
  // Cross-checks run only on fields that parsed: k min at least 0, k max 0 or above k min, dk
  // above 0, R min at least 0, R max above R min. For example k min 3 and k max 2 flags only k
  // max.
  if (!errors[0] && v[0] < 0) errors[0] = 1, bad++;
  if (!errors[1] && v[1] != 0 && !errors[0] && v[1] <= v[0]) errors[1] = 1, bad++;
  if (!errors[1] && v[1] < 0) errors[1] = 1, bad++;
  if (!errors[2] && !(v[2] > 0)) errors[2] = 1, bad++;
  if (!errors[3] && v[3] < 0) errors[3] = 1, bad++;
  if (!errors[4] && !errors[3] && !(v[4] > v[3])) errors[4] = 1, bad++;
  // On success the R-factor range is set first, then the transform, which always becomes windowed
  // with the current window type; marks, the settings file and the plot follow.
  if (bad) return 1;
  plot_set_rfit(v[3], v[4]);
  plot_set_transform(g_plot_window.plot, TRANSFORM_WINDOWED, g_transform.window, v[0], v[1], v[2]);
  plot_menus_sync();
  plot_settings_save(g_plot_window.settings_path);
  after_load();
  return 0;
}

// ---------------------------------------------------------------------------
// The columns dialog of "Open EXAFS"

const char *const kColumnsDialogLabels[kColumnsDialogFields] = {"k column", "chi(k) column",
                                                                "Header lines to skip"};
const char *const kColumnsDialogDefaults[kColumnsDialogFields] = {"1", "2", "0"};

void data_columns_dialog_values(char *title, int title_size, char values[kColumnsDialogFields * 80]) {
  const char *name = strrchr(g_plot_window.menus.pending_data, '/');
  // Uses the part after the last slash, or the whole path when it has no slash or ends in one.
  name = name && name[1] ? name + 1 : g_plot_window.menus.pending_data;
  snprintf(title, size_t(title_size), "Columns of %s", name);
  memset(values, 0, kColumnsDialogFields * 80);
  const DataColumns &c = g_plot_window.menus.columns;
  snprintf(values, 80, "%d", c.x);
  snprintf(values + 80, 80, "%d", c.y);
  snprintf(values + 160, 80, "%d", c.head);
}

namespace {

// A whole field as a whole number in [low, high] (blanks around it allowed).
bool field_integer(const char *text, long low, long high, int *out) {
  char *end;
  // errno is cleared so that strtol's overflow is caught; the range test then keeps the value
  // within int.
  errno = 0;
  long v = strtol(text, &end, 10);
  if (end == text || errno) return false;
  while (*end == ' ') end++;
  if (*end || v < low || v > high) return false;
  *out = int(v);
  return true;
}

} // namespace

int data_columns_dialog_check(int count, char (*values)[kFieldChars], int *errors) {
  if (count < kColumnsDialogFields) return 0;
  // The kept columns are replaced only when all three fields pass, so a bad field leaves them as
  // they were.
  DataColumns c;
  errors[0] = !field_integer(values[0], 1, kColumnMax, &c.x);
  errors[1] = !field_integer(values[1], 1, kColumnMax, &c.y);
  errors[2] = !field_integer(values[2], 0, 1000000, &c.head);
  if (errors[0] || errors[1] || errors[2]) return 1;
  g_plot_window.menus.columns = c;
  // Opens the path that the open-data chooser answer stored in pending_data.
  exafs_open(g_plot_window.menus.pending_data, c.x, c.y, c.head, 0);
  after_load();
  return 0;
}
