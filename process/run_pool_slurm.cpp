// Slurm job arrays for the run pool: sbatch to submit, marker files to
// collect, squeue to notice a job that has gone, scancel to stop. Every
// Slurm command runs without a shell, its arguments one by one.
#include "process/run_pool_slurm.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

namespace fs = std::filesystem;

// Runs argv (searched on PATH) and gathers its standard output and error.
// Returns its exit status, -1 when it could not run.
int run_capture(const std::vector<std::string> &args, std::string *output) {
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, out[1], 2);
  pid_t pid = 0;
  int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  if (failed) {
    close(out[0]);
    return -1;
  }
  char chunk[4096];
  for (;;) {
    ssize_t n = read(out[0], chunk, sizeof chunk);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    if (output) output->append(chunk, size_t(n));
  }
  close(out[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string trimmed(const std::string &text) {
  size_t end = text.find_last_not_of(" \t\r\n");
  return end == std::string::npos ? "" : text.substr(0, end + 1);
}

// The task script: its folder is read from the list, never substituted
// into a command; the marker is written whole (renamed into place).
constexpr const char kTaskScript[] =
    "#!/bin/sh\n"
    "# $1 list of run folders, $2 program, $3 folder of this job's files\n"
    "task=$SLURM_ARRAY_TASK_ID\n"
    "exec >\"$3/task-$task.log\" 2>&1\n"
    "folder=$(sed -n \"${task}p\" \"$1\")\n"
    "status=127\n"
    "if cd \"$folder\"; then \"$2\" >feff_output.txt 2>&1; status=$?; fi\n"
    "echo \"$status\" >\"$3/ended.$task.part\" && mv \"$3/ended.$task.part\" \"$3/ended.$task\"\n";

bool fail(std::string *reason, const std::string &why) {
  if (reason) *reason = why;
  return false;
}

void mark_unfinished(std::vector<PoolRun> &runs, const std::string &why) {
  for (PoolRun &r : runs)
    if (!r.finished) r.reason = why;
}

// Takes the markers that have arrived; returns how many runs are still out.
size_t collect(std::vector<PoolRun> &runs, const fs::path &job) {
  size_t left = 0;
  for (size_t i = 0; i < runs.size(); ++i) {
    PoolRun &r = runs[i];
    if (r.finished) continue;
    std::ifstream marker(job / ("ended." + std::to_string(i + 1)));
    int status = -1;
    if (marker >> status) {
      r.finished = true;
      r.exit_status = status;
      r.reason = status == 0 ? "" : "exit status " + std::to_string(status);
    } else {
      ++left;
    }
  }
  return left;
}

} // namespace

bool pool_run_all_slurm(const PoolSettings &settings, std::vector<PoolRun> &runs, const std::atomic<bool> *stop,
                        std::string *reason) {
  if (runs.empty()) return true;
  std::error_code error;
  std::string list, first;
  for (PoolRun &r : runs) {
    if (r.folder.empty() || r.folder.find('\n') != std::string::npos)
      return fail(reason, "a run folder name is empty or holds a line break");
    // The tasks start elsewhere: they get whole paths.
    std::string folder = fs::absolute(r.folder, error).lexically_normal().string();
    if (!fs::is_directory(folder, error)) return fail(reason, "no run folder " + folder);
    if (first.empty()) first = folder;
    list += folder + "\n";
    r.finished = false;
    r.exit_status = -1;
    r.reason.clear();
  }
  std::string pattern = (fs::path(first).parent_path() / ".velmora-slurm-XXXXXX").string();
  if (!mkdtemp(pattern.data())) return fail(reason, "cannot make the job folder: " + std::string(strerror(errno)));
  fs::path job = pattern;
  {
    std::ofstream l(job / "folders.txt", std::ios::binary), s(job / "task.sh", std::ios::binary);
    l << list;
    s << kTaskScript;
    if (!l || !s) return fail(reason, "cannot write the job files in " + job.string());
  }
  std::string array = "--array=1-" + std::to_string(runs.size());
  if (settings.size > 0) array += "%" + std::to_string(settings.size);
  std::string output;
  // Each task writes its own log into the job folder: Slurm would take a
  // '%' in the folder's name as a pattern of its log file names.
  int status = run_capture({"sbatch", "--parsable", "--job-name=velmora-feff", array, "--chdir=" + job.string(),
                            "--output=/dev/null", (job / "task.sh").string(),
                            (job / "folders.txt").string(), settings.program, job.string()},
                           &output);
  std::string job_id = trimmed(output.substr(0, output.find(';')));
  if (status != 0 || job_id.empty() || job_id.find_first_not_of("0123456789") != std::string::npos)
    return fail(reason, "sbatch refused the job: " + trimmed(output));

  int ticks = 0;
  while (collect(runs, job) > 0) {
    if (stop && stop->load()) {
      run_capture({"scancel", job_id}, nullptr);
      mark_unfinished(runs, "stopped");
      return fail(reason, "stopped");
    }
    // Every 2 s: a job gone from the queue with runs still out has lost
    // them (a node lost, a time limit, a cancel from outside); its markers
    // are looked for once more, since they may have come in the meantime.
    if (++ticks % 10 == 0) {
      std::string queued;
      int asked = run_capture({"squeue", "-h", "-j", job_id, "-o", "%i"}, &queued);
      // A job long gone is no longer known at all.
      bool gone = (asked == 0 && trimmed(queued).empty()) ||
                  (asked > 0 && queued.find("Invalid job id") != std::string::npos);
      if (gone && collect(runs, job) > 0) {
        mark_unfinished(runs, "the Slurm task ended without a result (see " + job.string() + ")");
        return fail(reason, "Slurm job " + job_id + " ended with runs unfinished");
      }
    }
    poll(nullptr, 0, 200);
  }
  fs::remove_all(job, error);
  return true;
}
