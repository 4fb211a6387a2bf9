/*
 * Drives the geometry refinement from the window. The button handlers start, stop, add and remove
 * parameters and report on the pick or run status line. refine_window_poll, called each idle tick,
 * reads progress into g_shown and at the end keeps the result in g_last. refine_page_show rebuilds
 * the refinement page from g_refine, g_shown and g_last after each change. A finished refinement
 * is applied as an edit, the FEFF input page is recomposed, and the final run is loaded into the
 * plot.
 */
#include "shell/refine_actions.h"

#include <cstdio>
#include <string>

#include "edit/operation.h"
#include "edit/report.h"
#include "files/inp.h"
#include "plot/exafs.h"
#include "plot/plot_window.h"
#include "plot/transform.h"
#include "process/feff.h"
#include "shell/plot_window_state.h"
#include "text/page.h"
#include "text/page_ids.h"
#include "text/platform.h"
#include "text/status.h"


namespace {

// The last finished refinement, kept so the page can still report it after the run ends;
// g_have_last says whether there is one.
RefineResult g_last;
bool g_have_last = false;
// Latest progress from refine_poll; reset at each start so the page never shows a previous run's
// figures.
RefineProgress g_shown;

void say(int line, const std::string &text, int colour) {
  status_set(line, text.c_str(), 1, colour);
  status_redisplay(line);
}

// Builds the run-line text with at most the first three best values. For example, iteration 4, 12
// runs, R 0.01234 and best {0.05, -2} give "Refine: iteration 4, 12 FEFF runs, R 0.01234  0.05  -2
// - Stop Refine ends it".
std::string progress_text(const RefineProgress &p) {
  char text[256];
  std::snprintf(text, sizeof text, "Refine: iteration %d, %d FEFF runs, R %.5f", p.iteration, p.feff_runs,
                p.rfactor_best);
  std::string s = text;
  for (size_t j = 0; j < p.best.size() && j < 3; j++) {
    std::snprintf(text, sizeof text, "  %.4g", p.best[j]);
    s += text;
  }
  return s + " - Stop Refine ends it";
}

// Replaces the plot's fit spectrum, cut to kSpectrumMax points, then recomputes extremes,
// processed curves and residual before redisplaying. chi must hold at least as many values as k,
// and an empty k leaves the fit unchanged.
void show_fit(const std::vector<float> &k, const std::vector<float> &chi) {
  if (k.empty()) return;
  Spectrum &fit = g_exafs.raw[kRawFit];
  int n = (int)std::min(k.size(), (size_t)kSpectrumMax);
  for (int i = 0; i < n; i++) {
    fit.x[i] = k[i];
    fit.y[i] = chi[i];
  }
  fit.count = n;
  spectrum_extremes(fit);
  curve_process(0);
  residual_compute();
  if (g_platform.redisplay_plot) g_platform.redisplay_plot();
}

} // namespace

void refine_page_show() {
  page_free(PAGE_INFO);
  page_set_defaults(PAGE_INFO, 3, -1, 0);
  page_add_line(PAGE_INFO, "Refinement parameters");
  char text[256];
  if (g_refine.params.empty()) page_add_line(PAGE_INFO, "  (none: pick atoms, choose an operation, Add to Refinement)");
  for (size_t j = 0; j < g_refine.params.size(); j++) {
    const RefineParam &p = g_refine.params[j];
    std::snprintf(text, sizeof text, "%zu %s  %g .. %g %s", j + 1, p.name, p.lower, p.upper,
                  p.kind == REFINE_LENGTH ? "A" : "deg");
    page_add_line(PAGE_INFO, text);
  }
  for (int g = 0; g < kRefineGlobalCount; g++) {
    const RefineGlobalParam &p = g_refine.globals[g];
    std::snprintf(text, sizeof text, "%s %s start %g, %g .. %g", refine_global_name(g), p.on ? "on" : "off", p.start,
                  p.lower, p.upper);
    page_add_line(PAGE_INFO, text);
  }
  static const char *const spaces[] = {"k", "R", "k and R"};
  // g_refine.space indexes this table directly, so its entries must keep RefineSpace's order.
  std::snprintf(text, sizeof text, "fit in %s, pool of %d runs", spaces[g_refine.space],
                pool_effective_size(g_refine.pool));
  page_add_line(PAGE_INFO, text);
  page_add_line(PAGE_INFO, "(plot window, Refine menu: bounds, global parameters, pool size, remove)");
  if (refine_running()) {
    page_add_line(PAGE_INFO, " ");
    page_add_line(PAGE_INFO, progress_text(g_shown).c_str());
  } else if (g_have_last) {
    page_add_line(PAGE_INFO, " ");
    for (const std::string &line : refine_report(g_last)) page_add_line(PAGE_INFO, line.c_str());
  }
  page_refresh(PAGE_INFO);
  page_redisplay(PAGE_INFO);
}

void refine_add_pressed() {
  std::string why;
  if (!refine_add_from_operation(&why)) {
    say(STATUS_PICK, why, 7);
    return;
  }
  say(STATUS_PICK, std::string("Added to Refinement: ") + g_refine.params.back().name, 3);
  refine_page_show();
}

void refine_remove_pressed() {
  if (g_refine.params.empty()) {
    say(STATUS_PICK, "Remove from Refinement: no parameters", 7);
    return;
  }
  // Only reached with at least one parameter, because the index is used on params directly. The
  // name is copied first because refine_remove drops the entry.
  int index = refine_param_of_operation();
  std::string name = g_refine.params[index].name;
  refine_remove(index);
  say(STATUS_PICK, "Removed from Refinement: " + name, 3);
  refine_page_show();
}

void refine_pressed(int space) {
  // Any other value, such as -1, keeps the space set last.
  if (space >= REFINE_SPACE_K && space <= REFINE_SPACE_BOTH) g_refine.space = static_cast<RefineSpace>(space);
  std::string why;
  if (!refine_start(&why)) {
    say(STATUS_RUN, why, 7);
    return;
  }
  g_shown = RefineProgress();
  say(STATUS_RUN, "Refine: first FEFF runs", 3);
  refine_page_show();
}

void refine_stop_pressed() {
  if (!refine_running()) return;
  // The refinement ends later, when refine_window_poll receives its result marked stopped.
  refine_stop();
  say(STATUS_RUN, "Refine: stopping", 3);
}

int refine_window_poll() {
  RefineResult result;
  // A return of 1 means new progress is in g_shown, and 2 means the refinement ended and result is
  // filled; any other value means there is nothing to show.
  int r = refine_poll(&g_shown, &result);
  if (r == 1) {
    say(STATUS_RUN, progress_text(g_shown), 3);
    show_fit(g_shown.fit_k, g_shown.fit_chi);
    refine_page_show();
    return 1;
  }
  if (r != 2) return 0;
  // Kept before the outcome is checked, so the page reports failures too.
  g_last = result;
  g_have_last = true;
  if (!result.ok) {
    say(STATUS_RUN, result.reason, 7);
    refine_page_show();
    return 1;
  }
  EditOutcome out{};
  std::string why;
  // A refusal with a reason overrides the kept result, so the page shows why the geometry was not
  // changed.
  if (!refine_apply(result, &out, &why) && !why.empty()) {
    g_last.ok = false;
    g_last.reason = why;
    say(STATUS_RUN, why, 7);
    refine_page_show();
    return 1;
  }
  page_free(kInpPage); // the composer appends
  inp_compose();
  page_refresh(kInpPage);
  page_redisplay(kInpPage);
  report_mode();
  if (g_platform.redisplay_structure) g_platform.redisplay_structure();
  // The final run's fit as FEFF computed it joins the run history; the
  // plot then shows it with the global parameters applied.
  std::string chi = result.final_folder + "/chi.dat";
  plot_exafs_pressed(g_plot_window.plot, 0, chi.c_str(), result.final_folder.c_str());
  show_fit(result.fit_k, result.fit_chi);
  char text[200];
  std::snprintf(text, sizeof text, "Refine %s: R %.5f -> %.5f, %d FEFF runs, %.0f s",
                result.stopped ? "stopped" : "done", result.rfactor_before, result.rfactor_after, result.feff_runs,
                result.seconds);
  say(STATUS_RUN, text, 3);
  refine_page_show();
  return 1;
}
