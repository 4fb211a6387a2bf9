// Structure files beyond PDB: the 165k-atom ribosome read as gzipped mmCIF
// (beside the same entry read as PDB, plain and gzipped), and crystal
// clusters of 10 Angstrom cut around a site of a large cell, and the cell
// of 500 sites under 192 operators.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <unistd.h>

#include "files/crystal.h"
#include "files/document.h"
#include "files/mmcif.h"
#include "files/pdb.h"
#include "model/elements.h"
#include "model/model.h"

namespace {

std::string fixture(const char *name) { return std::string(VELMORA_FIXTURES) + "/" + name; }

void BM_MmcifRead_Ribosome165k_gz(benchmark::State &state) {
  elements_load();
  std::string path = fixture("gz/6zu5.cif.gz");
  Document doc;
  for (auto _ : state) {
    model_reset(doc.model);
    FileResult read = mmcif_read(path.c_str(), MmcifReadOptions{}, doc);
    if (!read.ok) state.SkipWithError(read.reason.c_str());
    benchmark::DoNotOptimize(doc.model.atoms.count);
  }
  state.counters["atoms"] = doc.model.atoms.count;
  model_reset(doc.model);
}

void BM_PdbRead_Ribosome165k_gz(benchmark::State &state) {
  elements_load();
  // The PDB fixture compressed once, as the archives serve it.
  std::string path = "/tmp/velmora_bench_6zu5.pdb.gz";
  std::string command = "gzip -c '" + fixture("pdb/DERIVED_6zu5_ribosome_gemmi.pdb") + "' > " + path;
  if (access(path.c_str(), R_OK) != 0 && system(command.c_str()) != 0) state.SkipWithError("cannot compress");
  for (auto _ : state) {
    model_reset();
    pdb_read(path.c_str(), PdbReadOptions{true}, g_document);
    benchmark::DoNotOptimize(g_model.atoms.count);
  }
  state.counters["atoms"] = g_model.atoms.count;
}

// The molecular crystal with the largest cell of the fixtures (98 sites).
void BM_CrystalCluster10A(benchmark::State &state) {
  elements_load();
  CrystalData data;
  FileResult parsed = crystal_parse(fixture("cif/tBu3CpRu2H4.cif").c_str(), data);
  if (!parsed.ok) state.SkipWithError(parsed.reason.c_str());
  CrystalCluster cluster;
  for (auto _ : state) {
    crystal_cluster(data, 0, 10.0, &cluster);
    benchmark::DoNotOptimize(cluster.atoms.size());
  }
  state.counters["atoms"] = (double)cluster.atoms.size();
}

void BM_CrystalRead10A_Magnetite(benchmark::State &state) {
  elements_load();
  std::string path = fixture("cif/Ti-magnetite_AMCSD-4820.cif");
  Document doc;
  for (auto _ : state) {
    model_reset(doc.model);
    FileResult read = crystal_read(path.c_str(), CrystalReadOptions{"FeM", 10.0, false}, doc);
    if (!read.ok) state.SkipWithError(read.reason.c_str());
  }
  state.counters["atoms"] = doc.model.atoms.count;
  model_reset(doc.model);
}

// 500 sites in general positions under the 192 operators of a cubic group
// (copper's list): 96,000 images merged into the cell, then a 6 A cluster.
void BM_CrystalCluster500Sites192Operators6A(benchmark::State &state) {
  elements_load();
  CrystalData copper;
  FileResult parsed = crystal_parse(fixture("cif/Cu_AMCSD-0011145.cif").c_str(), copper);
  if (!parsed.ok) state.SkipWithError(parsed.reason.c_str());
  CrystalData data;
  const double a = 40.0;
  for (int i = 0; i < 6; i++) data.cell[i] = i < 3 ? a : 90.0;
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      data.orth[i][j] = i == j ? a : 0.0;
      data.frac[i][j] = i == j ? 1.0 / a : 0.0;
    }
  data.operators = copper.operators;
  unsigned seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return (double)(seed >> 8 & 0xffff) / 65536.0;
  };
  for (int s = 0; s < 500; s++) {
    CrystalSite site{"C" + std::to_string(s + 1), 1, 6, 1.0, {next(), next(), next()}};
    data.sites.push_back(site);
  }
  CrystalCluster cluster;
  for (auto _ : state) {
    crystal_cluster(data, 0, 6.0, &cluster);
    benchmark::DoNotOptimize(cluster.atoms.size());
  }
  state.counters["cell_atoms"] = cluster.cell_atoms;
  state.counters["atoms"] = (double)cluster.atoms.size();
}

} // namespace

BENCHMARK(BM_MmcifRead_Ribosome165k_gz)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PdbRead_Ribosome165k_gz)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_CrystalCluster10A)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrystalRead10A_Magnetite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CrystalCluster500Sites192Operators6A)->Unit(benchmark::kMillisecond);
