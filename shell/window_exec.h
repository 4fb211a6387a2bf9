// Where the window program lives relative to the batch program `velmora`:
// in the build folder and in an installed tree alike it is
// libexec/velmora/velmora, beside bin/ once installed and inside the build
// folder before. Returns "" when it is not there.
#pragma once
#include <string>

// The window program for the program at `self` (a path to `velmora`).
std::string window_program_for(const std::string &self);
// The window program for the running program (/proc/self/exe).
std::string window_program_path();
