/*
 * Checks that a name given with name_this_thread reaches the operating system, by reading it back
 * on the same thread through the platform's own call.
 */
#include "platform/thread_name.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#else
#include <pthread.h>
#endif

namespace koral {
namespace {

// The calling thread's name as the system's tools read it; nothing when the system cannot tell.
std::optional<std::string> system_thread_name() {
#ifdef _WIN32
  using GetDescription = HRESULT(WINAPI*)(HANDLE, PWSTR*);
  // Looked up at run time, so the program still loads where kernel32 lacks the function.
  const auto get = reinterpret_cast<GetDescription>(reinterpret_cast<void*>(
      GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetThreadDescription")));
  if (get == nullptr) return std::nullopt;
  PWSTR text = nullptr;
  if (FAILED(get(GetCurrentThread(), &text)) || text == nullptr) return std::nullopt;
  std::string name;
  // Narrows one wide character at a time, which is enough for ASCII names.
  for (const wchar_t* c = text; *c != L'\0'; ++c) name += static_cast<char>(*c);
  LocalFree(text);
  return name;
#else
  char name[64] = {};
  if (pthread_getname_np(pthread_self(), name, sizeof name) != 0) return std::nullopt;
  return std::string(name);
#endif
}

TEST(ThreadName, TheSystemShowsTheNameGiven) {
  // The new thread leaves the test runner's own name alone, and join() completes the write before
  // seen is read.
  std::optional<std::string> seen;
  std::thread([&] {
    name_this_thread("engine");
    seen = system_thread_name();
  }).join();
  if (!seen) GTEST_SKIP() << "this system cannot read a thread's name back";
  EXPECT_EQ(*seen, "engine");
}

}  // namespace
}  // namespace koral
