// Timing of redraws and picks in the real window, for bench/gui_bench.sh.
// With VELMORA_VIEW_BENCH=N in the environment the first display of the
// structure window times N full redraws and N picks (at the window
// positions of atoms spread over the model, and a few in empty space),
// checks that every pick gives the same result as a pick that draws the
// whole model, prints one line of medians and ends the program.
// VELMORA_VIEW_BENCH_MODE picks the render mode (0..7) and
// VELMORA_VIEW_BENCH_BONDS_OFF=1 turns "Select Bonds" off first;
// VELMORA_VIEW_BENCH_ZOOM=Z moves the model Z units nearer. A redraw that
// skips what lies outside the view is also compared, pixel by pixel, with
// one that draws everything ("image_diffs", which must be 0).
#include <GL/glut.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "model/model.h"
#include "view/render.h"
#include "view/view.h"

namespace {

double now_ms() {
  timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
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
  glPushMatrix();
  glTranslatef(g_view.tx, g_view.ty, g_view.tz);
  ViewMatrix rotation = quat_to_matrix(g_view.rotation);
  glMultMatrixf(&rotation.m[0][0]);
  glGetDoublev(GL_MODELVIEW_MATRIX, model);
  glPopMatrix();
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
std::vector<unsigned char> frame(int cull) {
  ViewRecord &r = g_view.record;
  const float *bg = background_colour(r.background);
  int saved = g_pick.cull;
  g_pick.cull = cull;
  glClearColor(bg[0], bg[1], bg[2], bg[3]);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  draw_scene();
  glFinish();
  g_pick.cull = saved;
  std::vector<unsigned char> pixels((size_t)r.aw * r.ah * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(r.lo, r.bb, r.aw, r.ah, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return pixels;
}

bool same(const PickResult &a, const PickResult &b) {
  return a.best == b.best && a.kind == b.kind && a.atom == b.atom && a.bond == b.bond && a.mark == b.mark;
}

} // namespace

void view_bench_maybe_run() {
  static int done = 0;
  const char *env = getenv("VELMORA_VIEW_BENCH");
  if (done || !env) return;
  done = 1;
  int n = atoi(env);
  if (n < 1) n = 10;
  if (const char *mode = getenv("VELMORA_VIEW_BENCH_MODE")) set_render_mode(atoi(mode) & 7);
  if (const char *off = getenv("VELMORA_VIEW_BENCH_BONDS_OFF")) g_render.bond_pick_off = atoi(off) ? 1 : 0;
  if (const char *zoom = getenv("VELMORA_VIEW_BENCH_ZOOM")) g_view.tz = (float)atof(zoom);

  std::vector<unsigned char> culled_frame = frame(1), whole_frame = frame(0);
  long image_diffs = 0;
  for (size_t k = 0; k < culled_frame.size(); k += 4)
    if (culled_frame[k] != whole_frame[k] || culled_frame[k + 1] != whole_frame[k + 1] ||
        culled_frame[k + 2] != whole_frame[k + 2])
      image_diffs++;

  const float *bg = background_colour(g_view.record.background);
  std::vector<double> redraw;
  for (int k = 0; k < n; k++) {
    double t0 = now_ms();
    glClearColor(bg[0], bg[1], bg[2], bg[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    draw_scene();
    glutSwapBuffers();
    glFinish();
    redraw.push_back(now_ms() - t0);
  }

  std::vector<Point> points = pick_points(n);
  std::vector<double> culled, full;
  int mismatches = 0, hits = 0;
  for (const Point &p : points) {
    PickResult a, b;
    g_pick.cull = 1;
    double t0 = now_ms();
    pick(0, p.x, p.y, &a);
    culled.push_back(now_ms() - t0);
    g_pick.cull = 0;
    t0 = now_ms();
    pick(0, p.x, p.y, &b);
    full.push_back(now_ms() - t0);
    g_pick.cull = 1;
    if (a.best >= 0) hits++;
    if (!same(a, b)) {
      mismatches++;
      fprintf(stderr, "pick at %d,%d: culled (%d,%d,%d,%d,%d) whole (%d,%d,%d,%d,%d)\n", p.x, p.y, a.best, a.kind,
              a.atom, a.bond, a.mark, b.best, b.kind, b.atom, b.bond, b.mark);
    }
  }
  printf("atoms=%d bonds=%d mode=%d slices=%d z0=%.1f tz=%.1f redraw_ms=%.2f pick_ms=%.2f pick_whole_ms=%.2f picks=%zu hits=%d "
         "mismatches=%d image_diffs=%ld\n",
         g_model.atoms.count, g_model.bonds.count, g_render.mode, g_view.record.slices, g_view.z0, g_view.tz, median(redraw),
         median(culled), median(full), points.size(), hits, mismatches, image_diffs);
  fflush(stdout);
  exit(mismatches || image_diffs ? 2 : 0);
}
