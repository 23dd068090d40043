/*
 * Each look at the toolkit is queued as an idle call on GLib's main loop, while the calling thread
 * blocks on a future for the answer. The two waiting functions poll such a look until it shows
 * what they want. None of this may be called on the thread that runs the loop, which would then
 * wait for itself.
 */
#include "support/gtk/gtk_dialogs.hpp"

#include <gtk/gtk.h>

#include <functional>
#include <future>
#include <memory>

#include "support/eventually.hpp"

namespace koral::test {

namespace {

// Runs `read` on the toolkit's thread, at its next idle moment, and gives what it returned;
// nothing when the toolkit does not come to it in time (no dialog runs).
template <class T>
std::optional<T> on_toolkit_thread(std::function<T()> read) {
  struct Job {
    std::function<T()> read;
    std::promise<T> answer;
  };
  // Held by both the waiting caller and the queued call, so the promise still exists if the caller
  // has given up.
  auto job = std::make_shared<Job>(Job{std::move(read), {}});
  std::future<T> answer = job->answer.get_future();
  g_idle_add(
      [](gpointer data) -> gboolean {
        const std::unique_ptr<std::shared_ptr<Job>> held(static_cast<std::shared_ptr<Job>*>(data));
        (*held)->answer.set_value((*held)->read());
        // Runs once only: a second run would use the freed pointer and set the promise again.
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<Job>(job));
  if (answer.wait_for(WAIT_LIMIT) != std::future_status::ready) return std::nullopt;
  return answer.get();
}

void collect_texts(GtkWidget* widget, std::vector<std::string>& texts) {
  if (GTK_IS_LABEL(widget)) texts.emplace_back(gtk_label_get_text(GTK_LABEL(widget)));
  if (GTK_IS_TREE_VIEW(widget)) {
    GList* columns = gtk_tree_view_get_columns(GTK_TREE_VIEW(widget));
    for (GList* c = columns; c != nullptr; c = c->next) {
      const char* title = gtk_tree_view_column_get_title(GTK_TREE_VIEW_COLUMN(c->data));
      if (title != nullptr) texts.emplace_back(title);
    }
    g_list_free(columns);
  }
  if (GTK_IS_CONTAINER(widget)) {
    // Unlike gtk_container_foreach, this also visits a container's internal children.
    gtk_container_forall(
        GTK_CONTAINER(widget),
        [](GtkWidget* child, gpointer data) {
          collect_texts(child, *static_cast<std::vector<std::string>*>(data));
        },
        &texts);
  }
}

}  // namespace

std::vector<std::string> dialog_texts() {
  return on_toolkit_thread<std::vector<std::string>>([] {
           std::vector<std::string> found;
           GList* windows = gtk_window_list_toplevels();
           for (GList* w = windows; w != nullptr; w = w->next) {
             collect_texts(GTK_WIDGET(w->data), found);
           }
           // Frees the list alone; the windows stay the toolkit's.
           g_list_free(windows);
           return found;
         })
      .value_or(std::vector<std::string>{});
}

// Two cases end as nothing: the toolkit did not answer, or no mapped window has the title. Of
// several matches the last one counts.
std::optional<DialogKeyboard> dialog_keyboard(const std::string& title) {
  using Seen = std::optional<DialogKeyboard>;
  return on_toolkit_thread<Seen>([&title]() -> Seen {
           Seen seen;
           GList* windows = gtk_window_list_toplevels();
           for (GList* w = windows; w != nullptr; w = w->next) {
             GtkWindow* window = GTK_WINDOW(w->data);
             const char* name = gtk_window_get_title(window);
             if (name == nullptr || title != name || !gtk_widget_get_mapped(GTK_WIDGET(window))) {
               continue;
             }
             DialogKeyboard keyboard;
             // With no focus widget the text stays empty, which dialog_takes_keys() treats as not
             // ready yet.
             if (GtkWidget* focus = gtk_window_get_focus(window)) {
               keyboard.focus = G_OBJECT_TYPE_NAME(focus);
             }
             seen = keyboard;
           }
           g_list_free(windows);
           return seen;
         })
      .value_or(std::nullopt);
}

bool dialog_takes_keys(const std::string& title) {
  return eventually([&] {
    const std::optional<DialogKeyboard> keyboard = dialog_keyboard(title);
    return keyboard && !keyboard->focus.empty();
  });
}

// An unanswered look counts as gone too, as when no loop runs any more, but only after its full
// time limit.
bool dialog_gone(const std::string& title) {
  return eventually([&] { return !dialog_keyboard(title).has_value(); });
}

}  // namespace koral::test
