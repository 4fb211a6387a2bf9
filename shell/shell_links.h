// The window shell's calls into the other subsystems it drives: the file
// chooser, FEFF runs and the editing operations. Kept in one place so that the
// menus and the idle callback name one function per outside command.
#pragma once

// The file chooser asked for a dialog: kind says what the chosen path is
// for, word is the request sent to the dialog helper (0 = "exit").
void shell_file_request(int kind, int word);
// Quitting: the dialog helper is asked to exit, then stopped.
void shell_chooser_exit();
void shell_chooser_stop();
void shell_feff_run();
void shell_feff_stop();
// One poll of the file chooser and of a running FEFF (idle callback).
void shell_poll_children();

// Events of the geometric operations (modes 2-8) and of the building
// operations (modes 9-16). Return the dispatcher's result; either may ask
// for a mode change through g_shell.mode_request.
int shell_operation_event(int event, int state, int x, int y, int index);
int shell_building_event(int event, int state, int x, int y, int index);
