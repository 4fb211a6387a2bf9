#include "edit/building.h"

#include <cmath>

#include "edit/editor.h"
#include "edit/modes.h"
#include "edit/report.h"
#include "edit/undo.h"
#include "model/elements.h"
#include "model/model.h"
#include "text/page.h"
#include "text/status.h"
#include "text/page_ids.h"
#include "view/selection.h"
#include "view/view.h"

namespace {

constexpr int kFont = 1;


// Renumbering after an edit that may start or stop the use of a potential
// or group, keeping the editor's current potential and group (a potential
// or group just made current has no written atom yet).
void renumber_keeping_current() { model_renumber_visible(); }

int build_press(int kind, int index, int x, int y) {
  if (index < 0 || kind < 1 || kind > 3) return 0;
  if (kind == 1) {
    g_editor.selection.press_x = x;
    g_editor.selection.press_y = y;
  }
  report_selection_change(selection_press(g_editor.selection, kind, index, 1));
  return kind == 1 || kind == 2 ? 1 : 0;
}

// The right button's action on release. Returns 1 when edit_finish_press is
// still to run, with *keep telling whether the pending atom stays picked.
int build_action(int mode, EditOutcome *out, int *keep) {
  Selection &s = g_editor.selection;
  *keep = 0;
  int a = s.picks[0];
  int count = s.count < kMaxPicks ? s.count : kMaxPicks;
  if (s.pending_atom < 0) {
    if (mode == MODE_DELETE && s.pending_bond >= 0) {
      undo_begin("Delete Bond");
      bond_delete(s.pending_bond);
      model_renumber_visible();
      editor_fit_choices(g_editor, g_model);
      undo_commit();
      out->input_changed = 1;
      out->redraw = 1;
    } else if (mode == MODE_EDIT_ATOM && s.pending_bond < 0) {
      out->open_dialog = EDIT_DIALOG_ATOM;
      out->dialog_atom = -1;
    }
    return 1;
  }
  if (!atom_ok(a)) return 1;
  switch (mode) {
  case MODE_ADD_ATOMS:
    // The pick stays as the anchor of the next atoms.
    *keep = count <= 1;
    return 1;
  case MODE_ADD_BONDS: {
    if (count < 2) {
      *keep = 1;
      return 1;
    }
    int b = bond_find(s.picks[0], s.picks[1], BOND_NOT_DELETED);
    undo_begin("Add Bond");
    if (b < 0) bond_add(s.picks[0], s.picks[1]);
    else if (g_model.bonds.items[b].hidden) bond_restore(b); // a bond hidden by a restriction comes back
    model_renumber_visible();
    editor_fit_choices(g_editor, g_model);
    undo_commit();
    out->input_changed = 1;
    out->redraw = 1;
    // Entering the mode again clears the picks.
    out->mode_request = 2;
    return 0;
  }
  case MODE_DELETE:
    undo_begin("Delete Atom");
    atom_delete(a);
    model_renumber_visible();
    editor_fit_choices(g_editor, g_model);
    undo_commit();
    out->input_changed = 1;
    out->menus_changed = EDIT_MENUS_POTENTIALS | EDIT_MENUS_GROUPS;
    out->mode_status = 1;
    out->redraw = 1;
    return 1;
  case MODE_SET_POTENTIAL:
    undo_begin("Set Potential");
    atom_set_potential(a, g_editor.current_potential); // refused for element 0 ("None")
    renumber_keeping_current();
    undo_commit();
    out->input_changed = 1;
    out->menus_changed = EDIT_MENUS_POTENTIALS;
    out->mode_status = 1;
    out->redraw = 1;
    return 1;
  case MODE_ADD_TO_GROUP:
    undo_begin("Set Group");
    atom_set_group(a, g_editor.current_group);
    // A group that had no written atom gets its number now, so the group
    // lines of the FEFF text name it.
    renumber_keeping_current();
    undo_commit();
    report_atom(a);
    out->input_changed = 1;
    out->menus_changed = EDIT_MENUS_GROUPS;
    out->redraw = 1;
    return 1;
  case MODE_RESTRICT_TO_ATOM:
    undo_begin("Restrict to Atom");
    model_restrict_by_range(a, g_editor.restrict_range);
    editor_fit_choices(g_editor, g_model);
    undo_commit();
    out->input_changed = 1;
    out->menus_changed = EDIT_MENUS_POTENTIALS | EDIT_MENUS_GROUPS;
    out->mode_status = 1;
    out->redraw = 1;
    out->mode_request = 1;
    return 1;
  case MODE_CENTER_ON_ATOM:
    centre_on(a, out);
    out->mode_request = 1;
    return 1;
  case MODE_EDIT_ATOM:
    out->open_dialog = EDIT_DIALOG_ATOM;
    out->dialog_atom = a;
    return 1;
  default:
    return 1;
  }
}

// The look-at camera of the structure window (view.h): eye on +z looking
// at (-1.5, 0, 0), y up. Rows s, u, -f turn world directions into eye ones.
struct Camera {
  Vec3 eye, s, u, f;
};

Camera camera() {
  Camera c;
  c.eye = {0, 0, kEyeDistance};
  Vec3 centre = {-1.5, 0, 0}, up = {0, 1, 0};
  c.f = vec_normalize(vec_sub(centre, c.eye));
  c.s = vec_normalize(vec_cross(c.f, up));
  c.u = vec_cross(c.s, c.f);
  return c;
}

// What the window adds after the rotation: the pan and zoom translation and
// the shift z0 fixed at set-up.
Vec3 view_shift() { return {g_view.tx, g_view.ty, (double)g_view.tz + g_view.z0}; }

} // namespace

Vec3 model_point_under_mouse(Vec3 anchor, int x, int y) {
  const ViewRecord &r = g_view.record;
  Camera c = camera();
  // Model -> world as drawn: rotation, then the shift; world -> eye: look-at.
  Vec3 w = vec_sub(vec_add(model_to_view(g_view.rotation, anchor), view_shift()), c.eye);
  double depth = vec_dot(c.f, w); // -z of the anchor in eye space, > 0 in front of the eye
  double aw = r.aw > 0 ? r.aw : 1, ah = r.ah > 0 ? r.ah : 1;
  double xn = 2.0 * (x - r.lo) / aw - 1.0;
  double yn = 2.0 * ((g_view.window_h - y) - r.bb) / ah - 1.0;
  double t = std::tan(kFieldOfViewRad / 2);
  double aspect = aw / ah;
  // The point of the eye ray through the mouse at the anchor's depth.
  double ex = xn * t * aspect * depth, ey = yn * t * depth;
  Vec3 world = vec_add(c.eye, vec_add(vec_add(vec_scale(c.s, ex), vec_scale(c.u, ey)), vec_scale(c.f, depth)));
  return view_to_model(g_view.rotation, vec_sub(world, view_shift()));
}

int add_atom_at_mouse(int x, int y, EditOutcome *out) {
  const Selection &s = g_editor.selection;
  int a = s.picks[0];
  if (s.count != 1 || !atom_ok(a)) return 0;
  int p = g_editor.current_potential;
  int element = p >= 0 && p < g_model.potentials.count ? g_model.potentials.items[p].element : 0;
  if (element <= 0) {
    status_set(STATUS_PICK, "Add Atoms : choose a current potential of an element first", kFont, 7);
    out->redraw = 1;
    return 0;
  }
  Vec3 at = model_point_under_mouse(atom_position(a, 0), x, y);
  AbsorberCount absorbers = absorbers_in_sight();
  undo_begin("Add Atom");
  int atom = atom_add(p, at.x, at.y, at.z, 0, g_elements.entries[element].symbol, g_editor.current_group);
  if (atom >= 0) bond_add(a, atom);
  // The new atom may be the first written one of its potential or group.
  renumber_keeping_current();
  undo_commit();
  report_absorber_change(absorbers);
  out->input_changed = 1;
  out->menus_changed = EDIT_MENUS_POTENTIALS | EDIT_MENUS_GROUPS;
  out->redraw = 1;
  return atom >= 0 ? 1 : 0;
}

int building_event(int mode, int event, int state, int x, int y, int index, EditOutcome *out) {
  switch (event) {
  case EV_ENTER:
  case EV_RESELECT:
  case EV_PRESS_EMPTY_LEFT:
    report_selection_change(selection_clear(g_editor.selection));
    out->redraw = 1;
    return 1;
  case EV_PRESS_LEFT:
  case EV_PRESS_RIGHT:
    return build_press(g_editor.pick.kind, index, x, y);
  case EV_PRESS_EMPTY_RIGHT:
    if (mode == MODE_ADD_ATOMS && g_editor.selection.count == 1) {
      add_atom_at_mouse(x, y, out);
      return 1;
    }
    report_selection_change(selection_clear(g_editor.selection));
    out->redraw = 1;
    return 1;
  case EV_RELEASE_LEFT:
    return edit_finish_press(1);
  case EV_RELEASE_RIGHT: {
    // Said after the reports of the release, which would cover it.
    AbsorberCount absorbers = absorbers_in_sight();
    int keep = 0;
    int finish = build_action(mode, out, &keep);
    if (finish) edit_finish_press(!keep);
    report_absorber_change(absorbers);
    return 1;
  }
  default:
    return 0;
  }
}

int centre_on(int atom, EditOutcome *out) {
  undo_begin(atom >= 0 ? "Center on Atom" : "Center on Molecule");
  model_center(atom);
  undo_commit();
  out->input_changed = 1;
  out->redraw = 1;
  // The whole molecule back in the middle of the picture, at a distance
  // that shows all of it.
  out->fit_view = atom < 0;
  return 1;
}

int check_for_bonds(EditOutcome *out) {
  undo_begin("Check for Bonds");
  model_check_bonds();
  undo_commit();
  out->input_changed = 1;
  out->redraw = 1;
  return 1;
}

int delete_restricted(EditOutcome *out) {
  // Nothing is renumbered and the text stays: the records were hidden already.
  undo_begin("Delete Restricted Atoms");
  model_delete_hidden();
  undo_commit();
  out->redraw = 1;
  return 1;
}

namespace {
int restrict_step(const char *name, void (*action)(int), int arg, EditOutcome *out) {
  AbsorberCount absorbers = absorbers_in_sight();
  undo_begin(name);
  action(arg);
  editor_fit_choices(g_editor, g_model);
  undo_commit();
  report_absorber_change(absorbers);
  out->input_changed = 1;
  out->menus_changed = EDIT_MENUS_POTENTIALS | EDIT_MENUS_GROUPS;
  out->mode_status = 1;
  out->redraw = 1;
  return 1;
}
void unrestrict(int) { model_unrestrict_all(); }
void restrict_to_potential(int p) { model_restrict_to_potential(p, g_editor.restrict_range); }
void restrict_to_group(int g) { model_restrict_to_group(g, g_editor.restrict_range); }
} // namespace

int restrict_to_current_potential(EditOutcome *out) {
  return restrict_step("Restrict to Potential", restrict_to_potential, g_editor.current_potential, out);
}

int restrict_to_current_group(EditOutcome *out) {
  return restrict_step("Restrict to Group", restrict_to_group, g_editor.current_group, out);
}

int unrestrict_all(EditOutcome *out) { return restrict_step("UnRestrict All", unrestrict, 0, out); }
