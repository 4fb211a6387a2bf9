// Every dialog of the two windows, opened from its own description in the
// toolkit (without a window): each field takes a typed value of the length
// the dialog allows, that length is a usable one, and the dialog is at
// least as wide as its widest line (title, buttons, a label with a full
// value and the cursor after it).
#include <functional>

#include "edit/editor.h"
#include "edit/operation.h"
#include "edit_fixture.h"
#include "shell/cluster_dialogs.h"
#include "shell/cmdline.h"
#include "shell/dialog.h"
#include "shell/plot_export_dialog.h"
#include "shell/plot_menu.h"
#include "shell/refine_dialogs.h"
#include "support/test_support.h"
#include "text/font_metrics.h"

namespace {

// The fewest characters any field must take.
constexpr int kUsableValue = 12;

struct Described {
  std::string title;
  int kind = DIALOG_FORM;
  int field_chars = 0;
  std::vector<std::string> labels, values, defaults;
};

Described from_model(const ModelDialog &d) {
  Described out;
  out.title = d.title;
  out.field_chars = d.field_chars;
  for (int i = 0; i < d.field_count; i++) {
    out.labels.push_back(d.labels[i]);
    out.values.push_back(d.values[i]);
    out.defaults.push_back(d.defaults[i]);
  }
  return out;
}

class DialogSizesTest : public ::testing::Test {
protected:
  ViewRecord parent{};
  void SetUp() override {
    load_example();
    g_widgets = WidgetTable{};
    g_startup = Startup();
    g_cluster_dialogs = ClusterDialogs();
    init_view_record(&parent, 0, 300, 30, 30, 900, 500);
  }
  void TearDown() override { g_widgets = WidgetTable{}; }

  // Opens d in the toolkit, as the window layer would.
  void open(const Described &d) {
    DialogRequest request;
    request.kind = d.kind;
    dialog_request_title(&request, d.title.c_str());
    request.field_chars = d.field_chars;
    request.field_count = (int)d.labels.size();
    for (size_t i = 0; i < d.labels.size(); i++)
      dialog_request_field(&request, (int)i, d.labels[i].c_str(), d.values[i].c_str(), d.defaults[i].c_str());
    request.parent = 1;
    request.parent_size = &parent;
    request.x = request.y = 20;
    ASSERT_EQ(1, dialog_prepare(request));
  }

  void check(const Described &d) {
    SCOPED_TRACE(d.title);
    open(d);
    const DialogBox &box = g_widgets.dialog;
    int cell = text_char_width(FONT_FIXED_8X13, 'A');
    // Widest line, measured here: the title from x = 10 with 10 to spare,
    // the buttons (60 wide, 20 apart, 10 to spare each side), and each
    // label column (the widest label and two blanks) with a full value and
    // the cursor cell, ending inside the 5-pixel frame.
    int widest = 10 + text_width(FONT_HELVETICA_12, d.title.c_str()) + 10;
    int buttons = d.kind == DIALOG_FORM ? 3 : 2;
    widest = std::max(widest, 60 * buttons + 20 * (buttons - 1) + 20);
    int label_px = 0;
    for (const std::string &l : d.labels) label_px = std::max(label_px, text_width(FONT_FIXED_8X13, l.c_str()));
    if (label_px) label_px += 2 * text_char_width(FONT_FIXED_8X13, ' ');
    if (!d.labels.empty()) widest = std::max(widest, 10 + label_px + (box.max_value_chars + 1) * cell + 6);
    EXPECT_GE(box.width, widest);
    // A list below the fields: every row whole, and the dialog inside its
    // parent however long the list.
    const DialogList &list = g_widgets.dialog_list;
    if (list.shown > 0) {
      for (const std::string &row : list.rows) EXPECT_GE(box.width, 10 + text_width(FONT_FIXED_8X13, row.c_str()) + 10);
      EXPECT_LE(box.y + box.height, parent.tb + parent.bb + parent.ah);
    }
    EXPECT_EQ(box.label_column, label_px);
    if (d.labels.empty()) return;
    EXPECT_GE(box.max_value_chars, kUsableValue);
    for (size_t i = 0; i < d.labels.size(); i++) {
      SCOPED_TRACE(d.labels[i]);
      EXPECT_GE(box.max_value_chars, (int)d.values[i].size()) << "the starting text does not fit";
      EXPECT_GE(box.max_value_chars, (int)d.defaults[i].size()) << "the default text does not fit";
      // Go to the field, clear it, type one character more than allowed.
      while (box.current_field < (int)i) dialog_key(-2);
      dialog_key(-9);
      dialog_key(11);
      for (int k = 0; k <= box.max_value_chars; k++) dialog_key('0' + k % 10);
      std::string want;
      for (int k = 0; k < box.max_value_chars; k++) want += char('0' + k % 10);
      EXPECT_EQ(box.fields[i].value, want);
    }
    dialog_close();
  }
};

TEST_F(DialogSizesTest, EveryFieldTakesItsFullLengthAndEveryDialogItsWidestLine) {
  std::vector<std::pair<std::string, std::function<int(ModelDialog *)>>> models = {
      {"header", model_dialog_header},
      {"comments", model_dialog_comments},
      {"new atom", [](ModelDialog *d) { return model_dialog_atom(-1, d); }},
      {"edit atom", [](ModelDialog *d) { return model_dialog_atom(4, d); }},
      {"create potential", [](ModelDialog *d) { return model_dialog_potential(1, d); }},
      {"edit potential", [](ModelDialog *d) { return model_dialog_potential(0, d); }},
      {"create group", [](ModelDialog *d) { return model_dialog_group(1, d); }},
      {"rename group",
       [](ModelDialog *d) {
         g_editor.current_group = 1;
         return model_dialog_group(0, d);
       }},
      {"cluster around atom", cluster_dialog},
  };
  for (auto &[name, describe] : models) {
    SCOPED_TRACE(name);
    ModelDialog d;
    ASSERT_EQ(describe(&d), 1);
    check(from_model(d));
  }
  // "Set Value..." of each kind of value (length, angle, dihedral, rotation).
  OperationSettings settings;
  struct Op {
    int mode;
    std::vector<int> picks;
  } ops[] = {{MODE_LENGTH, {0, 1}}, {MODE_ROCK, {1, 2, 0}}, {MODE_TWIST, {1, 2, 0}}, {MODE_TILT, {0, 1}}};
  for (const Op &op : ops) {
    SCOPED_TRACE(op.mode);
    g_editor.selection = Selection{};
    g_editor.operation = OperationState();
    for (int a : op.picks) selection_press(g_editor.selection, 1, a, 0);
    EditOutcome out;
    g_editor.mode = op.mode;
    operation_event(op.mode, EV_ENTER, -1, -1, -1, -1, settings, &out);
    ModelDialog d;
    if (!operation_value_dialog(op.mode, &d)) continue; // the picks do not suit this one
    check(from_model(d));
  }
  // The crystal site dialog.
  std::string why;
  g_startup.cmd.have_structure = 1;
  g_startup.cmd.structure_type = kStructureCrystal;
  ASSERT_EQ(0, crystal_site_prepare(fixture_path("cif/NiO_calColor.cif").c_str(), &why)) << why;
  ModelDialog site;
  ASSERT_EQ(1, crystal_site_dialog(&site));
  check(from_model(site));
  // With its site list: 98 sites, rows wider than the fields.
  ASSERT_EQ(0, crystal_site_prepare(fixture_path("cif/tBu3CpRu2H4.cif").c_str(), &why)) << why;
  ASSERT_EQ(1, crystal_site_dialog(&site));
  crystal_site_stage_list();
  check(from_model(site));
  // The plot window's Window Range dialog, opened as its menu opens it.
  Described window;
  window.title = kWindowDialogTitle;
  window.field_chars = kWindowDialogChars;
  char values[kWindowDialogFields * 80];
  plot_window_dialog_values(values);
  for (int i = 0; i < kWindowDialogFields; i++) {
    window.labels.push_back(kWindowDialogLabels[i]);
    window.values.push_back(values + 80 * i);
    window.defaults.push_back(kWindowDialogDefaults[i]);
  }
  check(window);
  // Its earlier width of 12 characters, narrower than its labels: the
  // toolkit widens it.
  window.field_chars = 12;
  check(window);
  // The size of a PNG or SVG export, over the plot window.
  for (FileAction format : {FILE_EXPORT_PNG, FILE_EXPORT_SVG}) {
    plot_export_begin(format);
    Described size;
    char title[80], sizes[kExportSizeFields * 80];
    plot_export_dialog_values(title, sizeof title, sizes);
    size.title = title;
    size.field_chars = kExportSizeChars;
    for (int i = 0; i < kExportSizeFields; i++) {
      size.labels.push_back(kExportSizeLabels[i]);
      size.values.push_back(sizes + 80 * i);
      size.defaults.push_back(kExportSizeDefaults[i]);
    }
    check(size);
  }
  // The refinement's settings, over the plot window, with a parameter of
  // the longest name.
  g_refine = RefineSetup();
  g_refine.params.resize(1);
  std::snprintf(g_refine.params[0].name, kRefineNameMax, "%s", std::string(kRefineNameMax - 1, 'W').c_str());
  for (RefineDialogKind kind : {REFINE_DIALOG_BOUNDS, REFINE_DIALOG_GLOBALS, REFINE_DIALOG_POOL, REFINE_DIALOG_REMOVE}) {
    RefineDialogForm form;
    ASSERT_EQ(refine_dialog_begin(kind, &form), 1);
    Described d;
    d.title = form.title;
    d.field_chars = kRefineDialogChars;
    for (int i = 0; i < form.field_count; i++) {
      d.labels.push_back(form.labels[i]);
      d.values.push_back(form.values + 80 * i);
      d.defaults.push_back(form.defaults[i]);
    }
    check(d);
  }
  g_refine = RefineSetup();
  // The confirmation box.
  Described quit;
  quit.title = "Quit Velmora?";
  quit.kind = DIALOG_CONFIRM;
  quit.field_chars = 30;
  check(quit);
}

} // namespace
