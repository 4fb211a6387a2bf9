// Undo and redo of model changes, one user gesture per step.
//
// A step records what changed, not the model:
//   - a moves step (a drag, "Set Value...") keeps the moved atoms' indices
//     with their old and new positions;
//   - a snapshot step (every other change) copies the tables when it begins
//     and, when it is committed, keeps only the records that differ (full
//     records, or just the output numbers when renumbering changed nothing
//     else), the table counts, the header, the current potential and group
//     and the label counters.
// Undo and redo cost time in proportion to what the step changed. Records
// added by a step are taken off the end of their table by its undo and put
// back by its redo; since steps are undone in reverse order, every index a
// step names stays valid. The history keeps at most kUndoStepMax steps and
// kUndoByteMax bytes; the oldest steps go first. A new step drops the redo
// steps.
//
// How the shell calls it:
//   - around every model change the handlers of edit/ do not record
//     themselves (menu commands such as "Delete Potential", "Delete Group",
//     "Change Current Potential Element", the restrict menu):
//         undo_begin("Delete Group"); group_delete(g); ...; undo_commit();
//   - the "Undo|Redo" button (left: undo, right: redo), Ctrl+Z, Ctrl+Y and
//     Ctrl+Shift+Z: undo_step(mode, &out) / redo_step(mode, &out), then the
//     outcome is applied like any handler's (the FEFF text is composed
//     again, the menus rebuilt, status line 1 rewritten, and in an
//     operation mode the editor returns to "Select Atoms");
//   - report_mode (status line 1) appends undo_next_name() and
//     redo_next_name().
// Nothing here includes the shell.
#pragma once

#include <cstddef>
#include <deque>
#include <vector>

#include "edit/edit.h"
#include "files/inp.h"
#include "model/model.h"
#include "model/vecmath.h"

constexpr int kUndoStepMax = 1000;
constexpr size_t kUndoByteMax = (size_t)256 << 20;
constexpr int kUndoNameMax = 48;

// A changed record: its index, and what it held before and after the step.
// A record the step appended has no "before" (index >= count_before), one
// it dropped no "after".
template <typename T> struct UndoRecordChange {
  int index;
  T before;
  T after;
};

// Output numbers only (renumbering after a delete or restrict changes them
// on every later record and nothing else): atoms seq; bonds seq, seq_a, seq_b.
struct UndoNumberChange {
  int index;
  int before[3];
  int after[3];
};

template <typename T> struct UndoTableDiff {
  int count_before = 0, count_after = 0;
  std::vector<UndoRecordChange<T>> records;
  std::vector<UndoNumberChange> numbers;
  size_t bytes() const {
    return records.capacity() * sizeof(UndoRecordChange<T>) + numbers.capacity() * sizeof(UndoNumberChange);
  }
};

// The small state beside the tables: the editor's current potential and
// group, the model's label counters.
struct UndoSmallState {
  int current_potential;
  int current_group;
  int group_name_counter;
  int element_potential_count[kElementCount];
};

enum UndoStepKind { UNDO_STEP_MOVES, UNDO_STEP_SNAPSHOT };

struct UndoStep {
  char name[kUndoNameMax] = {};
  int kind = UNDO_STEP_SNAPSHOT;
  // UNDO_STEP_MOVES
  std::vector<int> atoms;
  std::vector<Vec3f> old_pos, new_pos;
  // UNDO_STEP_SNAPSHOT
  UndoTableDiff<Potential> potentials;
  UndoTableDiff<Atom> atom_table;
  UndoTableDiff<Bond> bonds;
  UndoTableDiff<Group> groups;
  UndoSmallState before = {}, after = {};
  // Empty, or the header on the other side of the step: the one before it
  // while the step is applied, the one after it while it is undone. Applying
  // either way swaps it with the model's header.
  std::vector<InpHeader> header;
  size_t bytes = 0;
};

// The history: the steps, and the step being recorded. The editor holds it
// (edit/editor.h); the functions below work on the editor's.
struct UndoHistory {
  std::deque<UndoStep> steps;
  int applied = 0;            // steps[0..applied-1] can be undone, the rest redone
  size_t bytes = 0;
  int step_max = kUndoStepMax;
  size_t byte_max = kUndoByteMax;
  // The open snapshot step: copies of the tables when it began.
  int open = 0;               // 1 snapshot, 2 moves
  char open_name[kUndoNameMax] = {};
  std::vector<Potential> snap_potentials;
  std::vector<Atom> snap_atoms;
  std::vector<Bond> snap_bonds;
  std::vector<Group> snap_groups;
  UndoSmallState snap_small = {};
  InpHeader snap_header = {};
  // The open moves step.
  std::vector<int> move_atoms;
  std::vector<Vec3f> move_old;
  char label[2][kUndoNameMax + 8] = {};
};

void undo_reset();        // forget every step (a new model was loaded; tests)
void undo_set_limits(int steps, size_t bytes); // tests; the defaults above otherwise

// Snapshot steps. undo_begin while a step is open commits the open one
// first. undo_commit stores the step only when something changed and
// returns 1 then; undo_cancel forgets the open step.
void undo_begin(const char *name);
int undo_commit();
void undo_cancel();
int undo_is_open();

// Moves steps: only the positions of the listed atoms. undo_moves_begin
// records their positions now; undo_moves_commit records them again and
// stores the step when any of them moved.
void undo_moves_begin(const char *name, const int *atoms, int n);
int undo_moves_commit();

// Undo or redo one step. Returns 1 when a step was applied (the picks are
// cleared, the outcome asks for the FEFF text, the menus, status line 1, a
// redisplay and, in an operation mode, the return to "Select Atoms"), 0
// when there was none (status line 2 says so).
int undo_step(int mode, EditOutcome *out);
int redo_step(int mode, EditOutcome *out);

// "Undo Rock Atoms", "Redo Delete Atom"; "" when there is no such step.
const char *undo_next_name();
const char *redo_next_name();

int undo_count();
int redo_count();
size_t undo_bytes(); // memory held by the history
