// The structure window in GLUT: start-up, the pop-up menus, the menu-bar
// buttons, the dialog subwindow and the panels with their status lines and
// text pages. Only the *_gl.cpp files of the program include this.
#pragma once

#include "shell/dialog.h"

struct ModelDialog;
struct ViewRecord;

// Start-up after the command line was parsed and the element table loaded:
// opens the display, the structure file and the window, then runs the main
// loop. Returns only when the display cannot be opened (status 1).
int window_main(int argc, char **argv);
void create_structure_window();
// "Quit Velmora" confirmed: the helpers are stopped and the program ends (status 0).
void shell_quit();

// Menus (menus_gl.cpp). Each menu costs the toolkit a window and a GL
// context, so they are made after the first picture, one per idle turn
// (build_menus_step returns 0 once all exist), or all at once by
// build_menus, which also runs when the pointer enters a window whose menu
// is still missing. The first picture (with the panels, buttons and plot
// window) comes before any menu: an entry before it is remembered, and
// menus_after_first_picture makes them then.
void build_menus();
int build_menus_step();
void menus_after_first_picture();
// The menu of a table slot for a mouse button of a window: attached as
// soon as it and the menus it opens exist.
void attach_menu_later(int window, int button, int slot);
// Copies relabelled or rebuilt menus to the toolkit; only while no menu is in use.
void apply_menu_changes();
void on_menu_status_gl(int status, int x, int y);

// Menu-bar buttons and the dialog (widgets_gl.cpp)
void build_menu_bar();
// left_menu, right_menu: slots of the structure window's menu table, -1 for none.
int button_create(ButtonCallback on_left, ButtonCallback on_right, int left_menu,
                  int right_menu, const char *label, int parent, int x, int y, int width,
                  int height);
void button_redraw_all();
// The subwindow and buttons of the dialog dialog_prepare filled in
// (g_platform.show_dialog); 1 when made.
int dialog_window_make();
void confirm_box(const char *title, DialogCheck on_ok);
// The menu-bar button that shows the current operation.
extern int g_operation_button;

// The structure window's panels and menu-bar buttons are subwindows with a
// GL context each, which costs the software renderer tens of ms apiece:
// they are made right after the first picture, or before when something
// needs them earlier (a dialog, whose buttons must come after the menu
// bar's and which must lie above the panels). Nothing happens once made.
void structure_chrome_ensure();

// Panels (panels_gl.cpp)
void panel_create(int parent_window, ViewRecord *parent_record, int panel);
void panel_layout_all();
// Draws a panel at once when a redisplay of it is waiting: a pick's answer in
// the status line comes before the structure's redraw, which on a large
// model takes longer.
void panel_draw_now(int panel);

// Keyboard and idle callbacks shared by both windows and their subwindows.
void on_key(unsigned char key, int x, int y);
void on_special_key(int key, int x, int y);
void on_idle();
// Special GLUT key -> the editor's negative key code (0 for others).
int map_special_key(int key);

// Called after each redraw of the structure (from note_redraw): traces the
// window positions of the atoms when tracing.
void trace_structure_drawn();
// The structure window's side of g_platform: a redraw posted; panels and
// an open dialog placed again after a reshape; camera and columns fitted to
// the model as at start-up.
void redisplay_structure();
void relayout_children();
void fit_to_model();
