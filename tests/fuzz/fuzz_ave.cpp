// Feeds arbitrary bytes to the .AVE record reader as a file, then
// interpolates every value column of what it read at its own abscissas and
// at points between and beyond them: nothing may read outside the rows,
// whatever the abscissas (unsorted, repeated, infinite, NaN).
#include <cassert>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "tools/spectsum/ave_file.cpp"
#include "tools/spectsum/interpolate.cpp"

namespace {
std::string path;
void remove_scratch_file() { unlink(path.c_str()); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (path.empty()) {
    char name[] = "/tmp/fuzz_ave_XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) std::abort();
    close(fd);
    path = name;
    std::atexit(remove_scratch_file);
  }
  FILE *file = std::fopen(path.c_str(), "wb");
  if (!file) std::abort();
  if (size) std::fwrite(data, 1, size, file);
  std::fclose(file);

  AveData ave;
  std::string error;
  if (!ave_read(path, ave, error)) {
    assert(!error.empty());
    return 0;
  }
  assert(ave.rows <= kAveMaxRows);
  if (ave.rows == 0) return 0;
  const float *xs = ave.column[0].data();
  int usable = rows_without_repeated_end(xs, ave.rows);
  assert(usable >= 1 && usable <= ave.rows);
  float sink = 0;
  for (int j = 1; j < kAveColumns; j++) {
    for (int k = 0; k < ave.rows; k++) {
      sink += interpolate(xs, ave.column[j].data(), usable, xs[k]);
      sink += interpolate(xs, ave.column[j].data(), usable, xs[k] + 0.5f);
      sink += interpolate(xs, ave.column[j].data(), usable, -xs[k]);
    }
  }
  volatile float keep = sink;
  (void)keep;
  return 0;
}
