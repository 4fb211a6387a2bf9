// Picking by rays: the grid gives exactly what testing every object gives,
// on real structures in every render mode; and the shapes each pick variant
// tests (balls, dots, sticks, thin sticks, halves, marks) answer as drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "files/document.h"
#include "files/pdb.h"
#include "model/elements.h"
#include "model/model.h"
#include "shell/dispatch.h"
#include "support/test_support.h"
#include "view/pick_ray.h"
#include "view/render.h"
#include "view/selection.h"
#include "view/view.h"

namespace {

void fresh_view() {
  ViewRecord &r = g_view.record;
  init_view_record(&r, 0, 300, 30, 30, 900, 500);
  r.viewport[0] = r.lo;
  r.viewport[1] = r.bb;
  r.viewport[2] = r.aw;
  r.viewport[3] = r.ah;
  g_view.window_w = 900;
  g_view.window_h = 500;
  fit_view();
}

class PickRayTest : public ::testing::Test {
protected:
  void SetUp() override {
    model_reset();
    elements_load();
    view_reset_state();
    g_render = RenderSettings();
    g_shell = ShellState();
    g_pick_grid = PickGrid();
    set_render_mode(RENDER_BALL_AND_STICK);
  }
};

struct Point { int x, y; };

// GLUT window position of a model point.
bool project(Vec3 p, Point *out) {
  double m[16];
  view_model_matrix(m);
  double x = m[0] * p.x + m[4] * p.y + m[8] * p.z + m[12];
  double y = m[1] * p.x + m[5] * p.y + m[9] * p.z + m[13];
  double z = m[2] * p.x + m[6] * p.y + m[10] * p.z + m[14];
  if (z >= 0) return false;
  const ViewRecord &r = g_view.record;
  double t = std::tan(kFieldOfViewRad * 0.5);
  double nx = x / -z / (r.aspect * t), ny = y / -z / t;
  double wx = r.viewport[0] + (nx + 1) * 0.5 * r.viewport[2];
  double wy = r.viewport[1] + (ny + 1) * 0.5 * r.viewport[3];
  out->x = (int)std::lround(wx);
  out->y = (int)std::lround(g_view.window_h - wy);
  return true;
}

PickResult pick_at(Point p, int whole) {
  g_view.pick.cull = whole ? 0 : 1;
  PickResult r;
  pick_ray(Selection{}, 0, p.x, p.y, &r); // nothing picked
  return r;
}

bool same(const PickResult &a, const PickResult &b) {
  return a.best == b.best && a.kind == b.kind && a.atom == b.atom && a.bond == b.bond && a.mark == b.mark;
}

std::string text(const PickResult &r) {
  return "(" + std::to_string(r.best) + "," + std::to_string(r.kind) + "," + std::to_string(r.atom) + "," +
         std::to_string(r.bond) + "," + std::to_string(r.mark) + ")";
}

Vec3 atom_pos(int i) { return vec_widen(g_model.atoms.items[i].pos); }

// Points at atoms, a quarter along bonds, along marks and at random.
std::vector<Point> probe_points(unsigned seed) {
  std::vector<Point> points;
  Point p;
  int na = g_model.atoms.count, nb = g_model.bonds.count;
  for (int k = 0; k < 150 && na > 0; k++)
    if (project(atom_pos((int)((long)k * 7919 % na)), &p)) points.push_back(p);
  for (int k = 0; k < 150 && nb > 0; k++) {
    const Bond &b = g_model.bonds.items[(long)k * 104729 % nb];
    if (project(vec_add(vec_scale(atom_pos(b.atom_a), 0.75), vec_scale(atom_pos(b.atom_b), 0.25)), &p))
      points.push_back(p);
  }
  for (int k = 0; k < g_model.marks.count; k++) {
    Vec3 s, e;
    mark_ends(k, &s, &e);
    for (double f : {0.05, 0.3, 0.5})
      if (project(vec_add(vec_scale(s, 1 - f), vec_scale(e, f)), &p)) points.push_back(p);
  }
  std::mt19937 rng(seed);
  const ViewRecord &r = g_view.record;
  for (int k = 0; k < 150; k++)
    points.push_back({r.lo + (int)(rng() % (unsigned)r.aw), r.tb + (int)(rng() % (unsigned)r.ah)});
  return points;
}

} // namespace

TEST_F(PickRayTest, GridPicksWhatEveryObjectGivesInEveryMode) {
  ASSERT_TRUE(pdb_read(fixture_path("pdb/2dsx_rubredoxin_FeCys4.pdb").c_str(), PdbReadOptions{true}, g_document).ok);
  ASSERT_GT(g_model.bonds.count, 100);
  // Marks from the first atom, one of them dashed, as picks and axes make.
  vector_add_for_bond(0, 40, 0);
  vector_add_for_bond(0, 90, 0);
  Vec3f ends[3] = {g_model.atoms.items[5].pos, g_model.atoms.items[60].pos, {0, 0, 0}};
  int atoms[3] = {-1, -1, -1}, bonds[2] = {-1, -1};
  vector_add(0, 1, 2, ends, atoms, bonds);
  g_model.atoms.items[7].hidden = 1;
  fresh_view();
  struct View { Quat rotation; float tz; };
  const View views[] = {{{0, 0, 0, 1}, 0}, {quat_trackball(0.1f, 0.2f, 0.6f, -0.3f), 0},
                        {quat_trackball(-0.4f, 0.1f, 0.2f, 0.5f), 25}};
  int compared = 0, hit = 0;
  for (int mode = 0; mode < 8; mode++)
    for (int off = 0; off < 2; off++)
      for (const View &v : views) {
        set_render_mode(mode);
        g_render.bond_pick_off = off;
        g_view.rotation = v.rotation;
        g_view.tz = v.tz;
        for (Point p : probe_points((unsigned)(mode * 7 + off))) {
          PickResult a = pick_at(p, 0), b = pick_at(p, 1);
          ASSERT_TRUE(same(a, b)) << "mode " << mode << " bonds off " << off << " at " << p.x << "," << p.y
                                  << ": grid " << text(a) << " whole " << text(b);
          compared++;
          hit += a.best >= 0;
        }
        EXPECT_EQ(g_render.mode, mode) << "the pick variant is undone";
      }
  EXPECT_GT(hit, compared / 4);
}

TEST_F(PickRayTest, ShapesOfEachPickVariant) {
  int c = potential_add(6, "C", 0), o = potential_add(8, "O", 0);
  int a0 = atom_add(c, 0, 0, 0, 1, "C0", 0);
  int a1 = atom_add(c, 1.5, 0, 0, 2, "C1", 0);
  int a2 = atom_add(o, 1.5, 1.5, 0, 3, "O2", 0);
  int b01 = bond_add(a0, a1);
  bond_add(a1, a2);
  fresh_view();
  Point p;
  Vec3 p0 = atom_pos(a0), p1 = atom_pos(a1), p2 = atom_pos(a2);
  auto at = [&](Vec3 v) {
    EXPECT_TRUE(project(v, &p));
    return pick_at(p, 0);
  };
  Vec3 quarter = vec_add(vec_scale(p0, 0.75), vec_scale(p1, 0.25));
  Vec3 three_quarters = vec_add(vec_scale(p0, 0.25), vec_scale(p1, 0.75));

  PickResult r = at(p0);
  EXPECT_EQ(r.kind, PICK_ATOM);
  EXPECT_EQ(r.best, a0);
  r = at(quarter);
  EXPECT_EQ(r.kind, PICK_BOND);
  EXPECT_EQ(r.best, b01);
  EXPECT_EQ(r.atom, -1);

  // "Select Bonds" off: the halves carry their end atoms' names.
  g_render.bond_pick_off = 1;
  r = at(quarter);
  EXPECT_EQ(r.kind, PICK_ATOM);
  EXPECT_EQ(r.best, a0);
  r = at(three_quarters);
  EXPECT_EQ(r.best, a1);
  g_render.bond_pick_off = 0;

  // Wire-frame picks thin sticks and dots.
  set_render_mode(RENDER_WIREFRAME);
  EXPECT_EQ(at(quarter).kind, PICK_BOND);
  EXPECT_EQ(at(p1).best, a1);
  // Space fill has no bonds, and balls of the element's radius.
  set_render_mode(RENDER_SPACEFILL);
  r = at(quarter);
  EXPECT_NE(r.kind, PICK_BOND);
  EXPECT_EQ(r.bond, -1);
  float o_radius = g_elements.entries[8].radius;
  ASSERT_GT(o_radius, 0.4f);
  Vec3 beside_o = vec_add(p2, {0, 0.9 * o_radius, 0});
  EXPECT_EQ(at(beside_o).best, a2);
  set_render_mode(RENDER_BALL_AND_STICK);
  EXPECT_EQ(at(beside_o).best, -1) << "a ball is 0.275 here";

  // Hidden atoms are not drawn, so not picked; a moved atom is picked where it is.
  g_model.atoms.items[a2].hidden = 1;
  EXPECT_EQ(at(p2).atom, -1);
  g_model.atoms.items[a2].hidden = 0;
  g_model.atoms.items[a2].pos = {-3, 2, 0};
  EXPECT_EQ(at({-3, 2, 0}).best, a2);
  EXPECT_EQ(at(p2).atom, -1);
}

TEST_F(PickRayTest, NearestWinsAndEachKindKeepsItsNearest) {
  int c = potential_add(6, "C", 0);
  int back = atom_add(c, 0, 0, 0, 1, "C0", 0);
  fresh_view();
  Point p;
  ASSERT_TRUE(project(atom_pos(back), &p));
  PickRay ray = pick_ray_at(p.x, p.y);
  double t_back = vec_dot(vec_sub(atom_pos(back), ray.origin), ray.dir);
  // A bond across the ray 3 Å nearer the eye, and a dashed mark nearer still.
  Vec3 cross = vec_add(ray.origin, vec_scale(ray.dir, t_back - 3));
  int e1 = atom_add(c, cross.x - 1, cross.y - 0.7, cross.z, 2, "C1", 0);
  int e2 = atom_add(c, cross.x + 1, cross.y + 0.7, cross.z, 3, "C2", 0);
  int bond = bond_add(e1, e2);
  PickResult r = pick_at(p, 0);
  EXPECT_EQ(r.kind, PICK_BOND);
  EXPECT_EQ(r.best, bond);
  EXPECT_EQ(r.atom, back) << "the nearest atom behind the bond";

  Vec3 m = vec_add(ray.origin, vec_scale(ray.dir, t_back - 5));
  // Dashed: 9 segments of about 0.1 Å, dashes at even ones, so the middle
  // is a dash; moved by one segment, a gap lies on the ray.
  Vec3f ends[3] = {vec_narrow(vec_add(m, {-0.475, 0, 0})), vec_narrow(vec_add(m, {0.475, 0, 0})), {0, 0, 0}};
  int none3[3] = {-1, -1, -1}, none2[2] = {-1, -1};
  int mark = vector_add(0, 1, 1, ends, none3, none2);
  ASSERT_EQ(dash_segments(0.95), 9);
  g_model.marks.items[mark].points[0].x += 0.105f;
  g_model.marks.items[mark].points[1].x += 0.105f;
  r = pick_at(p, 0);
  EXPECT_EQ(r.kind, PICK_BOND) << "through a gap";
  EXPECT_EQ(r.mark, -1);
  g_model.marks.items[mark].points[0] = ends[0];
  g_model.marks.items[mark].points[1] = ends[1];
  r = pick_at(p, 0);
  EXPECT_EQ(r.kind, PICK_MARK);
  EXPECT_EQ(r.best, mark);
  EXPECT_EQ(r.bond, bond);
  // Space fill draws no marks.
  set_render_mode(RENDER_SPACEFILL);
  EXPECT_EQ(pick_at(p, 0).mark, -1);
  set_render_mode(RENDER_BALL_AND_STICK);

  // Zoomed so far in that the atoms lie nearer than the near plane: nothing.
  g_view.tz = (float)(kEyeDistance - g_view.z0 - 1.0);
  EXPECT_EQ(pick_at(p, 0).best, -1);
  EXPECT_EQ(pick_at(p, 1).best, -1);
}

TEST_F(PickRayTest, EmptyModelAndFarOutlierStayCheap) {
  fresh_view();
  EXPECT_EQ(pick_at({450, 250}, 0).best, -1);
  int c = potential_add(6, "C", 0);
  atom_add(c, 0, 0, 0, 1, "C0", 0);
  fresh_view();
  atom_add(c, 1e7, -1e7, 1e7, 2, "far", 0);
  atom_add(c, NAN, 0, 0, 3, "nan", 0);
  Point p;
  ASSERT_TRUE(project({0, 0, 0}, &p));
  EXPECT_EQ(pick_at(p, 0).best, 0);
  EXPECT_LT(pick_grid_memory(), (size_t)1 << 20) << "an outlier widens the cells, not the grid";
}
