// A geometry refinement of the 13-atom zinc tetraimidazole cluster against
// synthetic data from a known geometry (one Zn-N length 0.15 A and one ring
// angle 8 degrees away, with S0^2, dE0 and sigma^2 refined too): wall time
// and FEFF runs with a pool of one run at a time against one of a run per
// core. Each case runs once (a refinement takes tens of seconds).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "edit/refine.h"
#include "edit/undo.h"
#include "files/document.h"
#include "files/inp.h"
#include "model/elements.h"
#include "model/model.h"
#include "plot/exafs.h"
#include "text/page.h"

namespace {

Vec3 pos(int a) { return vec_widen(g_model.atoms.items[a].pos); }

std::string scratch() {
  char name[] = "/tmp/velmora_refine_bench_XXXXXX";
  return mkdtemp(name) ? name : "/tmp";
}

void move(const RefineParam &p, double v) {
  Mat4 m = mat_line_rotation(p.pivot, p.axis, v / kRadToDeg);
  for (int a : p.atoms) {
    Vec3 q = pos(a);
    q = p.kind == REFINE_LENGTH ? vec_add(q, vec_scale(p.axis, v)) : vec_add(p.pivot, mat_apply3(m, vec_sub(q, p.pivot)));
    g_model.atoms.items[a].pos = vec_narrow(q);
  }
}

std::vector<std::string> input_lines() {
  page_free(PAGE_INPUT);
  inp_compose();
  std::vector<std::string> lines;
  for (int i = 0; i < page_line_count(PAGE_INPUT); i++) lines.push_back(page_line_text(PAGE_INPUT, i));
  return lines;
}

// The job of the refinement case, or an empty one when feff8l fails.
RefineJob make_case(int pool_size) {
  model_reset();
  elements_load();
  undo_reset();
  page_free(PAGE_INPUT);
  inp_read((std::string(VELMORA_FIXTURES) + "/feffinp/feff10_Zn_Tetraimidazole_RM.inp").c_str(), g_document);
  std::snprintf(g_inp_header.debye, sizeof g_inp_header.debye, "300 600 0");
  RefineParam length, angle;
  std::snprintf(length.name, sizeof length.name, "Zn-N length");
  length.kind = REFINE_LENGTH;
  length.atoms = {1, 2, 3};
  length.pivot = pos(0);
  length.axis = vec_normalize(vec_sub(pos(2), pos(0)));
  length.lower = -kRefineLengthBound;
  length.upper = kRefineLengthBound;
  std::snprintf(angle.name, sizeof angle.name, "Zn-N-C angle");
  angle.kind = REFINE_ROTATION;
  angle.atoms = {4, 5, 6};
  angle.pivot = pos(5);
  angle.axis = vec_normalize(vec_cross(vec_sub(pos(0), pos(5)), vec_sub(pos(4), pos(5))));
  angle.lower = -kRefineAngleBound;
  angle.upper = kRefineAngleBound;

  // The data: one feff8l run of the known geometry, globals applied.
  std::string dir = scratch();
  FILE *f = std::fopen((dir + "/feff.inp").c_str(), "w");
  for (const std::string &line : input_lines()) std::fprintf(f, "%s\n", line.c_str());
  std::fclose(f);
  std::vector<PoolRun> runs(1);
  runs[0].folder = dir;
  std::string reason;
  pool_run_all(PoolSettings(), runs, nullptr, &reason);
  std::vector<float> x(kSpectrumMax), y(kSpectrumMax);
  ColumnRead r = exafs_read_columns((dir + "/chi.dat").c_str(), 1, 2, 0, x.data(), y.data());
  RefineJob job;
  if (r.failed) return job;
  const double s02 = 0.85, de0 = 1.5, sigma2 = 0.003;
  for (int i = 0; i < r.count; i++) {
    double k = x[i], kp2 = k * k - 0.2625 * de0, kp = kp2 > 0 ? std::sqrt(kp2) : 0;
    int j = 1;
    while (j < r.count - 1 && x[j] < kp) j++;
    double v = y[j - 1] + (kp - x[j - 1]) / (x[j] - x[j - 1]) * (y[j] - y[j - 1]);
    job.data_k.push_back(k);
    job.data_chi.push_back(s02 * v * std::exp(-2 * sigma2 * k * k));
  }
  move(length, -0.15);
  move(angle, -8.0);
  job.params = {length, angle};
  job.lines = input_lines();
  for (int a = 1; a <= 6; a++) {
    job.atoms.push_back(refine_atom_of(a));
  }
  job.kweight = 2;
  job.kmin = 2.5;
  job.kmax = 12;
  job.rmin = 1;
  job.rmax = 3.2;
  job.runs_parent = scratch();
  job.structure = "zn.inp";
  job.pool.size = pool_size;
  return job;
}

void BM_Refine2Geometric3Global(benchmark::State &state) {
  RefineJob job = make_case((int)state.range(0));
  if (job.data_k.empty()) {
    state.SkipWithError("feff8l did not run");
    return;
  }
  RefineResult r;
  for (auto _ : state) r = refine_fit(job, nullptr, nullptr, nullptr);
  if (!r.ok) {
    state.SkipWithError(r.reason.c_str());
    return;
  }
  state.counters["feff_runs"] = r.feff_runs;
  state.counters["iterations"] = r.iterations;
  state.counters["length_error_A"] = std::fabs(r.values.size() > 1 ? r.values[0] - 0.15 : 1);
  state.counters["angle_error_deg"] = std::fabs(r.values.size() > 1 ? r.values[1] - 8.0 : 99);
}
// Pool of 1 (one core) and of the number of cores (0).
BENCHMARK(BM_Refine2Geometric3Global)->Arg(1)->Arg(0)->Iterations(1)->Repetitions(1)->UseRealTime()
    ->Unit(benchmark::kSecond);

} // namespace
