// Timing of redraws and picks in the real windows (bench_gl.h), for
// bench/gui_bench.sh. With VELMORA_VIEW_BENCH=N in the environment the first display of the
// structure window times N full redraws and N picks (at the window
// positions of atoms spread over the model, and a few in empty space),
// checks that every pick gives the same result as a pick that tests the
// whole model, prints one line of medians and ends the program.
//
// The picks are rays (pick_ray.h); each is also compared with GL's
// selection-mode pick. Those two may differ only where the drawn polygons
// and the exact shapes differ: near an outline or where two surfaces meet.
// A difference counts as explained when the selection pick's object is what
// a ray within kExplainPixels of the point picks, or when the ray through
// the point passes within kExplainPixels of that object's surface (in a
// dense model the rays beside an outline meet other objects first). A line
// before the usual one gives these counts ("select_mismatches", "select_unexplained", which
// must be 0), the selection pick's time and the matrix check.
// VELMORA_VIEW_BENCH_MODE picks the render mode (0..7) and
// VELMORA_VIEW_BENCH_BONDS_OFF=1 turns "Select Bonds" off first;
// VELMORA_VIEW_BENCH_ZOOM=Z moves the model Z units nearer. A redraw that
// skips what lies outside the view is also compared, pixel by pixel, with
// one that draws everything ("image_diffs", which must be 0).
#include <GL/glut.h>
#include <GL/glu.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "edit/editor.h"
#include "gl/view_gl.h"
#include "gl/bench_gl.h"
#include "model/model.h"
#include "view/impostor.h"
#include "view/pick_ray.h"
#include "view/render.h"
#include "view/view.h"

namespace {

double now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

// CPU time of the whole process (every renderer thread) or of this thread.
double cpu_ms(clockid_t clock) {
  timespec t;
  clock_gettime(clock, &t);
  return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

struct Point { int x, y; };

// Window positions (GLUT's, origin top-left) of atoms spread over the table,
// of points a quarter along bonds, and of empty space.
std::vector<Point> pick_points(int n) {
  std::vector<Point> points;
  double model[16], projection[16];
  view_modelview_gl(model);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  int count = g_model.atoms.count;
  for (int k = 0; k < n && count > 0; k++) {
    int i = (int)((long)k * 7919 % count);
    const Atom &a = g_model.atoms.items[i];
    double wx, wy, wz;
    if (a.hidden || !gluProject(a.pos.x, a.pos.y, a.pos.z, model, projection, g_view.record.viewport, &wx, &wy, &wz))
      continue;
    points.push_back({(int)(wx + 0.5), (int)(g_view.window_h - wy + 0.5)});
  }
  int bonds = g_model.bonds.count;
  for (int k = 0; k < n && bonds > 0; k++) {
    const Bond &b = g_model.bonds.items[(long)k * 104729 % bonds];
    if (b.hidden) continue;
    Vec3 p = vec_add(vec_scale(vec_widen(g_model.atoms.items[b.atom_a].pos), 0.75),
                     vec_scale(vec_widen(g_model.atoms.items[b.atom_b].pos), 0.25));
    double wx, wy, wz;
    if (gluProject(p.x, p.y, p.z, model, projection, g_view.record.viewport, &wx, &wy, &wz))
      points.push_back({(int)(wx + 0.5), (int)(g_view.window_h - wy + 0.5)});
  }
  // Empty space near the corners of the drawing area.
  points.push_back({g_view.record.lo + 2, g_view.record.tb + 2});
  points.push_back({g_view.record.lo + g_view.record.aw - 3, g_view.record.tb + g_view.record.ah - 3});
  return points;
}

// The back buffer after one redraw, culled or not.
std::vector<unsigned char> frame(void (*draw)(), int cull) {
  ViewRecord &r = g_view.record;
  const float *bg = background_colour(r.background);
  int saved = g_view.pick.cull;
  g_view.pick.cull = cull;
  glClearColor(bg[0], bg[1], bg[2], bg[3]);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  draw();
  glFinish();
  g_view.pick.cull = saved;
  std::vector<unsigned char> pixels((size_t)r.aw * r.ah * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(r.lo, r.bb, r.aw, r.ah, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

bool same(const PickResult &a, const PickResult &b) {
  return a.best == b.best && a.kind == b.kind && a.atom == b.atom && a.bond == b.bond && a.mark == b.mark;
}

constexpr double kExplainPixels = 1.5;

// Compares two frames of the drawing area at the window position of every
// shown atom (up to 20,000 spread over the table): a centre differs when no
// pixel within one of it in `a` is within kCentreTolerance of `b`'s colour
// on every channel.
constexpr int kCentreTolerance = 40;

void compare_centres(const std::vector<unsigned char> &a, const std::vector<unsigned char> &b, long *centres,
                     long *diffs) {
  const ViewRecord &r = g_view.record;
  double model[16], projection[16];
  view_model_matrix(model);
  glGetDoublev(GL_PROJECTION_MATRIX, projection);
  int count = g_model.atoms.count, step = count > 20000 ? count / 20000 : 1;
  for (int i = 0; i < count; i += step) {
    const Atom &atom = g_model.atoms.items[i];
    double wx, wy, wz;
    if (atom.hidden || !gluProject(atom.pos.x, atom.pos.y, atom.pos.z, model, projection, r.viewport, &wx, &wy, &wz))
      continue;
    int x = (int)wx - r.lo, y = (int)wy - r.bb;
    if (x < 1 || y < 1 || x >= r.aw - 1 || y >= r.ah - 1 || wz <= 0 || wz >= 1) continue;
    const unsigned char *q = &b[((size_t)y * r.aw + x) * 4];
    bool near = false;
    for (int dy = -1; dy <= 1 && !near; dy++)
      for (int dx = -1; dx <= 1 && !near; dx++) {
        const unsigned char *p = &a[((size_t)(y + dy) * r.aw + x + dx) * 4];
        near = std::abs(p[0] - q[0]) <= kCentreTolerance && std::abs(p[1] - q[1]) <= kCentreTolerance &&
               std::abs(p[2] - q[2]) <= kCentreTolerance;
      }
    (*centres)++;
    if (!near) (*diffs)++;
  }
}

void save_frame(const std::vector<unsigned char> &pixels, const std::string &path) {
  const ViewRecord &r = g_view.record;
  FILE *f = fopen(path.c_str(), "wb");
  if (!f) return;
  fprintf(f, "P6\n%d %d\n255\n", r.aw, r.ah);
  for (int y = r.ah - 1; y >= 0; y--)
    for (int x = 0; x < r.aw; x++) fwrite(&pixels[((size_t)y * r.aw + x) * 4], 1, 3, f);
  fclose(f);
}

// Pixels by which the ray through (x, y) passes outside the surface of the
// atom or bond the pick gave, at that object's depth; large for marks.
double miss_pixels(int x, int y, const PickResult &wanted) {
  PickRay ray = pick_ray_at(x, y);
  Vec3 a, b;
  double radius;
  if (wanted.kind == PICK_ATOM && wanted.best >= 0 && wanted.best < g_model.atoms.count) {
    a = b = vec_widen(g_model.atoms.items[wanted.best].pos);
    bool dots = draw_plan(g_render.mode).atoms == ATOMS_DOTS;
    radius = dots ? kDotRadius : ball_radius(g_editor.selection, wanted.best, 0);
  } else if (wanted.kind == PICK_BOND && wanted.best >= 0 && wanted.best < g_model.bonds.count) {
    const Bond &bond = g_model.bonds.items[wanted.best];
    a = vec_widen(g_model.atoms.items[bond.atom_a].pos);
    b = vec_widen(g_model.atoms.items[bond.atom_b].pos);
    radius = g_render.bond_radius;
  } else {
    return 1e9;
  }
  // The point of segment a-b nearest the ray's line: across the ray, the
  // segment runs from wa to wa + da.
  auto across = [&](Vec3 v) { return vec_sub(v, vec_scale(ray.dir, vec_dot(v, ray.dir))); };
  Vec3 wa = across(vec_sub(a, ray.origin)), da = across(vec_sub(b, a));
  double dd = vec_dot(da, da);
  double s = dd > 0 ? std::clamp(-vec_dot(wa, da) / dd, 0.0, 1.0) : 0.0;
  Vec3 p = vec_sub(vec_add(a, vec_scale(vec_sub(b, a), s)), ray.origin);
  double depth = vec_dot(p, ray.dir);
  if (depth <= 0) return 1e9;
  const ViewRecord &r = g_view.record;
  double pixels_per_unit = 0.5 * r.viewport[3] / (std::tan(kFieldOfViewRad * 0.5) * depth);
  return (vec_length(across(p)) - radius) * pixels_per_unit;
}

// Whether a ray within kExplainPixels of (x, y) picks what `wanted` names,
// or the ray through it passes that close to its surface.
bool explained(int x, int y, const PickResult &wanted) {
  if (miss_pixels(x, y, wanted) <= kExplainPixels) return true;
  pick_render_mode(1);
  bool found = false;
  for (int i = -3; i <= 3 && !found; i++)
    for (int j = -3; j <= 3 && !found; j++) {
      PickRay ray = pick_ray_at(x + i * kExplainPixels / 3, y + j * kExplainPixels / 3);
      PickResult r;
      pick_ray_cast(g_editor.selection, ray, 0, 0, &r);
      found = r.best == wanted.best && r.kind == wanted.kind;
    }
  pick_render_mode(0);
  return found;
}

// Largest difference between the modelview GL draws with and the one the
// ray picker computes.
double matrix_error() {
  double gl[16], mine[16];
  view_modelview_gl(gl);
  view_model_matrix(mine);
  double worst = 0;
  for (int k = 0; k < 16; k++) worst = std::max(worst, std::fabs(gl[k] - mine[k]));
  return worst;
}

} // namespace

void bench_structure_displayed(void (*draw)()) {
  static int done = 0;
  const char *env = getenv("VELMORA_VIEW_BENCH");
  if (done || !env) return;
  done = 1;
  int n = atoi(env);
  if (n < 1) n = 10;
  if (const char *mode = getenv("VELMORA_VIEW_BENCH_MODE")) set_render_mode(atoi(mode) & 7);
  if (const char *off = getenv("VELMORA_VIEW_BENCH_BONDS_OFF")) g_render.bond_pick_off = atoi(off) ? 1 : 0;
  if (const char *zoom = getenv("VELMORA_VIEW_BENCH_ZOOM")) g_view.tz = (float)atof(zoom);

  // Culling is a matter of the fixed-function traversal.
  int path = render_path();
  impostor_enable(0);
  std::vector<unsigned char> culled_frame = frame(draw, 1), whole_frame = frame(draw, 0);
  impostor_enable(1);
  long image_diffs = 0;
  for (size_t k = 0; k < culled_frame.size(); k += 4)
    if (culled_frame[k] != whole_frame[k] || culled_frame[k + 1] != whole_frame[k + 1] ||
        culled_frame[k + 2] != whole_frame[k + 2])
      image_diffs++;

  const float *bg = background_colour(g_view.record.background);
  // On a busy machine the wall time of a redraw mostly measures waiting for
  // a core; the CPU times (all threads, and the drawing thread alone) show
  // the work itself.
  std::vector<double> redraw, redraw_cpu, redraw_thread;
  for (int k = 0; k < n; k++) {
    double t0 = now_ms(), c0 = cpu_ms(CLOCK_PROCESS_CPUTIME_ID), m0 = cpu_ms(CLOCK_THREAD_CPUTIME_ID);
    glClearColor(bg[0], bg[1], bg[2], bg[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw();
    glutSwapBuffers();
    glFinish();
    redraw.push_back(now_ms() - t0);
    redraw_cpu.push_back(cpu_ms(CLOCK_PROCESS_CPUTIME_ID) - c0);
    redraw_thread.push_back(cpu_ms(CLOCK_THREAD_CPUTIME_ID) - m0);
  }

  // The old path in the same run, and what the two pictures show at the
  // atoms' centres.
  std::vector<double> fixed_redraw;
  long centres = 0, centre_diffs = 0;
  if (path == PATH_IMPOSTOR) {
    int fixed_n = n;
    if (const char *env_fixed = getenv("VELMORA_VIEW_BENCH_FIXED")) fixed_n = atoi(env_fixed);
    impostor_enable(0);
    for (int k = 0; k < fixed_n; k++) {
      double t0 = now_ms();
      glClearColor(bg[0], bg[1], bg[2], bg[3]);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      draw();
      glutSwapBuffers();
      glFinish();
      fixed_redraw.push_back(now_ms() - t0);
    }
    std::vector<unsigned char> fixed_frame = frame(draw, 0);
    impostor_enable(1);
    std::vector<unsigned char> impostor_frame = frame(draw, 0);
    compare_centres(fixed_frame, impostor_frame, &centres, &centre_diffs);
    if (const char *shots = getenv("VELMORA_VIEW_BENCH_SHOTS")) {
      save_frame(fixed_frame, std::string(shots) + "-fixed.ppm");
      save_frame(impostor_frame, std::string(shots) + "-impostor.ppm");
    }
  }

  std::vector<Point> points = pick_points(n);
  std::vector<double> culled, full, select;
  int mismatches = 0, hits = 0, select_mismatches = 0, select_unexplained = 0;
  g_view.pick.cull = 1;
  pick_grid_update(); // built once per model change, not per pick
  for (const Point &p : points) {
    PickResult a, b, s;
    g_view.pick.cull = 1;
    double t0 = now_ms();
    pick(0, p.x, p.y, &a);
    culled.push_back(now_ms() - t0);
    g_view.pick.cull = 0;
    t0 = now_ms();
    pick(0, p.x, p.y, &b);
    full.push_back(now_ms() - t0);
    g_view.pick.cull = 1;
    t0 = now_ms();
    pick_select(0, p.x, p.y, &s);
    select.push_back(now_ms() - t0);
    if (a.best >= 0) hits++;
    if (!same(a, b)) {
      mismatches++;
      fprintf(stderr, "pick at %d,%d: culled (%d,%d,%d,%d,%d) whole (%d,%d,%d,%d,%d)\n", p.x, p.y, a.best, a.kind,
              a.atom, a.bond, a.mark, b.best, b.kind, b.atom, b.bond, b.mark);
    }
    if (a.best != s.best || a.kind != s.kind) {
      select_mismatches++;
      if (!explained(p.x, p.y, s)) {
        select_unexplained++;
        fprintf(stderr, "pick at %d,%d: ray (%d,%d) selection (%d,%d)\n", p.x, p.y, a.best, a.kind, s.best, s.kind);
      }
    }
  }
  double matrix = matrix_error();
  printf("render=%s redraw_cpu_ms=%.2f redraw_thread_cpu_ms=%.2f fixed_redraw_ms=%.2f centres=%ld centre_diffs=%ld gpu_mb=%.1f scene_mb=%.1f pick=ray "
         "select_ms=%.2f select_mismatches=%d select_unexplained=%d matrix_error=%.2g grid_mb=%.1f\n",
         path == PATH_IMPOSTOR ? "impostor" : "fixed", median(redraw_cpu), median(redraw_thread), median(fixed_redraw), centres, centre_diffs,
         impostor_gl_memory() / 1048576.0, impostor_scene_memory(g_impostor_scene) / 1048576.0, median(select),
         select_mismatches, select_unexplained, matrix, pick_grid_memory() / 1048576.0);
  printf("atoms=%d bonds=%d mode=%d slices=%d z0=%.1f tz=%.1f redraw_ms=%.2f pick_ms=%.2f pick_whole_ms=%.2f picks=%zu hits=%d "
         "mismatches=%d image_diffs=%ld\n",
         g_model.atoms.count, g_model.bonds.count, g_render.mode, g_view.record.slices, g_view.z0, g_view.tz, median(redraw),
         median(culled), median(full), points.size(), hits, mismatches, image_diffs);
  fflush(stdout);
  exit(mismatches || image_diffs || select_unexplained || matrix > 1e-3 ? 2 : 0);
}

void bench_plot_displayed(void (*draw)(), int width, int height) {
  const char *env = getenv("VELMORA_PLOT_BENCH");
  int n = env ? atoi(env) : 0;
  if (n <= 0) return;
  std::vector<double> ms;
  for (int i = 0; i < n; i++) {
    double t0 = now_ms();
    draw();
    glFinish();
    ms.push_back(now_ms() - t0);
  }
  std::sort(ms.begin(), ms.end());
  printf("plot window %dx%d: redraw median %.2f ms over %d\n", width, height, ms[ms.size() / 2], n);
  fflush(stdout);
  exit(0);
}
