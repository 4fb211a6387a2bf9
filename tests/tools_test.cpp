// Transcript tests of the console tools imidmodel and spectsum: the real
// programs run in scratch folders with answers on standard input; their
// standard output, standard error, exit status and files are checked.
// .AVE fixtures are written here by a small record writer.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "support/test_support.h"

namespace {

// A VELMORA_BIN environment variable that is set and not empty takes the place of the build-time
// VELMORA_BINARY_DIR, so the same tests can run programs built in another folder.
std::string binary_dir() {
  const char *bin = std::getenv("VELMORA_BIN");
  return bin && *bin ? bin : VELMORA_BINARY_DIR;
}

std::string imidmodel_path() { return binary_dir() + "/tools/imidmodel/imidmodel"; }
std::string spectsum_path() { return binary_dir() + "/tools/spectsum/spectsum"; }

// What one run of a program left behind, filled in by run_in after the child has ended.
struct ProgramRun {
  int status = -1;  // exit status, or -1 when the program did not exit normally
  std::string out;
  std::string err;
};

// Runs `program` in folder `dir` with `input` as its standard input.
ProgramRun run_in(const std::string &program, const std::string &dir, const std::string &input) {
  // Standard input, output and error pass through files in a scratch folder of their own rather
  // than pipes, so no pipe can fill while the parent waits. The run folder dir gets none of them,
  // which the files_in checks below rely on.
  std::string io = scratch_dir();
  write_file_text(io + "/in", input);
  pid_t pid = fork();
  // Child side: it rewires descriptors 0, 1 and 2 and then becomes the program; _exit is used on
  // failure so the child does not run the parent's exit handlers.
  if (pid == 0) {
    int in = open((io + "/in").c_str(), O_RDONLY);
    int out = open((io + "/out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open((io + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A failure to open the three files or to enter dir ends the child with 126 and a failed execl
    // ends it with 127. Tests that expect 0 or 1 therefore reject either one.
    if (in < 0 || out < 0 || err < 0 || chdir(dir.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // A pending alarm is kept across execl, so SIGALRM ends the program itself after 300 seconds,
    // and the parent then sees a status of -1.
    alarm(300);  // a program that hangs is ended, so the test cannot wait forever
    execl(program.c_str(), program.c_str(), static_cast<char *>(nullptr));
    _exit(127);
  }
  ProgramRun run;
  int status = 0;
  waitpid(pid, &status, 0);
  // Only a normal exit gives a status. A death by signal, the alarm included, gives -1.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.out = read_file_text(io + "/out");
  run.err = read_file_text(io + "/err");
  return run;
}

// Names of the top-level entries only, not recursive. Comparing them with an expected set shows
// that no stray or temporary file was left beside the expected ones.
std::set<std::string> files_in(const std::string &dir) {
  std::set<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(dir)) names.insert(entry.path().filename().string());
  return names;
}

// Counts newline characters, so "a\n" counts 1 and a last line without a newline is not counted.
// The error checks use this to require exactly one newline-ended message line.
int line_count(const std::string &text) {
  int n = 0;
  for (char c : text) n += c == '\n';
  return n;
}

// ---------------------------------------------------------------- imidmodel

const char *const kImidPrompts =
    " Enter M-N bond-length :"
    " Enter flap angle :"
    " Enter wag angle  :"
    " Enter ring distortion - 2nd shell (1=none):"
    " Enter ring distortion - 3rd shell (1=none):";

// The whole file for R = 2, both angles 0 and an undistorted ring.
const char *const kPlainSite =
    "TITLE Zn Imidazole\n"
    "HOLE 1 1.0\n"
    "CONTROL 1 1 1 1\n"
    "PRINT   0 0 0 3\n"
    "DEBYE 10.0 0 2\n"
    "CRITERIA 0.0 0.0\n"
    "NLEG     4\n"
    "RMAX 5.0\n"
    "POTENTIALS\n"
    "    0   30  Zn\n"
    "    1    7  N \n"
    "    2    6  C \n"
    "    3    6  C \n"
    "    4    7  N \n"
    "    5    6  C \n"
    "ATOMS\n"
    "  0.0000 -2.0000  0.0000  0 Zn\n"
    "  0.0000  0.0000  0.0000  1 N \n"
    " -1.0331  0.8168  0.0000  2 C \n"
    "  1.0999  0.8168  0.0000  3 C \n"
    " -0.6525  2.0933  0.0000  4 N \n"
    "  0.6991  2.1038  0.0000  5 C \n";

// Line `n` (from 0) of `text`, without its line end.
std::string line_of(const std::string &text, int n) {
  // Reads n + 1 lines so that the last one read is line n. A text with fewer lines gives
  // "<missing>", which no expected line matches.
  std::istringstream in(text);
  std::string line;
  for (int i = 0; i <= n; i++)
    if (!std::getline(in, line)) return "<missing>";
  return line;
}

// Answers R = 2, flap 0, wag 0 and both distortions 1. The prompts have no line ends and the
// answers come from a file, so standard output is exactly the five prompts run together.
TEST(Imidmodel, PlainSiteIsWrittenExactly) {
  std::string dir = scratch_dir();
  ProgramRun run = run_in(imidmodel_path(), dir, "2.0\n0\n0\n1\n1\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, kImidPrompts);
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(read_file_text(dir + "/feff.inp"), kPlainSite);
  EXPECT_EQ(files_in(dir), std::set<std::string>{"feff.inp"});
}

TEST(Imidmodel, GeometryOfTheAnswers) {
  struct Case {
    const char *answers;
    int line;  // line of feff.inp checked (16 is the zinc, 18 the first carbon)
    const char *expected;
  };
  // Worked values: a wag of 30 with R = 2 puts the zinc at (-2 sin 30, -2 cos 30, 0) = (-1.0000,
  // -1.7321, 0), and a flap of 30 gives (0, -1.7321, -1.0000). A second-shell factor of 1.1 makes
  // -1.0331 into -1.1364 and 0.8168 into 0.8985. A factor of -9 gives 9.2979 and -7.3512.
  const Case cases[] = {
      // a flap of 90 lifts the zinc onto the z axis, below the ring plane
      {"2\n90\n0\n1\n1\n", 16, "  0.0000  0.0000 -2.0000  0 Zn"},
      // a wag turns it within the plane
      {"2\n0\n30\n1\n1\n", 16, " -1.0000 -1.7321  0.0000  0 Zn"},
      {"2\n30\n0\n1\n1\n", 16, "  0.0000 -1.7321 -1.0000  0 Zn"},
      {"2\n-90\n0\n1\n1\n", 16, "  0.0000  0.0000  2.0000  0 Zn"},
      // the second-shell factor stretches x and y of both carbons
      {"2\n0\n0\n1.1\n1\n", 18, " -1.1364  0.8985  0.0000  2 C "},
      {"2\n0\n0\n1.1\n1\n", 19, "  1.2099  0.8985  0.0000  3 C "},
      {"2\n0\n0\n1.1\n1\n", 20, " -0.6525  2.0933  0.0000  4 N "},
      // the third-shell factor moves the far nitrogen and carbon only
      {"2\n0\n0\n1\n2\n", 20, " -1.3050  4.1866  0.0000  4 N "},
      {"2\n0\n0\n1\n2\n", 18, " -1.0331  0.8168  0.0000  2 C "},
      // the widest coordinates the 7-character column holds
      {"99.9999\n-90\n0\n1\n1\n", 16, "  0.0000  0.0000 99.9999  0 Zn"},
      {"9.9999\n0\n0\n1\n1\n", 16, "  0.0000 -9.9999  0.0000  0 Zn"},
      {"2\n0\n0\n-9\n1\n", 18, "  9.2979 -7.3512  0.0000  2 C "},
      // free-form answers: blank lines passed over, text after a separator,
      // Fortran D exponents
      {"\n  2.0d0, metal\n\n0 degrees\n0/\n 1 ,\n1\n", 16, "  0.0000 -2.0000  0.0000  0 Zn"},
  };
  // Each case runs in a fresh folder. An ASSERT failure returns from the whole test, so the cases
  // after it are not run.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answers);
    std::string dir = scratch_dir();
    ProgramRun run = run_in(imidmodel_path(), dir, c.answers);
    ASSERT_EQ(run.status, 0) << run.err;
    std::string text = read_file_text(dir + "/feff.inp");
    EXPECT_EQ(line_of(text, c.line), c.expected);
    // Every accepted set of answers still writes all 22 lines.
    EXPECT_EQ(line_count(text), 22);
  }
}

// Each bad answer must end the program with status 1 and one line on standard error, leave the
// feff.inp written beforehand unchanged, and create no other file.
TEST(Imidmodel, BadAnswersLeaveAnEarlierFileAlone) {
  struct Case {
    const char *answers;
    const char *message_part;
  };
  // A leading comma gives an empty first field, 1e999 is beyond a double, and lines holding only
  // blanks do not count as answers, so the last case runs out of input.
  const Case cases[] = {
      {"2\nabc\n0\n1\n1\n", "\"Enter flap angle\" is not a number: \"abc\""},
      {"2\n0\n3x\n1\n1\n", "\"Enter wag angle\" is not a number"},
      {",2\n0\n0\n1\n1\n", "\"Enter M-N bond-length\" is not a number"},
      {"1e999\n0\n0\n1\n1\n", "\"Enter M-N bond-length\" is not a number"},
      {"2\n0\n0\nnan\n1\n", "not a number"},
      {"2\n0\n", "input ended before the answer to \"Enter wag angle\""},
      {"", "input ended before the answer to \"Enter M-N bond-length\""},
      {"2\n0\n0\n1\n\n  \n", "input ended before the answer to \"Enter ring distortion - 3rd shell (1=none)\""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answers);
    std::string dir = scratch_dir();
    // Writing known text first lets the test tell an untouched file from one that was rewritten,
    // emptied or removed.
    write_file_text(dir + "/feff.inp", "earlier work\n");
    ProgramRun run = run_in(imidmodel_path(), dir, c.answers);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find(c.message_part), std::string::npos) << run.err;
    EXPECT_EQ(line_count(run.err), 1) << run.err;
    EXPECT_EQ(read_file_text(dir + "/feff.inp"), "earlier work\n");
    EXPECT_EQ(files_in(dir), std::set<std::string>{"feff.inp"});
  }
}

// A coordinate beyond its column would be written as asterisks, which a
// reader takes for 0, putting the atom onto another; a bond length or a
// distortion of 0 puts one atom onto another directly. Such answers are
// refused before the file is touched, naming the atoms.
TEST(Imidmodel, AnswersPuttingAtomsOutOfTheirColumnOrOntoEachOtherAreRefused) {
  struct Case {
    const char *answers;
    const char *message_part;
  };
  // Worked distances: a third-shell factor of 0.2 moves the far nitrogen to (-0.1305, 0.4187),
  // which is sqrt(0.0170 + 0.1753) = 0.4385 from the ring nitrogen at the origin, hence "0.43". A
  // factor of 50 puts it at x = -0.6525 * 50 = -32.625. A bond length of 0.49 is the Zn-N distance
  // whatever the angles are.
  const Case cases[] = {
      {"20\n0\n0\n1\n1\n",
       "the answer 20 to \"Enter M-N bond-length\" puts Zn (potential 0) at y = -20, outside what the coordinate "
       "column holds (-9.9999 to 99.9999); feff.inp not written"},
      {"1e30\n45\n45\n1\n1\n", "\"Enter M-N bond-length\" puts Zn (potential 0) at x = "},
      {"100\n-90\n0\n1\n1\n", "puts Zn (potential 0) at z = 100,"},
      {"2\n0\n0\n-10\n1\n", "the answer -10 to \"Enter ring distortion - 2nd shell (1=none)\" puts C (potential 3)"},
      {"2\n0\n0\n1\n50\n", "\"Enter ring distortion - 3rd shell (1=none)\" puts N (potential 4) at x = -32.625,"},
      {"2\n0\n0\n1\n1e38\n", "\"Enter ring distortion - 3rd shell (1=none)\" puts N (potential 4) at x = "},
      {"0\n0\n0\n1\n1\n",
       "the answers put Zn (potential 0) and N (potential 1) 0.0000 A apart, closer than 0.5 A; feff.inp not written"},
      {"0.49\n30\n-20\n1\n1\n", "put Zn (potential 0) and N (potential 1) 0.4900 A apart"},
      {"2\n0\n0\n0\n1\n", "put N (potential 1) and C (potential 2) 0.0000 A apart"},
      {"2\n0\n0\n1\n0.2\n", "put N (potential 1) and N (potential 4) 0.43"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.answers);
    std::string dir = scratch_dir();
    write_file_text(dir + "/feff.inp", "earlier work\n");
    ProgramRun run = run_in(imidmodel_path(), dir, c.answers);
    EXPECT_EQ(run.status, 1);
    // rfind with position 0 only matches at the start, so this checks that the message begins with
    // the program name.
    EXPECT_EQ(run.err.rfind("imidmodel: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find(c.message_part), std::string::npos) << run.err;
    EXPECT_EQ(line_count(run.err), 1) << run.err;
    EXPECT_EQ(read_file_text(dir + "/feff.inp"), "earlier work\n");
    EXPECT_EQ(files_in(dir), std::set<std::string>{"feff.inp"});
  }
}

// feff.inp is replaced as every file of velmora is: a link is written
// through, the file keeps its mode, and a file without a write bit is
// refused, also when root runs the program.
TEST(Imidmodel, ALinkedFeffInpIsWrittenThroughAndAReadOnlyOneIsKept) {
  std::string dir = scratch_dir();
  write_file_text(dir + "/site.inp", "earlier work\n");
  ASSERT_EQ(chmod((dir + "/site.inp").c_str(), 0640), 0);
  ASSERT_EQ(symlink("site.inp", (dir + "/feff.inp").c_str()), 0);
  ProgramRun run = run_in(imidmodel_path(), dir, "2\n0\n0\n1\n1\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file_text(dir + "/site.inp"), kPlainSite);
  struct stat st;
  ASSERT_EQ(lstat((dir + "/feff.inp").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat((dir + "/site.inp").c_str(), &st), 0);
  // Masking with 07777 keeps the permission and special bits and drops the file-type bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(files_in(dir), (std::set<std::string>{"feff.inp", "site.inp"}));

  // A folder of its own with a read-only feff.inp. The exact message, the unchanged content, the
  // unchanged mode 0444 and the lone entry are all checked.
  std::string locked = scratch_dir();
  write_file_text(locked + "/feff.inp", "earlier work\n");
  ASSERT_EQ(chmod((locked + "/feff.inp").c_str(), 0444), 0);
  run = run_in(imidmodel_path(), locked, "2\n0\n0\n1\n1\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "imidmodel: cannot create feff.inp: Permission denied\n");
  EXPECT_EQ(read_file_text(locked + "/feff.inp"), "earlier work\n");
  ASSERT_EQ(stat((locked + "/feff.inp").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0444u);
  EXPECT_EQ(files_in(locked), std::set<std::string>{"feff.inp"});
}

// First a plain replacement of an earlier regular file, then a folder standing in the file's
// place.
TEST(Imidmodel, ReplacesAnEarlierFileAndReportsOneThatCannotBeCreated) {
  std::string dir = scratch_dir();
  write_file_text(dir + "/feff.inp", "earlier work\n");
  ProgramRun run = run_in(imidmodel_path(), dir, "2\n0\n0\n1\n1\n");
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(read_file_text(dir + "/feff.inp"), kPlainSite);

  // A folder in the way of the file: reported with the name and the reason,
  // and no temporary file is left behind.
  std::string blocked = scratch_dir();
  // Making a folder inside feff.inp leaves feff.inp as a folder that is not empty.
  std::filesystem::create_directories(blocked + "/feff.inp/inside");
  run = run_in(imidmodel_path(), blocked, "2\n0\n0\n1\n1\n");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("cannot create feff.inp: "), std::string::npos) << run.err;
  EXPECT_EQ(line_count(run.err), 1);
  // Only feff.inp is left, so no temporary file made on the way survives the failure.
  EXPECT_EQ(files_in(blocked), std::set<std::string>{"feff.inp"});
}

// Splits PATH at colons, skips empty entries and returns the first executable match. It returns ""
// when there is none or PATH is unset.
std::string find_on_path(const char *name) {
  const char *path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':'))
    if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0) return dir + "/" + name;
  return "";
}

// FEFF reads the file as written. Its Debye-Waller option 2 (the recursion
// method) takes the force constants from "spring.inp" beside "feff.inp",
// which the user supplies: here the Zn-N bond and the five ring bonds, by
// atom number in the ATOMS list (0 the zinc).
TEST(Imidmodel, FeffRunsOnTheWrittenFile) {
  std::string feff = find_on_path("feff8l");
  if (feff.empty()) GTEST_SKIP() << "feff8l is not installed (scripts/setup.sh installs it)";
  std::string dir = scratch_dir();
  // Answers that use every input: R 2.05, flap 12, wag -7 and distortions 1.02 and 0.98.
  ProgramRun made = run_in(imidmodel_path(), dir, "2.05\n12\n-7\n1.02\n0.98\n");
  ASSERT_EQ(made.status, 0) << made.err;
  write_file_text(dir + "/spring.inp",
                  "STRETCHES\n"
                  "  0  1   27.9  2.0\n"
                  "  1  2  400.0  2.0\n"
                  "  1  3  400.0  2.0\n"
                  "  2  4  400.0  2.0\n"
                  "  3  5  400.0  2.0\n"
                  "  4  5  400.0  2.0\n"
                  "END\n");
  // FEFF takes no answers, so standard input is empty and it runs in the folder holding feff.inp
  // and spring.inp.
  ProgramRun run = run_in(feff, dir, "");
  ASSERT_EQ(run.status, 0) << run.out << run.err;

  // Lines that are blank or start with '#' are skipped. Every other line must start with two
  // finite numbers whose first, k, rises strictly from row to row, and more than 100 such rows are
  // required.
  std::istringstream chi(read_file_text(dir + "/chi.dat"));
  std::string line;
  int rows = 0;
  // Starting at -1 lets a first row with any k above -1 pass the rising check.
  double last_k = -1;
  while (std::getline(chi, line)) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    double k = NAN, value = NAN;
    fields >> k >> value;
    ASSERT_FALSE(fields.fail()) << line;
    EXPECT_TRUE(std::isfinite(k) && std::isfinite(value)) << line;
    EXPECT_GT(k, last_k);
    last_k = k;
    rows++;
  }
  EXPECT_GT(rows, 100) << run.out;
}

// ------------------------------------------------------------------ spectsum

using Row = std::array<float, 8>;

// Little-endian: the lowest byte goes first. For example, 32 becomes the bytes 0x20, 0, 0, 0.
void put_u32(std::string &bytes, uint32_t v) {
  for (int i = 0; i < 4; i++) bytes += static_cast<char>((v >> (8 * i)) & 0xff);
}

// memcpy takes the float's bit pattern without reinterpreting the pointer, and the bits are then
// written little-endian.
void put_floats(std::string &bytes, const float *values, int count) {
  for (int i = 0; i < count; i++) {
    uint32_t bits;
    std::memcpy(&bits, &values[i], 4);
    put_u32(bytes, bits);
  }
}

// Frames the values as a Fortran sequential unformatted record, with the byte count both before
// and after the data. For example, 8 floats make 4 + 32 + 4 = 40 bytes with both markers 32.
void put_record(std::string &bytes, const float *values, int count) {
  put_u32(bytes, static_cast<uint32_t>(count) * 4);
  put_floats(bytes, values, count);
  put_u32(bytes, static_cast<uint32_t>(count) * 4);
}

// Header records filled with seed, seed + 1, ...
std::string ave_header(float seed, int records = 10) {
  // Ten records of 20 floats (80 bytes each). Value v of record r is seed + 20r + v, so with seed
  // 1 the last value is 1 + 180 + 19 = 200.
  std::string bytes;
  for (int r = 0; r < records; r++) {
    float values[20];
    for (int v = 0; v < 20; v++) values[v] = seed + static_cast<float>(r * 20 + v);
    put_record(bytes, values, 20);
  }
  return bytes;
}

// The header followed by one 8-float record per row.
std::string ave_file(const std::vector<Row> &rows, float header_seed = 1.0f) {
  std::string bytes = ave_header(header_seed);
  for (const Row &row : rows) put_record(bytes, row.data(), 8);
  return bytes;
}

// Rows at the given abscissas, every value column f(x) + 100 * (column - 1).
template <class F>
std::vector<Row> rows_of(const std::vector<float> &xs, F f) {
  // Column 0 is the abscissa and columns 1 to 7 are f(x) plus 0, 100, ..., 600. With f(x) = x at x
  // = 3, the row is 3, 3, 103, ..., 603.
  std::vector<Row> rows;
  for (float x : xs) {
    Row row;
    row[0] = x;
    for (int c = 1; c < 8; c++) row[c] = f(x) + 100.0f * static_cast<float>(c - 1);
    rows.push_back(row);
  }
  return rows;
}

// Each abscissa is computed as from + step * i rather than by repeated addition, so rounding does
// not build up along the grid.
std::vector<float> steps(float from, float step, int count) {
  std::vector<float> xs;
  for (int i = 0; i < count; i++) xs.push_back(from + step * static_cast<float>(i));
  return xs;
}

struct AveRead {
  bool ok = false;
  std::vector<std::array<float, 20>> header;
  std::vector<Row> rows;
};

// Strict reader for checking outputs: every record framed, 10 headers.
AveRead read_ave(const std::string &path) {
  // ok is set only when the whole file splits into framed records, the first ten of 80 bytes and
  // all later ones of 32. Any other shape returns early with ok false and whatever was read so
  // far.
  std::string bytes = read_file_text(path);
  AveRead result;
  size_t at = 0;
  // The cast to unsigned char keeps bytes of 0x80 and above from sign-extending into the higher
  // bits.
  auto u32 = [&](size_t p) {
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) v |= uint32_t(static_cast<unsigned char>(bytes[p + i])) << (8 * i);
    return v;
  };
  while (at < bytes.size()) {
    if (at + 4 > bytes.size()) return result;
    uint32_t length = u32(at);
    // The record must fit in the file with room for its trailing marker, and that marker must
    // equal the leading one.
    if (at + 8 + length > bytes.size() || u32(at + 4 + length) != length) return result;
    std::vector<float> values(length / 4);
    std::memcpy(values.data(), bytes.data() + at + 4, length);
    if (result.header.size() < 10) {
      if (length != 80) return result;
      std::array<float, 20> h;
      std::copy(values.begin(), values.end(), h.begin());
      result.header.push_back(h);
    } else {
      if (length != 32) return result;
      Row row;
      std::copy(values.begin(), values.end(), row.begin());
      result.rows.push_back(row);
    }
    at += 8 + length;
  }
  // A file with all ten headers and no rows is still ok.
  result.ok = result.header.size() == 10;
  return result;
}

struct Input {
  const char *name;
  const char *weight;
};

// The answers in the order spectsum asks for them. For example, {{"a.ave", "1"}} with "o.ave"
// gives "1\na.ave\n1\no.ave\n".
std::string answers_for(const std::vector<Input> &inputs, const std::string &output) {
  std::string text = std::to_string(inputs.size()) + "\n";
  for (const Input &input : inputs) text += std::string(input.name) + "\n" + input.weight + "\n";
  return text + output + "\n";
}

// The second name carries trailing blanks, which the summary line does not show. The weights total
// 1 + 2.5 - 0.5 = 3, so at x = 3 column 1 is 3 * 3 = 9 and column 7 is 603 * 3 = 1809, while the
// abscissa stays 3.
TEST(Spectsum, DialogueAndNameLines) {
  std::string dir = scratch_dir();
  std::vector<Row> rows = rows_of(steps(1, 1, 5), [](float x) { return x; });
  write_file_text(dir + "/a.ave", ave_file(rows));
  write_file_text(dir + "/b.ave", ave_file(rows));
  ProgramRun run = run_in(spectsum_path(), dir, "3\na.ave\n1\na.ave  \n2.5\nb.ave\n-0.5\nsum.ave\n");
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out,
            " Program to Add/Subtract .AVE files\n"
            " Version 2.0\n"
            " Enter number of files to add :"
            " Enter filename for file # 1 : Enter weight for this file :"
            " Enter filename for file # 2 : Enter weight for this file :"
            " Enter filename for file # 3 : Enter weight for this file :"
            " Enter filename for output  :"
            " File  1 : a.ave Weight :   1.00000    \n"
            " File  2 : a.ave Weight :   2.50000    \n"
            " File  3 : b.ave Weight : -0.500000    \n");
  AveRead sum = read_ave(dir + "/sum.ave");
  ASSERT_TRUE(sum.ok);
  ASSERT_EQ(sum.rows.size(), 5u);
  EXPECT_EQ(sum.rows[2][0], 3.0f);
  EXPECT_EQ(sum.rows[2][1], 3.0f * 3.0f);
  EXPECT_EQ(sum.rows[2][7], 603.0f * 3.0f);
}

TEST(Spectsum, WeightField) {
  const std::pair<const char *, const char *> cases[] = {
      {"1", "  1.00000    "},        {"-0.5", "-0.500000    "},       {"0.1", " 0.100000    "},
      {"0.09999999", " 0.100000    "}, {"123456.7", "  123457.    "},   {"999999.4", "  999999.    "},
      {"999999.6", " 0.100000E+07"}, {"0.05", " 0.500000E-01"},       {"-2.5e-7", "-0.250000E-06"},
      {"1d10", " 0.100000E+11"},     {"0", " 0.000000E+00"},          {"-12.34567", " -12.3457    "},
  };
  std::string dir = scratch_dir();
  write_file_text(dir + "/a.ave", ave_file(rows_of(steps(1, 1, 4), [](float x) { return x; })));
  int n = 0;
  for (const auto &[weight, field] : cases) {
    SCOPED_TRACE(weight);
    std::string output = "out" + std::to_string(n++) + ".ave";
    ProgramRun run = run_in(spectsum_path(), dir, answers_for({{"a.ave", weight}}, output));
    EXPECT_EQ(run.status, 0) << run.err;
    size_t at = run.out.find(" File  1 : a.ave Weight : ");
    ASSERT_NE(at, std::string::npos) << run.out;
    // The prefix " File  1 : a.ave Weight : " is 26 characters long. Whatever follows it must be
    // exactly the field and a newline, which also makes it the last line.
    EXPECT_EQ(run.out.substr(at + 26), std::string(field) + "\n");
  }
}

// A non-default header seed and 300 rows of a sine make every byte distinctive. Running spectsum
// again on its own output checks that what it writes reads back the same.
TEST(Spectsum, OneFileWithWeightOneIsReproducedByteForByte) {
  std::string dir = scratch_dir();
  std::string original = ave_file(rows_of(steps(0.25f, 0.1f, 300), [](float x) { return std::sin(x) * 3.7f; }), 7.5f);
  write_file_text(dir + "/a.ave", original);
  ProgramRun run = run_in(spectsum_path(), dir, answers_for({{"a.ave", "1"}}, "copy.ave"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file_text(dir + "/copy.ave"), original);
  // and what spectsum wrote reads back the same
  run = run_in(spectsum_path(), dir, answers_for({{"copy.ave", "1"}}, "copy2.ave"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(read_file_text(dir + "/copy2.ave"), original);
}

// The two files differ only in their headers (seeds 1 and 500), so seed 1 in the result shows that
// the header comes from the first file. The abscissas are kept while every value cancels to 0.
TEST(Spectsum, IdenticalFilesWithOppositeWeightsCancel) {
  std::string dir = scratch_dir();
  std::vector<Row> rows = rows_of(steps(-3, 0.37f, 40), [](float x) { return x * x * x - 2 * x; });
  write_file_text(dir + "/a.ave", ave_file(rows, 1));
  write_file_text(dir + "/b.ave", ave_file(rows, 500));
  ProgramRun run = run_in(spectsum_path(), dir, answers_for({{"a.ave", "1"}, {"b.ave", "-1"}}, "zero.ave"));
  ASSERT_EQ(run.status, 0) << run.err;
  AveRead sum = read_ave(dir + "/zero.ave");
  ASSERT_TRUE(sum.ok);
  ASSERT_EQ(sum.rows.size(), rows.size());
  for (size_t k = 0; k < rows.size(); k++) {
    EXPECT_EQ(sum.rows[k][0], rows[k][0]);
    for (int c = 1; c < 8; c++) EXPECT_EQ(sum.rows[k][c], 0.0f) << k << " " << c;
  }
  // the header is the first file's
  EXPECT_EQ(sum.header[0][0], 1.0f);
  EXPECT_EQ(sum.header[9][19], 200.0f);
}

// For y = x^4 the cubic through nodes a, b, c, d differs from y by exactly
// (x-a)(x-b)(x-c)(x-d), so each expected value names the rows used.
double quartic_through(double x, std::initializer_list<double> nodes) {
  double product = 1;
  for (double node : nodes) product *= x - node;
  return x * x * x * x - product;
}

// The grid file is all zeros with weight 1, so the output follows its 11 abscissas and takes the
// interpolated values of the second file.
TEST(Spectsum, CubicThroughTwoRowsEachSideAndExtrapolation) {
  std::string dir = scratch_dir();
  // The grid 0, 1, ..., 10; the second file half a step off, 0.5 ... 9.5,
  // so it ends before the grid does.
  write_file_text(dir + "/grid.ave", ave_file(rows_of(steps(0, 1, 11), [](float) { return 0.0f; }), 3));
  write_file_text(dir + "/half.ave",
                  ave_file(rows_of(steps(0.5f, 1, 10), [](float x) { return x * x * x * x; }), 900));
  ProgramRun run = run_in(spectsum_path(), dir, answers_for({{"grid.ave", "1"}, {"half.ave", "1"}}, "out.ave"));
  ASSERT_EQ(run.status, 0) << run.err;
  AveRead sum = read_ave(dir + "/out.ave");
  ASSERT_TRUE(sum.ok);
  ASSERT_EQ(sum.rows.size(), 11u);
  EXPECT_EQ(sum.header[0][0], 3.0f);
  struct Case {
    int k;
    double expected;
  };
  // Grid point x = 3 lies between rows 2.5 and 3.5, so two rows on each side are 1.5 to 4.5. Near
  // either end there are not two on a side, so the first or last four rows are used, even for x =
  // 0 and x = 10 outside the data.
  const Case cases[] = {
      {0, quartic_through(0, {0.5, 1.5, 2.5, 3.5})},  // before the first row: first four rows
      {1, quartic_through(1, {0.5, 1.5, 2.5, 3.5})},
      {2, quartic_through(2, {0.5, 1.5, 2.5, 3.5})},
      {3, quartic_through(3, {1.5, 2.5, 3.5, 4.5})},  // two rows on each side
      {5, quartic_through(5, {3.5, 4.5, 5.5, 6.5})},
      {8, quartic_through(8, {6.5, 7.5, 8.5, 9.5})},
      {9, quartic_through(9, {6.5, 7.5, 8.5, 9.5})},   // last row: last four rows
      {10, quartic_through(10, {6.5, 7.5, 8.5, 9.5})}, // past the end: extrapolated
  };
  for (const Case &c : cases) {
    for (int col = 1; col < 8; col++) {
      // Both files add 100 * (col - 1), and a cubic reproduces that linear part exactly, so the
      // offset appears twice.
      double expected = c.expected + 100.0 * (col - 1) + 100.0 * (col - 1);
      // The relative part allows for float rounding of values up to 10^4, and the absolute part
      // allows for it near zero.
      EXPECT_NEAR(sum.rows[c.k][col], expected, 1e-6 * std::fabs(expected) + 2e-3) << "x " << c.k << " col " << col;
    }
  }
}

// Files too short for four rows, and repeated abscissas, interpolated on the
// grid of the first file (0 .. 5 in halves).
TEST(Spectsum, ShortFilesAndRepeatedAbscissas) {
  struct Case {
    const char *what;
    std::vector<float> xs;
    std::vector<float> ys;  // first value column; the others add 100 each
    float x;
    float expected;
  };
  // Worked values: two rows (1, 1) and (2, 3) give slope 2, so x = 4 gives 7. With the repeated 1
  // passed over, the rows left are 0, 1, 8, 27 on x^3, so x = 0.5 gives 0.125.
  const Case cases[] = {
      {"one row: constant", {2}, {7}, 4.5f, 7},
      {"two rows: line", {1, 2}, {1, 3}, 4.0f, 7},
      {"three rows: parabola", {1, 2, 3}, {1, 4, 9}, 5.0f, 25},
      {"repeat in the middle: the later row is passed over", {0, 1, 1, 2, 3}, {0, 1, 99, 8, 27}, 0.5f, 0.125f},
      {"three equal abscissas", {0, 1, 1, 1, 2, 3}, {0, 1, 99, 98, 8, 27}, 0.5f, 0.125f},
      {"repeats at the end are dropped", {0, 1, 2, 3, 3, 3}, {0, 1, 8, 27, 50, 60}, 4.0f, 64},
      {"repeats at the end, inside the range", {0, 1, 2, 3, 3}, {0, 1, 8, 27, 50}, 2.5f, 15.625f},
      {"repeat near the end with no row after", {0, 1, 2, 2, 3}, {0, 1, 4, 99, 9}, 2.5f, 6.25f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string dir = scratch_dir();
    // The grid file gets weight 0, so only b.ave shapes the result while the grid supplies the 11
    // abscissas 0, 0.5, ..., 5.
    write_file_text(dir + "/grid.ave", ave_file(rows_of(steps(0, 0.5f, 11), [](float) { return 0.0f; })));
    std::vector<Row> rows;
    for (size_t i = 0; i < c.xs.size(); i++) {
      Row row;
      row[0] = c.xs[i];
      for (int col = 1; col < 8; col++) row[col] = c.ys[i] + 100.0f * static_cast<float>(col - 1);
      rows.push_back(row);
    }
    write_file_text(dir + "/b.ave", ave_file(rows));
    ProgramRun run = run_in(spectsum_path(), dir, answers_for({{"grid.ave", "0"}, {"b.ave", "1"}}, "out.ave"));
    ASSERT_EQ(run.status, 0) << run.err;
    AveRead sum = read_ave(dir + "/out.ave");
    ASSERT_TRUE(sum.ok);
    ASSERT_EQ(sum.rows.size(), 11u);
    for (const Row &row : sum.rows)
      for (int col = 1; col < 8; col++) EXPECT_TRUE(std::isfinite(row[col])) << "x " << row[0];
    // The grid step is 0.5, so x = 4.5 is output row 9. The abscissa is also checked so that a
    // wrong row cannot pass.
    const Row &row = sum.rows[static_cast<size_t>(c.x * 2)];
    ASSERT_EQ(row[0], c.x);
    for (int col = 1; col < 8; col++)
      EXPECT_NEAR(row[col], c.expected + 100.0f * static_cast<float>(col - 1), 1e-3) << "col " << col;
  }
}

// Both files hold 1500 rows. Only 1024 of each are read, so the output has rows 0 to 1023.
TEST(Spectsum, OnlyTheFirst1024RowsAreRead) {
  std::string dir = scratch_dir();
  write_file_text(dir + "/long.ave", ave_file(rows_of(steps(0, 1, 1500), [](float x) { return x; })));
  // Half a step off, the second file's last grid point takes its last four
  // rows; a 1025th row, if it were read, would be among them.
  std::vector<Row> second = rows_of(steps(0.5f, 1, 1500), [](float x) { return 2 * x; });
  // Rows from index 1024 on (abscissa 1024.5 and up) get 1e6 in column 1. Grid point 1023 lies
  // between 1022.5 and 1023.5, so two rows on each side would need row 1024.
  for (size_t i = 1024; i < second.size(); i++) second[i][1] = 1e6f;
  write_file_text(dir + "/second.ave", ave_file(second));
  ProgramRun run = run_in(spectsum_path(), dir, answers_for({{"long.ave", "1"}, {"second.ave", "1"}}, "out.ave"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("long.ave holds more than 1024 data rows; only the first 1024 are used"), std::string::npos)
      << run.err;
  AveRead sum = read_ave(dir + "/out.ave");
  ASSERT_TRUE(sum.ok);
  ASSERT_EQ(sum.rows.size(), 1024u);
  EXPECT_EQ(sum.rows[1023][0], 1023.0f);
  // 1023 from the first file plus 2 * 1023 from the second, which is 3069.
  EXPECT_NEAR(sum.rows[1023][1], 3.0 * 1023.0, 1e-2);
}

// Twelve copies with weight 0.5 add up to weight 6, so at x = 4 column 1 is 24. The two-digit file
// number fills the field that holds a space before single digits.
TEST(Spectsum, ManyFilesAndNone) {
  std::string dir = scratch_dir();
  std::vector<Row> rows = rows_of(steps(1, 1, 6), [](float x) { return x; });
  write_file_text(dir + "/a.ave", ave_file(rows));
  std::vector<Input> twelve(12, Input{"a.ave", "0.5"});
  ProgramRun run = run_in(spectsum_path(), dir, answers_for(twelve, "six.ave"));
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(" Enter filename for file #12 :"), std::string::npos);
  EXPECT_NE(run.out.find(" File 12 : a.ave Weight : "), std::string::npos);
  AveRead sum = read_ave(dir + "/six.ave");
  ASSERT_TRUE(sum.ok);
  ASSERT_EQ(sum.rows.size(), 6u);
  EXPECT_EQ(sum.rows[3][1], 6.0f * 4.0f);

  // No files: ten zero header records and no rows.
  run = run_in(spectsum_path(), dir, "0\nempty.ave\n");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, " Program to Add/Subtract .AVE files\n Version 2.0\n Enter number of files to add :"
                     " Enter filename for output  :");
  std::string zeros;
  for (int r = 0; r < 10; r++) {
    float values[20] = {};
    put_record(zeros, values, 20);
  }
  EXPECT_EQ(read_file_text(dir + "/empty.ave"), zeros);
}

// Records are numbered from 1 with the ten headers included, so data row n is record n + 10.
TEST(Spectsum, FailuresLeaveNoOutput) {
  std::vector<Row> rows = rows_of(steps(1, 1, 6), [](float x) { return x; });
  std::string good = ave_file(rows);
  // A file of a header only.
  std::string header_only = ave_header(1);
  // Record 3 of length 64.
  std::string short_header = ave_header(1, 2);
  {
    float values[16] = {};
    put_record(short_header, values, 16);
  }
  // Header then a row of 7 reals (record 11).
  std::string short_row = ave_header(1);
  put_record(short_row, rows[0].data(), 7);
  // Record 12 with markers that disagree.
  std::string disagree = ave_header(1);
  put_record(disagree, rows[0].data(), 8);
  put_u32(disagree, 32);
  put_floats(disagree, rows[1].data(), 8);
  put_u32(disagree, 40);
  // The last record cut short.
  std::string cut = good.substr(0, good.size() - 6);
  // Two bytes of a marker after the last row.
  std::string stray = good + std::string(2, '\0');
  // Only 4 header records.
  std::string few_headers = ave_header(1, 4);

  struct Case {
    const char *what;
    // An empty string means b.ave is not written at all, so opening it fails.
    std::string second;  // content of b.ave ("" for no file)
    std::string answers;
    std::string message_part;
  };
  const std::string ab = answers_for({{"a.ave", "1"}, {"b.ave", "1"}}, "out.ave");
  const Case cases[] = {
      {"missing input", "", ab, "cannot open b.ave: No such file or directory"},
      {"header record of wrong length", short_header, ab, "b.ave: record 3: length 64"},
      {"row shorter than 8 reals", short_row, ab, "b.ave: record 11: length 28"},
      {"markers disagree", disagree, ab, "b.ave: record 12: the length markers disagree (32 before, 40 after)"},
      {"ends inside a record", cut, ab, "b.ave: record 16: the file ends inside the record"},
      {"ends inside a marker", stray, ab, "b.ave: record 17: the file ends inside the record"},
      {"ends inside the header", few_headers, ab, "b.ave: the file ends after 4 of its 10 header records"},
      {"no rows to interpolate", header_only, ab, "b.ave holds no data rows"},
      {"number of files not a whole number", good, "2.5\na.ave\n1\n", "the number of files is not a whole number: \"2.5\""},
      {"number of files not a number", good, "two\n", "the number of files is not a whole number: \"two\""},
      {"weight not a number", good, "1\na.ave\none\nout.ave\n", "the weight of file # 1 is not a number: \"one\""},
      {"input ends among the names", good, "2\na.ave\n1\n", "input ended before the name of file # 2 was given"},
      {"input ends before the weight", good, "1\na.ave\n\n", "input ended before the weight of file # 1 was given"},
      {"empty name", good, "1\n\n", "no name given for file # 1"},
      {"empty output name", good, "1\na.ave\n1\n   \n", "no name given for the output file"},
      {"name holding a NUL byte", good, std::string("1\na.ave\0b\n1\nout.ave\n", 20),
       "the name of file # 1 holds a NUL byte"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string dir = scratch_dir();
    write_file_text(dir + "/a.ave", good);
    std::set<std::string> before{"a.ave"};
    if (!c.second.empty()) {
      write_file_text(dir + "/b.ave", c.second);
      before.insert("b.ave");
    }
    ProgramRun run = run_in(spectsum_path(), dir, c.answers);
    EXPECT_EQ(run.status, 1);
    // The message must be prefixed with the program name and must take exactly one line.
    EXPECT_NE(run.err.find("spectsum: " + c.message_part), std::string::npos) << run.err;
    EXPECT_EQ(line_count(run.err), 1) << run.err;
    // The folder must list exactly the files written beforehand, so neither an output nor a
    // temporary file is left.
    EXPECT_EQ(files_in(dir), before);
  }
}

// Rows whose abscissas go down, are not numbers or are too small to compute
// with, and sums that overflow, give values that are wrong or no numbers:
// refused, naming the file and the row, and nothing is written.
TEST(Spectsum, RowsThatCannotBeInterpolatedAndSumsThatOverflowAreRefused) {
  // Rows whose every value column is x plus the column offset.
  auto with_x = [](std::vector<float> xs) { return rows_of(xs, [](float x) { return x; }); };
  std::vector<Row> good = with_x({1, 2, 3, 4, 5, 6});
  std::vector<Row> nan_value = good;
  nan_value[2][3] = NAN;
  // 3e38 + 3e38 = 6e38 is above the float maximum of about 3.4e38. In the case with weight 1e38,
  // value 1 (1e38 * 1) still fits but value 2 (1e38 * 101) does not, hence "value 2".
  std::vector<Row> huge = rows_of(steps(1, 1, 6), [](float) { return 3e38f; });
  struct Case {
    const char *what;
    std::vector<Row> first, second;
    const char *first_weight, *second_weight;
    std::string message;
  };
  const Case cases[] = {
      {"a decrease in the second file", good, with_x({1, 2, 3, 2.5f, 4, 5}), "1", "1",
       "b.ave: data row 4 (record 14): the abscissa 2.5 is below the 3 of the row before; the rows must be in "
       "ascending abscissa; no output written"},
      {"a decrease after repeats", good, with_x({1, 2, 2, 1.5f, 4}), "1", "1",
       "b.ave: data row 4 (record 14): the abscissa 1.5 is below the 2 of the row before"},
      {"a decrease in the file giving the grid", with_x({1, 3, 2, 4}), good, "1", "1",
       "a.ave: data row 3 (record 13): the abscissa 2 is below the 3 of the row before"},
      {"an abscissa that is no number", good, with_x({1, NAN, 3, 4}), "1", "1",
       "b.ave: data row 2 (record 12): the abscissa is not a finite number"},
      {"an infinite abscissa", good, with_x({1, 2, 3, INFINITY}), "1", "1",
       "b.ave: data row 4 (record 14): the abscissa is not a finite number"},
      {"a subnormal abscissa", good, with_x({1e-40f, 1, 2, 3}), "1", "1",
       "b.ave: data row 1 (record 11): the abscissa 9.99995e-41 is too small to compute with"},
      {"a value that is no number", good, nan_value, "1", "1",
       "b.ave: data row 3 (record 13): value 3 is not a finite number"},
      {"weights whose sum overflows", huge, huge, "1", "1",
       "the weighted sum is not finite at output row 1 (abscissa 1), value 1, once b.ave (weight 1) is added; no "
       "output written"},
      {"a weight that overflows alone", good, good, "1e38", "1",
       "the weighted sum is not finite at output row 1 (abscissa 1), value 2, once a.ave (weight 1e+38) is added"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string dir = scratch_dir();
    write_file_text(dir + "/a.ave", ave_file(c.first));
    write_file_text(dir + "/b.ave", ave_file(c.second));
    ProgramRun run = run_in(spectsum_path(), dir,
                            answers_for({{"a.ave", c.first_weight}, {"b.ave", c.second_weight}}, "out.ave"));
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.err.find("spectsum: " + c.message), std::string::npos) << run.err;
    EXPECT_EQ(line_count(run.err), 1) << run.err;
    EXPECT_EQ(files_in(dir), (std::set<std::string>{"a.ave", "b.ave"}));
  }
}

// missing.ave could not be opened, yet the message is about the output. So the existing output is
// caught when its name is given, before any input is read.
TEST(Spectsum, AnExistingOutputIsRefusedBeforeAnyWork) {
  std::string dir = scratch_dir();
  write_file_text(dir + "/a.ave", ave_file(rows_of(steps(1, 1, 6), [](float x) { return x; })));
  write_file_text(dir + "/out.ave", "keep me");
  ProgramRun run = run_in(spectsum_path(), dir, answers_for({{"a.ave", "1"}, {"missing.ave", "1"}}, "out.ave"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "spectsum: output file out.ave already exists; nothing written\n");
  // refused at the prompt: no input was opened
  EXPECT_EQ(run.out.find(" File "), std::string::npos) << run.out;
  EXPECT_EQ(read_file_text(dir + "/out.ave"), "keep me");
  EXPECT_EQ(files_in(dir), (std::set<std::string>{"a.ave", "out.ave"}));
}

}  // namespace
