// Feeds arbitrary bytes to the PDB reader as a file, then composes the
// FEFF input text of whatever model it made.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "files/inp.h"
#include "input_file.h"
#include "files/document.h"
#include "files/pdb.h"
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
  // The first byte chooses whether water is dropped.
  if (!pdb_read(path.c_str(), PdbReadOptions{size > 0 && (data[0] & 1) != 0}, g_document).ok) abort();
  for (int i = 0; i < g_model.bonds.count; i++) {
    const Bond &b = g_model.bonds.items[i];
    if (b.atom_a < 0 || b.atom_a >= g_model.atoms.count || b.atom_b < 0 || b.atom_b >= g_model.atoms.count ||
        b.atom_a == b.atom_b)
      abort();
  }
  inp_compose();
  return 0;
}
