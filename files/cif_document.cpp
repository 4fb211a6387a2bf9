// The CIF grammar (PEGTL, through gemmi) over the decompressed file text.
#include "files/cif_document.h"
#include "base/big_memory.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include <gemmi/cif.hpp>

#include "files/document.h"
#include "files/structure_file.h"

namespace {

namespace rules = gemmi::cif::rules;

// Loops with fewer values grow the usual way.
constexpr size_t kLongLoop = 1 << 16;

// Where the values of the loop being read begin (reading is single-threaded
// per document; each thread has its own).
thread_local const char *t_loop_start = nullptr;

// gemmi's actions, except that the value table of a long loop (an mmCIF
// file's atom sites: millions of values) grows to its expected size in one
// step instead of being copied at every doubling: the expected size comes
// from the bytes per value so far and the bytes left in the file.
template <typename Rule> struct ReadAction : gemmi::cif::Action<Rule> {};

template <> struct ReadAction<rules::loop_value> {
  template <typename Input> static void apply(const Input &in, gemmi::cif::Document &out) {
    std::vector<std::string> &values = out.items_->back().loop.values;
    if (values.empty()) t_loop_start = in.begin();
    if (values.size() == values.capacity() && values.size() >= kLongLoop) {
      size_t n = values.size();
      size_t read = (size_t)(in.begin() - t_loop_start);
      size_t left = (size_t)(in.input().end() - in.begin());
      size_t per_value = std::max<size_t>(2, read / n);
      // At least half again as many: an estimate that falls short must not
      // make the growth slow.
      values.reserve(n + std::max(n / 2, left / per_value + left / per_value / 16 + 16));
      memory_prefer_huge_pages((void *)values.data(), values.capacity() * sizeof(std::string));
    }
    values.emplace_back(in.string());
  }
};

// A loop that ended far short of its reservation gives the rest back.
template <> struct ReadAction<rules::loop> {
  template <typename Input> static void apply(const Input &in, gemmi::cif::Document &out) {
    gemmi::cif::Action<rules::loop>::apply(in, out);
    std::vector<std::string> &values = out.items_->back().loop.values;
    if (values.capacity() >= kLongLoop && values.capacity() > values.size() + values.size() / 2) values.shrink_to_fit();
  }
};

} // namespace

FileResult cif_document_read(const char *path, gemmi::cif::Document *doc) {
  std::string bytes;
  FileResult failed = structure_file_load(path, &bytes);
  if (!failed.ok) return failed;
  failed.ok = false;
  std::string *why = &failed.reason;
  try {
    tao::pegtl::memory_input<> in(bytes.data(), bytes.size(), path);
    *doc = gemmi::cif::Document();
    doc->source = path;
    // gemmi's read_input would also refuse repeated data names and names
    // without a value; real files have both, so only the grammar is applied.
    tao::pegtl::parse<rules::file, ReadAction, gemmi::cif::Errors>(in, *doc);
  } catch (const std::exception &e) {
    *why = e.what();
    // The parser's message may span lines; the first says where and what.
    size_t end = why->find('\n');
    if (end != std::string::npos) why->resize(end);
    return failed;
  } catch (...) {
    *why = "unreadable CIF";
    return failed;
  }
  if (doc->blocks.empty()) {
    *why = "no data block";
    return failed;
  }
  return {};
}
