// The structure view without a window: layout, render settings and plans,
// bond placement and colours, dashes, pick classification and culling,
// camera arithmetic, mouse-button rules, the selection and listing marks.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "edit/editor.h"
#include "model/elements.h"
#include "model/model.h"
#include "shell/dispatch.h"
#include "shell/column_drag.h"
#include "shell/page_view.h"
#include "text/font_metrics.h"
#include "text/page.h"
#include "text/status.h"
#include "view/render.h"
#include "view/selection.h"
#include "view/view.h"
#include "edit/report.h"

#include "shell/dispatch.h"

namespace {

// Exercises the structure view's logic without a window: layout arithmetic, render-mode tables,
// pick-name ranges and hit classification, bond and mark drawing decisions, camera fitting and
// dragging, mouse-button rules, and the selection with its colours, marks and listing highlights.
// Every test starts from fresh_state, which resets the globals the view reads, so the tests do not
// depend on their order. Small models are built with potential_add, atom_add and bond_add, and
// results are read back through g_model, g_render, g_view, g_editor, g_status and g_pages. A local
// Rodrigues rotation checks the axis and angle that bond placement produces.
std::string status_text(int n) { return std::string(g_status.lines[n].text, g_status.lines[n].length); }

// Clears pages 0–2 and every status line as well as the model, view, render, shell and editor
// state. It then lays out the view record with the same arguments as the layout test, whose first
// case shows they give a 300-pixel column and a 600×440 drawing area.
void fresh_state() {
  model_reset();
  elements_load();
  view_reset_state();
  g_render = RenderSettings();
  g_shell = ShellState();
  g_editor = Editor{};
  for (int p = 0; p < 3; p++) page_free(p);
  for (int n = 0; n < kStatusCount; n++) status_clear(n);
  init_view_record(&g_view.record, 0, 300, 30, 30, 900, 500);
}

class ViewTest : public ::testing::Test {
protected:
  void SetUp() override { fresh_state(); }
};

// Carbon chain with an oxygen: C0 - C1 - O2, and C3 unbonded.
struct SmallModel {
  // Potential indices for carbon and oxygen.
  int c, o;
  // Atom indices as returned by atom_add.
  int atoms[4];
  // Bond indices as returned by bond_add.
  int bond_cc, bond_co;
};

SmallModel small_model() {
  SmallModel m;
  m.c = potential_add(6, "C", 0);
  m.o = potential_add(8, "O", 0);
  m.atoms[0] = atom_add(m.c, 0, 0, 0, 1, "C0", 0);
  m.atoms[1] = atom_add(m.c, 1.5, 0, 0, 2, "C1", 0);
  m.atoms[2] = atom_add(m.o, 1.5, 1.2, 0, 3, "O2", 0);
  m.atoms[3] = atom_add(m.c, -2, 0, 0, 4, "C3", 0);
  m.bond_cc = bond_add(m.atoms[0], m.atoms[1]);
  m.bond_co = bond_add(m.atoms[1], m.atoms[2]);
  return m;
}

bool same_colour(Rgb a, Rgb b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// Rodrigues rotation of v about unit axis k by angle (degrees) with GL's
// right-hand sense.
Vec3 rotate(Vec3 v, Vec3 axis, double angle_deg) {
  // The angle arrives in degrees and is divided by kRadToDeg, matching the degrees that
  // bond_placement returns.
  Vec3 k = vec_normalize(axis);
  double a = angle_deg / kRadToDeg;
  Vec3 kxv = vec_cross(k, v);
  double kv = vec_dot(k, v);
  return vec_add(vec_add(vec_scale(v, std::cos(a)), vec_scale(kxv, std::sin(a))),
                 vec_scale(k, kv * (1 - std::cos(a))));
}

} // namespace

TEST_F(ViewTest, LayoutKeepsDrawingAreaAtLeastOnePixel) {
  // As the cases show, ah is the height minus 60 and aw is the width minus the column. The column
  // shrinks to keep aw at 6 where it can but never drops below 6 pixels itself. The right panel
  // width sw is cut to the column minus 6 (94 − 6 = 88) when it no longer fits, and at worst the
  // area is 1×1.
  struct Case { int w, h, sw, cw, aw, ah, sw_after; };
  const Case cases[] = {
      {900, 500, 0, 300, 600, 440, 0},
      {900, 500, 150, 300, 600, 440, 150},
      {303, 500, 150, 297, 6, 440, 150},   // column squeezed to leave 6 pixels
      {100, 500, 150, 94, 6, 440, 88},     // right panel follows the column
      {5, 40, 0, 6, 1, 1, 0},              // smaller than the margins
      {1, 1, 0, 6, 1, 1, 0},
  };
  for (const Case &c : cases) {
    ViewRecord r;
    init_view_record(&r, 0, 300, 30, 30, 900, 500);
    r.sw = c.sw;
    layout_view_record(&r, c.w, c.h);
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_EQ(r.cw, c.cw);
    EXPECT_EQ(r.aw, c.aw);
    EXPECT_EQ(r.ah, c.ah);
    EXPECT_EQ(r.sw, c.sw_after);
    EXPECT_TRUE(std::isfinite(r.aspect) && r.aspect > 0);
  }
  // A new record starts with background 0, no display lists built and a cursor of −1.
  ViewRecord r;
  init_view_record(&r, 0, 300, 30, 30, 900, 500);
  EXPECT_EQ(r.background, 0);
  EXPECT_EQ(r.lists_built, 0);
  EXPECT_EQ(r.cursor, -1);
}

TEST_F(ViewTest, RenderModeRowsKeepWhatTheyLeaveUnchanged) {
  // Each mode sets a row of settings and leaves fields outside that row as they were, so results
  // depend on the previous mode. Wire-frame keeps the thin-stick atom radius, and ball-and-stick
  // keeps the bold wire-frame line width of 2.
  set_render_mode(RENDER_SPACEFILL);
  EXPECT_EQ(g_render.space_fill, 1);
  set_render_mode(RENDER_THIN_STICK);
  EXPECT_FLOAT_EQ(g_render.atom_radius, 0.1f);
  EXPECT_FLOAT_EQ(g_render.selected_radius, 0.175f);
  EXPECT_FLOAT_EQ(g_render.bond_radius, 0.1f);
  EXPECT_EQ(g_render.space_fill, 0);
  set_render_mode(RENDER_WIREFRAME);
  EXPECT_EQ(g_render.lighting, 0);
  EXPECT_FLOAT_EQ(g_render.line_width, 1.0f);
  EXPECT_FLOAT_EQ(g_render.atom_radius, 0.1f); // unchanged by wire-frame
  set_render_mode(RENDER_BOLD_WIREFRAME);
  EXPECT_FLOAT_EQ(g_render.line_width, 2.0f);
  set_render_mode(RENDER_BALL_AND_STICK);
  EXPECT_EQ(g_render.lighting, 1);
  EXPECT_FLOAT_EQ(g_render.line_width, 2.0f); // kept
  EXPECT_FLOAT_EQ(g_render.atom_radius, 0.275f);
  // Out-of-range modes 12 and −1 are ignored, so ball-and-stick stays current.
  set_render_mode(12);
  set_render_mode(-1);
  EXPECT_EQ(g_render.mode, RENDER_BALL_AND_STICK);
}

TEST_F(ViewTest, PickModeVariantsAndRestore) {
  struct Case { int mode, bonds_off, variant; };
  // pick_render_mode(1) swaps in a pick variant chosen by the mode and bond_pick_off. With bond
  // picking on, 0 and 7 use 8, 1 uses 2 and 5 uses 6. With it off they use 11, 9 and 10, and 2 and
  // 6 move to 9 and 10 as well. Modes 3 and 4 keep themselves.
  const Case cases[] = {
      {0, 0, 8}, {7, 0, 8}, {1, 0, 2}, {5, 0, 6}, {2, 0, 2}, {3, 0, 3}, {4, 0, 4}, {6, 0, 6},
      {0, 1, 11}, {7, 1, 11}, {1, 1, 9}, {2, 1, 9}, {5, 1, 10}, {6, 1, 10}, {3, 1, 3}, {4, 1, 4},
  };
  for (const Case &c : cases) {
    set_render_mode(c.mode);
    float radius = g_render.atom_radius;
    g_render.bond_pick_off = c.bonds_off;
    pick_render_mode(1);
    EXPECT_EQ(g_render.mode, c.variant) << "mode " << c.mode << " bonds off " << c.bonds_off;
    pick_render_mode(0);
    EXPECT_EQ(g_render.mode, c.mode);
    // The test does not require atom_radius to survive the round trip for modes 0, 7 and 4.
    if (c.mode != 0 && c.mode != 7 && c.mode != 4) {
      EXPECT_FLOAT_EQ(g_render.atom_radius, radius);
    }
  }
}

TEST_F(ViewTest, PlansAndNameRanges) {
  // Modes without bond names start the atoms at 0.
  for (int mode : {3, 4, 9, 10, 11}) {
    PickNameRanges r = pick_name_ranges(mode, 5, 7, 2);
    EXPECT_EQ(r.first[PICK_ATOM], 0) << mode;
    EXPECT_EQ(r.last[PICK_BOND], -1) << mode;
    EXPECT_EQ(r.first[PICK_MARK], 7) << mode;
  }
  // Mode 2 with 5 bonds, 7 atoms and 2 marks numbers them in runs: bonds 0–4, atoms 5–11, marks
  // 12–13.
  PickNameRanges r = pick_name_ranges(2, 5, 7, 2);
  EXPECT_EQ(r.last[PICK_BOND], 4);
  EXPECT_EQ(r.first[PICK_ATOM], 5);
  EXPECT_EQ(r.last[PICK_ATOM], 11);
  EXPECT_EQ(r.first[PICK_MARK], 12);
  EXPECT_EQ(r.last[PICK_MARK], 13);
  // In an empty model, a first of 0 with a last of −1 marks an empty atom range.
  PickNameRanges empty = pick_name_ranges(3, 0, 0, 0);
  EXPECT_EQ(empty.first[PICK_ATOM], 0);
  EXPECT_EQ(empty.last[PICK_ATOM], -1);

  // draw_plan maps a mode, including the pick variants 8–11, to how bonds and atoms are drawn and
  // which mark flag applies.
  EXPECT_EQ(draw_plan(4).mark_flag, 0);
  EXPECT_EQ(draw_plan(3).mark_flag, 2);
  EXPECT_EQ(draw_plan(7).bonds, BONDS_WIRE);
  EXPECT_EQ(draw_plan(8).atoms, ATOMS_DOTS);
  EXPECT_EQ(draw_plan(10).bonds, BONDS_HALVES);
  EXPECT_EQ(draw_plan(11).bonds, BONDS_THIN_HALVES);
}

TEST_F(ViewTest, BondPlacementTurnsUnitCylinderOntoTheBond) {
  // The placement gives a length, an axis and an angle in degrees that turn the unit cylinder
  // along +z onto the bond. For each direction, including both z senses, a non-unit length and one
  // almost along −z, the turned +z must land on the bond's unit direction.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> coord(-3, 3);
  std::vector<Vec3> directions = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, -1}, {0, 0, -2.5}, {1e-9, 0, -1}};
  for (int i = 0; i < 50; i++) directions.push_back({coord(rng), coord(rng), coord(rng)});
  for (Vec3 d : directions) {
    Vec3 s = {0.5, -1, 2};
    BondPlacement p = bond_placement(s, vec_add(s, d));
    ASSERT_EQ(p.drawable, 1);
    EXPECT_NEAR(p.length, vec_length(d), 1e-12);
    Vec3 tip = rotate({0, 0, 1}, p.axis, p.angle_deg);
    Vec3 u = vec_normalize(d);
    EXPECT_NEAR(tip.x, u.x, 1e-9);
    EXPECT_NEAR(tip.y, u.y, 1e-9);
    EXPECT_NEAR(tip.z, u.z, 1e-9);
  }
  // Straight down has a zero cross product with +z, so the expected axis is x with a 180° turn.
  BondPlacement down = bond_placement({0, 0, 0}, {0, 0, -1});
  EXPECT_DOUBLE_EQ(std::fabs(down.angle_deg), 180.0);
  EXPECT_EQ(down.axis.x, 1);
  // A zero-length bond is reported as not drawable.
  EXPECT_EQ(bond_placement({1, 2, 3}, {1, 2, 3}).drawable, 0);
}

TEST_F(ViewTest, DashesAndMarkVisibility) {
  EXPECT_EQ(dash_segments(1.0), 9);
  EXPECT_EQ(dash_segments(0.45), 3);
  EXPECT_EQ(dash_segments(0.05), -1);
  EXPECT_EQ(dash_segments(0.35), 3);

  SmallModel m = small_model();
  // Atoms 0 and 1 are joined by a bond; atoms 0 and 3 are not.
  int on_bond = vector_add_for_bond(m.atoms[0], m.atoms[1], 0);
  int free_mark = vector_add_for_bond(m.atoms[0], m.atoms[3], 0);
  EXPECT_FALSE(mark_drawn(on_bond, 1)); // the bond itself shows it
  EXPECT_TRUE(mark_drawn(free_mark, 1));
  // Flag 2 shows a mark even on its bond, and flag 0 hides the free mark. A freed or out-of-range
  // index is never drawn.
  EXPECT_TRUE(mark_drawn(on_bond, 2));
  EXPECT_FALSE(mark_drawn(free_mark, 0));
  vector_free(free_mark);
  EXPECT_FALSE(mark_drawn(free_mark, 2));
  EXPECT_FALSE(mark_drawn(99, 2));
  Rgb c;
  // Colour index 3 is accepted and 5 refused.
  EXPECT_TRUE(mark_colour(3, &c));
  EXPECT_FLOAT_EQ(c.r, 0.5f);
  EXPECT_FALSE(mark_colour(5, &c));
}

TEST_F(ViewTest, BondColoursFollowElementsAndPicks) {
  SmallModel m = small_model();
  Rgb carbon = element_colour_of_atom(m.atoms[0]);
  Rgb oxygen = element_colour_of_atom(m.atoms[2]);
  ASSERT_FALSE(same_colour(carbon, oxygen));

  // Bonds between like elements come back whole in one colour. Mixed bonds split, with the first
  // half in the first atom's element colour.
  BondColours cc = bond_colours(g_editor.selection, m.bond_cc, 1);
  EXPECT_EQ(cc.split, 0);
  EXPECT_TRUE(same_colour(cc.first, carbon));
  BondColours co = bond_colours(g_editor.selection, m.bond_co, 1);
  EXPECT_EQ(co.split, 1);
  EXPECT_TRUE(same_colour(co.first, carbon));
  EXPECT_TRUE(same_colour(co.second, oxygen));

  // One pick: its bonds show a green half at the picked atom.
  selection_press(g_editor.selection, 1, m.atoms[1], 0);
  // C1 is the second atom of bond_cc, so the pick colour goes on the second half of the split.
  g_render.selection_colour = 1;
  BondColours half = bond_colours(g_editor.selection, m.bond_cc, g_render.selection_colour);
  EXPECT_EQ(half.split, 1);
  EXPECT_TRUE(same_colour(half.first, carbon));
  EXPECT_TRUE(same_colour(half.second, selection_colour(0)));

  // Two picks: the switch turns off, the bond joining them is whole green.
  selection_press(g_editor.selection, 1, m.atoms[0], 0);
  g_render.selection_colour = 0;
  BondColours joined = bond_colours(g_editor.selection, m.bond_cc, g_render.selection_colour);
  EXPECT_EQ(joined.split, 0);
  EXPECT_TRUE(same_colour(joined.first, selection_colour(0)));
  // bond_co touches only one of the two picks, so with the switch off it keeps its plain element
  // halves.
  BondColours other = bond_colours(g_editor.selection, m.bond_co, g_render.selection_colour);
  EXPECT_TRUE(same_colour(other.first, carbon));
  EXPECT_TRUE(same_colour(other.second, oxygen));

  // Space fill uses the element radius whatever the selection.
  set_render_mode(RENDER_SPACEFILL);
  EXPECT_FLOAT_EQ(ball_radius(g_editor.selection, m.atoms[1], 0), g_elements.entries[6].radius);
  set_render_mode(RENDER_BALL_AND_STICK);
  // An unpicked ball-and-stick atom has the mode row's radius of 0.275, and a picked atom's ball
  // takes the pick colour.
  EXPECT_FLOAT_EQ(ball_radius(g_editor.selection, m.atoms[3], 0), 0.275f);
  EXPECT_TRUE(same_colour(ball_colour(g_editor.selection, m.atoms[0], 0), selection_colour(0)));
}

TEST_F(ViewTest, PickClassifyNearestOverallAndPerKind) {
  // Ball and Stick over 2 bonds, 4 atoms, 1 mark: bonds 0..1, atoms 2..5, mark 6.
  PickNameRanges ranges = pick_name_ranges(2, 2, 4, 1);
  struct Hit { unsigned zmin, zmax, name; };
  // Each record is four words: a name count (always 1 here), the minimum depth, the maximum depth
  // and the single name.
  auto buffer_of = [](const std::vector<Hit> &hits) {
    std::vector<unsigned> b;
    for (const Hit &h : hits) b.insert(b.end(), {1u, h.zmin, h.zmax, h.name});
    return b;
  };

  // The atom's ball lies in front of the bond: the atom wins, the bond is still reported.
  std::vector<unsigned> b = buffer_of({{500, 900, 1}, {300, 400, 3}, {800, 850, 6}});
  PickResult r;
  // Kind 0 asks for the nearest hit of any kind. Name 3 is atom 1 (atoms start at name 2), nearest
  // at depth 300, and the return value is its index within its kind. Bond name 1 and mark name 6
  // are still recorded as bond 1 and mark 0.
  EXPECT_EQ(pick_classify(b.data(), (int)b.size(), 3, ranges, 0, &r), 1);
  EXPECT_EQ(r.kind, PICK_ATOM);
  EXPECT_EQ(r.best, 1);
  EXPECT_EQ(r.atom, 1);
  EXPECT_EQ(r.bond, 1);
  EXPECT_EQ(r.mark, 0);
  // A nonzero wanted kind returns that kind's nearest index instead, and a null result pointer is
  // allowed.
  EXPECT_EQ(pick_classify(b.data(), (int)b.size(), 3, ranges, 2, nullptr), 1);
  EXPECT_EQ(pick_classify(b.data(), (int)b.size(), 3, ranges, 3, nullptr), 0);

  // Depth is the smaller word, compared unsigned; equal depths keep the earlier hit.
  b = buffer_of({{0xF0000000u, 200, 4}, {200, 0xFFFFFFFFu, 2}, {300, 300, 0}});
  // After taking the smaller word, the first two hits both have depth 200. The tie keeps name 4,
  // which is atom 2, and the return value 2 is that atom index, not the hit's position.
  EXPECT_EQ(pick_classify(b.data(), (int)b.size(), 3, ranges, 0, &r), 2);
  EXPECT_EQ(r.atom, 2);
  EXPECT_EQ(r.bond, 0);

  // A name outside every range is kind 0; nothing wanted of a missing kind.
  b = buffer_of({{10, 10, 0xFFFFFFFFu}, {20, 20, 3}});
  // The overall result is −1 because the nearest hit has no kind, yet atom 1 at depth 20 is still
  // recorded.
  EXPECT_EQ(pick_classify(b.data(), (int)b.size(), 2, ranges, 0, &r), -1);
  EXPECT_EQ(r.kind, PICK_NONE);
  EXPECT_EQ(r.atom, 1);
  EXPECT_EQ(pick_classify(b.data(), (int)b.size(), 2, ranges, 3, nullptr), -1);

  // No hits, a bad kind, or records running past the buffer.
  EXPECT_EQ(pick_classify(b.data(), (int)b.size(), 0, ranges, 0, &r), -1);
  EXPECT_EQ(r.best, -1);
  EXPECT_EQ(pick_classify(b.data(), (int)b.size(), 2, ranges, 4, nullptr), -1);
  // Six words cannot hold two four-word records, so classification fails.
  EXPECT_EQ(pick_classify(b.data(), 6, 2, ranges, 0, &r), -1);
  EXPECT_EQ(r.atom, -1);
}

TEST_F(ViewTest, PickRegionKeepsEverySphereThePickSquareCanMeet) {
  // The viewport starts 30 pixels up and is 600×440 with a 40° field of view, so t = tan 20° is
  // the half-height slope at unit depth.
  const int viewport[4] = {0, 30, 600, 440};
  double aspect = 600.0 / 440.0;
  double t = std::tan(20.0 / kRadToDeg);
  double identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> px(0, 600), py(30, 470), depth(6, 90), offset(-0.5, 0.5);
  int kept_far = 0;
  for (int i = 0; i < 2000; i++) {
    double wx = px(rng), wy = py(rng);
    PickRegion region = pick_region(wx, wy, kPickSize, viewport, 40, aspect);
    // The point under the mouse at some depth, in eye coordinates.
    double w = depth(rng);
    // The mouse position becomes normalised coordinates in −1..1, then a point on the eye-space
    // ray at depth w, with x stretched by the aspect.
    double nx = 2 * (wx - viewport[0]) / viewport[2] - 1, ny = 2 * (wy - viewport[1]) / viewport[3] - 1;
    Vec3 on_ray = {nx * aspect * t * w, ny * t * w, -w};
    double r = 0.05 + 0.3 * (offset(rng) + 0.5);
    // Anything within its radius of the ray meets the square.
    Vec3 near = vec_add(vec_scale(on_ray, 1 + 0.1 * offset(rng)), {offset(rng) * r, offset(rng) * r, 0});
    EXPECT_TRUE(pick_region_meets(region, identity, near, r));
    // Something well off to the side does not.
    Vec3 far = vec_add(on_ray, {r + 0.05 * w + 0.5, 0, 0});
    if (pick_region_meets(region, identity, far, r)) kept_far++;
  }
  EXPECT_EQ(kept_far, 0);
  // The whole view: a point anywhere in the viewport is kept, a sphere
  // lying 10 pixels beyond an edge is not.
  PickRegion all = view_region(viewport, 40, aspect);
  for (int i = 0; i < 200; i++) {
    double w = depth(rng);
    double nx = 2 * (px(rng) / 600) - 1, ny = 2 * ((py(rng) - 30) / 440) - 1;
    EXPECT_TRUE(pick_region_meets(all, identity, {nx * aspect * t * w, ny * t * w, -w}, 0.01));
    // In normalised units 20/600 is 10 pixels past the right edge, and 20/440 likewise below the
    // bottom.
    double beyond = 1 + 20.0 / 600;
    EXPECT_FALSE(pick_region_meets(all, identity, {beyond * aspect * t * w, ny * t * w, -w}, 0.001));
    EXPECT_FALSE(pick_region_meets(all, identity, {nx * aspect * t * w, -(1 + 20.0 / 440) * t * w, -w}, 0.001));
  }
  // Nothing behind the eye is kept.
  EXPECT_FALSE(pick_region_meets(all, identity, {0, 0, 5}, 1));
  // The modelview places the sphere: a translation along -z moves it onto the ray.
  PickRegion centre = pick_region(300, 250, kPickSize, viewport, 40, aspect);
  // A column-major modelview translating by (5,0,−20) puts the origin 5 units right of the centre
  // ray, so it is missed, while (−5,0,0) lands on the ray at depth 20.
  double shifted[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 5, 0, -20, 1};
  EXPECT_FALSE(pick_region_meets(centre, shifted, {0, 0, 0}, 0.3));
  EXPECT_TRUE(pick_region_meets(centre, shifted, {-5, 0, 0}, 0.3));
}

TEST_F(ViewTest, FitViewFromModelReach) {
  int p = potential_add(6, "C", 0);
  atom_add(p, 5, 0, 0, 1, "C", 0);
  atom_add(p, -1, 2, 0, 2, "C", 0);
  fit_view();
  // Worked: the reach is 5, so z0 = 20 − 1.2·5 / tan 20° ≈ 3.51, with 20 as the eye distance and
  // 1.2 as the margin on the reach.
  EXPECT_NEAR(g_view.z0, 20 - 1.2 * 5 / std::tan(20.0 / kRadToDeg), 1e-5);
  EXPECT_NEAR(g_view.z0, 3.51, 0.01);
  EXPECT_DOUBLE_EQ(g_view.z_far, 100.0);
  atom_add(p, 0, 0, -50, 3, "C", 0);
  fit_view();
  // z_far stays at 100 for a small model; the atom at z = −50 raises it to 4·1.2·50 / tan 20°.
  EXPECT_NEAR(g_view.z_far, 4 * 1.2 * 50 / std::tan(20.0 / kRadToDeg), 1e-6);

  model_reset();
  fit_view();
  // An empty model falls back to z0 = 5.
  EXPECT_FLOAT_EQ(g_view.z0, 5.0f);

  // Whatever the picture's shape, the fitted model (its reach)
  // projects inside it; a picture wide enough keeps the plain
  // fit of the height.
  atom_add(p, 9, 0, 0, 4, "C", 0);
  // For each width, the camera is rebuilt as a look-at with forward f, side and up vectors. Each
  // reach point's offset along side and up, divided by depth·t (times the aspect for side), must
  // stay within ±1, i.e. inside the picture.
  for (int width : {300, 420, 700, 900, 1600}) {
    init_view_record(&g_view.record, 0, 0, 30, 30, width, 768); // 708 high
    fit_view();
    Vec3 eye = {0, 0, kEyeDistance};
    Vec3 f = vec_normalize({-1.5, 0, -kEyeDistance});
    Vec3 side = vec_normalize(vec_cross(f, {0, 1, 0}));
    Vec3 up = vec_cross(side, f);
    double t = std::tan(kFieldOfViewRad / 2);
    for (Vec3 q : {Vec3{9, 0, 0}, Vec3{-9, 0, 0}, Vec3{0, 9, 0}, Vec3{0, -9, 0}}) {
      Vec3 e = vec_sub({q.x, q.y, q.z + g_view.z0}, eye);
      double depth = vec_dot(e, f);
      EXPECT_LE(std::fabs(vec_dot(e, side) / (depth * t * g_view.record.aspect)), 1.0) << width;
      EXPECT_LE(std::fabs(vec_dot(e, up) / (depth * t)), 1.0) << width;
    }
    // From 900 pixels wide the aspect no longer limits the fit, so z0 equals the height-based
    // value.
    if (width >= 900) {
      EXPECT_NEAR(g_view.z0, 20 - 1.2 * 9 / t, 1e-4) << width;
    }
  }
}

TEST_F(ViewTest, ZoomPanRotateAndStatusLine) {
  g_view.tz = 0;
  g_view.z0 = 3.5f;
  pan_begin(200, 200);
  // A drag of +60 in x and −30 in y makes both offsets positive, so window y grows downward while
  // ty grows upward.
  pan_drag(260, 170);
  float tx = g_view.tx, ty = g_view.ty;
  EXPECT_GT(tx, 0);
  EXPECT_GT(ty, 0);
  // A new pan from the reached offset, dragged nowhere, keeps it.
  pan_begin(260, 170);
  pan_drag(260, 170);
  EXPECT_NEAR(g_view.tx, tx, 1e-4);
  EXPECT_NEAR(g_view.ty, ty, 1e-4);
  // With the model's origin zoomed onto the eye the pan leaves the view alone.
  g_view.tz = 20 - g_view.z0;
  pan_begin(0, 0);
  pan_drag(50, 50);
  // Only finiteness is checked: a zero depth must not turn into inf or NaN.
  EXPECT_TRUE(std::isfinite(g_view.tx) && std::isfinite(g_view.ty));

  rotate_begin(300, 220);
  rotate_drag(340, 220);
  EXPECT_NE(g_view.rotation.w, 1.0f);
  EXPECT_NE(status_text(3).find("Euler Angles = "), std::string::npos);

  reset_view();
  // The identity rotation prints as −0.00 for the last Euler angle. Colour 5 starts the line, 2
  // marks the separator and 3 the Translate part.
  EXPECT_EQ(status_text(3), "Euler Angles = 0.00  0.00  -0.00  |  Translate = 0.000A  0.000A  0.000A ");
  EXPECT_EQ(g_status.lines[3].colour[0], 5);
  EXPECT_EQ(g_status.lines[3].colour[status_text(3).find("|")], 2);
  EXPECT_EQ(g_status.lines[3].colour[status_text(3).find("Translate")], 3);

  drag_begin(10, 10);
  // Half the area width reads 0.5. The −0.1 expected after also dragging the full height down is
  // consistent with the vertical part counting −0.6 against it.
  EXPECT_NEAR(drag_measure(10 + g_view.record.aw / 2, 10), 0.5, 1e-6);
  EXPECT_NEAR(drag_measure(10 + g_view.record.aw / 2, 10 + g_view.record.ah), -0.1, 1e-6);
}

TEST_F(ViewTest, MouseButtonsDecidePicksAndDrags) {
  // button_up of left, middle, right -> drag kind; whether a left or right
  // press reaches the pick.
  struct Case { int left, middle, right, drag, left_picks, right_picks; };
  // The values are button_up flags, so 0 means held. Left alone held rotates, right alone held
  // pans, and middle alone or left with right held zooms. A button picks only when no other button
  // is held.
  const Case cases[] = {
      {1, 1, 1, DRAG_NONE, 1, 1},   {0, 1, 1, DRAG_ROTATE, 1, 0}, {1, 1, 0, DRAG_PAN, 0, 1},
      {0, 1, 0, DRAG_ZOOM, 0, 0},   {1, 0, 1, DRAG_ZOOM, 0, 0},
  };
  for (const Case &c : cases) {
    g_view.button_up[0] = c.left;
    g_view.button_up[1] = c.middle;
    g_view.button_up[2] = c.right;
    EXPECT_EQ(view_drag_kind(), c.drag);
    EXPECT_EQ(view_button_picks(0), c.left_picks);
    EXPECT_EQ(view_button_picks(2), c.right_picks);
  }
  EXPECT_EQ(view_button(1), 1);
  EXPECT_EQ(view_button(2), 2);
  EXPECT_EQ(view_button(0), 0);

  struct Event { int button, state, found, code; };
  // In these cases state 0 is a press, split by whether something was found, 1 is a release and 99
  // gives the drag code.
  const Event events[] = {
      {0, 99, 0, EV_DRAG_LEFT},        {2, 99, 0, EV_DRAG_RIGHT},         {0, 0, 1, EV_PRESS_LEFT},
      {2, 0, 1, EV_PRESS_RIGHT},       {0, 0, 0, EV_PRESS_EMPTY_LEFT},    {2, 0, 0, EV_PRESS_EMPTY_RIGHT},
      {0, 1, 0, EV_RELEASE_LEFT},      {2, 1, 0, EV_RELEASE_RIGHT},
  };
  for (const Event &e : events) EXPECT_EQ(pick_event_code(e.button, e.state, e.found), e.code);
}

TEST_F(ViewTest, PickBufferGrowsWithTheModel) {
  // The buffer starts at 400 and grows to 800 once 100 atoms exist; calling again with no change
  // keeps the size.
  ensure_pick_buffer();
  EXPECT_EQ(g_view.pick.size, 400);
  int p = potential_add(6, "C", 0);
  for (int i = 0; i < 100; i++) atom_add(p, i, 0, 0, i + 1, "C", 0);
  ensure_pick_buffer();
  EXPECT_EQ(g_view.pick.size, 800);
  ensure_pick_buffer();
  EXPECT_EQ(g_view.pick.size, 800);
}

// Four atoms, atom 0 bonded to atoms 1 and 3 (not to 2).
class SelectionTest : public ViewTest {
protected:
  // a[4], atom E at (3,3,3), has no bonds and serves as an extra held pick.
  int a[5], bond01, bond03;
  void SetUp() override {
    ViewTest::SetUp();
    int p = potential_add(26, "Fe", 0);
    a[0] = atom_add(p, 0, 0, 0, 1, "A", 0);
    a[1] = atom_add(p, 2, 0, 0, 2, "B", 0);
    a[2] = atom_add(p, 0, 2, 0, 3, "C", 0);
    a[3] = atom_add(p, 0, 0, 2, 4, "D", 0);
    a[4] = atom_add(p, 3, 3, 3, 5, "E", 0);
    bond01 = bond_add(a[0], a[1]);
    bond03 = bond_add(a[0], a[3]);
  }
};

TEST_F(SelectionTest, FourPicksGetColoursAndMarks) {
  // Presses with a last argument of 0 make lasting picks, stored in press order.
  for (int k = 0; k < 4; k++) selection_press(g_editor.selection, 1, a[k], 0);
  EXPECT_EQ(g_editor.selection.count, 4);
  // The first two picks share highlight 0; the third and fourth get 1 and 2.
  const int highlight[4] = {0, 0, 1, 2};
  for (int k = 0; k < 4; k++) {
    EXPECT_EQ(g_editor.selection.picks[k], a[k]);
    EXPECT_EQ(atom_selected(g_editor.selection, a[k]), 1);
    EXPECT_EQ(atom_highlight(g_editor.selection, a[k]), highlight[k]);
  }
  // Each later pick is linked to the first pick. Where a bond joins them (0–1, 0–3) the bond
  // carries the pick colour; otherwise (0–2) only the dashed mark is drawn.
  EXPECT_EQ(g_editor.selection.pick_marks[0], -1);
  for (int k = 1; k < 4; k++) {
    const VectorMark &m = g_model.marks.items[g_editor.selection.pick_marks[k]];
    EXPECT_EQ(m.colour, highlight[k]);
    EXPECT_EQ(m.style, 1); // dashed where no bond is
  }
  // Bonded pairs show the bond in the pick colour; the unbonded one a mark.
  EXPECT_EQ(g_editor.selection.pick_bonds[1], bond01);
  EXPECT_EQ(g_editor.selection.pick_bonds[2], -1);
  EXPECT_EQ(g_editor.selection.pick_bonds[3], bond03);
  EXPECT_EQ(bond_selected(g_editor.selection, bond03), 1);
  EXPECT_EQ(bond_highlight(g_editor.selection, bond03), 2);
  EXPECT_TRUE(mark_drawn(g_editor.selection.pick_marks[2], 1));
  // Mark 1 lies on bond01, so flag 1 hides it, as in the dashes test.
  EXPECT_FALSE(mark_drawn(g_editor.selection.pick_marks[1], 1));

  // Clearing drops every pick and leaves no mark in use.
  selection_clear(g_editor.selection);
  EXPECT_EQ(g_editor.selection.count, 0);
  for (int k = 0; k < 4; k++) EXPECT_EQ(atom_selected(g_editor.selection, a[k]), 0);
  EXPECT_EQ(bond_selected(g_editor.selection, bond01), 0);
  for (int k = 0; k < g_model.marks.count; k++) EXPECT_EQ(g_model.marks.items[k].in_use, 0);
}

TEST_F(SelectionTest, HeldObjectsShowOnlyWhileHeld) {
  for (int k = 0; k < 4; k++) selection_press(g_editor.selection, 1, a[k], 0);
  // A fifth atom is highlighted while held; the four picks stay.
  selection_press(g_editor.selection, 1, a[4], 1);
  EXPECT_EQ(g_editor.selection.count, 5);
  EXPECT_EQ(atom_selected(g_editor.selection, a[4]), 1);
  // Dropping the held pick removes it and leaves the four lasting picks in order.
  selection_drop_pending(g_editor.selection);
  EXPECT_EQ(g_editor.selection.count, 4);
  EXPECT_EQ(atom_selected(g_editor.selection, a[4]), 0);
  for (int k = 0; k < 4; k++) EXPECT_EQ(g_editor.selection.picks[k], a[k]);

  // An already picked atom is shown unpicked while held, then restored.
  selection_press(g_editor.selection, 1, a[2], 1);
  EXPECT_EQ(atom_selected(g_editor.selection, a[2]), 0);
  // pending_was_picked records that a[2] was already picked, so restoring shows it again.
  EXPECT_EQ(g_editor.selection.pending_was_picked, 1);
  selection_restore_pending(g_editor.selection);
  EXPECT_EQ(atom_selected(g_editor.selection, a[2]), 1);

  // The bond joining the first two picks is unhighlighted while held.
  selection_press(g_editor.selection, 2, bond01, 1);
  EXPECT_EQ(bond_selected(g_editor.selection, bond01), 0);
  selection_release_bond(g_editor.selection);
  EXPECT_EQ(bond_selected(g_editor.selection, bond01), 1);
  // Release puts pending_bond back to −1.
  EXPECT_EQ(g_editor.selection.pending_bond, -1);
}

TEST_F(SelectionTest, LeftClickPickLastsOnlyWhileHeld) {
  selection_press(g_editor.selection, 1, a[0], 0);
  // The held second pick counts and gets its mark at once, but dropping it empties its slot to −1
  // and takes bond01's pick highlight with it.
  selection_press(g_editor.selection, 1, a[1], 1);
  EXPECT_EQ(g_editor.selection.count, 2);
  EXPECT_GE(g_editor.selection.pick_marks[1], 0);
  selection_drop_pending(g_editor.selection);
  EXPECT_EQ(g_editor.selection.count, 1);
  EXPECT_EQ(g_editor.selection.picks[1], -1);
  EXPECT_EQ(atom_selected(g_editor.selection, a[1]), 0);
  EXPECT_EQ(bond_selected(g_editor.selection, bond01), 0);
}

TEST_F(SelectionTest, RemarkPutsFlagsBack) {
  for (int k = 0; k < 3; k++) selection_press(g_editor.selection, 1, a[k], 0);
  // All atom and bond flags are cleared by hand and pick 2's mark is freed, so selection_remark
  // must rebuild them from the pick list alone, reusing the same mark index.
  for (int i = 0; i < g_model.atoms.count; i++) atom_mark(g_editor.selection, i, false);
  for (int b = 0; b < g_model.bonds.count; b++) bond_mark(g_editor.selection, b, false);
  vector_free(g_editor.selection.pick_marks[2]);
  selection_remark(g_editor.selection);
  for (int k = 0; k < 3; k++) EXPECT_EQ(atom_selected(g_editor.selection, a[k]), 1);
  EXPECT_EQ(bond_selected(g_editor.selection, bond01), 1);
  EXPECT_EQ(g_model.marks.items[g_editor.selection.pick_marks[2]].in_use, 1);
}

TEST_F(SelectionTest, ClearWithoutPicksStillClearsLineAndInfoPage) {
  status_set(STATUS_PICK, "ATOM x", 1, 2);
  page_add_line(PAGE_INFO, "old");
  // Even with no picks, clearing reports SELECTION_CLEARED, and reporting that change empties the
  // pick status line and the info page.
  SelectionChange change = selection_clear(g_editor.selection);
  EXPECT_EQ(change.kind, SELECTION_CLEARED);
  report_selection_change(change);
  EXPECT_EQ(g_status.lines[STATUS_PICK].length, 0);
  EXPECT_EQ(page_line_count(PAGE_INFO), 0);
}

TEST_F(SelectionTest, ListingMarksTheHeldObjectsLines) {
  // A page laid out like the FEFF input: potentials, atoms, group run, bonds.
  int g = group_add("ring");
  atom_set_group(a[0], g);
  atom_set_group(a[1], g);
  // Sets the data pair for the next line before adding it; as used here the first value is the
  // line's kind (5 potential, 1 atom, 4 group, 2 bond, 0 header) and the second is the object's
  // index.
  auto line = [](int d1, int d2, const char *text) {
    page_set_data_defaults(1, d1, d2);
    page_add_line(1, text);
  };
  line(0, 0, "POTENTIALS");
  line(5, 0, "0 None");
  line(5, 1, "1 Fe");
  line(0, 0, "ATOMS");
  for (int i = 0; i < 5; i++) line(1, a[i], "atom");
  line(4, g, "**GROUPS ring");  // line 9
  line(4, g, "** ring 1 2");    // line 10
  line(0, 0, "**BONDS");
  line(2, bond01, "bond 0");    // line 12
  line(2, bond03, "bond 1");

  listing_mark(g_editor.selection, bond01, 2);
  std::vector<int> marked;
  for (int i = 0; i < page_line_count(1); i++)
    if (g_pages.pages[1].lines[i].marked) marked.push_back(i);
  EXPECT_EQ(marked, (std::vector<int>{2, 4, 5, 9, 10, 12}));
  listing_unmark(g_editor.selection);
  for (int i = 0; i < page_line_count(1); i++) EXPECT_EQ(g_pages.pages[1].lines[i].marked, 0) << i;

  listing_mark(g_editor.selection, a[2], 1); // no group
  marked.clear();
  for (int i = 0; i < page_line_count(1); i++)
    if (g_pages.pages[1].lines[i].marked) marked.push_back(i);
  EXPECT_EQ(marked, (std::vector<int>{2, 6}));
  listing_unmark(g_editor.selection);
  listing_mark(g_editor.selection, 0, 3); // a mark: nothing to list
  for (int i = 0; i < page_line_count(1); i++) EXPECT_EQ(g_pages.pages[1].lines[i].marked, 0);
}
