// Bond detection and restriction on protein-sized models: random atoms at
// protein density (0.1 atoms per cubic Angstrom, H/C/N/O/S mix), and real
// structures from the PDB fixtures read with a crude column parser.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "model/model.h"

namespace {

// Potential index per element of the mix; the carbon potential (about a
// third of all atoms) is the one mostly restricted to.
struct Mix {
  int h, c, n, o, s;
};

Mix add_potentials() {
  Mix m;
  m.h = potential_add(1, nullptr, 0);
  m.c = potential_add(6, nullptr, 0);
  m.n = potential_add(7, nullptr, 0);
  m.o = potential_add(8, nullptr, 0);
  m.s = potential_add(16, nullptr, 0);
  return m;
}

Mix random_model(int atoms) {
  model_reset();
  elements_load();
  Mix m = add_potentials();
  double side = std::cbrt(atoms / 0.1);
  std::mt19937 rng(2024);
  std::uniform_real_distribution<double> u(0, side);
  for (int i = 0; i < atoms; i++) {
    int r = (int)(rng() % 100);
    int p = r < 48 ? m.h : r < 80 ? m.c : r < 89 ? m.n : r < 99 ? m.o : m.s;
    atom_add(p, u(rng), u(rng), u(rng), i, "A", 0);
  }
  model_renumber_all();
  return m;
}

// ATOM/HETATM records: x, y, z in columns 31-54, the element from columns
// 77-78 or else the first letter of the atom name.
int pdb_model(const char *relative) {
  model_reset();
  elements_load();
  Mix m = add_potentials();
  std::string path = std::string(VELMORA_FIXTURES) + "/" + relative;
  FILE *f = std::fopen(path.c_str(), "r");
  if (!f) return -1;
  char line[256];
  while (std::fgets(line, sizeof line, f)) {
    if (std::strncmp(line, "ATOM  ", 6) != 0 && std::strncmp(line, "HETATM", 6) != 0) continue;
    if (std::strlen(line) < 54) continue;
    char num[9];
    double xyz[3];
    for (int k = 0; k < 3; k++) {
      std::memcpy(num, line + 30 + 8 * k, 8);
      num[8] = '\0';
      xyz[k] = std::atof(num);
    }
    char e = std::strlen(line) >= 78 && line[77] != ' ' ? line[77] : line[12] == ' ' ? line[13] : line[12];
    int p = e == 'H' ? m.h : e == 'N' ? m.n : e == 'O' ? m.o : e == 'S' ? m.s : m.c;
    atom_add(p, xyz[0], xyz[1], xyz[2], 0, "A", 0);
  }
  std::fclose(f);
  model_renumber_all();
  return m.c;
}

void run_check_bonds(benchmark::State &state) {
  int added = 0;
  for (auto _ : state) {
    g_model.bonds.count = 0; // start from a model without bonds each time
    added = model_check_bonds();
    benchmark::DoNotOptimize(added);
  }
  state.counters["atoms"] = g_model.atoms.count;
  state.counters["bonds"] = added;
}

void run_restrict(benchmark::State &state, int potential) {
  int centres = 0;
  for (int i = 0; i < g_model.atoms.count; i++) centres += g_model.atoms.items[i].potential == potential;
  for (auto _ : state) {
    model_restrict_to_potential(potential, 5.0);
    benchmark::ClobberMemory();
  }
  int visible = 0;
  for (int i = 0; i < g_model.atoms.count; i++) visible += g_model.atoms.items[i].hidden == 0;
  state.counters["atoms"] = g_model.atoms.count;
  state.counters["centres"] = centres;
  state.counters["visible"] = visible;
}

void BM_CheckBondsRandom(benchmark::State &state) {
  random_model((int)state.range(0));
  run_check_bonds(state);
}
BENCHMARK(BM_CheckBondsRandom)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RestrictToPotentialRandom(benchmark::State &state) {
  Mix m = random_model((int)state.range(0));
  run_restrict(state, m.c);
}
BENCHMARK(BM_RestrictToPotentialRandom)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Few centres (the sulfur potential, 1 % of the atoms): most atoms end up
// restricted after searching their neighbourhood in vain.
void BM_RestrictToRarePotentialRandom(benchmark::State &state) {
  Mix m = random_model((int)state.range(0));
  run_restrict(state, m.s);
}
BENCHMARK(BM_RestrictToRarePotentialRandom)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_CheckBondsPdb(benchmark::State &state, const char *file) {
  if (pdb_model(file) < 0) {
    state.SkipWithError("fixture missing");
    return;
  }
  run_check_bonds(state);
}
BENCHMARK_CAPTURE(BM_CheckBondsPdb, solvated_50k, "pdb/1tw7_charmmgui_namd_50k.pdb")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CheckBondsPdb, ribosome_165k, "pdb/DERIVED_6zu5_ribosome_gemmi.pdb")->Unit(benchmark::kMillisecond);

void BM_RestrictToPotentialPdb(benchmark::State &state, const char *file) {
  int c = pdb_model(file);
  if (c < 0) {
    state.SkipWithError("fixture missing");
    return;
  }
  run_restrict(state, c);
}
BENCHMARK_CAPTURE(BM_RestrictToPotentialPdb, ribosome_165k, "pdb/DERIVED_6zu5_ribosome_gemmi.pdb")->Unit(benchmark::kMillisecond);

void BM_RenumberVisible(benchmark::State &state) {
  random_model((int)state.range(0));
  model_check_bonds();
  for (auto _ : state) {
    model_renumber_visible();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RenumberVisible)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace
