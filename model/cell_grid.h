// Spatial cell grid over atom positions: finds every pair of atoms within a
// distance in time linear in the number of atoms.
//
// Points are binned into cubic cells at least as wide as the largest
// distance of interest, so that any two points within that distance lie in
// the same or in neighbouring cells. A compact model gets a dense array of
// cells; a sparse one (far outliers, long thin chains) gets only its occupied
// cells, found through a hash of their coordinates, so that memory stays
// linear in the number of points. Coordinates are clamped to 21 bits per
// axis; clamping never separates two neighbours, it only merges far cells.
#pragma once

#include <cstdint>
#include <vector>

#include "model/vecmath.h"

struct ModelTables;

constexpr int kAxisBits = 21;
constexpr int64_t kAxisMax = (int64_t(1) << kAxisBits) - 1;

struct CellGrid {
  double origin[3];
  double inv_cell;
  int64_t dims[3];                // cells per axis (dense layout)
  bool dense = false;
  std::vector<int> members;       // point ids grouped by cell, ascending within a cell
  // Dense: cell (x, y, z) = (x dims[1] + y) dims[2] + z holds
  // members[cell_start[c] .. cell_start[c + 1]).
  std::vector<int> cell_start;
  // Sparse: occupied cell r holds members[run_start[r] .. run_start[r + 1]).
  std::vector<int> run_start;
  std::vector<uint64_t> hash_key; // key + 1, 0 = empty slot
  std::vector<int> hash_run;
  uint64_t hash_mask = 0;
  int hash_shift = 60;
};

struct Span {
  int begin, end;
};

// Position is finite on all three axes.
bool finite3(const Vec3f &p);
// The cell key of a position.
uint64_t cell_key(const CellGrid &g, const Vec3f &p);
// Builds the grid over the atoms in `ids` of m (finite positions only,
// given in ascending order). `cell` must be positive.
void grid_build(CellGrid &g, const ModelTables &m, const std::vector<int> &ids, double cell);
// The members of the cell at `key` and of its 26 neighbours, as spans of
// the member list; returns their number (at most 27).
int grid_neighbours(const CellGrid &g, uint64_t key, Span spans[27]);
// Cell width for a search distance: a hair wider than the distance, so that
// rounding in the cell arithmetic can never put two points that are within
// the distance two cells apart.
double cell_for(double distance);
