#include "platform/dialogs/file_dialogs.hpp"

#include <gtk/gtk.h>

#include <cctype>
#include <clocale>
#include <memory>

#include "platform/path_text.hpp"

namespace koral::native_dialogs {

namespace {

// Becomes true only after a successful start, so a failed attempt is tried again at the next call.
bool g_started = false;

// File names as the toolkit takes and gives them: the system's bytes here, UTF-8 on Windows.
std::string toolkit_filename(const std::filesystem::path& path) {
#if defined(_WIN32)
  return path_to_utf8(path);
#else
  return path.string();
#endif
}

std::optional<std::filesystem::path> path_from_toolkit(const char* name) {
  if (name == nullptr) return std::nullopt;
#if defined(_WIN32)
  return utf8_to_path(name);
#else
  return std::filesystem::path(name);
#endif
}

// GTK hands out these strings from GLib's allocator, so they must go back through g_free rather
// than delete.
struct GFreeDeleter {
  void operator()(char* p) const { g_free(p); }
};

// Lets the toolkit take down what it has to after a dialog, so that its window goes at once.
void settle() {
  while (gtk_events_pending()) gtk_main_iteration();
}

GtkWidget* new_chooser(std::string_view title, GtkFileChooserAction action,
                       const char* accept_label) {
  // A string_view need not end in a null byte; the copy gives the C call one.
  const std::string text(title);
  GtkWidget* dialog =
      gtk_file_chooser_dialog_new(text.c_str(), nullptr, action, "_Annulla", GTK_RESPONSE_CANCEL,
                                  accept_label, GTK_RESPONSE_ACCEPT, nullptr);
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), GTK_RESPONSE_ACCEPT);
  gtk_window_set_keep_above(GTK_WINDOW(dialog), TRUE);
  // The answer is read as a file name, which a remote location may not have.
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
  return dialog;
}

void add_filter(GtkWidget* dialog, const FileFilter& filter) {
  // A GTK filter without patterns matches nothing and would hide every file.
  if (filter.extensions.empty()) return;
  GtkFileFilter* gtk_filter = gtk_file_filter_new();
  gtk_file_filter_set_name(gtk_filter, filter.name.c_str());
  for (const std::string& extension : filter.extensions) {
    gtk_file_filter_add_pattern(gtk_filter, any_case_pattern(extension).c_str());
  }
  gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(dialog), gtk_filter);  // the chooser owns it
}

void start_in(GtkWidget* dialog, const std::optional<std::filesystem::path>& folder) {
  if (!folder || folder->empty()) return;
  gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), toolkit_filename(*folder).c_str());
}

// Runs the dialog, takes its answer and destroys it.
DialogResult run_chooser(GtkWidget* dialog) {
  DialogResult result;
  // Set explicitly to tell a shown but dismissed dialog from the default result returned when the
  // toolkit cannot start.
  result.outcome = DialogOutcome::Cancelled;
  if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
    std::unique_ptr<char, GFreeDeleter> name(
        gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog)));
    // An accepted dialog without a file name stays Cancelled.
    if (auto path = path_from_toolkit(name.get())) {
      result.outcome = DialogOutcome::Chosen;
      result.path = std::move(*path);
    }
  }
  gtk_widget_destroy(dialog);
  settle();
  return result;
}

// The question before an existing file is replaced, asked in the program's own words; the
// answer is kept for the caller.
GtkFileChooserConfirmation confirm_replace(GtkFileChooser* chooser, gpointer data) {
  // Points to a local of save_file_dialog, still alive because this handler runs inside its
  // run_chooser call.
  auto* confirmed = static_cast<bool*>(data);
  std::unique_ptr<char, GFreeDeleter> name(gtk_file_chooser_get_filename(chooser));
  // The fallback is allocated with g_strdup so that the same deleter can free either string.
  std::unique_ptr<char, GFreeDeleter> display(name ? g_filename_display_basename(name.get())
                                                   : g_strdup(""));
  GtkWidget* question = gtk_message_dialog_new(
      GTK_WINDOW(chooser),
      static_cast<GtkDialogFlags>(GTK_DIALOG_MODAL | GTK_DIALOG_DESTROY_WITH_PARENT),
      GTK_MESSAGE_QUESTION, GTK_BUTTONS_NONE,
      "Il file \xc2\xab%s\xc2\xbb esiste gi\xc3\xa0. Sostituirlo?", display.get());
  gtk_window_set_title(GTK_WINDOW(question), "Sostituire il file?");
  gtk_dialog_add_buttons(GTK_DIALOG(question), "_Annulla", GTK_RESPONSE_CANCEL, "_Sostituisci",
                         GTK_RESPONSE_ACCEPT, nullptr);
  // Enter alone must not replace a file.
  gtk_dialog_set_default_response(GTK_DIALOG(question), GTK_RESPONSE_CANCEL);
  const bool replace = gtk_dialog_run(GTK_DIALOG(question)) == GTK_RESPONSE_ACCEPT;
  gtk_widget_destroy(question);
  *confirmed = replace;
  // Refusing keeps the chooser open, so this handler can run again and the latest answer
  // overwrites the flag.
  return replace ? GTK_FILE_CHOOSER_CONFIRMATION_ACCEPT_FILENAME
                 : GTK_FILE_CHOOSER_CONFIRMATION_SELECT_AGAIN;
}

}  // namespace

// Builds a glob that matches the extension in either case: "mp3" gives "*.[mM][pP]3". The
// extension comes without its dot.
std::string any_case_pattern(std::string_view extension) {
  std::string pattern = "*.";
  for (const char c : extension) {
    const auto u = static_cast<unsigned char>(c);
    // The cast avoids passing a negative char to isalpha, and the 0x80 limit keeps the bytes of a
    // UTF-8 character together, unbracketed.
    if (std::isalpha(u) != 0 && u < 0x80) {
      pattern += '[';
      pattern += static_cast<char>(std::tolower(u));
      pattern += static_cast<char>(std::toupper(u));
      pattern += ']';
    } else if (c == '*' || c == '?' || c == '[' || c == ']' || c == '\\') {
      // The toolkit's patterns have no escapes: a bracket of one character stands for itself.
      pattern += '[';
      pattern += c;
      pattern += ']';
    } else {
      pattern += c;
    }
  }
  return pattern;
}

bool dialogs_available() {
  if (g_started) return true;
  // Left to itself the toolkit switches the C library to the user's locale, and an Italian one
  // writes every printf-style number with a decimal comma. Only the language of messages is
  // taken from the environment, so that the dialogs speak the user's language.
  gtk_disable_setlocale();
#if defined(LC_MESSAGES)
  std::setlocale(LC_MESSAGES, "");
#endif
  g_started = gtk_init_check(nullptr, nullptr) != FALSE;
  return g_started;
}

DialogResult open_file_dialog(std::string_view title, const FileFilter& filter,
                              const std::optional<std::filesystem::path>& folder) {
  if (!dialogs_available()) return {};
  GtkWidget* dialog = new_chooser(title, GTK_FILE_CHOOSER_ACTION_OPEN, "_Apri");
  add_filter(dialog, filter);
  start_in(dialog, folder);
  return run_chooser(dialog);
}

DialogResult choose_folder_dialog(std::string_view title,
                                  const std::optional<std::filesystem::path>& folder) {
  if (!dialogs_available()) return {};
  GtkWidget* dialog = new_chooser(title, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "_Seleziona");
  start_in(dialog, folder);
  return run_chooser(dialog);
}

SaveDialogResult save_file_dialog(std::string_view title, const FileFilter& filter,
                                  std::string_view proposed_name,
                                  const std::optional<std::filesystem::path>& folder) {
  if (!dialogs_available()) return {};
  GtkWidget* dialog = new_chooser(title, GTK_FILE_CHOOSER_ACTION_SAVE, "_Salva");
  add_filter(dialog, filter);
  start_in(dialog, folder);
  const std::string name(proposed_name);
  if (!name.empty()) gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(dialog), name.c_str());
  bool confirmed = false;
  // Without this setting the chooser never emits the signal connected below.
  gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(dialog), TRUE);
  g_signal_connect(dialog, "confirm-overwrite", G_CALLBACK(confirm_replace), &confirmed);
  const DialogResult chosen = run_chooser(dialog);
  SaveDialogResult result;
  result.outcome = chosen.outcome;
  result.path = chosen.path;
  // Stays false for a new file name, since the question is then never asked.
  result.replace_confirmed = chosen.outcome == DialogOutcome::Chosen && confirmed;
  return result;
}

}  // namespace koral::native_dialogs
