// Spatial cell grid (see cell_grid.h).
#include "model/cell_grid.h"

#include <algorithm>
#include <cmath>

#include "model/model.h"

namespace {

int64_t axis_cell(const CellGrid &g, int axis, double v) {
  double c = std::floor((v - g.origin[axis]) * g.inv_cell);
  if (!(c >= 0)) return 0;
  if (c >= (double)kAxisMax) return kAxisMax;
  return (int64_t)c;
}

uint64_t pack_key(int64_t x, int64_t y, int64_t z) {
  return ((uint64_t)x << (2 * kAxisBits)) | ((uint64_t)y << kAxisBits) | (uint64_t)z;
}

// Fibonacci hashing: the top bits of the product depend on every bit of
// the key, so cells that differ only in x spread over the table too.
uint64_t hash_slot(const CellGrid &g, uint64_t key) { return (key * 0x9E3779B97F4A7C15ull) >> g.hash_shift; }

int grid_find_run(const CellGrid &g, uint64_t key) {
  uint64_t s = hash_slot(g, key);
  while (g.hash_key[s]) {
    if (g.hash_key[s] == key + 1) return g.hash_run[s];
    s = (s + 1) & g.hash_mask;
  }
  return -1;
}

} // namespace

bool finite3(const Vec3f &p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

uint64_t cell_key(const CellGrid &g, const Vec3f &p) {
  return pack_key(axis_cell(g, 0, p.x), axis_cell(g, 1, p.y), axis_cell(g, 2, p.z));
}

// Builds the grid over the atoms in `ids` of m (finite positions only, given
// in ascending order). `cell` must be positive.
void grid_build(CellGrid &g, const ModelTables &m, const std::vector<int> &ids, double cell) {
  const Atom *atoms = m.atoms.items;
  double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
  for (size_t k = 0; k < ids.size(); k++) {
    const Vec3f &p = atoms[ids[k]].pos;
    double v[3] = {p.x, p.y, p.z};
    for (int a = 0; a < 3; a++) {
      if (k == 0 || v[a] < lo[a]) lo[a] = v[a];
      if (k == 0 || v[a] > hi[a]) hi[a] = v[a];
    }
  }
  for (int a = 0; a < 3; a++) g.origin[a] = lo[a];
  g.inv_cell = 1.0 / cell;
  for (int a = 0; a < 3; a++) g.dims[a] = axis_cell(g, a, hi[a]) + 1;
  double cells = (double)g.dims[0] * (double)g.dims[1] * (double)g.dims[2];
  g.dense = cells <= 8.0 * (double)ids.size() + 4096.0;
  size_t n = ids.size();
  std::vector<uint64_t> keys(n);
  for (size_t k = 0; k < n; k++) keys[k] = cell_key(g, atoms[ids[k]].pos);
  g.members.resize(n);
  if (g.dense) {
    // Counting sort by cell number; ids arrive ascending and stay so.
    std::vector<int> number(n);
    g.cell_start.assign((size_t)cells + 1, 0);
    for (size_t k = 0; k < n; k++) {
      int64_t x = (int64_t)(keys[k] >> (2 * kAxisBits)), y = (int64_t)((keys[k] >> kAxisBits) & kAxisMax),
              z = (int64_t)(keys[k] & kAxisMax);
      number[k] = (int)((x * g.dims[1] + y) * g.dims[2] + z);
      g.cell_start[number[k] + 1]++;
    }
    for (size_t c = 1; c < g.cell_start.size(); c++) g.cell_start[c] += g.cell_start[c - 1];
    std::vector<int> fill(g.cell_start.begin(), g.cell_start.end() - 1);
    for (size_t k = 0; k < n; k++) {
      int at = fill[number[k]]++;
      g.members[at] = ids[k];
    }
    return;
  }
  std::vector<std::pair<uint64_t, int>> keyed(n);
  for (size_t k = 0; k < n; k++) keyed[k] = {keys[k], ids[k]};
  std::sort(keyed.begin(), keyed.end());
  g.run_start.clear();
  std::vector<uint64_t> run_key;
  for (size_t k = 0; k < n; k++) {
    if (k == 0 || keyed[k].first != keyed[k - 1].first) {
      g.run_start.push_back((int)k);
      run_key.push_back(keyed[k].first);
    }
    g.members[k] = keyed[k].second;
  }
  g.run_start.push_back((int)n);
  size_t size = 16;
  int bits = 4;
  while (size < 2 * run_key.size()) size *= 2, bits++;
  g.hash_mask = size - 1;
  g.hash_shift = 64 - bits;
  g.hash_key.assign(size, 0);
  g.hash_run.assign(size, -1);
  for (size_t r = 0; r < run_key.size(); r++) {
    uint64_t s = hash_slot(g, run_key[r]);
    while (g.hash_key[s]) s = (s + 1) & g.hash_mask;
    g.hash_key[s] = run_key[r] + 1;
    g.hash_run[s] = (int)r;
  }
}

// The members of the cell at `key` and of its 26 neighbours, as spans of
// the member list; returns their number (at most 27).
int grid_neighbours(const CellGrid &g, uint64_t key, Span spans[27]) {
  int64_t x = (int64_t)(key >> (2 * kAxisBits)), y = (int64_t)((key >> kAxisBits) & kAxisMax),
          z = (int64_t)(key & kAxisMax);
  int n = 0;
  if (g.dense) {
    // The three cells along z are adjacent in the array: one span each.
    int64_t z0 = std::max<int64_t>(z - 1, 0), z1 = std::min<int64_t>(z + 1, g.dims[2] - 1);
    if (z0 > z1) return 0;
    for (int64_t a = x - 1; a <= x + 1; a++) {
      if (a < 0 || a >= g.dims[0]) continue;
      for (int64_t b = y - 1; b <= y + 1; b++) {
        if (b < 0 || b >= g.dims[1]) continue;
        int64_t base = (a * g.dims[1] + b) * g.dims[2];
        Span s = {g.cell_start[base + z0], g.cell_start[base + z1 + 1]};
        if (s.begin < s.end) spans[n++] = s;
      }
    }
    return n;
  }
  for (int64_t a = x - 1; a <= x + 1; a++)
    for (int64_t b = y - 1; b <= y + 1; b++)
      for (int64_t c = z - 1; c <= z + 1; c++) {
        if (a < 0 || b < 0 || c < 0 || a > kAxisMax || b > kAxisMax || c > kAxisMax) continue;
        int r = grid_find_run(g, pack_key(a, b, c));
        if (r >= 0) spans[n++] = {g.run_start[r], g.run_start[r + 1]};
      }
  return n;
}

// Cell width for a search distance: a hair wider than the distance, so that
// rounding in the cell arithmetic can never put two points that are within
// the distance two cells apart.
double cell_for(double distance) { return std::max(distance, 1e-3) * (1.0 + 1e-9); }
