// The crystal site dialog and "Cluster Around Atom..." (see cluster_dialogs.h).
#include "shell/cluster_dialogs.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "edit/editor.h"
#include "edit/modes.h"
#include "edit/report.h"
#include "edit/undo.h"
#include "files/cluster_cut.h"
#include "files/document.h"
#include "files/pdb_write.h"
#include "files/text_line.h"
#include "model/elements.h"
#include "model/model.h"
#include "shell/cmdline.h"
#include "shell/dialog.h"
#include "shell/dispatch.h"
#include "shell/menu.h"
#include "shell/model_dialog_actions.h"
#include "text/page.h"
#include "text/platform.h"
#include "text/status.h"
#include "view/selection.h"

// Shared by the dialog descriptions, the check callbacks and the cancel path. crystal_pending
// gates every crystal function.
ClusterDialogs g_cluster_dialogs;

namespace {

constexpr int kDialogChars = 52;

// Blanks removed at both ends.
std::string trimmed(const char *text) {
  // Only spaces and tabs are removed; a null text gives an empty string.
  std::string s = text ? text : "";
  size_t a = s.find_first_not_of(" \t"), b = s.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

// A whole text as a number of the list 1..count; 0 when it is not one.
int list_number(const std::string &text, int count) {
  // At most 9 digits keeps atoi within int. With count 5, "03" gives 3, while "0" and "7" give 0,
  // so such text falls through to the name lookup.
  if (text.empty() || text.size() > 9 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
  int n = atoi(text.c_str());
  return n >= 1 && n <= count ? n : 0;
}

// "element"/"site" (and "residues"/"atoms"): any leading part of the word,
// in any case. 1 for the first word, 2 for the second, 0 for neither.
int one_of(const std::string &text, const char *first, const char *second) {
  // Prefix match, any case. With "element"/"site": "S" gives 2, "el" gives 1, and "elements" gives
  // 0 because it is longer than the word.
  if (text.empty()) return 0;
  if (!strncasecmp(text.c_str(), first, text.size()) && text.size() <= strlen(first)) return 1;
  if (!strncasecmp(text.c_str(), second, text.size()) && text.size() <= strlen(second)) return 2;
  return 0;
}

// An unset or non-positive radius shows as 6; %g prints 6.5 as "6.5".
std::string radius_text(double radius) {
  char text[32];
  snprintf(text, sizeof text, "%g", radius > 0 ? radius : 6.0);
  return text;
}

// Cut so the text and its terminator fit the status buffer.
void say(const std::string &text) {
  std::string line = text;
  if (line.size() >= kStatusTextMax) line.resize(kStatusTextMax - 1);
  status_set(STATUS_MODE, line.c_str(), 1, 1);
  status_redisplay(STATUS_MODE);
}

} // namespace

int crystal_site_wanted() {
  const CommandLine &cl = g_startup.cmd;
  return cl.have_structure && cl.structure_type == kStructureCrystal && !cl.have_central;
}

// The state is reset first, so a failed parse leaves nothing pending. A file with no sites fails
// with "no atom sites". The file name is the base name, truncated to its buffer.
int crystal_site_prepare(const char *path, std::string *why) {
  ClusterDialogs &c = g_cluster_dialogs;
  c.crystal = CrystalData();
  c.crystal_pending = 0;
  FileResult read = crystal_parse(path, c.crystal);
  if (!read.ok || c.crystal.sites.empty()) {
    *why = std::string(path) + ": " + (read.reason.empty() ? "no atom sites" : read.reason);
    return -1;
  }
  c.crystal_path = path;
  c.sites = crystal_site_table(c.crystal);
  c.crystal_pending = 1;
  const char *base = path_base_name(path);
  snprintf(g_startup.file_name, sizeof g_startup.file_name, "%s", base);
  return 0;
}

void crystal_site_list() {
  const ClusterDialogs &c = g_cluster_dialogs;
  if (!c.crystal_pending) return;
  page_free(PAGE_INFO);
  char line[256];
  snprintf(line, sizeof line, "Sites of %s:", g_startup.file_name);
  page_add_line(PAGE_INFO, line);
  page_add_line(PAGE_INFO, c.sites.header.c_str());
  for (const std::string &row : c.sites.lines) page_add_line(PAGE_INFO, row.c_str());
  page_refresh(PAGE_INFO);
  page_redisplay(PAGE_INFO);
  report_file(g_startup.file_name);
  say("Choose the absorbing site of the crystal");
}

// Defaults come from the first site and from the command line's -radius and -potentials values.
int crystal_site_dialog(ModelDialog *d) {
  const ClusterDialogs &c = g_cluster_dialogs;
  if (!c.crystal_pending) return 0;
  const CommandLine &cl = g_startup.cmd;
  model_dialog_init(d, MODEL_DIALOG_NONE, "Absorbing Site", kDialogChars, kSiteFieldCount, check_crystal_site);
  std::string first = crystal_site_name(c.crystal, 0);
  model_dialog_field(d, SITE_FIELD_SITE, "Site (name or number)", first.c_str(), first.c_str());
  std::string radius = radius_text(cl.radius);
  model_dialog_field(d, SITE_FIELD_RADIUS, "Radius (Angstrom)", radius.c_str(), "6");
  model_dialog_field(d, SITE_FIELD_POTENTIALS, "Potentials (element/site)", cl.potentials_per_site ? "site" : "element",
                     "element");
  return 1;
}

void crystal_site_stage_list() {
  const ClusterDialogs &c = g_cluster_dialogs;
  if (c.crystal_pending) dialog_stage_list(c.sites.header, c.sites.lines, c.sites.names, SITE_FIELD_SITE);
}

// A number within the list wins over a name, so digit text is read as a position before it is
// looked up as a name. why is filled only by crystal_find_site.
CheckOutcome check_crystal_site(int count, char (*values)[kFieldChars], int *errors) {
  ClusterDialogs &c = g_cluster_dialogs;
  if (!c.crystal_pending || count < kSiteFieldCount) return CheckOutcome();
  std::string why;
  std::string site_text = trimmed(values[SITE_FIELD_SITE]);
  int site = -1;
  if (int n = list_number(site_text, (int)c.crystal.sites.size())) site = n - 1;
  else if (!site_text.empty()) site = crystal_find_site(c.crystal, site_text, &why);
  double radius = 0;
  int per = one_of(trimmed(values[SITE_FIELD_POTENTIALS]), "element", "site");
  errors[SITE_FIELD_SITE] = site < 0;
  errors[SITE_FIELD_RADIUS] = !dialog_read_number(values[SITE_FIELD_RADIUS], &radius) || !(radius > 0);
  errors[SITE_FIELD_POTENTIALS] = per == 0;
  int wrong = errors[SITE_FIELD_SITE] + errors[SITE_FIELD_RADIUS] + errors[SITE_FIELD_POTENTIALS];
  if (wrong > 0) {
    if (site < 0) say(why.empty() ? std::string("Type a site name or its number in the list") : why);
    return check_refused(wrong);
  }
  // The same path as -central=SITE -radius=R [-potentials=site].
  CommandLine &cl = g_startup.cmd;
  // The choice goes into the command line itself, so the read below follows the same path as
  // -central. The old model, choices, undo history and picks are cleared before the crystal
  // replaces them.
  cl.have_central = 1;
  cl.central = crystal_site_name(c.crystal, site);
  cl.radius = radius;
  cl.potentials_per_site = per == 2;
  model_reset();
  editor_reset_choices(g_editor);
  undo_reset();
  selection_unmark_all(g_editor.selection);
  // crystal_pending stays set, so the dialog can be retried. Clearing have_central keeps
  // crystal_site_wanted true.
  if (!open_structure_file(c.crystal_path.c_str(), kStructureCrystal, cl.drop_water)) {
    // Only the radius can still be wrong here (too many atoms, or a site
    // without an element within reach): the dialog stays.
    model_reset();
    editor_reset_choices(g_editor);
    cl.have_central = 0;
    // The dialog names the file already; the reason needs the room.
    std::string reason = g_startup.open_error, prefix = c.crystal_path + ": ";
    // Turns "PATH: reason" into "reason".
    if (reason.compare(0, prefix.size(), prefix) == 0) reason.erase(0, prefix.size());
    say(reason);
    errors[SITE_FIELD_RADIUS] = 1;
    return check_refused(1);
  }
  // Cleared only on success, so a later cancel no longer applies.
  c.crystal_pending = 0;
  if (g_model.potentials.count > 1) g_editor.current_potential = 1;
  cluster_model_changed();
  char line[kStatusTextMax];
  snprintf(line, sizeof line, "Cluster of %d atoms within %g A of %s", g_model.atoms.count, radius, cl.central.c_str());
  status_set(STATUS_PICK, line, 1, 5);
  status_redisplay(STATUS_PICK);
  return CheckOutcome();
}

// Frees the parsed crystal and its table and blanks the info page that crystal_site_list filled.
void crystal_site_cancelled() {
  ClusterDialogs &c = g_cluster_dialogs;
  if (!c.crystal_pending) return;
  // Nothing of the crystal is kept: opening it again starts afresh.
  c.crystal_pending = 0;
  c.crystal = CrystalData();
  c.sites = CrystalSiteTable();
  c.crystal_path.clear();
  page_free(PAGE_INFO);
  page_refresh(PAGE_INFO);
  page_redisplay(PAGE_INFO);
  report_file(g_startup.file_name);
  say("No absorbing site chosen: nothing was loaded");
}

// Spaces inside the label are dropped. Group 0 is never read as a residue. Chain "A", residue 301
// and label " ZN " give "A/301/ZN"; insertion 'B' gives "A/301B/ZN"; no chain gives "301/ZN".
std::string atom_selector_text(int atom) {
  if (atom < 0 || atom >= g_model.atoms.count) return "";
  const Atom &a = g_model.atoms.items[atom];
  std::string name = trimmed(a.label);
  name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
  ResidueGroupName r{};
  if (a.group > 0 && a.group < g_model.groups.count && residue_group_parse(g_model.groups.items[a.group].name, &r)) {
    std::string number = std::to_string(r.number);
    if (r.insertion != ' ') number += r.insertion;
    return (r.chain[0] ? std::string(r.chain) + "/" : std::string()) + number + "/" + name;
  }
  return name;
}

// Keeps the first pick and its text so check_cluster can tell whether the user kept it.
int cluster_dialog(ModelDialog *d) {
  ClusterDialogs &c = g_cluster_dialogs;
  const Selection &s = g_editor.selection;
  c.atom = s.count > 0 ? s.picks[0] : -1;
  std::string text = atom_selector_text(c.atom);
  snprintf(c.atom_text, sizeof c.atom_text, "%s", text.c_str());
  const CommandLine &cl = g_startup.cmd;
  model_dialog_init(d, MODEL_DIALOG_NONE, "Cluster Around Atom", kDialogChars, kClusterFieldCount, check_cluster);
  model_dialog_field(d, CLUSTER_FIELD_ATOM, "Atom (picked, or A/301/ZN)", c.atom_text, c.atom_text);
  std::string radius = radius_text(cl.radius);
  model_dialog_field(d, CLUSTER_FIELD_RADIUS, "Radius (Angstrom)", radius.c_str(), "6");
  model_dialog_field(d, CLUSTER_FIELD_KEEP, "Keep (residues/atoms)", cl.cut_single_atoms ? "atoms" : "residues",
                     "residues");
  return 1;
}

CheckOutcome check_cluster(int count, char (*values)[kFieldChars], int *errors) {
  ClusterDialogs &c = g_cluster_dialogs;
  if (count < kClusterFieldCount) return CheckOutcome();
  std::string why;
  std::string text = trimmed(values[CLUSTER_FIELD_ATOM]);
  // The picked atom itself while its text is unchanged: its name need not
  // be unique in the model.
  int atom = -1;
  // The pick is reused only if it is still in range and not hidden.
  if (c.atom >= 0 && c.atom < g_model.atoms.count && !g_model.atoms.items[c.atom].hidden && text == trimmed(c.atom_text))
    atom = c.atom;
  else if (!text.empty())
    atom = atom_find_by_selector(g_model, text.c_str(), &why);
  else
    why = "Pick an atom first, or type CHAIN/RESNUM/NAME";
  double radius = 0;
  int keep = one_of(trimmed(values[CLUSTER_FIELD_KEEP]), "residues", "atoms");
  errors[CLUSTER_FIELD_ATOM] = atom < 0;
  errors[CLUSTER_FIELD_RADIUS] = !dialog_read_number(values[CLUSTER_FIELD_RADIUS], &radius) || !(radius > 0);
  errors[CLUSTER_FIELD_KEEP] = keep == 0;
  int wrong = errors[CLUSTER_FIELD_ATOM] + errors[CLUSTER_FIELD_RADIUS] + errors[CLUSTER_FIELD_KEEP];
  if (wrong > 0) {
    if (atom < 0) say(why);
    return check_refused(wrong);
  }
  // The picks name atoms that the cut may delete.
  report_selection_change(selection_clear(g_editor.selection));
  // The cut is bracketed as one undo step; a failed cut cancels it, leaving no empty step.
  undo_begin("Cluster Around Atom");
  int kept = cluster_cut(g_model, atom, radius, keep == 2);
  if (kept < 0) {
    undo_cancel();
    say("Cannot cut a cluster around " + text + ": the atom has no element");
    errors[CLUSTER_FIELD_ATOM] = 1;
    return check_refused(1);
  }
  undo_commit();
  c.atom = -1;
  // The current potential moves off 0 only when more than one potential exists, and an existing
  // choice is kept.
  if (g_model.potentials.count > 1 && g_editor.current_potential == 0) g_editor.current_potential = 1;
  cluster_model_changed();
  char line[kStatusTextMax];
  snprintf(line, sizeof line, "Cluster of %d atoms within %g A of %s", kept, radius, text.c_str());
  status_set(STATUS_PICK, line, 1, 5);
  status_redisplay(STATUS_PICK);
  return CheckOutcome();
}

// The menus are rebuilt before the pages and status lines are reported, and the view is fitted
// before the structure redraws.
void cluster_model_changed() {
  rebuild_potential_menus();
  rebuild_group_menus();
  remark_group_menus();
  rebuild_input_page();
  info_page_clear();
  report_file(g_startup.file_name);
  report_mode();
  // A new or cut model is seen whole, with columns as wide as its lines.
  if (g_platform.fit_to_model) g_platform.fit_to_model();
  if (g_platform.redisplay_structure) g_platform.redisplay_structure();
}

void open_crystal_site_dialog() {
  ModelDialog d;
  // The sites are listed and staged only after the description succeeded. If the dialog cannot
  // open, the cancel path clears the pending crystal.
  if (dialog_is_open() || !crystal_site_dialog(&d)) return;
  crystal_site_list();
  crystal_site_stage_list();
  if (!open_model_dialog(d, crystal_site_cancelled)) crystal_site_cancelled();
}

void open_cluster_dialog() {
  ModelDialog d;
  if (dialog_is_open() || !cluster_dialog(&d)) return;
  open_model_dialog(d);
}
