// The structure as a value: a copied document is edited on its own, a moved
// one leaves its source empty, and a copy that cannot get memory says so.
#include "files/document.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "files/inp.h"
#include "files/text_sink.h"
#include "model/elements.h"
#include "model/model.h"
#include "support/test_support.h"

namespace {

std::string feff_text(const Document &doc) {
  std::string text;
  EXPECT_TRUE(inp_write(doc, string_sink(&text)).ok);
  return text;
}

void *failing_realloc(void *, size_t) { return nullptr; }

class DocumentValue : public ::testing::Test {
protected:
  void SetUp() override {
    elements_load();
    ASSERT_TRUE(inp_read(fixture_path("feffinp/larch_ZnSe.inp").c_str(), original).ok);
    ASSERT_GT(original.model.atoms.count, 10);
    text = feff_text(original);
  }
  void TearDown() override { model_set_realloc(nullptr); }
  Document original;
  std::string text;
};

TEST_F(DocumentValue, ACopyIsEditedWithoutTouchingTheOriginal) {
  Document copy = original;
  EXPECT_EQ(feff_text(copy), text);
  EXPECT_NE(copy.model.atoms.items, original.model.atoms.items);
  // Edits of every kind: tables grow, records change, the header changes.
  ModelTables &m = copy.model;
  ASSERT_EQ(atom_delete(m, 3), 1);
  int p = potential_add(m, 26, "Fe", 0);
  int g = group_add(m, "SITE");
  ASSERT_GE(atom_add(m, p, 9, 9, 9, 0, "Fe", g), 0);
  atom_edit(m, 1, p, 0.5, 0.5, 0.5, "Fe", g);
  vector_add_for_bond(m, 0, 1, 1);
  model_check_bonds(m);
  model_renumber_visible(m);
  std::snprintf(copy.header.title, sizeof copy.header.title, "edited");
  std::string edited = feff_text(copy);
  EXPECT_NE(edited, text);
  EXPECT_EQ(feff_text(original), text);

  // Assigning over a document that holds records replaces them.
  Document again;
  again = copy;
  EXPECT_EQ(feff_text(again), edited);
  again = original;
  EXPECT_EQ(feff_text(again), text);
}

TEST_F(DocumentValue, AMoveLeavesItsSourceEmptyAndUsable) {
  Document copy = original;
  const Atom *records = copy.model.atoms.items;
  Document moved = std::move(copy);
  EXPECT_EQ(moved.model.atoms.items, records);
  EXPECT_EQ(feff_text(moved), text);
  EXPECT_EQ(copy.model.atoms.items, nullptr);
  EXPECT_EQ(copy.model.atoms.count, 0);
  EXPECT_EQ(copy.model.potentials.capacity, 0);
  // The emptied source takes records again, by copy and by move.
  copy = moved;
  EXPECT_EQ(feff_text(copy), text);
  Table<Atom> atoms = std::move(copy.model.atoms);
  copy.model.atoms = std::move(atoms);
  EXPECT_EQ(copy.model.atoms.count, original.model.atoms.count);
  EXPECT_EQ(atoms.count, 0);
  moved = std::move(copy);
  EXPECT_EQ(feff_text(moved), text);
}

TEST_F(DocumentValue, ACopyWithoutMemoryComesOutEmpty) {
  ModelTables into = original.model;
  model_set_realloc(failing_realloc);
  ModelTables fresh = original.model;
  EXPECT_EQ(fresh.atoms.count, 0);
  EXPECT_EQ(fresh.atoms.items, nullptr);
  EXPECT_EQ(fresh.potentials.count, 0);
  // Storage that is there already is used: no allocation, no failure.
  into = original.model;
  EXPECT_EQ(into.atoms.count, original.model.atoms.count);
  model_set_realloc(nullptr);
  fresh = original.model;
  EXPECT_EQ(fresh.atoms.count, original.model.atoms.count);
  EXPECT_EQ(std::memcmp(fresh.atoms.items, original.model.atoms.items, sizeof(Atom) * fresh.atoms.count), 0);
}

// The lists a model hands out are the caller's: resetting other tables, or
// the tables they came from, leaves them as they were.
TEST_F(DocumentValue, AtomListsOutliveAResetOfAnyModel) {
  Document other = original;
  AtomList near = atoms_by_distance(original.model, 0);
  AtomList near_other = atoms_by_distance(other.model, 1);
  ASSERT_GT(near.atoms.count, 1);
  std::vector<int> order(near.atoms.items, near.atoms.items + near.atoms.count);
  model_reset(other.model);
  model_reset(g_model);
  EXPECT_EQ(std::vector<int>(near.atoms.items, near.atoms.items + near.atoms.count), order);
  EXPECT_EQ(near.distance.items[order[0]], 0.0);
  EXPECT_EQ(near_other.distance.items[1], 0.0);
  // Distances are those of the tables asked, not of the window's model.
  EXPECT_EQ(atoms_by_distance(g_model, 0).atoms.count, 0);
}

} // namespace
