// "Add to Refinement" and "Remove from Refinement" on the zinc-imidazole
// example: what a parameter captures from the operation in progress, the
// refusal outside one, and the information page that lists them.
#include <cmath>

#include "edit/editor.h"
#include "edit/operation.h"
#include "edit/refine.h"
#include "edit_fixture.h"
#include "shell/menu.h"

namespace {

class RefineCaptureTest : public ::testing::Test {
protected:
  void SetUp() override {
    load_example();
    g_refine = RefineSetup();
    menu_table_init();
  }
  void TearDown() override { g_refine = RefineSetup(); }
  void enter(int mode) {
    EditOutcome out;
    g_editor.mode = mode;
    operation_event(mode, EV_ENTER, -1, -1, -1, -1, OperationSettings(), &out);
  }
};

} // namespace

TEST_F(RefineCaptureTest, CapturesTheOperationsAtomsPivotAndAxis) {
  std::string why;
  EXPECT_EQ(refine_add_from_operation(&why), 0);
  EXPECT_NE(why.find("choose an operation"), std::string::npos) << why;

  // Zn then NE2 of HIS_1: the ring (group) moves along Zn -> NE2.
  pick_atoms({0, 1});
  enter(MODE_LENGTH);
  ASSERT_EQ(refine_add_from_operation(&why), 1) << why;
  const RefineParam &length = g_refine.params[0];
  EXPECT_EQ(length.kind, REFINE_LENGTH);
  EXPECT_EQ(length.atoms.size(), 9u);
  EXPECT_NE(std::string(length.name).find("length"), std::string::npos) << length.name;
  EXPECT_DOUBLE_EQ(length.lower, -kRefineLengthBound);
  EXPECT_DOUBLE_EQ(length.upper, kRefineLengthBound);
  Vec3 d = vec_normalize(vec_sub(atom_pos(1), atom_pos(0)));
  EXPECT_NEAR(vec_dot(length.axis, d), 1.0, 1e-6);
  // The same move again would be a second parameter the fit cannot tell apart.
  EXPECT_EQ(refine_add_from_operation(&why), 0);
  EXPECT_NE(why.find("is a parameter already"), std::string::npos) << why;
  EXPECT_EQ(g_refine.params.size(), 1u);

  // Rock at NE2 (the second pick) turns the zinc: pivot NE2, axis normal
  // to the three atoms.
  g_editor.selection = Selection{};
  pick_atoms({1, 2, 0});
  enter(MODE_ROCK);
  ASSERT_EQ(refine_add_from_operation(&why), 1) << why;
  const RefineParam &rock = g_refine.params[1];
  EXPECT_EQ(rock.kind, REFINE_ROTATION);
  EXPECT_NE(std::string(rock.name).find("angle"), std::string::npos) << rock.name;
  EXPECT_DOUBLE_EQ(rock.upper, kRefineAngleBound);
  EXPECT_NEAR(vec_length(vec_sub(rock.pivot, atom_pos(1))), 0, 1e-6);
  EXPECT_NEAR(vec_dot(rock.axis, vec_sub(atom_pos(2), atom_pos(1))), 0, 1e-5);
  EXPECT_NEAR(vec_dot(rock.axis, vec_sub(atom_pos(0), atom_pos(1))), 0, 1e-5);
  EXPECT_NEAR(vec_length(rock.axis), 1, 1e-9);
}

TEST_F(RefineCaptureTest, MenuEntriesAddAndRemoveAndThePageListsThem) {
  pick_atoms({0, 1});
  enter(MODE_LENGTH);
  MenuActions out;
  menu_choose(MENU_OPERATIONS, OPERATIONS_ADD_REFINE, &out);
  ASSERT_EQ(g_refine.params.size(), 1u);
  EXPECT_NE(status_text(STATUS_PICK).find("Added to Refinement"), std::string::npos);
  std::vector<std::string> page = page_text(PAGE_INFO);
  ASSERT_GE(page.size(), 2u);
  EXPECT_EQ(page[0], "Refinement parameters");
  EXPECT_NE(page[1].find(g_refine.params[0].name), std::string::npos) << page[1];

  menu_choose(MENU_OPERATIONS, OPERATIONS_REMOVE_REFINE, &out);
  EXPECT_TRUE(g_refine.params.empty());
  menu_choose(MENU_OPERATIONS, OPERATIONS_REMOVE_REFINE, &out);
  EXPECT_EQ(status_text(STATUS_PICK), "Remove from Refinement: no parameters");

  // Refine without data is refused on the run line.
  menu_choose(MENU_OPERATIONS, OPERATIONS_REFINE, &out);
  EXPECT_NE(status_text(STATUS_RUN).find("Refine: no data"), std::string::npos) << status_text(STATUS_RUN);
  EXPECT_FALSE(refine_running());
}

// Two moves of the same atoms (the ring's length from the zinc and its
// twist about that bond): the operation in progress names its own.
TEST_F(RefineCaptureTest, TheOperationInProgressFindsItsOwnParameter) {
  std::string why;
  pick_atoms({0, 1});
  enter(MODE_LENGTH);
  ASSERT_EQ(refine_add_from_operation(&why), 1) << why;
  enter(MODE_TWIST);
  ASSERT_EQ(refine_add_from_operation(&why), 1) << why;
  ASSERT_EQ(g_refine.params[0].atoms, g_refine.params[1].atoms);
  EXPECT_EQ(refine_param_of_operation(), 1);
  enter(MODE_LENGTH);
  EXPECT_EQ(refine_param_of_operation(), 0);
  g_editor.operation = OperationState();
  EXPECT_EQ(refine_param_of_operation(), 1); // no operation: the last added
}
