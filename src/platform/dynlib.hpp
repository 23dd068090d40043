// Thin platform layer: a shared library loaded at run time by its absolute path, its exported
// functions looked up by name, and the library freed when the owner goes.
#pragma once

#include <filesystem>

#include "platform/result.hpp"

namespace koral {

// The file format of the libraries that this platform's loader takes.
enum class LibraryFormat { pe, elf };

#ifdef _WIN32
inline constexpr LibraryFormat native_library_format = LibraryFormat::pe;
#else
inline constexpr LibraryFormat native_library_format = LibraryFormat::elf;
#endif

class DynamicLibrary {
 public:
  // Any exported function, before it is cast to its real type.
  using Function = void (*)();

  // Only an absolute path is loaded, so that no search of the loader can pick another file of
  // the same name. The libraries it needs in turn are looked for in its own folder first.
  static Result<DynamicLibrary> load(const std::filesystem::path& path);

  DynamicLibrary() = default;
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;
  ~DynamicLibrary();

  bool loaded() const { return handle_ != nullptr; }

  // The export of that name, or null when the library has none (or none is loaded).
  Function function(const char* name) const;

  template <class Fn>
  Fn function_as(const char* name) const {
    return reinterpret_cast<Fn>(function(name));
  }

  // Frees the library now; its functions must not be called any more.
  void reset();

 private:
  explicit DynamicLibrary(void* handle) : handle_(handle) {}
  void* handle_ = nullptr;
};

}  // namespace koral
