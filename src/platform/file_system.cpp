/*
 * Wraps std::filesystem calls in their error_code forms, so a failed query ends as a plain false
 * and a failed change as a returned code.
 */
#include "platform/file_system.hpp"

namespace koral {

bool is_file_at(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(std::filesystem::status(path, ec));
}

bool is_folder_at(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

bool name_taken(const std::filesystem::path& path) {
  std::error_code ec;
  const std::filesystem::file_type type = std::filesystem::symlink_status(path, ec).type();
  // A dangling link has type symlink here, since symlink_status does not follow it, so it counts
  // as taken.
  return type != std::filesystem::file_type::not_found && type != std::filesystem::file_type::none;
}

std::error_code make_folders(const std::filesystem::path& path) {
  std::error_code ec;
  // The call's own bool is false also for a folder already there, so only ec tells a failure.
  std::filesystem::create_directories(path, ec);
  return ec;
}

std::error_code rename_replacing(const std::filesystem::path& from,
                                 const std::filesystem::path& to) {
  std::error_code ec;
  std::filesystem::rename(from, to, ec);
  return ec;
}

}  // namespace koral
