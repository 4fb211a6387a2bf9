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
  int selected;
  int highlight; // colour slot 0..2 of the selection order
  int hidden, hide_reason;
};

struct Bond {
  int atom_a, atom_b;
  int seq_a, seq_b;
  int seq;
  int selected, highlight;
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

template <typename T> struct Table {
  T *items = nullptr;
  int count = 0;
  int capacity = 0;
};

struct ModelTables {
  Table<Potential> potentials;
  Table<Atom> atoms;
  Table<Bond> bonds;
  Table<Group> groups;
  Table<VectorMark> marks;
  int element_potential_count[kElementCount]; // potentials made per element, for default labels
  int group_name_counter = 1;
  double restrict_range = 5.0; // Angstrom
  // The interface's current choices; renumbering resets them when what they
  // name stops being written.
  int current_potential = 0;
  int current_group = 0;
};

extern ModelTables g_model;

// Clears every table and counter (start-up state). Used by tests and tools.
void model_reset();

// The allocator behind every table and list (nullptr = realloc). A table
// that cannot grow keeps its records and the add is refused (-1). Tests
// install a failing one to check that.
using ModelRealloc = void *(*)(void *, size_t);
void model_set_realloc(ModelRealloc fn);

// Potentials
int potential_add(int element, const char *label, int central);
void potential_edit(int index, int element, const char *label, int relabel);
int potential_delete(int index);
void potential_set_central(int index);

// Room for that many more atoms and bonds in one step, for a reader that
// can tell how many are coming (an estimate is fine: untouched room costs
// address space only, and a table outgrowing it grows as usual).
void model_reserve(long atoms, long bonds);

// Atoms
int atom_add(int potential, double x, double y, double z, int seq, const char *label, int group);
void atom_edit(int index, int potential, double x, double y, double z, const char *label, int group);
int atom_rename(int index, const char *label);
int atom_set_potential(int atom, int potential);
int atom_set_group(int atom, int group);
int atom_delete(int index);
// atom_delete for many atoms at once, in one pass over the bonds; returns
// how many atoms were deleted.
int atoms_delete(const int *list, int n);

// Bonds
int bond_add(int a, int b);
int bond_delete(int index);
void bond_restore(int index);
// Which bonds bond_state_test, bond_find and bonds_of_atom take.
enum BondStateTest {
  BOND_NOT_DELETED = 0,
  BOND_SHOWN = 1, // not hidden (nor deleted)
  BOND_DELETED = 2,
};
int bond_state_test(int index, int mode);
int bond_find(int a, int b, int mode);
int bonds_of_atom(int atom, int *list, int max, int mode);
int bond_common_group(int index);
int bond_is_hidden(int index);

// Groups
int group_add(const char *name);
void group_rename(int index, const char *name);
int group_find(const char *name);
void group_delete(int index);
void group_delete_with_atoms(int index);

// Whole model
void model_renumber_all();
void model_renumber_visible();
// Restricting hides every atom farther than restrict_range from all centres
// (and the bonds of hidden atoms) and shows again restricted atoms within
// it; deleted atoms and bonds stay deleted. Then the model is renumbered.
void model_restrict_by_range(int centre);
void model_restrict_to_group(int group);
void model_restrict_to_potential(int potential);
void model_unrestrict_all();
void model_delete_hidden();
int model_check_bonds(); // returns the number of bonds added
void model_center(int atom);
void model_reset_positions();
struct Extents { double dx, dy, dz, reach; };
Extents model_extents();
// The same over the atoms that are drawn only (hidden ones left out), or
// over all of them.
Extents model_extents_of(bool drawn_only);

// Lists owned by the model, valid until the next call of the same function.
struct AtomList {
  int count;
  const int *atoms;
  const double *distance; // atoms_by_distance: indexed by atom index
};
AtomList atoms_of_group(int group);
AtomList atoms_by_distance(int centre);

// Vector marks
int vector_add(int kind, int style, int colour, const Vec3f *points, const int *atoms, const int *bonds);
int vector_add_for_bond(int a, int b);
void vector_free(int slot);
void vector_remove(int slot);
