// Vector, matrix and quaternion arithmetic, and the atom-level operations
// that read and move atom positions.
#include "model/vecmath.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "model/model.h"

namespace {

// The renormalisation counter of quat_compose: the only state of this file.
struct VecmathState {
  // Counts quat_compose calls since the last renormalisation. It is reset to 0 each time, so every
  // 98th composition comes back normalised.
  int compose_count = 0;
};
// One counter shared by every caller of quat_compose. It counts compositions of all quaternions
// together, not per quaternion.
VecmathState g_vecmath;

Atom &atom_at(int i) {
  // Every atom-level operation below reaches the atom table of g_model through here. An index
  // outside the table stops a debug build at this assert.
  assert(i >= 0 && i < g_model.atoms.count);
  return g_model.atoms.items[i];
}

} // namespace

Vec3 vec_cross(Vec3 a, Vec3 b) {
  // Right-hand rule: (1,0,0) x (0,1,0) gives (0*0-0*1, 0*0-1*0, 1*1-0*0) = (0,0,1).
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double vec_length(Vec3 a) { return std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z); }

Vec3 vec_normalize(Vec3 a) {
  double l = vec_length(a);
  return {a.x / l, a.y / l, a.z / l};
}

// The cosine is clamped: rounding puts it just outside [-1, 1] for exactly
// parallel or antiparallel vectors, where arccos would give NaN.
double vec_angle_deg(Vec3 a, Vec3 b) {
  double c = vec_dot(a, b) / (vec_length(a) * vec_length(b));
  if (c > 1.0) c = 1.0;
  if (c < -1.0) c = -1.0;
  return std::acos(c) * kRadToDeg;
}

void vec_canonical_sign(Vec3 *a) {
  // Flips the vector when its component product is negative, so (1,-2,3) becomes (-1,2,-3). A
  // vector with any zero component is left as it is.
  if (a->x * a->y * a->z < 0) {
    a->x = -a->x;
    a->y = -a->y;
    a->z = -a->z;
  }
}

// Uses the sum of absolute components, not the length: (0.005, 0.005, 0) sums to 0.01 and counts
// as tiny.
bool vec_is_tiny(Vec3 a) { return std::fabs(a.x) + std::fabs(a.y) + std::fabs(a.z) <= 0.01; }

Vec3 project_onto_plane(Vec3 n, Vec3 p) {
  // t makes n·(p + t n) zero, which removes p's component along n. n need not be a unit vector,
  // since the division by n·n scales for it.
  double t = -vec_dot(n, p) / vec_dot(n, n);
  return vec_add(p, vec_scale(n, t));
}

// Angle of (x, y) in [-pi/2, 3pi/2).
double polar_angle(double x, double y) {
  // Example (-1, 1): atan(-1) = -pi/4, plus pi gives 3pi/4. With x near zero the result is pi/2 or
  // 3pi/2 by the sign of y, and 0 at the origin.
  if (std::fabs(x) >= 1e-6) {
    double a = std::atan(y / x);
    return x < 0 ? a + kPi : a;
  }
  if (std::fabs(y) < 1e-6) return 0.0;
  return y < 0 ? 4.71238898038469 : 1.5707963267948966;
}

Mat4 mat_identity() {
  Mat4 r{};
  for (int i = 0; i < 4; i++) r.m[i][i] = 1.0;
  return r;
}

Mat4 mat_axis_rotation(int k, double angle) {
  assert(k >= 1 && k <= 3);
  // Cyclic axis order. For k = 3, a = 2, i = 0, j = 1, so the point (1,0,0) maps to column 0,
  // (cos, -sin, 0): a turn by -angle about z.
  static const int next_i[3] = {1, 2, 0};
  static const int next_j[3] = {2, 0, 1};
  double co = std::cos(angle), si = std::sin(angle);
  int a = k - 1, i = next_i[a], j = next_j[a];
  Mat4 r{};
  r.m[3][3] = 1.0;
  r.m[a][a] = 1.0;
  r.m[i][i] = co;
  r.m[j][j] = co;
  r.m[i][j] = si;
  r.m[j][i] = -si;
  return r;
}

Mat4 mat_translation(Vec3 v, int sign) {
  Mat4 r = mat_identity();
  // sign >= 0 translates by -v, moving v to the origin. With v = (1,2,3) and sign 1, column 3 is
  // (-1,-2,-3). A negative sign translates by +v.
  double s = sign >= 0 ? -1.0 : 1.0;
  r.m[0][3] = s * v.x;
  r.m[1][3] = s * v.y;
  r.m[2][3] = s * v.z;
  return r;
}

Mat4 mat_multiply(const Mat4 &a, const Mat4 &b) {
  Mat4 r{};
  for (int i = 0; i < 4; i++)
    for (int j = 0; j < 4; j++) {
      double s = 0.0;
      // Row-by-column product. For column vectors the result applies b first, then a.
      for (int k = 0; k < 4; k++) s += a.m[i][k] * b.m[k][j];
      r.m[i][j] = s;
    }
  return r;
}

// Turns d onto +z, rotates about z with the sign of mat_axis_rotation, turns
// back: a point X goes to P + R(X - P) with R the rotation by -angle about d.
Mat4 mat_line_rotation(Vec3 p, Vec3 d, double angle) {
  // az is d's azimuth in the xy plane. ay is the angle of d from +z, because polar_angle takes (z,
  // r) here.
  double az = polar_angle(d.x, d.y);
  double r = std::sqrt(d.x * d.x + d.y * d.y);
  double ay = polar_angle(d.z, r);
  Mat4 to_origin = mat_translation(p, 1);
  Mat4 back = mat_translation(p, -1);
  Mat4 rz1 = mat_axis_rotation(3, az), rz2 = mat_axis_rotation(3, -az);
  Mat4 ry1 = mat_axis_rotation(2, ay), ry2 = mat_axis_rotation(2, -ay);
  Mat4 rt = mat_axis_rotation(3, angle);
  // The product is back*rz2*ry2*rt*ry1*rz1*to_origin, applied right to left. rz1 brings d into the
  // xz plane, ry1 turns it onto +z, rt turns about z, and ry2, rz2 and back undo the first steps.
  Mat4 a = mat_multiply(rz1, to_origin);
  Mat4 b = mat_multiply(ry1, a);
  a = mat_multiply(rt, b);
  b = mat_multiply(ry2, a);
  a = mat_multiply(rz2, b);
  return mat_multiply(back, a);
}

Vec3 mat_apply3(const Mat4 &m, Vec3 v) {
  // Only the upper 3x3 block is used and the translation column is ignored. atom_rotate_about
  // therefore subtracts the centre before applying and adds it back after.
  return {m.m[0][0] * v.x + m.m[0][1] * v.y + m.m[0][2] * v.z,
          m.m[1][0] * v.x + m.m[1][1] * v.y + m.m[1][2] * v.z,
          m.m[2][0] * v.x + m.m[2][1] * v.y + m.m[2][2] * v.z};
}

ViewMatrix quat_to_matrix(Quat q) {
  // The standard rotation matrix of a unit quaternion. A q that is not unit length also scales
  // points.
  float x = q.x, y = q.y, z = q.z, w = q.w;
  ViewMatrix m{};
  m.m[0][0] = 1.0f - 2.0f * (y * y + z * z);
  m.m[0][1] = 2.0f * (x * y - z * w);
  m.m[0][2] = 2.0f * (z * x + y * w);
  m.m[1][0] = 2.0f * (x * y + z * w);
  m.m[1][1] = 1.0f - 2.0f * (z * z + x * x);
  m.m[1][2] = 2.0f * (y * z - x * w);
  m.m[2][0] = 2.0f * (z * x - y * w);
  m.m[2][1] = 2.0f * (y * z + x * w);
  m.m[2][2] = 1.0f - 2.0f * (y * y + x * x);
  m.m[3][3] = 1.0f;
  return m;
}

Quat quat_from_axis_angle(Vec3f a, float phi) {
  // The axis is normalised here, so its length does not matter to callers. The quaternion carries
  // half the angle, hence phi / 2.
  float inv = 1.0f / std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
  float s = std::sin(phi / 2.0f);
  return {a.x * inv * s, a.y * inv * s, a.z * inv * s, std::cos(phi / 2.0f)};
}

Quat quat_compose(Quat q1, Quat q2) {
  // t1 = q1.xyz q2.w, t2 = q2.xyz q1.w, t3 = q2.xyz x q1.xyz
  float t3x = q2.y * q1.z - q2.z * q1.y;
  float t3y = q2.z * q1.x - q2.x * q1.z;
  float t3z = q2.x * q1.y - q2.y * q1.x;
  Quat r;
  // With t3 = v2 x v1, this is the Hamilton product q2*q1, which rotates by q1 first and then by
  // q2.
  r.x = q1.x * q2.w + q2.x * q1.w + t3x;
  r.y = q1.y * q2.w + q2.y * q1.w + t3y;
  r.z = q1.z * q2.w + q2.z * q1.w + t3z;
  r.w = q1.w * q2.w - (q1.x * q2.x + q1.y * q2.y + q1.z * q2.z);
  // Periodic renormalisation limits the float drift that repeated trackball compositions build up.
  if (++g_vecmath.compose_count > 97) {
    g_vecmath.compose_count = 0;
    r = quat_normalize(r);
  }
  return r;
}

// Divides by the sum of squares, not by its square root.
Quat quat_normalize(Quat q) {
  // s is the squared norm. A q of length 1.01 gives s = 1.0201 and comes out with length 1.01 /
  // 1.0201, about 0.990.
  float s = q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w;
  return {q.x / s, q.y / s, q.z / s, q.w / s};
}

float trackball_project(float r, float x, float y) {
  double d = std::sqrt((double)x * x + (double)y * y);
  double rr = r;
  // Inside r/sqrt2 the point lies on the sphere, z = sqrt(r² - d²). Outside, it lies on the
  // hyperbola z = r²/(2d). Both give r/sqrt2 at d = r/sqrt2, which is about 0.283 for r = 0.4.
  if (d < rr * 0.7071067811865476) return (float)std::sqrt(rr * rr - d * d);
  double t = rr / 1.4142135623730951;
  return (float)(t * t / d);
}

Quat quat_trackball(float p1x, float p1y, float p2x, float p2y) {
  // Equal points give the identity quaternion, with no axis to build.
  if (p1x == p2x && p1y == p2y) return {0.0f, 0.0f, 0.0f, 1.0f};
  const float radius = 0.4f;
  Vec3f p1 = {p1x, p1y, trackball_project(radius, p1x, p1y)};
  Vec3f p2 = {p2x, p2y, trackball_project(radius, p2x, p2y)};
  Vec3f axis = {p2.y * p1.z - p2.z * p1.y, p2.z * p1.x - p2.x * p1.z, p2.x * p1.y - p2.y * p1.x};
  float dx = p1.x - p2.x, dy = p1.y - p2.y, dz = p1.z - p2.z;
  // The chord between the two points over the sphere's diameter. phi = 2 asin(t) is the angle that
  // chord spans. The clamp keeps asin defined when hyperbola points lie farther apart than the
  // diameter.
  float t = std::sqrt(dx * dx + dy * dy + dz * dz) / (2.0f * radius);
  t = std::clamp(t, -1.0f, 1.0f);
  float phi = 2.0f * std::asin(t);
  return quat_from_axis_angle(axis, phi);
}

Vec3 quat_to_euler(Quat q) {
  double x = q.x, y = q.y, z = q.z, w = q.w;
  // For a unit q, A, B, K and E equal m[2][0], m[1][0], m[0][0] and m[2][1] of quat_to_matrix, and
  // F equals -m[2][2]. The atan results lie in (-pi/2, pi/2), and the f flags below move them by
  // pi by the signs of B, K and F.
  double A = 2.0 * (x * z - y * w);
  double B = 2.0 * (x * y + z * w);
  double K = x * x - y * y - z * z + w * w;
  double E = 2.0 * (y * z + x * w);
  double F = x * x + y * y - z * z - w * w;
  double e0 = std::asin(A), e1 = std::atan(B / K), e2 = std::atan(E / F);
  double s = e1 >= 0 ? 1.0 : -1.0;
  double f0 = B >= 0 ? s : -s;
  double s2 = f0 >= 0 ? 1.0 : -1.0;
  double f1 = K >= 0 ? s2 : -s2;
  double f2 = F >= 0 ? -s2 : s2;
  if (f0 < 0) e0 = e0 >= 0 ? kPi - e0 : -kPi - e0;
  if (f1 < 0) e1 = e1 >= 0 ? e1 - kPi : e1 + kPi;
  if (f2 < 0) e2 = e2 >= 0 ? e2 - kPi : e2 + kPi;
  return {e0, e1, e2};
}

Vec3 view_axis_in_model(Quat q) {
  ViewMatrix m = quat_to_matrix(q);
  // Column 0 of the matrix built from q.
  return {m.m[0][0], m.m[1][0], m.m[2][0]};
}

Vec3 model_to_view(Quat q, Vec3 v) {
  ViewMatrix m = quat_to_matrix(q);
  double in[3] = {v.x, v.y, v.z}, out[3];
  for (int i = 0; i < 3; i++) {
    out[i] = 0.0;
    // Multiplies by the transpose, while view_to_model uses m itself. For a unit q the two are
    // inverses of each other.
    for (int j = 0; j < 3; j++) out[i] += (double)m.m[j][i] * in[j];
  }
  return {out[0], out[1], out[2]};
}

Vec3 view_to_model(Quat q, Vec3 v) {
  ViewMatrix m = quat_to_matrix(q);
  double in[3] = {v.x, v.y, v.z}, out[3];
  for (int i = 0; i < 3; i++) {
    out[i] = 0.0;
    for (int j = 0; j < 3; j++) out[i] += (double)m.m[i][j] * in[j];
  }
  return {out[0], out[1], out[2]};
}

Vec3 atom_vector(int i, int j, int which) {
  // Points from atom i to atom j.
  return vec_sub(atom_position(j, which), atom_position(i, which));
}

Vec3 atom_unit_vector(int i, int j, int which) {
  Vec3 v = atom_vector(i, j, which);
  double l = vec_length(v);
  // Below 1e-5 Angstrom a zero vector is returned instead of dividing.
  if (l < 1e-5) return {0.0, 0.0, 0.0};
  return {v.x / l, v.y / l, v.z / l};
}

double atom_distance(int i, int j) {
  // Reads pos only, whatever the positions atom_vector is given.
  return vec_length(vec_sub(vec_widen(atom_at(i).pos), vec_widen(atom_at(j).pos)));
}

double atom_angle_deg(int i, int j, int k, int l) {
  // Measures the angle between i→j and l→k. Called as (a, b, b, c), both vectors point into b,
  // which gives the bond angle at b.
  return vec_angle_deg(atom_vector(i, j, 0), atom_vector(l, k, 0));
}

double atom_torsion_deg(int s0, int s1, int s2, int s3) {
  Vec3 a = atom_vector(s0, s1, 0);
  Vec3 b = atom_vector(s0, s2, 0);
  Vec3 d = atom_vector(s0, s3, 0);
  // Both vectors start at s0 and are projected onto the plane normal to s0→s2. The result is
  // unsigned, in 0..180.
  return vec_angle_deg(project_onto_plane(b, a), project_onto_plane(b, d));
}

Vec3 atom_position(int i, int which) {
  const Atom &a = atom_at(i);
  return vec_widen(which == 0 ? a.pos : a.ref_pos);
}

// Stored as float, about seven significant digits.
void atom_set_position(int i, Vec3 v) { atom_at(i).pos = vec_narrow(v); }

void atom_translate(int i, Vec3 v, double s) {
  Atom &a = atom_at(i);
  // Moves by s*v, so s = -1 undoes a move by v.
  a.pos = vec_narrow(vec_add(vec_scale(v, s), vec_widen(a.pos)));
}

void atom_rotate_about(int i, const Mat4 &m, Vec3 centre) {
  Atom &a = atom_at(i);
  a.pos = vec_narrow(vec_add(centre, mat_apply3(m, vec_sub(vec_widen(a.pos), centre))));
}

void atom_reset_to_ref(int i) {
  Atom &a = atom_at(i);
  // ref_pos is left unchanged, so the reset can be repeated.
  a.pos = a.ref_pos;
}

void atoms_translate(const int *list, int n, Vec3 v, double s) {
  // Each entry goes through atom_at, and an index listed twice is moved twice.
  for (int k = 0; k < n; k++) atom_translate(list[k], v, s);
}

void atoms_rotate_about(const int *list, int n, const Mat4 &m, Vec3 centre) {
  for (int k = 0; k < n; k++) atom_rotate_about(list[k], m, centre);
}

void atoms_reset_to_ref(const int *list, int n) {
  for (int k = 0; k < n; k++) atom_reset_to_ref(list[k]);
}

// Ascending by key; equal keys keep ascending index order, and NaN keys go
// last. A plain first-element-pivot quicksort is quadratic and recurses n
// deep on input that is already sorted, which distance lists from FEFF input
// files usually are.
void sort_indices_by_key(int *idx, const double *keys, int n) {
  if (n <= 1) return;
  // Ties broken by index make the order total, so the result is fixed even though std::sort is not
  // stable. Keys {2, NaN, 1, 2} with idx {0,1,2,3} give {2,0,3,1}.
  std::sort(idx, idx + n, [keys](int a, int b) {
    double ka = keys[a], kb = keys[b];
    bool na = std::isnan(ka), nb = std::isnan(kb);
    if (na != nb) return nb;
    if (!na && ka != kb) return ka < kb;
    return a < b;
  });
}
