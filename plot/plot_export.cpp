/*
 * Parses an export size, writes the SVG at a chosen pixel size, and plans and assembles a PNG
 * drawn in tiles. For the SVG, the shared g_canvas is laid out for the export size and then put
 * back, so the window keeps its own layout. export_tiles splits the picture into tiles in
 * bottom-up row order. export_tile_place then copies each tile's pixels into the full RGB buffer,
 * using the same coordinates.
 */
#include "plot/plot_export.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "plot/canvas.h"
#include "plot/plot_window.h"

bool export_size_parse(const char *text, int *pixels) {
  if (!text) return false;
  while (*text == ' ') text++;
  // Requiring a digit first rejects a sign that strtol would accept, so "-300" and "+300" both
  // fail.
  if (!(*text >= '0' && *text <= '9')) return false;
  char *end;
  errno = 0;
  long v = strtol(text, &end, 10);
  if (errno) return false;
  while (*end == ' ') end++;
  // Anything left after the number and its trailing blanks fails, so "1600.5" and "2e3" are
  // refused while "  1600  " gives 1600.
  if (*end || v < kExportMinPixels || v > kExportMaxPixels) return false;
  *pixels = int(v);
  return true;
}

int plot_svg_export(const PlotState &plot, const char *path, int width, int height) {
  if (width < 1 || height < 1) {
    errno = EINVAL;
    return 1;
  }
  // The whole canvas is saved because plot_projection overwrites its layout for the export size.
  // It is restored before returning.
  PlotCanvas window = g_canvas;
  plot_projection(width, height);
  int failed = plot_svg_save(plot, path);
  // The save's errno is kept across the restore, so the caller sees why the save failed.
  int err = errno;
  g_canvas = window;
  errno = err;
  return failed;
}

std::vector<ExportTile> export_tiles(int width, int height, int tile_w, int tile_h) {
  std::vector<ExportTile> tiles;
  if (width <= 0 || height <= 0 || tile_w <= 0 || tile_h <= 0) return tiles;
  // The last column and row are clipped. Example: 1000 x 700 in 512 x 512 tiles gives
  // (0,0,512,512), (512,0,488,512), (0,512,512,188) and (512,512,488,188).
  for (int y = 0; y < height; y += tile_h)
    for (int x = 0; x < width; x += tile_w)
      tiles.push_back(ExportTile{x, y, tile_w < width - x ? tile_w : width - x,
                                 tile_h < height - y ? tile_h : height - y});
  return tiles;
}

void export_tile_place(unsigned char *picture, int width, const ExportTile &tile, const unsigned char *rgb) {
  for (int row = 0; row < tile.h; row++)
    memcpy(picture + (size_t(tile.y + row) * size_t(width) + size_t(tile.x)) * 3,
           rgb + size_t(row) * size_t(tile.w) * 3, size_t(tile.w) * 3);
}
