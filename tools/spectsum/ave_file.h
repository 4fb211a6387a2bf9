// Averaged-spectrum (.AVE) files: sequential binary records, each framed by
// its length in bytes as a 32-bit little-endian integer before and after the
// data. Records 1-10 are the header (20 single-precision reals each, length
// 80); every later record is one data row of 8 reals (length 32): the
// abscissa, then seven values, rows in ascending abscissa.
//
// ave_read returns 1, or 0 with a one-line reason (naming the record when a
// record is at fault) in `error`. ave_check_rows and ave_write return 1, or 0
// with a reason.
#pragma once

#include <string>
#include <vector>

constexpr int kAveHeaderRecords = 10;
constexpr int kAveHeaderValues = 20;
constexpr int kAveColumns = 8;
// Rows beyond this many are not read.
constexpr int kAveMaxRows = 1024;

struct AveData {
  float header[kAveHeaderRecords][kAveHeaderValues] = {};
  // column[0] holds the abscissas, column[1..7] the values; all of length rows.
  std::vector<float> column[kAveColumns];
  int rows = 0;
  // Set when the file holds more data rows than were read.
  bool rows_left_over = false;
};

int ave_read(const std::string &path, AveData &data, std::string &error);

// Checks that the rows read can be interpolated: every abscissa finite, not
// subnormal and not below the one before (equal neighbours are allowed),
// every value finite. Returns 1, or 0 with a reason naming the file and the
// data row in `error`.
int ave_check_rows(const std::string &path, const AveData &data, std::string &error);

// Writes the header and the rows of `data` to `path`, which must not exist
// yet: the records go to a temporary file beside it, which is then moved to
// `path` only if nothing has appeared under that name meanwhile.
int ave_write(const std::string &path, const AveData &data, std::string &error);
