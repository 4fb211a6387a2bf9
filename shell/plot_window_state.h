// The plot window's state in one value: what it shows (panels, ranges,
// curve groups, kept fits: plot/plot_window.h), its menus and their marks,
// the size of the next export, where its settings are kept, its layout
// record, whether it lies over the structure window and its window id.
// g_plot_window is the window's only global; the layers below take its
// parts as parameters.
#pragma once

#include <string>

#include "plot/plot_window.h"
#include "shell/plot_export_dialog.h"
#include "shell/plot_menu.h"
#include "view/view_record.h"

struct PlotWindow {
  PlotState plot;
  PlotMenus menus;
  PlotExport export_size;
  // The settings file that choices are saved to (plot/plot_settings.h); ""
  // until the window opens, so that tests and batch runs never write the
  // user's file.
  std::string settings_path;
  ViewRecord record{};
  int window = 0;      // the toolkit's id; 0 while the window does not exist
  bool covers = false; // lies over the structure window (a small screen)
  bool pushed = false; // pushed behind the other windows after its first display
  bool menu_open = false; // a toolkit menu is open: relabelling waits for it to close
};

extern PlotWindow g_plot_window;
