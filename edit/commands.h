// The commands of the structure window's menus that change the model
// outside a mode or a dialog: deleting a potential or a group, making a
// potential the central one, changing a potential's element. Each changes
// the model as one undo step (or not at all: nothing to do, no step) and
// returns what the shell is to do after (menus, FEFF text page, status
// line 1, redraw, mode); the shell maps the menu entry to the command and
// applies the outcome.
//
// The other commands that change the model live beside their kind:
// building.h ("Center on Molecule", "Check for Bonds", "Delete Restricted
// Atoms", the restrict commands), operation.h ("Reset to Start", "Fix
// Structure"), model_dialogs.h and operation.h (the dialogs' "OK").
#pragma once

#include "edit/outcome.h"

// "Change Current Potential Element": the current potential gets element z.
EditOutcome command_change_potential_element(int z);
// "Delete Potential": the potential and its atoms leave the FEFF text; the
// current potential cannot be deleted.
EditOutcome command_delete_potential(int potential);
// "Make Potential Zero": the current potential becomes the absorber's;
// the first potential listed then becomes the current one.
EditOutcome command_make_potential_zero();
// "Delete Group": the group goes, its atoms stay (in no group).
EditOutcome command_delete_group(int group);
// "Delete Group/Atoms": the group and its atoms go; the picks are cleared
// (they may name deleted atoms) and an operation mode returns to "Select
// Atoms" (`mode` is the editor's mode now).
EditOutcome command_delete_group_and_atoms(int group, int mode);
