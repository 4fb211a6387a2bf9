// Splitting a loop over a large table across the machine's cores.
#pragma once

#include <algorithm>
#include <thread>
#include <vector>

// Runs work(first, last) over [0, count) in contiguous pieces, one per
// thread, on up to as many threads as the machine has cores; pieces are at
// least min_piece long, so small tables stay on the calling thread. work
// must only read shared data and write its own piece.
template <typename Work> void parallel_ranges(int count, int min_piece, Work work) {
  if (count <= 0) return;
  int cores = (int)std::thread::hardware_concurrency();
  int threads = std::max(1, std::min({cores, 16, count / std::max(1, min_piece)}));
  if (threads <= 1) {
    work(0, count);
    return;
  }
  std::vector<std::thread> helpers;
  helpers.reserve((size_t)threads - 1);
  int piece = (count + threads - 1) / threads;
  for (int t = 1; t < threads; t++) {
    int first = t * piece, last = std::min(count, first + piece);
    if (first < last) helpers.emplace_back([=, &work] { work(first, last); });
  }
  work(0, std::min(count, piece));
  for (std::thread &h : helpers) h.join();
}
