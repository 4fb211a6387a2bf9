// Runs that take an earlier run's potentials and phase shifts: the input
// they get, the folder they are prepared in, and chi from real feff8l
// against a full run of the same moved geometry.
#include "process/feff_reuse.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

TEST(FeffReuse, InputSkipsPotentialsAndPhases) {
  const std::pair<const char *, const char *> cases[] = {
      {"TITLE a\nCONTROL 1 1 1 1\nATOMS\nEND\n", "TITLE a\nCONTROL 0 0 1 1 1 1\nATOMS\nEND\n"},
      {" control 1 1 1 1 1 1 * all\nATOMS\n", "CONTROL 0 0 1 1 1 1\nATOMS\n"},
      // No card: one at the top; cards after END are not FEFF's.
      {"TITLE b\nATOMS\nEND\nCONTROL 1 1\n", "CONTROL 0 0 1 1 1 1\nTITLE b\nATOMS\nEND\nCONTROL 1 1\n"},
      // A word that begins with CONTROL is not the card.
      {"CONTROLS 1\n", "CONTROL 0 0 1 1 1 1\nCONTROLS 1\n"},
  };
  for (const auto &[input, expected] : cases) EXPECT_EQ(feff_reuse_input(input), expected) << input;
}

TEST(FeffReuse, BaseWithoutItsFilesIsRefused) {
  std::string dir = scratch_dir();
  std::filesystem::create_directories(dir + "/base");
  write_file_text(dir + "/base/pot.pad", "x");
  write_file_text(dir + "/base/xsect.json", "x");
  std::string reason;
  EXPECT_FALSE(feff_reuse_prepare(dir + "/base", dir + "/moved", "ATOMS\n", &reason));
  EXPECT_EQ(reason, "the base run has no phase.pad");
}

// k and chi(k) of a chi.dat.
std::vector<std::pair<double, double>> read_chi(const std::string &path) {
  std::vector<std::pair<double, double>> rows;
  std::istringstream in(read_file_text(path));
  std::string line;
  while (std::getline(in, line)) {
    double k, chi;
    if (line.empty() || line[0] == '#') continue;
    if (sscanf(line.c_str(), "%lf %lf", &k, &chi) == 2) rows.push_back({k, chi});
  }
  return rows;
}

// Largest |k^2 (a - b)| over k 3-12, relative to the largest |k^2 a|.
double chi_difference(const std::string &a_path, const std::string &b_path) {
  auto a = read_chi(a_path), b = read_chi(b_path);
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a.size(), b.size());
  double most = 0, largest = 0;
  for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
    double k = a[i].first;
    if (k < 3 || k > 12) continue;
    EXPECT_DOUBLE_EQ(k, b[i].first);
    most = std::max(most, std::fabs(a[i].second - b[i].second) * k * k);
    largest = std::max(largest, std::fabs(a[i].second) * k * k);
  }
  return largest > 0 ? most / largest : 1;
}

void run_feff(const std::string &folder) {
  std::string command = "cd '" + folder + "' && feff8l > out.txt 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << "feff8l must be installed (Debian feff85exafs)";
}

// The first imidazole nitrogen moved 0.05 A away from the zinc atom.
std::string moved_input(const std::string &input) {
  const std::string atom = "   1.15470    1.15470    1.15470     1 NE2";
  size_t at = input.find(atom);
  EXPECT_NE(at, std::string::npos);
  double v = 1.15470 + kFeffReuseMaxMove / std::sqrt(3.0);
  char moved[64];
  snprintf(moved, sizeof moved, "   %.5f    %.5f    %.5f     1 NE2", v, v, v);
  return input.substr(0, at) + moved + input.substr(at + atom.size());
}

TEST(FeffReuse, ReusedRunAgreesWithAFullRunWithinTheTolerance) {
  std::string dir = scratch_dir();
  std::string input = read_file_text(std::string(VELMORA_SOURCE_DIR) + "/examples/zn_imidazole.inp");
  std::string moved = moved_input(input);
  for (const char *name : {"/base", "/full"}) std::filesystem::create_directories(dir + name);
  write_file_text(dir + "/base/feff.inp", input);
  write_file_text(dir + "/full/feff.inp", moved);
  std::thread full([&] { run_feff(dir + "/full"); });
  run_feff(dir + "/base");
  full.join();
  std::string reason;
  ASSERT_TRUE(feff_reuse_prepare(dir + "/base", dir + "/reused", moved, &reason)) << reason;
  run_feff(dir + "/reused");

  // The potentials were taken, not computed: the reused run's are the base
  // run's, where the full run of the moved geometry made others.
  EXPECT_EQ(read_file_text(dir + "/reused/pot.pad"), read_file_text(dir + "/base/pot.pad"));
  EXPECT_NE(read_file_text(dir + "/full/pot.pad"), read_file_text(dir + "/base/pot.pad"));
  double reuse_error = chi_difference(dir + "/full/chi.dat", dir + "/reused/chi.dat");
  double move_effect = chi_difference(dir + "/full/chi.dat", dir + "/base/chi.dat");
  EXPECT_LE(reuse_error, kFeffReuseTolerance);
  // ... and the reused run follows the move: it is nearer the full run of
  // the moved geometry than the base run is.
  EXPECT_LT(reuse_error, move_effect);
  printf("reused vs full %.4f, moved vs base %.4f\n", reuse_error, move_effect);
}

} // namespace
