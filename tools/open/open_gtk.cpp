// The Open and Save dialogs of velmora_open, shown with GTK 3's file
// chooser. The chooser stays up until the user gives an acceptable answer:
// an Open needs an existing file, a Save an existing folder (and a yes
// before an existing file is replaced). A name typed without an extension
// gets the kind's extension; a typed pattern such as "*.chi" becomes the
// custom filter instead of an answer.
#include "tools/open/open_gtk.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gtk/gtk.h>
#include <string>
#include <vector>

namespace {

std::string base_of(const std::string &path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

GtkFileFilter *make_filter(const OpenFilter &pair) {
  GtkFileFilter *filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, pair.description);
  // "*.*" names every file, also those without a dot; ";" separates the
  // globs of one filter. Names match without regard to case, as in the
  // dialogs users know.
  std::string globs = strcmp(pair.pattern, "*.*") == 0 ? "*" : pair.pattern;
  size_t from = 0;
  while (from <= globs.size()) {
    size_t to = globs.find(';', from);
    if (to == std::string::npos) to = globs.size();
    std::string glob = globs.substr(from, to - from);
    if (!glob.empty()) {
      char pattern[4 * kOpenFilterMax];
      open_pattern_any_case(glob.c_str(), pattern, sizeof pattern);
      gtk_file_filter_add_pattern(filter, pattern);
    }
    from = to + 1;
  }
  return filter;
}

// Puts the request's filters into the chooser and selects one.
void set_filters(GtkFileChooser *chooser, const OpenDialogRequest *r, int selected) {
  GSList *old = gtk_file_chooser_list_filters(chooser);
  for (GSList *f = old; f; f = f->next) gtk_file_chooser_remove_filter(chooser, GTK_FILE_FILTER(f->data));
  g_slist_free(old);
  GtkFileFilter *shown = nullptr;
  for (int i = 0; i < r->filter_count; ++i) {
    GtkFileFilter *filter = make_filter(r->filters[i]);
    gtk_file_chooser_add_filter(chooser, filter);
    if (i == selected) shown = filter;
  }
  if (shown) gtk_file_chooser_set_filter(chooser, shown);
}

void show_message(GtkWidget *parent, const char *format, const char *name) {
  GtkWidget *m = gtk_message_dialog_new(GTK_WINDOW(parent), GTK_DIALOG_MODAL, GTK_MESSAGE_WARNING,
                                        GTK_BUTTONS_OK, format, name);
  gtk_dialog_run(GTK_DIALOG(m));
  gtk_widget_destroy(m);
}

bool confirm_replace(GtkWidget *parent, const std::string &path) {
  GtkWidget *m = gtk_message_dialog_new(GTK_WINDOW(parent), GTK_DIALOG_MODAL, GTK_MESSAGE_QUESTION,
                                        GTK_BUTTONS_NONE, "%s already exists.\nDo you want to replace it?",
                                        base_of(path).c_str());
  gtk_window_set_title(GTK_WINDOW(m), "Confirm Save As");
  gtk_dialog_add_buttons(GTK_DIALOG(m), "_No", GTK_RESPONSE_NO, "_Yes", GTK_RESPONSE_YES, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(m), GTK_RESPONSE_YES);
  int response = gtk_dialog_run(GTK_DIALOG(m));
  gtk_widget_destroy(m);
  return response == GTK_RESPONSE_YES;
}

// The path the user gave, or "" to keep the dialog open.
std::string check_answer(GtkWidget *dialog, OpenDialogRequest *r, const std::string &typed) {
  std::string base = base_of(typed);
  char path[kOpenPathMax];
  switch (open_check_answer(r, typed.c_str(), path, sizeof path)) {
  case kVerdictAnswer: return path;
  case kVerdictAskReplace: return confirm_replace(dialog, path) ? path : "";
  case kVerdictPattern: {
    // A pattern: it becomes the custom filter ("Typed Pattern"), kept for
    // later dialogs of this side when the kind has one.
    OpenFilter pairs[kOpenMaxFilters + 1];
    OpenDialogRequest shown = *r;
    if (r->custom_pattern) {
      snprintf(r->custom_pattern, kOpenFilterMax, "%s", base.c_str());
      shown.filters[0] = {"Typed Pattern", r->custom_pattern};
    } else {
      pairs[0] = {"Typed Pattern", base.c_str()};
      for (int i = 0; i < r->filter_count && i < kOpenMaxFilters - 1; ++i) pairs[i + 1] = r->filters[i];
      shown.filter_count = r->filter_count < kOpenMaxFilters ? r->filter_count + 1 : kOpenMaxFilters;
      for (int i = 0; i < shown.filter_count; ++i) shown.filters[i] = pairs[i];
    }
    GtkFileChooser *chooser = GTK_FILE_CHOOSER(dialog);
    set_filters(chooser, &shown, 0);
    // Checks outside the program wait on this line to know the filter took.
    if (getenv("VELMORA_OPEN_TRACE")) fprintf(stderr, "filter\t%s\n", base.c_str());
    std::string folder = open_folder_of(typed);
    if (open_is_folder(folder)) gtk_file_chooser_set_current_folder(chooser, folder.c_str());
    if (r->save) gtk_file_chooser_set_current_name(chooser, "");
    return "";
  }
  case kVerdictControl:
    show_message(dialog, "%s\nThis name holds a control character and cannot be used.", base.c_str());
    return "";
  case kVerdictTooLong:
    show_message(dialog, "%s\nThe path is too long: velmora takes paths of up to 1023 characters.", base.c_str());
    return "";
  case kVerdictNoFile:
    show_message(dialog, "%s\nFile not found.\nCheck the file name and try again.", base.c_str());
    return "";
  case kVerdictNoFolder:
    show_message(dialog, "%s\nPath does not exist.\nCheck the path and try again.", typed.c_str());
    return "";
  case kVerdictFolder: return "";
  }
  return "";
}

// Checks outside the program press a key again when the first press was
// swallowed (the name entry ignores keys until it has loaded the folder).
// They may do so only once the first press has been handled: a second press
// that arrives after a slow first one would act on the dialog that press
// left. So each key that reaches the chooser is written once the handling
// has run its course, from an idle call of the lowest priority.
// A key that made the dialog answer (Return) has run its course only once
// the answer was checked, after the dialog's run returned: its line waits
// until then (trace_keys_after_response).
struct KeyTrace {
  bool responding = false;
  std::vector<std::string> deferred;
};
KeyTrace g_key_trace;

gboolean trace_key_handled(gpointer name) {
  if (g_key_trace.responding) g_key_trace.deferred.push_back(static_cast<const char *>(name));
  else fprintf(stderr, "key\t%s\n", static_cast<const char *>(name));
  return G_SOURCE_REMOVE;
}

void trace_response(GtkDialog *, int, gpointer) { g_key_trace.responding = true; }

void trace_keys_after_response() {
  g_key_trace.responding = false;
  for (const std::string &name : g_key_trace.deferred) fprintf(stderr, "key\t%s\n", name.c_str());
  g_key_trace.deferred.clear();
}

// Every key press the program receives, whichever of its windows it goes
// to (the name entry's completion pop-up takes the keyboard while shown).
void trace_key_events(GdkEvent *event, gpointer) {
  if (event->type == GDK_KEY_PRESS) {
    const char *name = gdk_keyval_name(gdk_keyval_to_lower(event->key.keyval));
    g_idle_add_full(G_PRIORITY_LOW, trace_key_handled, const_cast<char *>(name ? name : "?"), nullptr);
  }
  gtk_main_do_event(event);
}

} // namespace

int open_show_gtk(OpenDialogRequest *r, char *path, int size, void *) {
  GtkWidget *dialog = gtk_file_chooser_dialog_new(
      r->title, nullptr, r->save ? GTK_FILE_CHOOSER_ACTION_SAVE : GTK_FILE_CHOOSER_ACTION_OPEN, "_Cancel",
      GTK_RESPONSE_CANCEL, r->save ? "_Save" : "_Open", GTK_RESPONSE_ACCEPT, nullptr);
  if (!dialog) return 0;
  GtkFileChooser *chooser = GTK_FILE_CHOOSER(dialog);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  // Replacing is confirmed here, after the extension is added.
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, FALSE);
  // No owner window: keep the dialog above velmora's windows.
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  set_filters(chooser, r, r->selected);
  if (getenv("VELMORA_OPEN_TRACE")) {
    gdk_event_handler_set(trace_key_events, nullptr, nullptr);
    g_signal_connect(dialog, "response", G_CALLBACK(trace_response), nullptr);
  }

  bool folder_set = false;
  if (r->initial_dir && r->initial_dir[0] && r->initial_dir[strspn(r->initial_dir, " ")])
    folder_set = gtk_file_chooser_set_current_folder(chooser, r->initial_dir);
  if (!folder_set) {
    gchar *here = g_get_current_dir();
    gtk_file_chooser_set_current_folder(chooser, here);
    g_free(here);
  }
  if (r->save && r->proposed_name[0]) gtk_file_chooser_set_current_name(chooser, r->proposed_name);

  int confirmed = 0;
  while (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    gchar *chosen = gtk_file_chooser_get_filename(chooser);
    if (!chosen) {
      trace_keys_after_response();
      continue;
    }
    std::string answer = check_answer(dialog, r, chosen);
    g_free(chosen);
    trace_keys_after_response();
    if (answer.empty()) continue;
    if (int(answer.size()) >= size) {
      show_message(dialog, "%s\nThe path is too long.", base_of(answer).c_str());
      continue;
    }
    snprintf(path, size_t(size), "%s", answer.c_str());
    confirmed = 1;
    break;
  }
  trace_keys_after_response();
  gtk_widget_destroy(dialog);
  // Let the window go away before the answer is read and acted on: the
  // server has taken it down once the round trip returns.
  while (gtk_events_pending()) gtk_main_iteration();
  gdk_display_sync(gdk_display_get_default());
  return confirmed;
}
