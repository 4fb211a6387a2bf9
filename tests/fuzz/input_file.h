// The readers take a path: each fuzz input is written to one scratch file,
// made on first use and removed at exit.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "files/inp.h"
#include "model/elements.h"
#include "model/model.h"

// Writes the input to the scratch file and returns its path ("" on failure).
inline const std::string &fuzz_input_file(const uint8_t *data, size_t size) {
  static std::string path;
  static const std::string none;
  if (path.empty()) {
    char name[] = "/tmp/velmora_fuzz_XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) return none;
    close(fd);
    path = name;
    atexit([] { unlink(path.c_str()); });
  }
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return none;
  fwrite(data, 1, size, f);
  fclose(f);
  return path;
}

// For the structure readers: loads the element table once, writes the
// input to the scratch file and empties the model and the FEFF header.
// Returns the file's path ("" on failure).
inline const std::string &fuzz_structure_input(const uint8_t *data, size_t size) {
  static bool loaded = false;
  if (!loaded) {
    elements_load();
    loaded = true;
  }
  const std::string &path = fuzz_input_file(data, size);
  if (!path.empty()) {
    model_reset();
    g_inp_header = InpHeader{};
  }
  return path;
}
