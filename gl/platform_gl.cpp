// The toolkit's functions that the code below the window layer calls, put
// in g_platform once at start-up (the window program's only installation).
#include "gl/platform_gl.h"

#include "gl/plot_gl.h"
#include "gl/plot_menu_gl.h"
#include "gl/widgets_gl.h"
#include "gl/window_gl.h"
#include "shell/panel.h"
#include "text/platform.h"

void platform_install() {
  Platform &p = g_platform;
  p.post_redisplay = post_window_redisplay;
  p.post_panel = panel_post;
  p.redisplay_structure = redisplay_structure;
  p.redisplay_plot = plot_redisplay;
  p.destroy_window = widget_window_destroy;
  p.move_window = widget_window_move;
  p.resize_window = widget_window_resize;
  p.structure_drawn = trace_structure_drawn;
  p.after_layout = relayout_children;
  p.fit_to_model = fit_to_model;
  p.show_dialog = dialog_window_make;
  p.ask_columns = ask_data_columns;
  p.png_save = plot_png_save;
  p.feff_ended = plot_feff_run_ended;
}
