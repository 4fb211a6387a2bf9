// Feeds arbitrary text as the absorbing atom of a cluster cut: as a protein
// atom selector on a small protein model and as a crystal site on a crystal
// whose labels repeat. A selector names one atom (or site) or is refused
// with a reason; a cut around the atom named keeps it, alone in the central
// potential, at the origin.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "files/cluster_cut.h"
#include "files/crystal.h"
#include "files/document.h"
#include "files/pdb.h"
#include "model/elements.h"
#include "model/model.h"

namespace {

// Zinc bound to two cysteines and a water, with an insertion code, a second
// chain and a repeated atom name.
const char kProtein[] =
    "ATOM      1  N   CYS A  52       1.000   0.000   0.000  1.00 20.00           N\n"
    "ATOM      2  CA  CYS A  52       1.500   1.000   0.000  1.00 20.00           C\n"
    "ATOM      3  SG  CYS A  52       2.300   0.000   0.000  1.00 20.00           S\n"
    "ATOM      4  N   CYS A  52A      4.000   0.000   0.000  1.00 20.00           N\n"
    "ATOM      5  SG  CYS A  52A      0.000   2.300   0.000  1.00 20.00           S\n"
    "ATOM      6  SG  CYS B 101       9.000   9.000   9.000  1.00 20.00           S\n"
    "HETATM    7 ZN    ZN A 301       0.000   0.000   0.000  1.00 20.00          ZN\n"
    "HETATM    8  O   HOH A 401       0.000   0.000   2.100  1.00 20.00           O\n";

CrystalData crystal_with_repeated_labels() {
  CrystalData d;
  const double a = 5.0;
  for (int i = 0; i < 6; i++) d.cell[i] = i < 3 ? a : 90.0;
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      d.orth[i][j] = i == j ? a : 0.0;
      d.frac[i][j] = i == j ? 1.0 / a : 0.0;
    }
  CrystalData::Operator identity{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}};
  d.operators.push_back(identity);
  d.operators_from_loop = 1;
  const char *labels[] = {"Zn1", "O1", "O1", "O#2", "Fe1#1", "O"};
  for (int s = 0; s < 6; s++) {
    int occurrence = 1;
    for (int k = 0; k < s; k++) occurrence += std::string(labels[k]) == labels[s];
    d.sites.push_back(CrystalSite{labels[s], occurrence, s == 0 ? 30 : 8, 1.0, {0.1 * s, 0.05 * s, 0.0}});
  }
  return d;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static const bool loaded = [] {
    elements_load();
    return true;
  }();
  (void)loaded;
  static const CrystalData crystal = crystal_with_repeated_labels();
  std::string selector((const char *)data, size);

  std::string why;
  int site = crystal_find_site(crystal, selector, &why);
  if (site < -1 || site >= (int)crystal.sites.size() || (site < 0 && why.empty())) abort();
  if (site >= 0 && crystal_find_site(crystal, crystal_site_name(crystal, site), &why) != site) abort();

  model_reset();
  FILE *text = fmemopen((void *)kProtein, sizeof kProtein - 1, "r");
  if (!text) return 0;
  pdb_read(text, "protein.pdb", PdbReadOptions{false}, g_document);
  fclose(text);
  if (g_model.atoms.count != 8) abort();
  model_center(-1);
  why.clear();
  int atom = atom_find_by_selector(g_model, selector.c_str(), &why);
  if (atom < -1 || atom >= g_model.atoms.count || (atom < 0 && why.empty())) abort();
  if (atom < 0) return 0;
  double radius = 1.0 + (size > 0 ? data[size - 1] % 12 : 0);
  int kept = cluster_cut(g_model, atom, radius, size > 1 && (data[0] & 1));
  // Only an atom of no element (none here) cannot be the absorber.
  if (kept < 1) abort();
  int central = 0;
  for (int i = 0; i < g_model.atoms.count; i++) {
    const Atom &a = g_model.atoms.items[i];
    if (a.hidden) continue;
    if (g_model.potentials.items[a.potential].central) {
      central++;
      if (a.pos.x != 0 || a.pos.y != 0 || a.pos.z != 0) abort();
    }
  }
  if (central != 1) abort();
  return 0;
}
