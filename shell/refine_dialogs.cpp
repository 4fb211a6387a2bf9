/*
 * Builds and checks the four settings dialogs of the refinement. refine_dialog_begin fills a
 * RefineDialogForm from g_refine (title, labels, current values and its own copies of the default
 * texts) and picks the matching check, which the window layer calls on OK. Each check parses every
 * field first. A refused field is flagged in errors with a reason and the check returns 1. Only
 * when all fields pass does it write into g_refine and report through after_change.
 */
#include "shell/refine_dialogs.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "shell/dialog.h"
#include "shell/refine_actions.h"
#include "text/field_reason.h"
#include "text/status.h"

RefineDialogForm g_refine_dialog;

namespace {

// Label order matches the field index; the globals labels alternate the refined flag and the start
// value of each global, at 2g and 2g+1.
const char *const kBoundsLabels[] = {"Parameter (number on the page)", "Lower bound (A or deg)",
                                     "Upper bound (A or deg)"};
const char *const kGlobalsLabels[] = {"S0^2 refined (yes/no)",    "S0^2 start (0.5 to 1.2)",
                                      "dE0 refined (yes/no)",     "dE0 start (eV, -10 to 10)",
                                      "sigma^2 refined (yes/no)", "sigma^2 start (A^2, 0 to 0.03)"};
const char *const kPoolLabels[] = {"Runs at once"};
const char *const kRemoveLabels[] = {"Parameter (number or name)"};

void say(const std::string &text, int colour) {
  status_set(STATUS_PICK, text.c_str(), 1, colour);
  status_redisplay(STATUS_PICK);
}

void refuse(int field, int *errors, const std::string &reason) {
  errors[field] = 1;
  field_reason_set(field, reason.c_str());
}

// A whole field as a finite number (blanks around it allowed).
bool field_number(const char *text, double *out) {
  // strtod skips leading blanks, and trailing blanks are skipped below. " 0.25 " gives 0.25, while
  // "0.25x", an empty field, "inf" and "nan" are refused.
  char *end;
  double v = std::strtod(text, &end);
  if (end == text) return false;
  while (*end == ' ') end++;
  if (*end || !std::isfinite(v)) return false;
  *out = v;
  return true;
}

bool field_whole(const char *text, int *out) {
  double v;
  // Rejects fractions such as "2.5" and magnitudes over a million, which keeps the int cast in
  // range; "3.0" gives 3.
  if (!field_number(text, &v) || v != std::floor(v) || std::fabs(v) > 1e6) return false;
  *out = (int)v;
  return true;
}

// yes/no, y/n, on/off, 1/0.
bool field_yes_no(const char *text, bool *out) {
  while (*text == ' ') text++;
  char word[8] = {};
  int n = 0;
  // Copies at most seven characters of the first word, and anything but blanks after it refuses
  // the field, so "yes please" or "yesyesyes" fails.
  for (; text[n] && text[n] != ' ' && n < 7; n++) word[n] = text[n];
  for (const char *rest = text + n; *rest; rest++)
    if (*rest != ' ') return false;
  // The comparison ignores case. Each return assigns *out and yields true, so "  Off " sets false
  // and returns true; unmatched or empty words return false.
  for (const char *yes : {"yes", "y", "on", "1"})
    if (strcasecmp(word, yes) == 0) return *out = true;
  for (const char *no : {"no", "n", "off", "0"})
    if (strcasecmp(word, no) == 0) return !(*out = false);
  return false;
}

// A parameter by its number on the page (1-based) or its name; -1 when
// there is none such.
int param_of_field(const char *text) {
  int number;
  // A whole number is always read as a position: with three parameters "2" gives index 1, while
  // "0" or "4" give -1 without trying names, so a name made only of digits can never match.
  if (field_whole(text, &number)) return number >= 1 && number <= (int)g_refine.params.size() ? number - 1 : -1;
  while (*text == ' ') text++;
  std::string name = text;
  while (!name.empty() && name.back() == ' ') name.pop_back();
  for (size_t j = 0; j < g_refine.params.size(); j++)
    if (name == g_refine.params[j].name) return (int)j;
  return -1;
}

std::string number_range_reason(const char *field) {
  char text[120];
  std::snprintf(text, sizeof text, "%s: a number from 1 to %zu (as on the page)", field, g_refine.params.size());
  return text;
}

const char *unit_of(const RefineParam &p) { return p.kind == REFINE_LENGTH ? "A" : "deg"; }
double default_bound(const RefineParam &p) {
  return p.kind == REFINE_LENGTH ? kRefineLengthBound : kRefineAngleBound;
}
double widest_bound(const RefineParam &p) {
  return p.kind == REFINE_LENGTH ? kRefineLengthBoundMax : kRefineAngleBoundMax;
}

void set_field(RefineDialogForm *form, int i, const char *label, const char *value, const char *fallback) {
  form->labels[i] = label;
  // Each value sits at 80*i in one flat buffer, cut to 79 characters. The default text is copied
  // into the form so that defaults stays valid after the caller's strings are gone.
  std::snprintf(form->values + 80 * i, 80, "%s", value);
  std::snprintf(form->default_text[i], 80, "%s", fallback);
  form->defaults[i] = form->default_text[i];
}

std::string number_text(double v) {
  char text[40];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

void after_change(const std::string &what) {
  say(what, 3);
  refine_page_show();
}

} // namespace

int refine_dialog_begin(RefineDialogKind kind, RefineDialogForm *form) {
  *form = RefineDialogForm();
  form->kind = kind;
  const int n = (int)g_refine.params.size();
  // Both kinds need a parameter to index through refine_param_of_operation.
  if ((kind == REFINE_DIALOG_BOUNDS || kind == REFINE_DIALOG_REMOVE) && n == 0) {
    say(std::string(kind == REFINE_DIALOG_BOUNDS ? "Parameter Bounds" : "Remove Parameter") +
            ": no parameters (pick atoms, choose an operation, then Add to Refinement)",
        7);
    return 0;
  }
  switch (kind) {
  case REFINE_DIALOG_BOUNDS: {
    int index = refine_param_of_operation();
    const RefineParam &p = g_refine.params[index];
    std::snprintf(form->title, sizeof form->title, "Bounds of a Refinement Parameter (Default: +-%g A or +-%g deg)",
                  kRefineLengthBound, kRefineAngleBound);
    form->field_count = 3;
    std::string number = std::to_string(index + 1);
    set_field(form, 0, kBoundsLabels[0], number.c_str(), number.c_str());
    // The fallback values are the default bounds for the parameter's kind, negative for the lower
    // bound and positive for the upper.
    set_field(form, 1, kBoundsLabels[1], number_text(p.lower).c_str(), number_text(-default_bound(p)).c_str());
    set_field(form, 2, kBoundsLabels[2], number_text(p.upper).c_str(), number_text(default_bound(p)).c_str());
    form->check = refine_bounds_check;
    break;
  }
  case REFINE_DIALOG_GLOBALS:
    std::snprintf(form->title, sizeof form->title, "Global Parameters of the Refinement");
    form->field_count = 2 * kRefineGlobalCount;
    for (int g = 0; g < kRefineGlobalCount; g++) {
      const RefineGlobalParam &p = g_refine.globals[g], &d = kRefineGlobalDefaults[g];
      set_field(form, 2 * g, kGlobalsLabels[2 * g], p.on ? "yes" : "no", d.on ? "yes" : "no");
      set_field(form, 2 * g + 1, kGlobalsLabels[2 * g + 1], number_text(p.start).c_str(),
                number_text(d.start).c_str());
    }
    form->check = refine_globals_check;
    break;
  case REFINE_DIALOG_POOL: {
    PoolSettings cores;
    // A size of 0 makes pool_effective_size give the size that the title calls the default.
    cores.size = 0;
    int all = pool_effective_size(cores);
    std::snprintf(form->title, sizeof form->title, "FEFF Runs at Once (Default: %d, the number of cores)", all);
    form->field_count = 1;
    set_field(form, 0, kPoolLabels[0], std::to_string(pool_effective_size(g_refine.pool)).c_str(),
              std::to_string(all).c_str());
    form->check = refine_pool_check;
    break;
  }
  case REFINE_DIALOG_REMOVE: {
    std::snprintf(form->title, sizeof form->title, "Remove Parameter from the Refinement");
    form->field_count = 1;
    std::string number = std::to_string(refine_param_of_operation() + 1);
    set_field(form, 0, kRemoveLabels[0], number.c_str(), number.c_str());
    std::vector<std::string> rows, keys;
    for (int j = 0; j < n; j++) {
      // Each row reads "2 name" with key "2", a number that param_of_field accepts in the field.
      rows.push_back(std::to_string(j + 1) + " " + g_refine.params[j].name);
      keys.push_back(std::to_string(j + 1));
    }
    dialog_stage_list("Parameters (click one)", rows, keys, 0);
    form->check = refine_remove_check;
    break;
  }
  }
  return 1;
}

int refine_bounds_check(int count, char (*values)[kFieldChars], int *errors) {
  // With fewer fields than the form has, nothing is applied and 0 is returned.
  if (count < 3) return 0;
  int index = param_of_field(values[0]);
  if (index < 0) {
    refuse(0, errors, number_range_reason("parameter"));
    return 1;
  }
  const RefineParam &p = g_refine.params[index];
  const double widest = widest_bound(p);
  double lower = 0, upper = 0;
  char reason[120];
  int bad = 0;
  // For a length parameter (widest 1.0 A), lower must lie in -1..0 and upper in 0..1.
  if (!field_number(values[1], &lower) || lower > 0 || lower < -widest) {
    std::snprintf(reason, sizeof reason, "lower: a number from %g to 0 %s", -widest, unit_of(p));
    refuse(1, errors, reason);
    bad++;
  }
  if (!field_number(values[2], &upper) || upper < 0 || upper > widest) {
    std::snprintf(reason, sizeof reason, "upper: a number from 0 to %g %s", widest, unit_of(p));
    refuse(2, errors, reason);
    bad++;
  }
  // Only checked when both bounds parse, so lower -0.2 with upper 0 passes, but 0 with 0 is
  // refused here.
  if (!bad && !(upper > lower)) {
    refuse(2, errors, "upper: above the lower bound");
    bad++;
  }
  if (bad) return 1;
  RefineParam &q = g_refine.params[index];
  q.lower = lower;
  q.upper = upper;
  char text[200];
  std::snprintf(text, sizeof text, "Bounds of %s: %g .. %g %s", q.name, lower, upper, unit_of(q));
  after_change(text);
  return 0;
}

int refine_globals_check(int count, char (*values)[kFieldChars], int *errors) {
  if (count < 2 * kRefineGlobalCount) return 0;
  bool on[kRefineGlobalCount] = {};
  double start[kRefineGlobalCount] = {};
  int bad = 0;
  for (int g = 0; g < kRefineGlobalCount; g++) {
    // The allowed start range is each global's own lower and upper, not a fixed table.
    const RefineGlobalParam &limits = g_refine.globals[g];
    const char *name = refine_global_name(g);
    if (!field_yes_no(values[2 * g], &on[g])) {
      refuse(2 * g, errors, std::string(name) + " refined: yes or no");
      bad++;
    }
    if (!field_number(values[2 * g + 1], &start[g]) || start[g] < limits.lower || start[g] > limits.upper) {
      refuse(2 * g + 1, errors,
             std::string(name) + " start: a number from " + number_text(limits.lower) + " to " +
                 number_text(limits.upper));
      bad++;
    }
  }
  // Nothing is written until every field has passed, so one refusal leaves all the globals as they
  // were.
  if (bad) return 1;
  std::string text = "Global parameters:";
  for (int g = 0; g < kRefineGlobalCount; g++) {
    g_refine.globals[g].on = on[g];
    g_refine.globals[g].start = start[g];
    // Appends one clause per global, such as " NAME refined from 0.9" or ", NAME held at 0".
    text += std::string(g ? ", " : " ") + refine_global_name(g) + (on[g] ? " refined from " : " held at ") +
            number_text(start[g]);
  }
  after_change(text);
  return 0;
}

int refine_pool_check(int count, char (*values)[kFieldChars], int *errors) {
  if (count < 1) return 0;
  int size = 0;
  // Allows 1 to kRefinePoolMax (256). 0 is refused here even though refine_dialog_begin uses size
  // 0 to find the default.
  if (!field_whole(values[0], &size) || size < 1 || size > kRefinePoolMax) {
    refuse(0, errors, "runs at once: a whole number, 1 to " + std::to_string(kRefinePoolMax));
    return 1;
  }
  g_refine.pool.size = size;
  after_change("Refinement: " + std::to_string(size) + " FEFF runs at once");
  return 0;
}

int refine_remove_check(int count, char (*values)[kFieldChars], int *errors) {
  if (count < 1) return 0;
  int index = param_of_field(values[0]);
  if (index < 0) {
    refuse(0, errors, number_range_reason("parameter"));
    return 1;
  }
  // Copied first, since refine_remove drops the entry.
  std::string name = g_refine.params[index].name;
  refine_remove(index);
  after_change("Removed from Refinement: " + name);
  return 0;
}
