// Run folders that take the potentials and phase shifts of an earlier run.
#include "process/feff_reuse.h"

#include <cctype>
#include <fstream>
#include <filesystem>
#include <system_error>

namespace {

// Per the header, the zeros skip the potentials and the phase shifts, and the ones run the
// remaining stages.
constexpr const char kSkipControl[] = "CONTROL 0 0 1 1 1 1";

// The first word of a line, upper-cased.
std::string first_word(const std::string &line) {
  size_t begin = line.find_first_not_of(" \t");
  if (begin == std::string::npos) return "";
  size_t end = line.find_first_of(" \t\r\n", begin);
  std::string word = line.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
  // The cast keeps toupper defined for bytes above 127.
  for (char &c : word) c = char(toupper(static_cast<unsigned char>(c)));
  return word;
}

} // namespace

std::string feff_reuse_input(const std::string &input) {
  std::string out;
  bool replaced = false, ended = false;
  size_t at = 0;
  while (at < input.size()) {
    size_t end = input.find('\n', at);
    size_t next = end == std::string::npos ? input.size() : end + 1;
    // The slice keeps its newline, and a last line without one stays without, so unchanged lines
    // are copied byte for byte.
    std::string line = input.substr(at, next - at);
    std::string word = first_word(line);
    // END is checked first, so the END line itself is copied and any CONTROL card after it stays
    // as written.
    if (!ended && word == "END") ended = true;
    if (!ended && word == "CONTROL") {
      out += kSkipControl;
      out += '\n';
      replaced = true;
    } else {
      out += line;
    }
    at = next;
  }
  // Example: "TITLE x\nEND\n" becomes "CONTROL 0 0 1 1 1 1\nTITLE x\nEND\n".
  if (!replaced) out = std::string(kSkipControl) + "\n" + out;
  return out;
}

bool feff_reuse_prepare(const std::string &base, const std::string &folder, const std::string &input,
                        std::string *reason) {
  namespace fs = std::filesystem;
  auto fail = [&](const std::string &why) {
    if (reason) *reason = why;
    return false;
  };
  std::error_code error;
  fs::create_directories(folder, error);
  if (error) return fail("cannot make " + folder + ": " + error.message());
  // Copies, not links: the reused run must never be able to change the
  // base run's files.
  for (const char *name : kFeffReusedFiles) {
    fs::path from = fs::path(base) / name;
    // If the check itself errors, it also returns false, so the base is reported as lacking the
    // file.
    if (!fs::is_regular_file(from, error)) return fail("the base run has no " + std::string(name));
    // Overwriting lets the same folder be prepared again against a newer base.
    fs::copy_file(from, fs::path(folder) / name, fs::copy_options::overwrite_existing, error);
    if (error) return fail("cannot copy " + std::string(name) + ": " + error.message());
  }
  std::ofstream file(fs::path(folder) / "feff.inp", std::ios::binary | std::ios::trunc);
  file << feff_reuse_input(input);
  // Closing flushes the stream, so the following check also catches a failed flush.
  file.close();
  if (!file) return fail("cannot write feff.inp in " + folder);
  return true;
}
