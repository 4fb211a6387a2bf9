// Impostor drawing: each sphere and each tube is one screen-aligned quad
// that covers its outline; the fragment shader casts the eye ray against
// the exact shape, writes the depth of the hit and lights it as the
// fixed-function pipeline lights the polygons (the same light, material and
// colour-material state, read from GL), per pixel. The bond lines of the
// wire-frame modes come from a buffer too, drawn by the fixed pipeline.
// Buffers are filled when the model or the settings change, in place for
// the slots that changed (impostor.h).
#define GL_GLEXT_PROTOTYPES 1
#include <GL/glut.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "edit/editor.h"
#include "gl/view_gl.h"
#include "shell/dispatch.h"
#include "base/parallel.h"
#include "view/impostor.h"
#include "view/pick_ray.h"
#include "view/view.h"

namespace {

// One GL array buffer. An id of 0 means none exists yet. bytes feeds impostor_gl_memory and is 0
// after free_buffer.
struct Buffer {
  GLuint id = 0;
  long vertices = 0;   // vertices the buffer holds
  size_t bytes = 0;
};

// A sphere around every atom position, for the size bound of points.
struct ModelBounds {
  // centre is the middle of the axis-aligned box around the finite atom positions, and reach is
  // half the box's diagonal, so a sphere of that radius around centre holds every atom.
  Vec3 centre = {0, 0, 0};
  double reach = 0;
  // The longest visible bond, used as the extent a tube's point square must cover.
  double longest_bond = 0;
};

struct ImpostorGl {
  // path is what is drawn now, and chosen is what impostor_init managed, so impostor_enable can
  // only switch between chosen and the fixed path.
  int path = PATH_FIXED;
  int chosen = PATH_FIXED;
  GLuint sphere_program = 0, tube_program = 0;
  // Uniform locations stay -1 until impostor_init finds them.
  GLint sphere_viewport = -1, sphere_near = -1, sphere_far = -1, sphere_as_points = -1, sphere_pixels = -1;
  float max_point = 0;   // largest point size the context draws
  GLint tube_viewport = -1, tube_near = -1, tube_far = -1, tube_as_points = -1, tube_pixels = -1;
  Buffer spheres, tubes, marks, lines;
  // Set once the line buffer holds every bond for the current counts; a full rebuild clears it.
  int lines_valid = 0;
  ModelBounds bounds;
  // Whether the last sphere pass drew points rather than quads.
  int drew_points = 0;
};
ImpostorGl g_gl;

// Shared by both fragment shaders: the eye ray of this pixel, the depth of a
// point and the fixed-function lighting of GL_LIGHT1 with colour material.
const char *kCommon = R"(
uniform vec4 viewport;
uniform float near_plane, far_plane;
vec3 eye_ray() {
  vec2 ndc = (gl_FragCoord.xy - viewport.xy) / viewport.zw * 2.0 - 1.0;
  return normalize(vec3(ndc.x / gl_ProjectionMatrix[0][0], ndc.y / gl_ProjectionMatrix[1][1], -1.0));
}
bool clipped(vec3 p) { return -p.z < near_plane || -p.z > far_plane; }
float depth_of(vec3 p) {
  vec4 clip = gl_ProjectionMatrix * vec4(p, 1.0);
  return (clip.z / clip.w) * 0.5 * (gl_DepthRange.far - gl_DepthRange.near) +
         0.5 * (gl_DepthRange.far + gl_DepthRange.near);
}
vec4 shade(vec3 n, vec4 c) {
  vec3 l = normalize(gl_LightSource[1].position.xyz);
  float nl = dot(n, l);
  vec3 colour = gl_FrontMaterial.emission.rgb + c.rgb * gl_LightModel.ambient.rgb +
                c.rgb * gl_LightSource[1].ambient.rgb + c.rgb * gl_LightSource[1].diffuse.rgb * max(nl, 0.0);
  if (nl > 0.0) {
    float nh = max(dot(n, normalize(gl_LightSource[1].halfVector.xyz)), 0.0);
    colour += gl_LightSource[1].specular.rgb * gl_FrontMaterial.specular.rgb * pow(nh, gl_FrontMaterial.shininess);
  }
  return vec4(clamp(colour, 0.0, 1.0), c.a);
}
)";

// Shared by both vertex shaders: the radius, on the plane z = -1, of a
// circle around the image of a sphere's centre that holds its outline
// (negative when the sphere reaches too far round the eye to bound).
const char *kVertexCommon = R"(
uniform float near_plane, far_plane;
float image_radius(vec3 c, float r) {
  float d = length(c);
  if (d <= r * 1.0001 || -c.z <= 0.0) return -1.0;
  float cos_t = -c.z / d, sin_t = sqrt(max(0.0, 1.0 - cos_t * cos_t));
  float sin_a = r / d, cos_a = sqrt(max(0.0, 1.0 - sin_a * sin_a));
  float cos_ta = cos_t * cos_a - sin_t * sin_a;
  if (cos_ta < 0.05) return -1.0;
  return sin_a / (cos_ta * cos_t) * 1.02;
}
vec2 corner_sign() {
  int k = gl_VertexID & 3;
  return vec2((k == 1 || k == 2) ? 1.0 : -1.0, k >= 2 ? 1.0 : -1.0);
}
vec4 to_clip(vec2 image) {
  return vec4(image.x * gl_ProjectionMatrix[0][0], image.y * gl_ProjectionMatrix[1][1], 0.0, 1.0);
}
const vec4 kNowhere = vec4(2.0, 2.0, 2.0, 1.0);
)";

// Each sphere is four identical vertices, and corner_sign tells them apart by gl_VertexID & 3. The
// radius is scaled by the length of the model-view's first column. A sphere wholly nearer than the
// near plane or beyond the far plane, or without a positive radius, goes to kNowhere outside the
// clip volume, so no fragment runs for it. When image_radius is negative the quad fills the
// viewport (clip corners ±1), and a point becomes 4096 pixels wide.
const char *kSphereVertex = R"(
in vec4 centre_radius;
in vec4 colour;
flat out vec3 v_centre;
flat out float v_radius;
flat out vec4 v_colour;
uniform int as_points;      // 1: one point per sphere, else quads
uniform float pixels;       // pixels per unit of the plane z = -1
void main() {
  vec3 c = (gl_ModelViewMatrix * vec4(centre_radius.xyz, 1.0)).xyz;
  float r = centre_radius.w * length(gl_ModelViewMatrix[0].xyz);
  v_centre = c;
  v_radius = r;
  v_colour = colour;
  if (!(r > 0.0) || -c.z + r < near_plane || -c.z - r > far_plane) {
    gl_Position = kNowhere;
    gl_PointSize = 1.0;
    return;
  }
  float rho = image_radius(c, r);
  if (as_points == 1) {
    // The point's centre is the image of the sphere's centre, which may lie
    // behind the eye's side planes: the rectangle still covers the outline.
    gl_Position = to_clip(c.xy / -c.z);
    gl_PointSize = rho < 0.0 ? 4096.0 : 2.0 * rho * pixels + 1.0;
    return;
  }
  vec2 s = corner_sign();
  gl_Position = rho < 0.0 ? vec4(s, 0.0, 1.0) : to_clip(c.xy / -c.z + s * rho);
}
)";

// A ray-sphere test in eye space. b is the distance along the ray to the point nearest the centre,
// and h2 is the squared half-chord. With centre (0, 0, -10), radius 1 and the central ray (0, 0,
// -1): b = 10, q = 0 and h2 = 1, so the hit lies at distance 9 with normal (0, 0, 1). A near hit
// in front of the near plane is discarded, not replaced by the far hit.
const char *kSphereFragment = R"(
flat in vec3 v_centre;
flat in float v_radius;
flat in vec4 v_colour;
void main() {
  vec3 d = eye_ray();
  float b = dot(v_centre, d);
  vec3 q = v_centre - b * d;
  float h2 = v_radius * v_radius - dot(q, q);
  if (h2 < 0.0) discard;
  vec3 p = (b - sqrt(h2)) * d;
  if (clipped(p)) discard;
  gl_FragColor = shade((p - v_centre) / v_radius, v_colour);
  gl_FragDepth = depth_of(p);
}
)";

// Both ends move to eye space. The radius keeps its sign for the fragment shader, while its
// absolute value sizes the quad. The quad runs along the image of the axis, reaching rho past each
// end's image and rho to either side, where rho is the larger end circle. s.x picks the end and
// s.y picks the side. If either end's circle cannot be bounded, the quad fills the viewport.
const char *kTubeVertex = R"(
in vec3 end_a;
in vec4 end_b_radius;
in vec4 colour_a;
in vec4 colour_b;
flat out vec3 v_a;
flat out vec3 v_b;
flat out float v_radius;
flat out vec4 v_colour_a;
flat out vec4 v_colour_b;
uniform int as_points;      // 1: one point per tube, else quads
uniform float pixels;       // pixels per unit of the plane z = -1
void main() {
  vec3 a = (gl_ModelViewMatrix * vec4(end_a, 1.0)).xyz;
  vec3 b = (gl_ModelViewMatrix * vec4(end_b_radius.xyz, 1.0)).xyz;
  float r = end_b_radius.w * length(gl_ModelViewMatrix[0].xyz);
  v_a = a;
  v_b = b;
  v_radius = r;
  v_colour_a = colour_a;
  v_colour_b = colour_b;
  float ar = abs(r);
  if (!(ar > 0.0) || max(-a.z, -b.z) + ar < near_plane || min(-a.z, -b.z) - ar > far_plane) {
    gl_Position = kNowhere;
    gl_PointSize = 1.0;
    return;
  }
  float ra = image_radius(a, ar), rb = image_radius(b, ar);
  vec2 s = corner_sign();
  vec2 ia = a.xy / -a.z, ib = b.xy / -b.z;
  if (as_points == 1) {
    // A square around the middle of the images that holds both ends' circles.
    vec2 m = 0.5 * (ia + ib), h = abs(ib - ia) * 0.5 + max(ra, rb);
    gl_Position = to_clip(m);
    gl_PointSize = (ra < 0.0 || rb < 0.0) ? 4096.0 : 2.0 * max(h.x, h.y) * pixels + 1.0;
    return;
  }
  if (ra < 0.0 || rb < 0.0) {
    gl_Position = vec4(s, 0.0, 1.0);
    return;
  }
  vec2 u = ib - ia;
  float len = length(u);
  u = len > 1e-9 ? u / len : vec2(1.0, 0.0);
  vec2 v = vec2(-u.y, u.x);
  float rho = max(ra, rb);
  vec2 end = s.x < 0.0 ? ia - u * rho : ib + u * rho;
  gl_Position = to_clip(end + v * (s.y * rho));
}
)";

// Casts the ray against the infinite cylinder around the axis by solving A s² + 2B s + C = 0. It
// measures from the ray point nearest the middle to keep the numbers small. h is the hit's signed
// distance along the axis from the middle, so a hit with |h| beyond half the length misses, and
// there are no caps. A ray parallel to the axis (A near 0) is discarded. Only with a negative
// radius is the far root tried when the near one misses. The half at end a (h < 0) takes colour_a.
const char *kTubeFragment = R"(
flat in vec3 v_a;
flat in vec3 v_b;
flat in float v_radius;
flat in vec4 v_colour_a;
flat in vec4 v_colour_b;
void main() {
  vec3 d = eye_ray();
  vec3 axis = v_b - v_a;
  float len = length(axis);
  vec3 u = axis / len;
  vec3 mid = 0.5 * (v_a + v_b);
  // From the ray's point nearest the middle: small numbers.
  float t0 = dot(mid, d);
  vec3 w = t0 * d - mid;
  float du = dot(d, u), wu = dot(w, u);
  vec3 dp = d - du * u, wp = w - wu * u;
  float A = dot(dp, dp);
  if (A < 1e-10) discard;
  float r = abs(v_radius);
  float B = dot(wp, dp), C = dot(wp, wp) - r * r;
  float disc = B * B - A * C;
  if (disc < 0.0) discard;
  float sq = sqrt(disc);
  float s = (-B - sq) / A;
  float h = wu + s * du;
  vec3 p = (t0 + s) * d;
  bool hit = abs(h) <= 0.5 * len && !clipped(p);
  if (!hit && v_radius < 0.0) {
    s = (-B + sq) / A;
    h = wu + s * du;
    p = (t0 + s) * d;
    hit = abs(h) <= 0.5 * len && !clipped(p);
  }
  if (!hit) discard;
  vec3 n = normalize(w + s * d - h * u);
  gl_FragColor = shade(n, h < 0.0 ? v_colour_a : v_colour_b);
  gl_FragDepth = depth_of(p);
}
)";

// The source is "#version 130", then the shared text, then the body. On failure the log goes to
// stderr, the shader is deleted and 0 is returned.
GLuint compile(GLenum type, const char *body, const char *common) {
  const char *parts[3] = {"#version 130\n", common, body};
  GLuint shader = glCreateShader(type);
  glShaderSource(shader, 3, parts, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    fprintf(stderr, "velmora: impostor shader: %s\n", log);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

// Vertex shaders get kVertexCommon and fragment shaders get kCommon. Attribute k is bound to
// location k before linking, so the order of `attributes` must match the indices passed to
// glVertexAttribPointer in draw_spheres and draw_tubes. Returns 0 on any failure. Shaders deleted
// after linking are freed along with the program.
GLuint link(const char *vertex, const char *fragment, const char *const *attributes, int count) {
  GLuint vs = compile(GL_VERTEX_SHADER, vertex, kVertexCommon);
  GLuint fs = compile(GL_FRAGMENT_SHADER, fragment, kCommon);
  if (!vs || !fs) return 0;
  GLuint program = glCreateProgram();
  glAttachShader(program, vs);
  glAttachShader(program, fs);
  for (int k = 0; k < count; k++) glBindAttribLocation(program, (GLuint)k, attributes[k]);
  glLinkProgram(program);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[2048];
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    fprintf(stderr, "velmora: impostor program: %s\n", log);
    glDeleteProgram(program);
    return 0;
  }
  return program;
}

// "major.minor" at the start of a GL version string, as major * 100 + minor.
int version_number(const char *text) {
  if (!text) return 0;
  int major = 0, minor = 0;
  // Both numbers must parse. "3.0" gives 300, "1.30" gives 130 and "4.60" gives 460.
  if (sscanf(text, "%d.%d", &major, &minor) < 2) return 0;
  return major * 100 + minor;
}

bool context_has_glsl130() {
  int gl = version_number((const char *)glGetString(GL_VERSION));
  // GL 3.0 and GLSL 1.30 are needed for the "#version 130" shaders, gl_VertexID and flat varyings.
  if (gl < 300) return false;
  int glsl = version_number((const char *)glGetString(GL_SHADING_LANGUAGE_VERSION));
  return glsl >= 130;
}

// Fills `count` slots from `first` of a buffer of 4-vertex slots.
template <typename V, typename Make> void write_slots(Buffer &buffer, int first, int count, Make make) {
  // Copies each slot's value into all four of its vertices. The buffer must already hold first +
  // count slots, and it is left bound.
  std::vector<V> data((size_t)count * 4);
  for (int k = 0; k < count; k++) {
    V v = make(first + k);
    for (int c = 0; c < 4; c++) data[(size_t)k * 4 + c] = v;
  }
  glBindBuffer(GL_ARRAY_BUFFER, buffer.id);
  glBufferSubData(GL_ARRAY_BUFFER, (GLintptr)((size_t)first * 4 * sizeof(V)), (GLsizeiptr)(data.size() * sizeof(V)),
                  data.data());
}

template <typename V> void allocate(Buffer &buffer, long vertices) {
  // Replaces the whole store with undefined contents sized for `vertices`. The buffer stays bound,
  // which write_all's glMapBufferRange relies on.
  if (!buffer.id) glGenBuffers(1, &buffer.id);
  glBindBuffer(GL_ARRAY_BUFFER, buffer.id);
  buffer.bytes = (size_t)vertices * sizeof(V);
  buffer.vertices = vertices;
  glBufferData(GL_ARRAY_BUFFER, (GLsizeiptr)buffer.bytes, nullptr, GL_DYNAMIC_DRAW);
}

void free_buffer(Buffer &buffer) {
  if (buffer.id) glDeleteBuffers(1, &buffer.id);
  buffer = Buffer();
}

// Slots are written in pieces so that the scratch copy stays small.
constexpr int kPiece = 16384;

// Reallocates room for count slots of four vertices each, then writes through a mapping split
// across cores in ranges of kPiece slots. If mapping fails, or glUnmapBuffer reports the contents
// lost, every slot is written again by glBufferSubData in pieces: 40000 slots go as 16384, 16384
// and 7232.
template <typename V, typename Make> void write_all(Buffer &buffer, int count, Make make) {
  allocate<V>(buffer, 4L * count);
  if (count == 0) return;
  // Written in place, by every core on a large model.
  void *mapped = glMapBufferRange(GL_ARRAY_BUFFER, 0, (GLsizeiptr)buffer.bytes,
                                  GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT);
  if (mapped) {
    V *out = static_cast<V *>(mapped);
    parallel_ranges(count, kPiece, [&](int first, int last) {
      for (int k = first; k < last; k++) {
        V v = make(k);
        for (int c = 0; c < 4; c++) out[(size_t)k * 4 + c] = v;
      }
    });
    if (glUnmapBuffer(GL_ARRAY_BUFFER)) return;
  }
  for (int first = 0; first < count; first += kPiece)
    write_slots<V>(buffer, first, count - first < kPiece ? count - first : kPiece, make);
}

// impostor_lines fills four line vertices per bond, which GL_LINES draws as two segments. Slots
// are written in place, so the buffer must already be sized for all bonds.
void write_lines(int first, int count) {
  std::vector<LineVertex> data((size_t)count * 4);
  int selection = g_render.selection_colour;
  for (int k = 0; k < count; k++) impostor_lines(g_editor.selection, first + k, selection, &data[(size_t)k * 4]);
  glBindBuffer(GL_ARRAY_BUFFER, g_gl.lines.id);
  glBufferSubData(GL_ARRAY_BUFFER, (GLintptr)((size_t)first * 4 * sizeof(LineVertex)),
                  (GLsizeiptr)(data.size() * sizeof(LineVertex)), data.data());
}

// Atoms with a non-finite coordinate are skipped; if none are left, the box is the origin and
// reach is 0. Hidden bonds and non-finite lengths do not count toward longest_bond.
ModelBounds model_bounds() {
  ModelBounds b;
  double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  bool any = false;
  for (int i = 0; i < g_model.atoms.count; i++) {
    const Vec3f &p = g_model.atoms.items[i].pos;
    double v[3] = {p.x, p.y, p.z};
    if (!std::isfinite(v[0]) || !std::isfinite(v[1]) || !std::isfinite(v[2])) continue;
    for (int k = 0; k < 3; k++) {
      if (!any || v[k] < lo[k]) lo[k] = v[k];
      if (!any || v[k] > hi[k]) hi[k] = v[k];
    }
    any = true;
  }
  b.centre = {0.5 * (lo[0] + hi[0]), 0.5 * (lo[1] + hi[1]), 0.5 * (lo[2] + hi[2])};
  for (int k = 0; k < g_model.bonds.count; k++) {
    const Bond &bond = g_model.bonds.items[k];
    if (bond.hidden) continue;
    Vec3 d = vec_sub(vec_widen(g_model.atoms.items[bond.atom_a].pos), vec_widen(g_model.atoms.items[bond.atom_b].pos));
    double length = vec_length(d);
    if (std::isfinite(length) && length > b.longest_bond) b.longest_bond = length;
  }
  b.reach = 0.5 * std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                            (hi[2] - lo[2]) * (hi[2] - lo[2]));
  return b;
}

// impostor_update must run first, since the ranges, flags and mark tubes read below come from it.
// The bounds are recomputed whenever any slot changed.
void upload() {
  ImpostorScene &s = g_impostor_scene;
  int selection = g_render.selection_colour;
  impostor_update(&s, g_editor.selection, selection);
  int na = g_model.atoms.count, nb = g_model.bonds.count;
  auto sphere = [&](int i) { return impostor_sphere(s, g_editor.selection, i); };
  auto tube = [&](int b) { return impostor_tube(g_editor.selection, b, selection); };
  if (s.rebuild_all || !s.atom_ranges.empty() || !s.bond_ranges.empty()) g_gl.bounds = model_bounds();
  // A full rebuild resizes the sphere and tube buffers to the current counts and marks the lines
  // stale. It also frees the line buffer if lines are not wanted.
  if (s.rebuild_all) {
    write_all<SphereVertex>(g_gl.spheres, na, sphere);
    write_all<TubeVertex>(g_gl.tubes, nb, tube);
    g_gl.lines_valid = 0;
    if (!s.lines) free_buffer(g_gl.lines);
  } else {
    for (const SlotRange &r : s.atom_ranges) write_slots<SphereVertex>(g_gl.spheres, r.first, r.last - r.first, sphere);
    for (const SlotRange &r : s.bond_ranges) write_slots<TubeVertex>(g_gl.tubes, r.first, r.last - r.first, tube);
    // Stale lines are skipped here, because the full build below writes every bond.
    if (g_gl.lines_valid)
      for (const SlotRange &r : s.bond_ranges) write_lines(r.first, r.last - r.first);
  }
  // Lines are built only when wanted, for all bonds at once, in pieces of kPiece.
  if (s.lines && !g_gl.lines_valid) {
    allocate<LineVertex>(g_gl.lines, 4L * nb);
    for (int first = 0; first < nb; first += kPiece) write_lines(first, nb - first < kPiece ? nb - first : kPiece);
    g_gl.lines_valid = 1;
  }
  if (s.marks_changed) {
    // Mark tubes go in as they stand, one TubeVertex each, with the buffer reallocated to their
    // exact size. With no marks the buffer is left empty.
    allocate<TubeVertex>(g_gl.marks, (long)s.mark_tubes.size());
    if (!s.mark_tubes.empty())
      glBufferSubData(GL_ARRAY_BUFFER, 0, (GLsizeiptr)g_gl.marks.bytes, s.mark_tubes.data());
  }
  // Unbinds so later fixed-pipeline vertex arrays are not read as offsets into a buffer.
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

void set_uniforms(GLint viewport, GLint near_plane, GLint far_plane) {
  const int *vp = g_view.record.viewport;
  // A width or height under 1 becomes 1, so the shader's division by viewport.zw stays finite.
  glUniform4f(viewport, (float)vp[0], (float)vp[1], (float)(vp[2] > 0 ? vp[2] : 1), (float)(vp[3] > 0 ? vp[3] : 1));
  glUniform1f(near_plane, (float)kNearPlane);
  glUniform1f(far_plane, (float)g_view.z_far);
}

// While a buffer is bound, attribute pointers are byte offsets into it.
#define OFFSET(type, field) ((const void *)offsetof(type, field))

// The distance from the eye to the nearest shape: no nearer than the near
// plane, nor than the model's nearest reach, less `r`.
double nearest_distance(double r) {
  double m[16];
  view_model_matrix(m);
  const ModelBounds &b = g_gl.bounds;
  double x = m[0] * b.centre.x + m[4] * b.centre.y + m[8] * b.centre.z + m[12];
  double y = m[1] * b.centre.x + m[5] * b.centre.y + m[9] * b.centre.z + m[13];
  double z = m[2] * b.centre.x + m[6] * b.centre.y + m[10] * b.centre.z + m[14];
  // The bounds centre goes through the column-major view matrix, with the translation in
  // m[12..14]. Its distance less reach is the nearest any atom can be. For example, distance 50,
  // reach 10 and r = 1.5 give 38.5 when kNearPlane is under 40.
  return std::max(kNearPlane, std::sqrt(x * x + y * y + z * z) - b.reach) - r;
}

// Whether every shape of size `extent` (Angstrom) fits in a point of at most
// `limit` pixels; the off-axis stretch of image_radius stays below 1.5
// inside the view.
bool fits_points(double extent, double r, float pixels, double limit) {
  double nearest = nearest_distance(r);
  if (nearest < 0.5) return false;
  // Anything closer than 0.5 never fits. Extent 3, nearest 38.5 and 500 pixels per unit give 3 /
  // 38.5 × 1.5 × 500 + 4 ≈ 62.4 pixels, which must stay under both limit and the context's largest
  // point.
  double size = extent / nearest * 1.5 * pixels + 4.0;
  return size < std::min(limit, (double)g_gl.max_point);
}

double largest_ball() {
  // Takes the largest of the atom, selected and dot radii. With space fill it also takes the
  // radius of each element in the model's potentials, skipping element numbers outside the table.
  double r = std::max({(double)g_render.atom_radius, (double)g_render.selected_radius, (double)kDotRadius});
  if (g_render.space_fill)
    for (int p = 0; p < g_model.potentials.count; p++) {
      int z = g_model.potentials.items[p].element;
      if (z >= 0 && z < kElementCount) r = std::max(r, (double)g_elements.entries[z].radius);
    }
  return r;
}

// Pixels per unit on the plane z = -1: half the viewport's height times the
// projection's y scale.
float pixel_scale() {
  const int *vp = g_view.record.viewport;
  GLfloat projection[16];
  glGetFloatv(GL_PROJECTION_MATRIX, projection);
  // projection[5] is the projection's y scale. A 600-pixel viewport with projection[5] = 1.732
  // gives about 519.6.
  return 0.5f * (float)(vp[3] > 0 ? vp[3] : 1) * projection[5];
}

// Small shapes are drawn as points (one vertex, one small square each):
// spheres whenever they fit, tubes while they are short on the screen, where
// the square wastes little.
constexpr double kTubePointLimit = 24.0;

void draw_spheres() {
  if (g_gl.spheres.vertices <= 0) return;
  glUseProgram(g_gl.sphere_program);
  set_uniforms(g_gl.sphere_viewport, g_gl.sphere_near, g_gl.sphere_far);
  float pixels = pixel_scale();
  double r = largest_ball();
  // Points need a context that draws them at least 64 pixels wide. The 1e9 limit leaves max_point
  // as the only cap.
  bool points = g_gl.max_point >= 64 && fits_points(2 * r, r, pixels, 1e9);
  glUniform1i(g_gl.sphere_as_points, points ? 1 : 0);
  glUniform1f(g_gl.sphere_pixels, pixels);
  glBindBuffer(GL_ARRAY_BUFFER, g_gl.spheres.id);
  glEnableVertexAttribArray(0);
  glEnableVertexAttribArray(1);
  // As points, the first of each slot's four vertices.
  GLsizei stride = (GLsizei)(points ? 4 * sizeof(SphereVertex) : sizeof(SphereVertex));
  glVertexAttribPointer(0, 4, GL_FLOAT, GL_FALSE, stride, OFFSET(SphereVertex, centre));
  glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, OFFSET(SphereVertex, colour));
  if (points) {
    glEnable(GL_PROGRAM_POINT_SIZE);
    // One point per slot, so the count is the number of slots.
    glDrawArrays(GL_POINTS, 0, (GLsizei)(g_gl.spheres.vertices / 4));
    glDisable(GL_PROGRAM_POINT_SIZE);
  } else {
    glDrawArrays(GL_QUADS, 0, (GLsizei)g_gl.spheres.vertices);
  }
  g_gl.drew_points = points ? 1 : 0;
  glDisableVertexAttribArray(0);
  glDisableVertexAttribArray(1);
}

void draw_tubes(const Buffer &buffer, bool allow_points) {
  if (buffer.vertices <= 0) return;
  glUseProgram(g_gl.tube_program);
  set_uniforms(g_gl.tube_viewport, g_gl.tube_near, g_gl.tube_far);
  float pixels = pixel_scale();
  double r = std::fabs(g_render.bond_radius);
  // The extent is the longest visible bond plus the tube's diameter, so a square sized for it
  // holds any visible bond's tube. Marks are passed with allow_points false, so they always draw
  // as quads.
  bool points = allow_points && fits_points(g_gl.bounds.longest_bond + 2 * r, r, pixels, kTubePointLimit);
  glUniform1i(g_gl.tube_as_points, points ? 1 : 0);
  glUniform1f(g_gl.tube_pixels, pixels);
  glBindBuffer(GL_ARRAY_BUFFER, buffer.id);
  // Locations 0 to 3 are those bound in link, in the order end_a, end_b_radius, colour_a,
  // colour_b.
  for (GLuint k = 0; k < 4; k++) glEnableVertexAttribArray(k);
  GLsizei stride = (GLsizei)(points ? 4 * sizeof(TubeVertex) : sizeof(TubeVertex));
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, OFFSET(TubeVertex, a));
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, OFFSET(TubeVertex, b));
  glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, OFFSET(TubeVertex, colour_a));
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, OFFSET(TubeVertex, colour_b));
  if (points) {
    glEnable(GL_PROGRAM_POINT_SIZE);
    glDrawArrays(GL_POINTS, 0, (GLsizei)(buffer.vertices / 4));
    glDisable(GL_PROGRAM_POINT_SIZE);
  } else {
    glDrawArrays(GL_QUADS, 0, (GLsizei)buffer.vertices);
  }
  for (GLuint k = 0; k < 4; k++) glDisableVertexAttribArray(k);
}

// Drawn by the fixed pipeline with lighting off, and impostor_draw sets lighting back afterwards.
// A non-positive width falls back to 1.
void draw_lines() {
  if (!g_gl.lines_valid || g_gl.lines.vertices <= 0) return;
  glDisable(GL_LIGHTING);
  glLineWidth(g_render.line_width > 0 ? g_render.line_width : 1.0f);
  glBindBuffer(GL_ARRAY_BUFFER, g_gl.lines.id);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_COLOR_ARRAY);
  glVertexPointer(3, GL_FLOAT, sizeof(LineVertex), OFFSET(LineVertex, pos));
  glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(LineVertex), OFFSET(LineVertex, colour));
  // Hidden bonds have alpha 0; alpha testing skips them (smoothed lines
  // carry their coverage in alpha, so any coverage passes).
  glEnable(GL_ALPHA_TEST);
  glAlphaFunc(GL_GREATER, 0.0f);
  glDrawArrays(GL_LINES, 0, (GLsizei)g_gl.lines.vertices);
  glDisable(GL_ALPHA_TEST);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
}

} // namespace

// Always starts on the fixed path. VELMORA_GL=fixed, a context without GLSL 1.30, or a failed
// build leaves it there. The queries need a current GL context.
int impostor_init() {
  const char *env = getenv("VELMORA_GL");
  g_gl.path = g_gl.chosen = PATH_FIXED;
  if (env && !strcmp(env, "fixed")) return PATH_FIXED;
  if (!context_has_glsl130()) return PATH_FIXED;
  static const char *const sphere_attributes[] = {"centre_radius", "colour"};
  static const char *const tube_attributes[] = {"end_a", "end_b_radius", "colour_a", "colour_b"};
  g_gl.sphere_program = link(kSphereVertex, kSphereFragment, sphere_attributes, 2);
  g_gl.tube_program = link(kTubeVertex, kTubeFragment, tube_attributes, 4);
  if (!g_gl.sphere_program || !g_gl.tube_program) return PATH_FIXED;
  g_gl.sphere_viewport = glGetUniformLocation(g_gl.sphere_program, "viewport");
  g_gl.sphere_near = glGetUniformLocation(g_gl.sphere_program, "near_plane");
  g_gl.sphere_far = glGetUniformLocation(g_gl.sphere_program, "far_plane");
  g_gl.sphere_as_points = glGetUniformLocation(g_gl.sphere_program, "as_points");
  g_gl.sphere_pixels = glGetUniformLocation(g_gl.sphere_program, "pixels");
  GLfloat range[2] = {0, 0};
  glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, range);
  // The upper end of the aliased point size range is the largest point the context draws.
  g_gl.max_point = range[1];
  g_gl.tube_viewport = glGetUniformLocation(g_gl.tube_program, "viewport");
  g_gl.tube_as_points = glGetUniformLocation(g_gl.tube_program, "as_points");
  g_gl.tube_pixels = glGetUniformLocation(g_gl.tube_program, "pixels");
  g_gl.tube_near = glGetUniformLocation(g_gl.tube_program, "near_plane");
  g_gl.tube_far = glGetUniformLocation(g_gl.tube_program, "far_plane");
  g_gl.path = g_gl.chosen = PATH_IMPOSTOR;
  return PATH_IMPOSTOR;
}

int render_path() { return g_gl.path; }

const char *render_path_name() { return g_gl.path == PATH_IMPOSTOR ? "impostor" : "fixed"; }

// Turning impostors on restores what init chose, so it cannot switch to impostors when init fell
// back to the fixed path.
void impostor_enable(int on) { g_gl.path = on ? g_gl.chosen : PATH_FIXED; }

// Returns 0 without drawing unless the impostor path is active, leaving the caller to draw.
// Buffers are brought up to date before the view transform is pushed. Lines, tubes, spheres and
// mark tubes then follow in that order. Culling, the scissor test, program and buffer binding are
// put back before the matrix is popped.
int impostor_draw() {
  if (g_gl.path != PATH_IMPOSTOR) return 0;
  upload();
  glPushMatrix();
  view_apply_gl();
  if (g_impostor_scene.lines) draw_lines();
  GLboolean cull = glIsEnabled(GL_CULL_FACE);
  glDisable(GL_CULL_FACE);
  // Points are not clipped to the viewport as polygons are.
  const int *vp = g_view.record.viewport;
  glScissor(vp[0], vp[1], vp[2], vp[3]);
  glEnable(GL_SCISSOR_TEST);
  draw_tubes(g_gl.tubes, true);
  draw_spheres();
  draw_tubes(g_gl.marks, false);
  glUseProgram(0);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  glDisable(GL_SCISSOR_TEST);
  if (cull) glEnable(GL_CULL_FACE);
  // draw_lines turned lighting off, so it is set from the render settings rather than from its
  // earlier state.
  if (g_render.lighting) glEnable(GL_LIGHTING);
  else glDisable(GL_LIGHTING);
  // Refreshed on every impostor draw from the current mode and counts.
  g_pick_names = pick_name_ranges(g_render.mode, g_model.bonds.count, g_model.atoms.count, g_model.marks.count);
  glPopMatrix();
  glFlush();
  return 1;
}

size_t impostor_gl_memory() {
  // A freed or never-made buffer counts 0.
  return g_gl.spheres.bytes + g_gl.tubes.bytes + g_gl.marks.bytes + g_gl.lines.bytes;
}
