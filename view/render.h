// Render settings and the arithmetic of drawing the cluster: which objects a
// render mode draws and how, the placement of the unit cylinder along a
// bond, bond and atom colours, dashed marks and the selection names a
// traversal gives each object. No GL here: the window layer reads these
// records when it draws (lighting, clear colour and display lists are
// applied there, at the next draw).
#pragma once

#include "model/vecmath.h"
#include "view/view_record.h"

enum RenderMode {
  RENDER_BOLD_WIREFRAME = 0,
  RENDER_STICK = 1,
  RENDER_BALL_AND_STICK = 2,
  RENDER_ATOMS = 3,
  RENDER_SPACEFILL = 4,
  RENDER_THIN_STICK = 5,
  RENDER_THIN_BALL_AND_STICK = 6,
  RENDER_WIREFRAME = 7,
  // Only while a pick pass runs:
  RENDER_PICK_THIN = 8,
  RENDER_PICK_BALL_HALVES = 9,
  RENDER_PICK_THIN_BALL_HALVES = 10,
  RENDER_PICK_THIN_HALVES = 11,
};

// GL display list names of the unit shapes.
enum DisplayList { LIST_SPHERE = 1, LIST_CYLINDER = 2, LIST_DOT = 3, LIST_THIN_CYLINDER = 4 };
constexpr float kDotRadius = 0.175f;
constexpr float kThinRadius = 0.1f;

struct RenderSettings {
  int mode = RENDER_BALL_AND_STICK;
  int saved_mode = RENDER_BALL_AND_STICK; // the visible mode while a pick pass runs
  float atom_radius = 0.175f;
  float selected_radius = 0.175f;
  float bond_radius = 0.175f;   // bonds and vector marks
  float line_width = 0;         // bond lines of the wire-frame modes
  int space_fill = 0;           // 1: every atom at its element's display radius
  int lighting = 1;             // GL_LIGHTING for bonds and balls
  int lists_slices = 0;         // slices the display lists were compiled with, 0 = none
  int bond_pick_off = 0;        // 1 while "Select Bonds" is "off": bonds take no picks
  int selection_colour = 1;     // 1 while fewer than two atoms are picked
};

extern RenderSettings g_render;

// Selection names of one traversal, per object kind, inclusive; an empty
// kind has last = first - 1.
enum PickKind { PICK_NONE = 0, PICK_ATOM = 1, PICK_BOND = 2, PICK_MARK = 3 };
struct PickNameRanges {
  int first[4];
  int last[4];
};
extern PickNameRanges g_pick_names;

void set_render_mode(int mode);
void pick_render_mode(int on);
void set_resolution(ViewRecord *r, int slices);
// Background entries 1 "Black", 2 "Dark Gray", 3 "Off White", 4 "White".
void set_background(ViewRecord *r, int entry);
// RGBA clear colour of a background entry (entry 1 for anything else).
const float *background_colour(int entry);

// What one traversal draws in a mode.
enum BondPlan {
  BONDS_NONE,
  BONDS_WIRE,         // GL lines, then the selected bonds as sticks
  BONDS_STICKS,       // LIST_CYLINDER, named by bond
  BONDS_THIN_STICKS,  // LIST_THIN_CYLINDER in grey, named by bond
  BONDS_HALVES,       // two grey halves on LIST_CYLINDER, named by their end atoms
  BONDS_THIN_HALVES,  // the same on LIST_THIN_CYLINDER
};
enum AtomPlan { ATOMS_SELECTED_BALLS, ATOMS_BALLS, ATOMS_DOTS };
struct DrawPlan {
  int bonds;       // BondPlan
  int bond_names;  // 1 when bonds carry names 0 .. nb - 1
  int atoms;       // AtomPlan
  int mark_flag;   // 0 no marks, 1 marks off bonds, 2 every mark
};
DrawPlan draw_plan(int mode);
// Name ranges of a traversal in `mode` over the given table sizes.
PickNameRanges pick_name_ranges(int mode, int bond_count, int atom_count, int mark_count);

// The unit cylinder (height 1 along +z) placed from s to e: rotate by
// angle_deg about axis, then scale z by the length. drawable is 0 for a
// zero length. A bond along -z gets a half turn about x.
struct BondPlacement {
  int drawable;
  double angle_deg;
  Vec3 axis;
  double length;
};
BondPlacement bond_placement(Vec3 s, Vec3 e);

// Colours, RGB 0..1.
struct Rgb { float r, g, b; };
Rgb selection_colour(int highlight);     // green, red, blue; 0 for others
bool mark_colour(int colour, Rgb *out);  // false: keep the current colour
Rgb element_colour_of_atom(int atom);
// A ball: radius and colour by space fill, selection and element.
struct Selection;
float ball_radius(const Selection &sel, int atom, int as_selected);
Rgb ball_colour(const Selection &sel, int atom, int as_selected);

// Colours of a stick or line. split = 0: whole in `first`; else the half at
// atom_a in `first` and the half at atom_b in `second`.
struct BondColours {
  int split;
  Rgb first, second;
};
BondColours bond_colours(const Selection &sel, int bond, int selection_switch);

// Dashed mark of length L: n segments of L / n, dashes at k = 0, 2, ...
// (n odd, so it starts and ends with a dash); n <= 0 draws nothing.
int dash_segments(double length);
// Whether mark `slot` is drawn with a plan's mark flag.
int mark_drawn(int slot, int mark_flag);
// End points of a mark.
void mark_ends(int slot, Vec3 *s, Vec3 *e);

// Pick culling: the thin pyramid from the eye through the pick square.
// A bounding sphere given in eye coordinates that lies wholly outside one
// of its four side planes cannot produce a hit.
struct PickRegion {
  double plane[4][3]; // inward normals through the eye, unit length
};
// Window pixel (wx, wy) (origin bottom-left), square side in pixels, GL
// viewport, perspective field of view (degrees) and aspect.
PickRegion pick_region(double wx, double wy, double side, const int viewport[4], double fovy_deg, double aspect);
// The whole viewport, widened by a few pixels (lines are up to 2 wide): a
// redraw skips what lies wholly outside it, which changes no pixel.
PickRegion view_region(const int viewport[4], double fovy_deg, double aspect);
// `eye` is the modelview matrix (column-major, as GL returns it); the
// sphere centre is in model coordinates.
bool pick_region_meets(const PickRegion &region, const double eye[16], Vec3 centre, double radius);
