/*
 * Saves the data files and turns each outcome into status line text, setting an unreadable old
 * file aside before anything is written in its place. A DataFile carries the state between calls:
 * keep_due blocks the write until the old file is set aside, and told holds the last failure so
 * that it is not repeated at each save. keep_at_start sets both, and the saves here go through
 * save_data_file, which reads and updates them.
 */
#include "ui/data_files.hpp"

#include <utility>
#include <vector>

#include "app/settings.hpp"
#include "engine/call_list.hpp"
#include "platform/atomic_file.hpp"
#include "ui/app.hpp"

namespace koral {

namespace {

std::string kept_text(std::string_view name) {
  const std::string n(name);
  return n + " non leggibile: conservato come " + n + ".bak";
}

std::string not_kept_text(std::string_view name, const std::string& reason) {
  const std::string n(name);
  return n + " non leggibile: impossibile conservarlo come " + n + ".bak (" + reason +
         "), quindi non viene salvato";
}

// Texts of one moment on the status line together, so that the second does not hide the first.
void tell(App& app, const std::vector<std::optional<std::string>>& texts) {
  std::string line;
  for (const std::optional<std::string>& text : texts) {
    if (!text) continue;
    if (!line.empty()) line += "; ";
    line += *text;
  }
  if (!line.empty()) app.status_line = std::move(line);
}

std::optional<std::string> save_settings_file(App& app) {
  return save_data_file(app.settings_file, app.data_dir,
                        [&] { return save_settings(app.settings, app.data_dir); });
}

}  // namespace

std::string keep_at_start(DataFile& file, const std::filesystem::path& data_folder) {
  const Status kept = set_aside(data_folder / file.name);
  file.keep_due = !kept;
  if (kept) return kept_text(file.name);
  // Stored as well as returned: a first save that fails to set the file aside for the same reason
  // builds an equal text, finds it in told and stays quiet.
  file.told = not_kept_text(file.name, kept.error());
  return file.told;
}

std::optional<std::string> save_data_file(DataFile& file, const std::filesystem::path& data_folder,
                                          const std::function<Status()>& write) {
  std::optional<std::string> kept;
  std::string failure;
  if (file.keep_due) {
    const Status moved = set_aside(data_folder / file.name);
    if (moved) {
      file.keep_due = false;
      kept = kept_text(file.name);
    } else {
      failure = not_kept_text(file.name, moved.error());
    }
  }
  if (failure.empty()) {
    const Status written = write();
    if (!written) failure = written.error();
  }
  // A success forgets the old failure, so the same one is reported again if it comes back later.
  if (failure.empty()) file.told.clear();
  if (failure.empty() || failure == file.told) return kept;
  file.told = failure;
  return kept ? *kept + "; " + failure : failure;
}

void save_settings_now(App& app) { tell(app, {save_settings_file(app)}); }

void save_data_files(App& app) {
  std::optional<std::string> settings_text = save_settings_file(app);
  // No value means the engine has not published, and the call list is not written; a published but
  // empty list is still a value and is saved.
  const std::optional<std::vector<CallEntry>> calls = app.engine.engine_state.with(
      [](const EngineState& s) -> std::optional<std::vector<CallEntry>> {
        if (!s.calls_published) return std::nullopt;
        return s.calls;
      });
  // Copied under the lock, written outside it.
  std::optional<std::string> calls_text;
  if (calls) {
    calls_text = save_data_file(app.calls_file, app.data_dir,
                                [&] { return save_calls(app.data_dir / CALLS_FILE_NAME, *calls); });
  }
  tell(app, {std::move(settings_text), std::move(calls_text)});
}

}  // namespace koral
