// Helpers shared by the unit tests: fixture paths and scratch folders.
#pragma once

#include <string>

// Absolute path of a file under the shared fixtures folder, e.g.
// fixture_path("pdb/4oz7_CU1.pdb").
std::string fixture_path(const std::string &relative);
// A fresh empty folder under the system's temporary folder, removed at exit.
std::string scratch_dir();
// The whole content of a file ("" when it cannot be read).
std::string read_file_text(const std::string &path);
void write_file_text(const std::string &path, const std::string &text);
