/*
 * Shows the GTK file choosers and the replace question, and turns a dialog's response into one
 * call of the caller's callback. The show and confirm methods return while the dialog is still up;
 * the callback waits as heap data of the "response" connection. When the response arrives it is
 * moved out, the dialog is let go, and only then does it run. The parent window is asked for anew
 * for each dialog.
 */
#include "pickers/gtk_dialogs.h"

#include <memory>

namespace vendrix::shell {
namespace {

// A dialog's callback, owned by its signal connection: a dialog destroyed
// without an answer (its parent went away) drops the callback unanswered.
template <class Done>
struct Pending {
  Done done;
  // GLib calls this when the signal connection ends, answered or not. It is the one place that
  // frees the Pending, so the response handlers must not delete it.
  static void drop(gpointer data, GClosure*) { delete static_cast<Pending*>(data); }
  // Takes the callback out, so it runs at most once whatever happens to the dialog.
  static Done take(gpointer data) { return std::move(static_cast<Pending*>(data)->done); }
};
using PendingChoice = Pending<std::function<void(DialogOutcome)>>;
using PendingAnswer = Pending<std::function<void(bool)>>;

void add_filter(GtkFileChooser* chooser, const FileFilter& spec) {
  GtkFileFilter* filter = gtk_file_filter_new();
  gtk_file_filter_set_name(filter, spec.name.c_str());
  for (const std::string& extension : spec.extensions) {
    gtk_file_filter_add_pattern(filter, extension_pattern(extension).c_str());
  }
  gtk_file_chooser_add_filter(chooser, filter);  // takes the floating reference
}

void on_response(GtkNativeDialog* dialog, int response, gpointer data) {
  // Taken before the unref below, which can end the connection and free data with it.
  auto done = PendingChoice::take(data);
  // Starts as a success without a path, which means cancelled; any response other than accept
  // leaves it so.
  DialogOutcome outcome = std::optional<std::string>();
  if (response == GTK_RESPONSE_ACCEPT) {
    GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
    // GTK answers null for a choice without a local path, such as a file on a remote share. The
    // address then goes into the failure's cause. Both strings belong to the caller, and g_free
    // takes null.
    if (gchar* filename = gtk_file_chooser_get_filename(chooser)) {
      outcome = std::optional<std::string>(filename);
      g_free(filename);
    } else {
      gchar* uri = gtk_file_chooser_get_uri(chooser);
      std::string cause = std::string("not a local file: ") + (uri ? uri : "(no address)");
      outcome = Failure{FailureCode::Invalid, cause, cause};
      g_free(uri);
    }
  }
  // Run after the dialog is gone, so a dialog shown by done (the save dialog
  // again) does not stack on this one.
  g_object_unref(dialog);
  if (done) done(std::move(outcome));
}

// The reference from gtk_file_chooser_native_new is not released here: it keeps the dialog alive
// after this returns, until on_response drops it.
void run(GtkFileChooserNative* native, std::function<void(DialogOutcome)> done) {
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(native), TRUE);
  g_signal_connect_data(native, "response", G_CALLBACK(on_response), new PendingChoice{std::move(done)},
                        PendingChoice::drop, GConnectFlags(0));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(native));
}

}  // namespace

// Characters other than ASCII letters are copied unescaped, so "mp3" gives "*.[mM][pP]3" and an
// extension must not hold glob characters.
std::string extension_pattern(const std::string& extension) {
  std::string pattern = "*.";
  for (char c : extension) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (!letter) {
      pattern += c;
      continue;
    }
    // Setting bit 0x20 lower-cases an ASCII letter: 'X' (0x58) becomes 'x' (0x78), and 'x' stays
    // as it is.
    const char lower = static_cast<char>(c | 0x20);
    pattern += '[';
    pattern += lower;
    pattern += static_cast<char>(lower - 'a' + 'A');
    pattern += ']';
  }
  return pattern;
}

GtkWindow* main_toplevel() {
  GList* toplevels = gtk_window_list_toplevels();
  GtkWindow* found = nullptr;
  for (GList* item = toplevels; item != nullptr && found == nullptr; item = item->next) {
    GtkWindow* window = GTK_WINDOW(item->data);
    // The type test leaves out popups such as menus and tooltips, and the transient test leaves
    // out windows that belong to another. The first match wins; without one the answer is null and
    // a dialog has no parent.
    if (gtk_window_get_window_type(window) == GTK_WINDOW_TOPLEVEL && !GTK_IS_DIALOG(window) &&
        gtk_window_get_transient_for(window) == nullptr && gtk_widget_get_visible(GTK_WIDGET(window))) {
      found = window;
    }
  }
  // Frees the list alone. The windows still belong to GTK, so the pointer returned is borrowed and
  // must not be unreferenced.
  g_list_free(toplevels);
  return found;
}

GtkFileDialogs::GtkFileDialogs(std::function<GtkWindow*()> parent) : parent_(std::move(parent)) {}

void GtkFileDialogs::show_open(const OpenDialogSpec& spec, std::function<void(DialogOutcome)> done) {
  GtkFileChooserNative* native =
      gtk_file_chooser_native_new(spec.title.c_str(), parent_(), GTK_FILE_CHOOSER_ACTION_OPEN, "_Open", "_Cancel");
  add_filter(GTK_FILE_CHOOSER(native), spec.filter);
  run(native, std::move(done));
}

void GtkFileDialogs::show_save(const SaveDialogSpec& spec, std::function<void(DialogOutcome)> done) {
  GtkFileChooserNative* native =
      gtk_file_chooser_native_new(spec.title.c_str(), parent_(), GTK_FILE_CHOOSER_ACTION_SAVE, "_Save", "_Cancel");
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
  add_filter(chooser, spec.filter);
  // The dialog asks before replacing the file named as typed.
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
  if (spec.folder) gtk_file_chooser_set_current_folder(chooser, spec.folder->c_str());
  gtk_file_chooser_set_current_name(chooser, spec.suggested_name.c_str());
  run(native, std::move(done));
}

void GtkFileDialogs::confirm_replace(const std::string& path, std::function<void(bool)> done) {
  const std::size_t slash = path.rfind('/');
  // Without a slash, npos + 1 wraps to 0 and the whole path is the name.
  const std::string name = path.substr(slash + 1);
  // "/home/u/a.xml" gives "/home/u", while "/a.xml" keeps its one slash and gives "/".
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash == 0 ? 1 : slash);
  // The name is passed as an argument to the format, so a percent sign in it is shown as it is.
  GtkWidget* dialog = gtk_message_dialog_new(
      parent_(), GtkDialogFlags(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT), GTK_MESSAGE_QUESTION,
      GTK_BUTTONS_NONE, "A file named \xE2\x80\x9C%s\xE2\x80\x9D already exists. Replace it?", name.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog),
                                           "It is in \xE2\x80\x9C%s\xE2\x80\x9D. Replacing it overwrites its contents.",
                                           folder.c_str());
  gtk_dialog_add_buttons(GTK_DIALOG(dialog), "_Cancel", GTK_RESPONSE_CANCEL, "_Replace", GTK_RESPONSE_ACCEPT, nullptr);
  // Pressing Enter at once keeps the existing file.
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_CANCEL);
  g_signal_connect_data(dialog, "response", G_CALLBACK(+[](GtkDialog* self, int response, gpointer data) {
                          // Destroying the dialog ends the connection and frees data, so the
                          // callback is taken out first.
                          auto answer = PendingAnswer::take(data);
                          gtk_widget_destroy(GTK_WIDGET(self));
                          // Closing the dialog with Escape or by its window also arrives as a
                          // response, and counts as a refusal.
                          if (answer) answer(response == GTK_RESPONSE_ACCEPT);
                        }),
                        new PendingAnswer{std::move(done)}, PendingAnswer::drop, GConnectFlags(0));
  gtk_window_present(GTK_WINDOW(dialog));
}

void register_picker_commands(CommandTable& table) {
  // Lives for the process, like the command table that refers to it.
  static GtkFileDialogs dialogs(main_toplevel);
  register_picker_commands(table, dialogs);
}

}  // namespace vendrix::shell
