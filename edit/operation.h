// The geometric operations: modes 2-8 ("Adjust Length", "Rock Atoms",
// "Twist Atoms", "Flap Atoms", "Side Tilt Atoms", "Front Tilt Atoms",
// "Tilt Atoms") move picked atoms, or their whole group, by mouse drags.
// On entry an operation fixes which atom moves, the atoms that move with it,
// and a pivot and axis (a direction for a length); every motion event then
// translates or rotates the moving atoms by the drag amount and rewrites
// their lines of the FEFF text page in place (line numbers looked up at
// entry), so a drag step costs time in proportion to the moving atoms. A
// drag from press to release is one undo step.
//
// An operation that cannot move anything (atoms closer than 1e-5 A, an axis
// of zero length, "Twist" of a lone atom on its own axis) says so in status
// line 2 instead of doing nothing silently.
//
// How the shell calls it:
//   - dispatch() in modes 2..8: r = operation_event(mode, event, state, x,
//     y, index, {g_editor.move_group, g_editor.show_vector}, &out) (the
//     state is g_editor.operation, edit/editor.h); then the
//     outcome is applied (mode_request 1 = set_mode("Select Atoms"));
//   - "Reset to Start", "Fix Structure": operation_reset_to_start(&out),
//     operation_fix_structure(&out);
//   - "Set Value...": if (operation_value_dialog(mode, &d)) open d like a
//     model dialog (model_dialogs.h); its check is check_operation_value;
//   - "Show Vector"/"Hide Vector" in modes 3..8 reach here as EV_RESELECT.
// The pick kind of a press (1 atom, 2 bond, 3 mark) is read from
// g_editor.pick (editor.h), the drag amount from drag_begin/drag_measure
// (view.h).
#pragma once

#include <vector>

#include "edit/edit.h"
#include "edit/model_dialogs.h"
#include "model/vecmath.h"

struct OperationSettings {
  int move_group = 1;  // "Move Group" (1) or "Move Atom" (0); read at entry
  int show_vector = 1; // "Show Vector" (1) or "Hide Vector" (0)
};

// Why an operation cannot move anything (0 = it can).
enum OperationStuck {
  STUCK_NONE = 0,
  STUCK_TOO_CLOSE = 1, // the two atoms of "Adjust Length" closer than 1e-5 A
  STUCK_NO_AXIS = 2,   // the axis has (nearly) zero length: the atoms lie in line
  STUCK_ON_AXIS = 3,   // "Twist" of a lone atom: it lies on its own axis
};

struct OperationState {
  int mode = 0;                // the mode the operation was started in
  int valid = 0;               // the picks fit the mode; nothing moves while 0
  int op_atoms[4] = {-1, -1, -1, -1};
  int op_bonds[4] = {-1, -1, -1, -1};
  int op_marks[4] = {-1, -1, -1, -1};
  int op_count = 0;
  int moving_atom = -1;
  int moving_group = 0;        // 0 = none
  std::vector<int> moving;     // the atoms that move: the group's members, or moving_atom alone
  std::vector<int> moving_lines; // their lines in the FEFF text page (-1 = none)
  std::vector<Vec3f> entry_pos;  // their positions at entry (the value dialog's zero)
  Vec3 pivot = {0, 0, 0};
  Vec3 axis = {0, 0, 0};       // not normalised
  Vec3 direction = {0, 0, 0};  // unit vector of "Adjust Length"
  Mat4 matrix = {};            // last rotation built
  int lines_dirty = 0;
  int stuck = STUCK_NONE;
  int dragging = 0;            // an undo step is open for the drag
  // The first pick's visible bonds at entry, for the info page of each step.
  int centre_bonds[40];
  int centre_bond_count = 0;
  // Why the last "Set Value" was refused ("" after one that was done).
  char value_refusal[192] = {};
};

int operation_event(int mode, int event, int state, int x, int y, int index, const OperationSettings &settings,
                    EditOutcome *out);

// The pieces, for the shell's menu commands and for tests.
int operation_start(int mode, const OperationSettings &settings, EditOutcome *out);
void operation_refresh_axis_line(int mode, const OperationSettings &settings);
int operation_drag(int x, int y, double scale, EditOutcome *out);
int operation_release(EditOutcome *out);

// "Reset to Start": every atom back to its reference position (one undo
// step). "Fix Structure": the current positions become the reference
// positions, so "Reset to Start" and a press on an operation's own atom
// return to the fixed structure (one undo step; status line 2 says so).
int operation_reset_to_start(EditOutcome *out);
int operation_fix_structure(EditOutcome *out);

// The operation's value: the distance of its two atoms ("Adjust Length",
// A), the angle at the centre ("Rock", degrees), with four picks the
// dihedral pick1-pick0-pick2-pick3 ("Twist"), otherwise the rotation from
// the positions at entry (degrees). Returns 0 when the mode has no valid
// operation.
int operation_value(double *value);
// Moves the moving atoms so that the value becomes exactly `value`, with
// the picks, pivot, axis and moving atoms of the drag; one undo step.
// Refused when the value cannot be reached, or when it would bring a moving
// atom closer than 0.5 A to an atom that stays (and closer than it was):
// then nothing moves. Returns 1 when done, 0 when refused (status line 2
// says why, naming the two atoms).
int operation_set_value(double value, EditOutcome *out);
// "Set Value...": describes the one-field dialog holding the current
// value; 0 outside a valid operation (status line 2 says so).
int operation_value_dialog(int mode, ModelDialog *d);
CheckOutcome check_operation_value(int count, char (*values)[kFieldChars], int *errors);
