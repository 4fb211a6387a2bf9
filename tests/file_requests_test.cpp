// "Open INP" and "Open PDB": the chosen file opens in a program of its own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "process/chooser.h"
#include "shell/file_requests.h"
#include "support/test_support.h"

namespace {

// A stand-in for velmora that writes its arguments, one a line, and ends.
std::string stand_in(const std::string &dir) {
  std::string script = dir + "/fake_velmora";
  write_file_text(script, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done >\"" + dir + "/args.tmp\"\nmv \"" + dir +
                              "/args.tmp\" \"" + dir + "/args\"\n");
  chmod(script.c_str(), 0755);
  return script;
}

// Waits for the stand-in's answer, then for its end to be seen by the idle
// poll. The limit only ends a hang.
std::string answer(const std::string &dir) {
  std::string path = dir + "/args";
  for (int i = 0; i < 60000 && access(path.c_str(), F_OK) != 0; i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  for (int i = 0; i < 60000 && !g_file_requests.started.empty(); i++) {
    poll_children();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  std::string text = read_file_text(path);
  unlink(path.c_str());
  return text;
}

TEST(OpenInNewWindow, TheChosenFileIsOneArgumentThatNeverReadsAsAnOption) {
  std::string dir = scratch_dir();
  std::string program = stand_in(dir);
  snprintf(g_file_requests.program, sizeof g_file_requests.program, "%s", program.c_str());
  install_open_actions();
  struct Case { ChooserKind kind; std::string path, argument; } cases[] = {
      {kKindOpenInp, "/data/zn site.inp", "/./data/zn site.inp"},
      {kKindOpenPdb, "/pdb", "/./pdb"},            // "/pdb" alone would be the -pdb option
      {kKindOpenPdb, "-h2o.pdb", "./-h2o.pdb"},    // a relative name that starts like an option
  };
  for (const Case &c : cases) {
    ASSERT_NE(g_chooser.actions[c.kind], nullptr);
    g_chooser.actions[c.kind](c.path.c_str());
    EXPECT_EQ(answer(dir), c.argument + "\n") << c.path;
    EXPECT_TRUE(g_file_requests.started.empty()) << "the ended program is reaped";
  }
  g_file_requests.program[0] = '\0';
}

TEST(OpenInNewWindow, AMissingProgramStartsNothing) {
  snprintf(g_file_requests.program, sizeof g_file_requests.program, "%s", "/nonexistent/velmora");
  EXPECT_EQ(open_in_new_window("/tmp/a.inp"), 0);
  EXPECT_EQ(open_in_new_window(""), 0);
  poll_children();
  EXPECT_TRUE(g_file_requests.started.empty());
  g_file_requests.program[0] = '\0';
}

} // namespace
