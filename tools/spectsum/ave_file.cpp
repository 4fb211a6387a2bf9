#include "tools/spectsum/ave_file.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr uint32_t kHeaderLength = kAveHeaderValues * 4;
constexpr uint32_t kRowLength = kAveColumns * 4;

uint32_t get_u32le(const unsigned char *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void put_u32le(unsigned char *p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

float get_float(const unsigned char *p) {
  uint32_t bits = get_u32le(p);
  float value;
  std::memcpy(&value, &bits, 4);
  return value;
}

void put_float(unsigned char *p, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  put_u32le(p, bits);
}

enum RecordStatus { kRecordOk, kRecordEnd, kRecordBad };

// Reads record `number` of `expected` bytes into `data`. kRecordEnd means the
// file ended cleanly before the record's first byte.
RecordStatus read_record(FILE *file, const std::string &path, int number, uint32_t expected,
                         const char *kind, unsigned char *data, std::string &error) {
  unsigned char marker[4];
  size_t got = std::fread(marker, 1, 4, file);
  auto fail = [&](const std::string &why) {
    error = path + ": record " + std::to_string(number) + ": " + why;
    return kRecordBad;
  };
  if (std::ferror(file)) return fail(std::string("read error: ") + std::strerror(errno));
  if (got == 0) return kRecordEnd;
  if (got < 4) return fail("the file ends inside the record");
  uint32_t length = get_u32le(marker);
  if (length != expected)
    return fail("length " + std::to_string(int32_t(length)) + ", but a " + kind + " record holds " +
                std::to_string(expected) + " bytes");
  if (std::fread(data, 1, expected, file) != expected || std::fread(marker, 1, 4, file) != 4) {
    if (std::ferror(file)) return fail(std::string("read error: ") + std::strerror(errno));
    return fail("the file ends inside the record");
  }
  uint32_t trailing = get_u32le(marker);
  if (trailing != length)
    return fail("the length markers disagree (" + std::to_string(int32_t(length)) + " before, " +
                std::to_string(int32_t(trailing)) + " after)");
  return kRecordOk;
}

}  // namespace

int ave_read(const std::string &path, AveData &data, std::string &error) {
  data = AveData();
  FILE *file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return 0;
  }
  unsigned char buffer[kHeaderLength];
  int record = 0;
  for (int h = 0; h < kAveHeaderRecords; h++) {
    RecordStatus status = read_record(file, path, ++record, kHeaderLength, "header", buffer, error);
    if (status == kRecordEnd)
      error = path + ": the file ends after " + std::to_string(record - 1) + " of its " +
              std::to_string(kAveHeaderRecords) + " header records";
    if (status != kRecordOk) {
      std::fclose(file);
      return 0;
    }
    for (int v = 0; v < kAveHeaderValues; v++) data.header[h][v] = get_float(buffer + 4 * v);
  }
  while (data.rows < kAveMaxRows) {
    RecordStatus status = read_record(file, path, ++record, kRowLength, "data", buffer, error);
    if (status == kRecordEnd) break;
    if (status == kRecordBad) {
      std::fclose(file);
      return 0;
    }
    for (int c = 0; c < kAveColumns; c++) data.column[c].push_back(get_float(buffer + 4 * c));
    data.rows++;
  }
  if (data.rows == kAveMaxRows) data.rows_left_over = std::fgetc(file) != EOF;
  std::fclose(file);
  return 1;
}

int ave_write(const std::string &path, const AveData &data, std::string &error) {
  std::vector<unsigned char> bytes;
  auto add_record = [&](const float *values, int count) {
    size_t at = bytes.size();
    uint32_t length = static_cast<uint32_t>(count) * 4;
    bytes.resize(at + length + 8);
    put_u32le(&bytes[at], length);
    for (int i = 0; i < count; i++) put_float(&bytes[at + 4 + 4 * i], values[i]);
    put_u32le(&bytes[at + 4 + length], length);
  };
  for (int h = 0; h < kAveHeaderRecords; h++) add_record(data.header[h], kAveHeaderValues);
  for (int r = 0; r < data.rows; r++) {
    float row[kAveColumns];
    for (int c = 0; c < kAveColumns; c++) row[c] = data.column[c][r];
    add_record(row, kAveColumns);
  }

  std::string temporary = path + ".XXXXXX";
  int fd = mkstemp(temporary.data());
  if (fd < 0) {
    error = "cannot create " + path + ": " + std::strerror(errno);
    return 0;
  }
  // mkstemp creates the file private; give it the mode a plain create would.
  mode_t mask = umask(0);
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  int failed = 0;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      failed = errno;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (!failed && fsync(fd) != 0) failed = errno;
  if (close(fd) != 0 && !failed) failed = errno;
  if (!failed) {
    // Never replace a file that appeared under the output name meanwhile.
    if (renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) != 0) {
      failed = errno;
      if (failed == EINVAL || failed == ENOSYS) {
        // File systems without the no-replace rename: a hard link also
        // refuses an existing name.
        failed = link(temporary.c_str(), path.c_str()) == 0 ? 0 : errno;
        unlink(temporary.c_str());
      }
    }
  }
  if (failed) {
    unlink(temporary.c_str());
    error = failed == EEXIST ? "output file " + path + " already exists"
                             : "cannot write " + path + ": " + std::strerror(failed);
    return 0;
  }
  return 1;
}
