/*
 * Finishes a mouse press on the editor's selection and rewrites the FEFF text lines of given atoms
 * in place on the input page.
 */
#include "edit/edit.h"

#include "edit/editor.h"
#include "edit/report.h"
#include "files/inp.h"
#include "model/model.h"
#include "text/page.h"
#include "text/status.h"
#include "text/page_ids.h"
#include "view/selection.h"

// Returns 1 when a pending atom or bond was cleared. Only then is the listing unmarked and the
// picks reported again, at most kMaxPicks of them.
int edit_finish_press(int drop) {
  Selection &s = g_editor.selection;
  bool changed = false;
  if (s.pending_atom >= 0) {
    // Restoring comes before dropping, so a pending atom that was already picked is put back
    // first.
    if (s.pending_was_picked) selection_restore_pending(g_editor.selection);
    if (drop) selection_drop_pending(g_editor.selection);
    s.pending_atom = -1;
    changed = true;
  }
  if (s.pending_bond >= 0) {
    selection_release_bond(g_editor.selection);
    changed = true;
  }
  if (changed) {
    listing_unmark(g_editor.selection);
    if (s.count > 0) report_selection(s.picks, s.count < kMaxPicks ? s.count : kMaxPicks);
  }
  return changed;
}

int edit_rewrite_atom_lines(const int *atoms, int *lines, int n) {
  if (page_line_count(PAGE_INPUT) == 0) return 0;
  char text[kInpAtomLineSize];
  int done = 0;
  for (int k = 0; k < n; k++) {
    int atom = atoms[k];
    if (atom < 0 || atom >= g_model.atoms.count) continue;
    int line = lines ? lines[k] : -1;
    LineData d = page_line_data(PAGE_INPUT, line);
    if (!d.ok || d.data1 != TAG_ATOM || d.data2 != atom) {
      line = page_find_line(PAGE_INPUT, 0, TAG_ATOM, atom);
      if (lines) lines[k] = line;
    }
    if (line < 0) continue;
    inp_atom_line(atom, text, sizeof text);
    page_replace_line(PAGE_INPUT, line, text);
    done++;
  }
  return done;
}
