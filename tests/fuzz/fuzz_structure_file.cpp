// Feeds arbitrary bytes, as they are or gzip-compressed, to the reading of
// structure files: the type is told from the name and content or refused
// with a reason, and the three ways of reading a file (whole into a string,
// mapped or decompressed into one block, as a stream) agree on its bytes
// or all refuse it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <zlib.h>

#include "files/document.h"
#include "files/structure_file.h"
#include "input_file.h"

namespace {

// The bytes of a stream of structure_file_open; false when it failed.
bool read_stream(const char *path, std::string *bytes) {
  FILE *file = structure_file_open(path);
  if (!file) return false;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, file)) > 0) bytes->append(buffer, n);
  FileResult closed = structure_file_close(file);
  if (!closed.ok) {
    if (closed.reason.empty()) abort();
    return false;
  }
  return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  // The first byte: bit 0 compresses the rest, bits 1-3 force a type.
  std::string body((const char *)data + 1, size - 1);
  if (data[0] & 1) {
    uLongf packed_size = compressBound(body.size()) + 32;
    std::string packed(packed_size, '\0');
    z_stream z{};
    if (deflateInit2(&z, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) return 0;
    z.next_in = (Bytef *)body.data();
    z.avail_in = (uInt)body.size();
    z.next_out = (Bytef *)&packed[0];
    z.avail_out = (uInt)packed.size();
    int rc = deflate(&z, Z_FINISH);
    packed.resize(z.total_out);
    deflateEnd(&z);
    if (rc != Z_STREAM_END) return 0;
    body = packed;
  }
  const std::string &path = fuzz_input_file((const uint8_t *)body.data(), body.size());
  if (path.empty()) return 0;

  StructureType forced = (StructureType)((data[0] >> 1) % 6);
  std::string why;
  StructureType type = structure_file_probe(path.c_str(), forced, &why);
  if (type == kStructureUnknown ? why.empty() || why.find('\n') != std::string::npos : type == kStructureCif) abort();
  if (forced != kStructureUnknown && forced != kStructureCif && type != kStructureUnknown && type != forced) abort();

  std::string whole, streamed;
  bool loaded = structure_file_load(path.c_str(), &whole).ok;
  FileContent content;
  bool mapped = structure_file_content(path.c_str(), &content).ok;
  bool stream = read_stream(path.c_str(), &streamed);
  if (loaded != mapped || loaded != stream) abort();
  if (mapped) {
    if (content.size != whole.size() || memcmp(content.data, whole.data(), whole.size()) != 0) abort();
    structure_file_release(&content);
  }
  if (stream && streamed != whole) abort();
  // The content's own type, from any text.
  structure_type_of_text(whole.data(), whole.size());
  return 0;
}
