// "Save Plot as PNG" and "Save Plot as SVG" of the plot window's Export
// menu: a dialog asks for the picture's width and height in pixels
// (starting at the drawing area's size; "Default" gives a figure for print,
// kExportPaperWidth x kExportPaperHeight), then the file chooser for the
// file, which is written at that size. A failure says "Cannot save NAME:
// reason" on status line 1.
#pragma once

#include "shell/file_requests.h"
#include "text/field.h"

constexpr int kExportSizeFields = 2;
constexpr int kExportSizeChars = 24;
extern const char *const kExportSizeLabels[kExportSizeFields];
extern const char *const kExportSizeDefaults[kExportSizeFields];

struct PlotExport {
  FileAction format = FILE_EXPORT_PNG; // FILE_EXPORT_PNG or FILE_EXPORT_SVG
  int width = 0, height = 0;           // the size of the last OK
};

// The export chosen from the menu; the size dialog comes next.
void plot_export_begin(FileAction format);
// The dialog's title ("Size of the PNG (Default: paper, 1600 x 1000)") and
// its starting values (80 bytes each): the drawing area's size, within the
// limits.
void plot_export_dialog_values(char *title, int title_size, char values[kExportSizeFields * 80]);
// OK: flags a field that is not a whole number of pixels in the limits,
// with the reason naming it, and returns 1; else keeps the size, asks the
// chooser for the file and returns 0.
int plot_export_dialog_check(int count, char (*values)[kFieldChars], int *errors);
// The chooser's answer: the picture at the kept size written to path.
void plot_export_write(const char *path);
