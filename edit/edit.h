// What the editing handlers (geometric operations, building operations,
// model dialogs, undo) share: the event and mode numbers they are called
// with, and the outcome through which they ask the window shell for what
// only the shell can do (redisplays, recomposing the FEFF text page,
// rebuilding the menu lists, switching the mode, opening a dialog).
//
// The handlers change the model, the selection, the status lines and the
// lines of the FEFF text page themselves; they never touch the shell's
// state. The shell applies an EditOutcome after every call, in this order:
// menus, input page, status line 1, dialog, redisplay, mode request.
#pragma once

#include "edit/modes.h"
#include "edit/outcome.h"

inline bool edit_is_operation_mode(int mode) { return mode >= MODE_LENGTH && mode <= MODE_TILT; }

// Ends a press on an atom or bond once its button is released: an atom that
// was picked before the press is picked again, the pressed atom is dropped
// when drop is set, a pressed bond is let go, and the selection line is
// written anew. Returns 1 when something changed.
int edit_finish_press(int drop);

// Rewrites the FEFF text page lines of the given atoms from their records.
// lines[k] is the line found for atoms[k] earlier (-1 = unknown); a line
// that no longer carries the atom's tags (the page was composed again) is
// looked up anew and stored back. Atoms without a line are skipped. Returns
// the number of lines rewritten. Time in proportion to n (the lookups are
// logarithmic).
int edit_rewrite_atom_lines(const int *atoms, int *lines, int n);
