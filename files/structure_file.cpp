// Structure file types and transparent gzip reading (zlib).
#include "files/structure_file.h"
#include "files/document.h"
#include "base/big_memory.h"

#include <algorithm>
#include <new>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <strings.h>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

namespace {

constexpr size_t kProbeBytes = 256 * 1024; // text looked at to tell a type

bool ends_with_nocase(const std::string &text, const char *suffix) {
  size_t n = strlen(suffix);
  return text.size() >= n && strcasecmp(text.c_str() + text.size() - n, suffix) == 0;
}

// The size of the decompressed content as far as the file tells it: a
// plain file's size, a gzip file's ISIZE trailer (the length modulo 2^32 of
// its last member, which is the whole for the files the archives serve).
// Only a hint for reserving memory; 0 when unknown.
size_t content_size_hint(const char *path) {
  FILE *file = fopen(path, "rb");
  if (!file) return 0;
  size_t hint = 0;
  unsigned char magic[2] = {0, 0};
  struct stat st;
  if (fstat(fileno(file), &st) == 0 && st.st_size > 0) {
    hint = (size_t)st.st_size;
    if (fread(magic, 1, 2, file) == 2 && magic[0] == 0x1f && magic[1] == 0x8b) {
      unsigned char tail[4];
      hint = 0;
      if (st.st_size >= 18 && fseeko(file, st.st_size - 4, SEEK_SET) == 0 && fread(tail, 1, 4, file) == 4)
        hint = (size_t)tail[0] | (size_t)tail[1] << 8 | (size_t)tail[2] << 16 | (size_t)tail[3] << 24;
      // The trailer is the file's word only: never reserve past the bound.
      hint = std::min(hint, structure_file_expansion_bound((size_t)st.st_size));
    }
  }
  fclose(file);
  return hint;
}

// A gzip stream as it is read: the bytes decompressed so far and the most
// the file may expand to (see structure_file_expansion_bound).
struct GzReader {
  gzFile gz = nullptr;
  size_t total = 0;
  size_t bound = 0;
  ~GzReader() {
    if (gz) gzclose(gz);
  }
};

size_t file_size_of(const char *path) {
  struct stat st;
  return stat(path, &st) == 0 && st.st_size > 0 ? (size_t)st.st_size : 0;
}

int open_reader(const char *path, GzReader *reader, std::string *why) {
  errno = 0;
  reader->gz = gzopen(path, "rb");
  if (!reader->gz) {
    *why = strerror(errno ? errno : ENOENT);
    return -1;
  }
  gzbuffer(reader->gz, 1 << 18);
  reader->total = 0;
  reader->bound = structure_file_expansion_bound(file_size_of(path));
  return 0;
}

std::string megabytes(size_t bytes) {
  char text[32];
  snprintf(text, sizeof text, "%.0f MB", (double)bytes / (1024.0 * 1024.0));
  return text;
}

// Decompresses up to want bytes into buffer: the number read (0 at the
// end), or -1 with *why when the file or its compressed data are broken
// (cut short, a failed check) or the content grows past the bound.
long gz_read_block(GzReader *reader, char *buffer, size_t want, std::string *why) {
  if (want > INT_MAX) want = INT_MAX;
  int n = gzread(reader->gz, buffer, (unsigned)want);
  int status = Z_OK;
  if (n <= 0) gzerror(reader->gz, &status); // a cut-off stream ends with Z_BUF_ERROR
  if (n < 0 || status != Z_OK) {
    int code;
    const char *message = gzerror(reader->gz, &code);
    *why = code == Z_ERRNO ? strerror(errno) : std::string("broken compressed data (") + message + ")";
    return -1;
  }
  reader->total += (size_t)n;
  if (reader->total > reader->bound) {
    *why = "decompresses to more than " + megabytes(reader->bound) +
           ", far more than a structure file of its compressed size holds";
    return -1;
  }
  return n;
}

// Appends up to want bytes of the content to *bytes; the number read (0 at
// the end), or -1 with *why when the file or its compressed data are broken.
long read_more(GzReader *reader, size_t want, std::string *bytes, std::string *why) {
  size_t have = bytes->size();
  bytes->resize(have + want);
  long n = gz_read_block(reader, &(*bytes)[have], want, why);
  bytes->resize(have + (n > 0 ? (size_t)n : 0));
  return n;
}

// The reason the last stream of structure_file_open on this thread failed.
thread_local std::string t_stream_error;

// A FILE over a gzip stream: the readers keep their stdio line loops and
// read compressed files without knowing it. A broken stream is a read
// error of the FILE (ferror), with its reason kept for structure_file_close.
ssize_t gz_cookie_read(void *cookie, char *buffer, size_t size) {
  std::string why;
  long n = gz_read_block((GzReader *)cookie, buffer, size, &why);
  if (n < 0) {
    t_stream_error = why;
    errno = EIO;
    return -1;
  }
  return n;
}

int gz_cookie_close(void *cookie) {
  delete (GzReader *)cookie;
  return 0;
}

constexpr size_t kReadBlock = 1 << 20; // a megabyte at a time

// Up to max bytes of the decompressed content. -1 when the file cannot be
// opened or its compressed data are broken.
int read_prefix_unguarded(const char *path, size_t max, std::string *bytes, std::string *why) {
  GzReader reader;
  if (open_reader(path, &reader, why) != 0) return -1;
  bytes->clear();
  // One allocation for the whole content when its size is known: growing
  // a 20 MB text by doubling copies it again and again.
  size_t hint = content_size_hint(path);
  if (hint > 0 && max > hint) {
    bytes->reserve(hint + kReadBlock); // a block is read in whole before it is cut
    memory_prefer_huge_pages((void *)bytes->data(), bytes->capacity());
  }
  while (bytes->size() < max) {
    long n = read_more(&reader, std::min(kReadBlock, max - bytes->size()), bytes, why);
    if (n < 0) return -1;
    if (n == 0) break;
  }
  return 0;
}

int read_prefix(const char *path, size_t max, std::string *bytes, std::string *why) {
  try {
    return read_prefix_unguarded(path, max, bytes, why);
  } catch (const std::bad_alloc &) {
    std::string().swap(*bytes);
    *why = "out of memory";
    return -1;
  }
}

// Which tags of the two kinds of CIF a text shows. Tags are case-insensitive
// in CIF; the archives write them as below.
struct CifTags {
  bool cartesian = false, cell = false, fract = false;
};

void find_cif_tags(const char *text, size_t size, CifTags *tags);

// The kind of a CIF from its whole content, read a block at a time: the
// reading stops at the first Cartesian atom site, so that an mmCIF file is
// told from its head instead of being decompressed twice.
StructureType cif_kind_of_file(const char *path, std::string *why) {
  GzReader reader;
  if (open_reader(path, &reader, why) != 0) return kStructureUnknown;
  std::string block;
  CifTags tags;
  constexpr size_t kOverlap = 32; // longer than any tag looked for
  for (;;) {
    size_t kept = block.size() > kOverlap ? kOverlap : block.size();
    block.erase(0, block.size() - kept);
    long n = read_more(&reader, kReadBlock, &block, why);
    if (n < 0) return kStructureUnknown;
    find_cif_tags(block.data(), block.size(), &tags);
    if (tags.cartesian || n == 0) break;
  }
  if (tags.cartesian) return kStructureMmcif;
  return tags.cell && tags.fract ? kStructureCrystal : kStructureCif;
}

// The next line of text from *pos: start and length, without the line end.
bool next_text_line(const char *text, size_t size, size_t *pos, const char **line, size_t *length) {
  if (*pos >= size) return false;
  const char *start = text + *pos;
  const char *end = (const char *)memchr(start, '\n', size - *pos);
  size_t n = end ? (size_t)(end - start) : size - *pos;
  *pos += n + 1;
  if (n > 0 && start[n - 1] == '\r') n--;
  *line = start;
  *length = n;
  return true;
}

bool begins(const char *line, size_t length, const char *prefix) {
  size_t n = strlen(prefix);
  return length >= n && memcmp(line, prefix, n) == 0;
}

bool begins_nocase(const char *line, size_t length, const char *prefix) {
  size_t n = strlen(prefix);
  return length >= n && strncasecmp(line, prefix, n) == 0;
}

bool contains(const char *text, size_t size, const char *needle) {
  return memmem(text, size, needle, strlen(needle)) != nullptr;
}

} // namespace

StructureType structure_type_of_name(const char *path) {
  std::string name = path ? path : "";
  if (ends_with_nocase(name, ".gz")) name.resize(name.size() - 3);
  size_t slash = name.find_last_of('/');
  size_t dot = name.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return kStructureUnknown;
  const char *ext = name.c_str() + dot + 1;
  if (!strcasecmp(ext, "pdb") || !strcasecmp(ext, "ent")) return kStructurePdb;
  if (!strcasecmp(ext, "inp")) return kStructureInp;
  if (!strcasecmp(ext, "cif") || !strcasecmp(ext, "mmcif")) return kStructureCif;
  return kStructureUnknown;
}

namespace {

void find_cif_tags(const char *text, size_t size, CifTags *tags) {
  tags->cartesian = tags->cartesian || contains(text, size, "_atom_site.Cartn_x") ||
                    contains(text, size, "_atom_site.cartn_x");
  tags->cell = tags->cell || contains(text, size, "_cell_length_a") || contains(text, size, "_cell.length_a");
  tags->fract = tags->fract || contains(text, size, "_atom_site_fract_x") || contains(text, size, "_atom_site.fract_x");
}

} // namespace

StructureType cif_kind_of_text(const char *text, size_t size) {
  CifTags tags;
  find_cif_tags(text, size, &tags);
  if (tags.cartesian) return kStructureMmcif;
  return tags.cell && tags.fract ? kStructureCrystal : kStructureCif;
}

StructureType structure_type_of_text(const char *text, size_t size) {
  size_t pos = 0;
  const char *line;
  size_t length;
  bool pdb = false, feff = false;
  while (next_text_line(text, size, &pos, &line, &length)) {
    size_t i = 0;
    while (i < length && (line[i] == ' ' || line[i] == '\t')) i++;
    const char *word = line + i;
    size_t rest = length - i;
    if (rest == 0 || word[0] == '#') continue;
    // A CIF begins with its data block (comments and blank lines aside).
    if (!pdb && !feff && begins_nocase(word, rest, "data_")) return cif_kind_of_text(text, size);
    // PDB records are fixed columns from column 1.
    if (begins(line, length, "ATOM  ") || begins(line, length, "HETATM")) {
      if (length >= 54) pdb = true;
    } else if (begins(line, length, "HEADER") || begins(line, length, "CRYST1") ||
               begins(line, length, "COMPND")) {
      pdb = true;
    }
    // FEFF cards may be indented and of any case.
    size_t token = 0;
    while (token < rest && word[token] != ' ' && word[token] != '\t') token++;
    if ((token == 10 && begins_nocase(word, rest, "POTENTIALS")) || (token == 5 && begins_nocase(word, rest, "ATOMS")))
      feff = true;
  }
  if (pdb) return kStructurePdb;
  if (feff) return kStructureInp;
  return kStructureUnknown;
}

FILE *structure_file_open(const char *path) {
  t_stream_error.clear();
  if (!structure_file_is_gzip(path)) return fopen(path, "r");
  GzReader *reader = new (std::nothrow) GzReader;
  std::string why;
  if (!reader) {
    errno = ENOMEM;
    return nullptr;
  }
  if (open_reader(path, reader, &why) != 0) {
    delete reader;
    return nullptr;
  }
  gzbuffer(reader->gz, 1 << 17);
  cookie_io_functions_t io = {gz_cookie_read, nullptr, nullptr, gz_cookie_close};
  FILE *file = fopencookie(reader, "r", io);
  if (!file) delete reader;
  return file;
}

FileResult structure_file_close(FILE *file) {
  bool failed = ferror(file) != 0;
  int err = errno;
  fclose(file);
  if (!failed) return {};
  return {false, !t_stream_error.empty() ? t_stream_error : strerror(err ? err : EIO)};
}

size_t structure_file_expansion_bound(size_t compressed_size) {
  size_t bound = kExpansionFloor;
  if (compressed_size > bound / kExpansionRatio) bound = compressed_size * kExpansionRatio;
  return std::min(bound, kExpansionCeiling);
}

bool structure_file_is_gzip(const char *path) {
  FILE *file = fopen(path, "rb");
  if (!file) return false;
  unsigned char magic[2] = {0, 0};
  size_t n = fread(magic, 1, 2, file);
  fclose(file);
  return n == 2 && magic[0] == 0x1f && magic[1] == 0x8b;
}

FileResult structure_file_load(const char *path, std::string *bytes) {
  FileResult result;
  result.ok = read_prefix(path, (size_t)-1, bytes, &result.reason) == 0;
  return result;
}

StructureType structure_file_probe(const char *path, StructureType forced, std::string *why) {
  struct stat st;
  if (stat(path, &st) != 0) {
    *why = std::string("cannot read ") + path + ": " + strerror(errno);
    return kStructureUnknown;
  }
  if (S_ISDIR(st.st_mode)) {
    *why = std::string("cannot read ") + path + ": " + strerror(EISDIR);
    return kStructureUnknown;
  }
  StructureType type = forced != kStructureUnknown ? forced : structure_type_of_name(path);
  // The head tells an unnamed file's type (and whether it can be read); a
  // CIF's kind may show only deep in the file.
  std::string bytes, reason;
  if (read_prefix(path, kProbeBytes, &bytes, &reason) != 0) {
    *why = std::string("cannot read ") + path + ": " + reason;
    return kStructureUnknown;
  }
  if (type == kStructureUnknown) type = structure_type_of_text(bytes.data(), bytes.size());
  if (type == kStructureCif) {
    type = cif_kind_of_file(path, &reason);
    if (type == kStructureUnknown) {
      *why = std::string("cannot read ") + path + ": " + reason;
      return kStructureUnknown;
    }
  }
  if (type == kStructureUnknown) {
    *why = std::string(path) + ": unknown structure file type (name it .pdb, .ent, .inp or .cif, or give -pdb, -inp or -cif)";
  } else if (type == kStructureCif) {
    *why = std::string(path) + ": CIF file with neither Cartesian atom sites (_atom_site.Cartn_x) nor a cell with fractional ones (_atom_site_fract_x)";
    return kStructureUnknown;
  }
  return type;
}

FileResult structure_file_content(const char *path, FileContent *content) {
  FileResult failed{false, ""};
  std::string *why = &failed.reason;
  *content = FileContent();
  if (!structure_file_is_gzip(path)) {
    int fd = open(path, O_RDONLY);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
      *why = strerror(errno);
      if (fd >= 0) close(fd);
      return failed;
    }
    if (st.st_size == 0 || !S_ISREG(st.st_mode)) {
      close(fd);
      // Nothing to map (or not a plain file): read it the usual way.
      std::string bytes;
      FileResult loaded = structure_file_load(path, &bytes);
      if (!loaded.ok) return loaded;
      char *block = (char *)malloc(bytes.size() + 1);
      if (!block) {
        *why = "out of memory";
        return failed;
      }
      memcpy(block, bytes.data(), bytes.size());
      *content = FileContent{block, bytes.size(), block, bytes.size() + 1, true};
      return {};
    }
    void *map = mmap(nullptr, (size_t)st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (map == MAP_FAILED) {
      *why = strerror(errno);
      return failed;
    }
    madvise(map, (size_t)st.st_size, MADV_SEQUENTIAL);
    *content = FileContent{(const char *)map, (size_t)st.st_size, map, (size_t)st.st_size, false};
    return {};
  }
  GzReader reader;
  if (open_reader(path, &reader, why) != 0) return failed;
  size_t capacity = content_size_hint(path) + kReadBlock;
  char *block = (char *)malloc(capacity);
  if (!block) {
    *why = "out of memory";
    return failed;
  }
  memory_prefer_huge_pages(block, capacity);
  size_t size = 0;
  for (;;) {
    if (capacity - size < kReadBlock) {
      // The trailer told less than there is (a file of several members, or
      // over 4 GB): grow.
      char *grown = (char *)realloc(block, capacity * 2);
      if (!grown) {
        free(block);
        *why = "out of memory";
        return failed;
      }
      block = grown;
      capacity *= 2;
    }
    long n = gz_read_block(&reader, block + size, kReadBlock, why);
    if (n < 0) {
      free(block);
      return failed;
    }
    if (n == 0) break;
    size += (size_t)n;
  }
  *content = FileContent{block, size, block, capacity, true};
  return {};
}

void structure_file_release(FileContent *content) {
  if (content->mapped) {
    if (content->is_block) free(content->mapped);
    else munmap(content->mapped, content->mapped_size);
  }
  *content = FileContent();
}
