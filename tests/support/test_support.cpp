/*
 * Gives tests the paths of fixture files, whole-file reads and writes in binary mode, and fresh
 * temporary folders made by mkdtemp. Each folder made is recorded in a static cleaner whose
 * destructor removes them all at program exit and ignores any error.
 */
#include "support/test_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

std::string fixture_path(const std::string &relative) {
  return std::string(VELMORA_FIXTURES) + "/" + relative;
}

namespace {
struct ScratchCleaner {
  std::vector<std::string> dirs;
  ~ScratchCleaner() {
    std::error_code ec;
    for (const auto &d : dirs) std::filesystem::remove_all(d, ec);
  }
};
ScratchCleaner cleaner;
} // namespace

std::string scratch_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "velmora_test_XXXXXX").string();
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  // When mkdtemp fails, the shared /tmp is returned and not recorded, so the cleaner never removes
  // it.
  if (!mkdtemp(buf.data())) return "/tmp";
  cleaner.dirs.emplace_back(buf.data());
  return buf.data();
}

std::string read_file_text(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_file_text(const std::string &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}
