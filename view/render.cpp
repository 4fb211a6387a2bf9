/*
 * Holds the render settings and works out, with no GL calls, how each render mode draws the
 * cluster. A table row per mode sets lighting, line width, radii and space fill, and
 * pick_render_mode swaps the visible mode for its pick variant and back. draw_plan and
 * pick_name_ranges tell a traversal which shapes it draws and which selection names they carry.
 * The placement, colour, dash and mark helpers give each shape its geometry and colour from
 * g_model and the selection marks. The pick regions are the side planes of a pyramid from the eye,
 * used to skip bounding spheres that cannot reach the pick square or the viewport.
 */
#include "view/render.h"

#include <cmath>

#include "model/elements.h"
#include "model/model.h"
#include "view/selection.h"

RenderSettings g_render;
// Every kind starts as an empty range, first 0 and last -1.
PickNameRanges g_pick_names = {{0, 0, 0, 0}, {-1, -1, -1, -1}};

namespace {

// A row entry of kKeep leaves the setting as it is, so a mode that does not size balls or sticks
// keeps the radii of the mode before it.
constexpr float kKeep = -1.0f; // "unchanged" in the mode table

// The settings one mode writes; rows 8 and 11 are all kKeep with space_fill -1, so apart from mode
// they change only lighting and keep the visible mode's radii.
struct ModeRow {
  int lighting;
  float line_width, atom_radius, selected_radius, bond_radius;
  int space_fill; // -1 unchanged
};

// One row per RenderMode.
const ModeRow kModeRows[12] = {
    {0, 2.0f, kKeep, 0.175f, 0.1f, 0},     // Bold WireFrame
    {1, kKeep, 0.175f, 0.275f, 0.175f, 0}, // Stick
    {1, kKeep, 0.275f, 0.275f, 0.175f, 0}, // Ball and Stick
    {1, kKeep, 0.275f, 0.275f, 0.175f, 0}, // Atoms
    {1, kKeep, kKeep, kKeep, kKeep, 1},    // SpaceFill
    {1, kKeep, 0.1f, 0.175f, 0.1f, 0},     // Thin Stick
    {1, kKeep, 0.175f, 0.175f, 0.1f, 0},   // Thin Ball and Stick
    {0, 1.0f, kKeep, 0.175f, 0.1f, 0},     // WireFrame
    {1, kKeep, kKeep, kKeep, kKeep, -1},   // pick: thin
    {1, kKeep, 0.275f, 0.275f, 0.175f, 0}, // pick: ball halves
    {1, kKeep, 0.175f, 0.175f, 0.1f, 0},   // pick: thin ball halves
    {1, kKeep, kKeep, kKeep, kKeep, -1},   // pick: thin halves
};

// Indexed by background entry 1 to 4; row 0 is never chosen, since background_colour maps any
// other entry to 1.
const float kBackgrounds[5][4] = {
    {0, 0, 0, 0},
    {0, 0, 0, 0},
    {0.15f, 0.15f, 0.15f, 1},
    {0.8437f, 0.8125f, 0.7813f, 1},
    {1, 1, 1, 1},
};

const Rgb kSelectionPalette[3] = {{0.1f, 0.9f, 0.1f}, {0.9f, 0.1f, 0.1f}, {0.1f, 0.1f, 0.9f}};
const Rgb kMarkColours[5] = {
    {0.1f, 0.9f, 0.1f}, {0.9f, 0.1f, 0.1f}, {0.1f, 0.1f, 0.9f}, {0.5f, 0.1f, 0.5f}, {0.9f, 0.6f, 0.1f}};

// Highlight values outside the palette show as its first colour.
int palette_index(int highlight) { return (highlight >= 0 && highlight <= 2) ? highlight : 0; }

void keep_or_set(float *field, float value) {
  if (value != kKeep) *field = value;
}

// The element of an atom through its potential; a potential or element index out of range falls
// back to element 0. The atom index itself is used unchecked.
int element_of(int atom) {
  int p = g_model.atoms.items[atom].potential;
  if (p < 0 || p >= g_model.potentials.count) return 0;
  int z = g_model.potentials.items[p].element;
  return (z >= 0 && z < kElementCount) ? z : 0;
}

} // namespace

// Out-of-range modes are ignored. mode and lighting are always written, the other fields only
// where the row is not kKeep. Example: Stick then SpaceFill keeps Stick's radii 0.175, 0.275 and
// 0.175 with space_fill 1, and going back to Stick sets space_fill 0 again.
void set_render_mode(int mode) {
  if (mode < 0 || mode > 11) return;
  const ModeRow &row = kModeRows[mode];
  g_render.mode = mode;
  g_render.lighting = row.lighting;
  keep_or_set(&g_render.line_width, row.line_width);
  keep_or_set(&g_render.atom_radius, row.atom_radius);
  keep_or_set(&g_render.selected_radius, row.selected_radius);
  keep_or_set(&g_render.bond_radius, row.bond_radius);
  if (row.space_fill >= 0) g_render.space_fill = row.space_fill;
}

// On: remembers the visible mode and switches to its pick variant, where wire frames become the
// thin pick and plain sticks gain balls; Atoms and SpaceFill stay as they are. Each on needs an
// off before the next on, since a second on would save the pick variant as the visible mode.
void pick_render_mode(int on) {
  if (on) {
    g_render.saved_mode = g_render.mode;
    int variant = g_render.mode;
    if (variant == RENDER_BOLD_WIREFRAME || variant == RENDER_WIREFRAME) variant = RENDER_PICK_THIN;
    else if (variant == RENDER_STICK) variant = RENDER_BALL_AND_STICK;
    else if (variant == RENDER_THIN_STICK) variant = RENDER_THIN_BALL_AND_STICK;
    // With bond picks off, bonds are drawn as halves named by their end atoms, so a hit on a bond
    // picks an atom.
    if (g_render.bond_pick_off) {
      if (variant == RENDER_BALL_AND_STICK) variant = RENDER_PICK_BALL_HALVES;
      else if (variant == RENDER_THIN_BALL_AND_STICK) variant = RENDER_PICK_THIN_BALL_HALVES;
      else if (variant == RENDER_PICK_THIN) variant = RENDER_PICK_THIN_HALVES;
    }
    if (variant != g_render.mode) set_render_mode(variant);
  } else if (g_render.saved_mode != g_render.mode) {
    set_render_mode(g_render.saved_mode);
  }
}

void set_resolution(ViewRecord *r, int slices) {
  // The lists are recompiled by the next draw when they exist and their
  // slice count differs.
  r->slices = slices;
}

// Entries outside 1 to 4 leave the record's background as it was.
void set_background(ViewRecord *r, int entry) {
  if (entry < 1 || entry > 4) return;
  r->background = entry;
}

const float *background_colour(int entry) {
  return kBackgrounds[(entry >= 1 && entry <= 4) ? entry : 1];
}

// Modes that draw bonds draw only marks off bonds, Atoms draws every mark and SpaceFill none.
// Half-bond plans give bonds no names, since each half carries its end atom's name.
DrawPlan draw_plan(int mode) {
  switch (mode) {
  case RENDER_BOLD_WIREFRAME:
  case RENDER_WIREFRAME:
    return {BONDS_WIRE, 1, ATOMS_SELECTED_BALLS, 1};
  case RENDER_ATOMS:
    return {BONDS_NONE, 0, ATOMS_BALLS, 2};
  case RENDER_SPACEFILL:
    return {BONDS_NONE, 0, ATOMS_BALLS, 0};
  case RENDER_PICK_THIN:
    return {BONDS_THIN_STICKS, 1, ATOMS_DOTS, 1};
  case RENDER_PICK_BALL_HALVES:
  case RENDER_PICK_THIN_BALL_HALVES:
    return {BONDS_HALVES, 0, ATOMS_BALLS, 1};
  case RENDER_PICK_THIN_HALVES:
    return {BONDS_THIN_HALVES, 0, ATOMS_DOTS, 1};
  default: // 1, 2, 5, 6
    return {BONDS_STICKS, 1, ATOMS_BALLS, 1};
  }
}

// Names run bonds, then atoms, then marks, each range inclusive. Example: Stick with 10 bonds, 8
// atoms and 3 marks gives bonds 0..9, atoms 10..17 and marks 18..20; in Atoms mode the bond range
// is 0..-1 and atoms take 0..7.
PickNameRanges pick_name_ranges(int mode, int bond_count, int atom_count, int mark_count) {
  DrawPlan plan = draw_plan(mode);
  int nb = plan.bond_names ? bond_count : 0;
  PickNameRanges r;
  r.first[PICK_NONE] = 0;
  r.last[PICK_NONE] = -1;
  r.first[PICK_BOND] = 0;
  r.last[PICK_BOND] = nb - 1;
  r.first[PICK_ATOM] = nb;
  r.last[PICK_ATOM] = nb + atom_count - 1;
  r.first[PICK_MARK] = nb + atom_count;
  r.last[PICK_MARK] = nb + atom_count + mark_count - 1;
  return r;
}

// A length that is zero, NaN or infinite returns the default record with drawable 0. Rotating by
// -acos(u.z) about (u.y, -u.x, 0), minus z cross u, turns +z onto u. Example: u = (1, 0, 0) gives
// -90 degrees about (0, -1, 0), a quarter turn about +y taking z to x.
BondPlacement bond_placement(Vec3 s, Vec3 e) {
  BondPlacement p = {0, 0, {1, 0, 0}, 0};
  Vec3 d = vec_sub(e, s);
  double length = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  if (!(length > 0) || !std::isfinite(length)) return p;
  Vec3 u = vec_scale(d, 1.0 / length);
  // Clamped so that rounding just past 1 or -1 cannot make acos return NaN.
  double uz = u.z > 1 ? 1 : (u.z < -1 ? -1 : u.z);
  p.drawable = 1;
  p.length = length;
  p.angle_deg = -std::acos(uz) * kRadToDeg;
  p.axis = {u.y, -u.x, 0};
  // Along +z or -z the axis vanishes: no turn is needed for +z, a half turn
  // about x for -z.
  if (p.axis.x == 0 && p.axis.y == 0) p.axis = {1, 0, 0};
  return p;
}

Rgb selection_colour(int highlight) { return kSelectionPalette[palette_index(highlight)]; }

bool mark_colour(int colour, Rgb *out) {
  if (colour < 0 || colour > 4) return false;
  *out = kMarkColours[colour];
  return true;
}

Rgb element_colour_of_atom(int atom) {
  const ElementEntry &e = g_elements.entries[element_of(atom)];
  return {e.red, e.green, e.blue};
}

// Space fill overrides selection: every atom then takes its element's radius.
float ball_radius(const Selection &sel, int atom, int as_selected) {
  if (g_render.space_fill == 1) return g_elements.entries[element_of(atom)].radius;
  if (as_selected || atom_selected(sel, atom)) return g_render.selected_radius;
  return g_render.atom_radius;
}

// With as_selected the ball takes the selection colour of the atom's stored highlight even when
// its mark is not set.
Rgb ball_colour(const Selection &sel, int atom, int as_selected) {
  SelectionMark mark = selection_mark(sel.atom_marks, atom);
  if (as_selected || mark.selected) return selection_colour(mark.highlight);
  return element_colour_of_atom(atom);
}

// Atom selections colour a bond only when selection_switch is 1 and the bond is two-tone, and the
// bond's own mark wins over both. Example: an unselected C-O bond splits into carbon and oxygen
// colours; a C-C bond whose ends are picks 0 and 1 (both highlight 0) is one whole green stick,
// but with pick 2 (highlight 1) at one end it splits green and red.
BondColours bond_colours(const Selection &sel, int bond, int selection_switch) {
  const Bond &b = g_model.bonds.items[bond];
  SelectionMark A = selection_mark(sel.atom_marks, b.atom_a);
  SelectionMark B = selection_mark(sel.atom_marks, b.atom_b);
  SelectionMark own = selection_mark(sel.bond_marks, bond);
  bool use_atoms = selection_switch == 1 && b.two_tone;
  bool selA = use_atoms && A.selected;
  bool selB = use_atoms && B.selected;
  BondColours c;
  if (own.selected) c.first = selection_colour(own.highlight);
  else if (selA) c.first = selection_colour(A.highlight);
  else c.first = element_colour_of_atom(b.atom_a);
  bool same_element = element_of(b.atom_a) == element_of(b.atom_b);
  // palette_index makes out-of-range highlights compare as 0, the colour they are drawn in.
  bool same_pick_colour = palette_index(A.highlight) == palette_index(B.highlight);
  bool whole = (same_element && !selA && !selB) || (selA && selB && same_pick_colour) || own.selected;
  c.split = whole ? 0 : 1;
  c.second = whole ? c.first : (selB ? selection_colour(B.highlight) : element_colour_of_atom(b.atom_b));
  return c;
}

// Segments of about 0.1, truncated, and an even count drops by one so the mark starts and ends
// with a dash. Example: length 1.25 gives 12, then 11 segments of 1.25 / 11; below 0.1 the count
// is 0, then -1, and nothing is drawn.
int dash_segments(double length) {
  int n = (int)(length / 0.1);
  if (n % 2 == 0) n = n - 1;
  return n;
}

// Only marks whose in_use is 1 count. Flag bit 2 draws all of them; flag 1 draws only marks with
// no first bond.
int mark_drawn(int slot, int mark_flag) {
  if (slot < 0 || slot >= g_model.marks.count) return 0;
  const VectorMark &m = g_model.marks.items[slot];
  if (m.in_use != 1 || mark_flag == 0) return 0;
  return (mark_flag & 2) || m.bonds[0] < 0;
}

// Kind 1 runs between two atoms; when either index is out of range both ends are the origin, a
// zero length that bond_placement reports as not drawable. Other kinds use their two stored
// points. The slot is not checked here.
void mark_ends(int slot, Vec3 *s, Vec3 *e) {
  const VectorMark &m = g_model.marks.items[slot];
  if (m.kind == 1) {
    int a = m.atoms[0], b = m.atoms[1];
    bool ok = a >= 0 && a < g_model.atoms.count && b >= 0 && b < g_model.atoms.count;
    *s = ok ? vec_widen(g_model.atoms.items[a].pos) : Vec3{0, 0, 0};
    *e = ok ? vec_widen(g_model.atoms.items[b].pos) : Vec3{0, 0, 0};
  } else {
    *s = vec_widen(m.points[0]);
    *e = vec_widen(m.points[1]);
  }
}

namespace {

// The pyramid from the eye through a rectangle of normalised device
// coordinates centred at (nx, ny) with half-sizes (hx, hy).
PickRegion pyramid(double nx, double ny, double hx, double hy, double fovy_deg, double aspect) {
  // Tangent of half the vertical field of view; dividing degrees by kRadToDeg gives radians.
  double t = std::tan(fovy_deg * 0.5 / kRadToDeg);
  // A point (x, y, z) in eye space (looking along -z) lies inside when
  // (nx - hx) A t <= x / -z <= (nx + hx) A t, and likewise for y.
  double left = (nx - hx) * aspect * t, right = (nx + hx) * aspect * t;
  double bottom = (ny - hy) * t, top = (ny + hy) * t;
  PickRegion r;
  // Stores each normal at unit length, so its dot product with an eye point is a signed distance;
  // one component is always 1 or -1, so the length is never zero.
  auto set = [&](int i, double a, double b, double c) {
    double n = std::sqrt(a * a + b * b + c * c);
    r.plane[i][0] = a / n;
    r.plane[i][1] = b / n;
    r.plane[i][2] = c / n;
  };
  set(0, 1, 0, left);     // x + z * left >= 0
  set(1, -1, 0, -right);  // -(x + z * right) >= 0
  set(2, 0, 1, bottom);
  set(3, 0, -1, -top);
  return r;
}

} // namespace

// Two normalised units span the viewport, so half the square's side is side / vw in those units.
// Example: side 5 in an 800-pixel-wide viewport gives hx = 9 / 800, a half-width of 4.5 pixels,
// 2.5 plus the 2 of widening.
PickRegion pick_region(double wx, double wy, double side, const int viewport[4], double fovy_deg,
                       double aspect) {
  // Viewport sizes of zero or less count as 1, so the divisions below stay finite.
  double vw = viewport[2] > 0 ? viewport[2] : 1;
  double vh = viewport[3] > 0 ? viewport[3] : 1;
  // Window pixels to normalised device coordinates: -1 at the viewport's left or bottom edge, +1
  // at its right or top.
  double nx = 2.0 * (wx - viewport[0]) / vw - 1.0;
  double ny = 2.0 * (wy - viewport[1]) / vh - 1.0;
  // Half the square in normalised device units, widened by two pixels so
  // that rounding in GL's clipping never loses a hit.
  return pyramid(nx, ny, (side + 4.0) / vw, (side + 4.0) / vh, fovy_deg, aspect);
}

PickRegion view_region(const int viewport[4], double fovy_deg, double aspect) {
  double vw = viewport[2] > 0 ? viewport[2] : 1;
  double vh = viewport[3] > 0 ? viewport[3] : 1;
  // Half-size 1 covers the whole viewport; 8 / vw adds four pixels on each side.
  return pyramid(0, 0, 1.0 + 8.0 / vw, 1.0 + 8.0 / vh, fovy_deg, aspect);
}

// Moves the centre to eye coordinates with the column-major modelview (translation in m[12..14])
// and rejects the sphere only when it lies farther than its radius outside one side plane; the
// planes pass through the eye, so the dot product is a signed distance. Near and far are not
// tested.
bool pick_region_meets(const PickRegion &region, const double m[16], Vec3 c, double radius) {
  double x = m[0] * c.x + m[4] * c.y + m[8] * c.z + m[12];
  double y = m[1] * c.x + m[5] * c.y + m[9] * c.z + m[13];
  double z = m[2] * c.x + m[6] * c.y + m[10] * c.z + m[14];
  // The radius grows by 0.1% plus 1e-4, so rounding cannot reject a sphere that just touches a
  // plane.
  double slack = radius * 1.001 + 1e-4;
  for (int i = 0; i < 4; i++) {
    const double *p = region.plane[i];
    if (p[0] * x + p[1] * y + p[2] * z < -slack) return false;
  }
  return true;
}
