// The editor: the user's choices about the structure being edited and what
// is in progress on it, in one value. The window program has one, g_editor;
// a test builds or resets its own by assigning Editor{}.
//
// It sits above the editing modules whose state it holds (operation.h,
// undo.h, model_dialogs.h include modes.h and edit.h, never this file). The
// selection's and the pick's records are the view's, which draws the marks
// from the selection it is handed.
#pragma once

#include "edit/model_dialogs.h"
#include "edit/modes.h"
#include "edit/operation.h"
#include "edit/undo.h"
#include "view/selection.h"
#include "view/view.h"

struct Editor {
  int mode = MODE_SELECT;
  int op_mode = MODE_LENGTH;  // geometric operation last chosen (2..8)
  // Switches of the geometric operations set from the operations menu.
  int move_group = 1;         // "Move Group" (1) or "Move Atom" (0)
  int show_vector = 1;        // "Show Vector" (1) or "Hide Vector" (0)
  // The user's choices for what is built and restricted next: the current
  // potential and group (0 = none) and the range of the restrict commands.
  int current_potential = 0;
  int current_group = 0;
  double restrict_range = 5.0; // Angstrom
  // The geometric operation in progress (operation.h).
  OperationState operation;
  // Undo and redo (undo.h).
  UndoHistory undo;
  // What the model dialogs keep between opening and "OK" (model_dialogs.h).
  ModelDialogState model_dialogs;
  // The picks and the marks they draw (view/selection.h), and what the last
  // press on the structure window hit (view/view.h).
  Selection selection;
  PickResult pick;
};

extern Editor g_editor;

struct ModelTables;
// The choices as a fresh model has them (a structure was loaded; tests).
void editor_reset_choices(Editor &e);
// The current potential and group fall back to "None" when what they name
// is no longer written (deleted, restricted away).
void editor_fit_choices(Editor &e, const ModelTables &m);
