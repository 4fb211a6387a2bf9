// The two dialogs that make a FEFF cluster in the window.
//
// The crystal site dialog: a crystal CIF opened in the window without
// -central is parsed at start-up and the window comes up empty, with the
// crystal's sites listed on the info page; the dialog shows the same list
// (element, name, multiplicity, occupancy, fractional coordinates as
// written) and asks for the absorbing site (its name as listed, LABEL or
// LABEL#N, or its number in the list; a click on a row fills it in), the
// cluster radius and one potential per element or per site.
// "OK" builds the cluster exactly as -central/-radius/-potentials would;
// "Cancel" leaves the model empty and says so on status line 1.
//
// "Cluster Around Atom..." (restrict menu): the atom (the first pick, or a
// selector typed as for -central) and the radius; "OK" cuts the cluster
// around it (files/cluster_cut.h) as one undo step.
//
// The descriptions fill a ModelDialog (edit/model_dialogs.h), opened as
// the model dialogs are (model_dialog_actions.h); the checks return a
// CheckOutcome: refused > 0 keeps the dialog open with the wrong fields
// flagged, 0 closes it after the change was made.
#pragma once

#include <string>

#include "edit/model_dialogs.h"
#include "files/crystal.h"
#include "files/crystal_sites.h"

// Fields of the two dialogs.
enum SiteDialogField { SITE_FIELD_SITE = 0, SITE_FIELD_RADIUS = 1, SITE_FIELD_POTENTIALS = 2, kSiteFieldCount = 3 };
enum ClusterDialogField {
  CLUSTER_FIELD_ATOM = 0, CLUSTER_FIELD_RADIUS = 1, CLUSTER_FIELD_KEEP = 2, kClusterFieldCount = 3
};

struct ClusterDialogs {
  // A crystal that waits for its absorbing site.
  int crystal_pending = 0;
  std::string crystal_path;
  CrystalData crystal;
  CrystalSiteTable sites; // the crystal's site list as the dialog shows it
  // "Cluster Around Atom...": the atom picked when the dialog opened and
  // the selector text shown for it (-1 and "" without a pick).
  int atom = -1;
  char atom_text[kFieldChars] = {};
};

extern ClusterDialogs g_cluster_dialogs;

// Whether the window is to ask for the crystal site: the structure file is
// a crystal CIF and the command line names no -central.
int crystal_site_wanted();
// Parses the crystal of path and keeps it for the dialog; the model stays
// empty. 0, or -1 with *why (one line) when the file cannot be used.
int crystal_site_prepare(const char *path, std::string *why);
// Lists the sites on the info page and asks for a choice on status line 1
// (once the window's pages and status lines exist).
void crystal_site_list();
// Describes the site dialog; 0 when no crystal waits.
int crystal_site_dialog(ModelDialog *d);
// Gives the toolkit the site list for the site dialog about to open: every
// site's row, a click on one fills the site field with its name.
void crystal_site_stage_list();
CheckOutcome check_crystal_site(int count, char (*values)[kFieldChars], int *errors);
// "Cancel" of the site dialog: the model stays empty, status line 1 says
// that nothing was loaded.
void crystal_site_cancelled();

// The selector shown for an atom: CHAIN/RESNUM/NAME for an atom of a
// residue group (RESNUM/NAME without a chain), else its name.
std::string atom_selector_text(int atom);
// Describes the "Cluster Around Atom" dialog for the first pick (or none).
int cluster_dialog(ModelDialog *d);
CheckOutcome check_cluster(int count, char (*values)[kFieldChars], int *errors);

// The crystal site dialog over the structure window (its list staged, its
// "Cancel" crystal_site_cancelled); nothing when no crystal waits.
void open_crystal_site_dialog();
// The "Cluster Around Atom" dialog; nothing while another dialog is open.
void open_cluster_dialog();

// After the model was replaced or cut: the menus' lists, the FEFF input
// page, the info page, status lines 0 and 1, a redisplay.
void cluster_model_changed();
