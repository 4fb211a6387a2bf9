// The impostor buffers without GL: what each slot holds in each kind of
// render mode, and which slots an update rewrites after a change.
#include <gtest/gtest.h>

#include <cstring>

#include "model/elements.h"
#include "model/model.h"
#include "view/selection.h"
#include "shell/dispatch.h"
#include "view/impostor.h"
#include "view/render.h"

namespace {

class ImpostorTest : public ::testing::Test {
protected:
  void SetUp() override {
    model_reset();
    elements_load();
    g_render = RenderSettings();
    g_shell = ShellState();
    g_impostor_scene = ImpostorScene();
    set_render_mode(RENDER_BALL_AND_STICK);
    c = potential_add(6, "C", 0);
    o = potential_add(8, "O", 0);
    for (int k = 0; k < 4; k++) atoms[k] = atom_add(k == 2 ? o : c, 1.5 * k, 0, 0, k + 1, "A", 0);
    cc = bond_add(atoms[0], atoms[1]);
    co = bond_add(atoms[1], atoms[2]);
  }
  int c = 0, o = 0, atoms[4] = {0, 0, 0, 0}, cc = 0, co = 0;
  Selection sel; // the marks the scene draws
};

bool same_rgb(const uint8_t a[4], Rgb b) {
  auto byte = [](float v) { return (int)(v * 255.0f + 0.5f); };
  return a[0] == byte(b.r) && a[1] == byte(b.g) && a[2] == byte(b.b);
}

} // namespace

TEST_F(ImpostorTest, SlotsFollowTheDrawingRules) {
  ImpostorScene &s = g_impostor_scene;
  impostor_update(&s, sel, 1);
  SphereVertex v = impostor_sphere(s, sel, atoms[2]);
  EXPECT_FLOAT_EQ(v.radius, 0.275f);
  EXPECT_FLOAT_EQ(v.centre[0], 3.0f);
  EXPECT_TRUE(same_rgb(v.colour, element_colour_of_atom(atoms[2])));
  TubeVertex t = impostor_tube(sel, co, 1);
  EXPECT_FLOAT_EQ(t.radius, 0.175f);
  EXPECT_TRUE(same_rgb(t.colour_a, element_colour_of_atom(atoms[1])));
  EXPECT_TRUE(same_rgb(t.colour_b, element_colour_of_atom(atoms[2]))) << "C-O is two-coloured";
  t = impostor_tube(sel, cc, 1);
  EXPECT_EQ(std::memcmp(t.colour_a, t.colour_b, 4), 0);
  LineVertex lines[4];
  impostor_lines(sel, cc, 1, lines);
  EXPECT_FLOAT_EQ(lines[1].pos[0], 1.5f) << "one colour: one segment to the far end";
  EXPECT_FLOAT_EQ(lines[3].pos[0], 1.5f);

  g_model.atoms.items[atoms[3]].hidden = 1;
  EXPECT_EQ(impostor_sphere(s, sel, atoms[3]).radius, 0.0f);
  g_model.bonds.items[cc].hidden = 1;
  EXPECT_EQ(impostor_tube(sel, cc, 1).radius, 0.0f);
  g_model.bonds.items[cc].hidden = 0;

  // Space fill: element radii, no sticks.
  set_render_mode(RENDER_SPACEFILL);
  impostor_update(&s, sel, 1);
  EXPECT_FLOAT_EQ(impostor_sphere(s, sel, atoms[2]).radius, g_elements.entries[8].radius);
  EXPECT_EQ(impostor_tube(sel, cc, 1).radius, 0.0f);

  // Wire-frame: lines for every bond; balls only for picked atoms and at
  // the ends of highlighted bonds (in the selection colour), which are
  // drawn as sticks.
  set_render_mode(RENDER_WIREFRAME);
  atom_mark(sel, atoms[0], true);
  bond_mark(sel, co, true);
  bond_mark(sel, co, bond_selected(sel, co), 1);
  atom_mark(sel, atoms[2], atom_selected(sel, atoms[2]), 2);
  impostor_update(&s, sel, 1);
  EXPECT_EQ(s.lines, 1);
  EXPECT_GT(impostor_sphere(s, sel, atoms[0]).radius, 0.0f);
  SphereVertex end = impostor_sphere(s, sel, atoms[2]);
  EXPECT_GT(end.radius, 0.0f);
  EXPECT_TRUE(same_rgb(end.colour, selection_colour(2)));
  EXPECT_EQ(impostor_sphere(s, sel, atoms[3]).radius, 0.0f);
  EXPECT_EQ(impostor_tube(sel, cc, 1).radius, 0.0f);
  TubeVertex stick = impostor_tube(sel, co, 1);
  EXPECT_GT(stick.radius, 0.0f);
  EXPECT_TRUE(same_rgb(stick.colour_a, selection_colour(1)));
  impostor_lines(sel, co, 1, lines);
  EXPECT_FLOAT_EQ(lines[1].pos[0], 3.0f) << "a highlighted bond is whole";
  EXPECT_TRUE(same_rgb(lines[0].colour, selection_colour(1)));
}

TEST_F(ImpostorTest, UpdateRewritesOnlyWhatChanged) {
  ImpostorScene &s = g_impostor_scene;
  impostor_update(&s, sel, 1);
  EXPECT_EQ(s.rebuild_all, 1);
  impostor_update(&s, sel, 1);
  EXPECT_EQ(s.rebuild_all, 0);
  EXPECT_TRUE(s.atom_ranges.empty());
  EXPECT_TRUE(s.bond_ranges.empty());
  EXPECT_EQ(s.marks_changed, 0);

  // A dragged atom: its sphere and both its bonds.
  g_model.atoms.items[atoms[1]].pos.y = 0.5f;
  impostor_update(&s, sel, 1);
  EXPECT_EQ(s.rebuild_all, 0);
  ASSERT_EQ(s.atom_ranges.size(), 1u);
  EXPECT_EQ(s.atom_ranges[0].first, atoms[1]);
  EXPECT_EQ(s.atom_ranges[0].last, atoms[1] + 1);
  ASSERT_EQ(s.bond_ranges.size(), 1u);
  EXPECT_EQ(s.bond_ranges[0].first, cc);
  EXPECT_EQ(s.bond_ranges[0].last, co + 1);

  // A picked atom at the far end: its own slot and its bond.
  atom_mark(sel, atoms[3], true);
  impostor_update(&s, sel, 1);
  ASSERT_EQ(s.atom_ranges.size(), 1u);
  EXPECT_EQ(s.atom_ranges[0].first, atoms[3]);
  EXPECT_TRUE(s.bond_ranges.empty());

  // Settings, new records and changed colours rebuild all.
  set_render_mode(RENDER_STICK);
  impostor_update(&s, sel, 1);
  EXPECT_EQ(s.rebuild_all, 1);
  impostor_update(&s, sel, 0);
  EXPECT_EQ(s.rebuild_all, 1) << "the selection colour switch";
  atom_add(c, 9, 9, 9, 5, "B", 0);
  impostor_update(&s, sel, 0);
  EXPECT_EQ(s.rebuild_all, 1);
  g_elements.entries[6].red = 0.5f;
  impostor_update(&s, sel, 0);
  EXPECT_EQ(s.rebuild_all, 1);

  // A dashed mark: one tube per dash, drawn from both sides.
  Vec3f ends[3] = {{0, 2, 0}, {0.95f, 2, 0}, {0, 0, 0}};
  int none3[3] = {-1, -1, -1}, none2[2] = {-1, -1};
  vector_add(0, 1, 1, ends, none3, none2);
  impostor_update(&s, sel, 0);
  EXPECT_EQ(s.marks_changed, 1);
  ASSERT_EQ(s.mark_tubes.size(), 4u * 5u) << "9 segments, dashes at the even ones";
  EXPECT_LT(s.mark_tubes[0].radius, 0.0f);
  impostor_update(&s, sel, 0);
  EXPECT_EQ(s.marks_changed, 0);
}
