// The plot window's pop-up menus in GLUT, made from the table of
// shell/plot_menu.h. Only *_gl.cpp files include this.
#pragma once

// Makes every plot menu (once) and attaches the main menu to the right
// button of the plot window and the column menu to its FEFF output panel.
void plot_menus_build_gl(int plot_window, int column_window);
// Copies relabelled menus to the toolkit while no plot menu is open.
void plot_menus_apply_gl();
// The toolkit has one menu-status callback for the whole program: the
// structure window's passes every status change on to the plot menus.
void plot_menu_status_gl(int status);
// The columns "Open EXAFS" starts from: the command line's -xcol, -ycol
// and -head (out-of-range values as the reader takes them).
void plot_menus_set_data_columns(int x, int y, int head);
// "Open EXAFS": asks the columns of the chosen file over the structure
// window (g_platform.ask_columns).
void ask_data_columns();
