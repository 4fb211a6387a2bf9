/*
 * Turns the model's atoms, bonds and vector marks into per-slot sphere, tube and line vertices,
 * and works out which slots must be rewritten between frames. impostor_update compares the model
 * and the selection marks with copies held in the scene. A changed key, potential table, element
 * table or bond endpoint rebuilds everything, including the per-atom bond adjacency. Otherwise the
 * changed atoms and bonds, the bonds of changed atoms and, in wire-frame modes, the end atoms of
 * changed bonds become ascending slot ranges. impostor_sphere reads that adjacency, so an update
 * must run before it; mark tubes are built on every update and replaced only when their bytes
 * differ.
 */
#include "view/impostor.h"

#include <algorithm>
#include <cstring>

ImpostorScene g_impostor_scene;

namespace {

void set_colour(uint8_t out[4], Rgb c) {
  // Clamps to 0..1 and rounds to the nearest byte: 0.5 gives 127.5 + 0.5, so 128, while -0.2 gives
  // 0 and 1.3 gives 255. Alpha is always opaque.
  auto byte = [](float v) { return (uint8_t)(v <= 0 ? 0 : v >= 1 ? 255 : (int)(v * 255.0f + 0.5f)); };
  out[0] = byte(c.r);
  out[1] = byte(c.g);
  out[2] = byte(c.b);
  out[3] = 255;
}

void set_point(float out[3], Vec3 p) {
  out[0] = (float)p.x;
  out[1] = (float)p.y;
  out[2] = (float)p.z;
}

Vec3 atom_at(int i) { return vec_widen(g_model.atoms.items[i].pos); }

bool wire_mode(int mode) { return draw_plan(mode).bonds == BONDS_WIRE; }

// A ball at an end of a highlighted bond (the wire-frame modes show such
// bonds as sticks with balls at both ends).
bool end_of_selected_bond(const ImpostorScene &s, const Selection &sel, int atom) {
  // Guards atoms that have no row in the adjacency, such as before the first update when
  // bond_start is empty; such an atom counts as having no selected bond.
  if (atom + 1 >= (int)s.bond_start.size()) return false;
  // Walks only this atom's own bonds through the adjacency, so the cost follows the atom's bond
  // count, not the table size. A hidden bond never makes its end a ball.
  for (int k = s.bond_start[atom]; k < s.bond_start[atom + 1]; k++) {
    const Bond &b = g_model.bonds.items[s.bond_list[k]];
    if (!b.hidden && bond_selected(sel, s.bond_list[k])) return true;
  }
  return false;
}

ImpostorKey current_key(int selection_switch) {
  return {g_render.mode, g_render.atom_radius, g_render.selected_radius, g_render.bond_radius,
          g_render.space_fill, selection_switch, g_model.atoms.count, g_model.bonds.count};
}

// Compares raw bytes, so mode, every radius, space fill, the selection switch and both table sizes
// must all match for an update to stay incremental.
bool same_key(const ImpostorKey &a, const ImpostorKey &b) { return std::memcmp(&a, &b, sizeof a) == 0; }

template <typename T> bool same_table(const std::vector<T> &copy, const T *items, int count) {
  // Requires equal length and identical bytes; an empty table matches an empty copy without
  // handing its pointer to memcmp.
  return (int)copy.size() == count && (count == 0 || std::memcmp(copy.data(), items, sizeof(T) * count) == 0);
}

template <typename T> void keep_copy(std::vector<T> &copy, const T *items, int count) {
  copy.assign(items, items + count);
}

// Adds index i to the ranges (indices arrive ascending).
void add_to_ranges(std::vector<SlotRange> &ranges, int i) {
  // Extends the last range when i follows it directly, starts a new range after a gap, and ignores
  // an index already covered: 3, 4, 7 give [3, 5) and [7, 8).
  if (!ranges.empty() && ranges.back().last == i) ranges.back().last = i + 1;
  else if (ranges.empty() || ranges.back().last < i) ranges.push_back({i, i + 1});
}

// Counting sort. Each atom's bond count is first stored one slot ahead, the prefix sum turns
// counts into row starts, and a cursor per row then places the bond indices. Endpoints outside the
// atom table are skipped, and a bond from an atom to itself is listed once. Bonds 0 (0-1) and 1
// (1-2) over three atoms give bond_start 0, 1, 3, 4 and bond_list 0, 0, 1, 1.
void build_adjacency(ImpostorScene &s) {
  int na = g_model.atoms.count, nb = g_model.bonds.count;
  s.bond_start.assign((size_t)na + 1, 0);
  for (int b = 0; b < nb; b++) {
    const Bond &bond = g_model.bonds.items[b];
    if (bond.atom_a >= 0 && bond.atom_a < na) s.bond_start[bond.atom_a + 1]++;
    if (bond.atom_b >= 0 && bond.atom_b < na && bond.atom_b != bond.atom_a) s.bond_start[bond.atom_b + 1]++;
  }
  for (int i = 0; i < na; i++) s.bond_start[i + 1] += s.bond_start[i];
  s.bond_list.assign((size_t)s.bond_start[na], 0);
  // One cursor per atom, starting at its row; the last entry of bond_start is the total and needs
  // no cursor.
  std::vector<int> fill(s.bond_start.begin(), s.bond_start.end() - 1);
  for (int b = 0; b < nb; b++) {
    const Bond &bond = g_model.bonds.items[b];
    if (bond.atom_a >= 0 && bond.atom_a < na) s.bond_list[fill[bond.atom_a]++] = b;
    if (bond.atom_b >= 0 && bond.atom_b < na && bond.atom_b != bond.atom_a) s.bond_list[fill[bond.atom_b]++] = b;
  }
}

// The colour GL keeps when a mark names none: that of the last ball drawn.
Rgb last_ball_colour(const Selection &sel) {
  DrawPlan plan = draw_plan(g_render.mode);
  // Scans backwards and returns the colour of the first atom drawn as a ball, skipping hidden
  // atoms and, in the selected-balls modes, unselected ones; white when no atom qualifies.
  for (int i = g_model.atoms.count - 1; i >= 0; i--) {
    const Atom &a = g_model.atoms.items[i];
    if (a.hidden) continue;
    if (plan.atoms == ATOMS_SELECTED_BALLS && !atom_selected(sel, i)) continue;
    return ball_colour(sel, i, 0);
  }
  return {1, 1, 1};
}

void build_marks(ImpostorScene &s, const Selection &sel, std::vector<TubeVertex> &out) {
  out.clear();
  DrawPlan plan = draw_plan(g_render.mode);
  // Modes without a mark flag draw no marks and leave the output empty.
  if (!plan.mark_flag) return;
  bool have_fallback = false;
  Rgb fallback = {1, 1, 1};
  for (int k = 0; k < g_model.marks.count; k++) {
    if (!mark_drawn(k, plan.mark_flag)) continue;
    Vec3 s0, e0;
    mark_ends(k, &s0, &e0);
    BondPlacement p = bond_placement(s0, e0);
    if (!p.drawable) continue;
    const VectorMark &m = g_model.marks.items[k];
    Rgb c;
    if (!mark_colour(m.colour, &c)) {
      // The fallback needs a scan over all atoms, so it is computed at most once per call, and
      // only if some mark names no colour.
      if (!have_fallback) fallback = last_ball_colour(sel);
      have_fallback = true;
      c = fallback;
    }
    TubeVertex v;
    set_colour(v.colour_a, c);
    set_colour(v.colour_b, c);
    auto add = [&](Vec3 a, Vec3 b, float radius) {
      set_point(v.a, a);
      set_point(v.b, b);
      v.radius = radius;
      // Four identical vertices per tube, one per quad corner, so mark_tubes holds four per dash
      // or mark.
      for (int corner = 0; corner < 4; corner++) out.push_back(v);
    };
    // Style 1 is dashed. The mark is cut into n equal segments and every even segment is drawn,
    // with a negative radius so the tube shows from both sides. For n = 5 that is segments 0, 2
    // and 4, three dashes; an n of 0 or less draws nothing.
    if (m.style == 1) {
      int n = dash_segments(p.length);
      if (n <= 0) continue;
      Vec3 step = vec_scale(vec_sub(e0, s0), 1.0 / n);
      for (int j = 0; j < n; j += 2)
        add(vec_add(s0, vec_scale(step, j)), vec_add(s0, vec_scale(step, j + 1)), -g_render.bond_radius);
    } else {
      add(s0, e0, g_render.bond_radius);
    }
  }
}

bool same_tubes(const std::vector<TubeVertex> &a, const std::vector<TubeVertex> &b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), sizeof(TubeVertex) * a.size()) == 0);
}

} // namespace

SphereVertex impostor_sphere(const ImpostorScene &s, const Selection &sel, int atom) {
  // Radius 0 means the sphere is not drawn, yet the centre is filled even for a hidden atom.
  SphereVertex v = {{0, 0, 0}, 0, {0, 0, 0, 255}};
  const Atom &a = g_model.atoms.items[atom];
  set_point(v.centre, vec_widen(a.pos));
  if (a.hidden) return v;
  DrawPlan plan = draw_plan(g_render.mode);
  int as_selected = 0;
  // In the selected-balls modes an unselected atom becomes a ball only in wire-frame modes and
  // only at the end of a visible selected bond, and then it is drawn with as_selected set to 1.
  // Any other unselected atom keeps radius 0.
  if (plan.atoms == ATOMS_SELECTED_BALLS && !atom_selected(sel, atom)) {
    if (!(plan.bonds == BONDS_WIRE && end_of_selected_bond(s, sel, atom))) return v;
    as_selected = 1;
  }
  // Dot modes give every atom one fixed radius; the other modes ask ball_radius.
  float r = plan.atoms == ATOMS_DOTS ? kDotRadius : ball_radius(sel, atom, as_selected);
  v.radius = r;
  set_colour(v.colour, ball_colour(sel, atom, as_selected));
  return v;
}

TubeVertex impostor_tube(const Selection &sel, int bond, int selection_switch) {
  TubeVertex v = {{0, 0, 0}, {0, 0, 0}, 0, {0, 0, 0, 255}, {0, 0, 0, 255}};
  const Bond &b = g_model.bonds.items[bond];
  Vec3 s = atom_at(b.atom_a), e = atom_at(b.atom_b);
  set_point(v.a, s);
  set_point(v.b, e);
  DrawPlan plan = draw_plan(g_render.mode);
  // Stick modes draw every visible bond as a tube. Wire modes give a tube only to a selected bond,
  // and a bond whose placement is not drawable gets none.
  bool drawn = plan.bonds == BONDS_STICKS || (plan.bonds == BONDS_WIRE && bond_selected(sel, bond));
  if (b.hidden || !drawn || !bond_placement(s, e).drawable) return v;
  BondColours c = bond_colours(sel, bond, selection_switch);
  v.radius = g_render.bond_radius;
  set_colour(v.colour_a, c.first);
  // An unsplit bond repeats its first colour at b, so both halves match.
  set_colour(v.colour_b, c.split ? c.second : c.first);
  return v;
}

void impostor_lines(const Selection &sel, int bond, int selection_switch, LineVertex out[4]) {
  const Bond &b = g_model.bonds.items[bond];
  Vec3 s = atom_at(b.atom_a), e = atom_at(b.atom_b);
  Vec3 mid = vec_scale(vec_add(s, e), 0.5);
  // A hidden bond collapses all four vertices to the origin and, below, gets alpha 0, so its slot
  // stays in place but shows nothing.
  if (b.hidden) s = e = mid = {0, 0, 0};
  BondColours c = bond_colours(sel, bond, selection_switch);
  // A bond of one colour is one segment (the second is empty), as drawn
  // by the traversal; a two-coloured one meets at the middle.
  set_point(out[0].pos, s);
  // With one colour, vertices 1 and 2 both lie at e, so the second segment has zero length.
  set_point(out[1].pos, c.split ? mid : e);
  set_point(out[2].pos, c.split ? mid : e);
  set_point(out[3].pos, e);
  set_colour(out[0].colour, c.first);
  set_colour(out[1].colour, c.first);
  set_colour(out[2].colour, c.split ? c.second : c.first);
  set_colour(out[3].colour, c.split ? c.second : c.first);
  if (b.hidden)
    for (int k = 0; k < 4; k++) out[k].colour[3] = 0;
}

void impostor_update(ImpostorScene *sp, Selection &sel, int selection_switch) {
  ImpostorScene &s = *sp;
  int na = g_model.atoms.count, nb = g_model.bonds.count;
  // The marks compared and copied beside the records, one per record.
  selection_fit(sel, na, nb);
  const SelectionMark *atom_marks = sel.atom_marks.data(), *bond_marks = sel.bond_marks.data();
  s.atom_ranges.clear();
  s.bond_ranges.clear();
  s.lines = wire_mode(g_render.mode);
  ImpostorKey key = current_key(selection_switch);
  // The counts are part of the key, so whenever the incremental path runs, the copies hold exactly
  // na and nb records and the comparisons below stay inside them.
  bool all = !s.built || !same_key(key, s.key) ||
             !same_table(s.potentials, g_model.potentials.items, g_model.potentials.count) ||
             !same_table(s.elements, g_elements.entries, kElementCount);
  // A differing bond table alone does not force a rebuild. If every bond still joins the same two
  // atoms the adjacency still holds, and the changed bonds are found record by record below.
  if (!all && !same_table(s.bonds, g_model.bonds.items, nb)) {
    // A bond that now joins other atoms changes the adjacency: rebuild.
    for (int b = 0; b < nb && !all; b++)
      all = s.bonds[b].atom_a != g_model.bonds.items[b].atom_a || s.bonds[b].atom_b != g_model.bonds.items[b].atom_b;
  }
  if (all) {
    s.key = key;
    keep_copy(s.potentials, g_model.potentials.items, g_model.potentials.count);
    keep_copy(s.elements, g_elements.entries, kElementCount);
    keep_copy(s.atoms, g_model.atoms.items, na);
    keep_copy(s.bonds, g_model.bonds.items, nb);
    keep_copy(s.atom_marks, atom_marks, na);
    keep_copy(s.bond_marks, bond_marks, nb);
    // The adjacency is rebuilt from the new bond table. The ranges stay empty, and rebuild_all
    // asks for every slot to be rewritten.
    build_adjacency(s);
    s.built = 1;
    s.rebuild_all = 1;
  } else {
    s.rebuild_all = 0;
    // Changed atoms, and (wire-frame) the ends of changed bonds, whose balls
    // follow their bonds' highlight.
    // Marks are kept only once something differs (most redraws change
    // nothing).
    std::vector<char> atom_dirty, bond_dirty;
    bool any = false;
    auto mark_dirty = [&]() {
      if (any) return;
      atom_dirty.assign((size_t)na, 0);
      bond_dirty.assign((size_t)nb, 0);
      any = true;
    };
    // A block of 256 records is skipped after two large memcmp calls when nothing in it differs;
    // only a block with a difference is searched record by record. A drag that moves ten atoms
    // touches at most ten atom blocks.
    constexpr int kChunk = 256;
    for (int first = 0; first < na; first += kChunk) {
      int n = std::min(kChunk, na - first);
      if (std::memcmp(&s.atoms[first], &g_model.atoms.items[first], sizeof(Atom) * n) == 0 &&
          std::memcmp(&s.atom_marks[first], &atom_marks[first], sizeof(SelectionMark) * n) == 0)
        continue;
      for (int i = first; i < first + n; i++) {
        if (std::memcmp(&s.atoms[i], &g_model.atoms.items[i], sizeof(Atom)) == 0 &&
            std::memcmp(&s.atom_marks[i], &atom_marks[i], sizeof(SelectionMark)) == 0)
          continue;
        // The copy is brought up to date as each change is found, so the next update compares
        // against this state.
        s.atoms[i] = g_model.atoms.items[i];
        s.atom_marks[i] = atom_marks[i];
        mark_dirty();
        // Flag 1 marks a record that itself changed; flag 2, set below, marks one that follows a
        // changed neighbour.
        atom_dirty[i] = 1;
      }
    }
    for (int first = 0; first < nb; first += kChunk) {
      int n = std::min(kChunk, nb - first);
      if (std::memcmp(&s.bonds[first], &g_model.bonds.items[first], sizeof(Bond) * n) == 0 &&
          std::memcmp(&s.bond_marks[first], &bond_marks[first], sizeof(SelectionMark) * n) == 0)
        continue;
      for (int b = first; b < first + n; b++) {
        if (std::memcmp(&s.bonds[b], &g_model.bonds.items[b], sizeof(Bond)) == 0 &&
            std::memcmp(&s.bond_marks[b], &bond_marks[b], sizeof(SelectionMark)) == 0)
          continue;
        s.bonds[b] = g_model.bonds.items[b];
        s.bond_marks[b] = bond_marks[b];
        mark_dirty();
        bond_dirty[b] = 1;
      }
    }
    if (any) {
      bool wire = wire_mode(g_render.mode);
      // A bond follows its atoms (positions, colours); a wire-frame ball
      // follows its bonds.
      for (int i = 0; i < na; i++)
        if (atom_dirty[i] == 1)
          for (int k = s.bond_start[i]; k < s.bond_start[i + 1]; k++) bond_dirty[s.bond_list[k]] |= 2;
      // Only records flagged 1 spread, so propagation is a single step: a bond flagged because its
      // atom changed does not flag its other atom.
      if (wire)
        for (int b = 0; b < nb; b++)
          if (bond_dirty[b] & 1) {
            const Bond &bond = g_model.bonds.items[b];
            // Endpoints outside the atom table are skipped, as in build_adjacency.
            if (bond.atom_a >= 0 && bond.atom_a < na) atom_dirty[bond.atom_a] |= 2;
            if (bond.atom_b >= 0 && bond.atom_b < na) atom_dirty[bond.atom_b] |= 2;
          }
      // Ascending order is what add_to_ranges needs; flags 1 and 2 both put a slot into the
      // ranges.
      for (int i = 0; i < na; i++)
        if (atom_dirty[i]) add_to_ranges(s.atom_ranges, i);
      for (int b = 0; b < nb; b++)
        if (bond_dirty[b]) add_to_ranges(s.bond_ranges, b);
    }
  }
  std::vector<TubeVertex> marks;
  build_marks(s, sel, marks);
  // A full rebuild always reports the marks as changed. Otherwise the fresh tubes are compared
  // byte for byte, and the stored ones are replaced only when they differ.
  s.marks_changed = s.rebuild_all || !same_tubes(marks, s.mark_tubes);
  if (s.marks_changed) s.mark_tubes.swap(marks);
}

size_t impostor_scene_memory(const ImpostorScene &s) {
  // Counts capacity rather than size, so space the vectors reserve but do not use is included.
  return s.atoms.capacity() * sizeof(Atom) + s.bonds.capacity() * sizeof(Bond) +
         (s.atom_marks.capacity() + s.bond_marks.capacity()) * sizeof(SelectionMark) +
         s.potentials.capacity() * sizeof(Potential) + s.elements.capacity() * sizeof(ElementEntry) +
         (s.bond_start.capacity() + s.bond_list.capacity()) * sizeof(int) +
         s.mark_tubes.capacity() * sizeof(TubeVertex);
}
