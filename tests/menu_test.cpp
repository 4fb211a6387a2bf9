// The order in which the window makes the toolkit's pop-up menus after the
// first picture, and when a window's menu may be attached.
#include <gtest/gtest.h>

#include <vector>

#include "model/elements.h"
#include "model/model.h"
#include "shell/menu.h"

namespace {

struct MenuBuildFixture : ::testing::Test {
  MenuTable t;
  int next_id = 0;
  void SetUp() override {
    elements_load();
    model_reset();
    menu_table_init();
    t = g_menus;
  }
  void TearDown() override { model_reset(); }
  // Makes the next menu as the window does: gives it the next toolkit id.
  MenuBuildStep make_next() {
    MenuBuildStep s = menu_next_to_build(t);
    if (s.slot < 0) return s;
    if (s.element >= 0) t.element_ids[s.element] = ++next_id;
    else t.slots[s.slot].glut_id = ++next_id;
    return s;
  }
};

TEST_F(MenuBuildFixture, EveryMenuIsMadeOnceAndAfterTheMenusItOpens) {
  int steps = 0;
  for (MenuBuildStep s = make_next(); s.slot >= 0; s = make_next()) {
    ASSERT_LT(++steps, 1000) << "the plan does not end";
    if (s.element >= 0) continue;
    const MenuSlot &m = t.slots[s.slot];
    for (int k = 0; k < m.count; k++) {
      int sub = m.entries[k].submenu;
      if (sub >= 0 && t.slots[sub].used) {
        EXPECT_GT(t.slots[sub].glut_id, 0) << "slot " << s.slot << " made before its sub-menu " << sub;
      }
    }
    if (s.slot == MENU_ELEMENTS) {
      for (int id : t.element_ids) EXPECT_GT(id, 0) << "element list made before its sub-menus";
    }
  }
  int used = 0;
  for (int slot = 0; slot < kMenuSlotCount; slot++) {
    if (!t.slots[slot].used) continue;
    used++;
    EXPECT_GT(t.slots[slot].glut_id, 0) << "slot " << slot << " never made";
    EXPECT_TRUE(menu_tree_made(t, slot));
  }
  EXPECT_EQ(steps, used + kElementMenuCount);
}

TEST_F(MenuBuildFixture, AWindowsMenuComesFirstAndIsAttachedOnceItsTreeIsMade) {
  // The "Edit" button: the edit menu on the left button, the view menu on
  // the right; a panel's INP menu.
  menu_attach_later(&t, 7, 0, MENU_EDIT);
  menu_attach_later(&t, 7, 2, MENU_VIEW);
  menu_attach_later(&t, 9, 2, MENU_INP);
  EXPECT_TRUE(menu_window_waiting(t, 7));
  EXPECT_FALSE(menu_window_waiting(t, 8));
  // Slots the three menus open, down to the last level.
  std::vector<int> reachable(kMenuSlotCount, 0);
  std::vector<int> todo = {MENU_EDIT, MENU_VIEW, MENU_INP};
  while (!todo.empty()) {
    int slot = todo.back();
    todo.pop_back();
    if (slot < 0 || reachable[slot]) continue;
    reachable[slot] = 1;
    for (int k = 0; k < t.slots[slot].count; k++) todo.push_back(t.slots[slot].entries[k].submenu);
  }
  ASSERT_TRUE(reachable[MENU_ELEMENTS]) << "the edit menu leads to the element list";
  int attached = 0;
  for (;;) {
    for (int k; (k = menu_attachment_ready(t)) >= 0;) {
      EXPECT_TRUE(menu_tree_made(t, t.attachments[k].slot));
      t.attachments[k].attached = 1;
      if (++attached < 3) continue;
      // Nothing outside the three trees was made before them.
      for (int slot = 0; slot < kMenuSlotCount; slot++) {
        if (t.slots[slot].glut_id > 0) {
          EXPECT_TRUE(reachable[slot]) << "slot " << slot << " made first";
        }
      }
    }
    if (make_next().slot < 0) break;
  }
  EXPECT_EQ(attached, 3);
  EXPECT_FALSE(menu_window_waiting(t, 7));
  EXPECT_FALSE(menu_window_waiting(t, 9));
}

TEST_F(MenuBuildFixture, ASecondMenuForTheSameButtonReplacesTheFirst) {
  menu_attach_later(&t, 7, 0, MENU_EDIT);
  menu_attach_later(&t, 7, 0, MENU_FILES);
  ASSERT_EQ(t.attachment_count, 1);
  EXPECT_EQ(t.attachments[0].slot, MENU_FILES);
  // A slot that is made already is ready at once.
  t.slots[MENU_FILES].glut_id = 5;
  EXPECT_EQ(menu_attachment_ready(t), 0);
}

} // namespace
