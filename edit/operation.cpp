#include "edit/operation.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "edit/editor.h"
#include "edit/report.h"
#include "edit/undo.h"
#include "model/model.h"
#include "model/naming.h"
#include "text/field_reason.h"
#include "text/page.h"
#include "text/status.h"
#include "text/page_ids.h"
#include "view/selection.h"
#include "view/view.h"

namespace {

constexpr double kTooClose = 1e-5;     // Angstrom: no direction between two atoms closer than this
constexpr double kAngleTolerance = 0.01; // degrees: "Set Value" must land this close
// Angstrom: "Set Value" brings no moving atom closer than this to an atom
// that stays, so that no two atoms end up on top of each other.
constexpr double kClosestApproach = 0.5;

constexpr int kFont = 1;

const char *const kOperationNames[9] = {" ", " ", "Adjust Length", "Rock Atoms", "Twist Atoms",
                                        "Flap Atoms", "Side Tilt Atoms", "Front Tilt Atoms", "Tilt Atoms"};

const char *operation_name(int mode) { return edit_is_operation_mode(mode) ? kOperationNames[mode] : " "; }


int pick_count() {
  int n = g_editor.selection.count < kMaxPicks ? g_editor.selection.count : kMaxPicks;
  return n < 0 ? 0 : n;
}

// The operation's atoms in operation order (see operation.h): for the
// two-atom modes the fixed atom and the atom to move (the third pick when
// there are three or four); for "Rock" and "Flap" the fixed neighbour, the
// centre, the atom to move and an optional fourth atom.
bool build_operation_list(int mode) {
  OperationState &op = g_editor.operation;
  for (int k = 0; k < 4; k++) op.op_atoms[k] = op.op_bonds[k] = op.op_marks[k] = -1;
  op.op_count = 0;
  const Selection &s = g_editor.selection;
  int n = pick_count();
  for (int k = 0; k < n; k++)
    if (!atom_ok(s.picks[k])) return false;
  if (mode == MODE_ROCK || mode == MODE_FLAP) {
    if (n < 3) return false;
    static const int order[4] = {1, 0, 2, 3};
    op.op_count = n;
    for (int k = 0; k < n; k++) op.op_atoms[k] = s.picks[order[k]];
    // The marks and bonds that join the first pick to the others.
    for (int k = 1; k < n; k++) {
      op.op_bonds[k] = s.pick_bonds[k];
      op.op_marks[k] = s.pick_marks[k];
    }
    return true;
  }
  if (n < 2) return false;
  int second = n == 2 ? 1 : 2;
  op.op_atoms[0] = s.picks[0];
  op.op_atoms[1] = s.picks[second];
  op.op_bonds[1] = s.pick_bonds[second];
  op.op_marks[1] = s.pick_marks[second];
  op.op_count = 2;
  return true;
}

Vec3 pos(int atom) { return atom_position(atom, 0); }

const char *stuck_reason(int stuck) {
  switch (stuck) {
  case STUCK_TOO_CLOSE: return "the atoms are closer than 0.00001A";
  case STUCK_NO_AXIS: return "the atoms lie in line, there is no axis";
  case STUCK_ON_AXIS: return "the atom lies on its own axis";
  default: return "";
  }
}

// Status line 2: the operation form, or what keeps the operation from
// moving anything.
void report_op() {
  const OperationState &op = g_editor.operation;
  if (op.valid && op.stuck != STUCK_NONE) {
    char text[kStatusTextMax];
    std::snprintf(text, sizeof text, "%s : nothing can move: %s", operation_name(op.mode), stuck_reason(op.stuck));
    status_set(STATUS_PICK, text, kFont, 7);
    return;
  }
  report_operation(g_editor.selection.picks);
}

void refresh_info_page() {
  const OperationState &op = g_editor.operation;
  info_page_refresh_bonds(g_editor.selection.picks, pick_count(), op.centre_bonds, op.centre_bond_count);
}

int rewrite_lines(EditOutcome *out) {
  OperationState &op = g_editor.operation;
  int n = edit_rewrite_atom_lines(op.moving.data(), op.moving_lines.data(), (int)op.moving.size());
  if (n > 0) {
    op.lines_dirty = 1;
    out->input_lines = 1;
  }
  return n;
}

void begin_step(const char *name) {
  OperationState &op = g_editor.operation;
  // An undo or a menu command in the middle of a drag closes the step;
  // the rest of the drag then opens a new one.
  if (op.dragging && undo_is_open()) return;
  undo_moves_begin(name, op.moving.data(), (int)op.moving.size());
  op.dragging = 1;
}

void end_step() {
  OperationState &op = g_editor.operation;
  if (!op.dragging) return;
  op.dragging = 0;
  undo_moves_commit();
}

// Pivot and axis of a rotation mode from the present positions.
void rotation_frame(int mode) {
  OperationState &op = g_editor.operation;
  Vec3 p0 = pos(op.op_atoms[0]), p1 = pos(op.op_atoms[1]);
  Vec3 a = vec_sub(p1, p0);
  const Vec3 x_dir = {1, 0, 0}, y_dir = {0, 1, 0};
  switch (mode) {
  case MODE_ROCK:
    op.pivot = p1;
    op.axis = vec_cross(a, vec_sub(p1, pos(op.op_atoms[2])));
    vec_canonical_sign(&op.axis);
    break;
  case MODE_TWIST:
    op.pivot = p0;
    op.axis = a;
    break;
  case MODE_FLAP: {
    Vec3 b = op.op_count == 3 ? vec_sub(pos(op.op_atoms[2]), p1) : vec_sub(pos(op.op_atoms[3]), pos(op.op_atoms[2]));
    op.pivot = p1;
    op.axis = vec_cross(a, vec_cross(a, b));
    break;
  }
  case MODE_SIDE_TILT:
  case MODE_FRONT_TILT: {
    // A bond along x has no axis with x: the second reference is y.
    Vec3 r = vec_is_tiny(vec_cross(a, x_dir)) ? y_dir : x_dir;
    op.pivot = p0;
    op.axis = mode == MODE_SIDE_TILT ? vec_cross(a, r) : vec_cross(a, vec_cross(a, r));
    break;
  }
  case MODE_TILT:
    op.pivot = p0;
    op.axis = vec_cross(a, view_axis_in_model(g_view.rotation));
    vec_canonical_sign(&op.axis);
    break;
  }
  if (vec_length(a) < kTooClose) op.stuck = STUCK_TOO_CLOSE;
  else if (vec_is_tiny(op.axis)) op.stuck = STUCK_NO_AXIS;
  else if (mode == MODE_TWIST && op.moving.size() == 1 && op.moving[0] == op.op_atoms[1]) op.stuck = STUCK_ON_AXIS;
}

int press_on_item(int kind, int index, int x, int y, EditOutcome *out) {
  OperationState &op = g_editor.operation;
  if (!op.valid || index < 0) return 0;
  bool own = false;
  for (int k = 0; k < 4; k++) {
    if (kind == 1 && op.op_atoms[k] == index) own = true;
    if (k >= 1 && kind == 2 && op.op_bonds[k] == index) own = true;
    if (k >= 1 && kind == 3 && op.op_marks[k] == index) own = true;
  }
  // The snap back belongs to the drag that follows it: one undo step.
  begin_step(operation_name(op.mode));
  if (own) {
    atoms_reset_to_ref(op.moving.data(), (int)op.moving.size());
    rewrite_lines(out);
  }
  drag_begin(x, y);
  report_op();
  refresh_info_page();
  out->redraw = 1;
  return 1;
}

// Positions of the moving atoms, to try a move and take it back.
std::vector<Vec3f> saved_positions() {
  std::vector<Vec3f> saved;
  saved.reserve(g_editor.operation.moving.size());
  for (int a : g_editor.operation.moving) saved.push_back(g_model.atoms.items[a].pos);
  return saved;
}

void restore_positions(const std::vector<Vec3f> &saved) {
  for (size_t k = 0; k < saved.size(); k++) g_model.atoms.items[g_editor.operation.moving[k]].pos = saved[k];
}

void rotate_moving(double theta) {
  OperationState &op = g_editor.operation;
  op.matrix = mat_line_rotation(op.pivot, op.axis, theta);
  atoms_rotate_about(op.moving.data(), (int)op.moving.size(), op.matrix, op.pivot);
}

// Which value the dialog sets in this mode.
enum ValueKind { VALUE_LENGTH, VALUE_ANGLE, VALUE_DIHEDRAL, VALUE_ROTATION };

int value_kind() {
  const OperationState &op = g_editor.operation;
  if (op.mode == MODE_LENGTH) return VALUE_LENGTH;
  if (op.mode == MODE_ROCK) return VALUE_ANGLE;
  if (op.mode == MODE_TWIST && pick_count() == 4) return VALUE_DIHEDRAL;
  return VALUE_ROTATION;
}

// The rotation (degrees) that carries the entry positions to the present
// ones, read from the first moving atom off the axis; in the sense of
// mat_line_rotation's angle. false when every moving atom is on the axis.
bool rotation_from_entry(double *degrees) {
  const OperationState &op = g_editor.operation;
  double length = vec_length(op.axis);
  if (length == 0) return false;
  Vec3 n = vec_scale(op.axis, 1.0 / length);
  for (size_t k = 0; k < op.moving.size(); k++) {
    Vec3 e = vec_sub(vec_widen(op.entry_pos[k]), op.pivot);
    Vec3 c = vec_sub(pos(op.moving[k]), op.pivot);
    Vec3 ep = vec_sub(e, vec_scale(n, vec_dot(e, n)));
    Vec3 cp = vec_sub(c, vec_scale(n, vec_dot(c, n)));
    if (vec_length(ep) < 1e-4 || vec_length(cp) < 1e-4) continue;
    double right_hand = std::atan2(vec_dot(n, vec_cross(ep, cp)), vec_dot(ep, cp));
    // The rotation matrices turn by -angle under the right-hand rule.
    *degrees = -right_hand * kRadToDeg;
    return true;
  }
  return false;
}

// A refused value keeps the dialog open and applies no outcome: the line is
// redisplayed here.
void value_status(const char *text) {
  status_set(STATUS_PICK, text, kFont, 7);
  status_redisplay(STATUS_PICK);
}

double distance_between(const Vec3f &a, const Vec3f &b) { return vec_length(vec_sub(vec_widen(a), vec_widen(b))); }

// After a "Set Value" move: the closest pair of a moving atom and an atom
// that stays (deleted ones aside; restricted ones count, they come back)
// that the move brought closer than kClosestApproach. `before` holds the
// moving atoms' positions before the move. False when there is none: a
// pair that was that close already and did not come closer is left alone.
bool closest_clash(const std::vector<Vec3f> &before, int *moved, int *still, double *distance) {
  const OperationState &op = g_editor.operation;
  std::vector<char> moving(g_model.atoms.count, 0);
  for (int a : op.moving) moving[a] = 1;
  double best = kClosestApproach;
  bool found = false;
  for (int i = 0; i < g_model.atoms.count; i++) {
    const Atom &o = g_model.atoms.items[i];
    if (moving[i] || (o.hidden == 1 && o.hide_reason == 0)) continue;
    for (size_t k = 0; k < op.moving.size(); k++) {
      double d = distance_between(g_model.atoms.items[op.moving[k]].pos, o.pos);
      if (d >= best || d >= distance_between(before[k], o.pos)) continue;
      best = d;
      *moved = op.moving[k];
      *still = i;
      found = true;
    }
  }
  *distance = best;
  return found;
}

} // namespace

int operation_start(int mode, const OperationSettings &settings, EditOutcome *out) {
  OperationState &op = g_editor.operation;
  end_step();
  op.mode = mode;
  op.stuck = STUCK_NONE;
  op.valid = build_operation_list(mode) ? 1 : 0;
  report_operation(g_editor.selection.picks);
  out->redraw = 1;
  if (!op.valid) {
    // The status line keeps the operation's label and " (not enough ATOMS selected)".
    out->mode_request = 1;
    return 1;
  }
  op.moving_group = 0;
  op.lines_dirty = 0;
  const Atom *atoms = g_model.atoms.items;
  if (op.op_count == 2) {
    op.moving_atom = op.op_atoms[1];
    int g = atoms[op.moving_atom].group;
    if (g > 0 && g != atoms[op.op_atoms[0]].group) op.moving_group = g;
  } else {
    op.moving_atom = op.op_atoms[2];
    int g = atoms[op.moving_atom].group;
    if (g > 0 && g != atoms[op.op_atoms[0]].group && g != atoms[op.op_atoms[1]].group) op.moving_group = g;
  }
  op.moving.clear();
  op.moving_lines.clear();
  if (op.moving_group >= 1 && settings.move_group) {
    AtomList members = atoms_of_group(op.moving_group);
    op.moving.assign(members.atoms.items, members.atoms.items + members.atoms.count);
    // Each moving atom's line of the FEFF text, found once here so that
    // every motion rewrites only those lines.
    for (int a : op.moving) op.moving_lines.push_back(page_find_line(PAGE_INPUT, 0, TAG_ATOM, a));
  } else {
    op.moving.push_back(op.moving_atom);
    op.moving_lines.push_back(page_find_line(PAGE_INPUT, 0, TAG_ATOM, op.moving_atom));
  }
  op.entry_pos.clear();
  for (int a : op.moving) op.entry_pos.push_back(atoms[a].pos);
  op.centre_bond_count = bonds_of_atom(g_editor.selection.picks[0], op.centre_bonds, 40, BOND_SHOWN);

  if (mode == MODE_LENGTH) {
    op.direction = atom_unit_vector(op.op_atoms[0], op.op_atoms[1], 0);
    if (vec_length(op.direction) == 0) op.stuck = STUCK_TOO_CLOSE;
  } else {
    rotation_frame(mode);
  }
  operation_refresh_axis_line(mode, settings);
  if (op.stuck != STUCK_NONE) report_op();
  return 1;
}

void operation_refresh_axis_line(int mode, const OperationSettings &settings) {
  const OperationState &op = g_editor.operation;
  for (int &mark : g_editor.selection.axis_marks) {
    if (mark >= 0) vector_free(mark);
    mark = -1;
  }
  if (!settings.show_vector || !op.valid || mode == MODE_LENGTH || mode == MODE_TWIST) return;
  double length = vec_length(op.axis);
  if (length == 0) return;
  Vec3 u = vec_scale(op.axis, 1.0 / length);
  Vec3 p0 = pos(g_editor.selection.picks[0]);
  Vec3f points[3] = {vec_narrow(vec_sub(p0, vec_scale(u, 2))), vec_narrow(vec_add(p0, vec_scale(u, 2))),
                     vec_narrow(p0)};
  g_editor.selection.axis_marks[0] = vector_add(0, 1, 3, points, nullptr, nullptr);
}

int operation_drag(int x, int y, double scale, EditOutcome *out) {
  OperationState &op = g_editor.operation;
  if (!op.valid) return 0;
  float d = drag_measure(x, y);
  out->redraw = 1;
  if (op.stuck != STUCK_NONE) {
    report_op();
    return 1;
  }
  begin_step(operation_name(op.mode));
  if (op.mode == MODE_LENGTH) {
    // Moving right lengthens the bond, by the drag amount in Angstrom.
    atoms_translate(op.moving.data(), (int)op.moving.size(), op.direction, d * scale);
  } else {
    // A drag across the whole drawing area turns by 36 degrees (0.2 pi)
    // with the left button, a whole turn with the right one.
    rotate_moving(d * 3.141592653589793 * 0.2 * scale);
  }
  rewrite_lines(out);
  report_op();
  // "Nearest Atoms" sorts every atom of the model; it follows on release.
  if (g_report.info_kind == 0) refresh_info_page();
  return 1;
}

int operation_release(EditOutcome *out) {
  OperationState &op = g_editor.operation;
  int result = 0;
  if (op.lines_dirty) {
    edit_rewrite_atom_lines(op.moving.data(), op.moving_lines.data(), (int)op.moving.size());
    op.lines_dirty = 0;
    out->input_lines = 1;
    result = 1;
  }
  if (op.dragging) {
    end_step();
    if (op.valid && g_report.info_kind != 0) refresh_info_page();
    result = 1;
  }
  if (result) out->redraw = 1;
  return result;
}

int operation_event(int mode, int event, int state, int x, int y, int index, const OperationSettings &settings,
                    EditOutcome *out) {
  OperationState &op = g_editor.operation;
  switch (event) {
  case EV_ENTER:
    return operation_start(mode, settings, out);
  case EV_LEAVE:
    end_step();
    op.valid = 0;
    return 0;
  case EV_PRESS_LEFT:
  case EV_PRESS_RIGHT:
    return press_on_item(g_editor.pick.kind, index, x, y, out);
  case EV_PRESS_EMPTY_LEFT:
  case EV_PRESS_EMPTY_RIGHT:
    if (op.valid) {
      drag_begin(x, y);
      begin_step(operation_name(op.mode));
    }
    report_op();
    return op.valid ? 1 : 0;
  case EV_RELEASE_LEFT:
  case EV_RELEASE_RIGHT:
    return operation_release(out);
  case EV_RESELECT:
    operation_refresh_axis_line(mode, settings);
    out->redraw = 1;
    return 1;
  case EV_DRAG_LEFT:
    return operation_drag(x, y, 1, out);
  case EV_DRAG_RIGHT:
    return operation_drag(x, y, 10, out);
  default:
    return 0;
  }
}

int operation_reset_to_start(EditOutcome *out) {
  end_step();
  undo_begin("Reset to Start");
  model_reset_positions();
  undo_commit();
  out->input_changed = 1;
  out->redraw = 1;
  return 1;
}

int operation_fix_structure(EditOutcome *out) {
  end_step();
  undo_begin("Fix Structure");
  for (int i = 0; i < g_model.atoms.count; i++) g_model.atoms.items[i].ref_pos = g_model.atoms.items[i].pos;
  undo_commit();
  status_set(STATUS_PICK, "Fix Structure : the present positions are now the start positions", kFont, 7);
  out->redraw = 1;
  return 1;
}

int operation_value(double *value) {
  const OperationState &op = g_editor.operation;
  if (!op.valid || !edit_is_operation_mode(op.mode)) return 0;
  const int *sel = g_editor.selection.picks;
  switch (value_kind()) {
  case VALUE_LENGTH:
    *value = atom_distance(op.op_atoms[0], op.op_atoms[1]);
    return 1;
  case VALUE_ANGLE:
    *value = atom_angle_deg(op.op_atoms[1], op.op_atoms[0], op.op_atoms[2], op.op_atoms[1]);
    return 1;
  case VALUE_DIHEDRAL:
    *value = atom_torsion_deg(sel[0], sel[1], sel[2], sel[3]);
    return 1;
  default:
    if (rotation_from_entry(value)) return 1;
    *value = 0;
    return 1;
  }
}

int operation_set_value(double value, EditOutcome *out) {
  OperationState &op = g_editor.operation;
  op.value_refusal[0] = '\0';
  if (!op.valid) return 0;
  end_step();
  if (op.stuck != STUCK_NONE) {
    report_op();
    return 0;
  }
  int kind = value_kind();
  double now = 0;
  operation_value(&now);
  std::vector<Vec3f> before = saved_positions();
  undo_moves_begin("Set Value", op.moving.data(), (int)op.moving.size());
  bool done = false;
  if (kind == VALUE_LENGTH) {
    Vec3 u = atom_unit_vector(op.op_atoms[0], op.op_atoms[1], 0);
    if (value > 0 && vec_length(u) > 0) {
      atoms_translate(op.moving.data(), (int)op.moving.size(), u, value - now);
      done = true;
    }
  } else if (kind == VALUE_ROTATION) {
    Mat4 m = mat_line_rotation(op.pivot, op.axis, value / kRadToDeg);
    for (size_t k = 0; k < op.moving.size(); k++) {
      Vec3 e = vec_sub(vec_widen(op.entry_pos[k]), op.pivot);
      atom_set_position(op.moving[k], vec_add(op.pivot, mat_apply3(m, e)));
    }
    done = true;
  } else {
    // An angle or dihedral: a turn by the difference one way or the other
    // lands on it; try both and keep the better.
    double delta = (value - now) / kRadToDeg;
    std::vector<Vec3f> start = saved_positions();
    double best_error = 1e300, best_theta = 0;
    for (double theta : {delta, -delta}) {
      rotate_moving(theta);
      double reached = 0;
      operation_value(&reached);
      double error = std::fabs(reached - value);
      if (error < best_error) {
        best_error = error;
        best_theta = theta;
      }
      restore_positions(start);
    }
    if (best_error <= kAngleTolerance) {
      rotate_moving(best_theta);
      done = true;
    }
  }
  int moved = -1, still = -1;
  double gap = 0;
  bool clash = done && closest_clash(before, &moved, &still, &gap);
  // A refused value leaves every atom where it was, and no undo step.
  if (clash) restore_positions(before);
  undo_moves_commit();
  if (!done) {
    std::snprintf(op.value_refusal, sizeof op.value_refusal, "the moving atoms cannot reach it");
    char text[kStatusTextMax];
    std::snprintf(text, sizeof text, "%s : the moving atoms cannot reach %.4f", operation_name(op.mode), value);
    value_status(text);
    out->redraw = 1;
    return 0;
  }
  if (clash) {
    char a[kDisplayNameMax + 1], b[kDisplayNameMax + 1];
    atom_display_name(moved, a, sizeof a);
    atom_display_name(still, b, sizeof b);
    std::snprintf(op.value_refusal, sizeof op.value_refusal, "it would put %s %.3f A from %s", a, gap, b);
    char text[256];
    std::snprintf(text, sizeof text, "%s : refused, %s (under %.1f A)", operation_name(op.mode), op.value_refusal,
                  kClosestApproach);
    text[kStatusTextMax - 1] = '\0';
    value_status(text);
    out->redraw = 1;
    return 0;
  }
  rewrite_lines(out);
  op.lines_dirty = 0;
  report_op();
  if (kind == VALUE_ROTATION) {
    char text[64];
    std::snprintf(text, sizeof text, " = %.3f", value);
    status_append(STATUS_PICK, text, kFont, 7);
  }
  refresh_info_page();
  out->redraw = 1;
  return 1;
}

int operation_value_dialog(int mode, ModelDialog *d) {
  const OperationState &op = g_editor.operation;
  if (!edit_is_operation_mode(mode) || !op.valid || op.mode != mode) {
    value_status("Set Value... : only in an operation mode with its atoms picked");
    return 0;
  }
  double value = 0;
  operation_value(&value);
  char text[64];
  const char *label;
  switch (value_kind()) {
  case VALUE_LENGTH:
    label = "Length (A):";
    std::snprintf(text, sizeof text, "%.4f", value);
    break;
  case VALUE_ANGLE:
    label = "Angle:";
    std::snprintf(text, sizeof text, "%.3f", value);
    break;
  case VALUE_DIHEDRAL:
    label = "Dihedral:";
    std::snprintf(text, sizeof text, "%.3f", value);
    break;
  default:
    label = "Rotation:";
    std::snprintf(text, sizeof text, "%.3f", value);
    break;
  }
  model_dialog_init(d, MODEL_DIALOG_VALUE, operation_name(mode), 40, 1, check_operation_value);
  model_dialog_field(d, 0, label, text, text);
  return 1;
}

CheckOutcome check_operation_value(int count, char (*values)[kFieldChars], int *errors) {
  if (count < 1) return check_refused(1);
  double value = 0;
  bool ok = dialog_read_number(values[0], &value);
  int kind = g_editor.operation.valid ? value_kind() : -1;
  const char *range = "";
  switch (kind) {
  case VALUE_LENGTH:
    // The fixed atom stays: a shorter length would bring the moving atom
    // closer to it than any other "Set Value" allows.
    range = "a number from 0.5 to 1000 A";
    if (value < kClosestApproach || value > 1000) ok = false;
    break;
  case VALUE_ANGLE:
  case VALUE_DIHEDRAL:
    range = "a number from 0 to 180 degrees";
    if (value < 0 || value > 180) ok = false;
    break;
  case VALUE_ROTATION:
    range = "a number from -36000 to 36000 degrees";
    if (std::fabs(value) > 36000) ok = false;
    break;
  default:
    range = "the operation's atoms are no longer picked";
    ok = false;
    break;
  }
  if (!ok) {
    errors[0] = 1;
    field_reason_set(0, range);
    return check_refused(1);
  }
  CheckOutcome result;
  ok = operation_set_value(value, &result.edit) == 1;
  errors[0] = ok ? 0 : 1;
  if (!ok) {
    const char *refusal = g_editor.operation.value_refusal;
    field_reason_set(0, refusal[0] ? refusal : "refused: see the status line");
    return check_refused(1);
  }
  return result;
}
