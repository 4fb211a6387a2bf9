// The molecule model: five growable tables, their hide states, the
// renumbering passes that decide what is written, restriction to the
// neighbourhood of chosen atoms, and bond detection.
#include "model/model.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>
#include <vector>

#include "base/big_memory.h"
#include "model/cell_grid.h"

namespace {

constexpr int kSmallStep = 100;  // potentials, groups, vector marks, lists
constexpr int kLargeStep = 1000; // atoms, bonds
// Half of the 0.00001 Angstrom to which the FEFF input text writes positions.
constexpr double kCentreUnmoved = 5e-6;

// The allocator model_set_realloc installs; nullptr = std::realloc. One for
// the process, as malloc is.
ModelRealloc g_reallocate = nullptr;

void *model_realloc(void *p, size_t bytes) {
  if (g_reallocate) return g_reallocate(p, bytes);
  void *q = std::realloc(p, bytes);
  // Only a fresh block: advice on a block that realloc later moves by
  // remapping makes the kernel split and fault its pages again.
  if (!p) memory_prefer_huge_pages(q, bytes);
  return q;
}

// Makes room for `needed` records in total, growing by whole steps from the
// current count, and by at least half the current count: a fixed step alone
// copies a 100,000-atom table a hundred times while a protein is read. On
// failure the table keeps its old storage and the caller refuses the add.
template <typename T> bool table_reserve(Table<T> &t, long needed, int step) {
  if (needed <= t.capacity) return true;
  if (needed > INT_MAX - step) return false;
  long want = needed;
  if (want < (long)t.count + t.count / 2) want = (long)t.count + t.count / 2;
  if (want > INT_MAX - step) want = needed;
  long steps = (want - t.count + step - 1) / step;
  long capacity = t.count + steps * step;
  void *p = model_realloc(t.items, (size_t)capacity * sizeof(T));
  if (!p) return false;
  t.items = static_cast<T *>(p);
  t.capacity = (int)capacity;
  return true;
}

template <typename T> int table_append(Table<T> &t, int step) {
  if (!table_reserve(t, (long)t.count + 1, step)) return -1;
  int index = t.count++;
  t.items[index] = T{};
  return index;
}

template <typename T> void table_free(Table<T> &t) {
  std::free(t.items);
  t.items = nullptr;
  t.count = t.capacity = 0;
}

// t = from, in t's storage when it has room; false (t empty) when no
// storage can be had.
template <typename T> bool table_copy(Table<T> &t, const Table<T> &from) {
  static_assert(std::is_trivially_copyable<T>::value, "records are copied as bytes");
  if (&t == &from) return true;
  if (from.count > t.capacity) {
    table_free(t);
    void *p = model_realloc(nullptr, (size_t)from.count * sizeof(T));
    if (!p) return false;
    t.items = static_cast<T *>(p);
    t.capacity = from.count;
  }
  if (from.count > 0) std::memcpy(t.items, from.items, (size_t)from.count * sizeof(T));
  t.count = from.count;
  return true;
}

template <typename T> void table_take(Table<T> &t, Table<T> &from) {
  if (&t == &from) return;
  table_free(t);
  t.items = from.items;
  t.count = from.count;
  t.capacity = from.capacity;
  from.items = nullptr;
  from.count = from.capacity = 0;
}

bool is_deleted(int hidden, int reason) { return hidden == 1 && reason == 0; }
template <typename R> bool deleted(const R &r) { return is_deleted(r.hidden, r.hide_reason); }
template <typename R> void set_state(R &r, int hidden, int reason) {
  r.hidden = hidden;
  r.hide_reason = reason;
}


// Copies at most `max` characters; with cut_at_blank the copy ends at the
// first blank.
void copy_label(char *dst, const char *src, int max, bool cut_at_blank) {
  int n = 0;
  if (src)
    while (n < max && src[n] && !(cut_at_blank && src[n] == ' ')) {
      dst[n] = src[n];
      n++;
    }
  dst[n] = '\0';
}

bool has_text(const char *s) { return s && s[0]; }

// "Zn" for the first zinc potential, "Zn_2" for the second; "C " and "C _2"
// for carbon; "None" for element 0.
void default_potential_label(ModelTables &m, char *dst, size_t size, int element) {
  if (element == 0) {
    std::snprintf(dst, size, "None");
    return;
  }
  int count = m.element_potential_count[element];
  if (count == 1)
    std::snprintf(dst, size, "%s", g_elements.symbol_padded[element]);
  else
    std::snprintf(dst, size, "%s_%i", g_elements.symbol_padded[element], count);
}

void ensure_potential_placeholder(ModelTables &m) {
  if (m.potentials.count > 0) return;
  int i = table_append(m.potentials, kSmallStep);
  if (i < 0) return;
  Potential &p = m.potentials.items[i];
  std::snprintf(p.label, sizeof p.label, "None");
  p.central = 1;
  p.ipot = 0;
  p.ipot_all = 0;
}

void ensure_group_placeholder(ModelTables &m) {
  if (m.groups.count > 0) return;
  int i = table_append(m.groups, kSmallStep);
  if (i < 0) return;
  std::snprintf(m.groups.items[i].name, sizeof m.groups.items[i].name, "None");
}

void fresh_group_name(ModelTables &m, char *dst, size_t size) {
  std::snprintf(dst, size, "GROUP_%i", m.group_name_counter++);
}

// ---- renumbering passes ----

void renumber_atoms(ModelTables &m) {
  int n = 0;
  for (int i = 0; i < m.atoms.count; i++) {
    Atom &a = m.atoms.items[i];
    a.seq = a.hidden ? -1 : n++;
  }
}

// By use: only potentials that a written atom uses get a number. In full:
// every potential that is not deleted. The central potential is number 0
// either way, and the placeholder stands in for it when there is none.
void renumber_potentials(ModelTables &m, bool full) {
  Table<Potential> &t = m.potentials;
  if (t.count == 0) return;
  for (int p = 0; p < t.count; p++) {
    t.items[p].use_count = 0;
    if (p > 0) t.items[p].ipot = -1;
  }
  t.items[0].ipot = 0;
  t.items[0].central = 1;
  for (int i = 0; i < m.atoms.count; i++) {
    const Atom &a = m.atoms.items[i];
    if (a.seq >= 0 && potential_ok(m, a.potential) && !deleted(t.items[a.potential]))
      t.items[a.potential].use_count++;
  }
  int next = 1;
  for (int p = 1; p < t.count; p++) {
    Potential &q = t.items[p];
    if (deleted(q)) continue;
    if (q.central) {
      q.ipot = 0;
      t.items[0].central = 0;
    } else if (full || q.use_count > 0) {
      q.ipot = next++;
    }
  }
  for (int p = 0; p < t.count; p++) {
    Potential &q = t.items[p];
    if (deleted(q))
      q.ipot_all = -1;
    else if (q.ipot >= 0)
      q.ipot_all = q.ipot;
    else
      q.ipot_all = next++;
  }
}

// Group 0 keeps the number it got at load time and is never written.
void renumber_groups(ModelTables &m, bool full) {
  Table<Group> &t = m.groups;
  for (int g = 1; g < t.count; g++) {
    t.items[g].seq = -1;
    t.items[g].member_count = 0;
  }
  for (int i = 0; i < m.atoms.count; i++) {
    const Atom &a = m.atoms.items[i];
    if (a.seq >= 0 && a.group >= 1 && a.group < t.count && !deleted(t.items[a.group]))
      t.items[a.group].member_count++;
  }
  int next = 1;
  for (int g = 1; g < t.count; g++) {
    Group &r = t.items[g];
    if (deleted(r)) continue;
    if (full || r.member_count > 0) r.seq = next++;
  }
}

void renumber_bonds(ModelTables &m) {
  int n = 0;
  for (int b = 0; b < m.bonds.count; b++) {
    Bond &r = m.bonds.items[b];
    r.seq = r.hidden ? -1 : n++;
    r.seq_a = atom_ok(m, r.atom_a) ? m.atoms.items[r.atom_a].seq : -1;
    r.seq_b = atom_ok(m, r.atom_b) ? m.atoms.items[r.atom_b].seq : -1;
  }
}

// Deletes the flagged atoms that are not deleted yet, and every bond that
// touches one of them, in one pass over the bonds.
void delete_flagged_atoms(ModelTables &m, std::vector<char> &flag) {
  Table<Atom> &atoms = m.atoms;
  for (int i = 0; i < atoms.count; i++)
    if (flag[i] && deleted(atoms.items[i])) flag[i] = 0;
  for (int b = 0; b < m.bonds.count; b++) {
    Bond &r = m.bonds.items[b];
    if (deleted(r)) continue;
    if ((atom_ok(m, r.atom_a) && flag[r.atom_a]) || (atom_ok(m, r.atom_b) && flag[r.atom_b]))
      set_state(r, 1, 0);
  }
  for (int i = 0; i < atoms.count; i++)
    if (flag[i]) set_state(atoms.items[i], 1, 0);
}


// The squared distance of two atoms; its square root is exactly what
// atom_distance gives.
inline double pair_distance_sq(const Vec3f &a, const Vec3f &b) {
  double x = (double)a.x - (double)b.x, y = (double)a.y - (double)b.y, z = (double)a.z - (double)b.z;
  return x * x + y * y + z * z;
}

// d < limit (or d <= limit) with d as atom_distance computes it. Most
// candidates are far beyond the limit and are settled on the square alone;
// the margin covers the rounding of limit squared, and the square root is
// taken only near the limit, so the decision is the same as on d itself.
inline bool closer_than(double d2, double limit) { return d2 <= limit * limit * 1.000001 && std::sqrt(d2) < limit; }
inline bool not_farther_than(double d2, double limit) {
  return d2 <= limit * limit * 1.000001 && std::sqrt(d2) <= limit;
}

// Step 2 of every restrict: atoms (not deleted) within `range` of any
// centre get mark 0 in `seq`.
void restrict_around(ModelTables &m, const std::vector<int> &centres, double range) {
  Table<Atom> &t = m.atoms;
  std::vector<int> finite;
  finite.reserve(centres.size());
  for (int c : centres)
    if (finite3(t.items[c].pos)) finite.push_back(c);
  if (finite.empty() || !(range >= 0)) return;
  CellGrid g;
  grid_build(g, m, finite, cell_for(range));
  std::vector<Vec3f> pos(g.members.size());
  for (size_t m = 0; m < pos.size(); m++) pos[m] = t.items[g.members[m]].pos;
  Span spans[27];
  for (int i = 0; i < t.count; i++) {
    Atom &a = t.items[i];
    if (deleted(a) || !finite3(a.pos)) continue;
    int n = grid_neighbours(g, cell_key(g, a.pos), spans);
    for (int k = 0; k < n && a.seq != 0; k++)
      for (int m = spans[k].begin; m < spans[k].end; m++)
        if (not_farther_than(pair_distance_sq(pos[m], a.pos), range)) {
          a.seq = 0;
          break;
        }
  }
}

void restrict_to_centres(ModelTables &m, const std::vector<int> &centres, double range) {
  Table<Atom> &t = m.atoms;
  // A deleted atom stays deleted: restricting must not turn it into a
  // restricted one that an unrestrict would bring back.
  for (int i = 0; i < t.count; i++)
    if (!deleted(t.items[i])) t.items[i].seq = 1;
  restrict_around(m, centres, range);
  for (int i = 0; i < t.count; i++) {
    Atom &a = t.items[i];
    if (deleted(a)) continue;
    if (a.seq == 0) {
      if (a.hidden == 1 && a.hide_reason == 1) set_state(a, 0, 1);
    } else {
      set_state(a, 1, 1);
    }
  }
  renumber_atoms(m);
  renumber_potentials(m, false);
  renumber_groups(m, false);
  for (int b = 0; b < m.bonds.count; b++) {
    Bond &r = m.bonds.items[b];
    if (deleted(r)) continue;
    bool gone = !atom_ok(m, r.atom_a) || !atom_ok(m, r.atom_b) || t.items[r.atom_a].seq == -1 ||
                t.items[r.atom_b].seq == -1;
    if (gone)
      set_state(r, 1, 1);
    else if (r.hidden == 1 && r.hide_reason == 1)
      set_state(r, 0, 1);
  }
  renumber_bonds(m);
}

} // namespace

template <typename T> Table<T>::Table(const Table &other) { table_copy(*this, other); }
template <typename T> Table<T>::Table(Table &&other) noexcept { table_take(*this, other); }
template <typename T> Table<T> &Table<T>::operator=(const Table &other) {
  table_copy(*this, other);
  return *this;
}
template <typename T> Table<T> &Table<T>::operator=(Table &&other) noexcept {
  table_take(*this, other);
  return *this;
}
template <typename T> Table<T>::~Table() { std::free(items); }

template struct Table<Potential>;
template struct Table<Atom>;
template struct Table<Bond>;
template struct Table<Group>;
template struct Table<VectorMark>;
template struct Table<int>;
template struct Table<double>;

void model_set_realloc(ModelRealloc fn) { g_reallocate = fn; }

void model_reserve(ModelTables &m, long atoms, long bonds) {
  if (atoms > INT_MAX - kLargeStep) atoms = INT_MAX - kLargeStep;
  if (bonds > INT_MAX - kLargeStep) bonds = INT_MAX - kLargeStep;
  if (atoms > 0) table_reserve(m.atoms, (long)m.atoms.count + atoms, kLargeStep);
  if (bonds > 0) table_reserve(m.bonds, (long)m.bonds.count + bonds, kLargeStep);
}

void model_reset(ModelTables &m) {
  table_free(m.potentials);
  table_free(m.atoms);
  table_free(m.bonds);
  table_free(m.groups);
  table_free(m.marks);
  for (int z = 0; z < kElementCount; z++) m.element_potential_count[z] = 0;
  m.group_name_counter = 1;
  m.last_central = -1;
}

// ---- potentials ----

int potential_add(ModelTables &m, int element, const char *label, int central) {
  Table<Potential> &t = m.potentials;
  // Room for the placeholder and the new record at once, so that a failed
  // allocation leaves the table as it was.
  if (!table_reserve(t, (long)t.count + (t.count == 0 ? 2 : 1), kSmallStep)) return -1;
  ensure_potential_placeholder(m);
  if (element < 0 || element >= kElementCount) element = 0;
  int index = table_append(t, kSmallStep);
  Potential &p = t.items[index];
  p.element = element;
  p.ipot = -1;
  p.ipot_all = -1;
  m.element_potential_count[element]++;
  if (has_text(label))
    copy_label(p.label, label, 9, true);
  else
    default_potential_label(m, p.label, sizeof p.label, element);
  if (central == 1) {
    t.items[0].central = 0;
    if (m.last_central > 0 && m.last_central < index && t.items[m.last_central].central) {
      t.items[m.last_central].central = 0;
    } else {
      // The flags were put back from elsewhere (undo): look for them all.
      for (int i = 1; i < index; i++) t.items[i].central = 0;
    }
    p.central = 1;
    m.last_central = index;
  }
  return index;
}

void potential_edit(ModelTables &m, int index, int element, const char *label, int relabel) {
  if (!potential_ok(m, index)) return;
  Potential &p = m.potentials.items[index];
  if (element >= 0 && element < kElementCount) {
    if (p.element >= 0 && p.element < kElementCount) m.element_potential_count[p.element]--;
    p.element = element;
    m.element_potential_count[element]++;
  }
  if (has_text(label))
    copy_label(p.label, label, 9, true);
  else if (relabel)
    default_potential_label(m, p.label, sizeof p.label, p.element);
}

int potential_delete(ModelTables &m, int index) {
  if (index <= 0 || !potential_ok(m, index)) return 0;
  Potential &p = m.potentials.items[index];
  if (deleted(p)) return 0;
  // Restricted atoms count as users too: an unrestrict brings them back, and
  // an atom of a deleted potential would be written with potential -1.
  for (int i = 0; i < m.atoms.count; i++) {
    const Atom &a = m.atoms.items[i];
    if (a.potential == index && !deleted(a)) return 0;
  }
  set_state(p, 1, 0);
  return 1;
}

void potential_set_central(ModelTables &m, int index) {
  if (!potential_ok(m, index) || m.potentials.items[index].element == 0) return;
  for (int i = 0; i < m.potentials.count; i++) m.potentials.items[i].central = 0;
  m.potentials.items[index].central = 1;
  m.last_central = index;
  renumber_potentials(m, true);
}

// ---- atoms ----

int atom_add(ModelTables &m, int potential, double x, double y, double z, int seq, const char *label, int group) {
  int index = table_append(m.atoms, kLargeStep);
  if (index < 0) return -1;
  Atom &a = m.atoms.items[index];
  a.potential = potential;
  a.pos = vec_narrow({x, y, z});
  a.ref_pos = a.pos;
  copy_label(a.label, label, 9, false);
  a.seq = seq;
  a.group = group;
  return index;
}

void atom_edit(ModelTables &m, int index, int potential, double x, double y, double z, const char *label, int group) {
  if (!atom_ok(m, index)) return;
  Atom &a = m.atoms.items[index];
  a.potential = potential;
  a.pos = vec_narrow({x, y, z});
  a.ref_pos = a.pos;
  if (label) copy_label(a.label, label, 9, false);
  a.group = group;
}

int atom_set_potential(ModelTables &m, int atom, int potential) {
  if (!atom_ok(m, atom) || !potential_ok(m, potential)) return 0;
  if (m.potentials.items[potential].element <= 0) return 0;
  m.atoms.items[atom].potential = potential;
  return 1;
}

int atom_set_group(ModelTables &m, int atom, int group) {
  if (!atom_ok(m, atom) || !group_ok(m, group)) return 0;
  m.atoms.items[atom].group = group;
  return 1;
}

int atom_delete(ModelTables &m, int index) {
  if (!atom_ok(m, index) || deleted(m.atoms.items[index])) return 0;
  for (int b = 0; b < m.bonds.count; b++) {
    const Bond &r = m.bonds.items[b];
    if (r.atom_a == index || r.atom_b == index) bond_delete(m, b);
  }
  set_state(m.atoms.items[index], 1, 0);
  return 1;
}

int atoms_delete(ModelTables &m, const int *list, int n) {
  std::vector<char> flag(m.atoms.count, 0);
  int count = 0;
  for (int k = 0; k < n; k++)
    if (atom_ok(m, list[k]) && !flag[list[k]] && !deleted(m.atoms.items[list[k]])) {
      flag[list[k]] = 1;
      count++;
    }
  delete_flagged_atoms(m, flag);
  return count;
}

// ---- bonds ----

int bond_add(ModelTables &m, int a, int b) {
  if (!atom_ok(m, a) || !atom_ok(m, b)) return -1;
  int index = table_append(m.bonds, kLargeStep);
  if (index < 0) return -1;
  Bond &r = m.bonds.items[index];
  r.atom_a = a;
  r.atom_b = b;
  r.seq = -1;
  r.seq_a = m.atoms.items[a].seq;
  r.seq_b = m.atoms.items[b].seq;
  r.two_tone = 1;
  return index;
}

int bond_delete(ModelTables &m, int index) {
  if (!bond_ok(m, index) || deleted(m.bonds.items[index])) return 0;
  set_state(m.bonds.items[index], 1, 0);
  return 1;
}

void bond_restore(ModelTables &m, int index) {
  if (bond_ok(m, index)) set_state(m.bonds.items[index], 0, 2);
}

int bond_state_test(ModelTables &m, int index, int mode) {
  if (!bond_ok(m, index)) return 0;
  const Bond &r = m.bonds.items[index];
  switch (mode) {
  case BOND_NOT_DELETED: return !deleted(r);
  case BOND_SHOWN: return r.hidden == 0;
  case BOND_DELETED: return deleted(r);
  default: return 0;
  }
}

int bond_find(ModelTables &m, int a, int b, int mode) {
  for (int i = 0; i < m.bonds.count; i++) {
    const Bond &r = m.bonds.items[i];
    if ((r.atom_a == a && r.atom_b == b) || (r.atom_a == b && r.atom_b == a))
      return bond_state_test(m, i, mode) ? i : -1;
  }
  return -1;
}

int bonds_of_atom(ModelTables &m, int atom, int *list, int max, int mode) {
  if (!atom_ok(m, atom) || !list) return 0;
  int n = 0;
  for (int i = 0; i < m.bonds.count && n < max; i++) {
    const Bond &r = m.bonds.items[i];
    if ((r.atom_a == atom || r.atom_b == atom) && bond_state_test(m, i, mode)) list[n++] = i;
  }
  return n;
}

int bond_common_group(ModelTables &m, int index) {
  if (!bond_ok(m, index)) return 0;
  const Bond &r = m.bonds.items[index];
  if (!atom_ok(m, r.atom_a) || !atom_ok(m, r.atom_b)) return 0;
  int ga = m.atoms.items[r.atom_a].group, gb = m.atoms.items[r.atom_b].group;
  return ga == gb ? ga : 0;
}

// ---- groups ----

int group_add(ModelTables &m, const char *name) {
  Table<Group> &t = m.groups;
  if (!table_reserve(t, (long)t.count + (t.count == 0 ? 2 : 1), kSmallStep)) return -1;
  ensure_group_placeholder(m);
  if (t.count == 1) m.group_name_counter = 1;
  int index = table_append(t, kSmallStep);
  Group &g = t.items[index];
  g.seq = -1;
  if (has_text(name))
    copy_label(g.name, name, 19, false);
  else
    fresh_group_name(m, g.name, sizeof g.name);
  return index;
}

void group_rename(ModelTables &m, int index, const char *name) {
  if (!group_ok(m, index)) return;
  Group &g = m.groups.items[index];
  if (has_text(name))
    copy_label(g.name, name, 19, true);
  else
    fresh_group_name(m, g.name, sizeof g.name);
}

int group_find(ModelTables &m, const char *name) {
  if (!name) return 0;
  for (int g = 1; g < m.groups.count; g++)
    if (std::strcmp(m.groups.items[g].name, name) == 0) return g;
  return 0;
}

void group_delete(ModelTables &m, int index) {
  if (!group_ok(m, index) || deleted(m.groups.items[index])) return;
  for (int i = 0; i < m.atoms.count; i++)
    if (m.atoms.items[i].group == index) m.atoms.items[i].group = 0;
  set_state(m.groups.items[index], 1, 0);
  model_renumber_visible(m);
}

void group_delete_with_atoms(ModelTables &m, int index) {
  if (!group_ok(m, index) || deleted(m.groups.items[index])) return;
  std::vector<char> flag(m.atoms.count, 0);
  for (int i = 0; i < m.atoms.count; i++)
    if (m.atoms.items[i].group == index) flag[i] = 1;
  delete_flagged_atoms(m, flag);
  set_state(m.groups.items[index], 1, 0);
  model_renumber_visible(m);
}

// ---- whole model ----

void model_renumber_all(ModelTables &m) {
  Table<Potential> &t = m.potentials;
  if (t.count > 0) {
    t.items[0].ipot = 0;
    t.items[0].ipot_all = 0;
    t.items[0].central = 1;
    int next = 1;
    for (int p = 1; p < t.count; p++) {
      Potential &q = t.items[p];
      if (q.central) {
        q.ipot = q.ipot_all = 0;
        t.items[0].central = 0;
      } else {
        q.ipot = q.ipot_all = next++;
      }
    }
  }
  for (int i = 0; i < m.atoms.count; i++) m.atoms.items[i].seq = i;
  for (int g = 0; g < m.groups.count; g++) m.groups.items[g].seq = g;
  for (int b = 0; b < m.bonds.count; b++) {
    Bond &r = m.bonds.items[b];
    r.seq = b;
    r.seq_a = atom_ok(m, r.atom_a) ? m.atoms.items[r.atom_a].seq : -1;
    r.seq_b = atom_ok(m, r.atom_b) ? m.atoms.items[r.atom_b].seq : -1;
  }
}

void model_renumber_visible(ModelTables &m) {
  renumber_atoms(m);
  renumber_potentials(m, false);
  renumber_groups(m, false);
  renumber_bonds(m);
}

void model_restrict_by_range(ModelTables &m, int centre, double range) {
  if (!atom_ok(m, centre)) return;
  restrict_to_centres(m, {centre}, range);
}

void model_restrict_to_group(ModelTables &m, int group, double range) {
  if (!group_ok(m, group)) return;
  std::vector<int> centres;
  for (int i = 0; i < m.atoms.count; i++) {
    const Atom &a = m.atoms.items[i];
    if (a.group == group && !deleted(a)) centres.push_back(i);
  }
  restrict_to_centres(m, centres, range);
}

void model_restrict_to_potential(ModelTables &m, int potential, double range) {
  if (!potential_ok(m, potential)) return;
  std::vector<int> centres;
  for (int i = 0; i < m.atoms.count; i++)
    if (m.atoms.items[i].potential == potential) centres.push_back(i);
  restrict_to_centres(m, centres, range);
}

void model_unrestrict_all(ModelTables &m) {
  for (int i = 0; i < m.atoms.count; i++) {
    Atom &a = m.atoms.items[i];
    if (a.hide_reason == 1) set_state(a, 0, 1);
  }
  renumber_atoms(m);
  for (int b = 0; b < m.bonds.count; b++) {
    Bond &r = m.bonds.items[b];
    if (r.hide_reason == 1) set_state(r, 0, 1);
  }
  renumber_bonds(m);
  renumber_groups(m, true);
  renumber_potentials(m, true);
}

void model_delete_hidden(ModelTables &m) {
  for (int i = 0; i < m.atoms.count; i++)
    if (m.atoms.items[i].seq == -1) set_state(m.atoms.items[i], 1, 0);
  for (int b = 0; b < m.bonds.count; b++)
    if (m.bonds.items[b].seq == -1) set_state(m.bonds.items[b], 1, 0);
  for (int g = 0; g < m.groups.count; g++)
    if (m.groups.items[g].seq == -1) set_state(m.groups.items[g], 1, 0);
  for (int p = 0; p < m.potentials.count; p++)
    if (m.potentials.items[p].ipot == -1) set_state(m.potentials.items[p], 1, 0);
}

// Adds a bond i-j (i < j, table order) for every pair closer than
// 0.65 (r_i + r_j), restricted atoms included but never a deleted one,
// unless a bond that is not deleted joins them already. Candidate pairs come from a grid whose cells are as
// wide as the largest such distance; the bonds are added in the order of the
// plain pairwise scan.
int model_check_bonds(ModelTables &m) {
  Table<Atom> &t = m.atoms;
  std::vector<double> radius(t.count);
  std::vector<int> ids;
  ids.reserve(t.count);
  double largest = 0.0;
  for (int i = 0; i < t.count; i++) {
    radius[i] = g_elements.entries[element_of_atom(m, i)].radius;
    if (deleted(t.items[i]) || !finite3(t.items[i].pos)) continue;
    ids.push_back(i);
    largest = std::max(largest, radius[i]);
  }
  std::vector<uint64_t> pairs;
  if (largest > 0 && !ids.empty()) {
    CellGrid g;
    grid_build(g, m, ids, cell_for(0.65 * (largest + largest)));
    // Positions and radii in grid order, for locality in the inner loop.
    size_t n = g.members.size();
    std::vector<Vec3f> pos(n);
    std::vector<double> rad(n);
    for (size_t m = 0; m < n; m++) {
      pos[m] = t.items[g.members[m]].pos;
      rad[m] = radius[g.members[m]];
    }
    // Atoms in table order, each with its partners sorted: the pairs come
    // out in the order of the plain scan.
    Span spans[27];
    std::vector<int> partners;
    for (int i : ids) {
      const Vec3f &pi = t.items[i].pos;
      int ns = grid_neighbours(g, cell_key(g, pi), spans);
      partners.clear();
      for (int k = 0; k < ns; k++)
        for (int q = spans[k].begin; q < spans[k].end; q++) {
          int j = g.members[q];
          if (j > i && closer_than(pair_distance_sq(pi, pos[q]), 0.65 * (radius[i] + rad[q]))) partners.push_back(j);
        }
      std::sort(partners.begin(), partners.end());
      for (int j : partners) pairs.push_back((uint64_t)i << 32 | (uint64_t)j);
    }
  }
  std::vector<uint64_t> existing;
  for (int b = 0; b < m.bonds.count; b++) {
    const Bond &r = m.bonds.items[b];
    if (deleted(r) || !atom_ok(m, r.atom_a) || !atom_ok(m, r.atom_b)) continue;
    uint64_t lo = (uint64_t)std::min(r.atom_a, r.atom_b), hi = (uint64_t)std::max(r.atom_a, r.atom_b);
    existing.push_back(lo << 32 | hi);
  }
  std::sort(existing.begin(), existing.end());
  size_t fresh = 0;
  for (uint64_t p : pairs)
    if (!std::binary_search(existing.begin(), existing.end(), p)) pairs[fresh++] = p;
  pairs.resize(fresh);
  // One allocation for all new bonds; when it fails, as many are added as
  // the table can take.
  table_reserve(m.bonds, (long)m.bonds.count + (long)pairs.size(), kLargeStep);
  int added = 0;
  for (uint64_t p : pairs) {
    if (bond_add(m, (int)(p >> 32), (int)(p & 0xffffffffu)) < 0) break;
    added++;
  }
  renumber_bonds(m);
  return added;
}

void model_center(ModelTables &m, int atom) {
  Table<Atom> &t = m.atoms;
  Vec3 c = {0.0, 0.0, 0.0};
  if (atom_ok(m, atom)) {
    c = vec_widen(t.items[atom].pos);
  } else {
    int n = 0;
    for (int i = 0; i < t.count; i++)
      if (!t.items[i].hidden) {
        c = vec_add(c, vec_widen(t.items[i].pos));
        n++;
      }
    if (n > 0) c = vec_scale(c, 1.0 / n);
    // A model read back from its own saved text is centred already, up to
    // the rounding of the written digits. Moving it by that remainder would
    // shift float positions by an ulp and change the last written digit:
    // components below half the written precision are not moved.
    double *parts[3] = {&c.x, &c.y, &c.z};
    for (double *v : parts)
      if (std::fabs(*v) < kCentreUnmoved) *v = 0.0;
  }
  for (int i = 0; i < t.count; i++) {
    Atom &a = t.items[i];
    a.pos = vec_narrow(vec_sub(vec_widen(a.pos), c));
    a.ref_pos = vec_narrow(vec_sub(vec_widen(a.ref_pos), c));
  }
}

void model_reset_positions(ModelTables &m) {
  for (int i = 0; i < m.atoms.count; i++) m.atoms.items[i].pos = m.atoms.items[i].ref_pos;
}

Extents model_extents_of(ModelTables &m, bool drawn_only) {
  Table<Atom> &t = m.atoms;
  double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  bool any = false;
  for (int i = 0; i < t.count; i++) {
    if (drawn_only && t.items[i].hidden) continue;
    bool first = !any;
    any = true;
    double v[3] = {t.items[i].pos.x, t.items[i].pos.y, t.items[i].pos.z};
    for (int k = 0; k < 3; k++) {
      if (first || v[k] < lo[k]) lo[k] = v[k];
      if (first || v[k] > hi[k]) hi[k] = v[k];
    }
  }
  if (!any) return {0, 0, 0, 0};
  double reach = -lo[0];
  for (int k = 0; k < 3; k++) reach = std::max({reach, -lo[k], hi[k]});
  return {hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2], reach};
}

AtomList atoms_of_group(const ModelTables &m, int group) {
  AtomList out;
  if (group < 1) return out;
  Table<int> &list = out.atoms;
  for (int i = 0; i < m.atoms.count; i++) {
    if (m.atoms.items[i].group != group) continue;
    if (!table_reserve(list, (long)list.count + 1, kSmallStep)) break;
    list.items[list.count++] = i;
  }
  return out;
}

AtomList atoms_by_distance(const ModelTables &m, int centre) {
  AtomList out;
  if (!atom_ok(m, centre)) return out;
  const Table<Atom> &t = m.atoms;
  if (!table_reserve(out.atoms, t.count, kSmallStep) || !table_reserve(out.distance, t.count, kSmallStep)) {
    table_free(out.atoms);
    return out;
  }
  const Vec3 c = vec_widen(t.items[centre].pos);
  double *distance = out.distance.items;
  int *near = out.atoms.items, n = 0;
  for (int i = 0; i < t.count; i++) {
    distance[i] = vec_length(vec_sub(c, vec_widen(t.items[i].pos)));
    if (!t.items[i].hidden) near[n++] = i;
  }
  out.distance.count = t.count;
  out.atoms.count = n;
  sort_indices_by_key(near, distance, n);
  return out;
}

// ---- vector marks ----

int vector_add(ModelTables &m, int kind, int style, int colour, const Vec3f *points, const int *atoms, const int *bonds) {
  Table<VectorMark> &t = m.marks;
  int slot = -1;
  for (int i = 0; i < t.count; i++)
    if (!t.items[i].in_use) {
      slot = i;
      break;
    }
  if (slot < 0) slot = table_append(t, kSmallStep);
  if (slot < 0) return -1;
  VectorMark &v = t.items[slot];
  v = VectorMark{};
  v.kind = kind;
  v.style = style;
  v.colour = colour;
  for (int k = 0; k < 3; k++) v.atoms[k] = -1;
  for (int k = 0; k < 2; k++) v.bonds[k] = -1;
  if (kind == 0) {
    if (points)
      for (int k = 0; k < 3; k++) v.points[k] = points[k];
  } else {
    if (atoms)
      for (int k = 0; k < 3; k++) v.atoms[k] = atoms[k];
    if (bonds)
      for (int k = 0; k < 2; k++) v.bonds[k] = bonds[k];
  }
  v.in_use = 1;
  return slot;
}

int vector_add_for_bond(ModelTables &m, int a, int b, int colour) {
  if (!atom_ok(m, a) || !atom_ok(m, b)) return -1;
  int bond = bond_find(m, a, b, 0);
  if (colour < 0 || colour > 2) colour = 0;
  int atoms[3] = {a, b, -1};
  int bonds[2] = {bond, -1};
  return vector_add(m, 1, 1, colour, nullptr, atoms, bonds);
}

void vector_free(ModelTables &m, int slot) {
  if (slot >= 0 && slot < m.marks.count) m.marks.items[slot].in_use = 0;
}

void vector_remove(ModelTables &m, int slot) {
  if (slot < 0 || slot >= m.marks.count) return;
  m.marks.items[slot].in_use = 0;
}
