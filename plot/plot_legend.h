// What the plot says about its curves: their colours under each
// background, the legend that names each drawn curve in its colour (the
// data file, "FEFF run N" for each run, the residual) and where the legend
// goes, and the shading of the ranges the R-factors are taken over (the
// transform's k window on the k panel, the R fit range on the R panel).
// Everything is in canvas units under the current layout (plot/canvas.h);
// the painter draws it through plot_paint.
#pragma once

#include "plot/plot_window.h"

// ---- colours ----
// Colour of a group's curves (GROUP_FIT, GROUP_DATA, GROUP_RESIDUAL) under
// background: every curve colour stands out from the
// background by a contrast ratio of at least kCurveContrastMin, and the
// colours of the groups and earlier runs differ from one another.
void plot_group_rgb(PlotBackground background, int group, float rgb[3]);
// The colour of earlier run number slot (0 .. kPlotRunMax - 1 cycle).
void plot_run_slot_rgb(PlotBackground background, int slot, float rgb[3]);
constexpr double kCurveContrastMin = 4.5;
// Fill of the shaded ranges and the line along their edge.
void plot_shade_rgb(PlotBackground background, float fill[3], float edge[3]);

// ---- legend ----
constexpr int kLegendLabelMax = 40;
constexpr int kLegendMax = kPlotCurveRefMax;
struct PlotLegendEntry {
  char label[kLegendLabelMax];
  float rgb[3];
};
// One entry per curve drawn in the shown panels, in this order: the data
// (its file name), the fit (its FEFF run, "FEFF run N", or its file),
// earlier runs as kept, the residual, the transform's parts.
int plot_legend_entries(const PlotState &plot, PlotLegendEntry *out);
// The legend's name for a kept fit: "FEFF run N" with N from its run
// folder "NAME.feff-run-N" (else its run number), a fit read from a file
// by the file's name.
void plot_run_legend_name(const PlotRun &run, char *out, int size);

enum LegendCorner { LEGEND_TOP_RIGHT = 0, LEGEND_TOP_LEFT = 1, LEGEND_BOTTOM_RIGHT = 2,
                    LEGEND_BOTTOM_LEFT = 3 };
struct PlotLegendBox {
  int panel;            // PANEL_K or PANEL_R
  LegendCorner corner;
  double x0, y0, x1, y1; // canvas units
  int covered;          // curve points under the box
  double line;          // height of one entry, canvas units
};
// Where the legend of entries e[0 .. n - 1] goes: inside a corner of a
// shown panel, the one whose box covers the fewest curve points (ties: the
// R panel before the k panel, top before bottom, right before left).
// Returns 0 when there is nothing to show.
int plot_legend_place(const PlotState &plot, const PlotLegendEntry *e, int n, PlotLegendBox *box);
void plot_legend_paint(const PlotState &plot, const PlotPainter &p);

// ---- shaded ranges ----
constexpr int kShadeMax = 256;
// The shaded range of a panel in canvas units under the panel's current
// range: its outline as points (x ascending, top between 0 and 1000) to be
// filled down to canvas y 0. The k panel: the windowed transform's window
// (its value 1 at the top of the plot area) from kmin - dk/2 to
// kmax + dk/2; nothing for the plain transform, which has no window. The R
// panel: the R fit range, full height. Cut to the panel's x range; returns
// the number of points (0: nothing to shade).
int plot_shade_outline(int panel, float *x, float *top, int max);
void plot_shade_paint(const PlotState &plot, const PlotPainter &p, int panel);
