// Protein cluster cut around one atom.
#include "files/cluster_cut.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "files/pdb_write.h"
#include "model/elements.h"
#include "model/model.h"

namespace {

// Text without its blanks ("ZN  " -> "ZN").
std::string squeezed(const char *text) {
  std::string out;
  for (const char *p = text; *p; p++)
    if (*p != ' ') out += *p;
  return out;
}

std::vector<std::string> split(const std::string &text, char at) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t end = text.find(at, start);
    parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) return parts;
    start = end + 1;
  }
}

// "301" or "52A" against a residue group's number and insertion code.
bool same_residue_number(const std::string &text, const ResidueGroupName &r) {
  char *end;
  long n = strtol(text.c_str(), &end, 10);
  if (end == text.c_str() || n != r.number) return false;
  char code = *end ? *end : ' ';
  return (*end == '\0' || end[1] == '\0') && code == r.insertion;
}

// Deleted atoms are gone; restricted ones (hidden for now) are cut by
// distance like the others, so that "UnRestrict All" brings back no atom
// from outside the cluster.
bool deleted(const Atom &a) { return a.hidden == 1 && a.hide_reason == 0; }

} // namespace

int atom_find_by_selector(const ModelTables &m, const char *selector, std::string *why) {
  std::string text = selector ? selector : "";
  std::vector<std::string> parts = split(text, '/');
  if (text.empty() || parts.size() > 3 || parts.back().empty()) {
    *why = "atom selector '" + text + "' is not CHAIN/RESNUM/NAME or an atom name";
    return -1;
  }
  const std::string &name = parts.back();
  int found = -1, matches = 0;
  std::string example;
  for (int i = 0; i < m.atoms.count; i++) {
    const Atom &a = m.atoms.items[i];
    if (a.hidden || squeezed(a.label) != name) continue;
    ResidueGroupName r{};
    bool residue = a.group > 0 && residue_group_parse(m.groups.items[a.group].name, &r);
    if (parts.size() >= 2) {
      if (!residue || !same_residue_number(parts[parts.size() - 2], r)) continue;
      if (parts.size() == 3 && parts[0] != r.chain) continue;
    }
    if (matches == 0) {
      found = i;
      if (residue) example = std::string(r.chain) + (r.chain[0] ? "/" : "") + std::to_string(r.number) +
                             (r.insertion != ' ' ? std::string(1, r.insertion) : "") + "/" + name;
    }
    matches++;
  }
  if (matches == 1) return found;
  if (matches == 0) *why = "no atom " + text;
  else *why = text + " names " + std::to_string(matches) + " atoms: give CHAIN/RESNUM/NAME" +
              (example.empty() ? "" : ", such as " + example);
  return -1;
}

int cluster_cut(ModelTables &m, int atom, double radius, bool single_atoms) {
  if (atom < 0 || atom >= m.atoms.count || m.atoms.items[atom].hidden) return -1;
  if (!(radius > 0) || !std::isfinite(radius)) return -1;
  int element = m.potentials.items[m.atoms.items[atom].potential].element;
  if (element <= 0) return -1;
  // potential_set_central clears every other central flag, also one that
  // an undo has put back.
  int central = potential_add(m, element, g_elements.entries[element].symbol, 0);
  if (central < 0 || !atom_set_potential(m, atom, central)) return -1;
  potential_set_central(m, central);

  const Vec3f centre = m.atoms.items[atom].pos;
  std::vector<char> keep(m.atoms.count, 0);
  std::vector<char> group_kept(m.groups.count, 0);
  // Only residues stay whole: other groups (a crystal's sites, say) may
  // span the whole model.
  std::vector<char> residue(m.groups.count, 0);
  ResidueGroupName parsed;
  for (int g = 1; g < m.groups.count && !single_atoms; g++)
    residue[g] = (char)residue_group_parse(m.groups.items[g].name, &parsed);
  for (int i = 0; i < m.atoms.count; i++) {
    const Atom &a = m.atoms.items[i];
    if (deleted(a)) continue;
    double dx = a.pos.x - centre.x, dy = a.pos.y - centre.y, dz = a.pos.z - centre.z;
    if (dx * dx + dy * dy + dz * dz > radius * radius) continue;
    keep[i] = 1;
    if (!single_atoms && a.group > 0 && a.group < m.groups.count && residue[a.group]) group_kept[a.group] = 1;
  }
  int kept = 0;
  std::vector<int> outside;
  for (int i = 0; i < m.atoms.count; i++) {
    const Atom &a = m.atoms.items[i];
    if (deleted(a)) continue;
    if (!keep[i] && a.group > 0 && a.group < m.groups.count && group_kept[a.group]) keep[i] = 1;
    if (keep[i]) kept++;
    else outside.push_back(i);
  }
  atoms_delete(m, outside.data(), (int)outside.size()); // one pass over the bonds
  model_center(m, atom);
  model_renumber_visible(m);
  return kept;
}
