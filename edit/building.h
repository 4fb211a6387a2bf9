// The building operations: modes 9-16 ("Add Atoms", "Add Bonds", "Delete
// Atoms and Bonds", "Set Atom to Current Potential", "Add Atom to Current
// Group", "Restrict to Atom", "Center on Atom", "New/Edit Atom") and the
// one-shot commands of the edit, view and restrict menus. A left click
// shows an atom's reports while the button is held; a right click applies
// the mode to the clicked atom on release. Every change of the model is one
// undo step; adding a bond, changing a potential or a group never moves an
// atom.
//
// How the shell calls it:
//   - dispatch() in modes 9..16: r = building_event(mode, event, state, x, y,
//     index, &out); then the outcome is applied (mode_request 1 =
//     set_mode("Select Atoms"), 2 = set_mode(mode) again; open_dialog =
//     EDIT_DIALOG_ATOM opens the atom dialog for out.dialog_atom);
//   - "Center on Molecule": centre_on(-1, &out); "Check for Bonds":
//     check_for_bonds(&out); "Delete Restricted Atoms": delete_restricted(&out);
//     "Restrict to Current Potential", "Restrict to Current Group",
//     "UnRestrict All": restrict_to_current_potential(&out), ... .
// The pick kind of a press is read from g_editor.pick (editor.h); the view
// (rotation, translation, window layout) from g_view.
#pragma once

#include "edit/edit.h"
#include "model/vecmath.h"

int building_event(int mode, int event, int state, int x, int y, int index, EditOutcome *out);

// "Add Atoms": a right press on empty space at window position (x, y)
// while exactly one atom is picked adds an atom of the current potential
// and group, bonded to it, in the plane through the picked atom parallel
// to the screen, under the mouse. Returns 1 when an atom was added.
int add_atom_at_mouse(int x, int y, EditOutcome *out);
// The model point under window position (x, y) in the plane through
// `anchor` (model coordinates) parallel to the screen, for the present view.
Vec3 model_point_under_mouse(Vec3 anchor, int x, int y);

// The atom (or, for atom < 0, the mean of the atoms that are not hidden)
// moves to the origin, positions and reference positions alike.
int centre_on(int atom, EditOutcome *out);
int check_for_bonds(EditOutcome *out);
int delete_restricted(EditOutcome *out);
int restrict_to_current_potential(EditOutcome *out);
int restrict_to_current_group(EditOutcome *out);
int unrestrict_all(EditOutcome *out);
