// Feeds arbitrary bytes to the mmCIF reader as a file: it reads them or
// refuses them with a reason, and whatever model it makes holds together
// (bonds between atoms of the model, groups and potentials that exist).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/document.h"
#include "files/inp.h"
#include "files/mmcif.h"
#include "input_file.h"
#include "model/elements.h"
#include "model/model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string &path = fuzz_structure_input(data, size);
  if (path.empty()) return 0;
  Document doc;
  const ModelTables &m = doc.model;
  // The first byte chooses whether water is dropped.
  FileResult read = mmcif_read(path.c_str(), MmcifReadOptions{size > 0 && (data[0] & 1)}, doc);
  if (!read.ok) {
    if (read.reason.empty() || m.atoms.count != 0) abort();
    return 0;
  }
  for (int i = 0; i < m.bonds.count; i++) {
    const Bond &b = m.bonds.items[i];
    if (b.atom_a < 0 || b.atom_a >= m.atoms.count || b.atom_b < 0 || b.atom_b >= m.atoms.count ||
        b.atom_a == b.atom_b)
      abort();
  }
  for (int i = 0; i < m.atoms.count; i++) {
    const Atom &a = m.atoms.items[i];
    if (a.group < 0 || a.group >= m.groups.count || a.potential < 0 || a.potential >= m.potentials.count)
      abort();
  }
  model_reset(doc.model);
  return 0;
}
