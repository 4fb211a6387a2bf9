// FEFF input: reading and composing the largest FEFF input among the
// fixtures, and composing the text of a protein-sized model.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>

#include "files/document.h"
#include "files/inp.h"
#include "model/elements.h"
#include "model/model.h"
#include "shell/column_drag.h"
#include "shell/page_view.h"
#include "text/font_metrics.h"
#include "text/page.h"
#include "text/status.h"

namespace {

const std::string kLargest = std::string(VELMORA_FIXTURES) + "/feffinp/feff85_legacy_example_531atoms.inp";

void BM_ReadAndComposeLargestFixture(benchmark::State &state) {
  elements_load();
  for (auto _ : state) {
    model_reset();
    g_inp_header = InpHeader{};
    page_free(kInpPage);
    if (!inp_read(kLargest.c_str(), g_document).ok) state.SkipWithError("fixture missing");
    inp_compose();
    benchmark::DoNotOptimize(page_line_count(kInpPage));
  }
}
BENCHMARK(BM_ReadAndComposeLargestFixture)->Unit(benchmark::kMillisecond);

// 100,000 atoms over 4 potentials, 10,000 groups of 10 consecutive atoms
// (a few of them split by another group's atom) and 100,000 bonds.
void build_model(int atoms, int groups) {
  model_reset();
  g_inp_header = InpHeader{};
  inp_header_fill_default(&g_inp_header, "synthetic.pdb");
  potential_add(30, "Zn", 1);
  potential_add(6, nullptr, 0);
  potential_add(7, nullptr, 0);
  potential_add(8, nullptr, 0);
  for (int g = 0; g < groups; g++) group_add(nullptr);
  int per_group = atoms / groups;
  for (int i = 0; i < atoms; i++) {
    int group = 1 + i / per_group;
    if (i % 997 == 5) group = 1 + (group % groups); // breaks a run now and then
    atom_add(1 + i % 4, (i % 50) * 1.5, (i / 50 % 50) * 1.5, (i / 2500) * 1.5, 0, "C", group);
  }
  for (int i = 1; i < atoms; i++) bond_add(i - 1, i);
  model_renumber_all();
  model_renumber_visible();
}

void BM_ComposeSyntheticModel(benchmark::State &state) {
  elements_load();
  build_model((int)state.range(0), (int)state.range(0) / 10);
  for (auto _ : state) {
    page_free(kInpPage);
    inp_compose();
    benchmark::DoNotOptimize(page_line_count(kInpPage));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ComposeSyntheticModel)->Arg(100000)->Unit(benchmark::kMillisecond);

// Reading back the saved input of the synthetic model (what opening a FEFF
// input made from a large protein costs).
void BM_ReadSyntheticModelFile(benchmark::State &state) {
  elements_load();
  build_model((int)state.range(0), (int)state.range(0) / 10);
  page_free(kInpPage);
  inp_compose();
  char path[] = "/tmp/bench_inp_XXXXXX";
  int fd = mkstemp(path);
  if (fd < 0 || !page_save(kInpPage, path)) {
    state.SkipWithError("cannot write the scratch file");
    return;
  }
  close(fd);
  for (auto _ : state) {
    model_reset();
    inp_read(path, g_document);
    benchmark::DoNotOptimize(g_model.atoms.count);
  }
  unlink(path);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ReadSyntheticModelFile)->Arg(100000)->Unit(benchmark::kMillisecond);

// A hand-made file whose 20,000 group lines each name the whole cluster of
// 100,000 atoms: the atoms are assigned once, not once per line.
void BM_ReadOverlappingGroupLines(benchmark::State &state) {
  elements_load();
  char path[] = "/tmp/bench_inp_XXXXXX";
  int fd = mkstemp(path);
  FILE *f = fd < 0 ? nullptr : fdopen(fd, "w");
  if (!f) {
    state.SkipWithError("cannot write the scratch file");
    return;
  }
  int atoms = (int)state.range(0);
  fputs("POTENTIALS\n0 30 Zn\n1 8 O\nATOMS\n", f);
  for (int i = 0; i < atoms; i++) fprintf(f, "%.2f 0 0 1 O\n", i * 0.01);
  fputs("**GROUPS\n", f);
  for (int k = 0; k < 20000; k++) fprintf(f, "** 0 %d g%d\n", atoms - 1, k % 50);
  fclose(f);
  for (auto _ : state) {
    model_reset();
    inp_read(path, g_document);
    benchmark::DoNotOptimize(g_model.atoms.count);
  }
  unlink(path);
}
BENCHMARK(BM_ReadOverlappingGroupLines)->Arg(100000)->Unit(benchmark::kMillisecond);

// A file that repeats its central potential line 200,000 times: each line
// makes a new central potential, and the earlier ones give up the role.
void BM_ReadRepeatedCentralPotential(benchmark::State &state) {
  elements_load();
  char path[] = "/tmp/bench_inp_XXXXXX";
  int fd = mkstemp(path);
  FILE *f = fd < 0 ? nullptr : fdopen(fd, "w");
  if (!f) {
    state.SkipWithError("cannot write the scratch file");
    return;
  }
  fputs("POTENTIALS\n", f);
  for (int k = 0; k < (int)state.range(0); k++) fputs("0 30 Zn\n", f);
  fputs("ATOMS\n0 0 0 0\n", f);
  fclose(f);
  for (auto _ : state) {
    model_reset();
    inp_read(path, g_document);
    benchmark::DoNotOptimize(g_model.potentials.count);
  }
  unlink(path);
}
BENCHMARK(BM_ReadRepeatedCentralPotential)->Arg(200000)->Unit(benchmark::kMillisecond);

} // namespace
