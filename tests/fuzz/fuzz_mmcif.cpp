// Feeds arbitrary bytes to the mmCIF reader as a file: it reads them or
// refuses them with a reason, and whatever model it makes holds together
// (bonds between atoms of the model, groups and potentials that exist).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/inp.h"
#include "files/mmcif.h"
#include "input_file.h"
#include "model/elements.h"
#include "model/model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string &path = fuzz_structure_input(data, size);
  if (path.empty()) return 0;
  std::string why;
  // The first byte chooses whether water is dropped.
  int rc = mmcif_read(path.c_str(), size > 0 && (data[0] & 1), &why);
  if (rc != 0) {
    if (why.empty() || g_model.atoms.count != 0) abort();
    return 0;
  }
  for (int i = 0; i < g_model.bonds.count; i++) {
    const Bond &b = g_model.bonds.items[i];
    if (b.atom_a < 0 || b.atom_a >= g_model.atoms.count || b.atom_b < 0 || b.atom_b >= g_model.atoms.count ||
        b.atom_a == b.atom_b)
      abort();
  }
  for (int i = 0; i < g_model.atoms.count; i++) {
    const Atom &a = g_model.atoms.items[i];
    if (a.group < 0 || a.group >= g_model.groups.count || a.potential < 0 || a.potential >= g_model.potentials.count)
      abort();
  }
  return 0;
}
