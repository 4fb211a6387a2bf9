// spectsum: adds or subtracts averaged-spectrum (.AVE) files. Each file gets
// a weight; every file is interpolated onto the abscissas of the first and
// the weighted sum is written as a new .AVE file with the first file's
// header.
//
// Every problem (a bad answer, the end of the input, a missing or damaged
// file, an output name already taken) ends the run with one line on
// standard error and status 1; the output is written only at the very end,
// beside its name, and renamed into place, so no partial output is left.

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "tools/spectsum/ave_file.h"
#include "tools/spectsum/interpolate.h"

namespace {

const char *const kProgram = "spectsum";

struct InputFile {
  std::string name;  // as typed, trailing blanks removed
  float weight;
};

[[noreturn]] void fail(const std::string &message) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s\n", kProgram, message.c_str());
  std::exit(1);
}

void prompt(const std::string &text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

// Next line of standard input without its line end; 0 at the end of input.
int read_line(std::string &line) {
  line.clear();
  int c;
  bool any = false;
  while ((c = std::getchar()) != EOF) {
    any = true;
    if (c == '\n') break;
    line += static_cast<char>(c);
  }
  if (!any) return 0;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return 1;
}

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == ',' || c == '/'; }

// The first field of the next non-blank line (free-form input: the field
// may be followed by a separator and anything else). `what` names the
// answer in messages.
std::string read_field(const std::string &what) {
  std::string line;
  for (;;) {
    if (!read_line(line)) fail("input ended before " + what + " was given; no output written");
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) continue;  // an empty line is passed over
    size_t end = start;
    while (end < line.size() && !is_separator(line[end])) end++;
    return line.substr(start, end - start);
  }
}

bool all_digits(const std::string &s, size_t from, size_t to) {
  if (from >= to) return false;
  for (size_t i = from; i < to; i++)
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
  return true;
}

int ask_integer(const std::string &text, const std::string &what) {
  prompt(text);
  std::string field = read_field(what);
  size_t digits_from = field.empty() || (field[0] != '+' && field[0] != '-') ? 0 : 1;
  errno = 0;
  long value = all_digits(field, digits_from, field.size()) ? std::strtol(field.c_str(), nullptr, 10) : 0;
  if (!all_digits(field, digits_from, field.size()) || errno == ERANGE || value > INT_MAX || value < INT_MIN)
    fail(what + " is not a whole number: \"" + field + "\"; no output written");
  return static_cast<int>(value);
}

// A real in Fortran free-form notation: sign, digits with an optional
// point, an optional exponent introduced by E or D.
float ask_real(const std::string &text, const std::string &what) {
  prompt(text);
  std::string field = read_field(what);
  std::string c_text;
  size_t i = 0, n = field.size();
  if (i < n && (field[i] == '+' || field[i] == '-')) c_text += field[i++];
  int digits = 0;
  while (i < n && std::isdigit(static_cast<unsigned char>(field[i]))) c_text += field[i++], digits++;
  if (i < n && field[i] == '.') {
    c_text += field[i++];
    while (i < n && std::isdigit(static_cast<unsigned char>(field[i]))) c_text += field[i++], digits++;
  }
  bool ok = digits > 0;
  if (ok && i < n && std::strchr("eEdD", field[i])) {
    c_text += 'e';
    i++;
    if (i < n && (field[i] == '+' || field[i] == '-')) c_text += field[i++];
    size_t from = i;
    while (i < n && std::isdigit(static_cast<unsigned char>(field[i]))) c_text += field[i++];
    ok = i > from;
  }
  ok = ok && i == n;
  float value = ok ? static_cast<float>(std::strtod(c_text.c_str(), nullptr)) : 0.0f;
  if (!ok || !std::isfinite(value)) fail(what + " is not a number: \"" + field + "\"; no output written");
  return value;
}

// A file name: the whole next line, trailing blanks removed.
std::string ask_name(const std::string &text, const std::string &what) {
  prompt(text);
  std::string line;
  if (!read_line(line)) fail("input ended before the name of " + what + " was given; no output written");
  size_t end = line.find_last_not_of(" \t");
  if (end == std::string::npos) fail("no name given for " + what + "; no output written");
  // The operating system takes a name only up to a NUL byte, which would
  // open a different file from the one shown.
  if (line.find('\0') != std::string::npos) fail("the name of " + what + " holds a NUL byte; no output written");
  return line.substr(0, end + 1);
}

// Fortran G13.6: six significant digits, in fixed point followed by four
// blanks when the rounded magnitude is from 0.1 to below 1 000 000, else as
// 0.dddddd with E, the exponent's sign and two digits.
std::string weight_field(float weight) {
  double v = weight;
  char text[64];
  if (v != 0.0) {
    std::snprintf(text, sizeof text, "%.5e", v);  // d.ddddde±xx, rounded
    int exponent = std::atoi(std::strchr(text, 'e') + 1);
    if (exponent >= -1 && exponent <= 5) {
      char field[32];
      std::snprintf(field, sizeof field, "%#9.*f    ", 5 - exponent, v);
      return field;
    }
    // Shift the point one place left: d.ddddd e x  ->  0.dddddd E x+1.
    const char *mantissa = text[0] == '-' ? text + 1 : text;
    std::string digits = std::string(1, mantissa[0]) + std::string(mantissa + 2, 5);
    int shown = exponent + 1;
    char field[32];
    std::snprintf(field, sizeof field, "%s0.%sE%c%02d", v < 0 ? "-" : "", digits.c_str(), shown < 0 ? '-' : '+',
                  shown < 0 ? -shown : shown);
    std::snprintf(text, sizeof text, "%13s", field);
    return text;
  }
  return " 0.000000E+00";
}

// A field of at least two characters for the file number, as in the
// prompts and the name lines.
std::string number_field(int i) {
  char text[16];
  std::snprintf(text, sizeof text, "%2d", i);
  return text;
}

}  // namespace

int main() {
  std::printf(" Program to Add/Subtract .AVE files\n Version 2.0\n");

  int count = ask_integer(" Enter number of files to add :", "the number of files");
  std::vector<InputFile> inputs;
  for (int i = 1; i <= count; i++) {
    std::string which = "file #" + number_field(i);
    InputFile input;
    input.name = ask_name(" Enter filename for " + which + " :", which);
    input.weight = ask_real(" Enter weight for this file :", "the weight of " + which);
    inputs.push_back(input);
  }
  std::string output = ask_name(" Enter filename for output  :", "the output file");
  struct stat info;
  if (lstat(output.c_str(), &info) == 0) fail("output file " + output + " already exists; nothing written");

  // The first file's header and abscissas; the sums start at zero.
  AveData sum;
  for (size_t f = 0; f < inputs.size(); f++) {
    const InputFile &input = inputs[f];
    std::printf(" File %s : %s Weight : %s\n", number_field(static_cast<int>(f) + 1).c_str(), input.name.c_str(),
                weight_field(input.weight).c_str());
    std::fflush(stdout);
    AveData data;
    std::string error;
    if (!ave_read(input.name, data, error) || !ave_check_rows(input.name, data, error))
      fail(error + "; no output written");
    if (data.rows_left_over)
      std::fprintf(stderr, "%s: %s holds more than %d data rows; only the first %d are used\n", kProgram,
                   input.name.c_str(), kAveMaxRows, kAveMaxRows);
    if (f == 0) {
      std::memcpy(sum.header, data.header, sizeof sum.header);
      sum.rows = data.rows;
      sum.column[0] = data.column[0];
      for (int j = 1; j < kAveColumns; j++) sum.column[j].assign(static_cast<size_t>(sum.rows), 0.0f);
    }
    if (sum.rows == 0) continue;
    if (data.rows == 0) fail(input.name + " holds no data rows to interpolate; no output written");
    int usable = rows_without_repeated_end(data.column[0].data(), data.rows);
    for (int j = 1; j < kAveColumns; j++) {
      for (int k = 0; k < sum.rows; k++) {
        float value = interpolate(data.column[0].data(), data.column[j].data(), usable, sum.column[0][k]);
        sum.column[j][k] += input.weight * value;
      }
    }
    // An overflowing weight, or a file whose cubic cannot be solved, gives
    // sums that are no numbers: refused rather than written.
    for (int k = 0; k < sum.rows; k++)
      for (int j = 1; j < kAveColumns; j++)
        if (!std::isfinite(sum.column[j][k])) {
          char at[64], weight[64];
          std::snprintf(at, sizeof at, "%g", static_cast<double>(sum.column[0][k]));
          std::snprintf(weight, sizeof weight, "%g", static_cast<double>(input.weight));
          fail("the weighted sum is not finite at output row " + std::to_string(k + 1) + " (abscissa " + at +
               "), value " + std::to_string(j) + ", once " + input.name + " (weight " + weight +
               ") is added; no output written");
        }
  }

  std::string error;
  if (!ave_write(output, sum, error)) fail(error);
  return 0;
}
