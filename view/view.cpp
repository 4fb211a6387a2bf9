#include "view/view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>

#include "model/elements.h"
#include "model/model.h"
#include "text/page.h"
#include "text/status.h"
#include "view/selection.h"

ViewState g_view;

namespace {
constexpr int kViewStatusLine = STATUS_VIEW;

// The camera looks from (0, 0, kEyeDistance) towards (-1.5, 0, 0): the
// line of sight and its length up to that point.
constexpr double kSightX = -1.5, kSightZ = -kEyeDistance;
const double kSightLength = std::sqrt(kSightX * kSightX + kSightZ * kSightZ);
} // namespace

void view_reset_state() {
  std::free(g_view.pick.buffer);
  g_view = ViewState();
}

void fit_view() {
  // The atoms on the picture: a cluster cut from a protein keeps the rest
  // of the protein as deleted records far beyond it.
  double reach = model_extents_of(true).reach;
  double t = std::tan(kFieldOfViewRad * 0.5);
  double d = 1.2 * reach / t;
  // Across, the model has to fit too: the camera looks a little to the
  // left of it (the origin shows right of the centre, clear of the buttons),
  // which matters in a picture narrower than tall.
  double aspect = g_view.record.aspect;
  if (aspect > 0) {
    double origin_x = (-kSightX / -kSightZ) / (t * aspect); // the origin's place across, -1..1
    double room = std::max(1.0 - origin_x, 0.25);
    d = std::max(d, 1.2 * reach / (t * aspect * room));
  }
  g_view.z_far = 4.0 * d;
  if (g_view.z_far < 100.0) g_view.z_far = 100.0;
  double z0 = kEyeDistance - d;
  if (z0 > 5.0) z0 = 5.0;
  g_view.z0 = (float)z0;
}

void update_view_status() {
  Vec3 e = quat_to_euler(g_view.rotation);
  char text[160];
  snprintf(text, sizeof text, "Euler Angles = %.2f  %.2f  %.2f ", e.x * kRadToDeg, e.y * kRadToDeg,
           e.z * kRadToDeg);
  status_set(kViewStatusLine, text, 1, 5);
  status_append(kViewStatusLine, " |  ", 1, 2);
  snprintf(text, sizeof text, "Translate = %.3fA  %.3fA  %.3fA ", g_view.tx, g_view.ty, g_view.tz);
  status_append(kViewStatusLine, text, 1, 3);
  status_redisplay(kViewStatusLine);
}

void rotate_begin(int x, int y) {
  g_view.rot_last[0] = x;
  g_view.rot_last[1] = y;
  update_view_status();
}

void rotate_drag(int x, int y) {
  float aw = (float)g_view.record.aw, ah = (float)g_view.record.ah;
  float p1x = (2.0f * g_view.rot_last[0] - aw) / aw;
  float p1y = (ah - 2.0f * g_view.rot_last[1]) / ah;
  float p2x = (2.0f * x - aw) / aw;
  float p2y = (ah - 2.0f * y) / ah;
  g_view.last_delta = quat_trackball(p1x, p1y, p2x, p2y);
  g_view.rot_last[0] = x;
  g_view.rot_last[1] = y;
  g_view.rotation = quat_compose(g_view.last_delta, g_view.rotation);
  update_view_status();
}

double view_centre_depth() {
  // The origin sits at (tx, ty, z0 + tz) before the camera's look-at.
  double cz = g_view.z0 + g_view.tz - kEyeDistance;
  return (g_view.tx * kSightX + cz * kSightZ) / kSightLength;
}

double view_model_radius() {
  double reach = 0;
  // A ball drawn as selected or not: the selection itself does not matter.
  const Selection none;
  for (int i = 0; i < g_model.atoms.count; i++) {
    const Atom &a = g_model.atoms.items[i];
    if (a.hidden) continue;
    double r = std::max(ball_radius(none, i, 0), ball_radius(none, i, 1));
    int p = a.potential;
    if (p >= 0 && p < g_model.potentials.count) {
      int z = g_model.potentials.items[p].element;
      if (z > 0 && z < kElementCount) r = std::max(r, (double)g_elements.entries[z].radius);
    }
    reach = std::max(reach, vec_length(vec_widen(a.pos)) + r);
  }
  return reach;
}

void zoom_begin(int x, int y) {
  g_view.zoom_last[0] = x;
  g_view.zoom_last[1] = y;
  g_view.zoom_radius = view_model_radius();
  update_view_status();
}

void zoom_drag(int x, int y) {
  double dx = (x - g_view.zoom_last[0]) / g_view.record.aw_d;
  double dy = (y - g_view.zoom_last[1]) / g_view.record.ah_d;
  g_view.zoom_last[0] = x;
  g_view.zoom_last[1] = y;
  double depth = view_centre_depth();
  double wanted = depth * std::exp(-kZoomRate * (dx - 0.1 * dy));
  double radius = g_view.zoom_radius;
  double nearest = kNearPlane + kZoomNearMargin + radius;
  double farthest = std::max(g_view.z_far - radius, nearest);
  // A model already nearer (or farther) than allowed is not pushed away by
  // a drag the other way; it only stops there.
  if (wanted < nearest) wanted = std::min(depth, nearest);
  if (wanted > farthest) wanted = std::max(depth, farthest);
  if (std::isfinite(wanted)) g_view.tz = (float)(g_view.tz + (depth - wanted) * kSightLength / -kSightZ);
  update_view_status();
}

// Distance from the eye to the depth of the model's origin.
static double pan_depth() { return kEyeDistance - (g_view.z0 + g_view.tz); }

void pan_begin(int x, int y) {
  g_view.pan_start[0] = x;
  g_view.pan_start[1] = y;
  double L = pan_depth();
  // With the origin zoomed onto the eye the angles are undefined; the pan
  // keeps its previous ones rather than turn the translation into NaN.
  if (L != 0) {
    g_view.pan_ax = (float)std::atan((g_view.tx / L) / g_view.record.aspect);
    g_view.pan_ay = (float)std::atan(g_view.ty / L);
  }
  update_view_status();
}

void pan_drag(int x, int y) {
  double L = pan_depth();
  if (L != 0) {
    double ax = ((x - g_view.pan_start[0]) / g_view.record.aw_d) * kFieldOfViewRad + g_view.pan_ax;
    double ay = (-(y - g_view.pan_start[1]) / g_view.record.ah_d) * kFieldOfViewRad + g_view.pan_ay;
    g_view.tx = (float)(L * std::tan(ax) * g_view.record.aspect);
    g_view.ty = (float)(L * std::tan(ay));
  }
  update_view_status();
}

void reset_view() {
  g_view.rotation = {0, 0, 0, 1};
  g_view.tx = g_view.ty = g_view.tz = 0;
  update_view_status();
}

void drag_begin(int x, int y) {
  g_view.drag_last[0] = x;
  g_view.drag_last[1] = y;
}

float drag_measure(int x, int y) {
  double m = (x - g_view.drag_last[0]) / g_view.record.aw_d - 0.1 * (y - g_view.drag_last[1]) / g_view.record.ah_d;
  g_view.drag_last[0] = x;
  g_view.drag_last[1] = y;
  return (float)m;
}

int view_button(int glut_button) {
  if (glut_button == 1) return 1;
  if (glut_button == 2) return 2;
  return 0;
}

int view_button_picks(int b) {
  const int *up = g_view.button_up;
  if (b == 0) return up[1] && up[2];
  if (b == 2) return up[0] && up[1];
  return 0;
}

int view_drag_kind() {
  const int *up = g_view.button_up;
  if (!up[1] || (!up[0] && !up[2])) return DRAG_ZOOM;
  if (!up[0]) return DRAG_ROTATE;
  if (!up[2]) return DRAG_PAN;
  return DRAG_NONE;
}


void ensure_pick_buffer() {
  long wanted = 4L * g_model.atoms.count;
  if (g_view.pick.size > wanted) return;
  long size = wanted + 400;
  void *grown = std::realloc(g_view.pick.buffer, sizeof(unsigned) * (size_t)size);
  if (!grown) return; // the old buffer stays
  g_view.pick.buffer = (unsigned *)grown;
  g_view.pick.size = (int)size;
}

int pick_classify(const unsigned *buffer, int size, int hits, const PickNameRanges &ranges, int kind_wanted,
                  PickResult *result) {
  PickResult r = {-1, 0, -1, -1, -1, -1};
  if (result) *result = r;
  if (kind_wanted < 0 || kind_wanted > 3 || hits < 1 || !buffer) return -1;

  // nearest hit overall and per kind: its depth and its index
  bool have[4] = {false, false, false, false};
  unsigned best_depth[4] = {0, 0, 0, 0};
  int best_index[4] = {-1, -1, -1, -1};
  bool have_any = false;
  unsigned any_depth = 0;
  int any_kind = 0, any_index = -1;

  int at = 0;
  for (int h = 0; h < hits; h++) {
    if (at + 3 > size) break;
    unsigned names = buffer[at];
    unsigned zmin = buffer[at + 1], zmax = buffer[at + 2];
    at += 3;
    if ((long)at + names > size) break;
    if (names == 0) continue;
    long name = (long)buffer[at + names - 1];
    at += (int)names;
    unsigned depth = zmin < zmax ? zmin : zmax;
    int kind = 0;
    for (int k : {PICK_ATOM, PICK_BOND, PICK_MARK})
      if (name >= ranges.first[k] && name <= ranges.last[k]) { kind = k; break; }
    int index = kind ? (int)(name - ranges.first[kind]) : -1;
    if (!have_any || depth < any_depth) {
      have_any = true;
      any_depth = depth;
      any_kind = kind;
      any_index = index;
    }
    if (kind && (!have[kind] || depth < best_depth[kind])) {
      have[kind] = true;
      best_depth[kind] = depth;
      best_index[kind] = index;
    }
  }
  r = {any_index, any_kind, any_index, best_index[PICK_ATOM], best_index[PICK_BOND], best_index[PICK_MARK]};
  if (result) *result = r;
  return kind_wanted == 0 ? any_index : best_index[kind_wanted];
}
