// Editing: one motion event of a group drag (model and text work, no GL),
// recording and undoing a group drag, and the memory of a long history.
#include <benchmark/benchmark.h>

#include <string>

#include "edit/edit.h"
#include "edit/editor.h"
#include "edit/operation.h"
#include "edit/report.h"
#include "edit/undo.h"
#include "files/document.h"
#include "files/inp.h"
#include "files/pdb.h"
#include "model/elements.h"
#include "model/model.h"
#include "shell/dispatch.h"
#include "shell/page_view.h"
#include "text/page.h"
#include "text/status.h"
#include "text/page_ids.h"
#include "view/selection.h"
#include "view/view.h"

namespace {

const std::string kFixture50k = std::string(VELMORA_FIXTURES) + "/pdb/1tw7_charmmgui_namd_50k.pdb";
const std::string kRibosome = std::string(VELMORA_FIXTURES) + "/pdb/DERIVED_6zu5_ribosome_gemmi.pdb";

// Loads a PDB fixture (water kept) with its FEFF text in page 1, and makes
// atoms first .. first + size - 1 one group of their own.
bool load(const std::string &path, int first, int size, int *group) {
  model_reset();
  elements_load();
  g_editor.selection = Selection{};
  view_reset_state();
  init_view_record(&g_view.record, 0, 300, 30, 30, 900, 500);
  undo_reset();
  for (int p = 0; p < 3; p++) page_free(p);
  if (!pdb_read(path.c_str(), PdbReadOptions{false}, g_document).ok) return false;
  if (g_model.atoms.count < first + size) return false;
  *group = group_add("DRAGGED");
  for (int a = first; a < first + size; a++) g_model.atoms.items[a].group = *group;
  model_renumber_visible();
  inp_compose();
  return true;
}

// A "Tilt" of a 500-atom group about the first atom of the model: each
// motion event turns the group, rewrites its 500 lines of the FEFF text and
// the status line and info page.
void BM_GroupDragMotion50k(benchmark::State &state) {
  int group = 0;
  if (!load(kFixture50k, 20000, 500, &group)) {
    state.SkipWithError("fixture missing");
    return;
  }
  selection_press(g_editor.selection, 1, 0, 0);
  selection_press(g_editor.selection, 1, 20000, 0);
  g_editor.mode = MODE_TILT;
  OperationSettings settings;
  EditOutcome out;
  operation_event(MODE_TILT, EV_ENTER, -1, -1, -1, -1, settings, &out);
  if (!g_editor.operation.valid || g_editor.operation.moving.size() != 500) {
    state.SkipWithError("operation did not start");
    return;
  }
  operation_event(MODE_TILT, EV_PRESS_EMPTY_LEFT, 0, 300, 200, -1, settings, &out);
  int x = 300;
  for (auto _ : state) {
    x = x == 300 ? 306 : 300;
    benchmark::DoNotOptimize(operation_event(MODE_TILT, EV_DRAG_LEFT, 99, x, 200, -1, settings, &out));
  }
  operation_event(MODE_TILT, EV_RELEASE_LEFT, 1, x, 200, -1, settings, &out);
  state.counters["moved_atoms"] = (double)g_editor.operation.moving.size();
  state.counters["model_atoms"] = g_model.atoms.count;
}
BENCHMARK(BM_GroupDragMotion50k)->Unit(benchmark::kMicrosecond);

// One residue-sized group of the 165k-atom ribosome: a drag step recorded
// (positions before and after) and undone (positions and their FEFF lines
// put back).
void BM_UndoGroupDragRibosome(benchmark::State &state) {
  int group = 0;
  if (!load(kRibosome, 80000, 20, &group)) {
    state.SkipWithError("fixture missing");
    return;
  }
  AtomList members = atoms_of_group(group);
  std::vector<int> atoms(members.atoms.items, members.atoms.items + members.atoms.count);
  Vec3 along = {0.01, 0, 0};
  for (auto _ : state) {
    undo_moves_begin("Adjust Length", atoms.data(), (int)atoms.size());
    atoms_translate(atoms.data(), (int)atoms.size(), along, 1.0);
    undo_moves_commit();
    EditOutcome out;
    benchmark::DoNotOptimize(undo_step(MODE_SELECT, &out));
  }
  state.counters["model_atoms"] = g_model.atoms.count;
}
BENCHMARK(BM_UndoGroupDragRibosome)->Unit(benchmark::kMicrosecond);

// 1,000 steps over the 50k-atom model: drags of a 500-atom group and atom
// deletions (each renumbers the atoms after it). The history stays under
// its bound by dropping the oldest steps.
void BM_History1000Steps50k(benchmark::State &state) {
  int group = 0;
  if (!load(kFixture50k, 20000, 500, &group)) {
    state.SkipWithError("fixture missing");
    return;
  }
  AtomList members = atoms_of_group(group);
  std::vector<int> atoms(members.atoms.items, members.atoms.items + members.atoms.count);
  size_t peak = 0;
  for (auto _ : state) {
    for (int k = 0; k < 1000; k++) {
      if (k % 2 == 0) {
        undo_moves_begin("Adjust Length", atoms.data(), (int)atoms.size());
        atoms_translate(atoms.data(), (int)atoms.size(), {0.01, 0, 0}, 1.0);
        undo_moves_commit();
      } else {
        undo_begin("Delete Atom");
        atom_delete(30000 + k);
        model_renumber_visible();
        undo_commit();
      }
      if (undo_bytes() > peak) peak = undo_bytes();
    }
  }
  state.counters["peak_MB"] = peak / 1048576.0;
  state.counters["bound_MB"] = kUndoByteMax / 1048576.0;
  state.counters["steps_kept"] = undo_count();
}
BENCHMARK(BM_History1000Steps50k)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
