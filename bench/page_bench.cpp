// Text pages at the size of a large protein's FEFF input (100,000 atom
// lines) and of a long FEFF run's output.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "shell/column_drag.h"
#include "shell/page_view.h"
#include "text/font_metrics.h"
#include "text/page.h"
#include "text/status.h"

namespace {

constexpr int kAtoms = 100000;

void fill_atom_lines(int p) {
  char line[80];
  page_free(p);
  page_set_data_defaults(p, 0, 0);
  page_add_line(p, "ATOMS");
  for (int i = 0; i < kAtoms; i++) {
    snprintf(line, sizeof line, "%10.5f %10.5f %10.5f %5d %-20s", i * 0.1, -i * 0.2, i * 0.3, i % 7, "CA");
    page_set_data_defaults(p, 1, i);
    page_add_line(p, line);
  }
}

} // namespace

// Composing page 1 of a large model.
static void BM_PageAddAtomLines(benchmark::State &state) {
  for (auto _ : state) fill_atom_lines(1);
  state.SetItemsProcessed(state.iterations() * kAtoms);
}
BENCHMARK(BM_PageAddAtomLines)->Unit(benchmark::kMillisecond);

// Rebuild the page, then look up the line of every atom in order, as
// listing the atoms of one big group does.
static void BM_PageFindEveryAtom(benchmark::State &state) {
  for (auto _ : state) {
    state.PauseTiming();
    fill_atom_lines(1);
    state.ResumeTiming();
    int line = 0;
    for (int i = 0; i < kAtoms; i++) line = page_find_line(1, line, 1, i);
    benchmark::DoNotOptimize(line);
  }
  state.SetItemsProcessed(state.iterations() * kAtoms);
}
BENCHMARK(BM_PageFindEveryAtom)->Unit(benchmark::kMillisecond);

// FEFF output streamed into page 2 in pipe-sized chunks, the view following
// the end.
static void BM_PageAppendOutput(benchmark::State &state) {
  std::string output;
  for (int i = 0; output.size() < 4u << 20; i++)
    output += "    phase shifts for unique potential " + std::to_string(i) + "\n";
  for (auto _ : state) {
    page_free(2);
    page_view_setup(2, 6, 8, 17, 1, 16, nullptr);
    page_view_set_height(2, 470);
    for (size_t at = 0; at < output.size(); at += 4096) {
      std::string chunk = output.substr(at, 4096);
      page_append_text(2, chunk.c_str());
    }
    benchmark::DoNotOptimize(page_line_count(2));
  }
  state.SetBytesProcessed(state.iterations() * (int64_t)output.size());
}
BENCHMARK(BM_PageAppendOutput)->Unit(benchmark::kMillisecond);
