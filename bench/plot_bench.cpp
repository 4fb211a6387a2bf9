// The plot window's recomputation on a k-weight change: both groups
// re-weighted and transformed, the residual and the R-factors in k and R,
// on a real FEFF chi.dat against real measured data, for both transform
// kinds (the FFTW plan is made once, on the first transform).
#include <benchmark/benchmark.h>

#include <string>

#include "plot/canvas.h"
#include "plot/exafs.h"
#include "plot/plot_window.h"
#include "plot/transform.h"

namespace {

void load_pair(TransformKind kind) {
  exafs_reset();
  transform_set_kind(kind);
  std::string chi = std::string(VELMORA_FIXTURES) + "/chi/";
  exafs_load((chi + "feff85_Copper_withSCF_chi.dat").c_str(), kRawFit, 1, 2, 0);
  exafs_load((chi + "ifeffit_cu.chi").c_str(), kRawData, 1, 2, 0);
  residual_compute();
}

void kweight_change(benchmark::State &state, TransformKind kind) {
  load_pair(kind);
  int w = 0;
  double sum = 0;
  for (auto _ : state) {
    w = (w + 1) % 6;
    kweight_set(w);
    sum += rfactor(0, -1e30, 1e30) + rfactor(1, 0.0, 6.0);
  }
  benchmark::DoNotOptimize(sum);
}

} // namespace

static void BM_KweightChangePlain(benchmark::State &state) { kweight_change(state, TRANSFORM_PLAIN); }
BENCHMARK(BM_KweightChangePlain)->Unit(benchmark::kMicrosecond);

static void BM_KweightChangeWindowed(benchmark::State &state) {
  kweight_change(state, TRANSFORM_WINDOWED);
}
BENCHMARK(BM_KweightChangeWindowed)->Unit(benchmark::kMicrosecond);

// What one redraw of the plot window computes before GL: both panels with
// fit, data and residual, axes, ticks and labels, through a painter that
// only counts (the GL calls themselves are the window's).
static void BM_PlotPaintLayout(benchmark::State &state) {
  load_pair(TRANSFORM_PLAIN);
  static PlotState plot; // its kept fits are large for the stack
  plot_state_reset(plot);
  plot_projection(600, 240);
  plot_set_data_mode(plot, DATA_FIT_RESIDUAL);
  plot_scale(plot, SCALE_PANELS_BOTH, SCALE_AXES_BOTH, kScaleShownGroups);
  long segments = 0;
  PlotPainter counter{&segments,
                      [](void *, const float *) {},
                      [](void *, const float *) {},
                      [](void *, const char *) {},
                      [](void *) {},
                      [](void *c, double, double, double, double) { ++*static_cast<long *>(c); },
                      [](void *, double, double, const char *) {},
                      [](void *, const char *, const float *, const float *, int, double) {}};
  for (auto _ : state) plot_paint(plot, counter);
  benchmark::DoNotOptimize(segments);
}
BENCHMARK(BM_PlotPaintLayout)->Unit(benchmark::kMicrosecond);
