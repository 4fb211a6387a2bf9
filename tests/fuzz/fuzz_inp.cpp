// Feeds arbitrary bytes to the FEFF input reader as a file, then composes
// the text of whatever model it made.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "files/inp.h"
#include "model/elements.h"
#include "model/model.h"
#include "shell/page.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static std::string path;
  if (path.empty()) {
    elements_load();
    char name[] = "/tmp/fuzz_inp_XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) return 0;
    close(fd);
    path = name;
    atexit([] { unlink(path.c_str()); });
  }
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return 0;
  fwrite(data, 1, size, f);
  fclose(f);

  model_reset();
  memset(&g_inp_header, 0, sizeof g_inp_header);
  page_free(kInpPage);
  inp_read(path.c_str());
  inp_compose();
  return 0;
}
