/*
 * Writes a bottom-up RGB pixel buffer to a PNG file with libpng. png_write_rgb rejects bad
 * arguments and wraps the buffer, width and height in a Picture. It passes write_picture and that
 * Picture to file_replace, which calls write_picture with an open FILE. write_picture unpacks the
 * Picture and calls write_png, turning its true or false into 0 or -1. write_png writes 8-bit RGB
 * rows in reverse buffer order, so the bottom-up input comes out top-first.
 */
#include "plot/plot_png.h"

#include <csetjmp>
#include <cstdio>
#include <png.h>

#include "base/file_replace.h"

namespace {

// libpng reports errors by longjmp; everything it touches is plain data.
bool write_png(FILE *f, const unsigned char *rgb, int width, int height) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  // Any libpng error after this point jumps back here, so both structs are freed and false is
  // returned; the setjmp must come before the first libpng call that can fail.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // PNG rows run from the top.
  for (int row = height - 1; row >= 0; row--)
    png_write_row(png, const_cast<png_bytep>(rgb + size_t(row) * size_t(width) * 3));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

} // namespace

namespace {

struct Picture {
  const unsigned char *rgb;
  int width, height;
};

int write_picture(FILE *f, void *context) {
  const Picture *p = static_cast<const Picture *>(context);
  return write_png(f, p->rgb, p->width, p->height) ? 0 : -1;
}

} // namespace

int png_write_rgb(const char *path, const unsigned char *rgb, int width, int height) {
  // Bad arguments return 1 before file_replace runs, so no file is created or replaced.
  if (!path || !*path || !rgb || width <= 0 || height <= 0) return 1;
  Picture picture{rgb, width, height};
  return file_replace(path, write_picture, &picture, kReplaceDefault) == 0 ? 0 : 1;
}
