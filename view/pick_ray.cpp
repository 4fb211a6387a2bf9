/*
 * Finds what lies under a screen point by casting a ray from the eye and testing it against the
 * balls, sticks, half-bonds and marks of the current draw plan. pick_ray_at rebuilds the
 * model-view transform and inverts it to get the ray in model space. pick_ray_cast then tests
 * either every bond and atom, or only those listed in the grid cells the ray crosses, and always
 * every mark. The grid keeps its own snapshot of positions, hidden flags and bond ends, and it is
 * rebuilt when grid_stale sees that they or the table sizes differ, or that a larger radius is
 * needed. Hits are kept as the nearest overall and the nearest of each kind, with equal depths
 * settled by draw order.
 */
#include "view/pick_ray.h"

#include <algorithm>
#include <cmath>

#include "model/elements.h"
#include "model/model.h"
#include "view/selection.h"
#include "view/render.h"

PickGrid g_pick_grid;

namespace {

// ---- matrices (column-major 4x4, as GL keeps them) ----

void mat_mul(const double a[16], const double b[16], double out[16]) {
  // Products go into a temporary first, so out may be the same array as a or b; view_model_matrix
  // relies on this.
  double r[16];
  for (int c = 0; c < 4; c++)
    for (int row = 0; row < 4; row++) {
      double s = 0;
      for (int k = 0; k < 4; k++) s += a[k * 4 + row] * b[c * 4 + k];
      r[c * 4 + row] = s;
    }
  for (int k = 0; k < 16; k++) out[k] = r[k];
}

void translation(double x, double y, double z, double m[16]) {
  // Indices 0, 5, 10 and 15 form the diagonal, giving the identity; the offset then goes into
  // elements 12 to 14, the fourth column.
  for (int k = 0; k < 16; k++) m[k] = (k % 5 == 0) ? 1 : 0;
  m[12] = x;
  m[13] = y;
  m[14] = z;
}

// The camera: eye on +z looking at a point left of the origin, y up.
void look_at(double m[16]) {
  Vec3 eye = {0, 0, kEyeDistance}, centre = {-1.5, 0, 0}, up = {0, 1, 0};
  // f points from the eye to the centre, s to the right, and u is up made orthogonal to both. The
  // rotation has s, u and -f as its rows, stored column-major, and the eye is moved to the origin
  // before it is applied.
  Vec3 f = vec_normalize(vec_sub(centre, eye));
  Vec3 s = vec_normalize(vec_cross(f, up));
  Vec3 u = vec_cross(s, f);
  double rot[16] = {s.x, u.x, -f.x, 0, s.y, u.y, -f.y, 0, s.z, u.z, -f.z, 0, 0, 0, 0, 1};
  double shift[16];
  translation(-eye.x, -eye.y, -eye.z, shift);
  mat_mul(rot, shift, m);
}

// Point transformed by the inverse of an affine column-major matrix.
Vec3 affine_inverse_apply(const double m[16], Vec3 p) {
  // Inverts only the upper 3x3 block, by its adjugate over the determinant, after removing the
  // translation. A singular or non-finite block maps every point to the origin.
  double a = m[0], b = m[4], c = m[8], d = m[1], e = m[5], f = m[9], g = m[2], h = m[6], i = m[10];
  double det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
  if (det == 0 || !std::isfinite(det)) return {0, 0, 0};
  double x = p.x - m[12], y = p.y - m[13], z = p.z - m[14];
  double inv = 1.0 / det;
  return {((e * i - f * h) * x - (b * i - c * h) * y + (b * f - c * e) * z) * inv,
          (-(d * i - f * g) * x + (a * i - c * g) * y - (a * f - c * d) * z) * inv,
          ((d * h - e * g) * x - (a * h - b * g) * y + (a * e - b * d) * z) * inv};
}

// ---- shapes ----

Vec3 atom_at(int i) { return vec_widen(g_model.atoms.items[i].pos); }

// Front hit of a sphere: the entry point, when it lies within the ray's range.
bool hit_sphere(const PickRay &ray, Vec3 c, double r, double *t) {
  // Assumes a unit direction. b is the distance along the ray to the point nearest the centre, q
  // runs from that point to the centre, and h2 is half the chord squared. The entry is at b -
  // sqrt(h2): a centre 10 along the ray with radius 1 is hit at t = 9. An entry before t_min is a
  // miss, and the exit is never tried.
  Vec3 oc = vec_sub(c, ray.origin);
  double b = vec_dot(oc, ray.dir);
  Vec3 q = vec_sub(oc, vec_scale(ray.dir, b));
  double h2 = r * r - vec_dot(q, q);
  // Written as a negation so that a NaN also counts as a miss.
  if (!(h2 >= 0)) return false;
  double t1 = b - std::sqrt(h2);
  if (t1 < ray.t_min || t1 > ray.t_max) return false;
  *t = t1;
  return true;
}

// A tube without caps from a to b. Its outside counts where the ray enters
// it; an open (two-sided) tube also counts where the ray leaves.
bool hit_tube(const PickRay &ray, Vec3 a, Vec3 b, double r, bool open, double *t) {
  Vec3 axis = vec_sub(b, a);
  double length = std::sqrt(vec_dot(axis, axis));
  if (!(length > 0) || !std::isfinite(length)) return false;
  Vec3 u = vec_scale(axis, 1.0 / length);
  Vec3 mid = vec_scale(vec_add(a, b), 0.5);
  // Work from the ray's point nearest the middle: small numbers, no loss.
  double t0 = vec_dot(vec_sub(mid, ray.origin), ray.dir);
  Vec3 w = vec_sub(vec_add(ray.origin, vec_scale(ray.dir, t0)), mid);
  double du = vec_dot(ray.dir, u), wu = vec_dot(w, u);
  // dp and wp are the direction and the offset with their parts along the axis removed. Solving
  // |wp + s·dp|² = r² finds where the ray meets the infinite cylinder, with s measured from t0.
  Vec3 dp = vec_sub(ray.dir, vec_scale(u, du));
  Vec3 wp = vec_sub(w, vec_scale(u, wu));
  double A = vec_dot(dp, dp);
  // A ray nearly parallel to the axis never crosses the side wall, so it is a miss.
  if (A < 1e-14) return false;
  double B = vec_dot(wp, dp), C = vec_dot(wp, wp) - r * r;
  double disc = B * B - A * C;
  if (!(disc >= 0)) return false;
  double sq = std::sqrt(disc);
  double roots[2] = {(-B - sq) / A, (-B + sq) / A};
  // The smaller root is where the ray enters; an open tube also tries the larger root, its exit. A
  // root counts only if its point along the axis, h from the middle, lies within half the length
  // and its t lies within the ray's range.
  for (int k = 0; k < (open ? 2 : 1); k++) {
    double s = roots[k];
    double h = wu + s * du;
    double tt = t0 + s;
    if (h < -0.5 * length || h > 0.5 * length || tt < ray.t_min || tt > ray.t_max) continue;
    *t = tt;
    return true;
  }
  return false;
}

// ---- the nearest hits ----

struct Hits {
  // Slots are indexed by pick kind; the any_ fields hold the nearest hit of every kind together.
  bool have[4] = {false, false, false, false};
  double t[4] = {0, 0, 0, 0};
  long order[4] = {0, 0, 0, 0};
  int index[4] = {-1, -1, -1, -1};
  bool have_any = false;
  double any_t = 0;
  long any_order = 0;
  int any_kind = 0, any_index = -1;
};

// Objects are ordered as a traversal draws them: bonds, atoms, marks. A tie
// in depth goes to the one drawn first, as with a selection buffer.
long draw_order(int phase, int index, int part) { return ((long)phase << 40) + ((long)index << 8) + part; }

// Draw order puts the phase above bit 40 and the index above bit 8. The second half of bond 3 gets
// 3·256 + 1 = 769, while every atom starts at 2^40, so at equal depth bonds come before atoms and
// atoms before marks.
void note_hit(Hits &h, int kind, int index, double t, long order) {
  // A hit replaces the stored one when none is stored yet, when it is nearer, or, at equal depth,
  // when its draw order is lower.
  auto better = [&](bool have, double bt, long bo) { return !have || t < bt || (t == bt && order < bo); };
  if (better(h.have_any, h.any_t, h.any_order)) {
    h.have_any = true;
    h.any_t = t;
    h.any_order = order;
    h.any_kind = kind;
    h.any_index = index;
  }
  // The same hit is weighed again within its own kind, so an atom behind a bond is still reported
  // as the nearest atom.
  if (better(h.have[kind], h.t[kind], h.order[kind])) {
    h.have[kind] = true;
    h.t[kind] = t;
    h.order[kind] = order;
    h.index[kind] = index;
  }
}

struct CastContext {
  const Selection *sel; // what the selected-balls modes draw
  const PickRay *ray;
  DrawPlan plan;
  Hits hits;
};

void cast_bond(CastContext &c, int b) {
  const Bond &bond = g_model.bonds.items[b];
  if (bond.hidden) return;
  Vec3 s = atom_at(bond.atom_a), e = atom_at(bond.atom_b);
  double t;
  switch (c.plan.bonds) {
  case BONDS_STICKS:
  case BONDS_THIN_STICKS: {
    // Sticks use the configured bond radius and thin sticks a fixed one. Without bond names a
    // stick still records a hit, with index -1, so it can win the overall result and hide what
    // lies behind it, but it never becomes a bond pick.
    double r = c.plan.bonds == BONDS_THIN_STICKS ? kThinRadius : g_render.bond_radius;
    int kind = c.plan.bond_names ? PICK_BOND : PICK_NONE;
    if (hit_tube(*c.ray, s, e, r, false, &t)) note_hit(c.hits, kind, kind ? b : -1, t, draw_order(0, b, 0));
    break;
  }
  case BONDS_HALVES:
  case BONDS_THIN_HALVES: {
    double r = c.plan.bonds == BONDS_THIN_HALVES ? kThinRadius : g_render.bond_radius;
    // In halves modes each half is its own tube and picks the atom at its end: a hit on the half
    // from s to the middle reports atom_a.
    if (!bond_placement(s, e).drawable) return;
    Vec3 mid = vec_scale(vec_add(s, e), 0.5);
    if (hit_tube(*c.ray, s, mid, r, false, &t)) note_hit(c.hits, PICK_ATOM, bond.atom_a, t, draw_order(0, b, 0));
    if (hit_tube(*c.ray, mid, e, r, false, &t)) note_hit(c.hits, PICK_ATOM, bond.atom_b, t, draw_order(0, b, 1));
    break;
  }
  default: break; // no bonds, or wire lines (never in a pick pass)
  }
}

void cast_atom(CastContext &c, int i) {
  const Atom &a = g_model.atoms.items[i];
  if (a.hidden) return;
  double r;
  // Dots use one fixed radius; in the selected-balls modes an unselected atom is not a target.
  if (c.plan.atoms == ATOMS_DOTS) r = kDotRadius;
  else if (c.plan.atoms == ATOMS_SELECTED_BALLS && !atom_selected(*c.sel, i)) return;
  else r = ball_radius(*c.sel, i, 0);
  double t;
  if (hit_sphere(*c.ray, atom_at(i), r, &t)) note_hit(c.hits, PICK_ATOM, i, t, draw_order(1, i, 0));
}

void cast_marks(CastContext &c) {
  if (!c.plan.mark_flag) return;
  for (int k = 0; k < g_model.marks.count; k++) {
    if (!mark_drawn(k, c.plan.mark_flag)) continue;
    Vec3 s, e;
    mark_ends(k, &s, &e);
    BondPlacement p = bond_placement(s, e);
    if (!p.drawable) continue;
    double r = g_render.bond_radius, t;
    // Dashes follow the same split as the drawing, with every even segment of n tested as an open
    // tube. The guard keeps step finite when n is 0, and then the loop does not run.
    if (g_model.marks.items[k].style == 1) {
      int n = dash_segments(p.length);
      Vec3 step = vec_scale(vec_sub(e, s), 1.0 / (n > 0 ? n : 1));
      for (int j = 0; j < n; j += 2) {
        Vec3 a = vec_add(s, vec_scale(step, j)), b = vec_add(s, vec_scale(step, j + 1));
        if (hit_tube(*c.ray, a, b, r, true, &t)) note_hit(c.hits, PICK_MARK, k, t, draw_order(2, k, 0));
      }
    } else if (hit_tube(*c.ray, s, e, r, false, &t)) {
      note_hit(c.hits, PICK_MARK, k, t, draw_order(2, k, 0));
    }
  }
}

// ---- the grid ----

// The largest radius any mode may give an atom or a bond.
double radius_needed() {
  // Never below 0.3, and it covers the render radii and the radius of each element a potential
  // names; element numbers outside the table are ignored.
  double r = std::max({0.3, (double)g_render.atom_radius, (double)g_render.selected_radius,
                       (double)g_render.bond_radius});
  for (int p = 0; p < g_model.potentials.count; p++) {
    int z = g_model.potentials.items[p].element;
    if (z >= 0 && z < kElementCount) r = std::max(r, (double)g_elements.entries[z].radius);
  }
  return r;
}

bool finite(Vec3f p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

int cell_of(const PickGrid &g, int axis, double v) {
  // Positions before the grid, and NaN, fall into cell 0 and those past it into the last cell, so
  // every lookup stays inside the grid.
  double c = std::floor((v - g.origin[axis]) / g.cell);
  if (!(c >= 0)) return 0;
  if (c >= g.dims[axis]) return g.dims[axis] - 1;
  return (int)c;
}

// z varies fastest, then y, then x.
int cell_index(const PickGrid &g, int x, int y, int z) { return (x * g.dims[1] + y) * g.dims[2] + z; }

struct Box { double lo[3], hi[3]; };

// Boxes of the objects the grid lists; false for those it leaves out.
bool atom_box(int i, double pad, Box *box) {
  const Atom &a = g_model.atoms.items[i];
  // Hidden atoms and atoms with a non-finite coordinate are not listed, so the grid path never
  // tests them.
  if (a.hidden || !finite(a.pos)) return false;
  double p[3] = {a.pos.x, a.pos.y, a.pos.z};
  for (int k = 0; k < 3; k++) {
    box->lo[k] = p[k] - pad;
    box->hi[k] = p[k] + pad;
  }
  return true;
}

bool bond_box(int b, double pad, Box *box) {
  const Bond &bond = g_model.bonds.items[b];
  if (bond.hidden) return false;
  // The box spans both end atoms plus the pad, whether or not those atoms are hidden.
  Vec3f s = g_model.atoms.items[bond.atom_a].pos, e = g_model.atoms.items[bond.atom_b].pos;
  if (!finite(s) || !finite(e)) return false;
  double ps[3] = {s.x, s.y, s.z}, pe[3] = {e.x, e.y, e.z};
  for (int k = 0; k < 3; k++) {
    box->lo[k] = std::min(ps[k], pe[k]) - pad;
    box->hi[k] = std::max(ps[k], pe[k]) + pad;
  }
  return true;
}

void grid_build(PickGrid &g) {
  int na = g_model.atoms.count, nb = g_model.bonds.count;
  // The pad is the largest radius any shape may have, so every ball or tube lies inside its padded
  // box and is listed in every cell it reaches.
  g.pad = radius_needed();
  g.atom_pos.resize(na);
  g.atom_hidden.resize(na);
  g.bond_ends.resize((size_t)nb * 3);
  double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  bool any = false;
  for (int i = 0; i < na; i++) {
    const Atom &a = g_model.atoms.items[i];
    g.atom_pos[i] = a.pos;
    g.atom_hidden[i] = (unsigned char)(a.hidden ? 1 : 0);
    if (a.hidden || !finite(a.pos)) continue;
    double p[3] = {a.pos.x, a.pos.y, a.pos.z};
    for (int k = 0; k < 3; k++) {
      // Bounds come from visible, finite atoms and then from bonds; with neither, lo and hi stay 0
      // and the grid sits around the origin.
      if (!any || p[k] < lo[k]) lo[k] = p[k];
      if (!any || p[k] > hi[k]) hi[k] = p[k];
    }
    any = true;
  }
  for (int b = 0; b < nb; b++) {
    const Bond &bond = g_model.bonds.items[b];
    g.bond_ends[(size_t)b * 3] = bond.atom_a;
    g.bond_ends[(size_t)b * 3 + 1] = bond.atom_b;
    g.bond_ends[(size_t)b * 3 + 2] = bond.hidden;
  }
  // A bond may join a hidden atom, which the bounds above leave out.
  Box box;
  for (int b = 0; b < nb; b++) {
    if (!bond_box(b, 0, &box)) continue;
    for (int k = 0; k < 3; k++) {
      if (!any || box.lo[k] < lo[k]) lo[k] = box.lo[k];
      if (!any || box.hi[k] > hi[k]) hi[k] = box.hi[k];
    }
    any = true;
  }
  long objects = (long)na + nb;
  double extent[3];
  for (int k = 0; k < 3; k++) {
    g.origin[k] = lo[k] - g.pad;
    extent[k] = (hi[k] - lo[k]) + 2 * g.pad;
  }
  // About two objects per cell; at most four cells per object (far
  // outliers make the cells larger, never the grid).
  double volume = extent[0] * extent[1] * extent[2];
  // Aims at about two objects per cell. With 1000 objects and a padded extent of 20 on each side,
  // the cube root of 8000 / 1000 · 2 = 16 is about 2.52, giving 8 cells per side and 512 in all. A
  // cell is never smaller than 0.5.
  g.cell = std::max(0.5, std::cbrt(volume / (double)std::max(objects, 1L) * 2.0));
  // While the count exceeds 4 · objects + 4096 cells, the cell grows by a quarter; a non-finite
  // cell ends the loop.
  double cap = 4.0 * (double)objects + 4096.0;
  for (;;) {
    double cells = 1;
    for (int k = 0; k < 3; k++) cells *= std::max(1.0, std::ceil(extent[k] / g.cell));
    if (cells <= cap || !std::isfinite(g.cell)) break;
    g.cell *= 1.25;
  }
  for (int k = 0; k < 3; k++) g.dims[k] = (int)std::max(1.0, std::ceil(extent[k] / g.cell));
  size_t cells = (size_t)g.dims[0] * g.dims[1] * g.dims[2];

  // Counting sort of (cell, object) pairs by cell.
  g.start.assign(cells + 1, 0);
  // Visits every cell the box overlaps; cell_of clamps corners that lie outside the grid.
  auto each_cell = [&](const Box &bx, auto fn) {
    int c0[3], c1[3];
    for (int k = 0; k < 3; k++) {
      c0[k] = cell_of(g, k, bx.lo[k]);
      c1[k] = cell_of(g, k, bx.hi[k]);
    }
    for (int x = c0[0]; x <= c1[0]; x++)
      for (int y = c0[1]; y <= c1[1]; y++)
        for (int z = c0[2]; z <= c1[2]; z++) fn(cell_index(g, x, y, z));
  };
  // Both passes walk the same objects. The first counts entries per cell into start[c + 1]; the
  // second turns those counts into offsets and writes ids through per-cell cursors. Ids below na
  // are atoms, and na + b is bond b.
  for (int pass = 0; pass < 2; pass++) {
    std::vector<int> fill;
    if (pass == 1) {
      for (size_t c = 1; c <= cells; c++) g.start[c] += g.start[c - 1];
      g.items.assign((size_t)g.start[cells], 0);
      fill.assign(g.start.begin(), g.start.end() - 1);
    }
    auto add = [&](int id) {
      return [&, id](int c) {
        if (pass == 0) g.start[(size_t)c + 1]++;
        else g.items[(size_t)fill[c]++] = id;
      };
    };
    for (int i = 0; i < na; i++)
      if (atom_box(i, g.pad, &box)) each_cell(box, add(i));
    for (int b = 0; b < nb; b++)
      if (bond_box(b, g.pad, &box)) each_cell(box, add(na + b));
  }
  // One stamp per object lets a cast skip an object it already tested in an earlier cell.
  g.stamp.assign((size_t)objects, 0);
  g.stamp_now = 0;
  g.built = 1;
}

bool grid_stale(const PickGrid &g) {
  int na = g_model.atoms.count, nb = g_model.bonds.count;
  // A different table size means the snapshots no longer line up with the model.
  if (!g.built || (int)g.atom_pos.size() != na || (int)g.bond_ends.size() != 3 * nb) return true;
  // Only a larger needed radius forces a rebuild; with a smaller one the boxes are merely looser
  // and still contain every shape.
  if (radius_needed() > g.pad) return true;
  for (int i = 0; i < na; i++) {
    const Atom &a = g_model.atoms.items[i];
    const Vec3f &p = g.atom_pos[i];
    // Positions are compared exactly, so any move rebuilds the grid.
    if (a.pos.x != p.x || a.pos.y != p.y || a.pos.z != p.z || (a.hidden ? 1 : 0) != g.atom_hidden[i]) {
      // NaN never equals itself: compare the bits before calling it a change.
      if (!finite(a.pos) && !finite(p) && (a.hidden ? 1 : 0) == g.atom_hidden[i]) continue;
      return true;
    }
  }
  const int *e = g.bond_ends.data();
  for (int b = 0; b < nb; b++, e += 3) {
    const Bond &bond = g_model.bonds.items[b];
    if (bond.atom_a != e[0] || bond.atom_b != e[1] || bond.hidden != e[2]) return true;
  }
  return false;
}

void cast_grid(CastContext &c, PickGrid &g) {
  const PickRay &ray = *c.ray;
  int na = g_model.atoms.count;
  // Each cast takes a new stamp value; when the counter wraps to 0 every stamp is cleared, so an
  // old stamp cannot match.
  if (++g.stamp_now == 0) {
    std::fill(g.stamp.begin(), g.stamp.end(), 0u);
    g.stamp_now = 1;
  }
  // The ray's part inside the grid's box.
  double o[3] = {ray.origin.x, ray.origin.y, ray.origin.z}, d[3] = {ray.dir.x, ray.dir.y, ray.dir.z};
  double t0 = ray.t_min, t1 = ray.t_max;
  // Slab test: the ray's range is cut to where it lies between each pair of grid faces, and a ray
  // parallel to an axis that starts outside that slab misses the grid.
  for (int k = 0; k < 3; k++) {
    double lo = g.origin[k], hi = g.origin[k] + g.dims[k] * g.cell;
    if (d[k] == 0) {
      if (o[k] < lo || o[k] > hi) return;
      continue;
    }
    double a = (lo - o[k]) / d[k], b = (hi - o[k]) / d[k];
    if (a > b) std::swap(a, b);
    t0 = std::max(t0, a);
    t1 = std::min(t1, b);
  }
  // Also rejects a NaN span.
  if (!(t0 <= t1)) return;
  // March the cells the ray crosses (each step enters the next cell along
  // the axis whose boundary comes first).
  int cell[3], step[3];
  double next[3], delta[3];
  for (int k = 0; k < 3; k++) {
    // The march starts in the cell of the entry point. next is the t at which the ray crosses the
    // next boundary on each axis and delta the t between boundaries, both infinite on an axis the
    // ray does not move along.
    cell[k] = cell_of(g, k, o[k] + d[k] * t0);
    if (d[k] > 0) {
      step[k] = 1;
      next[k] = (g.origin[k] + (cell[k] + 1) * g.cell - o[k]) / d[k];
      delta[k] = g.cell / d[k];
    } else if (d[k] < 0) {
      step[k] = -1;
      next[k] = (g.origin[k] + cell[k] * g.cell - o[k]) / d[k];
      delta[k] = -g.cell / d[k];
    } else {
      step[k] = 0;
      next[k] = INFINITY;
      delta[k] = INFINITY;
    }
  }
  // The march goes on to t1 or the grid's edge and does not stop at the first hit; note_hit keeps
  // the nearest.
  for (;;) {
    int c0 = cell_index(g, cell[0], cell[1], cell[2]);
    for (int at = g.start[c0]; at < g.start[(size_t)c0 + 1]; at++) {
      int id = g.items[at];
      if (g.stamp[id] == g.stamp_now) continue;
      g.stamp[id] = g.stamp_now;
      if (id < na) cast_atom(c, id);
      else cast_bond(c, id - na);
    }
    // Steps along the axis whose boundary comes first; on a tie the later axis is chosen.
    int k = next[0] < next[1] ? (next[0] < next[2] ? 0 : 2) : (next[1] < next[2] ? 1 : 2);
    if (next[k] > t1) break;
    cell[k] += step[k];
    if (cell[k] < 0 || cell[k] >= g.dims[k]) break;
    next[k] += delta[k];
  }
}

} // namespace

// The product is camera, shift by z0, pan, then rotation, so a model point is rotated first. Each
// mat_mul reads m while writing it, which the temporary in mat_mul allows.
void view_model_matrix(double m[16]) {
  double camera[16], shift[16], rotation[16];
  look_at(camera);
  translation(0, 0, g_view.z0, shift);
  mat_mul(camera, shift, m);
  translation(g_view.tx, g_view.ty, g_view.tz, shift);
  mat_mul(m, shift, m);
  ViewMatrix r = quat_to_matrix(g_view.rotation);
  for (int c = 0; c < 4; c++)
    for (int row = 0; row < 4; row++) rotation[c * 4 + row] = r.m[c][row];
  mat_mul(m, rotation, m);
}

PickRay pick_ray_at(double x, double y) {
  const ViewRecord &r = g_view.record;
  // A zero or negative viewport size is taken as 1, so the division below stays finite.
  double vw = r.viewport[2] > 0 ? r.viewport[2] : 1, vh = r.viewport[3] > 0 ? r.viewport[3] : 1;
  // Window y grows downward and GL's grows upward, so y is flipped against the window height
  // before being mapped to -1..1 across the viewport.
  double wx = x, wy = g_view.window_h - y;
  double nx = 2.0 * (wx - r.viewport[0]) / vw - 1.0;
  double ny = 2.0 * (wy - r.viewport[1]) / vh - 1.0;
  double t = std::tan(kFieldOfViewRad * 0.5);
  // Scaling by the tangent of half the field of view, and by the aspect, gives the eye-space
  // direction through the pixel at depth 1: the viewport centre maps to (0, 0, -1).
  Vec3 d = {nx * r.aspect * t, ny * t, -1.0}; // eye space, at depth 1
  double m[16];
  view_model_matrix(m);
  // Eye, near point and far point are taken back to model space. All three lie on one line, so
  // t_min and t_max are their distances from the eye along the unit direction.
  Vec3 eye = affine_inverse_apply(m, {0, 0, 0});
  Vec3 near_point = affine_inverse_apply(m, vec_scale(d, kNearPlane));
  Vec3 far_point = affine_inverse_apply(m, vec_scale(d, g_view.z_far));
  PickRay ray;
  ray.origin = eye;
  Vec3 to_near = vec_sub(near_point, eye);
  ray.t_min = vec_length(to_near);
  ray.t_max = vec_length(vec_sub(far_point, eye));
  // Falls back to looking down -z when the near point coincides with the eye.
  ray.dir = ray.t_min > 0 ? vec_scale(to_near, 1.0 / ray.t_min) : Vec3{0, 0, -1};
  return ray;
}

int pick_ray_cast(const Selection &sel, const PickRay &ray, int whole, int kind_wanted, PickResult *result) {
  CastContext c;
  c.sel = &sel;
  c.ray = &ray;
  c.plan = draw_plan(g_render.mode);
  // whole tests every bond and every atom; otherwise the grid is brought up to date and only
  // objects in the crossed cells are tried. Call order does not matter, because draw_order settles
  // ties.
  if (whole) {
    for (int b = 0; b < g_model.bonds.count; b++) cast_bond(c, b);
    for (int i = 0; i < g_model.atoms.count; i++) cast_atom(c, i);
  } else {
    pick_grid_update();
    cast_grid(c, g_pick_grid);
  }
  // Marks are not in the grid and are always tested in full.
  cast_marks(c);
  const Hits &h = c.hits;
  PickResult r = {h.any_index, h.any_kind, h.any_index, h.index[PICK_ATOM], h.index[PICK_BOND], h.index[PICK_MARK]};
  if (result) *result = r;
  // The result is filled before kind_wanted is checked. 0 asks for the nearest hit of any kind,
  // and 1 to 3 for the nearest of that kind.
  if (kind_wanted < 0 || kind_wanted > 3) return -1;
  return kind_wanted == 0 ? h.any_index : h.index[kind_wanted];
}

int pick_ray(const Selection &sel, int kind_wanted, int x, int y, PickResult *result) {
  // A rejected kind_wanted leaves the result reading as no hit.
  if (result) *result = {-1, 0, -1, -1, -1, -1};
  if (kind_wanted < 0 || kind_wanted > 3) return -1;
  // The cast runs between pick_render_mode(1) and pick_render_mode(0), with name ranges set for
  // the current mode and table sizes.
  pick_render_mode(1);
  g_pick_names = pick_name_ranges(g_render.mode, g_model.bonds.count, g_model.atoms.count, g_model.marks.count);
  // With culling on, the grid is used; with it off, every object is tested.
  int found = pick_ray_cast(sel, pick_ray_at(x, y), g_view.pick.cull ? 0 : 1, kind_wanted, result);
  pick_render_mode(0);
  return found;
}

void pick_grid_update() {
  if (grid_stale(g_pick_grid)) grid_build(g_pick_grid);
}

size_t pick_grid_memory() {
  const PickGrid &g = g_pick_grid;
  // Counts reserved capacity; each hidden flag takes one byte.
  return g.start.capacity() * sizeof(int) + g.items.capacity() * sizeof(int) +
         g.atom_pos.capacity() * sizeof(Vec3f) + g.atom_hidden.capacity() + g.bond_ends.capacity() * sizeof(int) +
         g.stamp.capacity() * sizeof(unsigned);
}
