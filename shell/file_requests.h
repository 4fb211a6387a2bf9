// The shell's requests to the file chooser and its idle poll of the child
// programs (the file chooser and a running FEFF).
#pragma once

#include "process/chooser.h"

// Asks the file chooser for a dialog: kind says what the chosen path is for,
// word is the request sent to the dialog helper.
void file_request(ChooserKind kind, ChooserWord word);
// One poll of the file chooser and of a running FEFF (idle callback).
void poll_children();
