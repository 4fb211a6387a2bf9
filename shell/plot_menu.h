// Pop-up menus of the plot window: a table of menus, each with its entry
// labels as shown now (a radio-style menu shows its choice in capitals, the
// number menus "k weight" and "FT Rmax" as "* 3 *"), and the commands the
// entries run on the plot state. The window layer creates the toolkit's
// menus from this table and copies relabelled menus back to the toolkit
// when no menu is open.
#pragma once

#include "plot/plot_window.h"
#include "shell/dialog.h"

enum PlotMenuId {
  PMENU_MAIN = 0,
  PMENU_SCALE,
  PMENU_DATA,
  PMENU_PLOT,
  PMENU_KWEIGHT,
  PMENU_RMAX,
  PMENU_BACKGROUND,
  PMENU_TRANSFORM,
  PMENU_RUNS,
  PMENU_EXPORT,
  PMENU_COLUMN, // right button on the FEFF output column
  PMENU_REFINE, // "Refine in k and R", "Refine in k", "Refine in R", "Stop Refine", then the settings
                // dialogs: "Parameter Bounds...", "Global Parameters...", "Run Pool Size...", "Remove Parameter..."
  PMENU_COUNT
};

// How a menu shows its current choice.
enum PlotMarkStyle { PMARK_NONE = 0, PMARK_CAPITALS = 1, PMARK_STARS = 2 };

constexpr int kPlotMenuEntryMax = 13;
constexpr int kPlotMenuLabelMax = 64;

struct PlotMenuEntry {
  char label[kPlotMenuLabelMax]; // plain label
  char shown[kPlotMenuLabelMax]; // as shown now
  int submenu;                   // PlotMenuId it opens, -1 for a command
};

struct PlotMenu {
  int count;
  PlotMarkStyle style;
  int marked; // entry (1-based) marked now, 0 = none
  int glut_id;
  int relabel; // shown labels or entries changed since the toolkit saw them
  PlotMenuEntry entries[kPlotMenuEntryMax];
};

// The columns "Open EXAFS" reads: the command line's -xcol, -ycol and -head
// at start-up, then what the user last chose in the columns dialog.
struct DataColumns {
  int x = 1, y = 2, head = 0;
};

struct PlotMenus {
  PlotMenu menus[PMENU_COUNT];
  DataColumns columns;
  char pending_data[4096] = {}; // the chosen data file while its columns are asked
  // The columns dialog for pending_data and the PNG of the drawing area
  // come from the window layer (g_platform.ask_columns, png_save).
};

// Fills every menu with its labels and start marks.
void plot_menus_init();
// Marks entry (1-based, 0 = none) of a menu in its style; the entry marked
// before gets its plain label back.
void plot_menu_mark(int menu, int entry);
// The marks and the dynamic menus (Runs, the Re/Im entry) from the plot state.
void plot_menus_sync();
const char *plot_menu_shown(int menu, int entry);

// What a menu command leaves to the window layer.
enum PlotMenuAction {
  PACT_NONE = 0,
  PACT_REDISPLAY,       // the plot window and its bars
  PACT_HEADER_DIALOG,   // "Edit FEFF Header"
  PACT_WINDOW_DIALOG,   // the kmin, kmax, dk dialog of the windowed transform
  PACT_STOP_FEFF,
  PACT_FILE_REQUEST,    // a file dialog was asked for
  PACT_EXPORT_DIALOG,   // the size of a PNG or SVG export (shell/plot_export_dialog.h)
  PACT_REFINE_DIALOG,   // a setting of the refinement (shell/refine_dialogs.h: g_refine_dialog)
};
struct PlotMenuResult {
  PlotMenuAction action;
  int clear_pick_status; // the mouse mode changed: redisplay every panel
};
// Runs entry (1-based) of a menu.
PlotMenuResult plot_menu_choose(int menu, int entry);

// "Plot EXAFS": the chi.dat of this window's last FEFF run, which ended well
// (with no run yet, one an earlier session left in the current folder);
// otherwise says why on status line 1 and, after a failed or stopped run,
// empties the fit.
void plot_exafs_feff();

// The file chooser's answers for the EXAFS kinds: "Open EXAFS" (measured
// data, columns 1 and 2), "Open EXAFS and Fit", "Save Fit" and "Save EXAFS
// and Fit"; each redisplays the plot window through redisplay (may be null).
void exafs_install_actions();

// The "Window Range" dialog of the windowed transform: kmin, kmax (0 = the
// data's last k) and dk, in 1/Angstrom, and the R range of the R-factor in
// R, in Angstrom.
constexpr int kWindowDialogFields = 5;
extern const char *const kWindowDialogTitle;
extern const char *const kWindowDialogLabels[kWindowDialogFields];
extern const char *const kWindowDialogDefaults[kWindowDialogFields];
// Width of the dialog in characters, as the toolkit takes it.
constexpr int kWindowDialogChars = 40;
// The fields' present values, 80 characters each, as the dialog takes them.
void plot_window_dialog_values(char values[kWindowDialogFields * 80]);
// "OK": flags unreadable or impossible values (kmin below 0, kmax not above
// kmin, dk not above 0, R min below 0, R max not above R min) and keeps the
// dialog open; otherwise switches to the windowed transform with these
// values (the Hanning window unless Kaiser-Bessel is chosen), sets the
// R-factor's R range, keeps them for the next start and redisplays.
int plot_window_dialog_check(int count, char (*values)[kFieldChars], int *errors);

// The columns dialog that follows the choice of a data file in "Open
// EXAFS": k column, chi(k) column and header lines, starting from the
// remembered ones.
constexpr int kColumnsDialogFields = 3;
constexpr int kColumnsDialogChars = 32;
extern const char *const kColumnsDialogLabels[kColumnsDialogFields];
extern const char *const kColumnsDialogDefaults[kColumnsDialogFields];
// The dialog's title for pending_data and its starting values (80 bytes each).
void data_columns_dialog_values(char *title, int title_size, char values[kColumnsDialogFields * 80]);
// OK: marks fields that are not whole numbers in range (columns 1..100,
// header lines 0..1,000,000) and returns 1; else remembers the columns,
// loads pending_data with them and returns 0.
int data_columns_dialog_check(int count, char (*values)[kFieldChars], int *errors);
