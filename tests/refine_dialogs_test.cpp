// The refinement's settings dialogs of the plot window's "Refine" menu on
// the zinc-imidazole example: where each starts, what each refuses (the
// reason naming the field), and what an accepted one changes in the setup
// and on the refinement page.
#include "edit/editor.h"
#include "edit/operation.h"
#include "edit/refine.h"
#include "edit_fixture.h"
#include "shell/dialog.h"
#include "shell/plot_menu.h"
#include "shell/refine_dialogs.h"
#include "text/field_reason.h"

namespace {

// Each test starts from the loaded example with an empty refinement setup and widget table, and
// both are reset again afterwards, so parameters and dialog lists added by one test never reach
// the next.
class RefineDialogsTest : public ::testing::Test {
protected:
  // One row of kFieldChars per dialog field; check() writes the typed texts here and the dialog's
  // check reads them in place.
  char values[kFieldCount][kFieldChars] = {};
  // Set nonzero by a dialog's check for each field it refuses; check() zeroes them before every
  // call so an earlier refusal is not counted again.
  int errors[kFieldCount] = {};

  void SetUp() override {
    load_example();
    g_refine = RefineSetup();
    g_widgets = WidgetTable{};
    plot_menus_init();
  }
  void TearDown() override {
    g_refine = RefineSetup();
    g_widgets = WidgetTable{};
  }
  // The editor's mode is set before EV_ENTER is sent, so the operation is entered in that mode
  // with the current picks and default settings.
  void enter(int mode) {
    EditOutcome out;
    g_editor.mode = mode;
    operation_event(mode, EV_ENTER, -1, -1, -1, -1, OperationSettings(), &out);
  }
  // A length (Zn-NE2 of the first ring) and a Rock parameter.
  void add_two() {
    std::string why;
    pick_atoms({0, 1});
    enter(MODE_LENGTH);
    // A failed ASSERT here returns from add_two only, so the calling test goes on and its own
    // assertions on the parameter count report it.
    ASSERT_EQ(refine_add_from_operation(&why), 1) << why;
    // The length's picks are cleared first, so the Rock operation sees only atoms 1, 2 and 0 and
    // captures atom 1 as its pivot.
    g_editor.selection = Selection{};
    pick_atoms({1, 2, 0});
    enter(MODE_ROCK);
    ASSERT_EQ(refine_add_from_operation(&why), 1) << why;
  }
  // Runs the check of the dialog on the fields given; the refused fields
  // with their reasons ("" when accepted).
  std::string check(DialogCheck on_ok, std::initializer_list<const char *> fields) {
    int n = 0;
    // Fields fill the rows in the order given; snprintf cuts a text longer than kFieldChars - 1
    // and always ends it with a NUL.
    for (const char *f : fields) std::snprintf(values[n++], kFieldChars, "%s", f);
    for (int &e : errors) e = 0;
    field_reasons_clear();
    // The check gets the field count, the texts and the error flags; a nonzero return means the
    // dialog is kept open because some field was refused.
    int kept = on_ok(n, values, errors);
    std::string out;
    // One "index: reason" line per refused field, in field order, so two refusals compare as two
    // lines, as in the sigma^2 and S0^2 case below.
    for (int i = 0; i < n; i++)
      if (errors[i]) out += std::to_string(i) + ": " + field_reason(i) + "\n";
    // The return value must agree with the flags: kept exactly when at least one field was
    // refused.
    EXPECT_EQ(kept != 0, !out.empty()) << out;
    return out;
  }
  bool page_has(const std::string &text) {
    for (const std::string &line : page_text(PAGE_INFO))
      if (line.find(text) != std::string::npos) return true;
    return false;
  }
};

// The form stores its fields 80 characters apart; the string stops at the field's terminating NUL.
std::string field(const RefineDialogForm &f, int i) { return f.values + 80 * i; }

} // namespace

TEST_F(RefineDialogsTest, MenuEntriesOpenEachDialogFromTheSetup) {
  // Without parameters the bounds and remove dialogs do not open.
  for (int entry : {7, 10}) {
    EXPECT_EQ(plot_menu_choose(PMENU_REFINE, entry).action, PACT_REDISPLAY) << entry;
    EXPECT_NE(status_text(STATUS_PICK).find("no parameters"), std::string::npos) << status_text(STATUS_PICK);
  }
  add_two();
  ASSERT_EQ(plot_menu_choose(PMENU_REFINE, 7).action, PACT_REFINE_DIALOG);
  // The Rock parameter is the operation in progress: its number and bounds.
  EXPECT_EQ(g_refine_dialog.check, refine_bounds_check);
  EXPECT_EQ(field(g_refine_dialog, 0), "2");
  EXPECT_EQ(field(g_refine_dialog, 1), "-15");
  EXPECT_EQ(field(g_refine_dialog, 2), "15");

  // Entry 8 holds the six global fields; field 0 is whether S0^2 is refined and field 1 its start,
  // as the globals test's reasons name them.
  ASSERT_EQ(plot_menu_choose(PMENU_REFINE, 8).action, PACT_REFINE_DIALOG);
  EXPECT_EQ(g_refine_dialog.field_count, 6);
  EXPECT_EQ(field(g_refine_dialog, 0), "yes");
  EXPECT_EQ(field(g_refine_dialog, 1), "1");
  EXPECT_STREQ(g_refine_dialog.defaults[5], "0");

  // Entry 9 opens on the pool size that default PoolSettings resolve to.
  ASSERT_EQ(plot_menu_choose(PMENU_REFINE, 9).action, PACT_REFINE_DIALOG);
  EXPECT_EQ(field(g_refine_dialog, 0), std::to_string(pool_effective_size(PoolSettings())));
  EXPECT_NE(std::string(g_refine_dialog.title).find("the number of cores"), std::string::npos);

  // The remove dialog lists the parameters; a row puts its number in.
  ASSERT_EQ(plot_menu_choose(PMENU_REFINE, 10).action, PACT_REFINE_DIALOG);
  const RefineDialogForm &f = g_refine_dialog;
  // The request is assembled from the form's title, field texts, labels, defaults and check, so
  // dialog_prepare fills the remove dialog's list widget.
  DialogRequest request;
  dialog_request_title(&request, f.title);
  request.field_chars = kRefineDialogChars;
  dialog_request_fields(&request, f.field_count, f.values, f.labels, f.defaults);
  request.on_ok = f.check;
  ASSERT_EQ(dialog_prepare(request), 1);
  ASSERT_EQ(g_widgets.dialog_list.rows.size(), 2u);
  // Each row is the parameter's number and name; its key is the number that choosing the row puts
  // into the field.
  EXPECT_EQ(g_widgets.dialog_list.rows[0], std::string("1 ") + g_refine.params[0].name);
  EXPECT_EQ(g_widgets.dialog_list.keys[1], "2");
}

TEST_F(RefineDialogsTest, BoundsAreSetPerParameterWithinTheirLimits) {
  add_two();
  struct Case {
    std::vector<const char *> fields;
    const char *refused; // "" when accepted
  } cases[] = {
      {{"3", "-0.1", "0.1"}, "0: parameter: a number from 1 to 2 (as on the page)\n"},
      {{"x", "-0.1", "0.1"}, "0: parameter: a number from 1 to 2 (as on the page)\n"},
      {{"1", "0.1", "0.2"}, "1: lower: a number from -1 to 0 A\n"},
      {{"1", "-0.1", "1.5"}, "2: upper: a number from 0 to 1 A\n"},
      {{"2", "-91", "nan"}, "1: lower: a number from -90 to 0 deg\n2: upper: a number from 0 to 90 deg\n"},
      {{"1", "0", "0"}, "2: upper: above the lower bound\n"},
      {{"1", "-0.2", "0.05"}, ""},
      {{"2", "0", "30"}, ""},
  };
  // Cases run in order on the same two parameters: refused ones change nothing, while "1 -0.2
  // 0.05" sets the length and "2 0 30" the Rock angle, as checked below.
  for (const Case &c : cases) {
    EXPECT_EQ(check(refine_bounds_check, {c.fields[0], c.fields[1], c.fields[2]}), c.refused) << c.fields[0];
  }
  EXPECT_DOUBLE_EQ(g_refine.params[0].lower, -0.2);
  EXPECT_DOUBLE_EQ(g_refine.params[0].upper, 0.05);
  EXPECT_DOUBLE_EQ(g_refine.params[1].lower, 0);
  EXPECT_DOUBLE_EQ(g_refine.params[1].upper, 30);
  // The page shows a parameter's bounds as "lower .. upper" with the unit of its kind.
  EXPECT_TRUE(page_has("-0.2 .. 0.05 A")) << page_text(PAGE_INFO)[1];
  EXPECT_NE(status_text(STATUS_PICK).find("0 .. 30 deg"), std::string::npos) << status_text(STATUS_PICK);
  // A parameter named as on the page.
  std::string name = g_refine.params[0].name;
  // A name typed as it appears on the page selects the parameter as well as its number does.
  EXPECT_EQ(check(refine_bounds_check, {name.c_str(), "-0.3", "0.3"}), "");
  EXPECT_DOUBLE_EQ(g_refine.params[0].upper, 0.3);
}

TEST_F(RefineDialogsTest, GlobalsTurnOffAndStartWithinTheirRanges) {
  // "maybe" is neither yes nor no, 1.3 is above 1.2 and -0.01 below 0; one refused field keeps the
  // whole dialog from applying anything.
  EXPECT_EQ(check(refine_globals_check, {"maybe", "1.3", "yes", "0", "no", "-0.01"}),
            "0: S0^2 refined: yes or no\n1: S0^2 start: a number from 0.5 to 1.2\n"
            "5: sigma^2 start: a number from 0 to 0.03\n");
  EXPECT_TRUE(g_refine.globals[GLOBAL_S02].on); // nothing changed
  // Case is ignored, spaces around a field are trimmed, and on and off are read as yes and no.
  EXPECT_EQ(check(refine_globals_check, {"No", "0.9", " on ", "-2.5", "off", "0.004"}), "");
  EXPECT_FALSE(g_refine.globals[GLOBAL_S02].on);
  EXPECT_DOUBLE_EQ(g_refine.globals[GLOBAL_S02].start, 0.9);
  EXPECT_TRUE(g_refine.globals[GLOBAL_DE0].on);
  EXPECT_DOUBLE_EQ(g_refine.globals[GLOBAL_DE0].start, -2.5);
  EXPECT_FALSE(g_refine.globals[GLOBAL_SIGMA2].on);
  EXPECT_TRUE(page_has("S0^2 off start 0.9")) << page_text(PAGE_INFO)[2];
  EXPECT_TRUE(page_has("dE0 on start -2.5"));

  // The pool: a whole number of runs, 1 to kRefinePoolMax.
  for (const char *bad : {"0", "2.5", "257", ""})
    EXPECT_EQ(check(refine_pool_check, {bad}), "0: runs at once: a whole number, 1 to 256\n") << bad;
  EXPECT_EQ(check(refine_pool_check, {"3"}), "");
  EXPECT_EQ(pool_effective_size(g_refine.pool), 3);
  EXPECT_TRUE(page_has("pool of 3 runs"));
}

TEST_F(RefineDialogsTest, RemoveTakesTheChosenParameterOffThePage) {
  add_two();
  std::string first = g_refine.params[0].name, second = g_refine.params[1].name;
  // Numbers start at 1 as on the page, so 0 is refused and nothing is removed.
  EXPECT_EQ(check(refine_remove_check, {"0"}), "0: parameter: a number from 1 to 2 (as on the page)\n");
  EXPECT_EQ(g_refine.params.size(), 2u);
  // Removing number 1 moves the second parameter into first place, and the page then numbers it 1.
  EXPECT_EQ(check(refine_remove_check, {"1"}), "");
  ASSERT_EQ(g_refine.params.size(), 1u);
  EXPECT_EQ(g_refine.params[0].name, second);
  EXPECT_EQ(status_text(STATUS_PICK), "Removed from Refinement: " + first);
  EXPECT_FALSE(page_has(first));
  EXPECT_TRUE(page_has("1 " + second));
  EXPECT_EQ(check(refine_remove_check, {second.c_str()}), "");
  EXPECT_TRUE(g_refine.params.empty());
  // With the last parameter gone the page shows a "(none:" line in place of the list.
  EXPECT_TRUE(page_has("(none:"));
}
