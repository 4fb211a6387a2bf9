// "Open INP" and "Open PDB": the chosen file opens in a program of its own.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "files/pdb.h"
#include "model/elements.h"
#include "model/model.h"
#include "process/chooser.h"
#include "shell/file_requests.h"
#include "support/test_support.h"
#include "text/status.h"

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

// "Save as PDB" and "Save as XYZ" through the chooser: the entry decides
// the format, not the name; a failure is reported on status line 1.
TEST(SaveModelAs, FormatOfTheEntryAndFailures) {
  elements_load();
  model_reset();
  ASSERT_EQ(0, pdb_read(VELMORA_SOURCE_DIR "/examples/zn_cys4.pdb", 1));
  int atoms = g_model.atoms.count;
  ASSERT_GT(atoms, 0);
  install_open_actions();
  std::string dir = scratch_dir();
  g_chooser.actions[kKindSavePdb]((dir + "/as_pdb.xyz").c_str());
  g_chooser.actions[kKindSaveXyz]((dir + "/as_xyz.pdb").c_str());
  // The PDB reads back to the same atoms.
  model_reset();
  ASSERT_EQ(0, pdb_read((dir + "/as_pdb.xyz").c_str(), 1));
  EXPECT_EQ(atoms, g_model.atoms.count);
  EXPECT_EQ(std::to_string(atoms) + "\n", read_file_text(dir + "/as_xyz.pdb").substr(0, std::to_string(atoms).size() + 1));

  status_clear(STATUS_MODE);
  EXPECT_EQ(0, save_model_as((dir + "/missing/m.pdb").c_str(), kSavePdb));
  EXPECT_STREQ("Cannot save m.pdb: No such file or directory", g_status.lines[STATUS_MODE].text);
  EXPECT_EQ(0, save_model_as(dir.c_str(), kSaveXyz)); // a folder
  EXPECT_EQ(0u, std::string(g_status.lines[STATUS_MODE].text).find("Cannot save "));
}

} // namespace
