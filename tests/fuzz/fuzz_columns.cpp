// Feeds arbitrary bytes to the plot's column reader as a data file, with
// columns taken from the first byte, and derives the k-weighted curve and
// its transform at the highest k-weight: what the reader accepts is
// ascending k within range with finite chi, and nothing derived from it may
// be non-finite.
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "plot/exafs.h"
#include "plot/transform.h"
#include "input_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  int xcol = 1, ycol = 2, head = 0;
  if (size > 0) {
    xcol = 1 + (data[0] & 3);
    ycol = 1 + ((data[0] >> 2) & 3);
    head = (data[0] >> 4) & 3;
  }
  const std::string &path = fuzz_input_file(data, size);
  if (path.empty()) return 0;
  static float x[kSpectrumMax], y[kSpectrumMax];
  ColumnRead r = exafs_read_columns(path.c_str(), xcol, ycol, head, x, y);
  assert(r.text_lines >= 0 && r.bad_rows >= 0);
  if (r.failed) {
    assert(!r.reason.empty() && !exafs_read_message("f", r).empty());
    return 0;
  }
  assert(r.count >= 1 && r.count <= kSpectrumMax);
  for (int i = 0; i < r.count; i++) {
    assert(x[i] >= 0.0f && x[i] <= kDataKMax && std::isfinite(y[i]));
    assert(i == 0 || x[i] > x[i - 1]);
  }

  exafs_reset();
  g_exafs.kweight[0] = g_exafs.kweight[1] = 5;
  for (int kind : {TRANSFORM_PLAIN, TRANSFORM_WINDOWED}) {
    transform_set_kind(static_cast<TransformKind>(kind));
    int failed = exafs_load(path.c_str(), kRawData, xcol, ycol, head);
    assert(!failed);
    for (int c : {2, 3}) {
      const Spectrum &s = g_exafs.curves[c];
      for (int i = 0; i < s.count; i++) assert(std::isfinite(s.x[i]) && std::isfinite(s.y[i]));
    }
  }
  return 0;
}
