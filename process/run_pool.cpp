// The local run pool: posix_spawnp without a shell, the child working in its
// run folder, output to a file there; ends are noticed through pidfds (one
// poll over all running children), with a short poll timeout so that a stop
// request is seen promptly.
#include "process/run_pool.h"

#include "process/run_pool_slurm.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int kStopPollMs = 50;

struct Active {
  pid_t pid;
  int pidfd; // -1: not available, checked with WNOHANG each poll
  size_t run;
};

int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
  long fd = syscall(SYS_pidfd_open, pid, 0);
  if (fd >= 0) {
    fcntl((int)fd, F_SETFD, FD_CLOEXEC);
    return (int)fd;
  }
#endif
  (void)pid;
  return -1;
}

// The program as the child finds it after changing into its folder: a
// relative path with a slash is taken from this process's folder.
std::string program_path(const std::string &program) {
  if (program.find('/') == std::string::npos || program[0] == '/') return program;
  char here[4096];
  if (!getcwd(here, sizeof here)) return program;
  return std::string(here) + "/" + program;
}

pid_t spawn_in(const std::string &program, const std::string &folder, std::string *why) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // Relative to the run folder: the actions run in order, after the chdir.
  posix_spawn_file_actions_addopen(&actions, 1, "feff.log", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setpgroup(&attr, 0);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
  const char *argv[] = {program.c_str(), nullptr};
  pid_t pid = 0;
  int failed = posix_spawnp(&pid, program.c_str(), &actions, &attr, const_cast<char *const *>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (failed != 0) {
    *why = "cannot start " + program + ": " + std::strerror(failed);
    return -1;
  }
  return pid;
}

void record_end(PoolRun &run, int status) {
  run.finished = true;
  if (WIFEXITED(status)) {
    run.exit_status = WEXITSTATUS(status);
    if (run.exit_status != 0) run.reason = "exited with status " + std::to_string(run.exit_status);
  } else if (WIFSIGNALED(status)) {
    run.exit_status = 128 + WTERMSIG(status);
    run.reason = std::string("ended by signal ") + std::to_string(WTERMSIG(status));
  }
}

// Reaps the child if it has ended; true then.
bool reap(Active &a, PoolRun &run, bool block) {
  int status = 0;
  pid_t r;
  do {
    r = waitpid(a.pid, &status, block ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == 0) return false;
  if (r == a.pid) record_end(run, status);
  else {
    run.finished = true;
    run.reason = "lost its process";
  }
  if (a.pidfd >= 0) close(a.pidfd);
  a.pidfd = -1;
  return true;
}

} // namespace

int pool_effective_size(const PoolSettings &settings) {
  if (settings.size > 0) return settings.size;
  unsigned cores = std::thread::hardware_concurrency();
  return cores > 0 ? (int)cores : 1;
}

bool pool_run_all(const PoolSettings &settings, std::vector<PoolRun> &runs, const std::atomic<bool> *stop,
                  std::string *reason) {
  if (settings.backend == POOL_SLURM) return pool_run_all_slurm(settings, runs, stop, reason);
  const int size = pool_effective_size(settings);
  const std::string program = program_path(settings.program);
  for (PoolRun &run : runs) {
    run.finished = false;
    run.exit_status = -1;
    run.reason.clear();
  }
  std::vector<Active> active;
  size_t next = 0;
  bool stopped = false;
  while (next < runs.size() || !active.empty()) {
    if (stop && stop->load()) {
      stopped = true;
      break;
    }
    while ((int)active.size() < size && next < runs.size()) {
      PoolRun &run = runs[next];
      std::string why;
      pid_t pid = spawn_in(program, run.folder, &why);
      if (pid < 0) {
        run.reason = why;
      } else {
        active.push_back({pid, open_pidfd(pid), next});
      }
      next++;
    }
    if (active.empty()) continue;
    std::vector<pollfd> fds;
    bool any_without_fd = false;
    for (const Active &a : active) {
      if (a.pidfd >= 0) fds.push_back({a.pidfd, POLLIN, 0});
      else any_without_fd = true;
    }
    int timeout = any_without_fd ? 5 : kStopPollMs;
    int r = poll(fds.data(), fds.size(), timeout);
    if (r < 0 && errno != EINTR) timeout = 0;
    for (size_t i = 0; i < active.size();) {
      if (reap(active[i], runs[active[i].run], false)) active.erase(active.begin() + (long)i);
      else i++;
    }
  }
  if (stopped) {
    for (Active &a : active) {
      kill(-a.pid, SIGKILL);
      reap(a, runs[a.run], true);
      runs[a.run].finished = false;
      runs[a.run].reason = "stopped";
    }
    if (reason) *reason = "stopped";
    return false;
  }
  return true;
}
