/*
 * Reads, checks and writes .AVE files made of records that each carry their byte length before and
 * after the data. read_record reads one framed record and sorts the outcome into a good record, a
 * clean end of file, or a fault with a message. ave_read uses it for the header records and then
 * for data rows until the file ends or the row limit is reached. ave_write builds the whole file
 * in memory and hands it to file_replace_bytes in a single call.
 */
#include "tools/spectsum/ave_file.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "base/file_replace.h"

namespace {

// Payload sizes: 20 values times 4 bytes gives 80 for a header record, and 8 times 4 gives 32 for
// a row.
constexpr uint32_t kHeaderLength = kAveHeaderValues * 4;
constexpr uint32_t kRowLength = kAveColumns * 4;

// Assembles the value from its bytes, so host byte order plays no part; for example, the bytes 50
// 00 00 00 give 80.
uint32_t get_u32le(const unsigned char *p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

void put_u32le(unsigned char *p, uint32_t v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

// The decoded bits are copied into the float with memcpy rather than read through a cast pointer.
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
  // The error flag is tested before the byte count, so a failed read is not mistaken for a clean
  // end of file.
  if (std::ferror(file)) return fail(std::string("read error: ") + std::strerror(errno));
  // This is the only place that yields kRecordEnd: not a single byte of the next record exists.
  if (got == 0) return kRecordEnd;
  if (got < 4) return fail("the file ends inside the record");
  uint32_t length = get_u32le(marker);
  // The length is printed as signed, so a marker of FF FF FF FF shows as -1.
  if (length != expected)
    return fail("length " + std::to_string(int32_t(length)) + ", but a " + kind + " record holds " +
                std::to_string(expected) + " bytes");
  // Because of short-circuiting, the trailing marker is read only when the whole payload arrived.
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
  // Resetting first means a failed call leaves none of a previous file's rows behind.
  data = AveData();
  FILE *file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error = "cannot open " + path + ": " + std::strerror(errno);
    return 0;
  }
  unsigned char buffer[kHeaderLength];
  int record = 0;
  for (int h = 0; h < kAveHeaderRecords; h++) {
    // The record counter runs on from the header into the rows, so every message names the
    // record's position in the file.
    RecordStatus status = read_record(file, path, ++record, kHeaderLength, "header", buffer, error);
    // If the file ends after three header records, record is 4 here and the message reads "after 3
    // of its 10".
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
  // Only when the limit was reached is one more byte probed; any byte at all, even a fragment of a
  // record, sets rows_left_over.
  if (data.rows == kAveMaxRows) data.rows_left_over = std::fgetc(file) != EOF;
  std::fclose(file);
  return 1;
}

int ave_check_rows(const std::string &path, const AveData &data, std::string &error) {
  auto fail = [&](int row, const std::string &why) {
    // Rows are shown counted from 1, and record numbers add the 10 header records, so row index 0
    // is record 11.
    error = path + ": data row " + std::to_string(row + 1) + " (record " +
            std::to_string(kAveHeaderRecords + row + 1) + "): " + why;
    return 0;
  };
  auto shown = [](float value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return std::string(text);
  };
  const std::vector<float> &xs = data.column[0];
  for (int r = 0; r < data.rows; r++) {
    float x = xs[r];
    if (!std::isfinite(x)) return fail(r, "the abscissa is not a finite number");
    // Differences and powers of such abscissas underflow, and the
    // interpolation then divides by zero.
    if (std::fpclassify(x) == FP_SUBNORMAL) return fail(r, "the abscissa " + shown(x) + " is too small to compute with");
    // Equal neighbours are allowed (the later one is passed over); a
    // decrease would give a wrong result without any sign of it.
    if (r > 0 && x < xs[r - 1])
      return fail(r, "the abscissa " + shown(x) + " is below the " + shown(xs[r - 1]) +
                         " of the row before; the rows must be in ascending abscissa");
    // The value columns need only be finite; the ordering rules apply to the abscissas alone.
    for (int c = 1; c < kAveColumns; c++)
      if (!std::isfinite(data.column[c][r]))
        return fail(r, "value " + std::to_string(c) + " is not a finite number");
  }
  return 1;
}

int ave_write(const std::string &path, const AveData &data, std::string &error) {
  std::vector<unsigned char> bytes;
  // Each record grows the buffer by its payload plus 8 bytes for the two length markers.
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

  if (file_replace_bytes(path.c_str(), bytes.data(), bytes.size(), kReplaceNew) != 0) {
    // errno is saved at once, before the strings built for the message can change it.
    int why = errno;
    error = why == EEXIST ? "output file " + path + " already exists"
                          : "cannot write " + path + ": " + std::strerror(why);
    return 0;
  }
  return 1;
}
