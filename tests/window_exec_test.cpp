// Where `velmora` finds the window program it hands a window over to.
#include "shell/window_exec.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

void make_program(const fs::path &path) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << "#!/bin/sh\n";
  fs::permissions(path, fs::perms::owner_all);
}

} // namespace

TEST(WindowProgram, BuildFolderInstalledTreeAndNone) {
  fs::path top = fs::temp_directory_path() / ("window_exec_" + std::to_string(::getpid()));
  fs::remove_all(top);
  // A build folder: build/velmora and build/libexec/velmora/velmora.
  make_program(top / "build/velmora");
  make_program(top / "build/libexec/velmora/velmora");
  EXPECT_EQ(window_program_for((top / "build/velmora").string()),
            (top / "build/libexec/velmora/velmora").string());
  // An installed tree: prefix/bin/velmora and prefix/libexec/velmora/velmora.
  make_program(top / "prefix/bin/velmora");
  make_program(top / "prefix/libexec/velmora/velmora");
  EXPECT_EQ(window_program_for((top / "prefix/bin/velmora").string()),
            (top / "prefix/bin/../libexec/velmora/velmora").string());
  // A lone copy finds nothing, and says so with "".
  make_program(top / "lone/velmora");
  EXPECT_EQ(window_program_for((top / "lone/velmora").string()), "");
  EXPECT_EQ(window_program_for("velmora"), "");
  fs::remove_all(top);
}
