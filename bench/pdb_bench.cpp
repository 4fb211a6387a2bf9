// Reading big PDB files: the 50k-atom CHARMM/NAMD system and the 165k-atom
// ribosome, each into an empty model; the second benchmark also composes
// the FEFF input text, as "velmora -save" does.
#include <benchmark/benchmark.h>

#include <string>

#include "files/inp.h"
#include "files/document.h"
#include "files/pdb.h"
#include "model/elements.h"
#include "model/model.h"
#include "shell/column_drag.h"
#include "shell/page_view.h"
#include "text/font_metrics.h"
#include "text/page.h"
#include "text/status.h"

namespace {

// Joins the VELMORA_FIXTURES directory with the pdb subfolder, e.g. fixture("a.pdb") gives
// "<fixtures>/pdb/a.pdb".
std::string fixture(const char *name) { return std::string(VELMORA_FIXTURES) + "/pdb/" + name; }

// The element table is loaded once, outside the timing, and each iteration resets the model, so
// every read starts empty rather than adding to the atoms of the previous read.
void read_file(benchmark::State &state, const char *name) {
  elements_load();
  std::string path = fixture(name);
  for (auto _ : state) {
    model_reset();
    if (!pdb_read(path.c_str(), PdbReadOptions{true}, g_document).ok) state.SkipWithError("cannot open the fixture");
    benchmark::DoNotOptimize(g_model.atoms.count);
  }
  // The counters come from the model the last iteration left behind.
  state.counters["atoms"] = g_model.atoms.count;
  state.counters["bonds"] = g_model.bonds.count;
}

void BM_PdbRead_CharmmNamd50k(benchmark::State &state) { read_file(state, "1tw7_charmmgui_namd_50k.pdb"); }
void BM_PdbRead_Ribosome165k(benchmark::State &state) { read_file(state, "DERIVED_6zu5_ribosome_gemmi.pdb"); }

void BM_PdbReadAndCompose_Ribosome165k(benchmark::State &state) {
  elements_load();
  std::string path = fixture("DERIVED_6zu5_ribosome_gemmi.pdb");
  for (auto _ : state) {
    model_reset();
    // The input page is freed each time, so inp_compose writes into an empty page rather than
    // after the previous iteration's text. The read's result is not checked here.
    page_free(kInpPage);
    pdb_read(path.c_str(), PdbReadOptions{true}, g_document);
    inp_compose();
  }
}

} // namespace

// Five repetitions of each case, with only their aggregates reported.
BENCHMARK(BM_PdbRead_CharmmNamd50k)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PdbRead_Ribosome165k)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
BENCHMARK(BM_PdbReadAndCompose_Ribosome165k)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);
