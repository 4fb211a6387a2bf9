// FEFF runs: the real FEFF on a small cluster, and stand-in programs for
// what FEFF does not do on demand (missing, crashing, never ending,
// flooding, CR LF line ends).
#include "files/inp.h"
#include "model/elements.h"
#include "model/model.h"
#include "process/feff.h"
#include "shell/column_drag.h"
#include "shell/page_view.h"
#include "text/font_metrics.h"
#include "text/page.h"
#include "text/status.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Each test runs in a scratch folder of its own, since FEFF works in the
// current directory.
class Feff : public ::testing::Test {
 protected:
  std::string dir, old_dir;
  void SetUp() override {
    dir = scratch_dir();
    old_dir = std::filesystem::current_path().string();
    std::filesystem::current_path(dir);
    feff_set_command(nullptr);
    unsetenv("VELMORA_FEFF");
    page_init(1);
    page_init(2);
    status_clear(kFeffStatusLine);
  }
  void TearDown() override {
    feff_stop();
    feff_poll();
    std::filesystem::current_path(old_dir);
  }
  // A stand-in FEFF: a shell script in the scratch folder.
  void stand_in(const std::string &body) {
    write_file_text(dir + "/stand_in.sh", "#!/bin/sh\n" + body);
    feff_set_command(("sh " + dir + "/stand_in.sh").c_str());
  }
  // Polls as the idle callback does until the run ends (bounded).
  void poll_until_idle(int seconds = 120) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (g_feff.running && std::chrono::steady_clock::now() < until) {
      feff_poll();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_FALSE(g_feff.running) << "run did not end";
  }
  // Polls until page 2 holds a line equal to text (bounded).
  bool poll_until_line(const std::string &text) {
    for (int i = 0; i < 3000; ++i) {
      feff_poll();
      for (int l = 0; l < page_line_count(2); ++l)
        if (text == page_line_text(2, l)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }
};

std::string status_text() {
  const StatusLine &s = g_status.lines[kFeffStatusLine];
  return std::string(s.text, size_t(s.length));
}
int status_colour() { return g_status.lines[kFeffStatusLine].colour[0]; }

std::vector<std::string> page_lines(int p) {
  std::vector<std::string> lines;
  for (int i = 0; i < page_line_count(p); ++i) lines.push_back(page_line_text(p, i));
  return lines;
}

std::vector<std::string> file_lines(const std::string &path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST_F(Feff, RealFeffComputesChiAndStreamsItsOutput) {
  // A five-atom GeH4 molecule (FEFF 8.5 legacy test input), read into the
  // model and written out again by velmora's own FEFF input writer.
  elements_load();
  model_reset();
  ASSERT_EQ(inp_read(fixture_path("feffinp/feff85_legacy_GeH4.inp").c_str()), 1);
  page_free(1);
  inp_compose();
  ASSERT_GT(page_line_count(1), 5);
  feff_run();
  ASSERT_TRUE(g_feff.running) << "no FEFF could be started (feff or feff8l)";
  EXPECT_EQ(status_text(), "FEFF Running");
  EXPECT_EQ(status_colour(), 1);
  EXPECT_EQ(file_lines(dir + "/feff.inp"), page_lines(1));
  poll_until_idle();
  EXPECT_EQ(status_text(), "FEFF Stopped");
  EXPECT_EQ(status_colour(), 9);
  EXPECT_GT(file_lines(dir + "/chi.dat").size(), 50u);
  // FEFF keeps a log of what it prints: page 2 holds it line for line.
  if (std::filesystem::exists(dir + "/feff8l.log")) {
    std::vector<std::string> log = file_lines(dir + "/feff8l.log");
    EXPECT_EQ(page_lines(2), log);
  } else {
    EXPECT_GT(page_line_count(2), 5);
  }
  EXPECT_EQ(g_pages.pages[2].colour, 3);
  EXPECT_EQ(g_pages.pages[2].selectable, 0);
}

// A working FEFF input with cards the header record does not hold (SCF,
// EXCHANGE, EDGE, S02, RPATH, EXAFS), saved by "velmora -save", still makes
// FEFF compute what the original asks for: the self-consistent potentials
// are iterated and chi comes out.
TEST_F(Feff, SavedInputKeepsItsCardsForFeff) {
  std::string save = "'" + std::string(VELMORA_BINARY_DIR) + "/velmora' -save='" + dir + "/feff.inp' '" +
                     fixture_path("feffinp/feff85_Copper_withSCF.inp") + "'";
  ASSERT_EQ(std::system(save.c_str()), 0);
  std::vector<std::string> saved = file_lines(dir + "/feff.inp");
  for (const char *card : {" EDGE      K", " SCF       4", " EXCHANGE  0", " EXAFS     20"})
    EXPECT_NE(std::find(saved.begin(), saved.end(), card), saved.end()) << card;
  ASSERT_EQ(std::system("feff8l > feff_output.txt 2>&1"), 0) << "feff8l must be installed (Debian feff85exafs)";
  std::vector<std::string> output = file_lines(dir + "/feff_output.txt");
  int iterations = 0;
  for (const std::string &line : output)
    if (line.find("SCF ITERATION NUMBER") != std::string::npos) iterations++;
  EXPECT_GT(iterations, 0) << "FEFF ran without the SCF card";
  EXPECT_GT(file_lines(dir + "/chi.dat").size(), 50u);
}

TEST_F(Feff, RunNeedsInputTextAndAWritableInputFile) {
  feff_run(); // empty page 1
  EXPECT_FALSE(g_feff.running);
  EXPECT_FALSE(std::filesystem::exists(dir + "/feff.inp"));
  EXPECT_EQ(status_text(), "");

  page_add_line(1, "TITLE x");
  std::filesystem::create_directory(dir + "/feff.inp"); // cannot be replaced
  stand_in("echo ran\n");
  feff_run();
  EXPECT_FALSE(g_feff.running);
  EXPECT_EQ(status_text(), "");
  EXPECT_EQ(std::filesystem::directory_iterator(dir + "/feff.inp"), std::filesystem::directory_iterator());
  int files = 0;
  for (auto &e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 1) << "only the stand-in; no temporary left behind";
}

TEST_F(Feff, MissingProgramShowsFailedAndStaysIdle) {
  feff_set_command("velmora-no-such-feff");
  page_add_line(2, "old output");
  feff_start();
  EXPECT_FALSE(g_feff.running);
  EXPECT_EQ(status_text(), "FEFF Failed!");
  EXPECT_EQ(status_colour(), 5);
  EXPECT_EQ(page_line_count(2), 0);
  feff_poll();
  EXPECT_EQ(status_text(), "FEFF Failed!");

  // The default command with neither feff nor feff8l on the search path.
  feff_set_command(nullptr);
  std::string path = getenv("PATH");
  setenv("PATH", dir.c_str(), 1);
  feff_start();
  setenv("PATH", path.c_str(), 1);
  EXPECT_EQ(status_text(), "FEFF Failed!");
}

TEST_F(Feff, CommandFromOptionThenEnvironmentThenDefault) {
  EXPECT_STREQ(feff_command(), "feff");
  setenv("VELMORA_FEFF", "feff8l -q", 1);
  EXPECT_STREQ(feff_command(), "feff8l -q");
  feff_set_command("/opt/feff/bin/feff");
  EXPECT_STREQ(feff_command(), "/opt/feff/bin/feff");
  feff_set_command("");
  EXPECT_STREQ(feff_command(), "feff8l -q");
  const char *argv[] = {"velmora", "-pdb", "-feff=/usr/local/bin/feff9 -x", "model.pdb"};
  feff_options(4, argv);
  EXPECT_STREQ(feff_command(), "/usr/local/bin/feff9 -x");
}

TEST_F(Feff, OutputLineEndsGiveOnePageLinePerLine) {
  struct Case {
    const char *script;
    std::vector<std::string> lines;
  } cases[] = {
      {"printf 'one\\r\\ntwo\\r\\n'\n", {"one", "two"}},
      {"printf 'one\\ntwo\\n'\n", {"one", "two"}},
      {"printf 'one\\r'; sleep 0.2; printf '\\ntwo\\r\\n'\n", {"one", "two"}},
      {"printf 'par'; sleep 0.2; printf 'tial\\nend'\n", {"partial", "end"}},
      {"printf 'a\\tb\\000c\\n'\n", {"abc"}},
  };
  for (const Case &c : cases) {
    stand_in(c.script);
    feff_start();
    poll_until_idle();
    EXPECT_EQ(page_lines(2), c.lines) << c.script;
  }
}

TEST_F(Feff, CrashMidRunShowsStoppedWithItsOutput) {
  stand_in("echo 'Calculating potentials...'\nkill -SEGV $$\necho never\n");
  feff_start();
  poll_until_idle();
  EXPECT_EQ(status_text(), "FEFF Stopped");
  EXPECT_EQ(page_lines(2), std::vector<std::string>{"Calculating potentials..."});
}

TEST_F(Feff, StopEndsARunThatNeverEndsAndKeepsItsOutput) {
  stand_in("echo started\nexec sleep 300\n");
  page_add_line(1, "TITLE x");
  feff_run();
  ASSERT_TRUE(g_feff.running);
  ASSERT_TRUE(poll_until_line("started"));
  int slot = g_feff.slot;
  page_add_line(1, "TITLE edited meanwhile");
  feff_run(); // a second click while running does nothing
  EXPECT_EQ(g_feff.slot, slot);
  EXPECT_EQ(read_file_text(dir + "/feff.inp"), "TITLE x\n") << "the running FEFF's input was replaced";
  EXPECT_EQ(page_lines(2), std::vector<std::string>{"started"});
  feff_stop();
  EXPECT_EQ(status_text(), "FEFF Running");
  feff_poll();
  EXPECT_FALSE(g_feff.running);
  EXPECT_EQ(status_text(), "FEFF Stopped");
  EXPECT_EQ(page_lines(2), std::vector<std::string>{"started"});
}

TEST_F(Feff, FloodWithoutLineEndsEndsAndLeavesAUsablePage) {
  stand_in("head -c 10000000 /dev/zero | tr '\\000' x\necho\necho done\n");
  feff_start();
  poll_until_idle();
  EXPECT_EQ(status_text(), "FEFF Stopped");
  ASSERT_GT(page_line_count(2), 0);
  long total = 0;
  for (const std::string &line : page_lines(2)) total += long(line.size());
  EXPECT_EQ(total, 10000000L + 4) << "no output lost";
  EXPECT_STREQ(page_line_text(2, page_line_count(2) - 1), "done");
}

} // namespace
