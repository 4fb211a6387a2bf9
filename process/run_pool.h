// A bounded pool of program runs: the same program (FEFF) run once in each
// of many folders, at most `size` at once. Each folder already holds the
// run's input; the program's console output goes to "feff.log" there.
//
// The local backend spawns the runs as children of this process, each in a
// process group of its own, and waits for each by its own process id (never
// for any child), so the child programs of process/child.h and the pool's
// runs never reap each other's children. A pool may run on a worker thread
// while the window's idle loop supervises its own children. The Slurm
// backend sends the same runs out as one job array (process/run_pool_slurm.h).
#pragma once

#include <atomic>
#include <string>
#include <vector>

enum PoolBackend { POOL_LOCAL, POOL_SLURM };

struct PoolSettings {
  PoolBackend backend = POOL_LOCAL;
  int size = 0; // runs at once; 0 = number of cores
  std::string program = "feff8l";
};

struct PoolRun {
  std::string folder; // holds feff.inp
  bool finished = false;
  int exit_status = -1; // the exit code; 128 + signal for a run ended by a signal
  std::string reason;   // why a run did not finish or failed ("" when it exited 0)
};

// The pool's size as used: size, or the number of cores for 0.
int pool_effective_size(const PoolSettings &settings);

// Runs the program in every folder, at most size at once; returns when all
// finished or *stop is true (then the running ones are stopped). True when
// every run was started and waited for (each run's exit_status tells how it
// ended); false with *reason when stopped or the backend is not available.
bool pool_run_all(const PoolSettings &settings, std::vector<PoolRun> &runs, const std::atomic<bool> *stop,
                  std::string *reason);
