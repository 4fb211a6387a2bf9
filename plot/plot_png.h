// PNG files of an RGB picture (the plot window's drawing area), written
// with libpng through a file beside the target and a rename.
#pragma once

// rgb: width * height pixels of 3 bytes, rows from the bottom (as OpenGL
// reads them). Returns 1 when failed, 0 when written.
int png_write_rgb(const char *path, const unsigned char *rgb, int width, int height);
