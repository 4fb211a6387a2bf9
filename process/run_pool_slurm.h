// The run pool on a Slurm cluster: the runs go out as one job array, each
// task running the FEFF program in one run folder, and come back as their
// tasks end. The run folders must be on a file system that the cluster's
// nodes share with this machine.
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "process/run_pool.h"

// Submits every run as one task of a job array (sbatch --array, at most
// settings.size tasks at once when size > 0): task N works in the folder on
// line N of a list file, so no folder name ever passes through a shell
// command line. Each task writes a marker beside the list when its program
// ends, holding the exit status; those markers fill runs as they come, and
// a job that leaves the queue without them fails its runs with the reason.
// The job's files (list, script, markers, Slurm's logs) go into a hidden
// folder ".velmora-slurm-XXXXXX" beside the first run folder, removed when
// every run has finished. *stop (may be null) cancels the job (scancel).
// Returns true when every run finished (each with its exit status); false
// with the reason after a stop, a refused submission or lost tasks.
bool pool_run_all_slurm(const PoolSettings &settings, std::vector<PoolRun> &runs, const std::atomic<bool> *stop,
                        std::string *reason);
