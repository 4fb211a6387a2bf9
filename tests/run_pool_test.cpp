// The local run pool with a stand-in FEFF: a script that marks itself
// running in a probe folder, records how many runs it saw at once, claims
// its run folder exclusively and takes a little time.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "process/run_pool.h"
#include "support/test_support.h"

namespace {

// Writes the program the pool runs. It reads the probe folder from POOL_PROBE, so callers must set
// that before starting the pool. set -C makes creating "claimed" fail when the file already
// exists, so a second run in the same folder appends that folder to probe/shared. Each run counts
// the running.* marks into seen.<pid> before and after sleeping `work` seconds, writes `work` to
// done, and exits 3 when feff.inp is missing.
std::string make_stand_in(const std::string &dir, const std::string &work) {
  std::string path = dir + "/stand_in_feff";
  write_file_text(path, "#!/bin/sh\n"
                        "probe=\"$POOL_PROBE\"\n"
                        "( set -C; echo $$ > claimed ) 2>/dev/null || echo \"$PWD\" >> \"$probe/shared\"\n"
                        "touch \"$probe/running.$$\"\n"
                        "ls \"$probe\" | grep -c '^running' > \"$probe/seen.$$\"\n"
                        "echo " + work + " > done\n"
                        "sleep " + work + "\n"
                        "ls \"$probe\" | grep -c '^running' >> \"$probe/seen.$$\"\n"
                        "rm -f \"$probe/running.$$\"\n"
                        "test -f feff.inp || exit 3\n");
  // The script is run by its path, so it needs the execute bit for its #! line to take effect.
  chmod(path.c_str(), 0755);
  return path;
}

// Returns the full paths of the entries whose names start with prefix (rfind at 0 is a starts-with
// test). A folder that cannot be opened gives an empty list.
std::vector<std::string> names_in(const std::string &dir, const std::string &prefix) {
  std::vector<std::string> out;
  DIR *d = opendir(dir.c_str());
  if (!d) return out;
  while (dirent *e = readdir(d))
    if (std::string(e->d_name).rfind(prefix, 0) == 0) out.push_back(dir + "/" + e->d_name);
  closedir(d);
  return out;
}

std::vector<PoolRun> make_runs(const std::string &dir, int n) {
  std::vector<PoolRun> runs(n);
  for (int i = 0; i < n; i++) {
    runs[i].folder = dir + "/run" + std::to_string(i);
    mkdir(runs[i].folder.c_str(), 0755);
    // Only run5 gets no feff.inp, so the script's last test makes that run exit with status 3.
    if (i != 5) write_file_text(runs[i].folder + "/feff.inp", "TITLE stand-in\n");
  }
  return runs;
}

} // namespace

TEST(RunPool, NeverMoreThanItsSizeAtOnceAndNeverASharedFolder) {
  for (int size : {1, 3}) {
    std::string dir = scratch_dir(), probe = dir + "/probe";
    mkdir(probe.c_str(), 0755);
    setenv("POOL_PROBE", probe.c_str(), 1);
    PoolSettings settings;
    settings.size = size;
    settings.program = make_stand_in(dir, "0.2");
    std::vector<PoolRun> runs = make_runs(dir, 9);
    std::string reason;
    ASSERT_TRUE(pool_run_all(settings, runs, nullptr, &reason)) << reason;
    int most = 0;
    // Each seen file holds two counts, one per line, e.g. "2\n3\n". The loop takes atoi at each
    // line start, so most ends as the largest count any run saw, itself included.
    for (const std::string &seen : names_in(probe, "seen.")) {
      std::string text = read_file_text(seen);
      for (size_t at = 0; at < text.size();) {
        most = std::max(most, std::atoi(text.c_str() + at));
        at = text.find('\n', at);
        if (at == std::string::npos) break;
        at++;
      }
    }
    EXPECT_LE(most, size);
    EXPECT_GE(most, 1);
    EXPECT_EQ(names_in(probe, "seen.").size(), 9u) << "every run once";
    // Text in shared would mean some run found another run's claim in its own folder.
    EXPECT_EQ(read_file_text(probe + "/shared"), "") << "size " << size;
    for (int i = 0; i < 9; i++) {
      EXPECT_TRUE(runs[i].finished);
      EXPECT_EQ(runs[i].exit_status, i == 5 ? 3 : 0) << i;
      EXPECT_EQ(read_file_text(runs[i].folder + "/done"), "0.2\n") << "ran in its own folder";
    }
    EXPECT_EQ(runs[5].reason, "exited with status 3");
  }
}

TEST(RunPool, StopEndsTheRunningOnesAndStartsNoMore) {
  std::string dir = scratch_dir(), probe = dir + "/probe";
  mkdir(probe.c_str(), 0755);
  setenv("POOL_PROBE", probe.c_str(), 1);
  PoolSettings settings;
  settings.size = 2;
  settings.program = make_stand_in(dir, "60");
  std::vector<PoolRun> runs = make_runs(dir, 6);
  std::atomic<bool> stop{false};
  // Two seen files mean both runs the size-2 pool started have passed their first count, so the
  // stop arrives while they sleep their 60 seconds.
  std::thread stopper([&] {
    // Stops once both of the first runs have begun.
    while (names_in(probe, "seen.").size() < 2) std::this_thread::yield();
    stop = true;
  });
  std::string reason;
  EXPECT_FALSE(pool_run_all(settings, runs, &stop, &reason));
  stopper.join();
  EXPECT_EQ(reason, "stopped");
  int started = 0;
  for (const PoolRun &run : runs) {
    EXPECT_FALSE(run.finished);
    if (run.reason == "stopped") started++;
  }
  // Only the two started runs carry "stopped". The other four never began, which the count of seen
  // files confirms.
  EXPECT_EQ(started, 2);
  EXPECT_EQ(names_in(probe, "seen.").size(), 2u);
}

TEST(RunPool, ProgramThatCannotStart) {
  std::string dir = scratch_dir();
  std::vector<PoolRun> runs = make_runs(dir, 2);
  PoolSettings settings;
  settings.program = dir + "/no_such_program";
  std::string reason;
  // The whole pool still returns true: a program that cannot be run shows up as the run's reason,
  // not as a failure of the pool.
  EXPECT_TRUE(pool_run_all(settings, runs, nullptr, &reason));
  EXPECT_FALSE(runs[0].finished);
  EXPECT_NE(runs[0].reason.find("cannot start"), std::string::npos) << runs[0].reason;
}
