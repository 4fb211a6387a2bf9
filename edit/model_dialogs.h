// The dialogs that edit the model: the FEFF header cards, the comment
// lines, one atom (new or existing), one potential (new or the current
// one), one group (new, or a new name for the current one), and the
// one-field "Set Value..." form of the geometric operations
// (operation.h). This file describes each dialog (title, width, labels,
// starting and "Default" texts) and holds the checks that run on "OK": a
// check returns a CheckOutcome (outcome.h): it either refuses, flagging the
// wrong fields (refused > 0, the header check gives each a reason in
// g_editor.model_dialogs.reasons, and the dialog stays open), or applies the
// values to the model as one undo step and returns refused = 0 with what
// the shell is to do after (the dialog closes). Nothing of the model
// changes before an accepted "OK".
//
// The shell opens them through shell/model_dialog_actions: a description
// (model_dialog_atom, _header, ...) goes to open_model_dialog, which keeps
// its check and opens the form with the dialog toolkit; on "OK"
// model_dialog_ok first refuses when the edited record was deleted
// meanwhile, then runs the check and, when it accepted, applies the
// outcome it returned as after any edit handler.
#pragma once

#include "text/field.h"

#include "edit/edit.h"
#include "files/inp.h"

// Fields of one dialog (the toolkit's kFieldCount).
constexpr int kDialogFieldMax = kFieldCount;
// A refusal's reason or an empty field's hint, beside the field.
constexpr int kDialogReasonChars = 64;

typedef CheckOutcome (*ModelDialogCheck)(int count, char (*values)[kFieldChars], int *errors);

enum ModelDialogKind {
  MODEL_DIALOG_NONE = 0,
  MODEL_DIALOG_HEADER,
  MODEL_DIALOG_COMMENTS,
  MODEL_DIALOG_ATOM,
  MODEL_DIALOG_POTENTIAL,
  MODEL_DIALOG_GROUP,
  MODEL_DIALOG_VALUE, // "Set Value..." of the geometric operations
};

struct ModelDialog {
  int kind;
  char title[64];
  int field_chars;  // width of the fields in characters
  int field_count;
  char labels[kDialogFieldMax][kFieldChars];
  char values[kDialogFieldMax][kFieldChars];   // starting texts
  char defaults[kDialogFieldMax][kFieldChars]; // what "Default" puts back
  int x, y;         // position in the structure window
  ModelDialogCheck check;
  // Shown in grey in a field while it is empty (what an empty field means).
  char hints[kDialogFieldMax][kDialogReasonChars];
};

// What the dialogs keep between opening and "OK" (the editor's,
// g_editor.model_dialogs).
struct ModelDialogState {
  int atom = -1;            // atom dialog: the atom edited, -1 = a new atom
  int potential_create = 1; // potential dialog: 1 create, 0 edit the current one
  int group_create = 1;     // group dialog: 1 create, 0 rename the current one
  // The potential and group that "Edit Current Potential" and "Rename
  // Group" were opened on: what the dialog shows is what "OK" changes, even
  // when the current potential or group was changed meanwhile.
  int potential = -1;
  int group = -1;
  // Why the last check refused a field (UTF-8), for the fields it flagged.
  char reasons[kDialogFieldMax][kDialogReasonChars] = {};
};

// Descriptions. Each returns 1 and fills *d, or 0 when there is nothing to
// open ("Rename Group" while the current group is "None"). Describing sets
// the dialog-wide state above for the check of that dialog only.
int model_dialog_header(ModelDialog *d);
int model_dialog_comments(ModelDialog *d);
// atom < 0 or not an atom index: "New Atom"; otherwise "Edit Atom".
int model_dialog_atom(int atom, ModelDialog *d);
int model_dialog_potential(int create, ModelDialog *d);
int model_dialog_group(int create, ModelDialog *d);

// The checks: field texts and error flags in, the refused-field count or
// the accepted change's outcome out.
CheckOutcome check_header(int count, char (*values)[kFieldChars], int *errors);
CheckOutcome check_comments(int count, char (*values)[kFieldChars], int *errors);
CheckOutcome check_atom(int count, char (*values)[kFieldChars], int *errors);
CheckOutcome check_potential(int count, char (*values)[kFieldChars], int *errors);
CheckOutcome check_group(int count, char (*values)[kFieldChars], int *errors);

// Helpers shared with the operations' value dialog.
void model_dialog_init(ModelDialog *d, int kind, const char *title, int field_chars, int field_count,
                       ModelDialogCheck check);
void model_dialog_field(ModelDialog *d, int i, const char *label, const char *value, const char *default_value);
// A decimal number filling the whole text (blanks around it allowed);
// 0 when the text is no number.
int dialog_read_number(const char *text, double *value);
