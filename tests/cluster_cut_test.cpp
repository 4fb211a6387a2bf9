// Protein cluster cut: atom selectors and what the cut keeps.
#include "files/cluster_cut.h"

#include <gtest/gtest.h>

#include <string>

#include "model/elements.h"
#include "model/model.h"

namespace {

// Zn 301 of chain A with two histidine nitrogens, a far residue, a residue
// with an insertion code and one without a chain.
void build_site() {
  model_reset();
  int zn = potential_add(30, nullptr, 0), n = potential_add(7, nullptr, 0), c = potential_add(6, nullptr, 0);
  int g_zn = group_add("ZN_301:A"), g_his = group_add("HIS_52A:A"), g_far = group_add("LEU_90:A"),
      g_free = group_add("ZN_7");
  atom_add(zn, 10, 10, 10, 0, "ZN  ", g_zn);      // 0
  atom_add(n, 12, 10, 10, 0, " NE2", g_his);      // 1: 2 A
  atom_add(c, 19, 10, 10, 0, " CB ", g_his);      // 2: 9 A, same residue
  atom_add(c, 30, 10, 10, 0, " CB ", g_far);      // 3: 20 A
  atom_add(zn, 40, 10, 10, 0, "ZN  ", g_free);    // 4
  bond_add(1, 2);
  bond_add(2, 3);
  model_renumber_all();
}

} // namespace

TEST(ClusterCut, Selectors) {
  elements_load();
  build_site();
  struct Case {
    const char *selector;
    int atom;
    const char *says; // part of the reason when refused
  } cases[] = {
      {"A/301/ZN", 0, ""},   {"A/52A/NE2", 1, ""}, {"7/ZN", 4, ""},          {"NE2", 1, ""},
      {"ZN", -1, "2 atoms"}, {"B/301/ZN", -1, "no atom"}, {"A/52/NE2", -1, "no atom"},
      {"A/301/", -1, "not CHAIN"}, {"a/b/c/d", -1, "not CHAIN"}, {"", -1, "not CHAIN"},
  };
  for (const Case &c : cases) {
    std::string why;
    EXPECT_EQ(c.atom, atom_find_by_selector(g_model, c.selector, &why)) << c.selector;
    if (c.atom < 0) {
      EXPECT_NE(std::string::npos, why.find(c.says)) << c.selector << ": " << why;
    }
  }
}

TEST(ClusterCut, WholeResiduesOrSingleAtoms) {
  elements_load();
  for (int single : {0, 1}) {
    SCOPED_TRACE(single);
    build_site();
    EXPECT_EQ(single ? 2 : 3, cluster_cut(g_model, 0, 5.0, single));
    // The zinc alone in the central potential (ipot 0), at the origin.
    const Atom &zn = g_model.atoms.items[0];
    EXPECT_EQ(1, g_model.potentials.items[zn.potential].central);
    EXPECT_EQ(0, g_model.potentials.items[zn.potential].ipot);
    EXPECT_EQ(0.0f, zn.pos.x);
    EXPECT_EQ(2.0f, g_model.atoms.items[1].pos.x);
    EXPECT_EQ(single ? 1 : 0, g_model.atoms.items[2].hidden); // CB of the histidine
    EXPECT_EQ(1, g_model.atoms.items[3].hidden);
    EXPECT_EQ(1, g_model.atoms.items[4].hidden);
    EXPECT_EQ(-1, g_model.potentials.items[1].ipot); // the other zinc's potential is unused now
    EXPECT_EQ(1, g_model.bonds.items[1].hidden);      // CB-CB left the cluster
  }
  build_site();
  EXPECT_EQ(-1, cluster_cut(g_model, 0, 0.0, 0));
  EXPECT_EQ(-1, cluster_cut(g_model, 99, 5.0, 0));
  EXPECT_EQ(5, g_model.atoms.count);
  EXPECT_EQ(0, g_model.atoms.items[3].hidden);
}

// Restricted atoms are cut by distance too: "UnRestrict All" after the cut
// shows the cluster, not the atoms that were hidden outside it.
TEST(ClusterCut, RestrictedAtomsOutsideAreCut) {
  elements_load();
  build_site();
  for (int i : {1, 3}) { // the NE2 inside, the far CB outside
    g_model.atoms.items[i].hidden = 1;
    g_model.atoms.items[i].hide_reason = 1;
  }
  EXPECT_EQ(3, cluster_cut(g_model, 0, 5.0, 0));
  model_unrestrict_all();
  EXPECT_EQ(0, g_model.atoms.items[1].hidden);
  EXPECT_EQ(1, g_model.atoms.items[3].hidden);
  EXPECT_EQ(0, g_model.atoms.items[3].hide_reason); // deleted, not restricted
}

// A group that is no residue (a crystal's site, here "O1") is not kept
// whole: its far atom goes.
TEST(ClusterCut, OnlyResiduesStayWhole) {
  elements_load();
  build_site();
  int o = potential_add(8, nullptr, 0), site = group_add("O1");
  atom_add(o, 13, 10, 10, 0, "O1", site);  // 5: 3 A
  atom_add(o, 60, 10, 10, 0, "O1", site);  // 6: 50 A
  model_renumber_all();
  EXPECT_EQ(4, cluster_cut(g_model, 0, 5.0, 0)); // Zn, the histidine (2 atoms), the near O
  EXPECT_EQ(0, g_model.atoms.items[5].hidden);
  EXPECT_EQ(1, g_model.atoms.items[6].hidden);
}
