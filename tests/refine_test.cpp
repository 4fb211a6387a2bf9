// Geometry refinement against synthetic data made with the real feff8l from
// a known geometry of the 13-atom zinc tetraimidazole cluster: one ring
// moved along its Zn-N bond, another turned about its N in its own plane.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <thread>

#include "edit/refine.h"
#include "edit/undo.h"
#include "files/document.h"
#include "files/inp.h"
#include "model/elements.h"
#include "model/model.h"
#include "plot/exafs.h"
#include "plot/transform.h"
#include "process/feff.h"
#include "support/test_support.h"
#include "text/page.h"

namespace {

// Atoms 1-3: C, N, C of ring A (N 2 bound to Zn 0); 4-6: ring B (N 5).
const int kRingA[] = {1, 2, 3};
const int kRingB[] = {4, 5, 6};

// The start geometry is the truth moved back by length and angle; s02, de0 and sigma2 are applied
// to the synthetic chi(k), so a fit must recover all five.
struct Truth {
  double length = 0.15, angle = 8.0; // how far the start lies from the truth
  double s02 = 0.85, de0 = 1.5, sigma2 = 0.003;
};

// Model, elements, undo history and the input page are reset before reading, so each test starts
// from the fixture alone; a failed read returns from this helper only.
void load_cluster() {
  model_reset();
  elements_load();
  undo_reset();
  page_free(PAGE_INPUT);
  ASSERT_TRUE(inp_read((fixture_path("feffinp/feff10_Zn_Tetraimidazole_RM.inp")).c_str(), g_document).ok);
  // The fixture's Debye-Waller model needs a file of its own; the
  // correlated Debye model needs none.
  std::snprintf(g_inp_header.debye, sizeof g_inp_header.debye, "300 600 0");
  // Composed after the header change so the input page carries the new Debye setting.
  inp_compose();
}

Vec3 pos(int a) { return vec_widen(g_model.atoms.items[a].pos); }

// Ring A is moved along the unit vector from Zn (atom 0) to its N (atom 2); the pivot is Zn and
// the bounds are symmetric, plus or minus bound.
RefineParam length_param(double bound) {
  RefineParam p;
  std::snprintf(p.name, sizeof p.name, "Zn-N length");
  p.kind = REFINE_LENGTH;
  p.atoms.assign(kRingA, kRingA + 3);
  p.pivot = pos(0);
  p.axis = vec_normalize(vec_sub(pos(2), pos(0)));
  p.lower = -bound;
  p.upper = bound;
  return p;
}

// The axis is normal to the plane of Zn, N5 and C4, so turning ring B about N5 keeps it in that
// plane; bounds are plus or minus kRefineAngleBound degrees.
RefineParam angle_param() {
  RefineParam p;
  std::snprintf(p.name, sizeof p.name, "Zn-N-C angle");
  p.kind = REFINE_ROTATION;
  p.atoms.assign(kRingB, kRingB + 3);
  p.pivot = pos(5);
  p.axis = vec_normalize(vec_cross(vec_sub(pos(0), pos(5)), vec_sub(pos(4), pos(5))));
  p.lower = -kRefineAngleBound;
  p.upper = kRefineAngleBound;
  return p;
}

// Moves the model's atoms as a parameter of value v would.
void move(const RefineParam &p, double v) {
  // v is in degrees for a rotation and converted to radians; the matrix is built for a length too
  // but used only by rotations.
  Mat4 m = mat_line_rotation(p.pivot, p.axis, v / kRadToDeg);
  for (int a : p.atoms) {
    Vec3 q = pos(a);
    // A length shifts each atom by v along the axis; a rotation turns the atom's offset from the
    // pivot and adds the pivot back.
    q = p.kind == REFINE_LENGTH ? vec_add(q, vec_scale(p.axis, v)) : vec_add(p.pivot, mat_apply3(m, vec_sub(q, p.pivot)));
    g_model.atoms.items[a].pos = vec_narrow(q);
  }
}

// chi(k) of the cluster as it stands, from one feff8l run, with the
// global parameters applied.
void synthetic_data(const Truth &t, std::vector<double> *k, std::vector<double> *chi) {
  // The page is freed and composed again so feff.inp describes the current (truth) positions
  // rather than an earlier page.
  page_free(PAGE_INPUT);
  inp_compose();
  std::string dir = scratch_dir();
  std::string text;
  for (int i = 0; i < page_line_count(PAGE_INPUT); i++) text += std::string(page_line_text(PAGE_INPUT, i)) + "\n";
  write_file_text(dir + "/feff.inp", text);
  std::vector<PoolRun> runs(1);
  runs[0].folder = dir;
  std::string reason;
  // One run with default pool settings, writing chi.dat into the same folder.
  ASSERT_TRUE(pool_run_all(PoolSettings(), runs, nullptr, &reason)) << reason;
  std::vector<float> x(kSpectrumMax), y(kSpectrumMax);
  ColumnRead r = exafs_read_columns((dir + "/chi.dat").c_str(), 1, 2, 0, x.data(), y.data());
  ASSERT_EQ(r.failed, 0) << r.reason;
  // Linear interpolation of FEFF's chi; below the first k it returns the first value and past the
  // last k the last value.
  auto feff = [&](double kk) {
    if (kk <= x[0]) return (double)y[0];
    for (int i = 1; i < r.count; i++)
      if (x[i] >= kk) return y[i - 1] + (kk - x[i - 1]) / (x[i] - x[i - 1]) * (y[i] - y[i - 1]);
    return (double)y[r.count - 1];
  };
  for (int i = 0; i < r.count; i++) {
    double kk = x[i];
    // The energy shift moves the sample point: with de0 = 1.5 and k = 5, k'^2 = 25 - 0.39375 =
    // 24.60625, so k' is about 4.9605; a negative k'^2 samples at 0.
    double kp2 = kk * kk - 0.2625 * t.de0;
    k->push_back(kk);
    // Amplitude s02 and damping exp(-2 sigma2 k^2): with sigma2 = 0.003 at k = 10 the factor is
    // exp(-0.6), about 0.549.
    chi->push_back(t.s02 * feff(kp2 > 0 ? std::sqrt(kp2) : 0) * std::exp(-2 * t.sigma2 * kk * kk));
  }
}

// A job on the model as it stands, the data given.
RefineJob make_job(const std::vector<RefineParam> &params, const std::vector<double> &k,
                   const std::vector<double> &chi) {
  // Composed at the moved geometry, so the job's input lines are the fit's start point.
  page_free(PAGE_INPUT);
  inp_compose();
  RefineJob job;
  job.params = params;
  // The globals start as a fresh setup's, so all three are refined unless a test turns them off.
  for (int g = 0; g < kRefineGlobalCount; g++) job.globals[g] = RefineSetup().globals[g];
  for (int i = 0; i < page_line_count(PAGE_INPUT); i++) job.lines.push_back(page_line_text(PAGE_INPUT, i));
  // Atoms 1-6 are both rings, which the parameters move; Zn is fixed and not listed.
  for (int a = 1; a <= 6; a++) {
    job.atoms.push_back(refine_atom_of(a));
  }
  job.data_k = k;
  job.data_chi = chi;
  job.kweight = 2;
  job.kmin = 2.5;
  job.kmax = 12;
  job.rmin = 1;
  job.rmax = 3.2;
  // A fresh folder per job, so folders_left counts only this fit's run folders.
  job.runs_parent = scratch_dir();
  job.structure = "zn.inp";
  return job;
}

// Counts zn.feff-run-N folders for N from 1 to 399 inside dir.
int folders_left(const std::string &dir) {
  int n = 0;
  for (int i = 1; i < 400; i++) {
    char name[64];
    std::snprintf(name, sizeof name, "/zn.feff-run-%d", i);
    if (access((dir + name).c_str(), F_OK) == 0) n++;
  }
  return n;
}

} // namespace

TEST(Refine, RecoversTheKnownGeometryFromSyntheticData) {
  load_cluster();
  Truth t;
  std::vector<double> k, chi;
  synthetic_data(t, &k, &chi);
  ASSERT_GT(k.size(), 100u);
  // Both rings are moved back by the truth offsets, so the fit must find +0.15 for the length and
  // +8 for the angle.
  std::vector<RefineParam> params = {length_param(kRefineLengthBound), angle_param()};
  move(params[0], -t.length);
  move(params[1], -t.angle);
  RefineJob job = make_job(params, k, chi);
  RefineResult r = refine_fit(job, nullptr, nullptr, nullptr);
  ASSERT_TRUE(r.ok) << r.reason;
  // Two structural values followed by the three globals, in the order s02, de0, sigma2.
  ASSERT_EQ(r.values.size(), 5u);
  EXPECT_NEAR(r.values[0], t.length, 0.01);
  EXPECT_NEAR(r.values[1], t.angle, 1.0);
  EXPECT_NEAR(r.values[2], t.s02, 0.03);
  EXPECT_NEAR(r.values[3], t.de0, 0.5);
  EXPECT_NEAR(r.values[4], t.sigma2, 0.0005);
  // The fit must cut the R-factor to below one hundredth of its start value.
  EXPECT_LT(r.rfactor_after, 0.01 * r.rfactor_before);
  for (double s : r.sigmas) EXPECT_GE(s, 0);
  for (RefineBound b : r.at_bound) EXPECT_EQ(b, BOUND_NONE);
  std::printf("refinement: %d iterations, %d FEFF runs, %.1f s\n", r.iterations, r.feff_runs, r.seconds);
  for (const std::string &line : refine_report(r)) std::printf("  %s\n", line.c_str());
  // Only the final run's folder stays, with its chi.dat.
  EXPECT_EQ(folders_left(job.runs_parent), 1);
  EXPECT_EQ(access((r.final_folder + "/chi.dat").c_str(), F_OK), 0);
}

TEST(Refine, AParameterAtItsBoundIsReportedAsSuch) {
  load_cluster();
  Truth t;
  std::vector<double> k, chi;
  // Globals set to identity (s02 1, no shift, no damping), then dE0 and sigma2 turned off, so the
  // length alone must explain the 0.15 offset.
  t.s02 = 1.0;
  t.de0 = 0;
  t.sigma2 = 0;
  synthetic_data(t, &k, &chi);
  // A 0.05 bound is below the 0.15 offset, so the best length sits exactly at the upper bound.
  std::vector<RefineParam> params = {length_param(0.05)};
  move(params[0], -t.length);
  RefineJob job = make_job(params, k, chi);
  job.globals[GLOBAL_DE0].on = false;
  job.globals[GLOBAL_SIGMA2].on = false;
  RefineResult r = refine_fit(job, nullptr, nullptr, nullptr);
  ASSERT_TRUE(r.ok) << r.reason;
  EXPECT_NEAR(r.values[0], 0.05, 1e-6);
  EXPECT_EQ(r.at_bound[0], BOUND_UPPER);
  std::vector<std::string> lines = refine_report(r);
  EXPECT_NE(lines[1].find("(at upper bound)"), std::string::npos) << lines[1];
}

TEST(Refine, StopKeepsTheBestPointAndAppliesItAsOneUndoStep) {
  load_cluster();
  Truth t;
  std::vector<double> k, chi;
  synthetic_data(t, &k, &chi);
  std::vector<RefineParam> params = {length_param(kRefineLengthBound), angle_param()};
  move(params[0], -t.length);
  move(params[1], -t.angle);
  std::vector<Vec3f> start;
  // Every atom's position is kept bitwise, so the undo below can be compared exactly.
  for (int a = 0; a < g_model.atoms.count; a++) start.push_back(g_model.atoms.items[a].pos);
  RefineJob job = make_job(params, k, chi);
  std::atomic<bool> stop{false};
  std::mutex lock;
  RefineProgress progress;
  RefineResult r;
  // Progress is shared with the fitting thread and read only while holding lock.
  std::thread fit([&] { r = refine_fit(job, &stop, &progress, &lock); });
  // Stop once the second batch of runs has found a better point than the start.
  for (;;) {
    std::this_thread::yield();
    std::lock_guard<std::mutex> hold(lock);
    // Waits until a best point has been recorded (nonnegative R-factor) and it is below the
    // start's.
    if (progress.rfactor_best >= 0 && progress.rfactor_best < progress.rfactor_start) break;
  }
  stop = true;
  fit.join();
  ASSERT_TRUE(r.ok) << r.reason;
  EXPECT_TRUE(r.stopped);
  EXPECT_LT(r.rfactor_after, r.rfactor_before);
  // A stopped fit returns exactly the best point that progress reported.
  EXPECT_EQ(r.values, progress.best);
  EXPECT_NE(refine_report(r)[0].find("stopped"), std::string::npos);

  int steps = undo_count();
  EditOutcome out{};
  // The whole result is one undo step named "Undo Refine", and each moved atom gets the result's
  // position bit for bit.
  ASSERT_EQ(refine_apply(r, &out), 1);
  EXPECT_EQ(undo_count(), steps + 1);
  EXPECT_STREQ(undo_next_name(), "Undo Refine");
  for (size_t i = 0; i < r.atoms.size(); i++) {
    const Vec3f &p = g_model.atoms.items[r.atoms[i]].pos;
    EXPECT_EQ(std::memcmp(&p, &r.positions[i], sizeof p), 0) << r.atoms[i];
  }
  // Undoing that one step brings every atom back to its start position exactly.
  ASSERT_EQ(undo_step(0, &out), 1);
  for (int a = 0; a < g_model.atoms.count; a++)
    EXPECT_EQ(std::memcmp(&g_model.atoms.items[a].pos, &start[a], sizeof start[a]), 0) << a;
}

TEST(Refine, RefusedWithoutDataCentralPotentialOrParameters) {
  load_cluster();
  // The setup is saved here and restored at the end, since this test overwrites the parameters and
  // globals.
  RefineSetup saved = g_refine;
  exafs_reset();
  std::string why;
  RefineJob job;
  g_refine.params = {length_param(0.3)};
  EXPECT_EQ(refine_make_job(&job, &why), 0);
  EXPECT_NE(why.find("no data"), std::string::npos) << why;

  // 200 points of sin(x) at a spacing of 0.05, that is x from 0 to 9.95, then processed so the job
  // has data.
  Spectrum &data = g_exafs.raw[kRawData];
  data.count = 200;
  for (int i = 0; i < data.count; i++) {
    data.x[i] = 0.05f * i;
    data.y[i] = std::sin(data.x[i]);
  }
  curve_process(1);
  // With no structural parameters and every global off there is nothing to fit, so the job is
  // refused.
  g_refine.params.clear();
  for (RefineGlobalParam &g : g_refine.globals) g.on = false;
  EXPECT_EQ(refine_make_job(&job, &why), 0);
  EXPECT_NE(why.find("no parameters"), std::string::npos) << why;

  g_refine.params = {length_param(0.3)};
  EXPECT_EQ(refine_make_job(&job, &why), 1) << why;
  // The job lists only the atoms the parameters move: the three of ring A.
  EXPECT_EQ(job.atoms.size(), 3u);

  // Once no potential is marked central, the job is refused even with data and a parameter.
  for (int i = 0; i < g_model.potentials.count; i++) g_model.potentials.items[i].central = 0;
  EXPECT_EQ(refine_make_job(&job, &why), 0);
  EXPECT_NE(why.find("No central potential"), std::string::npos) << why;
  g_refine = saved;
  exafs_reset();
}
