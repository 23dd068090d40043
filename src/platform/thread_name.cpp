#include "platform/thread_name.hpp"

#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace koral {

void name_this_thread(std::string_view name) {
#ifdef _WIN32
  const std::wstring wide(name.begin(), name.end());  // the program's names are ASCII
  SetThreadDescription(GetCurrentThread(), wide.c_str());
#else
  // Linux keeps at most 15 bytes and refuses longer names.
  const std::string text(name.substr(0, 15));
  pthread_setname_np(pthread_self(), text.c_str());
#endif
}

}  // namespace koral
