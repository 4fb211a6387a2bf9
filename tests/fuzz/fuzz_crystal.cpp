// Feeds arbitrary bytes to the crystal CIF reader as a file: it reads them
// or refuses them with a reason; a cluster it makes has its absorber alone
// at the origin in the central potential, every other atom within the
// radius, every site name it lists leads back to its site, and the site
// list has a line for each site.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "files/crystal.h"
#include "files/crystal_sites.h"
#include "files/document.h"
#include "input_file.h"
#include "model/model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  const std::string &path = fuzz_structure_input(data, size);
  if (path.empty()) return 0;
  CrystalData crystal;
  FileResult parsed = crystal_parse(path.c_str(), crystal);
  if (!parsed.ok) {
    if (parsed.reason.empty()) abort();
    return 0;
  }
  for (size_t i = 0; i < crystal.sites.size(); i++) {
    std::string name = crystal_site_name(crystal, (int)i), reason;
    if (crystal_find_site(crystal, name, &reason) != (int)i) abort();
  }
  // The site list has a line per site, each with at least one position.
  CrystalSiteTable table = crystal_site_table(crystal);
  if (table.lines.size() != crystal.sites.size() || table.names.size() != crystal.sites.size()) abort();
  for (int m : crystal_site_multiplicities(crystal))
    if (m < 1 || m > (int)crystal.operators.size()) abort();
  // The first byte chooses the radius (1 to 8 A) and the potentials.
  double radius = 1.0 + (size > 0 ? data[0] % 8 : 0);
  int per_site = size > 0 && (data[0] & 8);
  Document doc;
  const ModelTables &m = doc.model;
  FileResult read = crystal_read(path.c_str(), CrystalReadOptions{"", radius, per_site != 0}, doc);
  if (!read.ok) {
    if (read.reason.empty()) abort();
    model_reset(doc.model);
    return 0;
  }
  if (m.atoms.count < 1) abort();
  int central = 0;
  for (int i = 0; i < m.atoms.count; i++) {
    const Atom &a = m.atoms.items[i];
    if (a.potential < 0 || a.potential >= m.potentials.count || a.group < 0 || a.group >= m.groups.count)
      abort();
    double r = std::sqrt((double)a.pos.x * a.pos.x + (double)a.pos.y * a.pos.y + (double)a.pos.z * a.pos.z);
    if (!(r <= radius + 1e-3)) abort();
    if (m.potentials.items[a.potential].central) {
      central++;
      if (r > 1e-3) abort();
    }
  }
  if (central != 1) abort();
  model_reset(doc.model);
  return 0;
}
