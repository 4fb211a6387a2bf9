// The buffers of impostor drawing, without GL. Every atom owns one sphere
// slot and every bond one tube slot and one pair of line segments, so that
// a change rewrites those slots in place; a slot with radius 0 draws
// nothing (a hidden atom, an atom the mode does not show as a ball). The
// vector marks (few) are rebuilt whole.
//
// What changed is found by comparing the model's records with a copy kept
// from the last update, so no editing code needs to announce its changes:
// a drag that moves ten atoms rewrites those ten spheres and their bonds.
// A change of render mode, radii, colours or table sizes rebuilds all.
//
// Colours and radii follow the drawing rules of render.h: the fixed-function
// traversal and the impostors draw the same balls, sticks, lines and marks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/elements.h"
#include "model/model.h"
#include "view/render.h"
#include "view/selection.h"

// One vertex of a sphere quad; each sphere repeats it four times (the
// vertex shader places the corner by its number).
struct SphereVertex {
  float centre[3];
  float radius;       // 0: not drawn
  uint8_t colour[4];
};

// One vertex of a tube quad: the ends, the radius (negative: drawn from
// both sides, as dashes are) and the colours of the halves at a and at b.
struct TubeVertex {
  float a[3];
  float b[3];
  float radius;       // 0: not drawn
  uint8_t colour_a[4];
  uint8_t colour_b[4];
};

// One end of a line segment of the wire-frame modes.
struct LineVertex {
  float pos[3];
  uint8_t colour[4];
};

// The settings every slot depends on; a change rebuilds all.
struct ImpostorKey {
  int mode;
  float atom_radius, selected_radius, bond_radius;
  int space_fill;
  int selection_switch;
  int atoms, bonds;
};

// Index ranges [first, last) of slots to rewrite.
struct SlotRange {
  int first, last;
};

struct ImpostorScene {
  int built = 0;
  ImpostorKey key = {};
  // Copies of what the slots were made from.
  std::vector<Atom> atoms;
  std::vector<Bond> bonds;
  std::vector<SelectionMark> atom_marks, bond_marks; // as long as atoms and bonds
  std::vector<Potential> potentials;
  std::vector<ElementEntry> elements;
  // The bonds of each atom: bond_list[bond_start[i] .. bond_start[i + 1]).
  std::vector<int> bond_start, bond_list;
  // Result of the last update.
  int rebuild_all = 0;
  std::vector<SlotRange> atom_ranges, bond_ranges;
  std::vector<TubeVertex> mark_tubes; // 4 vertices per dash or mark
  int marks_changed = 0;
  int lines = 0;                      // 1 when the mode draws bond lines
};

extern ImpostorScene g_impostor_scene;

// Compares the model with the scene's copies and lists the slots to
// rewrite (or asks for a rebuild of all); rebuilds the mark tubes. The
// selection's mark lists are fitted to the tables first.
void impostor_update(ImpostorScene *s, Selection &sel, int selection_switch);

// Slot contents for the current model and settings.
SphereVertex impostor_sphere(const ImpostorScene &s, const Selection &sel, int atom);
TubeVertex impostor_tube(const Selection &sel, int bond, int selection_switch);
// The two segments of a bond (4 vertices); colours as GL lines get them.
void impostor_lines(const Selection &sel, int bond, int selection_switch, LineVertex out[4]);
// Bytes the scene's copies hold on this side.
size_t impostor_scene_memory(const ImpostorScene &s);

// GL layer (impostor_gl.cpp)
enum RenderPath { PATH_FIXED = 0, PATH_IMPOSTOR = 1 };
// Chooses the path once a GL context is current: impostors when the context
// offers GLSL 1.30 and the shaders build, unless VELMORA_GL=fixed asks for
// the fixed-function path. Returns the path.
int impostor_init();
// The chosen path; impostor_draw draws the scene and returns 1 on the
// impostor path, else returns 0 and leaves the drawing to the traversal.
int render_path();
const char *render_path_name(); // "impostor" or "fixed"
int impostor_draw();
// Turns the impostor path off or on again (on only when it was chosen).
void impostor_enable(int on);
// Bytes of the GL buffers.
size_t impostor_gl_memory();
