// The dialogs that edit the model (header, comments, atom, potential,
// group): what each shows and the check that accepts or refuses its fields.
// The shell's dialog toolkit shows them; nothing here draws.
#pragma once

#include "text/field.h"

// Kinds of model dialog the menus and the building modes ask for.
enum ModelDialogKind {
  DIALOG_NONE = 0,
  DIALOG_POTENTIAL,   // value: potential index, 0 for a new one
  DIALOG_GROUP,       // value: group index, 0 for a new one
  DIALOG_HEADER,
  DIALOG_COMMENTS,
  DIALOG_ATOM,        // value: atom index, -1 for a new one
};
