// Feeds arbitrary bytes to the FEFF input reader as a file, then composes
// the text of whatever model it made.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "files/document.h"
#include "files/inp.h"
#include "input_file.h"
#include "model/elements.h"
#include "model/model.h"
#include "shell/column_drag.h"
#include "shell/page_view.h"
#include "text/font_metrics.h"
#include "text/page.h"
#include "text/status.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string &path = fuzz_structure_input(data, size);
  if (path.empty()) return 0;
  page_free(kInpPage);
  inp_read(path.c_str(), g_document);
  inp_compose();
  return 0;
}
