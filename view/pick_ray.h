// Picking by rays, without GL: the ray from the eye through the cursor's
// point, cast against the shapes the pick variant of the render mode draws
// (balls or dots at atoms, sticks, thin sticks or half sticks along bonds,
// solid or dashed vector marks), exact spheres and cylinders of the radii the
// mode gives. The nearest hit wins, per kind as well (nearest atom, bond and
// mark), as the selection rules ask; faces turned away from the eye do not
// count (the picture culls them), except on dashed marks, which are drawn
// from both sides; nothing nearer than the near plane or beyond the far
// plane counts.
//
// A grid of cells over the atoms and bonds (each listed in every cell its
// box meets) is marched along the ray, so a pick tests only the objects near
// the ray. The grid keeps a copy of what it was built from (atom positions
// and hide flags, bond ends) and is rebuilt when the model differs.
#pragma once

#include <cstddef>
#include <vector>

#include "model/vecmath.h"
#include "view/view.h"

struct Selection;

// A ray in model coordinates: points origin + t dir (dir of unit length);
// hits count for t in [t_min, t_max] (the near and far planes).
struct PickRay {
  Vec3 origin, dir;
  double t_min, t_max;
};

struct PickGrid {
  int built = 0;
  double origin[3] = {0, 0, 0};
  double cell = 1;
  int dims[3] = {0, 0, 0};
  double pad = 0;                 // radius every atom's and bond's box was widened by
  std::vector<int> start;         // cell c holds items[start[c] .. start[c + 1])
  std::vector<int> items;         // atom i as i, bond b as atom_count + b
  // What the grid was built from.
  std::vector<Vec3f> atom_pos;
  std::vector<unsigned char> atom_hidden;
  std::vector<int> bond_ends;     // atom_a, atom_b, hidden per bond
  // Visit stamps, so that an object listed in several cells is tested once.
  std::vector<unsigned> stamp;
  unsigned stamp_now = 0;
};

extern PickGrid g_pick_grid;

// The modelview the structure is drawn with (camera, model shift, pan and
// zoom, rotation), column-major as GL keeps it.
void view_model_matrix(double m[16]);
// The ray through window point (x, y) (GLUT's, origin top-left; a press
// at pixel (x, y) casts through that point, as the selection square did).
PickRay pick_ray_at(double x, double y);
// Casts `ray` against what the current render mode (already the pick
// variant) draws: through the grid, or every object when `whole` is 1.
// Fills result as pick_classify does; returns the nearest object's index
// for kind_wanted 0, else the nearest of that kind; -1 when none.
int pick_ray_cast(const Selection &sel, const PickRay &ray, int whole, int kind_wanted, PickResult *result);
// The pick of the structure window: the pick variant of the render mode,
// the ray at (x, y), the grid unless g_view.pick.cull is 0.
int pick_ray(const Selection &sel, int kind_wanted, int x, int y, PickResult *result);
// Makes the grid match the model (no work when nothing changed).
void pick_grid_update();
// Bytes the grid holds.
size_t pick_grid_memory();
