// The molecule model: tables, hide states, renumbering, restriction and
// bond detection.
#include "edit/editor.h"
#include "model/model.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <random>
#include <utility>
#include <vector>

#include "edit/modes.h"
#include "shell/column_drag.h"
#include "shell/page_view.h"
#include "text/font_metrics.h"
#include "text/page.h"
#include "text/status.h"

namespace {

using State = std::pair<int, int>;
const State kNormal{0, 0}, kDeleted{1, 0}, kRestricted{1, 1}, kUnrestricted{0, 1}, kRestored{0, 2};

template <typename R> State state(const R &r) { return {r.hidden, r.hide_reason}; }
Atom &atom(int i) { return g_model.atoms.items[i]; }
Bond &bond(int i) { return g_model.bonds.items[i]; }
Potential &pot(int i) { return g_model.potentials.items[i]; }
Group &grp(int i) { return g_model.groups.items[i]; }

class Model : public ::testing::Test {
protected:
  void SetUp() override {
    model_reset();
    elements_load();
  }
  void TearDown() override {
    model_set_realloc(nullptr);
    model_reset();
  }
};

TEST_F(Model, PotentialLabelsAndPlaceholder) {
  struct Case { int element; const char *label; const char *want; int element_after; } cases[] = {
      {30, nullptr, "Zn", 30},
      {30, nullptr, "Zn_2", 30},
      {30, "Zn ab", "Zn", 30},     // cut at the first blank
      {6, nullptr, "C ", 6},       // padded one-letter symbol
      {6, "", "C _2", 6},          // an empty label counts as none
      {120, nullptr, "None", 0},   // element out of range becomes 0
      {8, "Oxygen_long_label", "Oxygen_lo", 8},
  };
  for (auto &c : cases) {
    int i = potential_add(c.element, c.label, 0);
    ASSERT_GT(i, 0);
    EXPECT_STREQ(pot(i).label, c.want);
    EXPECT_EQ(pot(i).element, c.element_after);
    EXPECT_EQ(state(pot(i)), kNormal);
  }
  EXPECT_STREQ(pot(0).label, "None");
  EXPECT_EQ(pot(0).element, 0);
  EXPECT_EQ(pot(0).central, 1);
  EXPECT_EQ(g_model.potentials.count, 8);
  EXPECT_EQ(g_model.element_potential_count[30], 3);
}

TEST_F(Model, CentralPotentialIsNumberZero) {
  int n = potential_add(7, nullptr, 1);
  int zn = potential_add(30, nullptr, 1); // clears n's central
  int o = potential_add(8, nullptr, 0);
  EXPECT_EQ(pot(n).central, 0);
  EXPECT_EQ(pot(0).central, 0);
  EXPECT_EQ(pot(zn).central, 1);
  atom_add(zn, 0, 0, 0, 0, "Zn", 0);
  atom_add(o, 2, 0, 0, 1, "O", 0);
  atom_add(n, 0, 2, 0, 2, "N", 0);
  model_renumber_all();
  EXPECT_EQ(pot(zn).ipot, 0);
  EXPECT_EQ(pot(n).ipot, 1);
  EXPECT_EQ(pot(o).ipot, 2);
  EXPECT_EQ(pot(0).central, 0);
  // By use: the central potential keeps 0 even with no written atom.
  atom_delete(0);
  model_renumber_visible();
  EXPECT_EQ(pot(zn).ipot, 0);
  EXPECT_EQ(pot(n).ipot, 1);
  EXPECT_EQ(pot(o).ipot, 2);
  // Moving the central role renumbers in full.
  potential_set_central(o);
  EXPECT_EQ(pot(o).ipot, 0);
  EXPECT_EQ(pot(zn).central, 0);
  EXPECT_EQ(pot(zn).ipot, 2);
  potential_set_central(0); // element 0: refused
  EXPECT_EQ(pot(o).central, 1);
  // A central potential added after the role moved takes it from o.
  int cu = potential_add(29, nullptr, 1);
  for (int i = 0; i < cu; i++) EXPECT_EQ(pot(i).central, 0) << i;
  potential_set_central(o);
  EXPECT_EQ(pot(cu).central, 0);
  // A deleted central potential is not written; the placeholder stands in.
  atom_delete(1);
  EXPECT_EQ(potential_delete(o), 1);
  model_renumber_visible();
  EXPECT_EQ(pot(o).ipot, -1);
  EXPECT_EQ(pot(o).ipot_all, -1);
  EXPECT_EQ(pot(0).central, 1);
  EXPECT_EQ(pot(n).ipot, 1);
}

TEST_F(Model, PotentialNumbersByUseAndInFull) {
  int c = potential_add(6, nullptr, 0);
  int unused = potential_add(16, nullptr, 0);
  int o = potential_add(8, nullptr, 0);
  atom_add(c, 0, 0, 0, 0, "C", 0);
  atom_add(o, 1, 0, 0, 1, "O", 0);
  model_renumber_visible();
  EXPECT_EQ(pot(c).ipot, 1);
  EXPECT_EQ(pot(unused).ipot, -1);
  EXPECT_EQ(pot(o).ipot, 2);
  EXPECT_EQ(pot(unused).ipot_all, 3); // numbered on after the written ones
  EXPECT_EQ(pot(0).ipot, 0);
  EXPECT_EQ(pot(0).central, 1); // no central potential: the placeholder stands in
  EXPECT_EQ(pot(c).use_count, 1);
  Editor editor;
  editor.current_potential = unused;
  model_renumber_visible();
  editor_fit_choices(editor, g_model);
  EXPECT_EQ(editor.current_potential, 0);
  model_unrestrict_all(); // groups and potentials in full
  EXPECT_EQ(pot(unused).ipot, 2);
  EXPECT_EQ(pot(o).ipot, 3);
}

TEST_F(Model, PotentialEditAndDelete) {
  int zn = potential_add(30, nullptr, 0);
  potential_edit(zn, 29, nullptr, 1);
  EXPECT_STREQ(pot(zn).label, "Cu");
  EXPECT_EQ(g_model.element_potential_count[30], 0);
  EXPECT_EQ(g_model.element_potential_count[29], 1);
  int zn2 = potential_add(30, nullptr, 0);
  EXPECT_STREQ(pot(zn2).label, "Zn");
  potential_edit(zn, -5, "X y", 0); // bad element ignored, label replaced
  EXPECT_EQ(pot(zn).element, 29);
  EXPECT_STREQ(pot(zn).label, "X");
  potential_edit(zn, 29, nullptr, 0); // no label, no relabel: label kept
  EXPECT_STREQ(pot(zn).label, "X");
  potential_edit(zn, 0, nullptr, 1);
  EXPECT_STREQ(pot(zn).label, "None");
  potential_edit(99, 6, "C", 1); // out of range: ignored

  int a = atom_add(zn2, 0, 0, 0, 0, "Zn", 0);
  EXPECT_EQ(potential_delete(zn2), 0); // a visible atom uses it
  EXPECT_EQ(potential_delete(0), 0);
  EXPECT_EQ(potential_delete(7), 0);
  atom(a).hidden = 1; // restricted: it comes back with an unrestrict
  atom(a).hide_reason = 1;
  EXPECT_EQ(potential_delete(zn2), 0);
  atom_delete(a);
  EXPECT_EQ(potential_delete(zn2), 1);
  EXPECT_EQ(state(pot(zn2)), kDeleted);
  EXPECT_EQ(potential_delete(zn2), 0);
}

TEST_F(Model, AtomRecords) {
  int c = potential_add(6, nullptr, 0);
  int g = group_add("ring");
  int a = atom_add(c, 1.5, -2, 3, 7, "Zn 12345678", g);
  EXPECT_STREQ(atom(a).label, "Zn 123456"); // 9 characters, blanks kept
  EXPECT_EQ(atom(a).seq, 7);
  EXPECT_EQ(atom(a).ref_pos.y, -2.0f);
  EXPECT_EQ(state(atom(a)), kNormal);
  atom_edit(a, c, 4, 5, 6, "N1", 0);
  EXPECT_EQ(atom(a).pos.z, 6.0f);
  EXPECT_EQ(atom(a).ref_pos.x, 4.0f);
  EXPECT_STREQ(atom(a).label, "N1");
  EXPECT_EQ(atom_set_potential(a, 0), 0); // element 0 refused
  EXPECT_EQ(atom_set_potential(a, 9), 0);
  EXPECT_EQ(atom_set_group(a, g), 1);
  EXPECT_EQ(atom(a).group, g);
  EXPECT_EQ(atom_set_group(a, 0), 1);
  EXPECT_EQ(atom_set_group(a, 5), 0);
}

// A small cluster: a carbon centre with three bonded neighbours.
struct Star {
  int centre, n[3], b[3];
};
Star make_star() {
  Star s;
  int c = potential_add(6, nullptr, 0);
  s.centre = atom_add(c, 0, 0, 0, 0, "C0", 0);
  for (int k = 0; k < 3; k++) {
    s.n[k] = atom_add(c, k == 0, k == 1, k == 2, k + 1, "C", 0);
    s.b[k] = bond_add(s.centre, s.n[k]);
  }
  return s;
}

TEST_F(Model, AtomDeleteTakesItsBonds) {
  Star s = make_star();
  int other = bond_add(s.n[0], s.n[1]);
  EXPECT_EQ(atom_delete(s.centre), 1);
  EXPECT_EQ(state(atom(s.centre)), kDeleted);
  for (int b : s.b) EXPECT_EQ(state(bond(b)), kDeleted);
  EXPECT_EQ(state(bond(other)), kNormal);
  EXPECT_EQ(atom_delete(s.centre), 0);
  EXPECT_EQ(atom_delete(-1), 0);
  // In bulk: one pass, same result.
  int list[3] = {s.n[0], s.n[0], s.n[2]};
  EXPECT_EQ(atoms_delete(list, 3), 2);
  EXPECT_EQ(state(bond(other)), kDeleted);
  EXPECT_EQ(state(atom(s.n[1])), kNormal);
}

TEST_F(Model, BondStatesAndQueries) {
  Star s = make_star();
  EXPECT_EQ(bond_add(s.centre, 99), -1);
  EXPECT_EQ(bond(s.b[0]).two_tone, 1);
  int extra1 = bond_add(s.n[0], s.centre); // same atoms again, other order
  int extra2 = bond_add(s.centre, s.n[2]);
  bond_delete(extra1);
  bond_delete(extra2);
  int list[40];
  EXPECT_EQ(bonds_of_atom(s.centre, list, 40, 1), 3);
  EXPECT_EQ(list[0], s.b[0]);
  EXPECT_EQ(list[2], s.b[2]);
  EXPECT_EQ(bonds_of_atom(s.centre, list, 40, 2), 2);
  EXPECT_EQ(bonds_of_atom(s.centre, list, 2, 0), 2);

  // The first bond between two atoms decides.
  bond_delete(s.b[0]);
  EXPECT_EQ(bond_find(s.centre, s.n[0], 0), -1);
  EXPECT_EQ(bond_find(s.n[0], s.centre, 2), s.b[0]);
  EXPECT_EQ(bond_find(s.n[0], s.n[1], 0), -1);
  EXPECT_EQ(bond_delete(s.b[0]), 0);
  bond_restore(s.b[0]);
  EXPECT_EQ(state(bond(s.b[0])), kRestored);

  struct Case { State st; int mode0, mode1, mode2; } cases[] = {
      {kNormal, 1, 1, 0}, {kDeleted, 0, 0, 1}, {kRestricted, 1, 0, 0},
      {kUnrestricted, 1, 1, 0}, {kRestored, 1, 1, 0},
  };
  for (auto &c : cases) {
    bond(s.b[1]).hidden = c.st.first;
    bond(s.b[1]).hide_reason = c.st.second;
    EXPECT_EQ(bond_state_test(s.b[1], 0), c.mode0);
    EXPECT_EQ(bond_state_test(s.b[1], 1), c.mode1);
    EXPECT_EQ(bond_state_test(s.b[1], 2), c.mode2);
    EXPECT_EQ(bond_state_test(s.b[1], 3), 0);
  }
  EXPECT_EQ(bond_state_test(-1, 0), 0);

  int g = group_add(nullptr);
  atom_set_group(s.centre, g);
  EXPECT_EQ(bond_common_group(s.b[2]), 0);
  atom_set_group(s.n[2], g);
  EXPECT_EQ(bond_common_group(s.b[2]), g);
}

TEST_F(Model, GroupNamesAndFind) {
  EXPECT_EQ(group_add(nullptr), 1);
  EXPECT_STREQ(grp(0).name, "None");
  EXPECT_STREQ(grp(1).name, "GROUP_1");
  EXPECT_EQ(group_add(""), 2);
  EXPECT_STREQ(grp(2).name, "GROUP_2");
  int h = group_add("His 57 ring and more text");
  EXPECT_STREQ(grp(h).name, "His 57 ring and mor"); // 19 characters
  group_rename(h, "His57 ring");
  EXPECT_STREQ(grp(h).name, "His57");
  group_rename(1, nullptr);
  EXPECT_STREQ(grp(1).name, "GROUP_3");
  EXPECT_EQ(group_find("His57"), h);
  EXPECT_EQ(group_find("his57"), 0);
  EXPECT_EQ(group_find("None"), 0);
  EXPECT_EQ(group_find(nullptr), 0);
}

TEST_F(Model, GroupDelete) {
  Star s = make_star();
  int g1 = group_add("a"), g2 = group_add("b");
  atom_set_group(s.centre, g1);
  atom_set_group(s.n[0], g1);
  atom_set_group(s.n[1], g2);
  atom_set_group(s.n[2], g2);
  model_renumber_all();
  group_delete(g1);
  EXPECT_EQ(atom(s.centre).group, 0);
  EXPECT_EQ(state(grp(g1)), kDeleted);
  EXPECT_EQ(grp(g1).seq, -1);
  EXPECT_EQ(grp(g2).seq, 1);
  EXPECT_EQ(state(atom(s.centre)), kNormal);

  group_delete_with_atoms(g2);
  EXPECT_EQ(state(atom(s.n[1])), kDeleted);
  EXPECT_EQ(state(atom(s.n[2])), kDeleted);
  EXPECT_EQ(state(bond(s.b[1])), kDeleted);
  EXPECT_EQ(state(bond(s.b[0])), kNormal);
  EXPECT_EQ(atom(s.n[1]).seq, -1);
  EXPECT_EQ(bond(s.b[0]).seq, 0);
  EXPECT_EQ(bond(s.b[2]).seq, -1);
  int before = atom(s.centre).group;
  group_delete(g1); // deleted already: refused
  group_delete(50);
  EXPECT_EQ(atom(s.centre).group, before);
}

TEST_F(Model, EveryWrittenGroupGetsItsNumber) {
  // Groups 128-255 and 384-511 would be lost in a byte-sized number.
  int c = potential_add(6, nullptr, 0);
  const int n = 520;
  for (int k = 1; k <= n; k++) {
    int g = group_add(nullptr);
    ASSERT_EQ(g, k);
    atom_add(c, k, 0, 0, k - 1, "C", g);
  }
  model_renumber_visible();
  for (int g = 1; g <= n; g++) {
    ASSERT_EQ(grp(g).seq, g);
    ASSERT_EQ(grp(g).member_count, 1);
  }
  atom_delete(199); // group 200 loses its only atom
  model_renumber_visible();
  EXPECT_EQ(grp(200).seq, -1);
  EXPECT_EQ(grp(201).seq, 200);
  EXPECT_EQ(grp(n).seq, n - 1);
  model_unrestrict_all(); // in full: the empty group is numbered again
  EXPECT_EQ(grp(200).seq, 200);
  EXPECT_EQ(grp(n).seq, n);
}

TEST_F(Model, RenumberVisibleKeepsBondsInStep) {
  Star s = make_star();
  model_renumber_all();
  EXPECT_EQ(bond(s.b[2]).seq_b, 3);
  atom(s.n[0]).hidden = 1; // restricted atoms are not written
  atom(s.n[0]).hide_reason = 1;
  bond(s.b[0]).hidden = 1;
  bond(s.b[0]).hide_reason = 1;
  model_renumber_visible();
  EXPECT_EQ(atom(s.n[0]).seq, -1);
  EXPECT_EQ(atom(s.n[2]).seq, 2);
  EXPECT_EQ(bond(s.b[0]).seq, -1);
  EXPECT_EQ(bond(s.b[1]).seq, 0);
  EXPECT_EQ(bond(s.b[2]).seq, 1);
  EXPECT_EQ(bond(s.b[2]).seq_b, 2);
  EXPECT_EQ(bond(s.b[0]).seq_b, -1);
}

// Carbon-carbon bonds are found below 0.65 (1.75 + 1.75) = 2.275 Angstrom.
TEST_F(Model, CheckBondsPairRuleAndNoDoubles) {
  int c = potential_add(6, nullptr, 0);
  int a0 = atom_add(c, 0, 0, 0, 0, "C", 0);
  int a1 = atom_add(c, 1.5, 0, 0, 1, "C", 0);
  int a2 = atom_add(c, 1.5, 2.3, 0, 2, "C", 0);
  int a3 = atom_add(c, 0, 0, 2.2, 3, "C", 0);
  atom(a3).hidden = 1;                // hidden atoms take part
  atom(a3).hide_reason = 1;
  model_renumber_all();
  EXPECT_EQ(model_check_bonds(), 2);
  ASSERT_EQ(g_model.bonds.count, 2);
  EXPECT_EQ(bond(0).atom_a, a0);
  EXPECT_EQ(bond(0).atom_b, a1);
  EXPECT_EQ(bond(1).atom_b, a3);
  EXPECT_EQ(bond(0).seq, 0);
  EXPECT_EQ(bond(0).seq_b, 1);
  // Running it again, or after the reader gave the bonds, adds none.
  EXPECT_EQ(model_check_bonds(), 0);
  EXPECT_EQ(g_model.bonds.count, 2);
  // A restricted bond still counts; a deleted one does not.
  bond(0).hidden = 1;
  bond(0).hide_reason = 1;
  bond_delete(1);
  EXPECT_EQ(model_check_bonds(), 1);
  EXPECT_EQ(bond(2).atom_a, a0);
  EXPECT_EQ(bond(2).atom_b, a3);
  (void)a2;
}

// Thousands of atoms in a protein-like density with a mix of radii, plus
// pairs placed at the threshold to the last bit, pairs on cell borders and
// coincident atoms; with `outliers`, also far atoms and atoms without a
// position, which make the model too sparse for a dense grid.
// Returns the number of pairs exactly at their threshold.
int build_bond_fixture(bool outliers) {
  const int kinds[] = {1, 6, 7, 8, 16, 30, 55, 0};
  int pots[8];
  for (int k = 0; k < 8; k++) pots[k] = k == 7 ? 0 : potential_add(kinds[k], nullptr, 0);
  std::mt19937 rng(12345);
  std::uniform_real_distribution<double> u(-17, 17);
  for (int i = 0; i < 3500; i++) atom_add(pots[rng() % 8], u(rng), u(rng), u(rng), i, "A", 0);
  // Threshold pairs: carbon at x0, another at the nearest floats to x0 + T.
  const double t_cc = 0.65 * (1.75 + 1.75), t_cs = 0.65 * ((double)1.75f + (double)2.6325f);
  for (int k = 0; k < 40; k++) {
    float x0 = (float)u(rng), y0 = (float)u(rng), z0 = (float)u(rng);
    float x1 = (float)(x0 + (k % 2 ? t_cc : t_cs));
    for (int step = -2; step <= 2; step++) {
      float x = x1;
      for (int s = 0; s < std::abs(step); s++) x = std::nextafter(x, step < 0 ? -1e9f : 1e9f);
      atom_add(pots[1], x0, y0, z0, 0, "T", 0);
      atom_add(k % 2 ? pots[1] : pots[6], x, y0, z0, 0, "T", 0);
    }
  }
  // Pairs within two units in the last place of their threshold, many
  // exactly on it: atom A at x = a (a tiny float), B at x = b (the first
  // float above T), so that b - a comes far closer to T than a float step,
  // and B's y offset makes up the rest. Differences along y and z are exact.
  int on_threshold = 0;
  double z = 25;
  for (int partner : {1, 6}) { // carbon, caesium
    double t = partner == 1 ? t_cc : t_cs;
    float b = (float)t;
    while ((double)b <= t) b = std::nextafter(b, 9.0f);
    for (int k = 1; k <= 20; k++) {
      float a = (float)((double)b - t + k * 1e-11);
      double dx = (double)b - (double)a;
      if (dx >= t) continue;
      float y0 = (float)std::sqrt(t * t - dx * dx);
      for (float y : {std::nextafter(y0, 0.0f), y0, std::nextafter(y0, 1.0f)}) {
        double d = std::sqrt(dx * dx + (double)y * y + 0.0 * 0.0);
        if (std::fabs(d - t) > 2 * (std::nextafter(t, 9.0) - t)) continue;
        on_threshold += d == t;
        atom_add(pots[1], a, 0, z, 0, "T", 0);
        atom_add(pots[partner], b, y, z, 0, "T", 0);
        z += 3;
      }
    }
  }
  // Rows of caesium atoms spaced by the largest bonding distance, starting
  // at the lowest corner, so that pairs straddle cell borders.
  const double widest = 0.65 * (2.6325f + 2.6325f);
  for (int k = 0; k < 30; k++) atom_add(pots[6], -20 + k * widest, -20, -20, 0, "Cs", 0);
  for (int k = 0; k < 30; k++) atom_add(pots[6], -20, -20 + k * widest * 0.999999, -20, 0, "Cs", 0);
  atom_add(pots[0], -20, -20, -20, 0, "H", 0); // coincident
  // Two radius-0 atoms at one spot sit exactly at their threshold of 0.
  atom_add(pots[7], 3.5, 3.5, 3.5, 0, "X", 0);
  atom_add(pots[7], 3.5, 3.5, 3.5, 0, "X", 0);
  if (outliers) {
    atom_add(pots[1], 1e6, 1e6, -1e6, 0, "far", 0);
    atom_add(pots[1], 1e6 + 1, 1e6, -1e6, 0, "far", 0);
    atom_add(pots[1], NAN, 0, 0, 0, "nan", 0);
    atom_add(pots[1], INFINITY, 0, 0, 0, "inf", 0);
  }
  return on_threshold;
}

TEST_F(Model, CheckBondsMatchesThePairRuleExactly) {
  for (bool outliers : {false, true}) {
    SCOPED_TRACE(outliers ? "sparse" : "dense");
    model_reset();
    elements_load();
    EXPECT_GT(build_bond_fixture(outliers), 0);
    int pre = bond_add(5, 3); // an existing bond, reversed
    model_renumber_all();
    auto radius = [](int i) { return (double)g_elements.entries[pot(atom(i).potential).element].radius; };
    std::vector<std::pair<int, int>> want;
    for (int i = 0; i < g_model.atoms.count; i++)
      for (int j = i + 1; j < g_model.atoms.count; j++)
        if (atom_distance(i, j) < 0.65 * (radius(i) + radius(j)) && !(i == 3 && j == 5)) want.push_back({i, j});
    int added = model_check_bonds();
    ASSERT_EQ(added, (int)want.size());
    std::vector<std::pair<int, int>> got;
    for (int b = pre + 1; b < g_model.bonds.count; b++) got.push_back({bond(b).atom_a, bond(b).atom_b});
    EXPECT_EQ(got, want);
    EXPECT_GT(want.size(), 1000u);
  }
}

// An atom at the origin with neighbours along x; atom 3 is deleted.
struct Line {
  int p, q, a[5], b01, b12, b23, b04;
};
Line make_line() {
  Line l;
  l.p = potential_add(6, nullptr, 0);
  l.q = potential_add(8, nullptr, 0);
  const double x[5] = {0, 5.0, 5.01, 8, -1};
  for (int k = 0; k < 5; k++) l.a[k] = atom_add(k == 2 ? l.q : l.p, x[k], 0, 0, k, "C", 0);
  l.b01 = bond_add(0, 1);
  l.b12 = bond_add(1, 2);
  l.b23 = bond_add(2, 3);
  l.b04 = bond_add(0, 4);
  model_renumber_all();
  atom_delete(3);
  model_renumber_visible();
  return l;
}

TEST_F(Model, RestrictByRangeAndUnrestrict) {
  Line l = make_line();
  model_restrict_by_range(0, 5.0);
  struct Expect { int atom; State st; int seq; } after_first[] = {
      {0, kNormal, 0}, {1, kNormal, 1}, {2, kRestricted, -1}, {3, kDeleted, -1}, {4, kNormal, 2},
  };
  for (auto &e : after_first) {
    EXPECT_EQ(state(atom(e.atom)), e.st) << e.atom;
    EXPECT_EQ(atom(e.atom).seq, e.seq) << e.atom;
  }
  EXPECT_EQ(state(bond(l.b12)), kRestricted);
  EXPECT_EQ(state(bond(l.b01)), kNormal);
  EXPECT_EQ(state(bond(l.b23)), kDeleted);
  EXPECT_EQ(pot(l.q).ipot, -1); // only used potentials after a restrict
  EXPECT_EQ(bond(l.b04).seq, 1);

  model_restrict_by_range(2, 5.0); // around a restricted atom
  EXPECT_EQ(state(atom(0)), kRestricted);
  EXPECT_EQ(state(atom(1)), kNormal);
  EXPECT_EQ(state(atom(2)), kUnrestricted);
  EXPECT_EQ(state(atom(3)), kDeleted);
  EXPECT_EQ(state(bond(l.b12)), kUnrestricted);
  EXPECT_EQ(state(bond(l.b01)), kRestricted);

  model_unrestrict_all();
  for (int k : {0, 1, 2, 4}) EXPECT_EQ(atom(k).hidden, 0) << k;
  EXPECT_EQ(state(atom(3)), kDeleted); // a deleted atom never comes back
  EXPECT_EQ(state(bond(l.b23)), kDeleted);
  EXPECT_EQ(state(bond(l.b01)), kUnrestricted);
  EXPECT_EQ(atom(4).seq, 3);
  EXPECT_EQ(pot(l.q).ipot, 2);

  model_restrict_by_range(99, 5.0); // out of range: nothing changes
  EXPECT_EQ(atom(2).hidden, 0);
}

TEST_F(Model, DeleteRestrictedIsFinal) {
  Line l = make_line();
  model_restrict_by_range(0, 5.0);
  int g = group_add("gone");
  model_renumber_visible(); // the empty group is not written
  model_delete_hidden();
  EXPECT_EQ(state(atom(2)), kDeleted);
  EXPECT_EQ(state(bond(l.b12)), kDeleted);
  EXPECT_EQ(state(pot(l.q)), kDeleted);
  EXPECT_EQ(state(grp(g)), kDeleted);
  EXPECT_EQ(state(grp(0)), kNormal);
  EXPECT_EQ(state(pot(0)), kNormal);
  model_unrestrict_all();
  EXPECT_EQ(state(atom(2)), kDeleted);
  EXPECT_EQ(state(bond(l.b12)), kDeleted);
  model_restrict_by_range(4, 5.0); // a restrict leaves deleted atoms deleted
  model_unrestrict_all();
  EXPECT_EQ(state(atom(2)), kDeleted);
  EXPECT_EQ(pot(l.q).ipot, -1);
}

TEST_F(Model, RestrictToGroupAndPotential) {
  Line l = make_line();
  int g = group_add("far");
  atom_set_group(2, g);
  atom_set_group(3, g); // deleted: not a centre
  Editor editor;
  editor.current_group = g;
  model_restrict_to_group(g, 1.0);
  editor_fit_choices(editor, g_model);
  EXPECT_EQ(atom(0).hidden, 1);
  EXPECT_EQ(atom(1).hidden, 0); // 0.01 from atom 2
  EXPECT_EQ(atom(2).hidden, 0);
  EXPECT_EQ(atom(4).hidden, 1);
  EXPECT_EQ(editor.current_group, g);
  model_restrict_to_group(40, 1.0);
  EXPECT_EQ(atom(1).hidden, 0);

  model_restrict_to_potential(l.p, 1.0); // centres 0, 1, 4 (and the deleted 3)
  EXPECT_EQ(atom(0).hidden, 0);
  EXPECT_EQ(atom(2).hidden, 0); // 0.01 from atom 1
  EXPECT_EQ(atom(4).hidden, 0);
  model_restrict_to_potential(l.q, 0.0);
  editor_fit_choices(editor, g_model);
  EXPECT_EQ(atom(1).hidden, 1);
  EXPECT_EQ(atom(2).hidden, 0);
  EXPECT_EQ(editor.current_group, g);
  atom_set_group(2, 0);
  model_restrict_to_potential(l.q, 0.0);
  editor_fit_choices(editor, g_model);
  EXPECT_EQ(editor.current_group, 0); // its group is no longer written
}

TEST_F(Model, RestrictMatchesTheDistanceRule) {
  // Atoms used by one potential are the centres; each other atom must stay
  // visible exactly when some centre is within the range (inclusive). The
  // far centre makes the second round too sparse for a dense grid.
  for (bool far : {false, true}) {
    SCOPED_TRACE(far ? "sparse" : "dense");
    model_reset();
    elements_load();
    int p = potential_add(30, nullptr, 0), q = potential_add(8, nullptr, 0);
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> u(-25, 25);
    for (int i = 0; i < 3000; i++) atom_add(i % 40 == 0 ? p : q, u(rng), u(rng), u(rng), i, "A", 0);
    // Exactly at the range and one float beyond it.
    double c = far ? 100 : 30;
    atom_add(p, c, c, c, 0, "c", 0);
    int at = atom_add(q, c, c, c + 5, 0, "at", 0);
    int beyond = atom_add(q, c, c, std::nextafter((float)(c + 5), 200.0f), 0, "beyond", 0);
    atom_add(q, NAN, 0, 0, 0, "nan", 0);
    model_renumber_all();
    model_restrict_to_potential(p, 5.0);
    EXPECT_EQ(atom(at).hidden, 0);
    EXPECT_EQ(atom(beyond).hidden, 1);
    for (int i = 0; i < g_model.atoms.count; i++) {
      bool near = false;
      for (int j = 0; j < g_model.atoms.count && !near; j++)
        near = atom(j).potential == p && atom_distance(j, i) <= 5.0;
      ASSERT_EQ(atom(i).hidden, near ? 0 : 1) << i;
    }
  }
}

// "Check for Bonds" after "Delete Restricted Atoms": restricted atoms still
// take part, deleted ones never get a bond.
TEST_F(Model, CheckBondsLeavesDeletedAtomsAlone) {
  int c = potential_add(6, nullptr, 0);
  for (int i = 0; i < 4; i++) atom_add(c, 1.5 * i, 0, 0, i, "C", 0);
  model_renumber_all();
  model_restrict_by_range(0, 2.0); // atoms 2 and 3 restricted
  model_delete_hidden();      // and now deleted
  atom(1).hidden = 1;         // atom 1 restricted
  atom(1).hide_reason = 1;
  model_renumber_visible();
  EXPECT_EQ(model_check_bonds(), 1);
  ASSERT_EQ(g_model.bonds.count, 1);
  EXPECT_EQ(bond(0).atom_a, 0);
  EXPECT_EQ(bond(0).atom_b, 1);
}

// A model read back from its own text is centred up to the rounding of the
// written digits: a mean below half of the last digit (5e-6 Angstrom) is
// not moved by, so the positions write out the same again.
TEST_F(Model, CenterIgnoresAMeanBelowHalfTheWrittenDigit) {
  int c = potential_add(6, nullptr, 0);
  atom_add(c, 2.000006, 0, 0, 0, "A", 0);
  atom_add(c, -2.0, 0, 4, 1, "B", 0);
  model_center(-1); // mean (3e-6, 0, 2)
  EXPECT_EQ(atom(0).pos.x, 2.000006f);
  EXPECT_EQ(atom(1).pos.x, -2.0f);
  EXPECT_EQ(atom(0).pos.z, -2.0f);
  EXPECT_EQ(atom(1).pos.z, 2.0f);
  atom_add(c, 0.00003, 0, -2, 2, "C", 0);
  model_center(-1); // mean x 1.2e-5: moved
  EXPECT_NEAR(atom(2).pos.x, 0.00003 - (2.000006f - 2.0f + 0.00003f) / 3, 1e-9);
}

TEST_F(Model, CenterExtentsAndReset) {
  EXPECT_EQ(model_extents_of(false).reach, 0.0);
  int c = potential_add(6, nullptr, 0);
  atom_add(c, -3, 1, 0, 0, "A", 0);
  atom_add(c, 2, -1, 4, 1, "B", 0);
  atom_add(c, 100, 100, 100, 2, "hidden", 0);
  atom(2).hidden = 1;
  Extents e = model_extents_of(false); // hidden atoms count
  EXPECT_EQ(e.dx, 103.0);
  atom(2).pos = {0, 0, 0};
  e = model_extents_of(false);
  EXPECT_EQ(e.dx, 5.0);
  EXPECT_EQ(e.dy, 2.0);
  EXPECT_EQ(e.dz, 4.0);
  EXPECT_EQ(e.reach, 4.0);
  atom(2).pos = {0, 0, -4.5f};
  EXPECT_EQ(model_extents_of(false).reach, 4.5);
  // What the camera fits: the drawn atoms only.
  atom(2).pos = {100, 100, 100};
  EXPECT_EQ(model_extents_of(true).dx, 5.0);
  EXPECT_EQ(model_extents_of(true).reach, 4.0);
  atom(2).pos = {0, 0, -4.5f};

  model_center(0);
  EXPECT_EQ(atom(0).pos.x, 0.0f);
  EXPECT_EQ(atom(0).ref_pos.x, 0.0f);
  EXPECT_EQ(atom(1).pos.x, 5.0f);
  model_center(-1); // mean of the visible atoms 0 and 1
  EXPECT_EQ(atom(0).pos.x, -2.5f);
  EXPECT_EQ(atom(1).pos.z, 2.0f);
  EXPECT_EQ(atom(2).pos.x, 0.5f); // hidden atoms move too
  atom(0).pos.x = 9;
  model_reset_positions();
  EXPECT_EQ(atom(0).pos.x, -2.5f);
}

TEST_F(Model, AtomsOfGroup) {
  int c = potential_add(6, nullptr, 0);
  int g = group_add("site");
  for (int i = 0; i < 6; i++) atom_add(c, i, 0, 0, i, "C", i % 2 ? g : 0);
  AtomList l = atoms_of_group(g);
  ASSERT_EQ(l.atoms.count, 3);
  EXPECT_EQ(l.atoms.items[0], 1);
  EXPECT_EQ(l.atoms.items[2], 5);
  EXPECT_EQ(atoms_of_group(0).atoms.count, 0);
  EXPECT_EQ(atoms_of_group(7).atoms.count, 0);
  // Big groups grow the lists.
  for (int i = 0; i < 450; i++) atom_add(c, i, 1, 0, i, "C", g);
  EXPECT_EQ(atoms_of_group(g).atoms.count, 453);
}

TEST_F(Model, AtomsByDistance) {
  int c = potential_add(6, nullptr, 0);
  const double x[5] = {0, 3, -1, 2, 0.5};
  for (int i = 0; i < 5; i++) atom_add(c, x[i], 0, 0, i, "C", 0);
  atom(4).hidden = 1;
  AtomList l = atoms_by_distance(0);
  ASSERT_EQ(l.atoms.count, 4);
  std::vector<int> order(l.atoms.items, l.atoms.items + l.atoms.count);
  EXPECT_EQ(order, (std::vector<int>{0, 2, 3, 1}));
  EXPECT_EQ(l.distance.items[1], 3.0);
  EXPECT_EQ(l.distance.items[0], 0.0);
  EXPECT_EQ(atoms_by_distance(-1).atoms.count, 0);
  EXPECT_EQ(atoms_by_distance(5).atoms.count, 0);
}

TEST_F(Model, VectorMarks) {
  Star s = make_star();
  Vec3f pts[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  int m0 = vector_add(0, 1, 3, pts, nullptr, nullptr);
  EXPECT_EQ(g_model.marks.items[m0].points[2].y, 8.0f);
  EXPECT_EQ(g_model.marks.items[m0].atoms[0], -1);
  EXPECT_EQ(g_model.marks.items[m0].bonds[1], -1);
  int m1 = vector_add_for_bond(s.centre, s.n[1], 2);
  const VectorMark &v = g_model.marks.items[m1];
  EXPECT_EQ(v.kind, 1);
  EXPECT_EQ(v.colour, 2);
  EXPECT_EQ(v.atoms[1], s.n[1]);
  EXPECT_EQ(v.bonds[0], s.b[1]);
  int m2 = vector_add_for_bond(s.n[1], s.n[0], 7); // no bond; out of the palette: colour 0
  EXPECT_EQ(g_model.marks.items[m2].colour, 0);
  EXPECT_EQ(g_model.marks.items[m2].bonds[0], -1);
  vector_free(m0);
  EXPECT_EQ(vector_add(0, 0, 0, pts, nullptr, nullptr), m0); // slot reused
  vector_remove(m1);
  EXPECT_EQ(g_model.marks.items[m1].in_use, 0);
  vector_free(50);
  vector_remove(-1);
  EXPECT_EQ(g_model.marks.count, 3);
}

void *failing_realloc(void *, size_t) { return nullptr; }

TEST_F(Model, TablesGrowInStepsAndSurviveFailedGrowth) {
  int c = potential_add(6, nullptr, 0);
  EXPECT_EQ(g_model.potentials.capacity, 100);
  for (int i = 0; i < 1000; i++) ASSERT_EQ(atom_add(c, i, 0, 0, i, "C", 0), i);
  EXPECT_EQ(g_model.atoms.capacity, 1000);
  Atom *items = g_model.atoms.items;
  model_set_realloc(failing_realloc);
  EXPECT_EQ(atom_add(c, 1, 2, 3, 0, "X", 0), -1);
  EXPECT_EQ(g_model.atoms.count, 1000);
  EXPECT_EQ(g_model.atoms.items, items);
  EXPECT_EQ(atom(999).pos.x, 999.0f);
  // First adds to empty tables: no placeholder is left behind either.
  EXPECT_EQ(group_add("g"), -1);
  EXPECT_EQ(g_model.groups.count, 0);
  EXPECT_EQ(bond_add(0, 1), -1);
  EXPECT_EQ(vector_add(0, 0, 0, nullptr, nullptr, nullptr), -1);
  EXPECT_EQ(model_check_bonds(), 0); // carbons 1 Angstrom apart, no room
  EXPECT_EQ(g_model.bonds.count, 0);
  EXPECT_EQ(atoms_by_distance(0).atoms.count, 0);
  model_set_realloc(nullptr);
  EXPECT_EQ(atom_add(c, 1, 2, 3, 0, "X", 0), 1000);
  EXPECT_EQ(g_model.atoms.capacity, 2000);
  int added = model_check_bonds(); // carbons 1 Angstrom apart in a row
  EXPECT_GT(added, 1000);
  EXPECT_EQ(g_model.bonds.count, added);
}

int g_realloc_calls = 0;
void *counting_realloc(void *p, size_t bytes) {
  g_realloc_calls++;
  return std::realloc(p, bytes);
}

// Reading a protein adds atoms one by one: the table must grow by a share of
// its size, not by a fixed step, or every growth copies the whole table.
TEST_F(Model, BigTablesGrowGeometrically) {
  int c = potential_add(6, nullptr, 0);
  model_set_realloc(counting_realloc);
  g_realloc_calls = 0;
  for (int i = 0; i < 100000; i++) ASSERT_EQ(atom_add(c, i, 0, 0, i, "C", 0), i);
  model_set_realloc(nullptr);
  EXPECT_LT(g_realloc_calls, 30);
  EXPECT_EQ(g_model.atoms.capacity % 1000, 0);
  EXPECT_EQ(atom(99999).pos.x, 99999.0f);
}

TEST_F(Model, ResetRestoresStartUpState) {
  Star s = make_star();
  group_add(nullptr);
  vector_add_for_bond(s.centre, s.n[0], 0);
  model_reset();
  EXPECT_EQ(g_model.atoms.count, 0);
  EXPECT_EQ(g_model.atoms.capacity, 0);
  EXPECT_EQ(g_model.marks.count, 0);
  EXPECT_EQ(g_model.element_potential_count[6], 0);
  Editor editor; // a new structure's choices
  editor.restrict_range = 2;
  editor.current_potential = 1;
  editor_reset_choices(editor);
  EXPECT_EQ(editor.restrict_range, 5.0);
  EXPECT_EQ(editor.current_potential, 0);
  EXPECT_STREQ(pot(potential_add(6, nullptr, 0)).label, "C ");
  EXPECT_STREQ(grp(group_add(nullptr)).name, "GROUP_1");
}

} // namespace
