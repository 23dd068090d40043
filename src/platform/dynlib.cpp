/*
 * Keeps one loader handle per object and frees it once. load is where a handle comes in, a move
 * passes it on and leaves null behind, and the destructor and move assignment both free through
 * reset. A function pointer taken from the library is valid only while the library stays loaded.
 */
#include "platform/dynlib.hpp"

#include <string>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include "platform/path_text.hpp"

namespace koral {

#ifdef _WIN32
namespace {
std::string last_error_text() { return "errore " + std::to_string(GetLastError()); }
}  // namespace
#endif

Result<DynamicLibrary> DynamicLibrary::load(const std::filesystem::path& path) {
  if (!path.is_absolute())
    return Failure{"Percorso di libreria non assoluto: " + path_to_utf8(path)};
#ifdef _WIN32
  HMODULE handle = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (handle == nullptr) {
    return Failure{"Impossibile caricare " + path_to_utf8(path) + ": " + last_error_text()};
  }
  return DynamicLibrary(reinterpret_cast<void*>(handle));
#else
  // RTLD_NOW makes a missing symbol fail here instead of at its first call; RTLD_LOCAL keeps the
  // library's symbols from resolving those of libraries loaded later.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* why = dlerror();
    return Failure{"Impossibile caricare " + path_to_utf8(path) + ": " + (why ? why : "errore")};
  }
  return DynamicLibrary(handle);
#endif
}

DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  // Without this test a self-move would free the library and leave null.
  if (this != &other) {
    reset();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

DynamicLibrary::~DynamicLibrary() { reset(); }

DynamicLibrary::Function DynamicLibrary::function(const char* name) const {
  // glibc's dlsym takes a null handle as RTLD_DEFAULT and would search the whole program.
  if (handle_ == nullptr) return nullptr;
#ifdef _WIN32
  return reinterpret_cast<Function>(GetProcAddress(static_cast<HMODULE>(handle_), name));
#else
  return reinterpret_cast<Function>(dlsym(handle_, name));
#endif
}

void DynamicLibrary::reset() {
  void* handle = std::exchange(handle_, nullptr);
  if (handle == nullptr) return;
#ifdef _WIN32
  FreeLibrary(static_cast<HMODULE>(handle));
#else
  dlclose(handle);
#endif
}

}  // namespace koral
