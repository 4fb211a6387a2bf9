// The refinement's settings as the plot window's "Refine" menu sets them, a
// dialog each: "Parameter Bounds..." (the lower and upper bound of one
// parameter, by its number on the refinement page), "Global Parameters..."
// (S0^2, dE0 and sigma^2, each refined or held at its start),
// "Run Pool Size..." (FEFF runs at once) and "Remove Parameter..." (one
// parameter off the page, by number or from the list). Each check refuses a
// field with the reason beside it, else applies the setting, says so on
// the pick line and shows the refinement page again.
#pragma once

#include <string>

#include "edit/refine.h"
#include "text/field.h"

enum RefineDialogKind {
  REFINE_DIALOG_BOUNDS = 0,
  REFINE_DIALOG_GLOBALS = 1,
  REFINE_DIALOG_POOL = 2,
  REFINE_DIALOG_REMOVE = 3,
};

// The widest bounds a parameter may be given, and the largest pool.
constexpr double kRefineLengthBoundMax = 1.0; // Angstrom
constexpr double kRefineAngleBoundMax = 90.0; // degrees
constexpr int kRefinePoolMax = 256;

constexpr int kRefineDialogFieldsMax = 6;
constexpr int kRefineDialogChars = 16;

// One dialog as the window layer opens it: everything copied by the
// toolkit when it opens.
struct RefineDialogForm {
  RefineDialogKind kind = REFINE_DIALOG_BOUNDS;
  char title[120] = {};
  int field_count = 0;
  const char *labels[kRefineDialogFieldsMax] = {};
  const char *defaults[kRefineDialogFieldsMax] = {};
  char default_text[kRefineDialogFieldsMax][80] = {};
  char values[kRefineDialogFieldsMax * 80] = {};
  DialogCheck check = nullptr;
};

// The dialog chosen from the menu, filled from the setup as it stands
// (the bounds dialog starts at the parameter of the operation in progress,
// else the last one added; the remove dialog lists the parameters). 0 with
// the reason on the pick line when there is nothing to set (no parameters).
int refine_dialog_begin(RefineDialogKind kind, RefineDialogForm *form);
// The dialog the plot window's menu asked for last.
extern RefineDialogForm g_refine_dialog;

// The checks (DialogCheck): > 0 keeps the dialog open with the refused
// fields flagged.
int refine_bounds_check(int count, char (*values)[kFieldChars], int *errors);
int refine_globals_check(int count, char (*values)[kFieldChars], int *errors);
int refine_pool_check(int count, char (*values)[kFieldChars], int *errors);
int refine_remove_check(int count, char (*values)[kFieldChars], int *errors);
