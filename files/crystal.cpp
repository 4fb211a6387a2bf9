// Crystal CIF to FEFF cluster.
#include "files/crystal.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <exception>
#include <map>
#include <set>

// gemmi formats numbers with stb_sprintf, which Debian leaves to another
// package; the standard snprintf serves as well here.
#define USE_STD_SNPRINTF 1
#include <gemmi/smcif.hpp>
#include <gemmi/symmetry.hpp>

#include "files/cif_document.h"
#include "files/document.h"
#include "files/inp.h"
#include "model/elements.h"
#include "model/model.h"


namespace {

constexpr double kSameAtom = 0.02;      // Angstrom: closer images are one atom
constexpr double kRadiusSlack = 1e-4;   // Angstrom: an atom at exactly R belongs
constexpr double kMaxClusterAtoms = 2e5; // a larger cut is refused before it is made

// Operator loops, new and old names, in the order they are looked for.
const char *const kOperatorTags[] = {"_space_group_symop_operation_xyz", "_symmetry_equiv_pos_as_xyz",
                                     "_space_group_symop.operation_xyz", "_symmetry_equiv.pos_as_xyz"};
const char *const kGroupNumberTags[] = {"_space_group_IT_number", "_symmetry_Int_Tables_number"};

void to_cartesian(const CrystalData &d, const double f[3], double out[3]) {
  for (int i = 0; i < 3; i++) out[i] = d.orth[i][0] * f[0] + d.orth[i][1] * f[1] + d.orth[i][2] * f[2];
}

// Cartesian length of the shortest lattice image of a fractional difference
// (exact for the small differences this is used on).
double image_distance(const CrystalData &d, const double fa[3], const double fb[3]) {
  double df[3], r[3];
  for (int i = 0; i < 3; i++) {
    df[i] = fa[i] - fb[i];
    df[i] -= std::round(df[i]);
  }
  to_cartesian(d, df, r);
  return std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
}

void wrap(double f[3]) {
  for (int i = 0; i < 3; i++) {
    f[i] -= std::floor(f[i]);
    if (f[i] >= 1.0) f[i] = 0.0; // -1e-17 wraps to 1.0 in floating point
  }
}

void add_operator(CrystalData *data, const gemmi::Op &op) {
  CrystalData::Operator o;
  for (int i = 0; i < 3; i++) {
    for (int j = 0; j < 3; j++) o.rot[i][j] = (double)op.rot[i][j] / gemmi::Op::DEN;
    o.tran[i] = (double)op.tran[i] / gemmi::Op::DEN;
  }
  data->operators.push_back(o);
}

// The file's own operators; gemmi's name tables are the fallback only, as
// they do not know old names such as 'F m 3 m' and some settings.
int read_operators(gemmi::cif::Block &block, const gemmi::SmallStructure &st, CrystalData *data, std::string *why) {
  for (const char *tag : kOperatorTags) {
    gemmi::cif::Column column = block.find_values(tag);
    if (!column.item() || column.length() == 0) continue;
    for (int i = 0; i < column.length(); i++) {
      std::string text = gemmi::cif::as_string(column[i]);
      try {
        add_operator(data, gemmi::parse_triplet(text));
      } catch (const std::exception &) {
        *why = "symmetry operator '" + text + "' cannot be read";
        return -1;
      }
    }
    data->operators_from_loop = 1;
    return 0;
  }
  const gemmi::SpaceGroup *sg = nullptr;
  if (!st.spacegroup_hm.empty()) sg = gemmi::find_spacegroup_by_name(st.spacegroup_hm, data->cell[3], data->cell[5]);
  for (const char *tag : kGroupNumberTags) {
    if (sg) break;
    if (const std::string *value = block.find_value(tag)) {
      int number = atoi(gemmi::cif::as_string(*value).c_str());
      if (number > 0) sg = gemmi::find_spacegroup_by_number(number);
    }
  }
  if (!sg) {
    *why = "no symmetry operators: neither an operator loop nor a space group that is known ('" + st.spacegroup_hm + "')";
    return -1;
  }
  for (gemmi::Op op : sg->operations()) add_operator(data, op);
  data->operators_from_loop = 0;
  return 0;
}

} // namespace

namespace {

int parse_document(gemmi::cif::Document &doc, CrystalData *data, std::string *why) {
  try {
    gemmi::cif::Block *block = nullptr;
    for (gemmi::cif::Block &b : doc.blocks)
      if (b.find_values("_atom_site_fract_x").item()) {
        block = &b;
        break;
      }
    if (!block) {
      *why = "no atom sites with fractional coordinates (_atom_site_fract_x)";
      return -1;
    }
    // All six cell numbers from the file: a length or angle that is missing,
    // "?" or "." would otherwise stay at gemmi's default of 1 Angstrom or 90
    // degrees and give a cluster of the wrong size without a word.
    static const char *const kCellTags[] = {"length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma"};
    for (const char *tag : kCellTags) {
      const std::string *value = block->find_value(std::string("_cell_") + tag);
      if (!value) value = block->find_value(std::string("_cell.") + tag);
      double number = value && !gemmi::cif::is_null(*value) ? gemmi::cif::as_number(*value) : NAN;
      if (!std::isfinite(number)) {
        *why = std::string("no cell: _cell_") + tag + (value ? " is '" + *value + "', not a number" : " is missing");
        return -1;
      }
    }
    gemmi::SmallStructure st = gemmi::make_small_structure_from_block(*block);
    const gemmi::UnitCell &cell = st.cell;
    double params[6] = {cell.a, cell.b, cell.c, cell.alpha, cell.beta, cell.gamma};
    for (int i = 0; i < 6; i++) {
      if (!std::isfinite(params[i]) || params[i] <= 0 || (i >= 3 && params[i] >= 180)) {
        *why = "no usable cell (_cell_length_a/b/c, _cell_angle_alpha/beta/gamma)";
        return -1;
      }
      data->cell[i] = params[i];
    }
    if (!std::isfinite(cell.volume) || cell.volume <= 0) {
      *why = "cell angles give no volume";
      return -1;
    }
    for (int i = 0; i < 3; i++)
      for (int j = 0; j < 3; j++) {
        data->orth[i][j] = cell.orth.mat.a[i][j];
        data->frac[i][j] = cell.frac.mat.a[i][j];
      }
    data->space_group = st.spacegroup_hm;
    // The numbers as written, row by row as gemmi read the sites.
    enum { kTextX, kTextY, kTextZ, kTextOcc };
    gemmi::cif::Table written = block->find("_atom_site_", {"label", "?fract_x", "?fract_y", "?fract_z", "?occupancy"});
    std::vector<std::array<std::string, 4>> texts;
    for (auto row : written) {
      std::array<std::string, 4> t;
      for (int k = kTextX; k <= kTextOcc; k++)
        if (row.has(k + 1)) t[k] = gemmi::cif::as_string(row[k + 1]);
      texts.push_back(t);
    }
    std::map<std::string, int> seen;
    size_t row = 0;
    for (const gemmi::SmallStructure::Site &s : st.sites) {
      const std::array<std::string, 4> *text = row < texts.size() ? &texts[row] : nullptr;
      row++;
      if (!std::isfinite(s.fract.x) || !std::isfinite(s.fract.y) || !std::isfinite(s.fract.z)) {
        data->notes.push_back("site " + s.label + " has no coordinates: left out");
        data->sites_skipped++;
        continue;
      }
      CrystalSite site;
      site.label = s.label;
      site.occurrence = ++seen[s.label];
      int z = s.element.atomic_number();
      site.element = z > 0 && z < kElementCount ? z : 0;
      site.occupancy = std::isfinite(s.occ) ? s.occ : 1.0;
      site.fract[0] = s.fract.x;
      site.fract[1] = s.fract.y;
      site.fract[2] = s.fract.z;
      if (text) {
        for (int k = 0; k < 3; k++) site.fract_text[k] = (*text)[k];
        site.occupancy_text = (*text)[kTextOcc];
      }
      data->sites.push_back(site);
    }
    if (data->sites.empty()) {
      *why = "no atom sites";
      return -1;
    }
    if (read_operators(*block, st, data, why) != 0) return -1;
  } catch (const std::exception &e) {
    *why = e.what();
    return -1;
  } catch (...) {
    *why = "unreadable crystal CIF";
    return -1;
  }
  return 0;
}

} // namespace

FileResult crystal_parse(const char *path, CrystalData &data) {
  gemmi::cif::Document doc;
  FileResult result = cif_document_read(path, &doc);
  if (!result.ok) return result;
  data = CrystalData{};
  result.ok = parse_document(doc, &data, &result.reason) == 0;
  return result;
}

std::string crystal_site_name(const CrystalData &data, int site) {
  const CrystalSite &s = data.sites[site];
  bool repeated = false;
  for (const CrystalSite &other : data.sites)
    if (other.label == s.label && other.occurrence > 1) repeated = true;
  return repeated ? s.label + "#" + std::to_string(s.occurrence) : s.label;
}

int crystal_find_site(const CrystalData &data, const std::string &selector, std::string *why) {
  if (selector.empty()) return data.sites.empty() ? -1 : 0;
  std::string label = selector;
  int occurrence = 1;
  // A label that itself ends in "#N" is taken as it is.
  bool whole_label = false;
  for (const CrystalSite &s : data.sites) whole_label = whole_label || s.label == selector;
  size_t hash = selector.rfind('#');
  if (!whole_label && hash != std::string::npos && hash + 1 < selector.size()) {
    char *end;
    long n = strtol(selector.c_str() + hash + 1, &end, 10);
    if (*end == '\0' && n >= 1) {
      label = selector.substr(0, hash);
      occurrence = (int)n;
    }
  }
  // A label that several sites carry, given plainly, names none of them:
  // the user chooses, as for an atom name that a protein repeats.
  if (label == selector) {
    std::string choices;
    int count = 0;
    for (size_t i = 0; i < data.sites.size(); i++)
      if (data.sites[i].label == label) {
        count++;
        if (choices.size() <= 200) choices += (choices.empty() ? "" : ", ") + crystal_site_name(data, (int)i);
        else if (choices.compare(choices.size() - 3, 3, "...") != 0) choices += ", ...";
      }
    if (count > 1) {
      *why = selector + " names " + std::to_string(count) + " sites: give one of " + choices;
      return -1;
    }
  }
  for (size_t i = 0; i < data.sites.size(); i++)
    if (data.sites[i].label == label && data.sites[i].occurrence == occurrence) return (int)i;
  std::string names;
  for (size_t i = 0; i < data.sites.size(); i++) {
    if (names.size() > 200) {
      names += ", ...";
      break;
    }
    names += (i ? ", " : "") + crystal_site_name(data, (int)i);
  }
  *why = "no site " + selector + " (sites: " + names + ")";
  return -1;
}

namespace {

struct CellAtom {
  int site;
  double f[3];
  bool kept;
};

// Cell atoms by where they lie: the unit cell cut into boxes at least
// kSameAtom wide along each axis (in fractional units), so that two atoms
// closer than kSameAtom lie in the same box or in neighbouring ones (across
// the cell's faces too), and about as many boxes as atoms. Looking up the
// neighbourhood of an atom costs what its 27 boxes hold, so merging the
// images of a cell is linear in them. Each box is a list threaded through
// next[] (the atoms' indices), newest first.
struct CellGrid {
  int n[3];
  std::vector<int> head; // per box: the last atom added, -1 for none
  std::vector<int> next; // per atom: the atom added before it to its box

  CellGrid(const CrystalData &d, size_t atoms_expected) {
    int most = std::max(1, (int)std::cbrt((double)atoms_expected));
    for (int i = 0; i < 3; i++) {
      // The fractional extent along axis i of a Cartesian step of kSameAtom.
      double reach = kSameAtom * std::sqrt(d.frac[i][0] * d.frac[i][0] + d.frac[i][1] * d.frac[i][1] + d.frac[i][2] * d.frac[i][2]);
      double count = reach > 0 ? std::floor(1.0 / reach) : 1.0;
      n[i] = (int)std::clamp(count, 1.0, (double)most);
    }
    head.assign((size_t)n[0] * n[1] * n[2], -1);
    next.reserve(atoms_expected);
  }
  size_t box_of(const double f[3]) const {
    int b[3];
    for (int i = 0; i < 3; i++) b[i] = std::clamp((int)(f[i] * n[i]), 0, n[i] - 1);
    return ((size_t)b[0] * n[1] + b[1]) * n[2] + b[2];
  }
  // index must be the number of atoms added so far.
  void add(const double f[3], int index) {
    size_t box = box_of(f);
    next.push_back(head[box]);
    head[box] = index;
  }
  // Calls visit(index) for every atom in the boxes around f, each once.
  template <typename Visit> void near(const double f[3], Visit visit) const {
    int b[3];
    for (int i = 0; i < 3; i++) b[i] = std::clamp((int)(f[i] * n[i]), 0, n[i] - 1);
    // An axis of one or two boxes has fewer than three neighbours.
    int from[3], to[3];
    for (int i = 0; i < 3; i++) {
      from[i] = n[i] >= 3 ? -1 : -b[i];
      to[i] = n[i] >= 3 ? 1 : n[i] - 1 - b[i];
    }
    for (int d0 = from[0]; d0 <= to[0]; d0++)
      for (int d1 = from[1]; d1 <= to[1]; d1++)
        for (int d2 = from[2]; d2 <= to[2]; d2++) {
          int c0 = (b[0] + d0 + n[0]) % n[0], c1 = (b[1] + d1 + n[1]) % n[1], c2 = (b[2] + d2 + n[2]) % n[2];
          for (int k = head[((size_t)c0 * n[1] + c1) * n[2] + c2]; k >= 0; k = next[k]) visit(k);
        }
  }
};

// The unit cell: every symmetry image of every site, images of one site that
// fall together merged (the first one stays); then, of sites sharing a
// position (partial occupancy), the majority occupant stays, the first site
// in the file on a tie. Notes say which sites share a position.
void expand_cell(const CrystalData &data, std::vector<CellAtom> *cell_out, std::vector<std::string> *notes) {
  std::vector<CellAtom> &cell = *cell_out;
  cell.clear();
  CellGrid grid(data, data.sites.size() * data.operators.size());
  for (size_t s = 0; s < data.sites.size(); s++) {
    for (const CrystalData::Operator &op : data.operators) {
      CellAtom a{(int)s, {}, true};
      for (int i = 0; i < 3; i++)
        a.f[i] = op.rot[i][0] * data.sites[s].fract[0] + op.rot[i][1] * data.sites[s].fract[1] +
                 op.rot[i][2] * data.sites[s].fract[2] + op.tran[i];
      wrap(a.f);
      bool known = false;
      grid.near(a.f, [&](int k) {
        if (!known && cell[k].site == (int)s && image_distance(data, a.f, cell[k].f) < kSameAtom) known = true;
      });
      if (known) continue;
      grid.add(a.f, (int)cell.size());
      cell.push_back(a);
    }
  }
  std::set<std::string> said;
  std::vector<size_t> together;
  for (size_t i = 0; i < cell.size(); i++) {
    if (!cell[i].kept) continue;
    together.assign(1, i);
    grid.near(cell[i].f, [&](int k) {
      if ((size_t)k > i && cell[k].kept && cell[k].site != cell[i].site && image_distance(data, cell[i].f, cell[k].f) < kSameAtom)
        together.push_back((size_t)k);
    });
    if (together.size() == 1) continue;
    std::sort(together.begin() + 1, together.end());
    size_t best = i;
    for (size_t k : together)
      if (data.sites[cell[k].site].occupancy > data.sites[cell[best].site].occupancy) best = k;
    std::string note;
    for (size_t k : together) {
      if (k != best) cell[k].kept = false;
      const CrystalSite &s = data.sites[cell[k].site];
      char text[96];
      snprintf(text, sizeof text, "%s%s (%s %.3g)", note.empty() ? "" : ", ", crystal_site_name(data, cell[k].site).c_str(),
               g_elements.entries[s.element].symbol, s.occupancy);
      note += text;
    }
    note = note + " share a position: " + crystal_site_name(data, cell[best].site) + " kept (majority)";
    if (said.insert(note).second) notes->push_back(note);
  }
}

} // namespace

int crystal_cell_atom_count(const CrystalData &data) {
  std::vector<CellAtom> cell;
  std::vector<std::string> notes;
  expand_cell(data, &cell, &notes);
  int kept = 0;
  for (const CellAtom &a : cell) kept += a.kept;
  return kept;
}

std::vector<int> crystal_site_multiplicities(const CrystalData &data) {
  std::vector<CellAtom> cell;
  std::vector<std::string> notes;
  expand_cell(data, &cell, &notes);
  std::vector<int> count(data.sites.size(), 0);
  for (const CellAtom &a : cell) count[a.site]++;
  return count;
}

void crystal_cluster(const CrystalData &data, int absorber, double radius, CrystalCluster *cluster) {
  cluster->atoms.clear();
  cluster->notes.clear();
  std::vector<CellAtom> cell;
  expand_cell(data, &cell, &cluster->notes);
  int kept = 0;
  for (const CellAtom &a : cell) kept += a.kept;
  cluster->cell_atoms = kept;

  // The absorber at the origin, then every kept atom of the lattice within
  // the radius; whatever shares the absorber's own position gives way to it.
  double f0[3] = {data.sites[absorber].fract[0], data.sites[absorber].fract[1], data.sites[absorber].fract[2]};
  wrap(f0);
  cluster->atoms.push_back(ClusterAtom{absorber, {0, 0, 0}, 0.0});
  double reach[3];
  for (int i = 0; i < 3; i++)
    reach[i] = (radius + kRadiusSlack) *
               std::sqrt(data.frac[i][0] * data.frac[i][0] + data.frac[i][1] * data.frac[i][1] + data.frac[i][2] * data.frac[i][2]);
  for (const CellAtom &a : cell) {
    if (!a.kept) continue;
    int lo[3], hi[3];
    for (int i = 0; i < 3; i++) {
      lo[i] = (int)std::ceil(f0[i] - reach[i] - a.f[i]);
      hi[i] = (int)std::floor(f0[i] + reach[i] - a.f[i]);
    }
    for (int n0 = lo[0]; n0 <= hi[0]; n0++)
      for (int n1 = lo[1]; n1 <= hi[1]; n1++)
        for (int n2 = lo[2]; n2 <= hi[2]; n2++) {
          double df[3] = {a.f[0] + n0 - f0[0], a.f[1] + n1 - f0[1], a.f[2] + n2 - f0[2]};
          ClusterAtom c{a.site, {}, 0};
          to_cartesian(data, df, c.pos);
          c.distance = std::sqrt(c.pos[0] * c.pos[0] + c.pos[1] * c.pos[1] + c.pos[2] * c.pos[2]);
          if (c.distance < kSameAtom || c.distance > radius + kRadiusSlack) continue;
          cluster->atoms.push_back(c);
        }
  }
  std::stable_sort(cluster->atoms.begin() + 1, cluster->atoms.end(),
                   [](const ClusterAtom &x, const ClusterAtom &y) { return x.distance < y.distance; });
}

void crystal_fill_model(const CrystalData &data, const CrystalCluster &cluster, int absorber, double radius,
                        int per_site, const char *path, Document &doc) {
  ModelTables &m = doc.model;
  InpHeader &header = doc.header;
  inp_header_fill_default(&header, path);
  char line[192];
  snprintf(line, sizeof line, " cell %.5g %.5g %.5g %.5g %.5g %.5g, %zu operators (%s)", data.cell[0], data.cell[1],
           data.cell[2], data.cell[3], data.cell[4], data.cell[5], data.operators.size(),
           data.operators_from_loop ? "the file's list" : "space group name");
  inp_header_add_comment(header, line);
  const CrystalSite &centre = data.sites[absorber];
  snprintf(line, sizeof line, " absorber %s (%s), %zu atoms within %.3g Angstrom", crystal_site_name(data, absorber).c_str(),
           g_elements.entries[centre.element].symbol, cluster.atoms.size(), radius);
  inp_header_add_comment(header, line);
  for (const std::string &note : cluster.notes) inp_header_add_comment(header, (" " + note).c_str());

  // Potential 0 for the absorber alone; its element's other atoms get their
  // own potential like every other element (or site).
  int central = potential_add(m, centre.element, g_elements.entries[centre.element].symbol, 1);
  // The atoms are in no group: a crystal is no set of rigid molecules, and
  // a length or angle set on one bond moves that atom alone.
  std::map<std::string, int> potential_of_key;
  for (size_t i = 0; i < cluster.atoms.size(); i++) {
    const ClusterAtom &a = cluster.atoms[i];
    const CrystalSite &s = data.sites[a.site];
    int potential = central;
    if (i > 0) {
      std::string key = per_site ? s.label : std::to_string(s.element);
      auto found = potential_of_key.find(key);
      if (found == potential_of_key.end()) {
        const char *label = per_site ? s.label.c_str() : g_elements.entries[s.element].symbol;
        potential = potential_add(m, s.element, label, 0);
        potential_of_key.emplace(key, potential);
      } else {
        potential = found->second;
      }
    }
    atom_add(m, potential, a.pos[0], a.pos[1], a.pos[2], 0, s.label.c_str(), 0);
  }
  // Group 0, "None", is a record of its own as in every read model:
  // group_add makes it with the group it adds, which is dropped again.
  if (m.groups.count == 0 && group_add(m, "None") == 1) m.groups.count = 1;
  model_renumber_all(m);
}

FileResult crystal_read(const char *path, const CrystalReadOptions &options, Document &doc) {
  ReadReports &reports = doc.reports;
  reports.crystal_notes.clear();
  reports.crystal_sites_skipped = 0;
  FileResult failed{false, ""};
  std::string *why = &failed.reason;
  double radius = options.radius;
  if (!(radius > 0) || !std::isfinite(radius)) {
    *why = "the cluster radius must be a number above 0";
    return failed;
  }
  CrystalData data;
  FileResult parsed = crystal_parse(path, data);
  reports.crystal_notes = data.notes;
  reports.crystal_sites_skipped = data.sites_skipped;
  if (!parsed.ok) return parsed;
  int absorber = crystal_find_site(data, options.central, why);
  if (absorber < 0) return failed;
  // Atoms to expect: those of one cell times the sphere's share of a cell.
  double volume = data.cell[0] * data.cell[1] * data.cell[2]; // an upper bound of the cell volume
  double det = 0;
  for (int i = 0; i < 3; i++)
    det += data.orth[0][i] * (data.orth[1][(i + 1) % 3] * data.orth[2][(i + 2) % 3] -
                              data.orth[1][(i + 2) % 3] * data.orth[2][(i + 1) % 3]);
  if (fabs(det) > 0) volume = fabs(det);
  // The atoms of one cell as they are after merging: a site on a special
  // position has fewer images than there are operators (fcc Cu: 1 of 192).
  double expected = (double)crystal_cell_atom_count(data) * 4.19 * radius * radius * radius / volume;
  if (expected > kMaxClusterAtoms) {
    char text[128];
    snprintf(text, sizeof text, "a radius of %g Angstrom gives about %.0f atoms, more than a FEFF cluster can hold", radius, expected);
    *why = text;
    return failed;
  }
  CrystalCluster cluster;
  crystal_cluster(data, absorber, radius, &cluster);
  // FEFF needs an element for every atom it is given.
  for (const ClusterAtom &a : cluster.atoms)
    if (data.sites[a.site].element == 0) {
      *why = "site " + crystal_site_name(data, a.site) + " names no element (no _atom_site_type_symbol, label not an element)";
      return failed;
    }
  for (const std::string &note : cluster.notes) reports.crystal_notes.push_back(note);
  crystal_fill_model(data, cluster, absorber, radius, options.per_site ? 1 : 0, path, doc);
  doc.path = path;
  return {};
}
