// Names of the text pages, status lines, panels and page-line tags that
// every layer above the page store uses. One place for the numbers.
#pragma once

// Text pages.
enum PageId {
  PAGE_INFO = 0,         // information lines (distances, nearest atoms)
  PAGE_INPUT = 1,        // FEFF input text of the model
  PAGE_FEFF_OUTPUT = 2,  // FEFF's console output
};

// Status lines: 0..3, 16 and 17 in the structure window's bars, 5..9 in the
// plot window's.
enum StatusId {
  STATUS_FILE = 0,       // structure bottom bar, right: the structure file
  STATUS_MODE = 1,       // structure top bar, left: mode, potential, group
  STATUS_PICK = 2,       // structure bottom bar, left: picks, held objects
  STATUS_VIEW = 3,       // structure top bar, right: angles and translation
  STATUS_RUN = 4,        // structure top bar, centre: FEFF run state
  STATUS_DATA_FILE = 5,  // plot top bar: the EXAFS data file
  STATUS_FEFF = 6,       // plot top bar: FEFF run state
  STATUS_READOUT = 7,    // plot bottom bar: pointer readout, zoom box
  STATUS_PLOT_EXTRA = 8, // plot bottom bar, second line
  STATUS_PLOT_TRANSFORM = 9, // plot top bar, centre: the transform in use
  // Structure top bar, after line 1: what the "Undo|Redo" button would do
  // next (" | Undo Rock Atoms", " | Redo Delete Atom"); the bar's layout
  // places them and shortens them to the room it has.
  STATUS_UNDO_NAME = 16,
  STATUS_REDO_NAME = 17,
};

// Panels: the subwindows framing the two top-level windows.
enum PanelId {
  PANEL_STRUCTURE_TOP = 0,
  PANEL_STRUCTURE_BOTTOM = 1,
  PANEL_PLOT_TOP = 2,
  PANEL_PLOT_BOTTOM = 3,
  PANEL_INFO_COLUMN = 4,   // shows PAGE_INFO
  PANEL_INPUT_COLUMN = 5,  // shows PAGE_INPUT
  PANEL_PLOT_COLUMN = 6,   // shows PAGE_FEFF_OUTPUT
  PANEL_UNUSED = 7,
};

// What a line of PAGE_INPUT describes (its data1); data2 is the table index.
enum LineTag {
  TAG_OTHER = 0,
  TAG_ATOM = 1,
  TAG_BOND = 2,
  TAG_GROUP = 4,
  TAG_POTENTIAL = 5,
  TAG_HEADER = 6,
};

constexpr int kPanelCount = 8;

// The panel that shows a page (-1: none).
constexpr int page_panel(int page) {
  return page == PAGE_INFO ? PANEL_INFO_COLUMN
       : page == PAGE_INPUT ? PANEL_INPUT_COLUMN
       : page == PAGE_FEFF_OUTPUT ? PANEL_PLOT_COLUMN : -1;
}
