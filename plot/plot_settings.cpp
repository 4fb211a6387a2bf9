/*
 * Reads, checks, applies and writes the plot window's lasting settings. plot_settings_load reads
 * the file, with a size cap, and passes the text to plot_settings_parse. The parser fills a
 * PlotSettings that starts from the defaults and returns it only when every line is valid. Only
 * then does plot_settings_apply copy it into the globals g_transform and g_exafs and rebuild the
 * kept fits. Saving goes the other way: plot_settings_current reads those globals,
 * plot_settings_text formats them in the same "name value" lines the parser reads, and
 * file_replace_bytes writes the result.
 */
#include "plot/plot_settings.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>

#include "base/file_replace.h"
#include "plot/exafs.h"
#include "plot/plot_window.h"
#include "plot/transform.h"

namespace {

// A settings file is a few lines; anything much larger is not one.
constexpr long kSettingsFileMax = 64 * 1024;

// Succeeds only if strtod took at least one character, gave no range error, and the value is
// finite and within [lo, hi]. *out is written only on success, so a failed read leaves the default
// in place.
bool read_float(const char *text, float lo, float hi, float *out) {
  char *end;
  errno = 0;
  double v = strtod(text, &end);
  if (end == text || errno == ERANGE || !std::isfinite(v) || v < lo || v > hi) return false;
  *out = static_cast<float>(v);
  return true;
}

// The words of one line, at most max; returns their number.
int split(char *line, char **words, int max) {
  int n = 0;
  // The loop counts up to max + 1 words but stores only max. A line with too many words therefore
  // returns max + 1 without writing past words: with max 3, "rfit 1 2 3" gives 4, and words holds
  // only the first three.
  for (char *w = strtok(line, " \t\r"); w && n < max + 1; w = strtok(nullptr, " \t\r")) {
    if (n < max) words[n] = w;
    n++;
  }
  return n;
}

// Makes path's folder and its parent (the config folder may not exist on a
// fresh account).
void make_folders(const std::string &path) {
  // Starting at 1 skips a leading '/', so mkdir("") is never called. Each later '/' makes the
  // prefix before it, so "/h/u/.config/velmora/plot.conf" makes /h, /h/u, /h/u/.config and
  // /h/u/.config/velmora. The file name itself is never made, and mkdir's result is ignored, so
  // existing folders do no harm.
  for (size_t at = 1; (at = path.find('/', at)) != std::string::npos; at++)
    mkdir(path.substr(0, at).c_str(), 0777);
}

} // namespace

std::string plot_settings_default_path() {
  const char *xdg = getenv("XDG_CONFIG_HOME");
  // XDG_CONFIG_HOME is used only when it is an absolute path; a relative or empty value falls
  // through to HOME.
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/velmora/plot.conf";
  const char *home = getenv("HOME");
  if (home && home[0]) return std::string(home) + "/.config/velmora/plot.conf";
  return "";
}

int plot_settings_parse(const std::string &text, PlotSettings *out, std::string *why) {
  PlotSettings s;
  // A NUL byte rejects the whole text, because strtok in split would stop at it and silently drop
  // the rest of that line.
  if (text.find('\0') != std::string::npos) {
    *why = "not a text file";
    return -1;
  }
  int number = 0;
  size_t at = 0;
  // Lines end at '\n', and a last line with no newline is still read; a trailing '\r' is dropped
  // by split's delimiters. number counts blank and comment lines too, so the numbers in messages
  // match the line numbers an editor shows.
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    at = end + 1;
    number++;
    size_t hash = line.find('#');
    // A '#' anywhere cuts off the rest of the line, so no value can contain '#'.
    if (hash != std::string::npos) line.resize(hash);
    char *words[3];
    // strtok writes NULs into line's own copy of the characters, so text is left unchanged for the
    // next iteration.
    int n = split(line.data(), words, 3);
    if (n == 0) continue;
    auto fail = [&](const char *what) {
      *why = "line " + std::to_string(number) + ": " + what;
      return -1;
    };
    const char *name = words[0];
    // n can exceed 3 only through split's max + 1 signal.
    if (n > 3) return fail("too many values");
    bool ok = true;
    float a = 0, b = 0;
    if (!strcmp(name, "transform")) {
      ok = n == 2 && (!strcmp(words[1], "plain") || !strcmp(words[1], "windowed"));
      if (ok) s.windowed = !strcmp(words[1], "windowed");
      if (!ok) return fail("transform is plain or windowed");
    } else if (!strcmp(name, "window")) {
      ok = n == 2 && (!strcmp(words[1], "hanning") || !strcmp(words[1], "kaiser"));
      if (ok) s.kaiser = !strcmp(words[1], "kaiser");
      if (!ok) return fail("window is hanning or kaiser");
    } else if (!strcmp(name, "kmin")) {
      if (n != 2 || !read_float(words[1], 0, 100, &s.kmin)) return fail("kmin is a number from 0 to 100");
    } else if (!strcmp(name, "kmax")) {
      if (n != 2 || !read_float(words[1], 0, 100, &s.kmax)) return fail("kmax is a number from 0 to 100");
    } else if (!strcmp(name, "dk")) {
      // The range check allows 0, so a separate test keeps dk strictly positive; the negated form
      // also rejects NaN.
      if (n != 2 || !read_float(words[1], 0, 100, &s.dk) || !(s.dk > 0))
        return fail("dk is a number above 0, at most 100");
    } else if (!strcmp(name, "rfit")) {
      // Both values go into a and b first, so s changes only when both parse and the second is
      // larger: "rfit 3 1" fails and leaves the default 1 to 3.
      if (n != 3 || !read_float(words[1], 0, 100, &a) || !read_float(words[2], 0, 100, &b) || !(b > a))
        return fail("rfit is two numbers from 0 to 100, the second the larger");
      s.rfit_min = a;
      s.rfit_max = b;
    } else if (!strcmp(name, "kweight")) {
      // A whole number is required: "2.5" fails the floor test, while "2" and "2.0" give 2.
      if (n != 2 || !read_float(words[1], 0, 5, &a) || a != std::floor(a)) return fail("kweight is 0 to 5");
      s.kweight = static_cast<int>(a);
    } else if (!strcmp(name, "rmax")) {
      if (n != 2 || !read_float(words[1], 0, 100, &s.rmax) || !(s.rmax > 0))
        return fail("rmax is a number above 0, at most 100");
    }
    // Other names: settings of a newer version, passed over.
  }
  // This check runs after all lines, because kmin and kmax may appear in either order. kmax 0
  // means "follow the data", so only a positive kmax is compared: "kmin 3" with "kmax 2" fails,
  // while "kmax 0" passes.
  if (s.kmax > 0 && s.kmax <= s.kmin) {
    *why = "kmax is not above kmin";
    return -1;
  }
  *out = s;
  return 0;
}

std::string plot_settings_text(const PlotSettings &s) {
  char buf[512];
  // %g prints at most six significant digits, so the float 6.1f is written as "6.1" and reads back
  // to the same float.
  snprintf(buf, sizeof buf,
           "# velmora plot window settings, written by velmora\n"
           "transform %s\nwindow %s\nkmin %g\nkmax %g\ndk %g\nrfit %g %g\nkweight %d\nrmax %g\n",
           s.windowed ? "windowed" : "plain", s.kaiser ? "kaiser" : "hanning", s.kmin, s.kmax, s.dk,
           s.rfit_min, s.rfit_max, s.kweight, s.rmax);
  return buf;
}

PlotSettings plot_settings_current() {
  PlotSettings s;
  s.windowed = g_transform.kind == TRANSFORM_WINDOWED;
  s.kaiser = g_transform.window == WINDOW_KAISER;
  s.kmin = g_transform.kmin;
  // A non-positive kmax in use is saved as 0, the data-following value, which the parser's 0 to
  // 100 range accepts.
  s.kmax = g_transform.kmax > 0 ? g_transform.kmax : 0.0f;
  s.dk = g_transform.dk;
  s.rfit_min = g_transform.rfit_min;
  s.rfit_max = g_transform.rfit_max;
  s.kweight = g_exafs.kweight[1];
  s.rmax = g_exafs.rmax;
  return s;
}

void plot_settings_apply(PlotState &plot, const PlotSettings &s) {
  // The window fields and R fit range are set before kweight_set and rmax_set, whose rebuilds use
  // them. plot_runs_update comes last, so the kept fits are derived with the new settings. No
  // clamping is done here; the values are taken as plot_settings_parse checked them.
  g_transform.kind = s.windowed ? TRANSFORM_WINDOWED : TRANSFORM_PLAIN;
  g_transform.window = s.kaiser ? WINDOW_KAISER : WINDOW_HANNING;
  g_transform.kmin = s.kmin;
  g_transform.kmax = s.kmax;
  g_transform.dk = s.dk;
  transform_set_rfit(s.rfit_min, s.rfit_max);
  g_exafs.rmax = s.rmax;
  kweight_set(s.kweight); // rebuilds both groups, the residual and the k extremes
  rmax_set(s.rmax);       // and the transforms' extremes
  plot_runs_update(plot);
}

int plot_settings_load(PlotState &plot, const std::string &path) {
  if (path.empty()) return 1;
  FILE *f = fopen(path.c_str(), "rb");
  if (!f) {
    // A missing file is the usual first start: it returns 1 with no message, and the defaults
    // stay.
    if (errno == ENOENT) return 1;
    fprintf(stderr, "velmora: ignoring the plot settings %s: %s\n", path.c_str(), strerror(errno));
    return -1;
  }
  std::string text;
  char buf[4096];
  size_t n;
  bool too_big = false;
  while ((n = fread(buf, 1, sizeof buf, f)) > 0) {
    text.append(buf, n);
    // Reading stops as soon as the text passes kSettingsFileMax, so at most one 4096-byte chunk
    // beyond the limit is held.
    if ((long)text.size() > kSettingsFileMax) {
      too_big = true;
      break;
    }
  }
  bool failed = ferror(f);
  fclose(f);
  std::string why;
  PlotSettings s;
  // The size test comes before the read-error test, and the parse runs only when both pass. Only a
  // successful parse applies anything; every other path prints one line and returns -1.
  if (too_big) why = "larger than a settings file";
  else if (failed) why = "cannot be read";
  else if (plot_settings_parse(text, &s, &why) == 0) {
    plot_settings_apply(plot, s);
    return 0;
  }
  fprintf(stderr, "velmora: ignoring the plot settings %s: %s\n", path.c_str(), why.c_str());
  return -1;
}

int plot_settings_save(const std::string &path) {
  // An empty path (neither variable set) counts as success with nothing written, so callers need
  // not test for it.
  if (path.empty()) return 0;
  make_folders(path);
  std::string text = plot_settings_text(plot_settings_current());
  if (file_replace_bytes(path.c_str(), text.data(), text.size(), kReplaceDefault) != 0) {
    fprintf(stderr, "velmora: cannot save the plot settings %s: %s\n", path.c_str(), strerror(errno));
    return -1;
  }
  return 0;
}
