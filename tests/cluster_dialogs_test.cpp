// The crystal site dialog and "Cluster Around Atom...": what the checks
// refuse, what an accepted "OK" builds, and "Cancel".
#include "edit/editor.h"
#include "shell/cluster_dialogs.h"

#include "edit_fixture.h"
#include "shell/cmdline.h"
#include "shell/widgets.h"
#include "support/test_support.h"

namespace {

// Each test starts from the loaded example model with fresh startup and dialog state; values and
// errors stand in for a dialog's fields when check is called.
class ClusterDialogsTest : public ::testing::Test {
protected:
  char values[kDialogFieldMax][kFieldChars];
  int errors[kDialogFieldMax];
  void SetUp() override {
    load_example();
    g_startup = Startup();
    g_cluster_dialogs = ClusterDialogs();
  }
  // Zeroes every field and error flag, then copies the three strings, cut to kFieldChars - 1
  // characters by snprintf.
  void fill(const char *a, const char *b, const char *c) {
    std::memset(values, 0, sizeof values);
    std::memset(errors, 0, sizeof errors);
    std::snprintf(values[0], kFieldChars, "%s", a);
    std::snprintf(values[1], kFieldChars, "%s", b);
    std::snprintf(values[2], kFieldChars, "%s", c);
  }
  int visible_atoms() {
    int n = 0;
    for (int i = 0; i < g_model.atoms.count; i++) n += !g_model.atoms.items[i].hidden;
    return n;
  }
  // Counts visible atoms whose potential is marked central; after a cut it must be 1.
  int central_atoms() {
    int n = 0;
    for (int i = 0; i < g_model.atoms.count; i++) {
      const Atom &a = g_model.atoms.items[i];
      if (!a.hidden && g_model.potentials.items[a.potential].central) n++;
    }
    return n;
  }
  // Marks the structure as a crystal so crystal_site_wanted holds, prepares the site choice from
  // the fixture, then clears the model: nothing is built until the site dialog's check accepts.
  void prepare_crystal(const char *relative) {
    std::string why;
    g_startup.cmd.have_structure = 1;
    g_startup.cmd.structure_type = kStructureCrystal;
    ASSERT_TRUE(crystal_site_wanted());
    ASSERT_EQ(0, crystal_site_prepare(fixture_path(relative).c_str(), &why)) << why;
    model_reset();
  }
};

} // namespace

TEST_F(ClusterDialogsTest, ClusterAroundThePickedAtomIsOneUndoStep) {
  pick_atoms({1}); // NE2 of HIS_1, 2 A from the zinc
  ModelDialog d;
  ASSERT_EQ(1, cluster_dialog(&d));
  EXPECT_STREQ("1/NE2", d.values[CLUSTER_FIELD_ATOM]);
  EXPECT_STREQ("6", d.values[CLUSTER_FIELD_RADIUS]);
  EXPECT_STREQ("residues", d.values[CLUSTER_FIELD_KEEP]);
  // The atoms within 2.5 A of atom 1 are listed from the model before any cut.
  std::vector<int> near;
  for (int i = 0; i < g_model.atoms.count; i++)
    if (atom_distance(i, 1) <= 2.5) near.push_back(i);

  // "atoms" keeps just those near atoms; "residues" also keeps the rest of each residue they
  // touch, 10 visible atoms here.
  for (const char *keep : {"atoms", "residues"}) {
    SCOPED_TRACE(keep);
    fill(d.values[0], "2.5", keep);
    // An accepted check performs the cut at once.
    ASSERT_EQ(0, d.check(d.field_count, values, errors).refused);
    // The picked atom alone in the central potential, at the origin.
    EXPECT_EQ(1, central_atoms());
    EXPECT_EQ(1, g_model.potentials.items[g_model.atoms.items[1].potential].central);
    EXPECT_NEAR(0, vec_length(atom_pos(1)), 1e-5);
    for (int i : near) EXPECT_FALSE(g_model.atoms.items[i].hidden) << i;
    if (keep[0] == 'a') {
      EXPECT_EQ((int)near.size(), visible_atoms());
    } else {
      EXPECT_EQ(10, visible_atoms()); // HIS_1 whole and the zinc
    }
    EXPECT_EQ(0, g_editor.selection.count);
    EXPECT_NE(std::string::npos, status_text(STATUS_PICK).find("within 2.5 A of 1/NE2")) << status_text(STATUS_PICK);
    // The FEFF text follows the cut.
    int atom_lines = 0;
    // Only one line of the FEFF input page holds an NE2 atom after the cut.
    for (const std::string &line : page_text(PAGE_INPUT)) atom_lines += line.find(" NE2") != std::string::npos;
    EXPECT_EQ(1, atom_lines);
    // One step takes it all back.
    EXPECT_EQ(1, undo_count());
    EditOutcome out;
    ASSERT_EQ(1, undo_step(MODE_SELECT, &out));
    EXPECT_EQ(37, visible_atoms());
    // Emptying the history lets the next round again expect exactly one step; the picked atom is
    // set again for it.
    undo_reset();
    g_cluster_dialogs.atom = 1; // as picked for the second round
  }
}

TEST_F(ClusterDialogsTest, ClusterDialogRefusals) {
  ModelDialog d;
  // With nothing picked the dialog still opens, its atom field empty.
  ASSERT_EQ(1, cluster_dialog(&d)); // nothing picked
  EXPECT_STREQ("", d.values[CLUSTER_FIELD_ATOM]);
  struct Case {
    const char *atom, *radius, *keep;
    int flagged;       // field
    const char *says;  // on status line 1
  } cases[] = {
      {"", "6", "residues", CLUSTER_FIELD_ATOM, "Pick an atom"},
      {"NE2", "6", "residues", CLUSTER_FIELD_ATOM, "names 4 atoms"},
      {"1/XX", "6", "residues", CLUSTER_FIELD_ATOM, "no atom"},
      {"2/NE2", "0", "residues", CLUSTER_FIELD_RADIUS, ""},
      {"2/NE2", "6 A", "residues", CLUSTER_FIELD_RADIUS, ""},
      {"2/NE2", "6", "both", CLUSTER_FIELD_KEEP, ""},
  };
  // Each case must flag just its one field; an empty "says" matches any status text.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.atom);
    status_clear(STATUS_MODE);
    fill(c.atom, c.radius, c.keep);
    EXPECT_EQ(1, d.check(d.field_count, values, errors).refused);
    for (int f = 0; f < kClusterFieldCount; f++) EXPECT_EQ(f == c.flagged, errors[f]) << f;
    EXPECT_NE(std::string::npos, status_text(STATUS_MODE).find(c.says)) << status_text(STATUS_MODE);
  }
  // Refusals leave the 37 visible atoms as they were and record no undo step.
  EXPECT_EQ(37, visible_atoms());
  EXPECT_EQ(0, undo_count());
}

TEST_F(ClusterDialogsTest, CrystalSiteRefusalsThenTheCluster) {
  prepare_crystal("cif/Cu_AMCSD-0011145.cif");
  ModelDialog d;
  ASSERT_EQ(1, crystal_site_dialog(&d));
  EXPECT_STREQ("Cu", d.values[SITE_FIELD_SITE]);
  EXPECT_STREQ("6", d.values[SITE_FIELD_RADIUS]);
  EXPECT_STREQ("element", d.values[SITE_FIELD_POTENTIALS]);
  crystal_site_list();
  std::vector<std::string> info = page_text(PAGE_INFO);
  // The info page holds a first line, the heading and one row for the single Cu site.
  ASSERT_EQ(3u, info.size());
  EXPECT_EQ("#  El  Site  Mult  Occ  x        y        z", info[1]);
  EXPECT_EQ("1  Cu  Cu       4  1    0.00000  0.00000  0.00000", info[2]);
  // The dialog shows the same rows; a row puts the site's name in the field.
  crystal_site_stage_list();
  ASSERT_TRUE(g_widgets.list_staged);
  EXPECT_EQ(info[1], g_widgets.staged_list.heading);
  EXPECT_EQ(std::vector<std::string>{info[2]}, g_widgets.staged_list.rows);
  EXPECT_EQ(std::vector<std::string>{"Cu"}, g_widgets.staged_list.keys);
  EXPECT_EQ(SITE_FIELD_SITE, g_widgets.staged_list.field);
  // Clears the staged list so it does not carry into the checks.
  g_widgets = WidgetTable{};

  struct Case {
    const char *site, *radius, *potentials;
    int flagged;
    const char *says;
  } cases[] = {
      {"Zz", "6", "element", SITE_FIELD_SITE, "no site Zz (sites: Cu)"},
      {"2", "6", "element", SITE_FIELD_SITE, "no site 2"},
      {"", "6", "element", SITE_FIELD_SITE, "Type a site"},
      {"Cu", "-2", "element", SITE_FIELD_RADIUS, ""},
      {"Cu", "6", "both", SITE_FIELD_POTENTIALS, ""},
      {"Cu", "1000", "element", SITE_FIELD_RADIUS, "more than a FEFF cluster can hold"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.site);
    status_clear(STATUS_MODE);
    fill(c.site, c.radius, c.potentials);
    EXPECT_EQ(1, d.check(d.field_count, values, errors).refused);
    for (int f = 0; f < kSiteFieldCount; f++) EXPECT_EQ(f == c.flagged, errors[f]) << f;
    EXPECT_NE(std::string::npos, status_text(STATUS_MODE).find(c.says)) << status_text(STATUS_MODE);
    // A refused check builds nothing and keeps the site choice pending.
    EXPECT_EQ(0, g_model.atoms.count);
    EXPECT_EQ(1, g_cluster_dialogs.crystal_pending);
  }

  // By its number in the list: 1 + 12 + 6 + 24 atoms within 4.5 A.
  fill("1", "4.5", "e");
  ASSERT_EQ(0, d.check(d.field_count, values, errors).refused);
  // The accepted check clears the pending choice, records Cu as central and the CIF's name as the
  // file, and empties the info page.
  EXPECT_EQ(0, g_cluster_dialogs.crystal_pending);
  EXPECT_EQ(43, visible_atoms());
  EXPECT_EQ(1, central_atoms());
  EXPECT_EQ("Cu", g_startup.cmd.central);
  EXPECT_STREQ("Cu_AMCSD-0011145.cif", g_startup.file_name);
  EXPECT_EQ("Cluster of 43 atoms within 4.5 A of Cu", status_text(STATUS_PICK));
  EXPECT_EQ(0u, page_line_count(PAGE_INFO));
  int atom_lines = 0;
  for (const std::string &line : page_text(PAGE_INPUT)) atom_lines += line.find(" Cu") != std::string::npos;
  EXPECT_GE(atom_lines, 43);
}

TEST_F(ClusterDialogsTest, CrystalSitePotentialsPerSite) {
  prepare_crystal("cif/Ti-magnetite_AMCSD-4820.cif");
  ModelDialog d;
  ASSERT_EQ(1, crystal_site_dialog(&d));
  for (const char *per : {"element", "site"}) {
    SCOPED_TRACE(per);
    // An accepted check clears crystal_pending, so it is set again before each round.
    g_cluster_dialogs.crystal_pending = 1; // asked again
    fill("FeM", "5", per);
    ASSERT_EQ(0, d.check(d.field_count, values, errors).refused);
    bool site_label = false;
    // A potential labelled with the site name FeT appears only when potentials are made per site.
    for (int p = 1; p < g_model.potentials.count; p++)
      site_label = site_label || std::string(g_model.potentials.items[p].label) == "FeT";
    EXPECT_EQ(per[0] == 's', site_label);
  }
}

TEST_F(ClusterDialogsTest, CrystalSiteCancelled) {
  prepare_crystal("cif/NiO_calColor.cif");
  crystal_site_list();
  EXPECT_GT(page_line_count(PAGE_INFO), 1);
  // Cancelling clears the pending choice, the model and the site list, and the status line says
  // nothing was loaded.
  crystal_site_cancelled();
  EXPECT_EQ(0, g_cluster_dialogs.crystal_pending);
  EXPECT_EQ(0, g_model.atoms.count);
  EXPECT_EQ(0, page_line_count(PAGE_INFO));
  EXPECT_EQ("No absorbing site chosen: nothing was loaded", status_text(STATUS_MODE));
  EXPECT_EQ("File = NiO_calColor.cif   ", status_text(STATUS_FILE));
  // Opened again, it asks again, and OK builds the cluster.
  prepare_crystal("cif/NiO_calColor.cif");
  ModelDialog d;
  ASSERT_EQ(1, crystal_site_dialog(&d));
  EXPECT_STREQ("Absorbing Site", d.title);
  // The site field keeps the value the dialog filled in.
  fill(d.values[SITE_FIELD_SITE], "3", "element");
  ASSERT_EQ(0, d.check(d.field_count, values, errors).refused);
  EXPECT_EQ(1, central_atoms());
  EXPECT_GT(visible_atoms(), 1);
}
