// The model dialogs as the structure window opens them: the FEFF header
// and comments (INP and FEFF menus), a potential (potential menu), a group
// (group menu), an atom ("New/Edit Atom" mode) and the value of the current
// geometric operation ("Set Value..." in the operations menu), plus "Fix
// Structure". Every dialog goes through open_model_dialog: the description
// comes from edit/ (model_dialogs.h, operation.h), the toolkit shows it as
// one DialogRequest value, and "OK" runs the check, whose returned outcome is
// applied like any edit handler's (model already changed as one undo step;
// the FEFF text, the menus, status line 1 and the structure redrawn).
//
// One dialog at a time: while any dialog is open the open_* calls do
// nothing and return 0 (describing a second dialog would retarget the open
// one's check, e.g. make its "OK" edit another atom). They return 1 when
// the dialog opened.
#pragma once

#include "edit/model_dialogs.h"

struct ModelDialogActions {
  int kind = MODEL_DIALOG_NONE;       // the dialog open now (or last opened)
  char title[64] = {};
  ModelDialogCheck check = nullptr;   // its check
};

extern ModelDialogActions g_model_dialog_actions;

struct DialogRequest;
// The description as the toolkit's dialog value: a form over the structure
// window whose "OK" is model_dialog_ok.
DialogRequest model_dialog_request(const ModelDialog &d);
// Opens the form (dialog_open); on_cancel runs on "Cancel" (may be null).
int open_model_dialog(const ModelDialog &d, void (*on_cancel)() = nullptr);
int open_header_dialog();
int open_comments_dialog();
// atom < 0 (or no atom index): "New Atom".
int open_atom_dialog(int atom);
int open_potential_dialog(int create);
// "Rename Group" does nothing while the current group is "None".
int open_group_dialog(int create);
// "Set Value..." in the given editor mode; outside a valid operation
// status line 2 says so and nothing opens.
int open_value_dialog(int mode);
// "Fix Structure": the present positions become the start positions (one
// undo step; status line 2 says so).
void fix_structure();

// The check the toolkit calls on "OK": the open dialog's own check, and
// when it accepted, its outcome applied.
int model_dialog_ok(int count, char (*values)[kFieldChars], int *errors);
