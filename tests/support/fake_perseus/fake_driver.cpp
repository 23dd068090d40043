// A stand-in for the Perseus receiver's driver library, built for the tests only. It exports the
// driver's nine entry points with the program's own declarations, answers with scripted
// results, logs every call and, between StartAsyncInput and StopAsyncInput, calls the data
// callback from a thread of its own with buffers of synthetic 6-byte frames: frame n holds
// I = n and Q = -n as signed 24-bit numbers.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "perseus/perseus_driver.hpp"
#include "support/fake_perseus/fake_driver_exports.hpp"

#ifdef _WIN32
// The C linkage keeps the plain name in the library's export table, where a lookup by name finds
// it.
#define FAKE_EXPORT extern "C" __declspec(dllexport)
#else
#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

namespace driver = koral::perseus_driver;

// The mutex guards the script, the log, its text and the tag. The thread handle lies outside it
// and is touched only by starting, stopping and the destructor; the stop flag is atomic because
// the stream thread polls it.
struct State {
  std::mutex mutex;
  std::map<std::string, std::vector<int32_t>> script;
  std::vector<std::string> calls;
  std::string calls_text;
  bool tagged = false;

  std::thread stream;
  std::atomic<bool> stop{false};

  // Destroying a std::thread that is still joinable ends the process, so a stream left running is
  // joined first.
  ~State() { stop_stream(); }

  // Joins without holding the mutex: the stream thread may be inside record(), which needs it, and
  // both would wait forever. A second call finds nothing to join. It must not run on the stream
  // thread, which cannot join itself.
  void stop_stream() {
    stop = true;
    if (stream.joinable()) stream.join();
  }
};

State state;

// Takes the mutex itself, so no caller may hold it already.
void record(std::string line) {
  std::lock_guard<std::mutex> lock(state.mutex);
  state.calls.push_back(std::move(line));
}

// A script of {0, 5} gives 0 once and then 5 on every later call; an entry with no script or an
// empty one gives `otherwise`.
int32_t next_result(const std::string& entry, int32_t otherwise) {
  std::lock_guard<std::mutex> lock(state.mutex);
  auto found = state.script.find(entry);
  if (found == state.script.end() || found->second.empty()) return otherwise;
  auto& results = found->second;
  const int32_t result = results.front();
  if (results.size() > 1) results.erase(results.begin());
  return result;
}

std::string hex(const uint8_t* bytes, std::size_t count) {
  std::string text;
  for (std::size_t i = 0; i < count; ++i) {
    char digits[4];
    std::snprintf(digits, sizeof digits, "%02X", bytes[i]);
    if (i > 0) text += ' ';
    text += digits;
  }
  return text;
}

uint8_t stream_byte(uint64_t position) {
  const uint64_t frame = position / 6;
  const unsigned byte = static_cast<unsigned>(position % 6);
  const uint32_t i = static_cast<uint32_t>(frame) & 0xFFFFFF;
  // Unsigned negation wraps, and its low 24 bits are the two's complement of the frame number.
  const uint32_t q = static_cast<uint32_t>(-frame) & 0xFFFFFF;
  const uint32_t value = byte < 3 ? i : q;
  return static_cast<uint8_t>(value >> (8 * (byte % 3)));
}

void stream(uint32_t buffer_bytes, driver::DataCallback callback, void* context) {
  std::vector<uint8_t> buffer(buffer_bytes);
  // Runs on across buffers, so a frame cut by the end of one buffer continues in the next; each
  // new stream begins at frame 0.
  uint64_t position = 0;
  // Once asked to stop, it still delivers the buffer it was filling, as a driver may while
  // StopAsyncInput waits for it.
  do {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (auto& b : buffer) b = stream_byte(position++);
    // The one buffer is refilled for each call, so the callback has to copy what it wants to keep.
    const int32_t answer = callback(buffer.data(), context);
    // An answer other than 1 is only logged; the stream goes on.
    if (answer != 1) record("callback returned " + std::to_string(answer));
  } while (!state.stop);
}

}  // namespace

FAKE_EXPORT uint8_t Open() {
  record("Open");
  // The cast keeps the low byte: a scripted 256 would come out as 0.
  return static_cast<uint8_t>(next_result("Open", 1));
}

FAKE_EXPORT int32_t Close() {
  record("Close");
  return next_result("Close", 0);
}

FAKE_EXPORT int32_t FirmwareDownload(int32_t firmware) {
  record("FirmwareDownload(" + std::to_string(firmware) + ")");
  return next_result("FirmwareDownload", 0);
}

FAKE_EXPORT int32_t FpgaConfig(const char* image_path, const void* descriptor) {
  // A descriptor that is not null must point to at least eight readable bytes.
  record(std::string("FpgaConfig(") + (image_path ? image_path : "null") + ", " +
         (descriptor ? hex(static_cast<const uint8_t*>(descriptor), 8) : "null") + ")");
  return next_result("FpgaConfig", 0);
}

FAKE_EXPORT int32_t Sio(const void* command, int32_t length) {
  // With a null command or a length outside 0 to 64 only the length is logged and the pointer is
  // never read.
  if (command == nullptr || length < 0 || length > 64) {
    record("Sio(length " + std::to_string(length) + ")");
  } else {
    record("Sio(" + hex(static_cast<const uint8_t*>(command), static_cast<std::size_t>(length)) +
           ")");
  }
  return next_result("Sio", 0);
}

FAKE_EXPORT int32_t SetAttenuator(int32_t step) {
  record("SetAttenuator(" + std::to_string(step) + ")");
  return next_result("SetAttenuator", 0);
}

FAKE_EXPORT int32_t SetPreselector(int32_t filter) {
  record("SetPreselector(" + std::to_string(filter) + ")");
  return next_result("SetPreselector", 0);
}

FAKE_EXPORT uint8_t StartAsyncInput(uint32_t buffer_bytes, driver::DataCallback callback,
                                    void* context) {
  record("StartAsyncInput(" + std::to_string(buffer_bytes) + ")");
  // A scripted 0 returns before anything is touched, so a stream that already runs keeps running.
  if (next_result("StartAsyncInput", 1) == 0) return 0;
  state.stop_stream();
  // Cleared only after the old thread is joined; cleared earlier, that thread could miss the
  // request and the join would never return.
  state.stop = false;
  state.stream = std::thread(stream, buffer_bytes, callback, context);
  return 1;
}

FAKE_EXPORT int32_t StopAsyncInput() {
  // Logged before the join, so a line about the last buffer's callback can follow this one.
  record("StopAsyncInput");
  // Once this returns the callback is not called again, even when the scripted result reports a
  // failure.
  state.stop_stream();
  return next_result("StopAsyncInput", 0);
}

FAKE_EXPORT void fake_perseus_script(const char* entry, const int32_t* results, int32_t count) {
  std::lock_guard<std::mutex> lock(state.mutex);
  // Replaces what was left of an earlier script; a count of zero or less empties it, which brings
  // back the default result.
  state.script[entry].assign(results, results + (count > 0 ? count : 0));
}

FAKE_EXPORT const char* fake_perseus_calls() {
  std::lock_guard<std::mutex> lock(state.mutex);
  state.calls_text.clear();
  for (const auto& line : state.calls) state.calls_text += line + "\n";
  // Points into the shared state rather than a local string, so the text outlives this call.
  return state.calls_text.c_str();
}

FAKE_EXPORT int32_t fake_perseus_tag() {
  std::lock_guard<std::mutex> lock(state.mutex);
  const bool was = state.tagged;
  state.tagged = true;
  return was ? 1 : 0;
}

// The exports must have exactly the types through which the program and the tests call them.
template <class Expected, class Actual>
constexpr bool has_type(Actual) {
  return std::is_same_v<Expected, Actual>;
}
// A lookup by name checks no types, so a mismatch would otherwise show only as a broken call at
// run time.
static_assert(has_type<driver::OpenFn>(&Open));
static_assert(has_type<driver::CloseFn>(&Close));
static_assert(has_type<driver::FirmwareDownloadFn>(&FirmwareDownload));
static_assert(has_type<driver::FpgaConfigFn>(&FpgaConfig));
static_assert(has_type<driver::SioFn>(&Sio));
static_assert(has_type<driver::SetAttenuatorFn>(&SetAttenuator));
static_assert(has_type<driver::SetPreselectorFn>(&SetPreselector));
static_assert(has_type<driver::StartAsyncInputFn>(&StartAsyncInput));
static_assert(has_type<driver::StopAsyncInputFn>(&StopAsyncInput));
static_assert(has_type<koral::test::fake_driver::ScriptFn>(&fake_perseus_script));
static_assert(has_type<koral::test::fake_driver::CallsFn>(&fake_perseus_calls));
static_assert(has_type<koral::test::fake_driver::TagFn>(&fake_perseus_tag));
