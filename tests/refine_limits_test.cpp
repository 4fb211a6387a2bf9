// The refinement at its limits, with a stand-in FEFF whose chi(k) follows
// the first shell's distances (a sum of damped sines), on the
// zinc-imidazole example: a FEFF run that fails anywhere in a batch (the
// trial point, a neighbour, a later step) refuses the whole fit with the
// failed run named; a fit of the global parameters alone runs FEFF once;
// data that do not reach the ranges are refused; a result is not applied
// over a model edited while the fit ran.
#include <cstdlib>
#include <sys/stat.h>

#include "edit/editor.h"
#include "edit/operation.h"
#include "edit/refine.h"
#include "edit/undo.h"
#include "edit_fixture.h"
#include "plot/exafs.h"
#include "support/test_support.h"

namespace {

// feff.inp -> chi.dat: sin(2kr) exp(-0.006 k^2) / (k r^2) summed over the
// atoms within 2.6 A of the absorber at the origin; exits 3 without output
// in the run folder numbered $VELMORA_TEST_FAIL_AT.
const char kStandIn[] = R"(#!/bin/sh
case "$PWD" in *-run-"$VELMORA_TEST_FAIL_AT") echo "stand-in: failed on purpose"; exit 3;; esac
awk '/^ *ATOMS/ { on = 1; next } /^ *END/ { on = 0 }
  on && NF >= 4 && $1 ~ /^-?[0-9.]+$/ { r = sqrt($1*$1 + $2*$2 + $3*$3); if (r > 0.1 && r < 2.6) rs[n++] = r }
  END { for (i = 0; i <= 400; i++) { k = i * 0.05; c = 0
          for (j = 0; j < n && k > 0; j++) c += sin(2 * k * rs[j]) * exp(-0.006 * k * k) / (k * rs[j] * rs[j])
          printf "%.4f %.8e\n", k, c } }' feff.inp > chi.dat
)";

class RefineLimitsTest : public ::testing::Test {
protected:
  std::string dir, program;
  void SetUp() override {
    load_example();
    g_refine = RefineSetup();
    dir = scratch_dir();
    program = dir + "/stand_in_feff.sh";
    write_file_text(program, kStandIn);
    chmod(program.c_str(), 0755);
    setenv("VELMORA_TEST_FAIL_AT", "none", 1);
    // Zn - NE2 of the first ring: its length is the parameter.
    pick_atoms({0, 1});
    EditOutcome out;
    g_editor.mode = MODE_LENGTH;
    operation_event(MODE_LENGTH, EV_ENTER, -1, -1, -1, -1, OperationSettings(), &out);
    std::string why;
    ASSERT_EQ(refine_add_from_operation(&why), 1) << why;
  }
  void TearDown() override {
    g_refine = RefineSetup();
    unsetenv("VELMORA_TEST_FAIL_AT");
  }
  // The stand-in's chi(k) of the model with the ring moved by `length`
  // and the amplitude scaled by s02.
  void data(double length, double s02, std::vector<double> *k, std::vector<double> *chi) {
    const RefineParam &p = g_refine.params[0];
    std::vector<Vec3f> kept;
    for (int a : p.atoms) {
      kept.push_back(g_model.atoms.items[a].pos);
      g_model.atoms.items[a].pos = vec_narrow(vec_add(atom_pos(a), vec_scale(p.axis, length)));
    }
    compose_input_page();
    std::string folder = dir + "/truth";
    mkdir(folder.c_str(), 0755);
    std::string text;
    for (int i = 0; i < page_line_count(PAGE_INPUT); i++) text += std::string(page_line_text(PAGE_INPUT, i)) + "\n";
    write_file_text(folder + "/feff.inp", text);
    PoolSettings pool;
    pool.program = program;
    std::vector<PoolRun> runs(1);
    runs[0].folder = folder;
    std::string reason;
    ASSERT_TRUE(pool_run_all(pool, runs, nullptr, &reason)) << reason;
    std::vector<float> x(kSpectrumMax), y(kSpectrumMax);
    ColumnRead r = exafs_read_columns((folder + "/chi.dat").c_str(), 1, 2, 0, x.data(), y.data());
    ASSERT_EQ(r.failed, 0) << r.reason;
    for (int i = 0; i < r.count; i++) {
      k->push_back(x[i]);
      chi->push_back(s02 * y[i]);
    }
    for (size_t i = 0; i < p.atoms.size(); i++) g_model.atoms.items[p.atoms[i]].pos = kept[i];
    compose_input_page();
  }
  RefineJob job(const std::vector<RefineParam> &params, double length, double s02) {
    RefineJob j;
    j.params = params;
    for (int i = 0; i < page_line_count(PAGE_INPUT); i++) j.lines.push_back(page_line_text(PAGE_INPUT, i));
    for (const RefineParam &p : params)
      for (int a : p.atoms) j.atoms.push_back(refine_atom_of(a));
    data(length, s02, &j.data_k, &j.data_chi);
    j.kweight = 2;
    j.kmin = 3;
    j.kmax = 14;
    j.rmin = 1;
    j.rmax = 3;
    j.runs_parent = dir;
    j.structure = "zn.inp";
    j.pool.program = program;
    j.pool.size = 2;
    for (int g = GLOBAL_DE0; g < kRefineGlobalCount; g++) j.globals[g].on = false;
    return j;
  }
};

} // namespace

TEST_F(RefineLimitsTest, AFeffRunThatFailsAnywhereRefusesTheFit) {
  // Runs 1 and 2 are the start and its neighbour, 3 and 4 the first step's.
  struct Case {
    const char *fail_at;
    const char *what;
  } cases[] = {{"1", "the start"}, {"2", "the start's neighbour"}, {"3", "the first step"}};
  for (const Case &c : cases) {
    std::string runs = dir + "/" + c.fail_at;
    mkdir(runs.c_str(), 0755);
    RefineJob j = job(g_refine.params, 0.08, 0.8);
    j.runs_parent = runs;
    setenv("VELMORA_TEST_FAIL_AT", c.fail_at, 1);
    RefineResult r = refine_fit(j, nullptr, nullptr, nullptr);
    EXPECT_FALSE(r.ok) << c.what;
    EXPECT_NE(r.reason.find("FEFF failed"), std::string::npos) << c.what << ": " << r.reason;
    EXPECT_NE(r.reason.find(std::string("zn.feff-run-") + c.fail_at), std::string::npos) << r.reason;
    EXPECT_EQ(refine_report(r), std::vector<std::string>{r.reason});
    EditOutcome out{};
    int steps = undo_count();
    EXPECT_EQ(refine_apply(r, &out), 0);
    EXPECT_EQ(undo_count(), steps);
  }
  // The same fit without a failure moves the ring back.
  setenv("VELMORA_TEST_FAIL_AT", "none", 1);
  RefineResult r = refine_fit(job(g_refine.params, 0.08, 0.8), nullptr, nullptr, nullptr);
  ASSERT_TRUE(r.ok) << r.reason;
  EXPECT_NEAR(r.values[0], 0.08, 0.01);
  EXPECT_NEAR(r.values[1], 0.8, 0.05);
  EXPECT_GT(r.feff_runs, 2);
}

TEST_F(RefineLimitsTest, GlobalsAloneRunFeffOnceAndMoveNothing) {
  RefineResult r = refine_fit(job({}, 0, 0.7), nullptr, nullptr, nullptr);
  ASSERT_TRUE(r.ok) << r.reason;
  EXPECT_EQ(r.feff_runs, 1);
  ASSERT_EQ(r.values.size(), 1u);
  EXPECT_NEAR(r.values[0], 0.7, 1e-3);
  EXPECT_TRUE(r.atoms.empty());
  EditOutcome out{};
  std::string why;
  EXPECT_EQ(refine_apply(r, &out, &why), 0);
  EXPECT_EQ(why, "");
  EXPECT_EQ(undo_count(), 0);
}

TEST_F(RefineLimitsTest, DataShortOfTheRangesAreRefused) {
  RefineJob j = job(g_refine.params, 0, 1);
  // Data that end below the k window's start.
  std::vector<double> k, chi;
  for (size_t i = 0; i < j.data_k.size() && j.data_k[i] < 2.5; i++) {
    k.push_back(j.data_k[i]);
    chi.push_back(j.data_chi[i]);
  }
  j.data_k = k;
  j.data_chi = chi;
  RefineResult r = refine_fit(j, nullptr, nullptr, nullptr);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.reason, "Refine: fewer data points in the ranges than parameters");
  EXPECT_EQ(r.feff_runs, 0);
}

TEST_F(RefineLimitsTest, AResultIsNotAppliedOverAModelEditedWhileItRan) {
  RefineResult r = refine_fit(job(g_refine.params, 0.05, 1), nullptr, nullptr, nullptr);
  ASSERT_TRUE(r.ok) << r.reason;
  ASSERT_FALSE(r.atoms.empty());
  // An atom the fit moves was dragged meanwhile.
  Vec3f &moved = g_model.atoms.items[r.atoms[0]].pos;
  Vec3f was = moved;
  moved.x += 0.5f;
  EditOutcome out{};
  std::string why;
  EXPECT_EQ(refine_apply(r, &out, &why), 0);
  EXPECT_EQ(why, "Refine: not applied, the model changed while it ran");
  EXPECT_EQ(undo_count(), 0);
  // As it was, the result applies as one step.
  moved = was;
  EXPECT_EQ(refine_apply(r, &out, &why), 1);
  EXPECT_EQ(undo_count(), 1);
}
