// Geometry refinement: the amounts of captured operations (a length, a
// rotation) and a few global parameters are fitted to the measured chi(k)
// by bounded least squares, every evaluation a FEFF run of the moved
// geometry in a run folder of its own.
//
// A parameter is captured from the operation in progress ("Add to
// Refinement"): its moving atoms, pivot and axis (or direction) as they are
// then; its value is the amount added to the geometry of the refinement's
// start (0 = the geometry now), in Angstrom or degrees, within its bounds.
// The parameters move their atoms in the order they were added. The global
// parameters act on a run's chi without a FEFF run: S0^2 scales it, dE0
// shifts k to k' = sqrt(k^2 - 0.2625 dE0), and one sigma^2 damps the total
// chi by exp(-2 sigma^2 k^2) (not per path).
//
// The misfit is taken over the transform's k window (k^w weighted, against
// the data points there) and/or over the R fit range (real and imaginary
// parts of the windowed transform), each part divided by the data's own
// sum of squares so that its sum of squares is that space's R-factor.
//
// Each solver step evaluates the trial point and its p forward-difference
// neighbours (p geometric parameters) together, p + 1 FEFF runs in the run
// pool; the neighbours are the Jacobian when the step is accepted. The
// fit runs on a worker thread (refine_start / refine_poll / refine_stop);
// refine_fit is the same fit run on the caller's thread.
#pragma once

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "edit/edit.h"
#include "model/vecmath.h"
#include "plot/transform.h"
#include "process/run_pool.h"

enum RefineParamKind { REFINE_LENGTH = 0, REFINE_ROTATION = 1 };
enum RefineGlobal { GLOBAL_S02 = 0, GLOBAL_DE0 = 1, GLOBAL_SIGMA2 = 2, kRefineGlobalCount = 3 };
enum RefineSpace { REFINE_SPACE_K = 0, REFINE_SPACE_R = 1, REFINE_SPACE_BOTH = 2 };
enum RefineBound { BOUND_NONE = 0, BOUND_LOWER = 1, BOUND_UPPER = 2 };

constexpr double kRefineLengthBound = 0.3;    // Angstrom either way
constexpr double kRefineAngleBound = 15.0;    // degrees either way
constexpr double kRefineLengthStep = 0.005;   // forward-difference steps
constexpr double kRefineAngleStep = 0.25;
constexpr double kRefineCorrelationShown = 0.8;
constexpr int kRefineIterationMax = 40;
constexpr int kRefineNameMax = 64;

struct RefineParam {
  char name[kRefineNameMax];
  RefineParamKind kind = REFINE_LENGTH;
  std::vector<int> atoms; // the moving atoms
  Vec3 pivot = {0, 0, 0};
  Vec3 axis = {0, 0, 0};  // unit: the direction of a length, the axis of a rotation
  double lower = 0, upper = 0;
};

struct RefineGlobalParam {
  bool on = true;
  double start = 0, lower = 0, upper = 0;
};

// S0^2, dE0 (eV), sigma^2 (A^2): on, start, bounds.
constexpr RefineGlobalParam kRefineGlobalDefaults[kRefineGlobalCount] = {
    {true, 1.0, 0.5, 1.2}, {true, 0.0, -10.0, 10.0}, {true, 0.0, 0.0, 0.03}};

// What the user has set up; the information column's page lists it.
struct RefineSetup {
  std::vector<RefineParam> params;
  RefineGlobalParam globals[kRefineGlobalCount] = {kRefineGlobalDefaults[0], kRefineGlobalDefaults[1],
                                                   kRefineGlobalDefaults[2]};
  RefineSpace space = REFINE_SPACE_BOTH;
  PoolSettings pool;
};

extern RefineSetup g_refine;

const char *refine_global_name(int global); // "S0^2", "dE0", "sigma^2"

// "Add to Refinement": the operation in progress (g_editor.operation) as a new
// parameter with the default bounds. 0 with *why when there is none that
// can move anything.
int refine_add_from_operation(std::string *why);
void refine_remove(int index);
// The parameter of the operation in progress (the same atoms moved the same
// way; failing that, the same kind of move of the same atoms), else the last
// one added; -1 without parameters.
int refine_param_of_operation();

// Everything the fit needs, copied from the model, the FEFF text, the data
// and the plot settings on the main thread: the fit never reads the model.
struct RefineAtom {
  int atom;
  int line;     // its ATOMS line in the FEFF text
  Vec3 pos;     // at the start
  int ipot;
  char label[10];
};
// Atom a of the model as the fit starts from it (its line in the FEFF text
// page, -1 when it has none).
RefineAtom refine_atom_of(int a);
struct RefineJob {
  std::vector<RefineParam> params;
  RefineGlobalParam globals[kRefineGlobalCount] = {kRefineGlobalDefaults[0], kRefineGlobalDefaults[1],
                                                   kRefineGlobalDefaults[2]};
  RefineSpace space = REFINE_SPACE_BOTH;
  std::vector<std::string> lines; // the FEFF input text
  std::vector<RefineAtom> atoms;  // every atom some parameter moves
  std::vector<double> data_k, data_chi;
  int kweight = kDefaultKweight;
  WindowShape window = WINDOW_HANNING;
  double kmin = kDefaultKmin, kmax = 0, dk = kDefaultWindowDk;
  double rmin = kDefaultRfitMin, rmax = kDefaultRfitMax;
  std::string runs_parent, structure; // run folders: NAME.feff-run-N in runs_parent
  int first_folder = 1;
  bool keep_runs = false; // keep every evaluation's folder (else only the final one)
  PoolSettings pool;
};

// Snapshot of the session's setup for a fit; 0 with the reason when it is
// refused (no data, no central potential, nothing to refine, no FEFF text).
int refine_make_job(RefineJob *job, std::string *why);

struct RefineProgress {
  int iteration = 0;
  int feff_runs = 0;
  double rfactor_start = -1, rfactor_best = -1;
  std::vector<double> best;  // geometric values, then the globals that are on
  std::vector<float> fit_k, fit_chi; // the best fit's chi(k), globals applied
  int serial = 0;            // grows with every change
};

struct RefineResult {
  bool ok = false;      // a fit ran (possibly stopped)
  bool stopped = false;
  std::string reason;   // why it failed
  std::vector<std::string> names;
  std::vector<double> values, sigmas; // sigma < 0: not available
  std::vector<RefineBound> at_bound;
  struct Correlation { int a, b; double value; };
  std::vector<Correlation> correlations; // |value| > kRefineCorrelationShown
  double rfactor_before = -1, rfactor_after = -1;
  double reduced_chi2 = 0;
  int iterations = 0, feff_runs = 0;
  double seconds = 0;
  std::string final_folder; // run folder of the best geometry (its chi.dat)
  std::vector<int> atoms;       // the moved atoms
  std::vector<Vec3f> positions; // ... at the best point
  std::vector<Vec3f> start_positions; // ... as the fit began
  std::vector<float> fit_k, fit_chi;
};

// Runs the fit on this thread. progress (may be null) is updated under
// progress_lock (may be null) as the fit goes; *stop (may be null) ends it
// with the best point so far.
RefineResult refine_fit(const RefineJob &job, const std::atomic<bool> *stop, RefineProgress *progress,
                        std::mutex *progress_lock);

// The geometry of the result applied to the model as one undo step
// ("Refine"); the outcome asks for the FEFF text again. 0 when it has no
// geometry to apply, or (with *why) when a moved atom is no longer where
// the fit began (the model was edited while it ran).
int refine_apply(const RefineResult &result, EditOutcome *out, std::string *why = nullptr);

// The report lines: values with their 1-sigma uncertainties and bounds,
// correlations, R-factor before and after, runs and time.
std::vector<std::string> refine_report(const RefineResult &result);

// ---- the fit on a worker thread, for the window ----
struct RefineSession {
  bool running = false;
  std::atomic<bool> stop{false};
  std::atomic<bool> done{false};
  std::mutex lock;
  RefineProgress progress;
  RefineResult result;
  int shown_serial = -1;
};
extern RefineSession g_refine_session;

// Starts a fit of the session's setup; 0 with the reason when refused or one
// is already running.
int refine_start(std::string *why);
// Asks a running fit to end with its best point.
void refine_stop();
// One idle tick: 1 when the progress changed since the last call (fills
// *progress), 2 when the fit has ended (fills *result; the worker is
// joined), 0 otherwise.
int refine_poll(RefineProgress *progress, RefineResult *result);
bool refine_running();
