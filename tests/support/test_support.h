// Helpers shared by the unit tests: fixture paths and scratch folders.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

// Absolute path of a file under the shared fixtures folder, e.g.
// fixture_path("pdb/4oz7_CU1.pdb").
std::string fixture_path(const std::string &relative);
// A fresh empty folder under the system's temporary folder, removed at exit.
std::string scratch_dir();
// The whole content of a file ("" when it cannot be read).
std::string read_file_text(const std::string &path);
void write_file_text(const std::string &path, const std::string &text);

// Works in folder dir for the rest of the scope, then goes back (for code
// that reads or writes files in the current folder, such as "Plot EXAFS").
struct Cwd {
  std::string old;
  explicit Cwd(const std::string &dir) {
    char buf[4096];
    old = getcwd(buf, sizeof buf) ? buf : "/";
    EXPECT_EQ(chdir(dir.c_str()), 0);
  }
  ~Cwd() { EXPECT_EQ(chdir(old.c_str()), 0); }
};
