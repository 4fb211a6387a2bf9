// Shared set-up of the editing tests: the bundled zinc-imidazole cluster
// read into a fresh model, its FEFF text composed into page 1, the view of
// a 900 x 500 structure window, and the editor in a given mode.
//
// examples/zn_imidazole.inp: atom 0 Zn (group 0); atoms 1-9 HIS_1 (1 NE2,
// 2 CD2, 3 CG, 4 ND1, 5 CE1, 6 HD2, 7 CB, 8 HD1, 9 HE1), 10-18 HIS_2,
// 19-27 HIS_3, 28-36 HIS_4; Zn bonded to each NE2.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "edit/edit.h"
#include "edit/editor.h"
#include "edit/report.h"
#include "edit/undo.h"
#include "files/document.h"
#include "files/inp.h"
#include "model/elements.h"
#include "model/model.h"
#include "shell/dispatch.h"
#include "shell/page_view.h"
#include "text/page.h"
#include "text/status.h"
#include "text/page_ids.h"
#include "view/selection.h"
#include "view/view.h"

inline std::vector<std::string> page_text(int p) {
  std::vector<std::string> out;
  for (int i = 0; i < page_line_count(p); i++) out.push_back(page_line_text(p, i));
  return out;
}

inline std::string status_text(int n) { return std::string(g_status.lines[n].text, g_status.lines[n].length); }

inline void compose_input_page() {
  page_free(PAGE_INPUT);
  inp_compose();
}

// What the shell does with an outcome, as far as the text and mode go.
inline void apply_outcome(const EditOutcome &out) {
  if (out.input_changed) compose_input_page();
  if (out.mode_request == 1) g_editor.mode = MODE_SELECT;
}

inline void load_example() {
  model_reset();
  elements_load();
  g_editor = Editor{};
  view_reset_state();
  init_view_record(&g_view.record, 0, 300, 30, 30, 900, 500);
  g_report = ReportSettings();
  g_shell = ShellState();
  for (int p = 0; p < 3; p++) page_free(p);
  for (int n = 0; n < kStatusCount; n++) status_clear(n);
  ASSERT_TRUE(inp_read(VELMORA_SOURCE_DIR "/examples/zn_imidazole.inp", g_document).ok);
  g_editor.current_potential = 1;
  compose_input_page();
}

// A right click on atom `atom` as the pick hands it on: kind 1.
inline void set_pick_kind(int kind) { g_editor.pick.kind = kind; }

// Picks atoms as "Select Atoms" does with right clicks.
inline void pick_atoms(std::initializer_list<int> atoms) {
  for (int a : atoms) selection_press(g_editor.selection, 1, a, 0);
}

inline Vec3 atom_pos(int a) { return atom_position(a, 0); }
