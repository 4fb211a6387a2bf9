// Drives the molecule model with arbitrary sequences of edits, restrictions
// and queries, indices in and out of range, and checks after each step that
// renumbering keeps written atoms and bonds consistent and that a deleted
// atom or bond never comes back.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "model/model.h"

namespace {

// Hands out the fuzz input one byte at a time; past the end it yields 0, so an operation cut short
// still gets its arguments, and the loop in the entry point stops once at reaches size.
struct Reader {
  const uint8_t *data;
  size_t size, at;
  int byte() { return at < size ? data[at++] : 0; }
  int index() { return byte() - 8; } // -8 .. 247: mostly small, some out of range
};

// Index 0 gives a null label and 1 an empty one, so the model calls see both; picked with byte % 7
// over the seven entries.
const char *kLabels[] = {nullptr, "", "Zn", "Zn ab", "C", "a_very_long_label_text", " lead"};

void check(bool ok) {
  if (!ok) std::abort();
}

// Renumbers the visible items, then requires visible atoms numbered 0, 1, 2… in table order with
// hidden ones at -1. For example, atoms hidden, shown, shown get -1, 0, 1. Bonds are numbered the
// same way, and each bond's seq_a and seq_b must equal its atoms' current seq.
void check_numbering() {
  model_renumber_visible();
  int n = 0;
  for (int i = 0; i < g_model.atoms.count; i++) {
    const Atom &a = g_model.atoms.items[i];
    check(a.hidden ? a.seq == -1 : a.seq == n++);
  }
  int nb = 0;
  for (int b = 0; b < g_model.bonds.count; b++) {
    const Bond &r = g_model.bonds.items[b];
    check(r.atom_a >= 0 && r.atom_a < g_model.atoms.count && r.atom_b >= 0 && r.atom_b < g_model.atoms.count);
    check(r.seq_a == g_model.atoms.items[r.atom_a].seq && r.seq_b == g_model.atoms.items[r.atom_b].seq);
    check(r.hidden ? r.seq == -1 : r.seq == nb++);
  }
  // Group 0 is skipped and numbering starts at 1; a group has a positive seq exactly when it has
  // members.
  int ng = 1;
  for (int g = 1; g < g_model.groups.count; g++) {
    const Group &r = g_model.groups.items[g];
    check(r.seq == -1 || r.seq == ng++);
    check((r.seq > 0) == (r.member_count > 0));
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  // The element table is loaded on the first input only, while the model is reset for every input
  // so each run starts empty.
  static bool loaded = false;
  if (!loaded) {
    elements_load();
    loaded = true;
  }
  model_reset();
  Reader in{data, size, 0};
  std::vector<char> atom_gone, bond_gone;
  int list[40];
  double range = 5.0;
  while (in.at < in.size) {
    // byte % 24 picks one of 0 to 22 below; 23 falls to the default vector case.
    int op = in.byte() % 24;
    switch (op) {
    case 0: potential_add(in.byte() - 4, kLabels[in.byte() % 7], in.byte() % 3); break;
    case 1: potential_edit(in.index(), in.byte() - 4, kLabels[in.byte() % 7], in.byte() % 2); break;
    case 2: potential_delete(in.index()); break;
    case 3: potential_set_central(in.index()); break;
    case 4: {
      // Potentials and groups are given unchecked, as the readers may.
      int p = in.index(), g = in.index();
      double x = (in.byte() % 16) * 0.7, y = (in.byte() % 16) * 0.7, z = (in.byte() % 16) * 0.7;
      atom_add(p, x, y, z, in.byte(), kLabels[in.byte() % 7], g);
      break;
    }
    case 5: {
      // The tables as values: a copy put back in place of the original.
      ModelTables copy = g_model;
      check(copy.atoms.count == g_model.atoms.count && copy.bonds.count == g_model.bonds.count);
      g_model = std::move(copy);
      // The moved-from copy must be left empty, with no items.
      check(copy.atoms.count == 0 && copy.atoms.items == nullptr);
      break;
    }
    case 6: atom_set_potential(in.index(), in.index()); break;
    case 7: atom_set_group(in.index(), in.index()); break;
    case 8: atom_delete(in.index()); break;
    case 9: bond_add(in.index(), in.index()); break;
    case 10: bond_delete(in.index()); break;
    case 11: bond_restore(in.index()); break;
    case 12: {
      int a = in.index(), b = in.index(), mode = in.byte() % 4;
      int found = bond_find(a, b, mode);
      // -1 means no bond was found; any bond found must pass bond_state_test for the same mode.
      check(found == -1 || bond_state_test(found, mode));
      // The limit of 1 to 40 keeps the result within list[40].
      int n = bonds_of_atom(a, list, 1 + in.byte() % 40, mode);
      for (int k = 0; k < n; k++) check(bond_state_test(list[k], mode));
      bond_common_group(in.index());
      break;
    }
    case 13: group_add(kLabels[in.byte() % 7]); break;
    case 14: group_rename(in.index(), kLabels[in.byte() % 7]); break;
    case 15: group_delete(in.index()); break;
    case 16: group_delete_with_atoms(in.index()); break;
    case 17: in.byte() % 2 ? model_renumber_all() : model_renumber_visible(); break;
    case 18:
      // range runs from 0 to 6.3 in steps of 0.9 and stays set for case 19.
      range = (in.byte() % 8) * 0.9;
      model_restrict_by_range(in.index(), range);
      break;
    case 19: in.byte() % 2 ? model_restrict_to_group(in.index(), range) : model_restrict_to_potential(in.index(), range); break;
    case 20: in.byte() % 2 ? model_unrestrict_all() : model_delete_hidden(); break;
    case 21: model_check_bonds(); break;
    case 22: {
      model_center(in.index());
      model_extents_of(false);
      AtomList l = atoms_of_group(in.index());
      for (int k = 0; k < l.atoms.count; k++) check(l.atoms.items[k] >= 0 && l.atoms.items[k] < g_model.atoms.count);
      l = atoms_by_distance(in.index());
      const int *near = l.atoms.items;
      // The order atoms_by_distance returns must never decrease in distance, which is indexed by
      // atom.
      for (int k = 1; k < l.atoms.count; k++) check(l.distance.items[near[k - 1]] <= l.distance.items[near[k]]);
      break;
    }
    default: {
      int atoms[3] = {in.index(), in.index(), -1}, bonds[2] = {in.index(), -1};
      int kind = in.byte() % 3;
      // Kind 2 adds a vector for the bond between two atoms; the other kinds get atom and bond
      // lists ended by -1.
      if (kind == 2) vector_add_for_bond(atoms[0], atoms[1], in.byte() % 4);
      else vector_add(kind, 0, 0, nullptr, atoms, bonds);
      in.byte() % 2 ? vector_free(in.index()) : vector_remove(in.index());
      break;
    }
    }
    // Deletion is final: nothing brings a deleted atom back, and a deleted
    // bond comes back only through bond_restore.
    atom_gone.resize(g_model.atoms.count, 0);
    for (int i = 0; i < g_model.atoms.count; i++) {
      const Atom &a = g_model.atoms.items[i];
      // An item counts as deleted when it is hidden with hide_reason 0, as opposed to one hidden
      // with a reason.
      bool gone = a.hidden == 1 && a.hide_reason == 0;
      check(gone || !atom_gone[i]);
      atom_gone[i] = gone;
    }
    // Resizing with 0 marks newly added bonds as not deleted and keeps the earlier flags.
    bond_gone.resize(g_model.bonds.count, 0);
    for (int b = 0; b < g_model.bonds.count; b++) {
      const Bond &r = g_model.bonds.items[b];
      bool gone = r.hidden == 1 && r.hide_reason == 0;
      // A bond deleted at the last step may reappear only when this step was bond_restore (op 11).
      check(gone || !bond_gone[b] || op == 11);
      bond_gone[b] = gone;
    }
    // The numbering is checked after every step, not only at the end.
    check_numbering();
  }
  return 0;
}
