// Geometry refinement: setup, the fit (Ceres' bounded Levenberg-Marquardt
// over a cost whose evaluations are batches of FEFF runs) and its result.
#include "edit/refine.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <map>
#include <thread>
#include <unistd.h>

#include <Eigen/Dense>
#include <ceres/ceres.h>

#include "edit/editor.h"
#include "edit/modes.h"
#include "edit/operation.h"
#include "edit/undo.h"
#include "files/inp.h"
#include "model/model.h"
#include "model/naming.h"
#include "plot/exafs.h"
#include "process/feff.h"
#include "text/page.h"

// The user's chosen parameters and globals. refine_make_job copies them into a job, so changes
// made here after a start do not reach a running fit.
RefineSetup g_refine;
// Shared by the UI thread and the worker thread. Progress and result are read and written under
// its lock; stop is the flag refine_fit polls.
RefineSession g_refine_session;

namespace {

// Indexed directly by the operation's mode, 2..8 as in operation.h, so the first two entries are
// blanks. Only modes other than Length and Rock take their name from here.
const char *const kParamModeNames[] = {"", "", "length", "angle", "Twist", "Flap", "Side Tilt", "Front Tilt", "Tilt"};

constexpr double kDe0Factor = 0.2625; // 2m/hbar^2 in 1/(eV A^2)
// The transform grid steps by the same k step as kWindowedStep, so its points fall on the same k
// values.
constexpr double kTransformStep = kWindowedStep;

// Returned as std::string so that parameter names can be built by concatenation.
std::string display_name(int atom) {
  char text[kDisplayNameMax + 1];
  atom_display_name(atom, text, sizeof text);
  return text;
}

// A zero vector comes back unchanged rather than dividing by zero, so a degenerate axis stays
// zero.
Vec3 unit(Vec3 v) {
  double n = vec_length(v);
  return n > 0 ? Vec3{v.x / n, v.y / n, v.z / n} : v;
}

} // namespace

// An index outside 0..kRefineGlobalCount-1 gives "" instead of reading past the table.
const char *refine_global_name(int global) {
  static const char *const names[kRefineGlobalCount] = {"S0^2", "dE0", "sigma^2"};
  return global >= 0 && global < kRefineGlobalCount ? names[global] : "";
}

namespace {

// The parameter an operation in progress moves by (its amount from 0).
RefineParam param_of_operation(const OperationState &op) {
  // A Length parameter translates the moving atoms along the unit direction by its value in A. A
  // rotation turns them about the line through op.pivot along the unit axis by its value in
  // degrees. Either way the value starts at 0, the current positions.
  RefineParam p;
  std::string name;
  if (op.mode == MODE_LENGTH) {
    p.kind = REFINE_LENGTH;
    p.axis = unit(op.direction);
    p.pivot = atom_position(op.op_atoms[0], 0);
    name = display_name(op.op_atoms[0]) + "-" + display_name(op.op_atoms[1]) + " length";
    p.lower = -kRefineLengthBound;
    p.upper = kRefineLengthBound;
  } else {
    p.kind = REFINE_ROTATION;
    p.axis = unit(op.axis);
    p.pivot = op.pivot;
    if (op.mode == MODE_ROCK)
      name = display_name(op.op_atoms[0]) + "-" + display_name(op.op_atoms[1]) + "-" + display_name(op.op_atoms[2]) +
             " angle";
    else
      name = std::string(kParamModeNames[op.mode]) + " " + display_name(op.moving_atom);
    p.lower = -kRefineAngleBound;
    p.upper = kRefineAngleBound;
  }
  std::snprintf(p.name, sizeof p.name, "%s", name.c_str());
  // The atom list is frozen at the moment the parameter is added; later changes to the group do
  // not change it.
  p.atoms = op.moving;
  return p;
}

// The same atoms moved the same way: two such parameters the data cannot
// tell apart (a singular fit).
bool same_move(const RefineParam &a, const RefineParam &b) {
  // The axes must point the same way: axes (0,0,1) and (0,0,-1) give a dot product of -1, so they
  // count as different moves. The atom lists must match element by element, in the same order.
  return a.kind == b.kind && a.atoms == b.atoms && vec_dot(a.axis, b.axis) > 1 - 1e-9 &&
         vec_length(vec_sub(a.pivot, b.pivot)) < 1e-6;
}

// The same conditions refine_add_from_operation refuses with a message; here only the answer is
// needed.
bool operation_can_refine(const OperationState &op) {
  return op.valid && edit_is_operation_mode(op.mode) && !op.moving.empty() && op.stuck == STUCK_NONE;
}

} // namespace

// Returns 1 and appends the parameter, or 0 with the reason in *why; why may be null.
int refine_add_from_operation(std::string *why) {
  const OperationState &op = g_editor.operation;
  if (!op.valid || !edit_is_operation_mode(op.mode) || op.moving.empty()) {
    if (why) *why = "Add to Refinement: choose an operation with its atoms picked first";
    return 0;
  }
  if (op.stuck != STUCK_NONE) {
    if (why) *why = "Add to Refinement: this operation cannot move anything";
    return 0;
  }
  RefineParam p = param_of_operation(op);
  // A duplicate would give two identical Jacobian columns, so it is refused here rather than at
  // fit time.
  for (const RefineParam &q : g_refine.params)
    if (same_move(q, p)) {
      if (why) *why = std::string("Add to Refinement: ") + q.name + " is a parameter already";
      return 0;
    }
  g_refine.params.push_back(p);
  return 1;
}

void refine_remove(int index) {
  if (index >= 0 && index < (int)g_refine.params.size()) g_refine.params.erase(g_refine.params.begin() + index);
}

// Returns the parameter that matches the current operation, or the last one added; that is -1 when
// the list is empty.
int refine_param_of_operation() {
  const std::vector<RefineParam> &params = g_refine.params;
  int last = (int)params.size() - 1;
  if (!operation_can_refine(g_editor.operation)) return last;
  // The same move first; else a move of the same kind of the same atoms
  // (its axis may have turned since); else the last one added.
  RefineParam p = param_of_operation(g_editor.operation);
  for (size_t j = 0; j < params.size(); j++)
    if (same_move(params[j], p)) return (int)j;
  int found = last;
  // Later matches overwrite earlier ones, so the last parameter with the same kind and atoms wins.
  for (size_t j = 0; j < params.size(); j++)
    if (params[j].kind == p.kind && params[j].atoms == p.atoms) found = (int)j;
  return found;
}

// line is -1 when the atom has no line on the FEFF text page; refine_make_job refuses such atoms.
// The position is widened to double for the fit's arithmetic.
RefineAtom refine_atom_of(int a) {
  const Atom &atom = g_model.atoms.items[a];
  RefineAtom r;
  r.atom = a;
  r.line = page_find_line(kInpPage, 0, TAG_ATOM, a);
  r.pos = vec_widen(atom.pos);
  r.ipot = g_model.potentials.items[atom.potential].ipot;
  std::snprintf(r.label, sizeof r.label, "%s", atom.label);
  return r;
}

// The first three refusals leave *job untouched. Later refusals leave it partly filled, and the
// caller must not use it.
int refine_make_job(RefineJob *job, std::string *why) {
  const Spectrum &data = g_exafs.raw[kRawData];
  bool any_global = false;
  for (const RefineGlobalParam &g : g_refine.globals) any_global |= g.on;
  if (data.count < 2) {
    *why = "Refine: no data to fit (Open EXAFS first)";
    return 0;
  }
  if (!feff_has_central_potential()) {
    *why = std::string("Refine: ") + kFeffNoCentral;
    return 0;
  }
  if (g_refine.params.empty() && !any_global) {
    *why = "Refine: no parameters (pick atoms, choose an operation, then Add to Refinement)";
    return 0;
  }
  *job = RefineJob();
  job->params = g_refine.params;
  for (int g = 0; g < kRefineGlobalCount; g++) job->globals[g] = g_refine.globals[g];
  job->space = g_refine.space;
  job->pool = g_refine.pool;
  // A snapshot of the whole FEFF text page. Each run writes a copy in which only the moved atoms'
  // lines are replaced.
  for (int i = 0; i < page_line_count(kInpPage); i++) job->lines.push_back(page_line_text(kInpPage, i));
  if (job->lines.empty()) {
    *why = "Refine: no FEFF input text";
    return 0;
  }
  // An atom named by several parameters gets one RefineAtom. moved_positions then applies every
  // parameter to that same slot in order.
  std::vector<char> seen(g_model.atoms.count, 0);
  for (const RefineParam &p : job->params) {
    for (int a : p.atoms) {
      if (a < 0 || a >= g_model.atoms.count) {
        *why = std::string("Refine: parameter ") + p.name + " names an atom that is gone";
        return 0;
      }
      if (seen[a]) continue;
      seen[a] = 1;
      RefineAtom r = refine_atom_of(a);
      // seq < 0 marks an atom that is not among the atoms written to the input, even if a line was
      // found.
      if (r.line < 0 || g_model.atoms.items[a].seq < 0) {
        *why = std::string("Refine: ") + display_name(a) + " is not written to the FEFF input";
        return 0;
      }
      job->atoms.push_back(r);
    }
  }
  for (int i = 0; i < data.count; i++) {
    job->data_k.push_back(data.x[i]);
    job->data_chi.push_back(data.y[i]);
  }
  job->kweight = g_exafs.kweight[1];
  job->window = g_transform.window;
  job->kmin = g_transform.kmin;
  job->kmax = transform_kmax_used();
  job->dk = g_transform.dk;
  job->rmin = g_transform.rfit_min;
  job->rmax = g_transform.rfit_max;
  if (job->kmax <= job->kmin) {
    *why = "Refine: the k window holds no data";
    return 0;
  }
  job->structure = g_feff.structure;
  char parent[kFeffPathMax];
  bool found = false;
  // The folder beside the structure is tried first, then the other place. errno in the message
  // comes from the last failed attempt.
  for (bool beside : {true, false})
    if (!found && feff_runs_parent(g_feff.structure, beside, parent, sizeof parent) == 0) found = true;
  if (!found) {
    *why = std::string("Refine: cannot make a run folder: ") + std::strerror(errno);
    return 0;
  }
  job->runs_parent = parent;
  // Run folders continue the numbering after the current FEFF folder, so a fit does not reuse the
  // folder of an earlier run.
  job->first_folder = g_feff.folder_number + 1;
  // An empty program, or the name "feff8l", is replaced by the configured command. A command of
  // plain "feff" is mapped back to "feff8l".
  if (job->pool.program.empty() || job->pool.program == "feff8l") {
    const char *command = feff_command();
    job->pool.program = std::strcmp(command, "feff") == 0 ? "feff8l" : command;
  }
  return 1;
}

namespace {

// ---- the misfit ----

struct Chi {
  // k must ascend, because interp_linear searches it with upper_bound.
  std::vector<double> k, chi;
};

// Outside the table the end values are held. Example: k = {1, 2}, chi = {0, 10}, k = 1.5:
// upper_bound gives i = 1, t = 0.5, result 5.
double interp_linear(const Chi &c, double k) {
  const std::vector<double> &x = c.k;
  if (x.empty()) return 0;
  if (k <= x.front()) return c.chi.front();
  if (k >= x.back()) return c.chi.back();
  size_t i = (size_t)(std::upper_bound(x.begin(), x.end(), k) - x.begin());
  double t = (k - x[i - 1]) / (x[i] - x[i - 1]);
  return c.chi[i - 1] + t * (c.chi[i] - c.chi[i - 1]);
}

struct Globals {
  double s02 = 1, de0 = 0, sigma2 = 0;
};

// dE0 shifts the wave number: k' = sqrt(k^2 - 0.2625 dE0). For k = 5 and dE0 = 10, 25 - 2.625 =
// 22.375, so k' is about 4.73. A negative radicand clamps k' to 0. S0^2 scales the result and
// exp(-2 sigma^2 k^2) damps it.
double model_at(const Chi &feff, const Globals &g, double k) {
  double k2 = k * k - kDe0Factor * g.de0;
  double kp = k2 > 0 ? std::sqrt(k2) : 0;
  return g.s02 * interp_linear(feff, kp) * std::exp(-2 * g.sigma2 * k * k);
}

// The residual's fixed parts: the data points of the k window, the
// transform grid and its window, and the data's transform over the R range.
struct Misfit {
  // The k weight; the data and the model are both multiplied by k^w before they are compared.
  int w = 3;
  bool use_k = true, use_r = true;
  std::vector<double> kpts, kdata; // data in the window, weighted
  // Root sum of squares of the weighted data. Dividing by it makes the k residuals' sum of squares
  // an R-factor.
  double knorm = 1;
  std::vector<double> grid_k, grid_weight; // k^w * window on the transform grid (data range)
  std::vector<double> rpts;
  std::vector<double> data_re, data_im;
  double rnorm = 1;
  bool r_has_data = false; // the data's transform is not 0 over the R range
  // For example kmin 3, kmax 13, rmin 1, rmax 3 give 2*10*2/pi, about 12.7 points.
  double idp = 1; // independent points, 2 dk dR / pi
};

// A direct sum, evaluated only at the R points inside the fit range rather than over the whole
// grid. The phase is 2kr, and the result is scaled by step/sqrt(pi). Grid points whose weighted
// value is 0 add nothing and are skipped.
void transform_at(const Misfit &m, const std::vector<double> &values, std::vector<double> &re,
                  std::vector<double> &im) {
  re.assign(m.rpts.size(), 0);
  im.assign(m.rpts.size(), 0);
  const double scale = kTransformStep / std::sqrt(M_PI);
  for (size_t j = 0; j < m.rpts.size(); j++) {
    double r = m.rpts[j], sr = 0, si = 0;
    for (size_t i = 0; i < m.grid_k.size(); i++) {
      double x = m.grid_weight[i] * values[i];
      if (x == 0) continue;
      double phase = 2 * m.grid_k[i] * r;
      sr += x * std::cos(phase);
      si -= x * std::sin(phase);
    }
    re[j] = scale * sr;
    im[j] = scale * si;
  }
}

// Builds everything about the data once, so each FEFF result only needs its model evaluated and
// transformed.
Misfit make_misfit(const RefineJob &job) {
  Misfit m;
  m.w = job.kweight;
  m.use_k = job.space != REFINE_SPACE_R;
  m.use_r = job.space != REFINE_SPACE_K;
  double ss = 0;
  for (size_t i = 0; i < job.data_k.size(); i++) {
    double k = job.data_k[i];
    if (k < job.kmin || k > job.kmax) continue;
    double v = std::pow(k, m.w) * job.data_chi[i];
    m.kpts.push_back(k);
    m.kdata.push_back(v);
    ss += v * v;
  }
  // All-zero data would give a norm of 0; 1 is used instead so the residuals stay finite.
  m.knorm = ss > 0 ? std::sqrt(ss) : 1;
  Chi data{job.data_k, job.data_chi};
  double lo = job.data_k.front(), hi = job.data_k.back();
  // Grid points outside the data's own k range, or where the window is 0, are dropped. The same
  // grid is then used for the model.
  for (int i = 0; i < kTransformN; i++) {
    double k = i * kTransformStep;
    if (k < lo || k > hi) continue;
    double win = window_value(job.window, k, job.kmin, job.kmax, job.dk);
    if (win <= 0) continue;
    m.grid_k.push_back(k);
    m.grid_weight.push_back(win * std::pow(k, m.w));
  }
  // The R spacing that matches the k grid: pi / (N * step). Only the first N/2 points are
  // considered, and of those only the ones inside [rmin, rmax].
  const double rstep = M_PI / (kTransformN * kTransformStep);
  for (int j = 0; j < kTransformN / 2; j++) {
    double r = j * rstep;
    if (r >= job.rmin && r <= job.rmax) m.rpts.push_back(r);
  }
  std::vector<double> values;
  // The data are interpolated onto the grid so that data and model are transformed at identical k.
  for (double k : m.grid_k) values.push_back(interp_linear(data, k));
  transform_at(m, values, m.data_re, m.data_im);
  ss = 0;
  for (size_t j = 0; j < m.rpts.size(); j++) ss += m.data_re[j] * m.data_re[j] + m.data_im[j] * m.data_im[j];
  m.rnorm = ss > 0 ? std::sqrt(ss) : 1;
  // With no data in the transform, the R residuals would measure nothing; refine_fit refuses the
  // fit in that case.
  m.r_has_data = ss > 0;
  m.idp = 2 * (job.kmax - job.kmin) * (job.rmax - job.rmin) / M_PI;
  return m;
}

// Each R point contributes two residuals, its real and its imaginary part. The order here must
// match the order in residuals().
int residual_count(const Misfit &m) {
  return (m.use_k ? (int)m.kpts.size() : 0) + (m.use_r ? 2 * (int)m.rpts.size() : 0);
}

// Residuals of one FEFF chi under the globals; the k and R R-factors.
void residuals(const Misfit &m, const Chi &feff, const Globals &g, double *out, double *rk, double *rr) {
  // out receives only the parts in use, k first and then R pairs. rk and rr are computed whenever
  // they are asked for, even for a part that is not in out.
  int n = 0;
  double sk = 0, sr = 0;
  if (m.use_k || rk) {
    for (size_t i = 0; i < m.kpts.size(); i++) {
      double k = m.kpts[i];
      double v = (m.kdata[i] - std::pow(k, m.w) * model_at(feff, g, k)) / m.knorm;
      sk += v * v;
      if (m.use_k) out[n++] = v;
    }
  }
  if (m.use_r || rr) {
    std::vector<double> values, re, im;
    for (double k : m.grid_k) values.push_back(model_at(feff, g, k));
    transform_at(m, values, re, im);
    for (size_t j = 0; j < m.rpts.size(); j++) {
      double a = (m.data_re[j] - re[j]) / m.rnorm, b = (m.data_im[j] - im[j]) / m.rnorm;
      sr += a * a + b * b;
      if (m.use_r) {
        out[n++] = a;
        out[n++] = b;
      }
    }
  }
  if (rk) *rk = sk;
  if (rr) *rr = sr;
}

// ---- geometry and runs ----

std::vector<Vec3> moved_positions(const RefineJob &job, const double *values) {
  // Parameters are applied in list order to the start positions. An atom in several parameters
  // takes them one after another, so for rotations the order changes the result.
  std::vector<Vec3> pos;
  std::map<int, size_t> slot;
  for (size_t i = 0; i < job.atoms.size(); i++) {
    pos.push_back(job.atoms[i].pos);
    slot[job.atoms[i].atom] = i;
  }
  for (size_t p = 0; p < job.params.size(); p++) {
    const RefineParam &par = job.params[p];
    if (par.kind == REFINE_LENGTH) {
      for (int a : par.atoms) {
        Vec3 &q = pos[slot[a]];
        q = vec_add(q, vec_scale(par.axis, values[p]));
      }
    } else {
      // The value in degrees is divided by kRadToDeg to give the angle mat_line_rotation takes.
      Mat4 m = mat_line_rotation(par.pivot, par.axis, values[p] / kRadToDeg);
      for (int a : par.atoms) {
        Vec3 &q = pos[slot[a]];
        q = vec_add(par.pivot, mat_apply3(m, vec_sub(q, par.pivot)));
      }
    }
  }
  return pos;
}

// Only the moved atoms' lines change. Positions are narrowed to float, as the input line writer
// takes them.
bool write_input(const RefineJob &job, const double *values, const std::string &folder, std::string *why) {
  std::vector<std::string> lines = job.lines;
  std::vector<Vec3> pos = moved_positions(job, values);
  char text[kInpAtomLineSize];
  for (size_t i = 0; i < job.atoms.size(); i++) {
    const RefineAtom &a = job.atoms[i];
    inp_atom_line_at((float)pos[i].x, (float)pos[i].y, (float)pos[i].z, a.ipot, a.label, text, sizeof text);
    lines[a.line] = text;
  }
  std::string path = folder + "/feff.inp";
  FILE *f = std::fopen(path.c_str(), "w");
  if (!f) {
    *why = "cannot write " + path + ": " + std::strerror(errno);
    return false;
  }
  for (const std::string &line : lines) std::fprintf(f, "%s\n", line.c_str());
  bool ok = std::fclose(f) == 0;
  if (!ok) *why = "cannot write " + path;
  return ok;
}

// The run's chi(k), or the reason it failed (FEFF's own fatal line).
bool read_run(const PoolRun &run, Chi *chi, std::string *why) {
  // The checks run in order: the process status, then a fatal line in feff.log, then a readable
  // chi.dat with at least two points.
  if (!run.finished || run.exit_status != 0) {
    *why = "FEFF failed: " + (run.reason.empty() ? std::string("did not run") : run.reason);
    return false;
  }
  std::ifstream log(run.folder + "/feff.log");
  std::string line;
  while (std::getline(log, line)) {
    if (feff_fatal_pattern(line.c_str()) >= 0) {
      *why = "FEFF failed: " + line;
      return false;
    }
  }
  std::string path = run.folder + "/chi.dat";
  std::vector<float> x(kSpectrumMax), y(kSpectrumMax);
  ColumnRead r = exafs_read_columns(path.c_str(), 1, 2, 0, x.data(), y.data());
  if (r.failed || r.count < 2) {
    *why = "FEFF failed: no chi.dat in " + run.folder;
    return false;
  }
  chi->k.assign(x.begin(), x.begin() + r.count);
  chi->chi.assign(y.begin(), y.begin() + r.count);
  return true;
}

// Removes a run folder this fit made, with the files FEFF wrote in it.
void remove_run_folder(const std::string &folder) {
  // Only the folder's direct entries are unlinked, then the folder itself is removed. Results of
  // these calls are not checked.
  DIR *d = opendir(folder.c_str());
  if (!d) return;
  while (dirent *e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    unlink((folder + "/" + name).c_str());
  }
  closedir(d);
  rmdir(folder.c_str());
}

// folder is cleared once the run's folder has been deleted, so later cleanup skips it.
struct Evaluated {
  Chi chi;
  std::string folder;
};

// The fit's state shared by the cost and the driver.
struct Fit {
  const RefineJob *job = nullptr;
  Misfit misfit;
  const std::atomic<bool> *stop = nullptr;
  RefineProgress *progress = nullptr;
  std::mutex *progress_lock = nullptr;
  int p = 0;                       // geometric parameters
  std::vector<int> global_index;   // the globals that are on
  // The cache key is the exact geometry vector. Neighbours are built as x + h the same way in
  // evaluate_batch and jacobian_at, so the keys match exactly.
  std::map<std::vector<double>, Evaluated> runs; // FEFF chi by geometry
  int next_folder = 1;
  int feff_runs = 0;
  std::string failure;
  // -1 until the first point is scored; after that it holds the lowest cost seen.
  double best_cost = -1;
  std::vector<double> best_x;
  std::string best_folder;
  // The cost of the first scored point; it is reported as the R-factor before the fit.
  double rfactor_start = -1;
  int iteration = 0;
};

// Only the geometric entries of x, so a step that changes only the globals reuses the same FEFF
// run.
std::vector<double> geometry_of(const Fit &fit, const double *x) { return std::vector<double>(x, x + fit.p); }

// Globals that are off stay at their start values.
Globals globals_of(const Fit &fit, const double *x) {
  Globals g;
  double v[kRefineGlobalCount];
  for (int i = 0; i < kRefineGlobalCount; i++) v[i] = fit.job->globals[i].start;
  for (size_t i = 0; i < fit.global_index.size(); i++) v[fit.global_index[i]] = x[fit.p + i];
  g.s02 = v[GLOBAL_S02];
  g.de0 = v[GLOBAL_DE0];
  g.sigma2 = v[GLOBAL_SIGMA2];
  return g;
}

// The forward-difference step for a geometric column.
double step_of(const RefineParam &p) { return p.kind == REFINE_LENGTH ? kRefineLengthStep : kRefineAngleStep; }

// FEFF runs for every geometry not yet run, together in the pool.
bool run_geometries(Fit &fit, const std::vector<std::vector<double>> &wanted) {
  // Geometries already cached, or repeated within the batch, are not run again.
  std::vector<std::vector<double>> todo;
  for (const std::vector<double> &g : wanted)
    if (!fit.runs.count(g) && std::find(todo.begin(), todo.end(), g) == todo.end()) todo.push_back(g);
  if (todo.empty()) return true;
  const RefineJob &job = *fit.job;
  std::vector<PoolRun> runs(todo.size());
  for (size_t i = 0; i < todo.size(); i++) {
    char folder[kFeffPathMax];
    int number = feff_make_run_folder(job.runs_parent.c_str(), job.structure.c_str(), fit.next_folder, folder,
                                      sizeof folder);
    if (number <= 0) {
      fit.failure = std::string("cannot make a run folder: ") + std::strerror(errno);
      return false;
    }
    fit.next_folder = number + 1;
    runs[i].folder = folder;
    if (!write_input(job, todo[i].data(), runs[i].folder, &fit.failure)) return false;
  }
  std::string reason;
  // All new geometries run together in the pool, so a batch costs about as long as its slowest
  // run.
  bool ok = pool_run_all(job.pool, runs, fit.stop, &reason);
  fit.feff_runs += (int)runs.size();
  // When the pool fails, none of the batch is read. Its folders go unless keep_runs is set. A stop
  // is not recorded as a failure.
  if (!ok) {
    for (PoolRun &run : runs)
      if (!job.keep_runs) remove_run_folder(run.folder);
    if (fit.failure.empty() && !(fit.stop && fit.stop->load())) fit.failure = reason;
    return false;
  }
  // Runs that were read stay cached even when another run of the batch failed. The first failure's
  // reason is kept.
  bool all = true;
  for (size_t i = 0; i < todo.size(); i++) {
    Evaluated e;
    std::string why;
    if (read_run(runs[i], &e.chi, &why)) {
      e.folder = runs[i].folder;
      fit.runs[todo[i]] = e;
    } else {
      if (fit.failure.empty()) fit.failure = why + " (" + runs[i].folder + ")";
      all = false;
    }
  }
  return all;
}

// The best point's folder is always spared, so the final structure's FEFF output survives the fit.
void forget_folder(const Fit &fit, const std::string &folder) {
  if (!fit.job->keep_runs && !folder.empty() && folder != fit.best_folder) remove_run_folder(folder);
}

// The cost is the sum of squared residuals in use. The first point scored sets the starting
// R-factor, and only an improvement replaces the best point and deletes the old best folder.
void note_point(Fit &fit, const double *x, const Evaluated &e) {
  std::vector<double> r(residual_count(fit.misfit));
  Globals g = globals_of(fit, x);
  residuals(fit.misfit, e.chi, g, r.data(), nullptr, nullptr);
  double cost = 0;
  for (double v : r) cost += v * v;
  if (fit.rfactor_start < 0) fit.rfactor_start = cost;
  if (fit.best_cost >= 0 && cost >= fit.best_cost) return;
  std::string old = fit.best_folder;
  fit.best_cost = cost;
  fit.best_x.assign(x, x + fit.p + fit.global_index.size());
  fit.best_folder = e.folder;
  if (old != e.folder) forget_folder(fit, old);
  if (fit.progress) {
    std::lock_guard<std::mutex> hold(*fit.progress_lock);
    RefineProgress &pr = *fit.progress;
    pr.best = fit.best_x;
    pr.rfactor_best = cost;
    pr.rfactor_start = fit.rfactor_start;
    pr.feff_runs = fit.feff_runs;
    pr.fit_k.clear();
    pr.fit_chi.clear();
    // The fitted curve is drawn on FEFF's own k points, with the current globals applied.
    for (double k : e.chi.k) {
      pr.fit_k.push_back((float)k);
      pr.fit_chi.push_back((float)model_at(e.chi, g, k));
    }
    pr.serial++;
  }
}

// The misfit's Jacobian at x (geometry from forward differences of runs
// already made, the globals from differences of the cheap model).
bool jacobian_at(Fit &fit, const double *x, double *jac) {
  const int n = residual_count(fit.misfit);
  const int cols = fit.p + (int)fit.global_index.size();
  std::vector<double> geometry = geometry_of(fit, x);
  const Evaluated &base = fit.runs.at(geometry);
  Globals g = globals_of(fit, x);
  std::vector<double> r0(n), r1(n), r2(n);
  residuals(fit.misfit, base.chi, g, r0.data(), nullptr, nullptr);
  for (int j = 0; j < fit.p; j++) {
    std::vector<double> moved = geometry;
    double h = step_of(fit.job->params[j]);
    moved[j] += h;
    auto it = fit.runs.find(moved);
    if (it == fit.runs.end()) return false;
    residuals(fit.misfit, it->second.chi, g, r1.data(), nullptr, nullptr);
    for (int i = 0; i < n; i++) jac[i * cols + j] = (r1[i] - r0[i]) / h;
  }
  for (size_t q = 0; q < fit.global_index.size(); q++) {
    int global = fit.global_index[q];
    const double h = global == GLOBAL_S02 ? 1e-4 : global == GLOBAL_DE0 ? 1e-3 : 1e-6;
    std::vector<double> xp(x, x + cols), xm(x, x + cols);
    xp[fit.p + q] += h;
    xm[fit.p + q] -= h;
    residuals(fit.misfit, base.chi, globals_of(fit, xp.data()), r1.data(), nullptr, nullptr);
    residuals(fit.misfit, base.chi, globals_of(fit, xm.data()), r2.data(), nullptr, nullptr);
    for (int i = 0; i < n; i++) jac[i * cols + fit.p + (int)q] = (r1[i] - r2[i]) / (2 * h);
  }
  return true;
}

// The point and its forward-difference neighbours, run together.
bool evaluate_batch(Fit &fit, const double *x) {
  std::vector<double> geometry = geometry_of(fit, x);
  std::vector<std::vector<double>> wanted{geometry};
  for (int j = 0; j < fit.p; j++) {
    std::vector<double> moved = geometry;
    moved[j] += step_of(fit.job->params[j]);
    wanted.push_back(moved);
  }
  bool ok = run_geometries(fit, wanted);
  auto it = fit.runs.find(geometry);
  // Scored only when its own run succeeded, even if a neighbour failed.
  if (it != fit.runs.end()) note_point(fit, x, it->second);
  // Neighbours' folders are not kept once read.
  for (size_t i = 1; i < wanted.size(); i++) {
    auto n = fit.runs.find(wanted[i]);
    if (n != fit.runs.end()) {
      forget_folder(fit, n->second.folder);
      // Clearing the name stops later cleanup passes from removing the folder again.
      if (n->second.folder != fit.best_folder) n->second.folder.clear();
    }
  }
  return ok;
}

// Ceres' interface for a cost is an abstract class: this is the one
// adapter it needs, handing every evaluation to the batch above.
class RefineCost : public ceres::CostFunction {
public:
  // One residual block with a single parameter block: the p geometric values, then the globals
  // that are on.
  explicit RefineCost(Fit *fit) : fit_(fit) {
    set_num_residuals(residual_count(fit->misfit));
    mutable_parameter_block_sizes()->push_back(fit->p + (int)fit->global_index.size());
  }
  bool Evaluate(double const *const *parameters, double *out, double **jacobians) const override {
    Fit &fit = *fit_;
    const double *x = parameters[0];
    // Returning false tells Ceres the evaluation failed, so a stop or an earlier failure makes no
    // more FEFF runs.
    if ((fit.stop && fit.stop->load()) || !fit.failure.empty()) return false;
    if (!evaluate_batch(fit, x)) {
      // If the batch failed but the point itself ran, residuals alone can still be returned. A
      // Jacobian request then fails, because the neighbours are missing.
      if (!fit.runs.count(geometry_of(fit, x))) return false;
      if (jacobians && jacobians[0]) return false;
    }
    const Evaluated &e = fit.runs.at(geometry_of(fit, x));
    residuals(fit.misfit, e.chi, globals_of(fit, x), out, nullptr, nullptr);
    if (jacobians && jacobians[0] && !jacobian_at(fit, x, jacobians[0])) return false;
    return true;
  }

private:
  Fit *fit_;
};

class Progress : public ceres::IterationCallback {
public:
  explicit Progress(Fit *fit) : fit_(fit) {}
  // Publishes the iteration count and run count after each iteration, and ends the solve on a stop
  // or a failure.
  ceres::CallbackReturnType operator()(const ceres::IterationSummary &summary) override {
    fit_->iteration = summary.iteration;
    if (fit_->progress) {
      std::lock_guard<std::mutex> hold(*fit_->progress_lock);
      fit_->progress->iteration = summary.iteration;
      fit_->progress->feff_runs = fit_->feff_runs;
      fit_->progress->serial++;
    }
    // A FEFF run that failed ends the fit: its result is refused.
    bool end = (fit_->stop && fit_->stop->load()) || !fit_->failure.empty();
    return end ? ceres::SOLVER_ABORT : ceres::SOLVER_CONTINUE;
  }

private:
  Fit *fit_;
};

} // namespace

// Runs on the worker thread: it builds the misfit, refuses data too short for the parameters, fits
// with bounds, then assembles values, R-factors, uncertainties and new positions from the best
// point found.
RefineResult refine_fit(const RefineJob &job, const std::atomic<bool> *stop, RefineProgress *progress,
                        std::mutex *progress_lock) {
  auto began = std::chrono::steady_clock::now();
  RefineResult result;
  std::mutex own_lock;
  Fit fit;
  fit.job = &job;
  fit.misfit = make_misfit(job);
  fit.stop = stop;
  fit.progress = progress;
  // A private mutex stands in when the caller passes none, so note_point can always lock.
  fit.progress_lock = progress_lock ? progress_lock : &own_lock;
  fit.p = (int)job.params.size();
  fit.next_folder = job.first_folder;
  for (int g = 0; g < kRefineGlobalCount; g++)
    if (job.globals[g].on) fit.global_index.push_back(g);
  const int cols = fit.p + (int)fit.global_index.size();
  // Data that miss the k window leave the R part empty too (the window is
  // 0 where they are): a fit of nothing to nothing, refused.
  const bool short_data = residual_count(fit.misfit) < cols || (int)fit.misfit.kpts.size() <= cols ||
                          (fit.misfit.use_r && !fit.misfit.r_has_data);
  if (short_data || cols == 0) {
    result.reason = cols == 0 ? "Refine: no parameters" : "Refine: fewer data points in the ranges than parameters";
    return result;
  }
  // Geometric values start at 0, the current structure; globals start at their own start values.
  std::vector<double> x(cols, 0.0);
  for (size_t q = 0; q < fit.global_index.size(); q++) x[fit.p + q] = job.globals[fit.global_index[q]].start;

  ceres::Problem::Options problem_options;
  // The problem deletes the RefineCost when it is destroyed.
  problem_options.cost_function_ownership = ceres::TAKE_OWNERSHIP;
  ceres::Problem problem(problem_options);
  problem.AddResidualBlock(new RefineCost(&fit), nullptr, x.data());
  for (int j = 0; j < fit.p; j++) {
    problem.SetParameterLowerBound(x.data(), j, job.params[j].lower);
    problem.SetParameterUpperBound(x.data(), j, job.params[j].upper);
  }
  for (size_t q = 0; q < fit.global_index.size(); q++) {
    const RefineGlobalParam &g = job.globals[fit.global_index[q]];
    problem.SetParameterLowerBound(x.data(), fit.p + (int)q, g.lower);
    problem.SetParameterUpperBound(x.data(), fit.p + (int)q, g.upper);
  }
  Progress callback(&fit);
  ceres::Solver::Options options;
  options.minimizer_type = ceres::TRUST_REGION;
  options.trust_region_strategy_type = ceres::LEVENBERG_MARQUARDT;
  options.linear_solver_type = ceres::DENSE_QR;
  options.max_num_iterations = kRefineIterationMax;
  options.function_tolerance = 1e-7;
  options.parameter_tolerance = 1e-5;
  options.gradient_tolerance = 1e-12;
  options.logging_type = ceres::SILENT;
  options.minimizer_progress_to_stdout = false;
  // Evaluate changes the shared Fit without locking, so the solver must stay on one thread.
  options.num_threads = 1;
  options.callbacks.push_back(&callback);
  ceres::Solver::Summary summary;
  ceres::Solve(options, &problem, &summary);

  result.stopped = stop && stop->load();
  result.feff_runs = fit.feff_runs;
  result.iterations = fit.iteration;
  // Any FEFF run that failed (the trial point or one of its neighbours)
  // refuses the whole fit, whatever point was best: the failed run's
  // folder stays for the user to read, the others go.
  if (!fit.failure.empty() && !result.stopped) {
    result.reason = "Refine: " + fit.failure;
    if (!job.keep_runs) {
      for (auto &entry : fit.runs) forget_folder(fit, entry.second.folder);
      if (!fit.best_folder.empty()) remove_run_folder(fit.best_folder);
    }
    return result;
  }
  // No point was ever scored, so there is nothing to report but a reason.
  if (fit.best_cost < 0) {
    result.reason = result.stopped ? "Refine stopped before its first FEFF run"
                                   : "Refine: " + (fit.failure.empty() ? summary.message : fit.failure);
    result.feff_runs = fit.feff_runs;
    return result;
  }
  result.ok = true;
  result.values = fit.best_x;
  result.final_folder = fit.best_folder;
  // The best geometry is always cached, because note_point only scores points taken from fit.runs.
  const Evaluated &best = fit.runs.at(geometry_of(fit, fit.best_x.data()));
  Globals g = globals_of(fit, fit.best_x.data());
  result.rfactor_before = fit.rfactor_start;
  result.rfactor_after = fit.best_cost;
  for (double k : best.chi.k) {
    result.fit_k.push_back((float)k);
    result.fit_chi.push_back((float)model_at(best.chi, g, k));
  }
  for (const RefineParam &p : job.params) result.names.push_back(p.name);
  for (int q : fit.global_index) result.names.push_back(refine_global_name(q));
  for (int j = 0; j < cols; j++) {
    double lo = j < fit.p ? job.params[j].lower : job.globals[fit.global_index[j - fit.p]].lower;
    double hi = j < fit.p ? job.params[j].upper : job.globals[fit.global_index[j - fit.p]].upper;
    // For bounds -0.5..0.5, tol is 1e-6, so a value at or below -0.499999 reports the lower bound.
    double tol = 1e-6 * (hi - lo);
    result.at_bound.push_back(result.values[j] <= lo + tol ? BOUND_LOWER
                              : result.values[j] >= hi - tol ? BOUND_UPPER
                                                              : BOUND_NONE);
  }
  // Uncertainties: (J^T J)^-1 scaled by the misfit per degree of freedom,
  // the degrees of freedom counted from the independent points of the ranges.
  result.sigmas.assign(cols, -1);
  const int n = residual_count(fit.misfit);
  std::vector<double> jac((size_t)n * cols);
  // A stop after a single run has no neighbours to difference. Otherwise, if the cached runs
  // cannot give a Jacobian and the fit was not stopped, the batch at the best point is run again.
  bool have_jacobian = !result.stopped || fit.runs.size() > 1;
  if (have_jacobian && !jacobian_at(fit, fit.best_x.data(), jac.data()) && !result.stopped) {
    evaluate_batch(fit, fit.best_x.data());
    result.feff_runs = fit.feff_runs;
  }
  if (jacobian_at(fit, fit.best_x.data(), jac.data())) {
    Eigen::Map<Eigen::Matrix<double, Eigen::Dynamic, Eigen::Dynamic, Eigen::RowMajor>> J(jac.data(), n, cols);
    Eigen::MatrixXd h = J.transpose() * J;
    Eigen::FullPivLU<Eigen::MatrixXd> lu(h);
    // For example idp 12.7 with 3 parameters gives 9.7 degrees of freedom. It is never below 1, so
    // the division is defined.
    double dof = std::max(1.0, fit.misfit.idp - cols);
    result.reduced_chi2 = fit.best_cost / dof;
    if (lu.isInvertible()) {
      Eigen::MatrixXd cov = lu.inverse() * result.reduced_chi2;
      // A sigma stays -1 when there is no Jacobian or J^T J is singular; the report then omits the
      // +- part.
      for (int j = 0; j < cols; j++) result.sigmas[j] = cov(j, j) > 0 ? std::sqrt(cov(j, j)) : 0;
      for (int a = 0; a < cols; a++)
        for (int b = a + 1; b < cols; b++) {
          double d = std::sqrt(cov(a, a) * cov(b, b));
          double c = d > 0 ? cov(a, b) / d : 0;
          if (std::fabs(c) > kRefineCorrelationShown) result.correlations.push_back({a, b, c});
        }
    }
  }
  // Final positions come from the best values applied to the start positions, narrowed to float
  // for the model.
  std::vector<Vec3> pos = moved_positions(job, fit.best_x.data());
  for (size_t i = 0; i < job.atoms.size(); i++) {
    result.atoms.push_back(job.atoms[i].atom);
    result.positions.push_back(vec_narrow(pos[i]));
    result.start_positions.push_back(vec_narrow(job.atoms[i].pos));
  }
  if (!job.keep_runs)
    for (auto &entry : fit.runs) forget_folder(fit, entry.second.folder);
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  return result;
}

// Returns 1 after moving the atoms as one undo step. Returns 0 when there is no result, or with a
// reason when any moved atom is gone or no longer sits exactly at its start position.
int refine_apply(const RefineResult &result, EditOutcome *out, std::string *why) {
  if (!result.ok || result.atoms.empty()) return 0;
  // The window stays open to edits while a fit runs: a moved atom was
  // moved (or deleted, shifting the others) since the fit began, and the
  // result no longer belongs to the model.
  bool changed = result.start_positions.size() != result.atoms.size();
  for (size_t i = 0; i < result.atoms.size() && !changed; i++) {
    int a = result.atoms[i];
    if (a < 0 || a >= g_model.atoms.count) changed = true;
    else {
      const Vec3f &now = g_model.atoms.items[a].pos, &then = result.start_positions[i];
      changed = now.x != then.x || now.y != then.y || now.z != then.z;
    }
  }
  if (changed) {
    if (why) *why = "Refine: not applied, the model changed while it ran";
    return 0;
  }
  undo_moves_begin("Refine", result.atoms.data(), (int)result.atoms.size());
  for (size_t i = 0; i < result.atoms.size(); i++) g_model.atoms.items[result.atoms[i]].pos = result.positions[i];
  undo_moves_commit();
  // Many lines may change, so the whole page is composed again rather than rewritten line by line.
  out->input_changed = 1;
  out->redraw = 1;
  return 1;
}

// One line per value, correlation, R-factor pair and cost. A failed result gives just its reason.
std::vector<std::string> refine_report(const RefineResult &result) {
  std::vector<std::string> lines;
  char text[256];
  if (!result.ok) {
    lines.push_back(result.reason);
    return lines;
  }
  lines.push_back(result.stopped ? "Refinement stopped: best point so far" : "Refinement done");
  for (size_t j = 0; j < result.values.size(); j++) {
    const char *bound = result.at_bound[j] == BOUND_LOWER   ? "  (at lower bound)"
                        : result.at_bound[j] == BOUND_UPPER ? "  (at upper bound)"
                                                            : "";
    if (result.sigmas[j] >= 0)
      std::snprintf(text, sizeof text, "%s = %.5g +- %.2g%s", result.names[j].c_str(), result.values[j],
                    result.sigmas[j], bound);
    else
      std::snprintf(text, sizeof text, "%s = %.5g%s", result.names[j].c_str(), result.values[j], bound);
    lines.push_back(text);
  }
  for (const RefineResult::Correlation &c : result.correlations) {
    std::snprintf(text, sizeof text, "correlation %s / %s = %.2f", result.names[c.a].c_str(),
                  result.names[c.b].c_str(), c.value);
    lines.push_back(text);
  }
  std::snprintf(text, sizeof text, "R-factor %.5f before, %.5f after", result.rfactor_before, result.rfactor_after);
  lines.push_back(text);
  std::snprintf(text, sizeof text, "%d iterations, %d FEFF runs, %.1f s", result.iterations, result.feff_runs,
                result.seconds);
  lines.push_back(text);
  return lines;
}

// ---- the worker ----

namespace {
// A fit still running when the program ends is stopped (its FEFF runs
// with it) and waited for.
struct Worker {
  // A thread still joinable at destruction would end the program, so the destructor stops the fit
  // and waits for it.
  std::thread thread;
  ~Worker() {
    if (!thread.joinable()) return;
    g_refine_session.stop = true;
    thread.join();
  }
};
Worker g_worker;
// Kept at namespace scope because the worker reads it by reference after refine_start returns.
RefineJob g_job;
} // namespace

// Refuses while a fit runs. Otherwise it resets the session and starts the worker on a fresh job,
// returning 1.
int refine_start(std::string *why) {
  RefineSession &s = g_refine_session;
  if (s.running) {
    *why = "Refine: a refinement is running (Stop ends it)";
    return 0;
  }
  if (!refine_make_job(&g_job, why)) return 0;
  s.stop = false;
  s.done = false;
  s.progress = RefineProgress();
  s.result = RefineResult();
  s.shown_serial = -1;
  s.running = true;
  g_worker.thread = std::thread([] {
    RefineSession &session = g_refine_session;
    RefineResult r = refine_fit(g_job, &session.stop, &session.progress, &session.lock);
    {
      std::lock_guard<std::mutex> hold(session.lock);
      session.result = std::move(r);
    }
    // done is set only after the result is stored under the lock, so a poll that sees done finds
    // the result.
    session.done = true;
  });
  return 1;
}

void refine_stop() {
  if (g_refine_session.running) g_refine_session.stop = true;
}

bool refine_running() { return g_refine_session.running; }

// Returns 0 when nothing is new, 1 with new progress, or 2 when finished; the worker is then
// joined on the caller's thread and the result copied.
int refine_poll(RefineProgress *progress, RefineResult *result) {
  RefineSession &s = g_refine_session;
  if (!s.running) return 0;
  if (s.done) {
    g_worker.thread.join();
    s.running = false;
    std::lock_guard<std::mutex> hold(s.lock);
    *result = s.result;
    if (progress) *progress = s.progress;
    return 2;
  }
  std::lock_guard<std::mutex> hold(s.lock);
  // The serial only rises, so an unchanged serial means the progress was already shown.
  if (s.progress.serial == s.shown_serial) return 0;
  s.shown_serial = s.progress.serial;
  if (progress) *progress = s.progress;
  return 1;
}
