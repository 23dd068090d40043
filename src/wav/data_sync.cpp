#include "wav/data_sync.hpp"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

#include "platform/thread_name.hpp"

namespace koral {

struct DataSync::State {
  std::mutex mutex;
  std::condition_variable wake;
  std::optional<NativeFile> pending;
  bool busy = false;  // a request is pending or running
  bool started = false;
  bool ending = false;
  std::uint64_t done = 0;
};

namespace {

void serve(const std::shared_ptr<DataSync::State>& state) {
  name_this_thread("recorder sync");
  std::unique_lock<std::mutex> lock(state->mutex);
  for (;;) {
    state->wake.wait(lock, [&] { return state->pending.has_value() || state->ending; });
    if (!state->pending) return;
    NativeFile file = std::move(*state->pending);
    state->pending.reset();
    lock.unlock();
    // A failure here changes nothing for the recording: its writes already reached the system.
    (void)file.sync_data();
    (void)file.close();
    lock.lock();
    state->busy = false;
    ++state->done;
  }
}

}  // namespace

DataSync::DataSync() : state_(std::make_shared<State>()) {}

DataSync::~DataSync() {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    state_->ending = true;
  }
  state_->wake.notify_all();
}

bool DataSync::request(const NativeFile& file) {
  std::lock_guard<std::mutex> lock(state_->mutex);
  if (state_->busy) return false;
  if (!state_->started) {
    try {
      // The thread holds the state; it ends once it is told to and has nothing left.
      std::thread(serve, state_).detach();
    } catch (const std::exception&) {
      return false;  // no thread (or no memory for one): this second goes without
    }
    state_->started = true;
  }
  std::error_code ec;
  NativeFile copy = file.duplicate(ec);
  if (ec) return false;
  state_->pending.emplace(std::move(copy));
  state_->busy = true;
  state_->wake.notify_one();
  return true;
}

std::uint64_t DataSync::done() const {
  std::lock_guard<std::mutex> lock(state_->mutex);
  return state_->done;
}

}  // namespace koral
