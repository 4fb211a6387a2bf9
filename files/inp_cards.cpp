#include "files/inp_cards.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

enum NumberKind { kWhole, kReal };

struct NumberRule {
  NumberKind kind;
  double low, high;
};

// One card: the numbers FEFF reads from it (the first `required` must be
// there), one rule for each or, with repeated, one rule for all, and the
// reason shown when the value breaks them.
struct CardRule {
  const char *name;
  int required, most;
  bool repeated;
  NumberRule numbers[3];
  const char *reason;
};

const CardRule kCards[INP_CARD_COUNT] = {
    {"HOLE", 1, 2, false, {{kWhole, 0, 40}, {kReal, 0, 2}}, "edge code 0 to 40, then S02 from 0 to 2"},
    {"CONTROL", 1, 6, true, {{kWhole, 0, 1}}, "up to 6 numbers, each 0 or 1"},
    {"PRINT", 1, 6, true, {{kWhole, 0, 9}}, "up to 6 whole numbers from 0 to 9"},
    {"DEBYE",
     2,
     3,
     false,
     {{kReal, 0, 10000}, {kReal, 1, 10000}, {kWhole, 0, 9}},
     "T 0 to 10000 K, Debye T 1 to 10000 K, [model 0-9]"},
    {"CRITERIA", 2, 2, false, {{kReal, 0, 100}, {kReal, 0, 100}}, "two numbers from 0 to 100 (%)"},
    {"NLEG", 1, 1, false, {{kWhole, 2, 10}}, "a whole number from 2 to 10"},
    {"RMAX", 1, 1, false, {{kReal, 0.5, 1000}}, "a number from 0.5 to 1000 \xC3\x85"},
};

bool blank(char c) { return c == ' ' || c == '\t'; }

// A number as FEFF's list-directed read takes it: digits, sign, point and an
// exponent (E or D); no words, no "nan" or "inf", nothing beyond a double.
bool read_number(const char *token, int length, NumberKind kind, double *value) {
  char text[64];
  if (length <= 0 || length >= (int)sizeof text) return false;
  for (int i = 0; i < length; i++) {
    char c = token[i];
    if (c == 'd' || c == 'D') c = 'e';
    bool allowed = (c >= '0' && c <= '9') || c == '+' || c == '-' || (kind == kReal && (c == '.' || c == 'e' || c == 'E'));
    if (!allowed) return false;
    text[i] = c;
  }
  text[length] = '\0';
  char *end = nullptr;
  double v = std::strtod(text, &end);
  if (end != text + length || !std::isfinite(v)) return false;
  *value = v;
  return true;
}

} // namespace

const char *inp_card_name(int card) { return card >= 0 && card < INP_CARD_COUNT ? kCards[card].name : ""; }

const char *inp_card_problem(int card, const char *value) {
  if (card < 0 || card >= INP_CARD_COUNT) return "no such card";
  const CardRule &rule = kCards[card];
  const char *p = value ? value : "";
  while (blank(*p)) p++;
  if (!*p) return nullptr;
  int read = 0;
  while (*p && read < rule.most) {
    const char *start = p;
    while (*p && !blank(*p)) p++;
    // A comment ends what FEFF reads of the line.
    if (*start == '*' || *start == '!') break;
    const NumberRule &number = rule.numbers[rule.repeated ? 0 : read];
    double v = 0;
    if (!read_number(start, (int)(p - start), number.kind, &v) || v < number.low || v > number.high)
      return rule.reason;
    read++;
    while (blank(*p)) p++;
  }
  return read < rule.required ? rule.reason : nullptr;
}
