// Geometry shared by the editor: double vectors for all arithmetic, single
// vectors as stored in records, 4x4 matrices acting on column vectors
// (p' = M p, translation in column 3), and the view quaternion (x, y, z, w).
//
// Angles are radians except where a name ends in _deg. Every rotation matrix
// built here turns points by -angle under the right-hand rule; callers rely
// on that sign.
#pragma once

struct Vec3 { double x, y, z; };
struct Vec3f { float x, y, z; };
struct Mat4 { double m[4][4]; };      // [row][column]
struct Quat { float x, y, z, w; };    // vector part first, scalar last
struct ViewMatrix { float m[4][4]; }; // memory order, handed to GL as it lies

constexpr double kPi = 3.141592653589793;
constexpr double kRadToDeg = 57.29577951308232;

inline Vec3 vec_add(Vec3 a, Vec3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Vec3 vec_sub(Vec3 a, Vec3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline Vec3 vec_scale(Vec3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
inline double vec_dot(Vec3 a, Vec3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline Vec3 vec_widen(Vec3f a) { return {a.x, a.y, a.z}; }
inline Vec3f vec_narrow(Vec3 a) { return {(float)a.x, (float)a.y, (float)a.z}; }

Vec3 vec_cross(Vec3 a, Vec3 b);
double vec_length(Vec3 a);
Vec3 vec_normalize(Vec3 a);
double vec_angle_deg(Vec3 a, Vec3 b);
void vec_canonical_sign(Vec3 *a);
bool vec_is_tiny(Vec3 a);
Vec3 project_onto_plane(Vec3 n, Vec3 p);
double polar_angle(double x, double y);

Mat4 mat_identity();
Mat4 mat_axis_rotation(int k, double angle);
Mat4 mat_translation(Vec3 v, int sign);
Mat4 mat_multiply(const Mat4 &a, const Mat4 &b);
Mat4 mat_line_rotation(Vec3 p, Vec3 d, double angle);
Vec3 mat_apply3(const Mat4 &m, Vec3 v);

ViewMatrix quat_to_matrix(Quat q);
Quat quat_from_axis_angle(Vec3f a, float phi);
Quat quat_compose(Quat q1, Quat q2);
Quat quat_normalize(Quat q);
float trackball_project(float r, float x, float y);
Quat quat_trackball(float p1x, float p1y, float p2x, float p2y);
Vec3 quat_to_euler(Quat q); // (e0, e1, e2) in radians
Vec3 view_axis_in_model(Quat q);
Vec3 model_to_view(Quat q, Vec3 v);
Vec3 view_to_model(Quat q, Vec3 v);

// Atom-level geometry; atom arguments index the atom table (model.h).
// which = 0 reads pos, anything else reads ref_pos.
Vec3 atom_vector(int i, int j, int which);
Vec3 atom_unit_vector(int i, int j, int which);
double atom_distance(int i, int j);
double atom_angle_deg(int i, int j, int k, int l);
double atom_torsion_deg(int s0, int s1, int s2, int s3);
Vec3 atom_position(int i, int which);
void atom_set_position(int i, Vec3 v);
void atom_translate(int i, Vec3 v, double s);
void atom_rotate_about(int i, const Mat4 &m, Vec3 centre);
void atom_reset_to_ref(int i);
void atoms_translate(const int *list, int n, Vec3 v, double s);
void atoms_rotate_about(const int *list, int n, const Mat4 &m, Vec3 centre);
void atoms_reset_to_ref(const int *list, int n);

// Sorts idx[0..n-1] ascending by keys[idx[.]] (keys indexed by the index value).
void sort_indices_by_key(int *idx, const double *keys, int n);
