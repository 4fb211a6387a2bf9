// GL side of the structure view: the one-time set-up, the display lists,
// the scene traversal (drawing and the selection-mode pick), and the GLUT
// callbacks of the structure window. The decisions are made in render.cpp
// and view.cpp; this file only issues the calls.
#include <GL/glut.h>
#include <GL/glu.h>

#include <cmath>

#include "edit/editor.h"
#include "gl/bench_gl.h"
#include "gl/view_gl.h"
#include "model/model.h"
#include "shell/dispatch.h"
#include "shell/panel.h"
#include "gl/window_gl.h"
#include "text/platform.h"
#include "view/impostor.h"
#include "view/pick_ray.h"
#include "view/render.h"
#include "view/selection.h"
#include "view/view.h"

namespace {

// Mesa's software renderer crashes when a display list is called in
// selection mode, so the pick pass draws the same quadrics directly; it
// draws only the few objects near the pick square, so this costs little.
struct PickShapes {
  // Created on the first pick_select and kept for later picks; it stays null if gluNewQuadric
  // fails, and then the pick pass falls back to the display lists.
  GLUquadric *quadric = nullptr;
  // Nonzero only between the two assignments in pick_select, so every other traversal calls the
  // compiled lists.
  int active = 0;
};
PickShapes g_pick_shapes;

// In a pick pass the shape is rebuilt with the same parameters compile_list uses, so hits match
// the drawn picture; a list id with no case here draws nothing while picking.
void call_shape(int list) {
  if (!g_pick_shapes.active) {
    glCallList((GLuint)list);
    return;
  }
  GLUquadric *q = g_pick_shapes.quadric;
  // lists_slices stays 0 until build_display_lists has run; 16 is used in that case.
  int slices = g_render.lists_slices > 0 ? g_render.lists_slices : 16;
  switch (list) {
  case LIST_SPHERE: gluSphere(q, 1.0, slices, slices); break;
  case LIST_CYLINDER: gluCylinder(q, 1.0, 1.0, 1.0, slices, 1); break;
  case LIST_DOT: gluSphere(q, kDotRadius, 6, 6); break;
  case LIST_THIN_CYLINDER: gluCylinder(q, kThinRadius, kThinRadius, 1.0, 6, 1); break;
  default: break;
  }
}

// State of one traversal, shared by every draw_* helper it calls.
struct Traversal {
  const PickRegion *cull; // skip objects that cannot meet this region (none: draw all)
  // Filled only when cull is set (traverse), since meets reads it only then.
  double eye[16];         // modelview while drawing objects
  // First selection names of the atoms and of the marks: atom i is named atom_base + i and mark k
  // mark_base + k, while bonds take their bare index b.
  int atom_base, mark_base;
};

// An object is a bounding sphere here; with no region every object passes.
bool meets(const Traversal &t, Vec3 centre, double radius) {
  return !t.cull || pick_region_meets(*t.cull, t.eye, centre, radius);
}

Vec3 atom_pos(int i) { return vec_widen(g_model.atoms.items[i].pos); }

void colour(Rgb c) { glColor3f(c.r, c.g, c.b); }

// Turns the unit cylinder, which runs from z 0 to 1, onto the bond: translate to the start,
// rotate, then scale the radius by r and the length by z_scale.
void place(Vec3 s, const BondPlacement &p, double r, double z_scale) {
  glTranslated(s.x, s.y, s.z);
  glRotated(p.angle_deg, p.axis.x, p.axis.y, p.axis.z);
  glScaled(r, r, z_scale);
}

// as_selected goes to ball_radius and ball_colour; with named 0 no name is loaded (the wire pass's
// highlight balls).
void draw_ball(const Traversal &t, int i, int as_selected, int named) {
  const Atom &a = g_model.atoms.items[i];
  if (a.hidden) return;
  double r = ball_radius(g_editor.selection, i, as_selected);
  Vec3 p = atom_pos(i);
  if (!meets(t, p, r)) return;
  if (named) glLoadName((GLuint)(t.atom_base + i));
  glPushMatrix();
  glTranslated(p.x, p.y, p.z);
  colour(ball_colour(g_editor.selection, i, as_selected));
  glScaled(r, r, r);
  call_shape(LIST_SPHERE);
  glPopMatrix();
}

// Sets no colour, so a dot takes whatever colour is current; it is always named, for picking.
void draw_dot(const Traversal &t, int i) {
  const Atom &a = g_model.atoms.items[i];
  if (a.hidden) return;
  Vec3 p = atom_pos(i);
  if (!meets(t, p, kDotRadius)) return;
  glLoadName((GLuint)(t.atom_base + i));
  glPushMatrix();
  glTranslated(p.x, p.y, p.z);
  call_shape(LIST_DOT);
  glPopMatrix();
}

// Whole or two-coloured stick on LIST_CYLINDER.
void draw_stick(const Traversal &t, int b, int named) {
  const Bond &bond = g_model.bonds.items[b];
  if (bond.hidden) return;
  Vec3 s = atom_pos(bond.atom_a), e = atom_pos(bond.atom_b);
  BondPlacement p = bond_placement(s, e);
  if (!p.drawable) return;
  double r = g_render.bond_radius;
  // A sphere at the midpoint with half the length plus the radius encloses the whole stick.
  if (!meets(t, vec_scale(vec_add(s, e), 0.5), p.length * 0.5 + r)) return;
  BondColours c = bond_colours(g_editor.selection, b, g_render.selection_colour);
  // Bonds are named by their own index, with no base added.
  if (named) glLoadName((GLuint)b);
  glPushMatrix();
  colour(c.first);
  if (c.split) {
    // The z scale is half the length, so one unit along the local z axis is half the bond.
    place(s, p, r, p.length * 0.5);
    call_shape(LIST_CYLINDER);
    colour(c.second);
    // In the scaled frame this moves exactly to the midpoint, where the second half starts.
    glTranslated(0, 0, 1);
    call_shape(LIST_CYLINDER);
  } else {
    place(s, p, r, p.length);
    call_shape(LIST_CYLINDER);
  }
  glPopMatrix();
}

// The thin radius is built into LIST_THIN_CYLINDER, so place scales the radius by 1; the caller
// sets the grey colour.
void draw_thin_stick(const Traversal &t, int b) {
  const Bond &bond = g_model.bonds.items[b];
  if (bond.hidden) return;
  Vec3 s = atom_pos(bond.atom_a), e = atom_pos(bond.atom_b);
  BondPlacement p = bond_placement(s, e);
  if (!p.drawable) return;
  if (!meets(t, vec_scale(vec_add(s, e), 0.5), p.length * 0.5 + kThinRadius)) return;
  glLoadName((GLuint)b);
  glPushMatrix();
  place(s, p, 1.0, p.length);
  call_shape(LIST_THIN_CYLINDER);
  glPopMatrix();
}

// Pick variant: each half named after the atom at its end.
void draw_half_sticks(const Traversal &t, int b, int thin) {
  const Bond &bond = g_model.bonds.items[b];
  if (bond.hidden) return;
  Vec3 s = atom_pos(bond.atom_a), e = atom_pos(bond.atom_b);
  BondPlacement p = bond_placement(s, e);
  if (!p.drawable) return;
  double r = thin ? kThinRadius : g_render.bond_radius;
  if (!meets(t, vec_scale(vec_add(s, e), 0.5), p.length * 0.5 + r)) return;
  int list = thin ? LIST_THIN_CYLINDER : LIST_CYLINDER;
  glPushMatrix();
  // Each half is half the bond long; the first half is named after atom_a and the second, after
  // the unit shift to the midpoint, after atom_b.
  place(s, p, thin ? 1.0 : r, p.length * 0.5);
  glLoadName((GLuint)(t.atom_base + bond.atom_a));
  call_shape(list);
  glTranslated(0, 0, 1);
  glLoadName((GLuint)(t.atom_base + bond.atom_b));
  call_shape(list);
  glPopMatrix();
}

// Wires are unlit, not tested against the cull region and carry no names. GL_LINES takes vertex
// pairs: a split bond emits start, mid, mid, end, so that each half has its own colour, and a
// whole bond emits only start and end.
void draw_wire_bonds(const Traversal &t) {
  glDisable(GL_LIGHTING);
  glLineWidth(g_render.line_width > 0 ? g_render.line_width : 1.0f);
  glBegin(GL_LINES);
  for (int b = 0; b < g_model.bonds.count; b++) {
    const Bond &bond = g_model.bonds.items[b];
    if (bond.hidden) continue;
    Vec3 s = atom_pos(bond.atom_a), e = atom_pos(bond.atom_b);
    BondColours c = bond_colours(g_editor.selection, b, g_render.selection_colour);
    colour(c.first);
    glVertex3d(s.x, s.y, s.z);
    if (c.split) {
      Vec3 mid = vec_scale(vec_add(s, e), 0.5);
      glVertex3d(mid.x, mid.y, mid.z);
      colour(c.second);
      glVertex3d(mid.x, mid.y, mid.z);
    }
    glVertex3d(e.x, e.y, e.z);
  }
  glEnd();
  // Highlighted bonds as coloured sticks with balls at both ends.
  glEnable(GL_LIGHTING);
  // A selected bond is redrawn as a stick with balls at its ends; an end whose atom is itself
  // selected gets no ball here.
  for (int b = 0; b < g_model.bonds.count; b++) {
    const Bond &bond = g_model.bonds.items[b];
    if (bond.hidden || !bond_selected(g_editor.selection, b)) continue;
    draw_stick(t, b, 0);
    if (!atom_selected(g_editor.selection, bond.atom_a)) draw_ball(t, bond.atom_a, 1, 0);
    if (!atom_selected(g_editor.selection, bond.atom_b)) draw_ball(t, bond.atom_b, 1, 0);
  }
  // The wire pass leaves lighting off; traverse turns it back on for the marks.
  glDisable(GL_LIGHTING);
}

// mark_ends gives the two ends; the colour is set only when mark_colour succeeds, otherwise the
// current colour stays.
void draw_mark(const Traversal &t, int slot) {
  Vec3 s, e;
  mark_ends(slot, &s, &e);
  BondPlacement p = bond_placement(s, e);
  if (!p.drawable) return;
  double r = g_render.bond_radius;
  if (!meets(t, vec_scale(vec_add(s, e), 0.5), p.length * 0.5 + r)) return;
  const VectorMark &m = g_model.marks.items[slot];
  Rgb c;
  if (mark_colour(m.colour, &c)) colour(c);
  glLoadName((GLuint)(t.mark_base + slot));
  glPushMatrix();
  if (m.style == 1) {
    // Style 1 is dashed: n pieces of length/n each, every other one drawn. For n = 5 the pieces at
    // 0, 2 and 4 are drawn; a translation of 2 in the scaled frame skips one piece. With n 0
    // nothing is drawn.
    int n = dash_segments(p.length);
    if (n > 0) {
      // Back-face culling is off only for the dashes and is enabled again afterwards.
      glDisable(GL_CULL_FACE);
      place(s, p, r, p.length / n);
      for (int k = 0; k < n; k += 2) {
        call_shape(LIST_CYLINDER);
        glTranslated(0, 0, 2);
      }
      glEnable(GL_CULL_FACE);
    }
  } else {
    place(s, p, r, p.length);
    call_shape(LIST_CYLINDER);
  }
  glPopMatrix();
}

// Bonds first, then atoms, then marks; a null cull draws everything. The modelview is pushed so
// view_apply_gl's camera does not build up across passes.
void traverse(const PickRegion *cull) {
  if (g_render.lighting) glEnable(GL_LIGHTING);
  else glDisable(GL_LIGHTING);
  glPushMatrix();
  view_apply_gl();

  Traversal t;
  t.cull = cull;
  // Read after view_apply_gl, so the cull test sees the same transform the objects are drawn with.
  if (cull) glGetDoublev(GL_MODELVIEW_MATRIX, t.eye);
  int mode = g_render.mode;
  DrawPlan plan = draw_plan(mode);
  int nb = g_model.bonds.count, na = g_model.atoms.count, nm = g_model.marks.count;
  // The name ranges depend on the mode and on the three counts; they are stored in g_pick_names
  // once the pass ends.
  PickNameRanges ranges = pick_name_ranges(mode, nb, na, nm);
  t.atom_base = ranges.first[PICK_ATOM];
  t.mark_base = ranges.first[PICK_MARK];

  switch (plan.bonds) {
  case BONDS_WIRE: draw_wire_bonds(t); break;
  case BONDS_STICKS:
    for (int b = 0; b < nb; b++) draw_stick(t, b, 1);
    break;
  case BONDS_THIN_STICKS:
    // The thin lists set no colour, so their grey is set once before the loop.
    glColor3f(0.5f, 0.5f, 0.5f);
    for (int b = 0; b < nb; b++) draw_thin_stick(t, b);
    break;
  case BONDS_HALVES:
  case BONDS_THIN_HALVES:
    glColor3f(0.5f, 0.5f, 0.5f);
    for (int b = 0; b < nb; b++) draw_half_sticks(t, b, plan.bonds == BONDS_THIN_HALVES);
    break;
  default: break;
  }

  switch (plan.atoms) {
  // Only the selected balls are lit; lighting is turned off again after them.
  case ATOMS_SELECTED_BALLS:
    glEnable(GL_LIGHTING);
    for (int i = 0; i < na; i++)
      if (atom_selected(g_editor.selection, i)) draw_ball(t, i, 0, 1);
    glDisable(GL_LIGHTING);
    break;
  case ATOMS_BALLS:
    for (int i = 0; i < na; i++) draw_ball(t, i, 0, 1);
    break;
  case ATOMS_DOTS:
    for (int i = 0; i < na; i++) draw_dot(t, i);
    break;
  }

  if (plan.mark_flag) {
    // The wire pass left lighting off, so the marks are lit only for as long as they draw.
    if (plan.bonds == BONDS_WIRE) glEnable(GL_LIGHTING);
    for (int k = 0; k < nm; k++)
      if (mark_drawn(k, plan.mark_flag)) draw_mark(t, k);
    if (plan.bonds == BONDS_WIRE) glDisable(GL_LIGHTING);
  }

  // pick_classify reads these ranges, so they describe the pass that has just filled the selection
  // buffer.
  g_pick_names = ranges;
  glPopMatrix();
  glFlush();
}

// Each list gets a fresh quadric, which is deleted once the list is compiled; if gluNewQuadric
// fails, that list is not compiled.
void compile_list(int list, void (*shape)(GLUquadric *, int), int slices) {
  GLUquadric *q = gluNewQuadric();
  if (!q) return;
  gluQuadricDrawStyle(q, GLU_FILL);
  gluQuadricOrientation(q, GLU_OUTSIDE);
  gluQuadricNormals(q, GLU_SMOOTH);
  glNewList((GLuint)list, GL_COMPILE);
  shape(q, slices);
  glEndList();
  gluDeleteQuadric(q);
}

void sphere(GLUquadric *q, int slices) { gluSphere(q, 1.0, slices, slices); }
void cylinder(GLUquadric *q, int slices) { gluCylinder(q, 1.0, 1.0, 1.0, slices, 1); }
// The dot and the thin cylinder ignore the slice count and always use 6, as call_shape does in
// pick passes.
void dot(GLUquadric *q, int) { gluSphere(q, kDotRadius, 6, 6); }
void thin_cylinder(GLUquadric *q, int) { gluCylinder(q, kThinRadius, kThinRadius, 1.0, 6, 1); }

// Without a structure window id, the redisplay goes to the current window.
void post_structure_redisplay() {
  if (g_view.window > 0) glutPostWindowRedisplay(g_view.window);
  else glutPostRedisplay();
}

} // namespace

// Fewer than 3 slices is raised to 3. lists_slices records the count, so on_display rebuilds the
// lists when r.slices changes and call_shape's pick shapes match them.
void build_display_lists(int slices) {
  if (slices < 3) slices = 3;
  compile_list(LIST_SPHERE, sphere, slices);
  compile_list(LIST_CYLINDER, cylinder, slices);
  compile_list(LIST_DOT, dot, 6);
  compile_list(LIST_THIN_CYLINDER, thin_cylinder, 6);
  g_render.lists_slices = slices;
}

// The viewport is read back into r->viewport, which view_region and gluPickMatrix use later.
void apply_projection(ViewRecord *r) {
  glViewport(r->lo, r->bb, r->aw, r->ah);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  gluPerspective(kFieldOfView, r->aspect, kNearPlane, g_view.z_far);
  glMatrixMode(GL_MODELVIEW);
  glFlush();
  glGetIntegerv(GL_VIEWPORT, r->viewport);
}

// glutSetCursor is called only when the cursor changes; the record always keeps the latest one.
void set_cursor(ViewRecord *r, int cursor) {
  if (cursor != r->cursor) glutSetCursor(cursor);
  r->cursor = cursor;
}

// gluLookAt and the z0 translation multiply the current modelview, so the caller loads identity
// first (fit_to_model). view_apply_gl adds the pan and rotation on top for each draw.
void setup_camera(ViewRecord *r) {
  gluLookAt(0, 0, kEyeDistance, -1.5, 0, 0, 0, 1, 0);
  fit_view();
  apply_projection(r);
  set_background(r, 1);
  glTranslatef(0, 0, g_view.z0);
}

// The display lists are built only here the first time; once lists_built is set, on_display
// rebuilds them when the slice count changes.
void init_scene_graphics(ViewRecord *r) {
  static const GLfloat ambient[4] = {0.3f, 0.3f, 0.3f, 1};
  static const GLfloat diffuse[4] = {0.7f, 0.7f, 0.7f, 1};
  static const GLfloat position[4] = {1, 1, 1.5f, 0}; // directional, fixed to the viewer
  static const GLfloat specular[4] = {1, 1, 1, 1};
  glLightfv(GL_LIGHT1, GL_AMBIENT, ambient);
  glLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
  glLightfv(GL_LIGHT1, GL_POSITION, position);
  glLightfv(GL_LIGHT1, GL_SPECULAR, specular);
  glEnable(GL_LIGHT1);

  set_render_mode(g_render.mode);

  static const GLfloat material_specular[4] = {0.72f, 0.8f, 0.93f, 1};
  static const GLfloat material_diffuse[4] = {1, 1, 1, 1};
  glMaterialfv(GL_FRONT, GL_SPECULAR, material_specular);
  glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 128);
  glMaterialfv(GL_FRONT, GL_DIFFUSE, material_diffuse);
  // With colour material, each glColor3f sets the ambient and diffuse colour, while specular and
  // shininess stay as set above.
  glColorMaterial(GL_FRONT, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  glEnable(GL_DEPTH_TEST);
  glClearDepth(1.0);
  // The unit shapes are scaled unevenly (glScaled in place and draw_ball), which would scale their
  // normals too; GL_NORMALIZE restores unit length for the lighting.
  glEnable(GL_NORMALIZE);
  glEnable(GL_LINE_SMOOTH);
  glCullFace(GL_BACK);
  glEnable(GL_CULL_FACE);
  glEnable(GL_DITHER);
  glShadeModel(GL_SMOOTH);

  setup_camera(r);

  build_display_lists(r->slices);
  r->lists_built = 1;
  impostor_init();
}

// impostor_draw returns nonzero when it has drawn the picture itself; otherwise the scene is
// traversed, culled to the visible region when g_view.pick.cull is set.
void draw_scene() {
  if (impostor_draw()) return;
  ViewRecord &r = g_view.record;
  PickRegion visible = view_region(r.viewport, kFieldOfView, r.aspect);
  traverse(g_view.pick.cull ? &visible : nullptr);
}

// The benchmark hook receives draw_scene after the swap and the redraw note.
void on_display() {
  ViewRecord &r = g_view.record;
  if (r.lists_built && g_render.lists_slices != r.slices) build_display_lists(r.slices);
  const float *bg = background_colour(r.background);
  glClearColor(bg[0], bg[1], bg[2], bg[3]);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  draw_scene();
  glutSwapBuffers();
  note_redraw(0);
  bench_structure_displayed(draw_scene);
}

// Picking for mouse events goes through pick_ray, not through GL selection mode.
int pick(int kind_wanted, int x, int y, PickResult *result) {
  return pick_ray(g_editor.selection, kind_wanted, x, y, result);
}

// The result is first filled with -1 entries, so every early return leaves it set; kind_wanted
// must lie in 0..3.
int pick_select(int kind_wanted, int x, int y, PickResult *result) {
  if (result) *result = {-1, 0, -1, -1, -1, -1};
  if (kind_wanted < 0 || kind_wanted > 3) return -1;
  ensure_pick_buffer();
  if (!g_view.pick.buffer) return -1;
  ViewRecord &r = g_view.record;

  pick_render_mode(1);
  glSelectBuffer((GLsizei)g_view.pick.size, g_view.pick.buffer);
  glRenderMode(GL_SELECT);
  glInitNames();
  // glLoadName replaces the top of the name stack and fails on an empty one, so a placeholder name
  // is pushed first.
  glPushName(~0u);

  // GLUT counts y downward and GL upward: with window_h 600, a click at y 100 becomes wy 500.
  double wx = x, wy = g_view.window_h - y;
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // Only a kPickSize square around the click passes the projection, so only objects near it can
  // make hits.
  gluPickMatrix(wx, wy, kPickSize, kPickSize, r.viewport);
  gluPerspective(kFieldOfView, r.aspect, kNearPlane, g_view.z_far);
  glMatrixMode(GL_MODELVIEW);
  PickRegion region = pick_region(wx, wy, kPickSize, r.viewport, kFieldOfView, r.aspect);
  if (!g_pick_shapes.quadric) {
    g_pick_shapes.quadric = gluNewQuadric();
    if (g_pick_shapes.quadric) {
      gluQuadricDrawStyle(g_pick_shapes.quadric, GLU_FILL);
      gluQuadricOrientation(g_pick_shapes.quadric, GLU_OUTSIDE);
      gluQuadricNormals(g_pick_shapes.quadric, GLU_SMOOTH);
    }
  }
  // With no quadric, active stays 0 and the pass calls the display lists.
  g_pick_shapes.active = g_pick_shapes.quadric != nullptr;
  traverse(g_view.pick.cull ? &region : nullptr);
  g_pick_shapes.active = 0;
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);

  pick_render_mode(0);
  // Leaving selection mode returns the hit count, which is negative when the buffer overflowed;
  // any count below 1 gives -1.
  int hits = glRenderMode(GL_RENDER);
  if (hits < 1) return -1;
  return pick_classify(g_view.pick.buffer, g_view.pick.size, hits, g_pick_names, kind_wanted, result);
}

// A pick happens only when state is 0; on_motion passes 99 so that it never picks. A nonzero
// result from dispatch makes on_mouse redraw, while on_motion drags only when it is zero.
int pick_event(int button, int state, int x, int y) {
  int index = -1, found = 0;
  if (state == 0) {
    index = pick(0, x, y, &g_editor.pick);
    found = index >= 0;
  }
  return dispatch(-1, pick_event_code(button, state, found), state, x, y, index);
}

void on_reshape(int w, int h) {
  // A zero or negative size leaves the last layout in place.
  if (w <= 0 || h <= 0) return;
  // Also called from a column panel's mouse handler (a dragged column
  // border): the viewport and projection belong to the structure window's
  // context, so it is made current for them, and the caller's window again
  // afterwards.
  int current = glutGetWindow();
  int switched = g_view.window > 0 && current != g_view.window;
  if (switched) glutSetWindow(g_view.window);
  g_view.window_w = w;
  g_view.window_h = h;
  layout_view_record(&g_view.record, w, h);
  apply_projection(&g_view.record);
  // The after_layout hook is optional.
  if (g_platform.after_layout) g_platform.after_layout();
  post_structure_redisplay();
  if (switched && current > 0) glutSetWindow(current);
}

void on_mouse(int button, int state, int x, int y) {
  // Wheel steps arrive as buttons 3 and up; they neither pick nor drag.
  if (button < 0 || button > 2) return;
  int b = view_button(button);
  g_view.button_up[b] = state;
  // Only the logical buttons 0 and 2 can pick, and only when view_button_picks allows it for that
  // button.
  if ((b == 0 || b == 2) && view_button_picks(b))
    if (pick_event(b, state, x, y)) post_structure_redisplay();
  if (state == GLUT_DOWN) panel_draw_now(PANEL_STRUCTURE_BOTTOM);
  // The drag kind is read after the button state is stored, so a press can begin a zoom, rotate or
  // pan.
  switch (view_drag_kind()) {
  case DRAG_ZOOM: zoom_begin(x, y); break;
  case DRAG_ROTATE: rotate_begin(x, y); break;
  case DRAG_PAN: pan_begin(x, y); break;
  default: break;
  }
}

void on_motion(int x, int y) {
  switch (view_drag_kind()) {
  case DRAG_ZOOM: zoom_drag(x, y); break;
  case DRAG_ROTATE:
    if (pick_event(0, 99, x, y) == 0) rotate_drag(x, y);
    break;
  case DRAG_PAN:
    if (pick_event(2, 99, x, y) == 0) pan_drag(x, y);
    break;
  default: break;
  }
  post_structure_redisplay();
}

// Called for every pointer move; set_cursor calls the toolkit only when the cursor differs.
void on_passive_motion(int x, int y) { set_cursor(&g_view.record, GLUT_CURSOR_CROSSHAIR); }

// Translation before rotation in GL order means that vertices are rotated about the model origin
// and then shifted by the pan.
void view_apply_gl() {
  glTranslatef(g_view.tx, g_view.ty, g_view.tz);
  ViewMatrix rotation = quat_to_matrix(g_view.rotation);
  glMultMatrixf(&rotation.m[0][0]);
}

// The push and pop leave the modelview as it was, but the matrix mode stays MODELVIEW afterwards.
void view_modelview_gl(double out[16]) {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  view_apply_gl();
  glGetDoublev(GL_MODELVIEW_MATRIX, out);
  glPopMatrix();
}
