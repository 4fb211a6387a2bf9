// The plot exported at the size the user chooses: the size's limits and
// check, the SVG at that size, and the plan by which the window layer
// draws a PNG of any size in pieces of its own drawing area and puts them
// together. The drawing keeps the window's proportions of text to plot only
// up to kPlotLargeWidth (plot/canvas.h); a larger picture gets larger text.
#pragma once

#include <vector>

struct PlotState;

// Width and height of an export, pixels.
constexpr int kExportMinPixels = 200;
constexpr int kExportMaxPixels = 8000;
// A figure for print (the size dialog's "Default").
constexpr int kExportPaperWidth = 1600;
constexpr int kExportPaperHeight = 1000;

// A whole number of pixels from kExportMinPixels to kExportMaxPixels, blanks
// around it allowed; false for anything else (a fraction, an exponent, a
// word, nothing).
bool export_size_parse(const char *text, int *pixels);

// "Save Plot as SVG" at width x height pixels: the picture laid out for
// that size (plot_projection), written through the shared painter. The
// window's own layout is kept. 1 = failed (errno 0: nothing to draw).
int plot_svg_export(const PlotState &plot, const char *path, int width, int height);

// One piece of a picture, pixels from its bottom-left corner.
struct ExportTile {
  int x, y, w, h;
};
// The pieces of at most tile_w x tile_h that cover a width x height
// picture, row by row from the bottom; none for a size of zero or less.
std::vector<ExportTile> export_tiles(int width, int height, int tile_w, int tile_h);
// Copies a piece's pixels (RGB, rows from the bottom, tile.w per row) to
// its place in the picture (RGB, rows from the bottom, width per row).
void export_tile_place(unsigned char *picture, int width, const ExportTile &tile, const unsigned char *rgb);
