/*
 * Drives the plot window's picture export in a fixed order. plot_export_begin stores the chosen
 * format in g_plot_window.export_size. plot_export_dialog_values then builds the size dialog from
 * that format and from the canvas drawing area, clamped to the export limits.
 * plot_export_dialog_check parses the two fields, keeps the size and hands plot_export_write to
 * the chooser for the format's file kind. plot_export_write draws the file at the kept size, so
 * each step reads what the one before it stored.
 */
#include "shell/plot_export_dialog.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "plot/canvas.h"
#include "plot/plot_export.h"
#include "text/field_reason.h"
#include "text/platform.h"
#include "shell/plot_window_state.h"
#include "text/status.h"

const char *const kExportSizeLabels[kExportSizeFields] = {"Width (pixels)", "Height (pixels)"};
const char *const kExportSizeDefaults[kExportSizeFields] = {"1600", "1000"};
// The defaults are written as text, so this ties them to the paper-size constants at compile time.
static_assert(kExportPaperWidth == 1600 && kExportPaperHeight == 1000, "the defaults' texts");

namespace {

// Clamps to [kExportMinPixels, kExportMaxPixels]; a drawing area of 0 pixels starts the field at
// the minimum.
int within_limits(int pixels) {
  return pixels < kExportMinPixels ? kExportMinPixels : pixels > kExportMaxPixels ? kExportMaxPixels : pixels;
}

} // namespace

void plot_export_begin(FileAction format) { g_plot_window.export_size.format = format; }

void plot_export_dialog_values(char *title, int title_size, char values[kExportSizeFields * 80]) {
  const PlotExport &e = g_plot_window.export_size;
  snprintf(title, size_t(title_size), "Size of the %s (Default: paper, %d x %d)",
           e.format == FILE_EXPORT_SVG ? "SVG" : "PNG", kExportPaperWidth, kExportPaperHeight);
  memset(values, 0, kExportSizeFields * 80);
  const CanvasLayout &l = g_canvas.layout;
  snprintf(values, 80, "%d", within_limits(l.aw));
  snprintf(values + 80, 80, "%d", within_limits(l.ah));
}

int plot_export_dialog_check(int count, char (*values)[kFieldChars], int *errors) {
  if (count < kExportSizeFields) return 0;
  int size[kExportSizeFields] = {};
  const char *names[kExportSizeFields] = {"width", "height"};
  int bad = 0;
  for (int i = 0; i < kExportSizeFields; i++) {
    errors[i] = !export_size_parse(values[i], &size[i]);
    if (!errors[i]) continue;
    char reason[kFieldChars];
    snprintf(reason, sizeof reason, "%s: a whole number, %d to %d", names[i], kExportMinPixels,
             kExportMaxPixels);
    field_reason_set(i, reason);
    bad++;
  }
  // Any bad field returns here before the kept size changes, so the chooser is only asked for once
  // both values have parsed.
  if (bad) return 1;
  g_plot_window.export_size.width = size[0];
  g_plot_window.export_size.height = size[1];
  const FileRequest &r = kFileRequests[g_plot_window.export_size.format];
  chooser_set_action(r.kind, plot_export_write);
  file_request(r.kind, r.word);
  return 0;
}

void plot_export_write(const char *path) {
  const PlotExport &e = g_plot_window.export_size;
  // errno is cleared so that a failure with errno still 0 is reported as a refusal with `nothing`
  // rather than as a system error.
  errno = 0;
  int failed = 1;
  const char *nothing = "nothing to draw";
  if (e.format == FILE_EXPORT_SVG) {
    failed = plot_svg_export(g_plot_window.plot, path, e.width, e.height);
  } else if (g_platform.png_save) {
    failed = g_platform.png_save(path, e.width, e.height);
    // With png_save present, a refusal is put down to the plot window not being open.
    nothing = "the plot window is not open";
  } else {
    nothing = "the plot window is not open";
  }
  if (!failed) return;
  if (errno) status_save_failed(path);
  else status_save_refused(path, nothing);
}
