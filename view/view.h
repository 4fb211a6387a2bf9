// View control of the structure window: the fixed perspective camera, the
// model-side rotation (a quaternion turned by a virtual trackball) and
// translation (pan and zoom), the view status line, and picking: the
// selection-mode pass that tells which atom, bond or vector mark lies under
// the mouse. The arithmetic lives here without GL; view_gl.cpp issues the
// GL calls and holds the GLUT callbacks declared at the end.
#pragma once

#include "model/vecmath.h"
#include "view/render.h"
#include "view/view_record.h"

// Camera: eye at (0, 0, kEyeDistance) looking at (-1.5, 0, 0) (the model
// clears the column of menu-bar buttons at the left edge), 40 degree
// vertical field of view, near plane 6.
constexpr double kEyeDistance = 20.0;
constexpr double kFieldOfView = 40.0;              // degrees
constexpr double kFieldOfViewRad = 0.6981317007977318;
constexpr double kNearPlane = 6.0;
constexpr double kPickSize = 0.275;                // pixels, side of the pick square
// Zoom: a drag across the whole picture's width changes the distance from
// the eye to the model by a factor e^kZoomRate (nearer to the right or
// upwards); the model's bounding sphere stays kZoomNearMargin beyond the
// near plane and before the far plane.
constexpr double kZoomRate = 2.0;
constexpr double kZoomNearMargin = 0.5;            // Angstrom

// The result of a pick: table indices, -1 when none; kind 1 atom, 2 bond,
// 3 mark, 0 none. The editor keeps the last press's (edit/editor.h).
struct PickResult {
  int best = -1, kind = 0, best_again = -1, atom = -1, bond = -1, mark = -1;
};

// What picking needs beside the camera.
struct PickState {
  unsigned *buffer = nullptr; // GL selection buffer, held until view_reset_state
  int size = 0;               // words
  int cull = 1;               // draw only what can meet the view or the pick square
};

struct ViewState {
  ViewRecord record = {};     // layout of the structure window
  Quat rotation = {0, 0, 0, 1};
  Quat last_delta = {0, 0, 0, 1};
  float tx = 0, ty = 0, tz = 0;
  float pan_ax = 0, pan_ay = 0;
  int rot_last[2] = {0, 0};
  int zoom_last[2] = {0, 0};
  double zoom_radius = 0;     // the model's bounding radius, taken when a zoom begins
  int pan_start[2] = {0, 0};
  int drag_last[2] = {0, 0};
  float z0 = -10.0f;          // shift of the whole model along z, set by fit_view
  double z_far = 100.0;
  int window_w = 900, window_h = 500;
  int button_up[3] = {1, 1, 1}; // left, middle, right: 0 down, 1 up
  int window = 0;             // GLUT id of the structure window, 0 before it exists
  PickState pick;
};

extern ViewState g_view;

void view_reset_state(); // start-up values (tests)

// Camera and view arithmetic
// Places the model (z0) and the far plane from its largest coordinate so
// that it fills the picture's height, or its width when the picture (the
// structure record's aspect) is narrower than tall.
void fit_view();
void rotate_begin(int x, int y);
void rotate_drag(int x, int y);
void pan_begin(int x, int y);
void pan_drag(int x, int y);
void zoom_begin(int x, int y);
void zoom_drag(int x, int y);
// Distance along the line of sight from the eye to the model's origin (the
// centre the view turns it about).
double view_centre_depth();
// Radius about the origin of a sphere that holds every shown atom's ball
// in any render mode.
double view_model_radius();
void reset_view();
void update_view_status();
void drag_begin(int x, int y);
float drag_measure(int x, int y);

// Mouse buttons. GLUT numbering: 0 left, 1 middle, 2 right; state 0 down,
// 1 up. view_button maps a GLUT button to the index of button_up (1 middle,
// 2 right, 0 any other). The press or release of button b reaches the pick
// only when b is 0 or 2 and both other buttons are up.
int view_button(int glut_button);
int view_button_picks(int b);
// Which drag the held buttons start: 0 none, 1 rotate, 2 pan, 3 zoom.
enum DragKind { DRAG_NONE = 0, DRAG_ROTATE = 1, DRAG_PAN = 2, DRAG_ZOOM = 3 };
int view_drag_kind();

// Picking
void ensure_pick_buffer();
// Reads `hits` hit records from a GL selection buffer of `size` words and
// classifies their names by `ranges`. Returns the nearest object's index
// for kind_wanted 0, else the nearest of that kind; -1 when none.
int pick_classify(const unsigned *buffer, int size, int hits, const PickNameRanges &ranges, int kind_wanted,
                  PickResult *result);

// GL layer (view_gl.cpp)
void apply_projection(ViewRecord *r);
void set_cursor(ViewRecord *r, int cursor);
void setup_camera(ViewRecord *r);
void init_scene_graphics(ViewRecord *r);
void build_display_lists(int slices);
void draw_scene();
// The pick of a press: rays against the shapes (pick_ray.h).
int pick(int kind_wanted, int x, int y, PickResult *result);
// The same pick by GL's selection mode, kept to compare against.
int pick_select(int kind_wanted, int x, int y, PickResult *result);
int pick_event(int button, int state, int x, int y);
void on_display();
void on_reshape(int w, int h);
void on_mouse(int button, int state, int x, int y);
void on_motion(int x, int y);
void on_passive_motion(int x, int y);
