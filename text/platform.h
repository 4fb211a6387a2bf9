// What the window layer does for the code below it: redraws, the windows the
// dialog toolkit makes, the forms it shows, the plot window's pixels. One
// record of functions, filled once at start-up by the window program
// (platform_install in gl/); each is null where no window exists (the batch
// program, and the tests, which put in their own), and callers then skip it.
// The code that needs no window reaches the toolkit through this alone.
#pragma once

#include "text/field.h"

struct FeffOutcome;

struct Platform {
  // Redraws: one window (without changing the current one), one panel, the
  // structure window, the plot window and its panels.
  void (*post_redisplay)(int window) = nullptr;
  void (*post_panel)(int panel) = nullptr;
  void (*redisplay_structure)() = nullptr;
  void (*redisplay_plot)() = nullptr;
  // Windows the dialog toolkit makes, moves and sizes.
  void (*destroy_window)(int window) = nullptr;
  void (*move_window)(int window, int x, int y) = nullptr;
  void (*resize_window)(int window, int width, int height) = nullptr;
  // The structure window: the end of every redraw; panels and an open
  // dialog placed again after a reshape; camera and text columns fitted to
  // the model as start-up does (after the model was replaced or cut).
  void (*structure_drawn)() = nullptr;
  void (*after_layout)() = nullptr;
  void (*fit_to_model)() = nullptr;
  // Makes the subwindow of the dialog dialog_prepare has just filled in
  // (shell/dialog.h); 1 when it was made.
  int (*show_dialog)() = nullptr;
  // The plot window: asks the columns of the data file chosen (null: it is
  // read at once with the remembered ones); writes the drawing area as a
  // PNG of width x height (0 x 0: the window's size), 1 when failed; hears
  // the end of every FEFF run (after the run's status line is set) and
  // drops a fit that is not that run's.
  void (*ask_columns)() = nullptr;
  int (*png_save)(const char *path, int width, int height) = nullptr;
  void (*feff_ended)(const FeffOutcome *outcome) = nullptr;
};

extern Platform g_platform;
