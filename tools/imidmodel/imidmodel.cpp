// imidmodel: asks for the geometry of a zinc ion bound to the coordinating
// nitrogen of one imidazole ring and writes the six-atom cluster as a
// ready-to-run FEFF input, "feff.inp" in the current directory.
//
// All five answers are read and checked before the file is touched: answers
// that put a coordinate beyond its column, or two atoms closer than 0.5 Å,
// are refused. The file is replaced
// whole or not at all (base/file_replace.h): a failed run leaves any earlier
// "feff.inp" as it was, a link is written through, and a read-only file is
// refused.

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <sys/types.h>

#include "base/file_replace.h"

namespace {

const char *const kProgram = "imidmodel";
const char *const kOutputName = "feff.inp";

// One atom of the ring template: Å, ring in the plane z = 0 with the
// coordinating nitrogen at the origin. `shell` is 1 for the coordinating
// atom, 2 and 3 for the atoms that the distortion factors stretch.
struct RingAtom {
  int potential;
  int z;
  const char *symbol;
  float x, y;
  int shell;
};

const RingAtom kRing[5] = {
    {1, 7, "N", 0.0f, 0.0f, 1},
    {2, 6, "C", -1.0331f, 0.8168f, 2},
    {3, 6, "C", 1.0999f, 0.8168f, 2},
    {4, 7, "N", -0.6525f, 2.0933f, 3},
    {5, 6, "C", 0.6991f, 2.1038f, 3},
};

// The five questions, in the order they are asked. The leading blank is
// part of each prompt and is shown.
const char *const kPrompts[5] = {
    " Enter M-N bond-length :",
    " Enter flap angle :",
    " Enter wag angle  :",
    " Enter ring distortion - 2nd shell (1=none):",
    " Enter ring distortion - 3rd shell (1=none):",
};

// The question without its leading blank and colon, for messages.
std::string question_name(int index) {
  std::string text = kPrompts[index] + 1;
  while (!text.empty() && (text.back() == ':' || text.back() == ' ')) text.pop_back();
  return text;
}

// Sine and cosine of an angle in degrees. Multiples of 90 degrees give exact
// values, so that a flap of 90 puts the zinc exactly on the z axis and a wag
// of 0 leaves it exactly in the ring plane.
double sin_degrees(double degrees) {
  double r = std::fmod(degrees, 360.0);
  if (r < 0) r += 360.0;
  if (r == 0.0 || r == 180.0) return 0.0;
  if (r == 90.0) return 1.0;
  if (r == 270.0) return -1.0;
  return std::sin(r * (M_PI / 180.0));
}

double cos_degrees(double degrees) { return sin_degrees(degrees + 90.0); }

// A real number as Fortran free-form input writes it: optional sign, digits
// with an optional decimal point (at least one digit), optional exponent
// introduced by E or D. Returns 0 when `token` is not such a number.
int parse_real(const std::string &token, double &value) {
  size_t i = 0;
  size_t n = token.size();
  std::string text;
  if (i < n && (token[i] == '+' || token[i] == '-')) text += token[i++];
  int digits = 0;
  while (i < n && std::isdigit(static_cast<unsigned char>(token[i]))) text += token[i++], digits++;
  if (i < n && token[i] == '.') {
    text += token[i++];
    while (i < n && std::isdigit(static_cast<unsigned char>(token[i]))) text += token[i++], digits++;
  }
  if (digits == 0) return 0;
  if (i < n && std::strchr("eEdD", token[i])) {
    text += 'e';
    i++;
    if (i < n && (token[i] == '+' || token[i] == '-')) text += token[i++];
    int exponent_digits = 0;
    while (i < n && std::isdigit(static_cast<unsigned char>(token[i]))) text += token[i++], exponent_digits++;
    if (exponent_digits == 0) return 0;
  }
  if (i != n) return 0;
  value = std::strtod(text.c_str(), nullptr);
  return 1;
}

bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == ',' || c == '/'; }

// Asks question `index` and reads its answer: the first field of the next
// non-blank line, which may be followed by a separator and anything else.
// Ends the program on a bad answer or at the end of the input.
float ask_real(int index) {
  std::fputs(kPrompts[index], stdout);
  std::fflush(stdout);
  char *line = nullptr;
  size_t capacity = 0;
  for (;;) {
    ssize_t length = getline(&line, &capacity, stdin);
    if (length < 0) {
      std::free(line);
      std::fprintf(stderr, "%s: input ended before the answer to \"%s\"; %s not written\n", kProgram,
                   question_name(index).c_str(), kOutputName);
      std::exit(1);
    }
    std::string text(line, static_cast<size_t>(length));
    if (!text.empty() && text.back() == '\n') text.pop_back();
    size_t start = text.find_first_not_of(" \t\r");
    if (start == std::string::npos) continue;  // an empty line is passed over
    size_t end = start;
    while (end < text.size() && !is_separator(text[end])) end++;
    std::string token = text.substr(start, end - start);
    double value = 0;
    int ok = parse_real(token, value);
    float single = static_cast<float>(value);
    if (!ok || !std::isfinite(single)) {
      std::free(line);
      std::fprintf(stderr, "%s: the answer to \"%s\" is not a number: \"%s\"; %s not written\n", kProgram,
                   question_name(index).c_str(), text.substr(start).c_str(), kOutputName);
      std::exit(1);
    }
    std::free(line);
    return single;
  }
}

// Fortran F7.4: the value rounded to 4 decimals, right-aligned in 7
// characters, or 7 asterisks when it does not fit. A value that rounds to
// zero prints without a sign.
std::string coordinate_field(float value) {
  if (!std::isfinite(value)) return "*******";
  char text[64];
  std::snprintf(text, sizeof text, "%.4f", static_cast<double>(value));
  const char *shown = std::strcmp(text, "-0.0000") == 0 ? "0.0000" : text;
  size_t length = std::strlen(shown);
  if (length > 7) return "*******";
  return std::string(7 - length, ' ') + shown;
}

void append_potential(std::string &out, int potential, int z, const char *symbol) {
  char line[64];
  // col 1 blank, 2-5 potential, 6 blank, 7-10 Z, 11-12 blank, 13-14 symbol
  std::snprintf(line, sizeof line, " %4d %4d  %-2s\n", potential, z, symbol);
  out += line;
}

void append_atom(std::string &out, float x, float y, float z, int potential, const char *symbol) {
  char line[64];
  // cols 2-8 x, 10-16 y, 18-24 z (F7.4), 26-27 potential, 29-30 symbol
  std::snprintf(line, sizeof line, " %s %s %s %2d %-2s\n", coordinate_field(x).c_str(),
                coordinate_field(y).c_str(), coordinate_field(z).c_str(), potential, symbol);
  out += line;
}

struct Answers {
  float bond_length;  // Å, zinc to coordinating nitrogen
  float flap;         // degrees, out of the ring plane
  float wag;          // degrees, within the ring plane
  float stretch2;     // factor on x and y of the second-shell carbons
  float stretch3;     // factor on x and y of the third-shell atoms
};

// One atom of the written cluster: the zinc, then the ring in template order.
struct SiteAtom {
  float position[3];
  int potential;
  const char *symbol;
  int question;  // the question whose answer sets the atom's distance from the origin; -1 none
};

constexpr int kSiteAtoms = 6;

void place_atoms(const Answers &a, SiteAtom atoms[kSiteAtoms]) {
  // Geometry in single precision, as the cluster is stored.
  float r = a.bond_length;
  float z0 = -static_cast<float>(sin_degrees(a.flap)) * r;
  float b = -static_cast<float>(cos_degrees(a.flap)) * r;
  float x0 = static_cast<float>(sin_degrees(a.wag)) * b;
  float y0 = static_cast<float>(cos_degrees(a.wag)) * b;
  atoms[0] = SiteAtom{{x0, y0, z0}, 0, "Zn", 0};
  for (int i = 0; i < 5; i++) {
    const RingAtom &atom = kRing[i];
    float factor = atom.shell == 2 ? a.stretch2 : atom.shell == 3 ? a.stretch3 : 1.0f;
    int question = atom.shell == 2 ? 3 : atom.shell == 3 ? 4 : -1;
    atoms[i + 1] = SiteAtom{{atom.x * factor, atom.y * factor, 0.0f}, atom.potential, atom.symbol, question};
  }
}

// Why the answers cannot be written, or "" when they can: a coordinate that
// its 7-character column cannot hold would be written as asterisks, which
// readers of the file take for 0 and so put the atom onto another.
std::string unwritable_coordinate(const Answers &a) {
  SiteAtom atoms[kSiteAtoms];
  place_atoms(a, atoms);
  const float values[5] = {a.bond_length, a.flap, a.wag, a.stretch2, a.stretch3};
  for (const SiteAtom &atom : atoms) {
    for (int c = 0; c < 3; c++) {
      if (coordinate_field(atom.position[c]) != "*******" || atom.question < 0) continue;
      char text[256];
      std::snprintf(text, sizeof text,
                    "the answer %g to \"%s\" puts %s (potential %d) at %c = %g, outside what the "
                    "coordinate column holds (-9.9999 to 99.9999)",
                    static_cast<double>(values[atom.question]), question_name(atom.question).c_str(), atom.symbol,
                    atom.potential, "xyz"[c], static_cast<double>(atom.position[c]));
      return text;
    }
  }
  return "";
}

// Two atoms nearer than this (Å) are no site FEFF can model: a bond length
// of 0 or a distortion of 0 puts one atom onto another.
constexpr double kClosestApproach = 0.5;

// A coordinate as the file holds it, rounded to its 4 decimals.
double written(float value) { return std::round(static_cast<double>(value) * 1e4) / 1e4; }

// Why the answers put two atoms too close together, or "" when they do not.
std::string atoms_too_close(const Answers &a) {
  SiteAtom atoms[kSiteAtoms];
  place_atoms(a, atoms);
  for (int i = 0; i < kSiteAtoms; i++)
    for (int j = i + 1; j < kSiteAtoms; j++) {
      double squared = 0;
      for (int c = 0; c < 3; c++) {
        double d = written(atoms[i].position[c]) - written(atoms[j].position[c]);
        squared += d * d;
      }
      double distance = std::sqrt(squared);
      if (distance >= kClosestApproach) continue;
      char text[256];
      std::snprintf(text, sizeof text,
                    "the answers put %s (potential %d) and %s (potential %d) %.4f A apart, closer than %.1f A",
                    atoms[i].symbol, atoms[i].potential, atoms[j].symbol, atoms[j].potential, distance,
                    kClosestApproach);
      return text;
    }
  return "";
}

std::string compose_feff_input(const Answers &a) {
  SiteAtom atoms[kSiteAtoms];
  place_atoms(a, atoms);
  std::string out;
  out += "TITLE Zn Imidazole\n";
  out += "HOLE 1 1.0\n";
  out += "CONTROL 1 1 1 1\n";
  out += "PRINT   0 0 0 3\n";
  out += "DEBYE 10.0 0 2\n";
  out += "CRITERIA 0.0 0.0\n";
  out += "NLEG     4\n";
  out += "RMAX 5.0\n";
  out += "POTENTIALS\n";
  append_potential(out, 0, 30, "Zn");
  for (const RingAtom &atom : kRing) append_potential(out, atom.potential, atom.z, atom.symbol);
  out += "ATOMS\n";
  for (const SiteAtom &atom : atoms)
    append_atom(out, atom.position[0], atom.position[1], atom.position[2], atom.potential, atom.symbol);
  return out;
}

}  // namespace

int main() {
  Answers answers;
  answers.bond_length = ask_real(0);
  answers.flap = ask_real(1);
  answers.wag = ask_real(2);
  answers.stretch2 = ask_real(3);
  answers.stretch3 = ask_real(4);

  std::string refusal = unwritable_coordinate(answers);
  if (refusal.empty()) refusal = atoms_too_close(answers);
  if (!refusal.empty()) {
    std::fprintf(stderr, "%s: %s; %s not written\n", kProgram, refusal.c_str(), kOutputName);
    return 1;
  }
  std::string text = compose_feff_input(answers);
  if (file_replace_bytes(kOutputName, text.data(), text.size(), kReplaceDefault) != 0) {
    std::fprintf(stderr, "%s: cannot create %s: %s\n", kProgram, kOutputName, file_replace_reason(errno));
    return 1;
  }
  return 0;
}
