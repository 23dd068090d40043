/*
 * Builds the path from the environment alone; a caller that writes must create the folder itself,
 * as save_settings does.
 */
#include "app/data_folder.hpp"

#include "platform/env.hpp"

namespace koral {

std::filesystem::path data_folder() {
  if (auto appdata = env_path("APPDATA")) return *appdata / "KORALDEMIN";
  if (auto home = env_path("HOME")) return *home / ".config" / "KORALDEMIN";
  return std::filesystem::path(".") / "KORALDEMIN";
}

}  // namespace koral
