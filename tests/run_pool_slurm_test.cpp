// The run pool on Slurm, against a private single-node Slurm started for
// these tests (tests/slurm/slurm_up.sh: munged, slurmctld and slurmd, as
// root) and stopped after them. Where this machine cannot run one, every
// test says why and is skipped.
#include "process/run_pool_slurm.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string g_slurm_dir;
std::string g_skip; // why Slurm cannot run here ("" = it runs)

PoolRun run_in(const std::string &folder) {
  PoolRun run;
  run.folder = folder;
  return run;
}

std::string script_path(const char *name) { return std::string(VELMORA_SOURCE_DIR) + "/tests/slurm/" + name; }

class SlurmPool : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    g_slurm_dir = scratch_dir();
    std::string command = "'" + script_path("slurm_up.sh") + "' '" + g_slurm_dir + "' > '" + g_slurm_dir +
                          "/up.txt' 2>&1";
    int status = std::system(command.c_str());
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
      g_skip = "no Slurm on this machine: " + read_file_text(g_slurm_dir + "/up.txt");
      return;
    }
    ASSERT_EQ(status, 0) << read_file_text(g_slurm_dir + "/up.txt");
    setenv("SLURM_CONF", (g_slurm_dir + "/slurm.conf").c_str(), 1);
  }
  static void TearDownTestSuite() {
    std::string command = "'" + script_path("slurm_down.sh") + "' '" + g_slurm_dir + "'";
    if (g_skip.empty()) std::system(command.c_str());
  }
  void SetUp() override {
    if (!g_skip.empty()) GTEST_SKIP() << g_skip;
    dir = scratch_dir();
  }
  std::string dir;
  // A stand-in FEFF: records the folder it ran in and exits with the
  // status the folder's "status" file names.
  std::string stand_in(const std::string &body) {
    std::string path = dir + "/stand_in.sh";
    write_file_text(path, "#!/bin/sh\n" + body);
    fs::permissions(path, fs::perms::owner_all);
    return path;
  }
};

TEST_F(SlurmPool, EveryRunEndsInItsOwnFolderWithItsStatus) {
  PoolSettings settings;
  settings.backend = POOL_SLURM;
  settings.size = 2;
  settings.program = stand_in("pwd > ran_in.txt\nexit $(cat status)\n");
  // Names a shell would take apart or run, under a folder whose name
  // Slurm would take as a file name pattern.
  const std::vector<std::string> names = {"plain", "two words", "it's", "$(touch injected)", "a;b`touch x`"};
  std::string parent = dir + "/pool 100%j";
  std::vector<PoolRun> runs;
  for (size_t i = 0; i < names.size(); ++i) {
    std::string folder = parent + "/" + names[i];
    fs::create_directories(folder);
    write_file_text(folder + "/status", i == 2 ? "3\n" : "0\n");
    runs.push_back(run_in(folder));
  }
  std::string reason;
  ASSERT_TRUE(pool_run_all_slurm(settings, runs, nullptr, &reason)) << reason;
  for (size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_TRUE(runs[i].finished);
    EXPECT_EQ(runs[i].exit_status, i == 2 ? 3 : 0);
    EXPECT_EQ(read_file_text(runs[i].folder + "/ran_in.txt"), runs[i].folder + "\n");
  }
  EXPECT_EQ(runs[2].reason, "exit status 3");
  for (const auto &entry : fs::recursive_directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    EXPECT_TRUE(name != "injected" && name != "x") << "a folder name was run: " << entry.path();
    // The job's own files are gone once every run has finished.
    EXPECT_EQ(name.find(".velmora-slurm-"), std::string::npos);
  }
}

TEST_F(SlurmPool, RealFeffWritesChiInEachFolder) {
  PoolSettings settings;
  settings.backend = POOL_SLURM;
  std::vector<PoolRun> runs;
  for (const char *name : {"one", "two"}) {
    fs::create_directories(dir + "/" + name);
    fs::copy_file(std::string(VELMORA_FIXTURES) + "/feffinp/feff85_legacy_GeH4.inp", dir + "/" + name + "/feff.inp");
    runs.push_back(run_in(dir + "/" + name));
  }
  std::string reason;
  ASSERT_TRUE(pool_run_all_slurm(settings, runs, nullptr, &reason)) << reason;
  for (const PoolRun &r : runs) {
    EXPECT_EQ(r.exit_status, 0) << r.folder;
    EXPECT_FALSE(read_file_text(r.folder + "/chi.dat").empty()) << r.folder;
  }
}

TEST_F(SlurmPool, StopCancelsTheJob) {
  PoolSettings settings;
  settings.backend = POOL_SLURM;
  // Holds its task until the test lets it go.
  settings.program = stand_in("touch started\nwhile [ ! -e ../release ]; do sleep 0.1; done\n");
  std::vector<PoolRun> runs;
  for (const char *name : {"a", "b"}) {
    fs::create_directories(dir + "/" + name);
    runs.push_back(run_in(dir + "/" + name));
  }
  std::atomic<bool> stop{false};
  std::thread stopper([&] {
    // Stops once a task runs (bounded: the pool gives up first otherwise).
    for (int i = 0; i < 6000 && !fs::exists(dir + "/a/started") && !fs::exists(dir + "/b/started"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop = true;
  });
  std::string reason;
  EXPECT_FALSE(pool_run_all_slurm(settings, runs, &stop, &reason));
  stopper.join();
  write_file_text(dir + "/release", "");
  EXPECT_EQ(reason, "stopped");
  for (const PoolRun &r : runs) {
    EXPECT_FALSE(r.finished);
    EXPECT_EQ(r.reason, "stopped");
  }
  // Nothing of the job is left in the queue.
  std::string queue = dir + "/queue.txt";
  ASSERT_EQ(std::system(("squeue -h -n velmora-feff -t PD,R > '" + queue + "'").c_str()), 0);
  EXPECT_EQ(read_file_text(queue), "");
}

TEST(SlurmPoolInput, FolderWithALineBreakIsRefused) {
  PoolSettings settings;
  std::vector<PoolRun> runs = {run_in("a\nb")};
  std::string reason;
  EXPECT_FALSE(pool_run_all_slurm(settings, runs, nullptr, &reason));
  EXPECT_EQ(reason, "a run folder name is empty or holds a line break");
}

} // namespace
