// Vector, matrix and quaternion arithmetic and the atom-level geometry.
#include "model/vecmath.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include "model/model.h"

namespace {

// Checks the vector, matrix, quaternion and atom-geometry helpers against hand-worked values, an
// independent Rodrigues rotation and seeded random inputs. The small helpers compare vectors
// component by component and rotate by Rodrigues' formula, so matrix results are checked against a
// separate computation rather than against themselves. The atom tests share a fixture that resets
// the global model, loads elements and adds five atoms under one potential before each test, and
// resets the model again afterwards. The index-sort tests cover ties, partial ranges, large
// already-ordered input and NaN keys.
void expect_vec(Vec3 got, Vec3 want, double tol = 1e-12) {
  EXPECT_NEAR(got.x, want.x, tol);
  EXPECT_NEAR(got.y, want.y, tol);
  EXPECT_NEAR(got.z, want.z, tol);
}

// Rotation of v by `angle` about unit axis k (right-hand rule), Rodrigues.
Vec3 rodrigues(Vec3 v, Vec3 k, double angle) {
  // Computes v cos a + (k × v) sin a + k (k·v)(1 − cos a); k is not normalised here, so callers
  // must pass a unit axis.
  double c = std::cos(angle), s = std::sin(angle);
  return vec_add(vec_add(vec_scale(v, c), vec_scale(vec_cross(k, v), s)),
                 vec_scale(k, vec_dot(k, v) * (1 - c)));
}

TEST(Vectors, Primitives) {
  expect_vec(vec_cross({1, 0, 0}, {0, 1, 0}), {0, 0, 1});
  // Worked: (2·6 − 3·5, 3·4 − 1·6, 1·5 − 2·4) = (−3, 6, −3).
  expect_vec(vec_cross({1, 2, 3}, {4, 5, 6}), {-3, 6, -3});
  // 3² + 4² + 12² = 169 has an exact root, so an exact double comparison holds.
  EXPECT_DOUBLE_EQ(vec_length({3, 4, 12}), 13.0);
  expect_vec(vec_normalize({0, 3, 4}), {0, 0.6, 0.8});
  EXPECT_TRUE(std::isnan(vec_normalize({0, 0, 0}).x)); // not guarded
  // The normal (0,0,2) is not unit length, yet the expected result is (1,2,0), so the projection
  // must divide the normal's length out rather than subtract v·n times n.
  expect_vec(project_onto_plane({0, 0, 2}, {1, 2, 3}), {1, 2, 0});
}

TEST(Vectors, CanonicalSignAndTiny) {
  // Worked: (−1,2,3) has component product −6, so every sign flips; (−1,−2,3) has product 6 and
  // stays; any zero component makes the product 0 and leaves the vector as it is.
  struct Case { Vec3 in, out; } cases[] = {
      {{-1, 2, 3}, {1, -2, -3}},   // product negative: flipped
      {{-1, -2, -3}, {1, 2, 3}},
      {{-1, -2, 3}, {-1, -2, 3}},  // product positive: kept
      {{-1, 0, 3}, {-1, 0, 3}},    // a zero component: kept
      {{0, -2, -3}, {0, -2, -3}},
  };
  for (auto &c : cases) {
    Vec3 v = c.in;
    vec_canonical_sign(&v);
    expect_vec(v, c.out, 0);
  }
  // These cases fit a bound of 0.01 on the sum of absolute components: 0.004+0.003+0.002 = 0.009
  // passes and 0.005+0.005+0.001 = 0.011 fails. The failing vector is shorter than 0.01, which
  // rules out a plain length test.
  EXPECT_TRUE(vec_is_tiny({0.01, 0, 0}));
  EXPECT_TRUE(vec_is_tiny({-0.004, 0.003, 0.002}));
  EXPECT_FALSE(vec_is_tiny({0.0101, 0, 0}));
  EXPECT_FALSE(vec_is_tiny({0.005, -0.005, 0.001}));
}

TEST(Vectors, AngleIsNeverNaN) {
  EXPECT_NEAR(vec_angle_deg({1, 0, 0}, {0, 2, 0}), 90.0, 1e-12);
  EXPECT_NEAR(vec_angle_deg({1, 0, 0}, {1, 1, 0}), 45.0, 1e-12);
  // (1,1,1) with itself gives a cosine of 1.0000000000000002 before clamping.
  EXPECT_EQ(vec_angle_deg({1, 1, 1}, {1, 1, 1}), 0.0);
  // A scaled copy must also clamp to exactly 0, and the opposite vector to exactly 180.
  EXPECT_EQ(vec_angle_deg({1, 1, 1}, {2, 2, 2}), 0.0);
  EXPECT_EQ(vec_angle_deg({1, 1, 1}, {-1, -1, -1}), 180.0);
  // Random vectors are compared with a positive (7) or negative (−3) multiple of themselves,
  // alternating with t, which drives the cosine to both ends of its range. The ASSERT stops at the
  // first NaN.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-5, 5);
  for (int t = 0; t < 2000; t++) {
    Vec3 a = {u(rng), u(rng), u(rng)};
    double k = t % 2 ? 7.0 : -3.0;
    double angle = vec_angle_deg(a, vec_scale(a, k));
    ASSERT_FALSE(std::isnan(angle));
    EXPECT_NEAR(angle, k > 0 ? 0.0 : 180.0, 1e-5);
  }
}

TEST(Vectors, PolarAngle) {
  // Expected angles lie in [0, 2π), except for (1,−1), which gives −π/4 while (0,−1) gives 3π/2,
  // so results do not fall in a single range. When both coordinates are under 1e-6 the point
  // counts as the origin and gives 0, not π/2.
  struct Case { double x, y, want; } cases[] = {
      {1, 0, 0},
      {0, 1, kPi / 2},
      {0, -1, 3 * kPi / 2},
      {-1, 0, kPi},
      {0, 0, 0},
      {1, 1, kPi / 4},
      {-1, 1, 3 * kPi / 4},
      {-1, -1, 5 * kPi / 4},
      {1, -1, -kPi / 4},
      {5e-7, 2, kPi / 2},     // |x| below 1e-6 counts as zero
      {5e-7, 5e-7, 0},
  };
  for (auto &c : cases) EXPECT_NEAR(polar_angle(c.x, c.y), c.want, 1e-12) << c.x << "," << c.y;
}

TEST(Matrices, AxisRotationSign) {
  // Every axis turns points by -angle under the right-hand rule.
  struct Case { int k; Vec3 in, out; } cases[] = {
      {3, {1, 0, 0}, {0, -1, 0}},
      {1, {0, 1, 0}, {0, 0, -1}},
      {2, {0, 0, 1}, {-1, 0, 0}},
      {3, {0, 0, 1}, {0, 0, 1}},
  };
  for (auto &c : cases) {
    Mat4 m = mat_axis_rotation(c.k, kPi / 2);
    expect_vec(mat_apply3(m, c.in), c.out);
    // Results are affine 4×4 matrices with an empty translation column and a unit corner.
    EXPECT_EQ(m.m[3][3], 1.0);
    EXPECT_EQ(m.m[0][3], 0.0);
  }
}

TEST(Matrices, TranslationMultiplyTranspose) {
  // The fourth column holds −sign·offset: sign 1 gives (−1,−2,−3) and sign −1 gives (1,2,3), so
  // multiplying the two gives the identity exactly.
  Mat4 t = mat_translation({1, 2, 3}, 1);
  EXPECT_EQ(t.m[0][3], -1.0);
  EXPECT_EQ(t.m[2][3], -3.0);
  Mat4 back = mat_translation({1, 2, 3}, -1);
  EXPECT_EQ(back.m[1][3], 2.0);
  Mat4 id = mat_multiply(t, back);
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) EXPECT_EQ(id.m[i][j], i == j ? 1.0 : 0.0);
  // Two axis rotations composed and then multiplied by their transpose must give the identity to
  // 1e-15, which checks that mat_multiply keeps the product orthogonal.
  Mat4 r = mat_multiply(mat_axis_rotation(1, 0.3), mat_axis_rotation(2, 0.7));
  Mat4 rt;
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) rt.m[i][j] = r.m[j][i];
  Mat4 p = mat_multiply(r, rt); // orthogonal
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) EXPECT_NEAR(p.m[i][j], i == j ? 1.0 : 0.0, 1e-15);
  EXPECT_EQ(rt.m[0][1], r.m[1][0]);
}

TEST(Matrices, LineRotation) {
  // Worked: (2,0,0) relative to the point (1,0,0) is (1,0,0); turning it by −90° about z gives
  // (0,−1,0), and adding the point back gives (1,−1,0). The translation sits in column 3 and must
  // be added to the 3×3 product.
  Mat4 m = mat_line_rotation({1, 0, 0}, {0, 0, 1}, kPi / 2);
  Vec3 x = {2, 0, 0};
  expect_vec(vec_add(mat_apply3(m, x), {m.m[0][3], m.m[1][3], m.m[2][3]}), {1, -1, 0});
  // General lines: X -> P + R(X - P), R the rotation by -angle about D.
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-2, 2);
  for (int t = 0; t < 200; t++) {
    Vec3 p = {u(rng), u(rng), u(rng)}, d = {u(rng), u(rng), u(rng)}, q = {u(rng), u(rng), u(rng)};
    // The first two trials force axes along −z and +y, so these exact directions are covered
    // alongside the random ones.
    if (t == 0) d = {0, 0, -1};
    if (t == 1) d = {0, 1, 0};
    double angle = u(rng);
    Mat4 r = mat_line_rotation(p, d, angle);
    Vec3 got = vec_add(mat_apply3(r, q), {r.m[0][3], r.m[1][3], r.m[2][3]});
    // The reference normalises d and rotates by −angle, so mat_line_rotation must accept a
    // direction of any length.
    Vec3 want = vec_add(p, rodrigues(vec_sub(q, p), vec_normalize(d), -angle));
    expect_vec(got, want, 1e-9);
    EXPECT_EQ(r.m[3][0], 0.0);
    EXPECT_EQ(r.m[3][3], 1.0);
  }
}

TEST(Quaternions, MatrixAndViewRotations) {
  // The components are ordered x, y, z, w, so {0,0,0,1} is the identity and must give the float
  // identity exactly.
  ViewMatrix id = quat_to_matrix({0, 0, 0, 1});
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) EXPECT_EQ(id.m[i][j], i == j ? 1.0f : 0.0f);
  float h = (float)std::sqrt(0.5);
  Quat q = {0, 0, h, h}; // 90 degrees about z
  ViewMatrix m = quat_to_matrix(q);
  // A 90° turn about z puts −1 at row 0, column 1 and +1 at row 1, column 0, the layout of a
  // matrix acting on column vectors.
  EXPECT_NEAR(m.m[0][1], -1.0, 1e-6);
  EXPECT_NEAR(m.m[1][0], 1.0, 1e-6);
  // The view x axis in model space must equal the matrix's first column and view_to_model of
  // (1,0,0), bit for bit.
  expect_vec(view_axis_in_model(q), {m.m[0][0], m.m[1][0], m.m[2][0]}, 0);
  expect_vec(view_axis_in_model(q), view_to_model(q, {1, 0, 0}), 0);
  Quat r = quat_from_axis_angle({1, 2, -0.5f}, 0.8f);
  Vec3 v = {0.3, -1.2, 2.5};
  // model_to_view and view_to_model must undo each other, to float precision, for a non-unit axis.
  expect_vec(view_to_model(r, model_to_view(r, v)), v, 1e-6);
}

TEST(Quaternions, FromAxisAngleNormalisesAxis) {
  // Axis (0,0,5) with angle π gives (0,0,1,0): the axis is scaled to unit length and the half
  // angle gives sin = 1 and cos = 0.
  Quat q = quat_from_axis_angle({0, 0, 5}, (float)kPi);
  EXPECT_NEAR(q.x, 0, 1e-7);
  EXPECT_NEAR(q.z, 1, 1e-7);
  EXPECT_NEAR(q.w, 0, 1e-7);
}

TEST(Quaternions, ComposeRenormalisesEvery98thCall) {
  // Composing with the identity returns q unchanged except on the call that
  // renormalises (divides by the sum of squares, here 4).
  Quat q = {1, 1, 1, 1}, id = {0, 0, 0, 1};
  std::vector<int> hits;
  for (int k = 0; k < 3 * 98; k++) { // any 294 calls hold exactly 3
    Quat r = quat_compose(q, id);
    // The first hit's index is not checked, only the 98-call spacing, so the test holds wherever
    // the call counter starts.
    if (r.x != 1.0f) {
      EXPECT_EQ(r.x, 0.25f);
      EXPECT_EQ(r.w, 0.25f);
      hits.push_back(k);
    }
  }
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[1] - hits[0], 98);
  EXPECT_EQ(hits[2] - hits[1], 98);
  // The product itself: two quarter turns about z make a half turn.
  float h = (float)std::sqrt(0.5);
  Quat z90 = {0, 0, h, h};
  Quat z180 = quat_compose(z90, z90);
  // A quaternion and its negative are the same rotation, so only |z| is checked.
  EXPECT_NEAR(std::fabs(z180.z), 1.0, 1e-6);
  EXPECT_NEAR(z180.w, 0.0, 1e-6);
}

TEST(Quaternions, Trackball) {
  // Equal start and end points give the identity quaternion exactly.
  Quat same = quat_trackball(0.1f, -0.2f, 0.1f, -0.2f);
  EXPECT_EQ(same.x, 0.0f);
  EXPECT_EQ(same.y, 0.0f);
  EXPECT_EQ(same.z, 0.0f);
  EXPECT_EQ(same.w, 1.0f);
  EXPECT_FLOAT_EQ(trackball_project(0.4f, 0.0f, 0.0f), 0.4f);
  // The first argument is the radius. Inside the ball, at distance 0.1, the height is sqrt(0.4² −
  // 0.1²); at distance 0.6 the hyperbolic sheet gives (0.4²/2)/0.6 = 0.08/0.6.
  EXPECT_FLOAT_EQ(trackball_project(0.4f, 0.1f, 0.0f), (float)std::sqrt(0.16 - 0.01));
  EXPECT_FLOAT_EQ(trackball_project(0.4f, 0.6f, 0.0f), (float)(0.08 / 0.6)); // hyperbolic sheet
  Quat q = quat_trackball(0.0f, 0.0f, 0.1f, 0.0f);
  EXPECT_NEAR(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w, 1.0, 1e-6);
  EXPECT_NEAR(q.x, 0.0, 1e-7); // a horizontal drag turns about the y axis
  Quat back = quat_trackball(0.1f, 0.0f, 0.0f, 0.0f);
  // Reversing the drag must reverse the turn about y.
  EXPECT_NEAR(back.y, -q.y, 1e-6);
  // A drag far outside the ball clamps the arcsine argument.
  Quat far = quat_trackball(-5.0f, 0.0f, 5.0f, 0.0f);
  EXPECT_FALSE(std::isnan(far.w));
}

TEST(Quaternions, Euler) {
  Vec3 e = quat_to_euler({0, 0, 0, 1});
  EXPECT_EQ(e.x, 0.0);
  EXPECT_EQ(e.y, 0.0);
  EXPECT_EQ(e.z, 0.0);
  EXPECT_TRUE(std::signbit(e.z)); // arctan(0 / -1)
  char text[64];
  // The identity prints as "0.00  0.00  -0.00" because of the negative zero, the same text the
  // view tests expect on the status line.
  std::snprintf(text, sizeof text, "%.2f  %.2f  %.2f", e.x * kRadToDeg, e.y * kRadToDeg, e.z * kRadToDeg);
  EXPECT_STREQ(text, "0.00  0.00  -0.00");
  // A half turn about z: B = 0, K = -1, so e1 is corrected by pi.
  Vec3 z = quat_to_euler({0, 0, 1, 0});
  // Only |y| is checked, since the π correction can land on either sign.
  EXPECT_NEAR(std::fabs(z.y), kPi, 1e-12);
}

class AtomGeometry : public ::testing::Test {
protected:
  // Atom E sits 1e-6 from atom A along z, closer than the 1e-5 cutoff that atom_unit_vector uses
  // below.
  void SetUp() override {
    model_reset();
    elements_load();
    int p = potential_add(6, nullptr, 0);
    atom_add(p, 0, 0, 0, 0, "A", 0);
    atom_add(p, 1, 0, 0, 1, "B", 0);
    atom_add(p, 0, 2, 0, 2, "C", 0);
    atom_add(p, 1, 0, 1, 3, "D", 0);
    atom_add(p, 0, 0, 0.000001, 4, "E", 0);
  }
  // Resetting the global model again keeps these atoms out of later tests.
  void TearDown() override { model_reset(); }
};

TEST_F(AtomGeometry, MeasuresAndUnitVectors) {
  expect_vec(atom_vector(0, 1, 0), {1, 0, 0});
  expect_vec(atom_unit_vector(0, 2, 0), {0, 1, 0});
  expect_vec(atom_unit_vector(0, 4, 0), {0, 0, 0}, 0); // closer than 1e-5
  EXPECT_DOUBLE_EQ(atom_distance(1, 2), std::sqrt(5.0));
  EXPECT_NEAR(atom_angle_deg(0, 1, 2, 0), 90.0, 1e-12); // at atom 0 between 1 and 2
  // Torsion about the 0-2 axis between 1 and 3: (1,0,0) against (1,0,1).
  EXPECT_NEAR(atom_torsion_deg(0, 1, 2, 3), 45.0, 1e-6);
  // The 0–2 axis is y. B lies off it along +x and D now lies along −x, on opposite sides, so the
  // torsion becomes 180°.
  atom_set_position(3, {-1, 0.5, 0});
  EXPECT_NEAR(atom_torsion_deg(0, 1, 2, 3), 180.0, 1e-6);
}

TEST_F(AtomGeometry, MovesRoundToSingleAndResetRestores) {
  // Positions are stored as float, so 0.1 reads back as 0.1f.
  atom_set_position(0, {0.1, 0.2, 0.3});
  EXPECT_EQ(g_model.atoms.items[0].pos.x, 0.1f);
  expect_vec(atom_position(0, 1), {0, 0, 0}, 0); // ref_pos unchanged
  // Worked: the current position (1,0,0) plus 0.5·(1,2,3) gives (1.5,1,1.5).
  atom_translate(1, {1, 2, 3}, 0.5);
  expect_vec(atom_position(1, 0), {1.5, 1, 1.5}, 0);
  Mat4 m = mat_axis_rotation(3, kPi / 2);
  atom_rotate_about(2, m, {0, 1, 0}); // (0,2,0) about (0,1,0): (0,1,0)+(1,0,0)
  expect_vec(atom_position(2, 0), {1, 1, 0}, 1e-7);
  // The reference position, untouched by the move, is copied back.
  atom_reset_to_ref(1);
  expect_vec(atom_position(1, 0), {1, 0, 0}, 0);
  int list[2] = {0, 3};
  // Atom D at z = 1 plus 2·1 gives 3; atom 0 is moved along with it.
  atoms_translate(list, 2, {0, 0, 1}, 2.0);
  EXPECT_EQ(g_model.atoms.items[3].pos.z, 3.0f);
  // The identity matrix leaves positions unchanged whatever the centre.
  atoms_rotate_about(list, 2, mat_identity(), {5, 5, 5});
  EXPECT_EQ(g_model.atoms.items[3].pos.z, 3.0f);
  // Both listed atoms return to their reference positions, which also undoes the earlier
  // atom_set_position on atom 0.
  atoms_reset_to_ref(list, 2);
  EXPECT_EQ(g_model.atoms.items[0].pos.x, 0.0f);
  EXPECT_EQ(g_model.atoms.items[3].pos.z, 1.0f);
}

TEST(SortIndices, AscendingByKey) {
  std::vector<double> keys = {5.0, 1.0, 4.0, 1.0, 3.0, 2.0};
  // Keys by index are 5,1,4,1,3,2, so sorting all six gives 1 and 3 (key 1), then 5, 4, 2 and 0.
  // Ties come out in index order, not input order: input {3,0,1} gives {1,3,0}.
  struct Case { std::vector<int> in, out; } cases[] = {
      {{1, 5, 4, 2, 0}, {1, 5, 4, 2, 0}},    // already sorted, distinct
      {{0, 1, 2, 3, 4, 5}, {1, 3, 5, 4, 2, 0}},
      {{3, 0, 1}, {1, 3, 0}},                 // equal keys in index order
      {{2}, {2}},
      {{}, {}},
  };
  for (auto &c : cases) {
    std::vector<int> idx = c.in;
    sort_indices_by_key(idx.data(), keys.data(), (int)idx.size());
    EXPECT_EQ(idx, c.out);
  }
  // Only the first n entries move.
  std::vector<int> part = {4, 0, 1};
  // With n = 2, indices 4 and 0 have keys 3 and 5, already in order, and index 1 past n is never
  // read or moved.
  sort_indices_by_key(part.data(), keys.data(), 2);
  EXPECT_EQ(part, (std::vector<int>{4, 0, 1}));
}

TEST(SortIndices, LargeSortedAndReversedInput) {
  // Distance lists from FEFF input files arrive sorted already.
  const int n = 200000;
  std::vector<double> keys(n);
  std::vector<int> idx(n);
  // 200000 indices in key order, then the same list reversed, must both come out sorted.
  for (int i = 0; i < n; i++) keys[i] = i * 0.01, idx[i] = i;
  sort_indices_by_key(idx.data(), keys.data(), n);
  EXPECT_TRUE(std::is_sorted(idx.begin(), idx.end()));
  std::reverse(idx.begin(), idx.end());
  sort_indices_by_key(idx.data(), keys.data(), n);
  EXPECT_TRUE(std::is_sorted(idx.begin(), idx.end()));
  // With a NaN key in the middle, the expected order {2,0,1} puts the NaN entry last.
  std::vector<double> nan_keys = {2.0, NAN, 1.0};
  std::vector<int> small = {0, 1, 2};
  sort_indices_by_key(small.data(), nan_keys.data(), 3);
  EXPECT_EQ(small, (std::vector<int>{2, 0, 1}));
}

} // namespace
