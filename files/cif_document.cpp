// The CIF grammar (PEGTL, through gemmi) over the decompressed file text.
#include "files/cif_document.h"

#include <exception>

#include <gemmi/cif.hpp>

#include "files/structure_file.h"

int cif_document_read(const char *path, gemmi::cif::Document *doc, std::string *why) {
  std::string bytes;
  if (structure_file_load(path, &bytes, why) != 0) return -1;
  try {
    tao::pegtl::memory_input<> in(bytes.data(), bytes.size(), path);
    *doc = gemmi::cif::Document();
    doc->source = path;
    // gemmi's read_input would also refuse repeated data names and names
    // without a value; real files have both, so only the grammar is applied.
    gemmi::cif::parse_input(*doc, in);
  } catch (const std::exception &e) {
    *why = e.what();
    // The parser's message may span lines; the first says where and what.
    size_t end = why->find('\n');
    if (end != std::string::npos) why->resize(end);
    return -1;
  } catch (...) {
    *why = "unreadable CIF";
    return -1;
  }
  if (doc->blocks.empty()) {
    *why = "no data block";
    return -1;
  }
  return 0;
}
