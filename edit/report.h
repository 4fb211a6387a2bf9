// Structure reports: the texts the editor shows while the user picks atoms.
// Status line 0 names the file, line 1 the mode with the current potential
// and group, line 2 the selection or the object under the mouse (line 3 is
// the view's). Text page 0, the info page, lists either the distances and
// angles round the first pick or its nearest atoms. Holding a line of the
// FEFF input page (page 1) lights up what it describes through
// report_line_event.
//
// Every text is written with font 1; colours are text-palette indices.
// A negative or out-of-range index empties status line 2 instead.
#pragma once

#include "view/selection.h"

// What the info page lists.
enum InfoKind { INFO_DISTANCES_AND_ANGLES = 0, INFO_NEAREST_ATOMS = 1 };

struct ReportSettings {
  int info_kind = INFO_DISTANCES_AND_ANGLES;
  double nearest_limit = 5.0;   // Angstrom, "Nearest Atom Limit"
  int pick_colour[4] = {5, 5, 1, 9}; // text colour of the pick at each position
};

extern ReportSettings g_report;


// Status line 2
void report_selection(const int *sel, int nsel);
void report_operation(const int *sel);
void report_atom(int atom);
void report_bond(int bond);
void report_potential(int potential);
void report_group(int group);
void report_clear_line();
// Status lines 0 and 1, and the undo and redo names beside line 1
// (STATUS_UNDO_NAME, STATUS_REDO_NAME), each whole.
void report_file(const char *name);
void report_mode();

// The absorbing atoms in sight: atoms not hidden whose potential is the
// central one (potential 0 of the FEFF text). FEFF wants exactly one.
struct AbsorberCount {
  int count = 0;
  int first = -1;     // the first of them (table order)
  char first_name[64] = {}; // its display name when counted
};
AbsorberCount absorbers_in_sight();
// After an edit: warns on status line 2 when the edit made a second (or
// further) absorbing atom, or left none in sight where `before` had one.
// Returns 1 when it warned.
int report_absorber_change(const AbsorberCount &before);

// The info page (text page 0)
void info_page_refresh(const int *sel, int nsel);
// The same with the first pick's visible bonds (bonds_of_atom, mode 1, at
// most 40) given: the geometric operations look them up once per mode entry
// so that a drag step costs no scan of the bond table.
void info_page_refresh_bonds(const int *sel, int nsel, const int *bonds, int nb);
void info_page_clear();

// The reports a selection change asks for (status line 2, the info page).
void report_selection_change(SelectionChange change);

// Holding a line of the FEFF input page: events 14..18 of the dispatcher
// (EV_LINE_ATOM, EV_LINE_POTENTIAL, EV_LINE_BOND, EV_LINE_GROUP,
// EV_LINE_RELEASE) with the line's table index. Returns 1 when it changed
// the highlighting, 0 for an unknown event or an index out of range. After
// EV_LINE_RELEASE the caller puts the picks' marks back (selection_remark).
int report_line_event(int event, int index);
