// FEFF runs: the real FEFF on a small cluster and on inputs it gives up on,
// and stand-in programs for what FEFF does not do on demand (missing,
// crashing, exiting non-zero, never ending, flooding, CR LF line ends); the
// run folders each run gets, also when many are made at once.
#include "files/document.h"
#include "text/platform.h"
#include "files/inp.h"
#include "files/pdb.h"
#include "model/elements.h"
#include "model/model.h"
#include "process/chooser.h"
#include "process/feff.h"
#include "process/feff_paths.h"
#include "shell/file_requests.h"
#include "shell/column_drag.h"
#include "shell/page_view.h"
#include "text/font_metrics.h"
#include "text/page.h"
#include "text/status.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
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
    status_clear(kFeffRunLine);
    status_clear(1);
    g_platform.feff_ended = nullptr;
    feff_set_structure(nullptr);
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

std::string status_text(int line = kFeffStatusLine) {
  const StatusLine &s = g_status.lines[line];
  return std::string(s.text, size_t(s.length));
}
std::string run_line() { return status_text(kFeffRunLine); }
// The last run's folder and a file in it.
std::string run_file(const char *name) { return std::string(g_feff.outcome.folder) + "/" + name; }
int status_colour() { return g_status.lines[kFeffStatusLine].colour[0]; }

// A page's lines; page 2 without its first line, which names the run.
std::vector<std::string> page_lines(int p) {
  std::vector<std::string> lines;
  for (int i = p == 2 ? 1 : 0; i < page_line_count(p); ++i) lines.push_back(page_line_text(p, i));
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
  ASSERT_TRUE(inp_read(fixture_path("feffinp/feff85_legacy_GeH4.inp").c_str(), g_document).ok);
  page_free(1);
  inp_compose();
  ASSERT_GT(page_line_count(1), 5);
  feff_run();
  ASSERT_TRUE(g_feff.running) << "no FEFF could be started (feff or feff8l)";
  EXPECT_EQ(status_text(), "FEFF Running");
  EXPECT_EQ(status_colour(), 1);
  EXPECT_EQ(run_line(), "FEFF running 0 s - Stop FEFF on the Run FEFF button");
  EXPECT_EQ(std::string(page_line_text(2, 0)), "FEFF run " + std::to_string(g_feff.runs) + " in " + dir + "/velmora.feff-run-1");
  EXPECT_EQ(file_lines(run_file("feff.inp")), page_lines(1));
  poll_until_idle();
  EXPECT_EQ(status_text(), "FEFF Done");
  EXPECT_EQ(status_colour(), 9);
  EXPECT_EQ(g_feff.outcome.result, FEFF_RESULT_DONE) << g_feff.outcome.reason;
  EXPECT_GT(file_lines(run_file("chi.dat")).size(), 50u);
  EXPECT_FALSE(std::filesystem::exists(dir + "/chi.dat")) << "FEFF worked outside its run folder";
  // One line per path summed into chi in FEFF's list.dat, below its heading.
  int paths = 0;
  for (const std::string &line : file_lines(run_file("list.dat")))
    paths += std::regex_search(line, std::regex("^ +[0-9]+ +[0-9.]+ +[0-9.]+ +[0-9.]+ +[0-9]+ +[0-9.]+$"));
  EXPECT_GT(paths, 0);
  EXPECT_EQ(g_feff.outcome.paths, paths);
  char seconds[16];
  snprintf(seconds, sizeof seconds, "%.*f", g_feff.outcome.seconds < 10 ? 1 : 0, g_feff.outcome.seconds);
  EXPECT_EQ(run_line(), "FEFF done (" + std::to_string(paths) + " paths, " + seconds + " s) - Plot EXAFS to see it");
  EXPECT_STREQ(feff_result_chi(), run_file("chi.dat").c_str());
  // FEFF keeps a log of what it prints: page 2 holds it line for line.
  if (std::filesystem::exists(run_file("feff8l.log"))) {
    std::vector<std::string> log = file_lines(run_file("feff8l.log"));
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

TEST_F(Feff, RunNeedsInputText) {
  feff_run(); // empty page 1
  EXPECT_FALSE(g_feff.running);
  EXPECT_EQ(status_text(), "");
  EXPECT_EQ(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()) << "nothing made";
}

// Each run works in a new folder beside the structure file, named after it:
// the user's own feff.inp and chi.dat there are never written or read, a
// folder another window made is skipped, and FEFF's output stays in the
// run's folder.
TEST_F(Feff, EachRunWorksInAFolderOfItsOwnBesideTheStructureFile) {
  write_file_text(dir + "/feff.inp", "TITLE the user's own input\n");
  write_file_text(dir + "/chi.dat", "1 2\n");
  feff_set_structure((dir + "/zn_imidazole.inp").c_str());
  // The stand-in notes where it runs and what input it found there.
  stand_in("pwd > where.txt\ncp feff.inp seen.inp\necho '2 0.1' > chi.dat\n");
  page_add_line(1, "TITLE run one");
  feff_run();
  poll_until_idle();
  ASSERT_EQ(g_feff.outcome.result, FEFF_RESULT_DONE) << g_feff.outcome.reason;
  std::string first = dir + "/zn_imidazole.feff-run-1";
  EXPECT_EQ(std::string(g_feff.outcome.folder), first);
  EXPECT_EQ(read_file_text(first + "/where.txt"), first + "\n");
  EXPECT_EQ(read_file_text(first + "/seen.inp"), "TITLE run one\n");

  // Another window (or program) took number 2 meanwhile.
  std::filesystem::create_directory(dir + "/zn_imidazole.feff-run-2");
  page_free(1);
  page_add_line(1, "TITLE run two");
  feff_run();
  poll_until_idle();
  std::string third = dir + "/zn_imidazole.feff-run-3";
  EXPECT_EQ(std::string(g_feff.outcome.folder), third);
  EXPECT_EQ(read_file_text(third + "/seen.inp"), "TITLE run two\n");
  EXPECT_TRUE(std::filesystem::is_empty(dir + "/zn_imidazole.feff-run-2"));
  EXPECT_EQ(read_file_text(first + "/seen.inp"), "TITLE run one\n");
  EXPECT_EQ(read_file_text(dir + "/feff.inp"), "TITLE the user's own input\n");
  EXPECT_EQ(read_file_text(dir + "/chi.dat"), "1 2\n");
  EXPECT_FALSE(std::filesystem::exists(dir + "/where.txt"));

  // "Save FEFF Output (EXAFS)": the chooser's answer gets the last good
  // run's chi.dat; a target that cannot be written says so on line 1.
  install_open_actions();
  ASSERT_NE(g_chooser.actions[kKindSaveFeffChi], nullptr);
  g_chooser.actions[kKindSaveFeffChi]((dir + "/saved chi.dat").c_str());
  EXPECT_EQ(read_file_text(dir + "/saved chi.dat"), "2 0.1\n");
  EXPECT_EQ(feff_save_chi((dir + "/missing/chi.dat").c_str()), 0);
  EXPECT_EQ(status_text(1), "Cannot save chi.dat: No such file or directory");

  // A program named by a relative path is found from velmora's folder.
  write_file_text(dir + "/relative.sh", "#!/bin/sh\necho '2 0.1' > chi.dat\n");
  std::filesystem::permissions(dir + "/relative.sh", std::filesystem::perms::owner_all);
  feff_set_command("./relative.sh");
  feff_start();
  poll_until_idle();
  EXPECT_EQ(g_feff.outcome.result, FEFF_RESULT_DONE) << g_feff.outcome.reason;

  // After a failed run there is nothing to save, and the request says so
  // instead of opening a dialog.
  stand_in("exit 3\n");
  feff_start();
  poll_until_idle();
  status_clear(1);
  feff_chi_save_request();
  EXPECT_EQ(status_text(1), "Save FEFF Output (EXAFS) : no FEFF run has written a chi.dat yet");
  EXPECT_FALSE(g_chooser.awaiting);
}

// "Save FEFF Output (EXAFS)" takes the run's path files along: every
// feffNNNN.dat, files.dat and list.dat (nothing else of the run) into
// "STEM-paths" beside the saved chi file, under their own names; an older
// copy there is replaced whole, and a name in the way is reported.
TEST_F(Feff, SavedChiTakesThePathFilesAlong) {
  stand_in("echo '2 0.1' > chi.dat\n"
           "for n in 0001 0002 0013; do echo \"path $n\" > feff$n.dat; done\n"
           "echo files > files.dat; echo list > list.dat; echo log > log1.dat\n"
           "echo old > feff0001.dat~; echo short > feff01.dat; mkdir feff0099.dat\n");
  feff_start();
  poll_until_idle();
  ASSERT_EQ(g_feff.outcome.result, FEFF_RESULT_DONE) << g_feff.outcome.reason;
  std::vector<std::string> want = {"feff0001.dat", "feff0002.dat", "feff0013.dat", "files.dat", "list.dat"};
  EXPECT_EQ(feff_path_files(g_feff.outcome.folder), want);

  std::filesystem::create_directories(dir + "/fits/cu fit-paths");
  write_file_text(dir + "/fits/cu fit-paths/feff0001.dat", "the user's older copy\n");
  ASSERT_EQ(feff_save_chi((dir + "/fits/cu fit.dat").c_str()), 1);
  EXPECT_EQ(read_file_text(dir + "/fits/cu fit.dat"), "2 0.1\n");
  std::vector<std::string> saved;
  for (const auto &e : std::filesystem::directory_iterator(dir + "/fits/cu fit-paths"))
    saved.push_back(e.path().filename().string());
  std::sort(saved.begin(), saved.end());
  EXPECT_EQ(saved, want);
  EXPECT_EQ(read_file_text(dir + "/fits/cu fit-paths/feff0001.dat"), "path 0001\n");
  EXPECT_EQ(read_file_text(dir + "/fits/cu fit-paths/feff0013.dat"), "path 0013\n");
  EXPECT_EQ(read_file_text(dir + "/fits/cu fit-paths/list.dat"), "list\n");
  EXPECT_EQ(status_text(1), "Saved cu fit.dat and its 5 FEFF path files in cu fit-paths");

  // A file where the folder goes, a folder where a path file goes.
  write_file_text(dir + "/fits/in_the_way-paths", "mine\n");
  EXPECT_EQ(feff_save_chi((dir + "/fits/in_the_way.chi").c_str()), 0);
  EXPECT_EQ(status_text(1), "Cannot save in_the_way-paths: Not a directory");
  EXPECT_EQ(read_file_text(dir + "/fits/in_the_way-paths"), "mine\n");
  std::filesystem::create_directories(dir + "/fits/blocked-paths/files.dat");
  EXPECT_EQ(feff_save_chi((dir + "/fits/blocked.dat").c_str()), 0);
  EXPECT_EQ(status_text(1), "Cannot save files.dat: Is a directory");

  // A run without path files saves chi.dat alone and makes no folder.
  stand_in("echo '3 0.2' > chi.dat\n");
  feff_start();
  poll_until_idle();
  status_clear(1);
  ASSERT_EQ(feff_save_chi((dir + "/alone.dat").c_str()), 1);
  EXPECT_FALSE(std::filesystem::exists(dir + "/alone-paths"));
  EXPECT_EQ(status_text(1), "");
}

TEST(FeffPaths, TheFolderIsNamedAfterTheSavedChiFile) {
  struct Case {
    const char *chi, *folder;
  } cases[] = {
      {"/data/cu_fit.dat", "/data/cu_fit-paths"}, {"/data/chi", "/data/chi-paths"},
      {"/d.x/chi", "/d.x/chi-paths"},             {"a.b.chi", "a.b-paths"},
      {"/data/.chi", "/data/.chi-paths"},         {"chi.dat-paths", "chi-paths"},
  };
  for (const Case &c : cases) EXPECT_EQ(feff_paths_folder(c.chi), c.folder) << c.chi;
}

// Where the structure file's folder cannot take a run folder, the runs go
// to the user's cache folder; a structure name gives a folder name a user
// recognises.
TEST_F(Feff, RunFoldersGoToTheCacheWhereTheyCannotGoBesideTheFile) {
  std::string cache = dir + "/cache";
  setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  // Nothing can be made in /proc, whoever runs the test.
  feff_set_structure("/proc/cu_model.pdb.gz");
  stand_in("echo '2 0.1' > chi.dat\n");
  feff_start();
  poll_until_idle();
  unsetenv("XDG_CACHE_HOME");
  EXPECT_EQ(g_feff.outcome.result, FEFF_RESULT_DONE) << g_feff.outcome.reason;
  EXPECT_EQ(std::string(g_feff.outcome.folder), cache + "/velmora/cu_model.feff-run-1");
  EXPECT_TRUE(std::filesystem::exists(cache + "/velmora/cu_model.feff-run-1/chi.dat"));

  struct Case {
    const char *structure;
    int number;
    const char *name;
  } names[] = {
      {"/data/zn_imidazole.inp", 3, "zn_imidazole.feff-run-3"},
      {"4hhb.cif.gz", 1, "4hhb.feff-run-1"},
      {"model", 12, "model.feff-run-12"},
      {"/data.d/site.v2.pdb", 2, "site.v2.feff-run-2"},
      {".hidden", 1, ".hidden.feff-run-1"},
      {"", 1, "velmora.feff-run-1"},
      {nullptr, 1, "velmora.feff-run-1"},
  };
  for (const Case &c : names) {
    char name[256];
    feff_run_folder_name(c.structure, c.number, name, sizeof name);
    EXPECT_STREQ(name, c.name) << (c.structure ? c.structure : "(null)");
  }
}

// Many callers making run folders in one place at once, as two windows or
// two programs do: every folder goes to exactly one of them.
TEST_F(Feff, RunFoldersMadeAtOnceAreNeverShared) {
  constexpr int kMakers = 8, kEach = 40;
  std::vector<std::vector<int>> got(kMakers);
  std::vector<std::thread> makers;
  for (int m = 0; m < kMakers; m++)
    makers.emplace_back([&, m] {
      for (int i = 0; i < kEach; i++) {
        char path[kFeffPathMax];
        got[m].push_back(feff_make_run_folder(dir.c_str(), "model.inp", 1, path, sizeof path));
      }
    });
  for (std::thread &t : makers) t.join();
  std::set<int> numbers;
  for (const std::vector<int> &g : got)
    for (int n : g) {
      EXPECT_GT(n, 0);
      EXPECT_TRUE(numbers.insert(n).second) << "folder " << n << " given twice";
    }
  EXPECT_EQ(numbers.size(), size_t(kMakers * kEach));
  EXPECT_EQ(*numbers.rbegin(), kMakers * kEach);

  // A parent that cannot take folders fails with the reason.
  char path[kFeffPathMax];
  EXPECT_EQ(feff_make_run_folder((dir + "/missing").c_str(), "model.inp", 1, path, sizeof path), -1);
  EXPECT_EQ(errno, ENOENT);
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
  EXPECT_EQ(read_file_text(run_file("feff.inp")), "TITLE x\n") << "the running FEFF's input was replaced";
  EXPECT_EQ(page_lines(2), std::vector<std::string>{"started"});
  EXPECT_EQ(feff_result_chi(), nullptr);
  char why[kStatusTextMax];
  feff_plot_refusal(why, sizeof why);
  EXPECT_NE(std::string(why).find("FEFF is still running"), std::string::npos) << why;
  feff_stop();
  EXPECT_EQ(status_text(), "FEFF Running");
  feff_poll();
  EXPECT_FALSE(g_feff.running);
  EXPECT_EQ(status_text(), "FEFF Stopped");
  EXPECT_EQ(run_line(), "FEFF stopped");
  EXPECT_EQ(feff_result_chi(), nullptr);
  EXPECT_EQ(g_feff.outcome.result, FEFF_RESULT_STOPPED) << "a stopped run gives no new chi.dat";
  EXPECT_EQ(page_lines(2), std::vector<std::string>{"started"});
}

TEST_F(Feff, FloodWithoutLineEndsEndsAndLeavesAUsablePage) {
  stand_in("head -c 10000000 /dev/zero | tr '\\000' x\necho\necho done\necho '0.5 0.1' > chi.dat\n");
  feff_start();
  poll_until_idle();
  EXPECT_EQ(status_text(), "FEFF Done");
  ASSERT_GT(page_line_count(2), 0);
  long total = 0;
  for (const std::string &line : page_lines(2)) total += long(line.size());
  EXPECT_EQ(total, 10000000L + 4) << "no output lost";
  EXPECT_STREQ(page_line_text(2, page_line_count(2) - 1), "done");
}

// Every way a run can go wrong ends in "FEFF Failed!" with its reason; only
// a run that wrote a chi.dat with data rows, printed no fatal line and
// exited 0 is done.
TEST_F(Feff, EveryFailureIsReportedAsFailedWithItsReason) {
  struct Case {
    const char *name;
    const char *script;
    bool old_chi; // a chi.dat from an earlier run is there at the start
    FeffResult result;
    const char *reason; // part of the reason
  } cases[] = {
      {"good", "echo '# k chi' > chi.dat\necho '2.0 0.1' >> chi.dat\n", true, FEFF_RESULT_DONE, ""},
      {"good with paths",
       "echo '2.0 0.1' > chi.dat\nprintf '    file   sig2\\n feff0001.dat 0.0\\n feff0002.dat 0.0\\n' > files.dat\n",
       false, FEFF_RESULT_DONE, ""},
      {"crash", "echo 'Calculating potentials...'\nkill -SEGV $$\n", false, FEFF_RESULT_FAILED,
       "signal 11"},
      {"exit status", "echo '2.0 0.1' > chi.dat\nexit 1\n", false, FEFF_RESULT_FAILED, "exit status 1"},
      {"no chi.dat", "echo done\n", false, FEFF_RESULT_FAILED, "wrote no chi.dat"},
      {"old chi.dat kept", "echo done\n", true, FEFF_RESULT_FAILED, "wrote no chi.dat"},
      {"header only", "echo '# k chi mag phase' > chi.dat\n", true, FEFF_RESULT_FAILED, "no data rows"},
      {"fatal line", "echo ' No absorbing atom (unique pot 0) was defined.'\necho '2 0.1' > chi.dat\n",
       true, FEFF_RESULT_FAILED, "FEFF failed: No absorbing atom (unique pot 0) was defined."},
      // The first fatal line is the cause; one ending in ':' names the next.
      {"first fatal line",
       "echo ' Cannot remove an electron from this level'\necho ' Error opening file, list.dat in module ff2chi'\n"
       "echo ' Fatal error'\necho '2 0.1' > chi.dat\n",
       false, FEFF_RESULT_FAILED, "FEFF failed: Cannot remove an electron from this level"},
      {"bad line named", "echo ' Error reading input, bad line follows:'\necho ' RMAX abc'\necho 'RDINP fatal error.'\n",
       false, FEFF_RESULT_FAILED, "FEFF failed: Error reading input, bad line follows: RMAX abc"},
  };
  for (const Case &c : cases) {
    std::filesystem::remove(dir + "/chi.dat");
    if (c.old_chi) {
      write_file_text(dir + "/chi.dat", "2.0 0.5\n3.0 0.4\n");
      auto old = std::filesystem::last_write_time(dir + "/chi.dat") - std::chrono::hours(1);
      std::filesystem::last_write_time(dir + "/chi.dat", old);
    }
    static int calls;
    static FeffOutcome seen;
    calls = 0;
    g_platform.feff_ended = [](const FeffOutcome *o) {
      calls++;
      seen = *o;
    };
    stand_in(c.script);
    feff_start();
    poll_until_idle();
    EXPECT_EQ(g_feff.outcome.result, c.result) << c.name << ": " << g_feff.outcome.reason;
    EXPECT_NE(std::string(g_feff.outcome.reason).find(c.reason), std::string::npos)
        << c.name << ": " << g_feff.outcome.reason;
    EXPECT_EQ(status_text(), c.result == FEFF_RESULT_DONE ? "FEFF Done" : "FEFF Failed!") << c.name;
    if (c.result == FEFF_RESULT_FAILED) {
      EXPECT_EQ(run_line(), g_feff.outcome.reason) << c.name;
      if (std::string(c.reason).rfind("FEFF failed: ", 0) == 0) {
        EXPECT_STREQ(g_feff.outcome.reason, c.reason);
      }
    } else {
      const char *paths = g_feff.outcome.paths == 2 ? "(2 paths, " : "(";
      EXPECT_EQ(run_line().rfind(std::string("FEFF done ") + paths, 0), 0u) << c.name << ": " << run_line();
    }
    EXPECT_EQ(status_colour(), c.result == FEFF_RESULT_DONE ? 9 : 5) << c.name;
    EXPECT_EQ(calls, 1) << c.name;
    EXPECT_EQ(seen.run, g_feff.runs) << c.name;
    EXPECT_EQ(seen.result, c.result) << c.name;
  }
  // A start that fails tells its listener too.
  static int failed_starts;
  failed_starts = 0;
  g_platform.feff_ended = [](const FeffOutcome *o) { failed_starts += o->result == FEFF_RESULT_FAILED; };
  feff_set_command("velmora-no-such-feff");
  feff_start();
  EXPECT_EQ(failed_starts, 1);
  EXPECT_NE(std::string(g_feff.outcome.reason).find("cannot start"), std::string::npos);
}

// The lines feff8l prints when it gives up (it exits 0 all the same), as
// collected from its runs on broken inputs, and lines of good runs.
TEST_F(Feff, FatalPatternsMatchFeffsRealFailureLines) {
  const char *fatal[] = {
      " No absorbing atom (unique pot 0) was defined.",
      " Error opening file, spring.inp in module rdspr",
      " Fatal error",
      "RDINP fatal error.",
      " Error reading input, bad line follows:",
      " Keyword unrecognized.",
      " Cannot calculate potentials, etc.",
      " No atoms or overlap cards for unique pot        4",
      " Cannot remove an electron from this level",
      " Cannot find multiple scattering paths.",
      " Unique potential index    7 out of range. Must be between 0 and    3.  Input line:",
      " Too many atoms, max is  2000",
      " FATAL error in RGRID: increase in dim.h nrptx to",
  };
  for (const char *line : fatal) EXPECT_GE(feff_fatal_pattern(line), 0) << line;
  const char *fine[] = {
      "#= Feff85l pot module",
      "   WARNING:  rmax > distance to most distant atom.",
      " Expert option, please read documentation carefully and check your results.",
      " Done with module 6: DW + final sum over paths.",
      " failed to read geom.json",
  };
  for (const char *line : fine) EXPECT_LT(feff_fatal_pattern(line), 0) << line;
}

// The two failures of the real feff8l that it reports with exit status 0: a
// model without an absorbing atom (what every PDB model is right after
// loading), first in an empty folder and then where an earlier good run left
// its intermediate files, from which feff8l rewrites chi.dat with the old
// model's result; and DEBYE method 5 without its "spring.inp", which leaves
// a chi.dat without data rows.
TEST_F(Feff, RealFeffFailuresAreNeverTakenForResults) {
  elements_load();
  auto compose_pdb = [] {
    model_reset();
    ASSERT_TRUE(pdb_read((std::string(VELMORA_SOURCE_DIR) + "/examples/zn_cys4.pdb").c_str(), PdbReadOptions{true}, g_document).ok);
    page_free(1);
    inp_compose();
  };
  auto compose_inp = [](const std::string &path) {
    model_reset();
    ASSERT_TRUE(inp_read(path.c_str(), g_document).ok);
    page_free(1);
    inp_compose();
  };
  compose_pdb();
  EXPECT_FALSE(feff_has_central_potential());
  feff_run();
  ASSERT_TRUE(g_feff.running) << "no FEFF could be started (feff or feff8l)";
  poll_until_idle();
  EXPECT_EQ(status_text(), "FEFF Failed!");
  EXPECT_EQ(g_feff.outcome.result, FEFF_RESULT_FAILED);
  EXPECT_NE(std::string(g_feff.outcome.reason).find("No absorbing atom"), std::string::npos)
      << g_feff.outcome.reason;
  EXPECT_FALSE(std::filesystem::exists(run_file("chi.dat")));

  compose_inp(fixture_path("feffinp/feff85_legacy_GeH4.inp"));
  feff_run();
  poll_until_idle();
  ASSERT_EQ(g_feff.outcome.result, FEFF_RESULT_DONE) << g_feff.outcome.reason;

  compose_pdb();
  feff_run();
  poll_until_idle();
  EXPECT_EQ(status_text(), "FEFF Failed!");
  EXPECT_NE(std::string(g_feff.outcome.reason).find("No absorbing atom"), std::string::npos)
      << g_feff.outcome.reason;

  // DEBYE method 5 needs spring.inp.
  std::string text = read_file_text(fixture_path("feffinp/feff85_legacy_GeH4.inp"));
  size_t at = text.find("DEBYE\t300\t270");
  ASSERT_NE(at, std::string::npos);
  text.replace(at, 13, "DEBYE 300 270 5");
  write_file_text(dir + "/springless.inp", text);
  compose_inp(dir + "/springless.inp");
  feff_run();
  poll_until_idle();
  EXPECT_EQ(status_text(), "FEFF Failed!");
  EXPECT_NE(std::string(g_feff.outcome.reason).find("spring.inp"), std::string::npos)
      << g_feff.outcome.reason;
  EXPECT_EQ(feff_result_chi(), nullptr);

  // feff8l's own words for an unreadable value and a HOLE beyond the atom's
  // levels, where later modules then fail on the files left out.
  struct Broken {
    const char *card, *replacement, *reason;
  } broken[] = {
      {"RMAX 5.0", "RMAX abc", "FEFF failed: Error reading input, bad line follows: RMAX abc"},
      {"HOLE 1 1.0", "HOLE 99 1.0", "FEFF failed: Cannot remove an electron from this level"},
  };
  for (const Broken &b : broken) {
    std::string input = read_file_text(std::string(VELMORA_SOURCE_DIR) + "/examples/zn_imidazole.inp");
    size_t card = input.find(b.card);
    ASSERT_NE(card, std::string::npos) << b.card;
    input.replace(card, strlen(b.card), b.replacement);
    page_free(1);
    std::istringstream lines(input);
    for (std::string line; std::getline(lines, line);) page_add_line(1, line.c_str());
    feff_run();
    poll_until_idle();
    EXPECT_EQ(g_feff.outcome.result, FEFF_RESULT_FAILED) << b.card;
    EXPECT_STREQ(g_feff.outcome.reason, b.reason);
    EXPECT_EQ(run_line(), b.reason);
  }
}

TEST_F(Feff, RunButtonRefusesAModelWithoutCentralPotential) {
  elements_load();
  model_reset();
  ASSERT_TRUE(pdb_read((std::string(VELMORA_SOURCE_DIR) + "/examples/zn_cys4.pdb").c_str(), PdbReadOptions{true}, g_document).ok);
  page_free(1);
  inp_compose();
  stand_in("echo ran\n");
  int runs = g_feff.runs;
  EXPECT_EQ(feff_run_pressed(), 0);
  EXPECT_FALSE(g_feff.running);
  EXPECT_EQ(g_feff.runs, runs) << "a run was begun";
  const StatusLine &s = g_status.lines[1];
  EXPECT_EQ(std::string(s.text, size_t(s.length)), kFeffNoCentral);
  EXPECT_NE(std::string(kFeffNoCentral).find("Make Current Potential \"Zero\""), std::string::npos);

  // Making the zinc potential central lets the run start.
  int zn = -1;
  for (int i = 1; i < g_model.potentials.count; i++)
    if (g_model.potentials.items[i].element == 30) zn = i;
  ASSERT_GT(zn, 0);
  potential_set_central(zn);
  EXPECT_TRUE(feff_has_central_potential());
  EXPECT_EQ(feff_run_pressed(), 1);
  poll_until_idle();
  EXPECT_TRUE(std::filesystem::exists(run_file("feff.inp")));
}

// A FEFF printing without end: page 2 keeps its newest lines within the
// budget, line 0 says how many went, and no line is lost from the count.
TEST_F(Feff, RunawayOutputKeepsTheNewestLinesWithinTheBudget) {
  // 400000 lines of 60 characters (24 MB), then the last line.
  const std::string line(60, 'x');
  stand_in("yes '" + line + "' | head -n 400000\necho last\necho '1 2' > chi.dat\n");
  feff_start();
  long most = 0;
  while (g_feff.running) {
    feff_poll();
    most = std::max(most, page_text_bytes(2));
  }
  EXPECT_LE(most, kFeffOutputBudget);
  EXPECT_EQ(g_feff.outcome.result, FEFF_RESULT_DONE) << g_feff.outcome.reason;
  int count = page_line_count(2);
  ASSERT_GT(count, 2);
  EXPECT_STREQ(page_line_text(2, count - 1), "last");
  long dropped = 0;
  ASSERT_EQ(sscanf(page_line_text(2, 0), "[... %ld earlier lines of FEFF output dropped ...]", &dropped), 1)
      << page_line_text(2, 0);
  EXPECT_EQ(dropped + count - 1, 400001L);
  for (int i = 1; i < count - 1; i++)
    ASSERT_EQ(page_line_text(2, i), line) << i;
}

TEST(PageBound, DropFirstLinesKeepsTheRestAndItsView) {
  page_init(3);
  for (int i = 0; i < 10; i++) page_add_line(3, std::to_string(i).c_str());
  g_pages.pages[3].first = 6;
  EXPECT_EQ(page_drop_first_lines(3, 4, "[cut]"), 4);
  std::vector<std::string> want = {"[cut]", "4", "5", "6", "7", "8", "9"};
  EXPECT_EQ(page_lines(3), want);
  EXPECT_EQ(g_pages.pages[3].first, 3) << "still shows line \"6\"";
  EXPECT_EQ(page_drop_first_lines(3, 100, nullptr), 7);
  EXPECT_EQ(page_line_count(3), 0);
  EXPECT_EQ(page_text_bytes(3), 0);
  page_append_text(3, "partial");
  EXPECT_EQ(page_drop_first_lines(3, 1, "[cut]"), 1);
  page_append_text(3, " more\n");
  EXPECT_EQ(page_lines(3), (std::vector<std::string>{"[cut]", " more"}));
  page_free(3);
}

} // namespace
