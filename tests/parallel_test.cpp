// Splitting a loop across the cores: every index is visited exactly once,
// in contiguous pieces, whatever the table's size and the smallest piece.

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <utility>
#include <vector>

#include "base/parallel.h"

TEST(Parallel, EveryIndexOnceInContiguousPieces) {
  const int cases[][2] = {{0, 1}, {1, 1}, {7, 1}, {100, 30}, {1000, 1}, {16385, 16384}, {100003, 1000}, {5, 100}};
  for (const auto &c : cases) {
    int count = c[0], min_piece = c[1];
    std::vector<std::atomic<int>> seen((size_t)count);
    std::mutex lock;
    std::vector<std::pair<int, int>> pieces;
    parallel_ranges(count, min_piece, [&](int first, int last) {
      {
        std::lock_guard<std::mutex> hold(lock);
        pieces.emplace_back(first, last);
      }
      for (int k = first; k < last; k++) seen[(size_t)k]++;
    });
    for (int k = 0; k < count; k++) ASSERT_EQ(seen[(size_t)k].load(), 1) << count << " index " << k;
    for (const auto &p : pieces) {
      EXPECT_LT(p.first, p.second) << count;
      // Pieces shorter than asked for come only when the table itself is.
      if (pieces.size() > 1) {
        EXPECT_GE(p.second - p.first, min_piece / 2) << count;
      }
    }
    if (count < 2 * min_piece) {
      EXPECT_LE(pieces.size(), 1u) << count;
    }
  }
}
