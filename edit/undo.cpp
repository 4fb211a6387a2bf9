/*
 * Keeps the editor's undo history as steps. Each step is either a diff of the four model tables,
 * the small editor state and the input header, or a list of atom positions before and after a
 * move. undo_begin copies the tables, and undo_commit diffs those copies against the tables.
 * undo_moves_begin records the watched atoms' positions, and undo_moves_commit stores their new
 * ones. Only one step is open at a time: beginning another, undoing or redoing commits the open
 * one first. history().applied counts the steps in effect; pushing a step drops the redo tail and
 * then the oldest steps beyond the count and byte limits.
 */
#include "edit/undo.h"

#include <cstdio>
#include <cstring>
#include <deque>
#include <vector>

#include "edit/editor.h"
#include "edit/report.h"
#include "files/inp.h"
#include "model/model.h"
#include "text/page.h"
#include "text/status.h"
#include "text/page_ids.h"
#include "view/selection.h"

namespace {

// The editor's history, which every function here works on.
UndoHistory &history() { return g_editor.undo; }

// A null name becomes empty, and longer names are cut to kUndoNameMax - 1 characters.
void copy_name(char *out, const char *name) {
  std::snprintf(out, kUndoNameMax, "%s", name ? name : "");
}

// The editor and model values outside the four tables that an edit can change; they are restored
// with the tables.
UndoSmallState small_state_now() {
  UndoSmallState s;
  s.current_potential = g_editor.current_potential;
  s.current_group = g_editor.current_group;
  s.group_name_counter = g_model.group_name_counter;
  std::memcpy(s.element_potential_count, g_model.element_potential_count, sizeof s.element_potential_count);
  return s;
}

void small_state_set(const UndoSmallState &s) {
  g_editor.current_potential = s.current_potential;
  g_editor.current_group = s.current_group;
  g_model.group_name_counter = s.group_name_counter;
  std::memcpy(g_model.element_potential_count, s.element_potential_count, sizeof s.element_potential_count);
}

// Field by field: the padding of a copied record need not be copied. A
// record that gains a field must be compared here too.
static_assert(sizeof(Atom) == 56 && sizeof(Bond) == 32 && sizeof(Potential) == 132 && sizeof(Group) == 36,
              "compare the new record field in same()");
// The comparison is bitwise, so 0.0 and -0.0 count as different positions, while two NaNs with the
// same bits count as equal.
bool same_vec(const Vec3f &a, const Vec3f &b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool same(const Atom &a, const Atom &b) {
  return a.potential == b.potential && a.seq == b.seq && same_vec(a.pos, b.pos) && same_vec(a.ref_pos, b.ref_pos) &&
         std::memcmp(a.label, b.label, sizeof a.label) == 0 && a.group == b.group && a.hidden == b.hidden &&
         a.hide_reason == b.hide_reason;
}
bool same(const Bond &a, const Bond &b) {
  return a.atom_a == b.atom_a && a.atom_b == b.atom_b && a.seq_a == b.seq_a && a.seq_b == b.seq_b && a.seq == b.seq &&
         a.hidden == b.hidden && a.hide_reason == b.hide_reason && a.two_tone == b.two_tone;
}
bool same(const Potential &a, const Potential &b) {
  return a.element == b.element && a.ipot == b.ipot && a.ipot_all == b.ipot_all &&
         std::memcmp(a.label, b.label, sizeof a.label) == 0 && a.hidden == b.hidden && a.hide_reason == b.hide_reason &&
         a.central == b.central && a.use_count == b.use_count &&
         std::memcmp(a.more_columns, b.more_columns, sizeof a.more_columns) == 0;
}
bool same(const Group &a, const Group &b) {
  return std::memcmp(a.name, b.name, sizeof a.name) == 0 && a.seq == b.seq && a.hidden == b.hidden &&
         a.hide_reason == b.hide_reason && a.member_count == b.member_count;
}

// Output numbers of a record as UndoNumberChange keeps them, and the record
// with them cleared (to see whether anything else changed).
int numbers_of(const Atom &a, int *out) { out[0] = a.seq; out[1] = out[2] = 0; return 1; }
int numbers_of(const Bond &b, int *out) { out[0] = b.seq; out[1] = b.seq_a; out[2] = b.seq_b; return 1; }
// Potentials and groups have no output numbers, so every change to them is stored as whole before
// and after records.
int numbers_of(const Potential &, int *) { return 0; }
int numbers_of(const Group &, int *) { return 0; }
void set_numbers(Atom &a, const int *n) { a.seq = n[0]; }
void set_numbers(Bond &b, const int *n) { b.seq = n[0]; b.seq_a = n[1]; b.seq_b = n[2]; }
void set_numbers(Potential &, const int *) {}
void set_numbers(Group &, const int *) {}

// Copies a, gives the copy b's numbers, and compares the rest. For example, a bond whose seq went
// from 4 to 3 with nothing else changed returns true, and only its three numbers are stored.
template <typename T> bool differs_in_numbers_only(const T &a, const T &b) {
  int na[3], nb[3];
  if (!numbers_of(a, na)) return false;
  numbers_of(b, nb);
  T x = a;
  set_numbers(x, nb);
  return same(x, b);
}

template <typename T> void snapshot(std::vector<T> &copy, const Table<T> &table) {
  copy.assign(table.items, table.items + table.count);
}

// Compares index by index, so removing a record from the middle shows up as a change at every
// later index. Records past the shorter table are stored with a default record on the missing
// side.
template <typename T> UndoTableDiff<T> diff_table(const std::vector<T> &before, const Table<T> &now) {
  UndoTableDiff<T> d;
  d.count_before = (int)before.size();
  d.count_after = now.count;
  int common = d.count_before < d.count_after ? d.count_before : d.count_after;
  for (int i = 0; i < common; i++) {
    const T &b = before[i], &a = now.items[i];
    if (same(b, a)) continue;
    if (differs_in_numbers_only(b, a)) {
      UndoNumberChange c;
      c.index = i;
      numbers_of(b, c.before);
      numbers_of(a, c.after);
      d.numbers.push_back(c);
    } else {
      d.records.push_back({i, b, a});
    }
  }
  for (int i = common; i < d.count_before; i++) d.records.push_back({i, before[i], T{}});
  for (int i = common; i < d.count_after; i++) d.records.push_back({i, T{}, now.items[i]});
  // Trimmed because step_bytes counts capacity, not size.
  d.records.shrink_to_fit();
  d.numbers.shrink_to_fit();
  return d;
}

template <typename T> bool diff_empty(const UndoTableDiff<T> &d) {
  return d.count_before == d.count_after && d.records.empty() && d.numbers.empty();
}

// Puts one side of a diff back.
template <typename T> bool apply_diff(Table<T> &table, const UndoTableDiff<T> &d, bool to_before) {
  int target = to_before ? d.count_before : d.count_after;
  if (target > table.capacity) return false; // tables never shrink their storage: cannot happen
  for (const UndoRecordChange<T> &c : d.records) {
    // Records at or past target exist only on the other side; setting the count below drops them.
    if (c.index >= target) continue;
    table.items[c.index] = to_before ? c.before : c.after;
  }
  for (const UndoNumberChange &c : d.numbers)
    if (c.index < target) set_numbers(table.items[c.index], to_before ? c.before : c.after);
  table.count = target;
  return true;
}

// Heap bytes of a string: nothing while it fits in the string itself.
size_t string_bytes(const std::string &text) {
  // A default string's capacity is its built-in buffer size, so any larger capacity means a heap
  // block of that capacity plus the terminator.
  return text.capacity() > std::string().capacity() ? text.capacity() + 1 : 0;
}

size_t strings_bytes(const std::vector<std::string> &lines) {
  size_t n = lines.capacity() * sizeof(std::string);
  for (const std::string &line : lines) n += string_bytes(line);
  return n;
}

// An estimate of what a step keeps in memory, counted against byte_max.
size_t step_bytes(const UndoStep &s) {
  size_t header = s.header.capacity() * sizeof(InpHeader);
  for (const InpHeader &h : s.header) header += strings_bytes(h.more_titles) + strings_bytes(h.kept_lines);
  return sizeof s + s.atoms.capacity() * sizeof(int) + (s.old_pos.capacity() + s.new_pos.capacity()) * sizeof(Vec3f) +
         s.potentials.bytes() + s.atom_table.bytes() + s.bonds.bytes() + s.groups.bytes() + header;
}

void drop_oldest() {
  history().bytes -= history().steps.front().bytes;
  history().steps.pop_front();
  // Indices shift down by one, so applied follows the same steps.
  if (history().applied > 0) history().applied--;
}

void push_step(UndoStep &&step) {
  // A new change makes the undone steps unreachable.
  while ((int)history().steps.size() > history().applied) {
    history().bytes -= history().steps.back().bytes;
    history().steps.pop_back();
  }
  step.bytes = step_bytes(step);
  history().bytes += step.bytes;
  history().steps.push_back(std::move(step));
  history().applied = (int)history().steps.size();
  // A single step larger than byte_max is dropped as well, which leaves the history empty.
  while (!history().steps.empty() &&
         ((int)history().steps.size() > history().step_max || history().bytes > history().byte_max))
    drop_oldest();
  // Refreshes the mode line, which shows the undo and redo names.
  report_mode();
}

void release_snapshot() {
  // Keep the storage for the next step, unless it is large: a model of a
  // hundred thousand atoms need not hold ten megabytes between gestures.
  constexpr size_t kKeep = 1 << 20;
  // Swapping with an empty vector frees the storage; clear alone keeps it.
  if (history().snap_atoms.capacity() * sizeof(Atom) > kKeep) std::vector<Atom>().swap(history().snap_atoms);
  if (history().snap_bonds.capacity() * sizeof(Bond) > kKeep) std::vector<Bond>().swap(history().snap_bonds);
  history().snap_atoms.clear();
  history().snap_bonds.clear();
  history().snap_potentials.clear();
  history().snap_groups.clear();
}

// open is 1 for a snapshot step and 2 for a move step.
void commit_open() {
  if (history().open == 1) undo_commit();
  else if (history().open == 2) undo_moves_commit();
}

// Indices that no longer fit the atom table are skipped; if any input lines were rewritten,
// out->input_lines is flagged.
void apply_moves(const UndoStep &s, bool to_before, EditOutcome *out) {
  const std::vector<Vec3f> &pos = to_before ? s.old_pos : s.new_pos;
  for (size_t k = 0; k < s.atoms.size(); k++) {
    int a = s.atoms[k];
    if (a >= 0 && a < g_model.atoms.count) g_model.atoms.items[a].pos = pos[k];
  }
  if (edit_rewrite_atom_lines(s.atoms.data(), nullptr, (int)s.atoms.size()) > 0) out->input_lines = 1;
}

bool apply_snapshot(UndoStep &s, bool to_before) {
  // The && chain stops at the first table that fails, leaving the later tables as they were.
  bool ok = apply_diff(g_model.potentials, s.potentials, to_before) &&
            apply_diff(g_model.atoms, s.atom_table, to_before) && apply_diff(g_model.bonds, s.bonds, to_before) &&
            apply_diff(g_model.groups, s.groups, to_before);
  small_state_set(to_before ? s.before : s.after);
  // Swapping instead of copying lets one stored header serve both directions: after an undo it
  // holds the later header, ready for redo.
  if (!s.header.empty()) std::swap(g_inp_header, s.header[0]);
  // Records taken off the end take their selection marks with them; those
  // put back start unmarked.
  selection_fit(g_editor.selection, g_model.atoms.count, g_model.bonds.count);
  return ok;
}

int apply_step(int mode, bool undo, EditOutcome *out) {
  // Committing first makes an open change the step that gets undone.
  commit_open();
  bool possible = undo ? history().applied > 0 : history().applied < (int)history().steps.size();
  if (!possible) {
    status_set(STATUS_PICK, undo ? "Nothing to undo" : "Nothing to redo", 1, 7);
    out->redraw = 1;
    return 0;
  }
  int index = undo ? history().applied - 1 : history().applied;
  UndoStep &s = history().steps[index];
  // The picks name atoms the step may take away; the operation's pivot and
  // axis were fixed for positions that are about to change.
  report_selection_change(selection_clear(g_editor.selection));
  bool ok = true;
  if (s.kind == UNDO_STEP_MOVES) {
    apply_moves(s, undo, out);
  } else {
    ok = apply_snapshot(s, undo);
    out->input_changed = 1;
    out->menus_changed = EDIT_MENUS_POTENTIALS | EDIT_MENUS_GROUPS;
  }
  char text[kUndoNameMax + 16];
  std::snprintf(text, sizeof text, "%s : %s", undo ? "Undone" : "Redone", s.name);
  // applied moves even on failure; undo_reset then clears it along with the rest.
  history().applied += undo ? -1 : 1;
  if (!ok) {
    // The tables no longer match the history (cannot happen while every
    // change is recorded): forget it rather than apply stale records.
    undo_reset();
    std::snprintf(text, sizeof text, "Undo history dropped");
  }
  status_set(STATUS_PICK, text, 1, 7);
  report_mode();
  out->mode_status = 1;
  out->redraw = 1;
  // In an operation mode, the mode is asked to start again with the changed model.
  if (edit_is_operation_mode(mode)) out->mode_request = 1;
  return ok ? 1 : 0;
}

} // namespace

void undo_reset() {
  history().steps.clear();
  history().applied = 0;
  history().bytes = 0;
  history().open = 0;
  release_snapshot();
  history().move_atoms.clear();
  history().move_old.clear();
}

void undo_set_limits(int steps, size_t bytes) {
  UndoHistory &h = history();
  // At least one step is always allowed; lowering either limit drops the oldest steps at once.
  h.step_max = steps > 0 ? steps : 1;
  h.byte_max = bytes;
  while (!h.steps.empty() && ((int)h.steps.size() > h.step_max || h.bytes > h.byte_max)) drop_oldest();
}

void undo_begin(const char *name) {
  commit_open();
  history().open = 1;
  copy_name(history().open_name, name);
  snapshot(history().snap_potentials, g_model.potentials);
  snapshot(history().snap_atoms, g_model.atoms);
  snapshot(history().snap_bonds, g_model.bonds);
  snapshot(history().snap_groups, g_model.groups);
  history().snap_small = small_state_now();
  // The header is copied whole, because a change to it is stored as the earlier header.
  history().snap_header = g_inp_header;
}

int undo_commit() {
  if (history().open != 1) return 0;
  history().open = 0;
  UndoStep s;
  s.kind = UNDO_STEP_SNAPSHOT;
  copy_name(s.name, history().open_name);
  s.potentials = diff_table(history().snap_potentials, g_model.potentials);
  s.atom_table = diff_table(history().snap_atoms, g_model.atoms);
  s.bonds = diff_table(history().snap_bonds, g_model.bonds);
  s.groups = diff_table(history().snap_groups, g_model.groups);
  s.before = history().snap_small;
  s.after = small_state_now();
  if (!(history().snap_header == g_inp_header)) {
    s.header.resize(1);
    // The snapshot header moves into the step without another copy.
    std::swap(s.header[0], history().snap_header);
  }
  release_snapshot();
  bool changed = !diff_empty(s.potentials) || !diff_empty(s.atom_table) || !diff_empty(s.bonds) ||
                 !diff_empty(s.groups) || !s.header.empty() ||
                 std::memcmp(&s.before, &s.after, sizeof s.before) != 0;
  if (!changed) return 0;
  push_step(std::move(s));
  return 1;
}

// Discards the open step without putting the model back.
void undo_cancel() {
  history().open = 0;
  release_snapshot();
  history().move_atoms.clear();
  history().move_old.clear();
}

int undo_is_open() { return history().open != 0; }

void undo_moves_begin(const char *name, const int *atoms, int n) {
  commit_open();
  history().open = 2;
  copy_name(history().open_name, name);
  history().move_atoms.clear();
  history().move_old.clear();
  for (int k = 0; k < n; k++) {
    int a = atoms[k];
    // Atoms outside the table are not watched, so move_atoms and move_old stay the same length.
    if (a < 0 || a >= g_model.atoms.count) continue;
    history().move_atoms.push_back(a);
    history().move_old.push_back(g_model.atoms.items[a].pos);
  }
}

int undo_moves_commit() {
  if (history().open != 2) return 0;
  history().open = 0;
  UndoStep s;
  s.kind = UNDO_STEP_MOVES;
  copy_name(s.name, history().open_name);
  bool moved = false;
  size_t n = history().move_atoms.size();
  s.new_pos.resize(n);
  for (size_t k = 0; k < n; k++) {
    // Uses the indices recorded at begin, so the atom table must still hold them at commit.
    const Vec3f &p = g_model.atoms.items[history().move_atoms[k]].pos;
    s.new_pos[k] = p;
    const Vec3f &o = history().move_old[k];
    if (std::memcmp(&p, &o, sizeof p) != 0) moved = true;
  }
  // A gesture that left every position bit-for-bit the same records no step.
  if (!moved) {
    history().move_atoms.clear();
    history().move_old.clear();
    return 0;
  }
  // Swapping hands the buffers to the step and leaves the watch lists empty.
  s.atoms.swap(history().move_atoms);
  s.old_pos.swap(history().move_old);
  push_step(std::move(s));
  return 1;
}

int undo_step(int mode, EditOutcome *out) { return apply_step(mode, true, out); }
int redo_step(int mode, EditOutcome *out) { return apply_step(mode, false, out); }

const char *undo_next_name() {
  if (history().applied <= 0) return "";
  // The text goes into a buffer of the history, which the next call overwrites.
  std::snprintf(history().label[0], sizeof history().label[0], "Undo %s", history().steps[history().applied - 1].name);
  return history().label[0];
}

const char *redo_next_name() {
  if (history().applied >= (int)history().steps.size()) return "";
  std::snprintf(history().label[1], sizeof history().label[1], "Redo %s", history().steps[history().applied].name);
  return history().label[1];
}

int undo_count() { return history().applied; }
int redo_count() { return (int)history().steps.size() - history().applied; }
size_t undo_bytes() { return history().bytes; }
