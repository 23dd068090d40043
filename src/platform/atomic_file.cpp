#include "platform/atomic_file.hpp"

#include <random>
#include <string>
#include <system_error>
#include <vector>

#include "platform/native_file.hpp"
#include "platform/path_text.hpp"
#include "platform/system_error.hpp"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#endif

namespace koral {

namespace {

Failure cannot_write(const std::filesystem::path& path, std::string_view why) {
  std::string message = "Impossibile scrivere il file " + path_to_utf8(path);
  if (!why.empty()) message += ": " + std::string(why);
  return Failure{std::move(message)};
}

Failure cannot_write(const std::filesystem::path& path, std::error_code why = {}) {
  return cannot_write(path, why ? system_error_text(why) : std::string());
}

Failure cannot_read(const std::filesystem::path& path) {
  return Failure{"Impossibile leggere il file " + path_to_utf8(path)};
}

// Drops its own error, so that callers can still report the one that led to the clean-up.
void remove_quietly(const std::filesystem::path& path) {
  std::error_code ec;
  std::filesystem::remove(path, ec);
}

constexpr std::string_view HEX = "0123456789abcdef";
constexpr std::size_t TEMP_DIGITS = 16;
constexpr std::string_view TEMP_EXTENSION = ".tmp";
constexpr int MAX_LINKS = 40;
constexpr std::size_t READ_CHUNK = 64 * 1024;

// A name beside the target that no other writer picks: the target's name, a point, 16 hex
// digits and ".tmp".
std::filesystem::path temporary_beside(const std::filesystem::path& path) {
  // Four words give four hex digits each, 16 in all. This must agree with TEMP_DIGITS, or
  // is_temporary_of would no longer recognise these names.
  std::random_device random;
  std::string suffix = ".";
  for (int i = 0; i < 4; ++i) {
    auto word = random();
    for (int k = 0; k < 4; ++k, word >>= 4) suffix += HEX[word & 0xF];
  }
  std::filesystem::path temp = path;
  temp += suffix + std::string(TEMP_EXTENSION);
  return temp;
}

// The whole shape must match, since files that pass are deleted. For the target "a.txt" the length
// is 5 + 1 + 16 + 4 = 26.
bool is_temporary_of(const std::string& name, const std::string& target_name) {
  const std::size_t length = target_name.size() + 1 + TEMP_DIGITS + TEMP_EXTENSION.size();
  if (name.size() != length || name.compare(0, target_name.size(), target_name) != 0 ||
      name[target_name.size()] != '.' || !name.ends_with(TEMP_EXTENSION)) {
    return false;
  }
  const std::string_view digits(name.data() + target_name.size() + 1, TEMP_DIGITS);
  return digits.find_first_not_of(HEX) == std::string_view::npos;
}

// Temporary files of this target left by a save that never reached its rename.
void remove_stale_temporaries(const std::filesystem::path& path) {
  std::filesystem::path folder = path.parent_path();
  // A bare file name has no parent path and means the current folder.
  if (folder.empty()) folder = ".";
  const std::string target_name = path_to_utf8(path.filename());
  if (target_name.empty()) return;
  std::error_code ec;
  // Names are gathered first and removed afterwards, so that the folder does not change while it
  // is being walked.
  std::vector<std::filesystem::path> stale;
  for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
       it.increment(ec)) {
    if (is_temporary_of(path_to_utf8(it->path().filename()), target_name)) {
      stale.push_back(it->path());
    }
  }
  for (const auto& file : stale) remove_quietly(file);
}

#ifdef _WIN32

std::error_code last_error() {
  return std::error_code(static_cast<int>(GetLastError()), std::system_category());
}

// Nothing on success, else why the file could not be written.
std::error_code write_new_file(const std::filesystem::path& temp, std::string_view bytes,
                               std::optional<int> /*mode*/) {
  // CREATE_NEW fails if the name already exists, so no other file is ever overwritten here.
  HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return last_error();
  std::error_code why;
  while (!why && !bytes.empty()) {
    // WriteFile takes a 32-bit count, so large data goes out in pieces of at most 1 GiB.
    const DWORD chunk = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr) || written == 0) {
      why = last_error();
    }
    bytes.remove_prefix(written);
  }
  // The data must be on the disk before the rename, or a crash could leave the new name on an
  // incomplete file.
  if (!why && !FlushFileBuffers(file)) why = last_error();
  if (!CloseHandle(file) && !why) why = last_error();
  // Comes after the handle is closed, because a file opened without sharing cannot be deleted
  // while it is open.
  if (why) remove_quietly(temp);
  return why;
}

// Windows keeps access rights in the folder's inherited lists, not in the file.
std::optional<int> existing_mode(const std::filesystem::path&) { return std::nullopt; }

std::error_code replace_with(const std::filesystem::path& temp, const std::filesystem::path& path) {
  if (MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return {};
  }
  return last_error();
}

#else

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

// Nothing on success, else why the file could not be written.
std::error_code write_new_file(const std::filesystem::path& temp, std::string_view bytes,
                               std::optional<mode_t> mode) {
  // Narrow until the target's own bits are set, so that a private file is never readable on
  // its way to the disk.
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode ? 0600 : 0666);
  if (fd < 0) return last_error();
  std::error_code why;
  // Unlike the mode given to open, fchmod is not narrowed by the umask, so the target's bits
  // arrive unchanged.
  if (mode && ::fchmod(fd, *mode) != 0) why = last_error();
  while (!why && !bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    // A signal interrupted the call before anything was written, so the same bytes are tried
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      why = last_error();
    } else if (n == 0) {
      why = std::make_error_code(std::errc::no_space_on_device);
    } else {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  if (!why && ::fsync(fd) != 0) why = last_error();
  // The descriptor is closed whatever happened before, but an earlier error is kept as the reason.
  if (::close(fd) != 0 && !why) why = last_error();
  if (why) remove_quietly(temp);
  return why;
}

// The permission bits of an existing target, which the new file takes over.
std::optional<mode_t> existing_mode(const std::filesystem::path& path) {
  struct stat st {};
  // With no regular file there, the new one gets the default 0666 less the umask.
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  // The mask takes in the set-user, set-group and sticky bits as well as the nine permission bits.
  return st.st_mode & 07777;
}

std::error_code replace_with(const std::filesystem::path& temp, const std::filesystem::path& path) {
  if (std::rename(temp.c_str(), path.c_str()) != 0) return last_error();
  // Makes the new name itself durable; the data already are, so a failure here is no loss.
  std::filesystem::path folder = path.parent_path();
  if (folder.empty()) folder = ".";
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // A folder that cannot be opened is passed over, since the rename has already taken effect.
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return {};
}

#endif

}  // namespace

Result<std::string> read_whole_file(const std::filesystem::path& path, std::uint64_t max_bytes) {
  std::error_code ec;
  // A pipe would make the read wait for a writer, a device give bytes without end.
  if (!std::filesystem::is_regular_file(path, ec)) return cannot_read(path);
  NativeFile file = NativeFile::open_read(path, ec);
  if (ec) return cannot_read(path);
  const std::uint64_t size = file.seek_end(ec);
  if (ec || size > max_bytes || file.seek(0)) return cannot_read(path);
  // The file may still grow while it is read: what passes the limit is refused all the same.
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(size));
  std::vector<std::uint8_t> chunk(READ_CHUNK);
  for (;;) {
    const FileTransfer moved = file.read(chunk);
    if (moved.error || max_bytes - bytes.size() < moved.bytes) return cannot_read(path);
    bytes.append(reinterpret_cast<const char*>(chunk.data()), moved.bytes);
    if (moved.bytes < chunk.size()) return bytes;  // the end of the file
  }
}

DataFileContent read_data_file(const std::filesystem::path& path) {
  const std::optional<std::filesystem::path> target = follow_links(path);
  if (!target) return {.found = DataFileFound::NotAFile};
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::status(*target, ec);
  if (st.type() == std::filesystem::file_type::not_found) return {};
  if (ec) return {.found = DataFileFound::Unreadable};
  if (!std::filesystem::is_regular_file(st)) return {.found = DataFileFound::NotAFile};
  Result<std::string> bytes = read_whole_file(*target, DATA_FILE_MAX_BYTES);
  if (!bytes) return {.found = DataFileFound::Unreadable};
  return {.found = DataFileFound::Read, .bytes = std::move(bytes).value()};
}

Status write_file_atomically(const std::filesystem::path& path, std::string_view bytes) {
  const std::optional<std::filesystem::path> target = follow_links(path);
  if (!target) {
    return cannot_write(path, std::make_error_code(std::errc::too_many_symbolic_link_levels));
  }
  // The rename would put a file in place of a pipe or a device (as root, of /dev/zero).
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::symlink_status(*target, ec);
  if (std::filesystem::is_directory(st)) {
    return cannot_write(path, std::make_error_code(std::errc::is_a_directory));
  }
  if (std::filesystem::exists(st) && !std::filesystem::is_regular_file(st)) {
    return cannot_write(path, NOT_A_REGULAR_FILE);
  }
  remove_stale_temporaries(*target);
  const std::filesystem::path temp = temporary_beside(*target);
  if (const std::error_code why = write_new_file(temp, bytes, existing_mode(*target))) {
    return cannot_write(path, why);
  }
  if (const std::error_code why = replace_with(temp, *target)) {
    remove_quietly(temp);
    return cannot_write(path, why);
  }
  return Done{};
}

// Follows up to 40 links; a 41st gives nothing, which is how a circle ends. Only the last part of
// the path is tested at each hop.
std::optional<std::filesystem::path> follow_links(const std::filesystem::path& path) {
  std::filesystem::path p = path;
  for (int hops = 0; hops <= MAX_LINKS; ++hops) {
    std::error_code ec;
    // A missing file is not a link, so its path is returned and a first save can create it.
    if (!std::filesystem::is_symlink(std::filesystem::symlink_status(p, ec))) return p;
    const std::filesystem::path to = std::filesystem::read_symlink(p, ec);
    if (ec) return std::nullopt;
    // A relative link counts from the folder that holds it: /a/link pointing to b/c leads to
    // /a/b/c.
    p = to.is_absolute() ? to : p.parent_path() / to;
  }
  return std::nullopt;
}

Status set_aside(const std::filesystem::path& path) {
  const std::optional<std::filesystem::path> target = follow_links(path);
  if (!target) {
    return Failure{
        system_error_text(std::make_error_code(std::errc::too_many_symbolic_link_levels))};
  }
  std::error_code ec;
  const std::filesystem::file_status st = std::filesystem::symlink_status(*target, ec);
  if (st.type() == std::filesystem::file_type::not_found) return Done{};
  if (ec) return Failure{system_error_text(ec)};
  // Only a file holds the user's data.
  if (!std::filesystem::is_regular_file(st)) return Done{};
  std::filesystem::path backup = *target;
  backup += ".bak";
  std::filesystem::rename(*target, backup, ec);
  if (ec) return Failure{system_error_text(ec)};
  return Done{};
}

}  // namespace koral
