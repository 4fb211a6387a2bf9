// The molecule model: the one cluster a run edits. Five growable tables of
// fixed-size records addressed by int index (potentials, atoms, bonds,
// groups, vector marks). Records are never removed: deleting or restricting
// sets a hide state, and the renumbering passes give every record that is to
// be written its output number (seq / ipot), -1 for the rest.
//
// Operations return an index or 1 on success, 0 or -1 on refusal; a refusal
// changes nothing. Out-of-range indices are refused silently.
#pragma once

#include <cstddef>

#include "model/elements.h"
#include "model/vecmath.h"

// Hide state, read as the pair (hidden, hide_reason):
//   (0,0) normal  (1,0) deleted  (1,1) restricted  (0,1) unrestricted  (0,2) restored

// Characters of a POTENTIALS line's columns after the tag that are kept.
constexpr int kPotentialColumnsMax = 80;

struct Potential {
  int element;
  int ipot;      // number written to the FEFF input; -1 = not written
  int ipot_all;  // number among all non-deleted potentials; -1 = deleted
  char label[20];
  int hidden, hide_reason;
  int central;
  int use_count;
  // The columns a FEFF POTENTIALS line has after the tag (l_scmt, l_fms,
  // stoichiometry, ...), as read; written back after the label. Empty for
  // potentials made here.
  char more_columns[kPotentialColumnsMax + 1];
};

struct Atom {
  int potential;
  int seq;       // output number, -1 = not written; scratch mark while restricting
  Vec3f pos;     // current position, Angstrom
  Vec3f ref_pos; // position as loaded or created
  char label[10];
  int group;
  int hidden, hide_reason;
};

struct Bond {
  int atom_a, atom_b;
  int seq_a, seq_b;
  int seq;
  int hidden, hide_reason;
  int two_tone;
};

struct Group {
  char name[20];
  int seq;       // output number 1, 2, ...; -1 = not written
  int hidden, hide_reason;
  int member_count;
};

struct VectorMark {
  int kind;      // 0 between free points, 1 between atoms along a bond
  int style;     // 0 solid, 1 dashed
  int colour;    // mark palette index 0..4
  Vec3f points[3];
  int atoms[3];
  int bonds[2];
  int in_use;
};

// A growable table of plain records, and a value: a copy holds records of
// its own (room for just its count), a move leaves its source empty, and
// the storage goes with the table. The storage comes from the model's
// allocator (model_set_realloc below); a copy that cannot get it comes out
// empty (count 0), as a table that cannot grow refuses the add.
template <typename T> struct Table {
  T *items = nullptr;
  int count = 0;
  int capacity = 0;

  Table() = default;
  Table(const Table &other);
  Table(Table &&other) noexcept;
  Table &operator=(const Table &other);
  Table &operator=(Table &&other) noexcept;
  ~Table();
};

struct ModelTables {
  Table<Potential> potentials;
  Table<Atom> atoms;
  Table<Bond> bonds;
  Table<Group> groups;
  Table<VectorMark> marks;
  int element_potential_count[kElementCount] = {}; // potentials made per element, for default labels
  int group_name_counter = 1;
  // The potential that potential_add or potential_set_central last made
  // central; -1 when none since the reset. These two are the only ones that
  // set the flag on a potential other than the placeholder, so "clear every
  // earlier potential" touches just the placeholder and this one: a file
  // that repeats its ipot 0 line a million times stays linear. When that
  // potential is no longer central (an undo put older flags back), every
  // earlier potential is cleared once.
  int last_central = -1;
};

// The model the window edits: the tables of the window's document
// (files/document.h). Every operation below takes the tables it works on;
// the form without them works on g_model.
extern ModelTables &g_model;

// Whether an index names a record of the table.
inline bool atom_ok(const ModelTables &m, int i) { return i >= 0 && i < m.atoms.count; }
inline bool potential_ok(const ModelTables &m, int i) { return i >= 0 && i < m.potentials.count; }
inline bool bond_ok(const ModelTables &m, int i) { return i >= 0 && i < m.bonds.count; }
inline bool group_ok(const ModelTables &m, int i) { return i >= 0 && i < m.groups.count; }
// The element of an atom's potential; 0 when the atom, its potential or the
// element number is out of range.
inline int element_of_atom(const ModelTables &m, int atom) {
  if (!atom_ok(m, atom)) return 0;
  int p = m.atoms.items[atom].potential;
  if (!potential_ok(m, p)) return 0;
  int z = m.potentials.items[p].element;
  return z >= 0 && z < kElementCount ? z : 0;
}
// The same for the model being edited.
inline bool atom_ok(int i) { return atom_ok(g_model, i); }
inline bool potential_ok(int i) { return potential_ok(g_model, i); }
inline bool bond_ok(int i) { return bond_ok(g_model, i); }
inline bool group_ok(int i) { return group_ok(g_model, i); }
inline int element_of_atom(int atom) { return element_of_atom(g_model, atom); }

// Clears every table and counter (start-up state) of these tables only.
void model_reset(ModelTables &m);
inline void model_reset() { model_reset(g_model); }

// The allocator behind every table and list (nullptr = realloc). A table
// that cannot grow keeps its records and the add is refused (-1). Tests
// install a failing one to check that.
using ModelRealloc = void *(*)(void *, size_t);
void model_set_realloc(ModelRealloc fn);

// Potentials
int potential_add(ModelTables &m, int element, const char *label, int central);
inline int potential_add(int element, const char *label, int central) { return potential_add(g_model, element, label, central); }
void potential_edit(ModelTables &m, int index, int element, const char *label, int relabel);
inline void potential_edit(int index, int element, const char *label, int relabel) { potential_edit(g_model, index, element, label, relabel); }
int potential_delete(ModelTables &m, int index);
inline int potential_delete(int index) { return potential_delete(g_model, index); }
void potential_set_central(ModelTables &m, int index);
inline void potential_set_central(int index) { potential_set_central(g_model, index); }

// Room for that many more atoms and bonds in one step, for a reader that
// can tell how many are coming (an estimate is fine: untouched room costs
// address space only, and a table outgrowing it grows as usual).
void model_reserve(ModelTables &m, long atoms, long bonds);
inline void model_reserve(long atoms, long bonds) { model_reserve(g_model, atoms, bonds); }

// Atoms
int atom_add(ModelTables &m, int potential, double x, double y, double z, int seq, const char *label, int group);
inline int atom_add(int potential, double x, double y, double z, int seq, const char *label, int group) { return atom_add(g_model, potential, x, y, z, seq, label, group); }
void atom_edit(ModelTables &m, int index, int potential, double x, double y, double z, const char *label, int group);
inline void atom_edit(int index, int potential, double x, double y, double z, const char *label, int group) { atom_edit(g_model, index, potential, x, y, z, label, group); }
int atom_set_potential(ModelTables &m, int atom, int potential);
inline int atom_set_potential(int atom, int potential) { return atom_set_potential(g_model, atom, potential); }
int atom_set_group(ModelTables &m, int atom, int group);
inline int atom_set_group(int atom, int group) { return atom_set_group(g_model, atom, group); }
int atom_delete(ModelTables &m, int index);
inline int atom_delete(int index) { return atom_delete(g_model, index); }
// atom_delete for many atoms at once, in one pass over the bonds; returns
// how many atoms were deleted.
int atoms_delete(ModelTables &m, const int *list, int n);
inline int atoms_delete(const int *list, int n) { return atoms_delete(g_model, list, n); }

// Bonds
// Which bonds bond_state_test, bond_find and bonds_of_atom take.
enum BondStateTest {
  BOND_NOT_DELETED = 0,
  BOND_SHOWN = 1, // not hidden (nor deleted)
  BOND_DELETED = 2,
};
int bond_add(ModelTables &m, int a, int b);
inline int bond_add(int a, int b) { return bond_add(g_model, a, b); }
int bond_delete(ModelTables &m, int index);
inline int bond_delete(int index) { return bond_delete(g_model, index); }
void bond_restore(ModelTables &m, int index);
inline void bond_restore(int index) { bond_restore(g_model, index); }
int bond_state_test(ModelTables &m, int index, int mode);
inline int bond_state_test(int index, int mode) { return bond_state_test(g_model, index, mode); }
int bond_find(ModelTables &m, int a, int b, int mode);
inline int bond_find(int a, int b, int mode) { return bond_find(g_model, a, b, mode); }
int bonds_of_atom(ModelTables &m, int atom, int *list, int max, int mode);
inline int bonds_of_atom(int atom, int *list, int max, int mode) { return bonds_of_atom(g_model, atom, list, max, mode); }
int bond_common_group(ModelTables &m, int index);
inline int bond_common_group(int index) { return bond_common_group(g_model, index); }

// Groups
int group_add(ModelTables &m, const char *name);
inline int group_add(const char *name) { return group_add(g_model, name); }
void group_rename(ModelTables &m, int index, const char *name);
inline void group_rename(int index, const char *name) { group_rename(g_model, index, name); }
int group_find(ModelTables &m, const char *name);
inline int group_find(const char *name) { return group_find(g_model, name); }
void group_delete(ModelTables &m, int index);
inline void group_delete(int index) { group_delete(g_model, index); }
void group_delete_with_atoms(ModelTables &m, int index);
inline void group_delete_with_atoms(int index) { group_delete_with_atoms(g_model, index); }

// Whole model
void model_renumber_all(ModelTables &m);
inline void model_renumber_all() { model_renumber_all(g_model); }
void model_renumber_visible(ModelTables &m);
inline void model_renumber_visible() { model_renumber_visible(g_model); }
// Restricting hides every atom farther than `range` (Angstrom) from all
// centres (and the bonds of hidden atoms) and shows again restricted atoms
// within it; deleted atoms and bonds stay deleted. Then the model is
// renumbered.
void model_restrict_by_range(ModelTables &m, int centre, double range);
inline void model_restrict_by_range(int centre, double range) { model_restrict_by_range(g_model, centre, range); }
void model_restrict_to_group(ModelTables &m, int group, double range);
inline void model_restrict_to_group(int group, double range) { model_restrict_to_group(g_model, group, range); }
void model_restrict_to_potential(ModelTables &m, int potential, double range);
inline void model_restrict_to_potential(int potential, double range) { model_restrict_to_potential(g_model, potential, range); }
void model_unrestrict_all(ModelTables &m);
inline void model_unrestrict_all() { model_unrestrict_all(g_model); }
void model_delete_hidden(ModelTables &m);
inline void model_delete_hidden() { model_delete_hidden(g_model); }
int model_check_bonds(ModelTables &m);
inline int model_check_bonds() { return model_check_bonds(g_model); } // returns the number of bonds added
void model_center(ModelTables &m, int atom);
inline void model_center(int atom) { model_center(g_model, atom); }
void model_reset_positions(ModelTables &m);
inline void model_reset_positions() { model_reset_positions(g_model); }
struct Extents { double dx, dy, dz, reach; };
// The same over the atoms that are drawn only (hidden ones left out), or
// over all of them.
Extents model_extents_of(ModelTables &m, bool drawn_only);
inline Extents model_extents_of(bool drawn_only) { return model_extents_of(g_model, drawn_only); }

// Lists of atom indices, the caller's to keep. When memory runs out the
// list is cut short (atoms_by_distance: empty).
struct AtomList {
  Table<int> atoms;
  Table<double> distance; // atoms_by_distance: indexed by atom index
};
AtomList atoms_of_group(const ModelTables &m, int group);
inline AtomList atoms_of_group(int group) { return atoms_of_group(g_model, group); }
AtomList atoms_by_distance(const ModelTables &m, int centre);
inline AtomList atoms_by_distance(int centre) { return atoms_by_distance(g_model, centre); }

// Vector marks
int vector_add(ModelTables &m, int kind, int style, int colour, const Vec3f *points, const int *atoms, const int *bonds);
inline int vector_add(int kind, int style, int colour, const Vec3f *points, const int *atoms, const int *bonds) { return vector_add(g_model, kind, style, colour, points, atoms, bonds); }
// A dashed mark from atom a to atom b along their bond (if any), in the
// mark palette's colour 0..2 (0 for anything else).
int vector_add_for_bond(ModelTables &m, int a, int b, int colour);
inline int vector_add_for_bond(int a, int b, int colour) { return vector_add_for_bond(g_model, a, b, colour); }
void vector_free(ModelTables &m, int slot);
inline void vector_free(int slot) { vector_free(g_model, slot); }
void vector_remove(ModelTables &m, int slot);
inline void vector_remove(int slot) { vector_remove(g_model, slot); }
