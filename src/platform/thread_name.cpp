#include "platform/thread_name.hpp"

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace koral {

#ifdef _WIN32

void name_this_thread(std::string_view name) {
  // Looked up at run time: older systems lack the call, and the compiler's headers do not
  // declare it although the system has it since Windows 10 1607.
  using SetDescription = HRESULT(WINAPI*)(HANDLE, PCWSTR);
  HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
  if (kernel == nullptr) return;
  const auto set_description = reinterpret_cast<SetDescription>(
      reinterpret_cast<void*>(GetProcAddress(kernel, "SetThreadDescription")));
  if (set_description == nullptr) return;
  const std::wstring wide(name.begin(), name.end());  // the program's names are ASCII
  set_description(GetCurrentThread(), wide.c_str());
}

#else

void name_this_thread(std::string_view name) {
  // Linux keeps at most 15 bytes and refuses longer names.
  const std::string text(name.substr(0, 15));
  pthread_setname_np(pthread_self(), text.c_str());
}

#endif

}  // namespace koral
