// Thin platform layer: an unbounded multi-producer, single-consumer queue with close semantics.
//
// Senders are copyable; the receiver sees "closed" once every sender is gone and the queue is
// empty. A send after the receiver is gone fails and drops the item. Sending never blocks.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace koral {

enum class RecvStatus { item, empty, closed };

namespace detail {
template <class T>
struct ChannelCore {
  std::mutex mutex;
  std::condition_variable ready;
  std::deque<T> queue;
  int senders = 0;
  bool receiver_alive = true;
};
}  // namespace detail

template <class T>
class Sender {
 public:
  explicit Sender(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {
    std::lock_guard<std::mutex> lock(core_->mutex);
    ++core_->senders;
  }
  Sender(const Sender& other) : Sender(other.core_) {}
  Sender(Sender&& other) noexcept = default;
  Sender& operator=(Sender other) noexcept {
    std::swap(core_, other.core_);
    return *this;
  }
  ~Sender() { release(); }

  // False, with the item dropped, when the receiver is gone or this sender was released.
  bool send(T item) const {
    if (!core_) return false;
    {
      std::lock_guard<std::mutex> lock(core_->mutex);
      if (!core_->receiver_alive) return false;
      core_->queue.push_back(std::move(item));
    }
    core_->ready.notify_one();
    return true;
  }

  // Drops this sender now rather than at destruction.
  void release() {
    if (!core_) return;
    bool last = false;
    {
      std::lock_guard<std::mutex> lock(core_->mutex);
      last = --core_->senders == 0;
    }
    if (last) core_->ready.notify_all();
    core_.reset();
  }

 private:
  std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <class T>
class Receiver {
 public:
  explicit Receiver(std::shared_ptr<detail::ChannelCore<T>> core) : core_(std::move(core)) {}
  Receiver(Receiver&&) noexcept = default;
  Receiver& operator=(Receiver&& other) noexcept {
    if (this != &other) {
      close();
      core_ = std::move(other.core_);
    }
    return *this;
  }
  Receiver(const Receiver&) = delete;
  Receiver& operator=(const Receiver&) = delete;
  ~Receiver() { close(); }

  RecvStatus try_recv(T& out) {
    std::lock_guard<std::mutex> lock(core_->mutex);
    return take(out);
  }

  // Waits up to `timeout` for an item.
  template <class Rep, class Period>
  RecvStatus recv_for(T& out, std::chrono::duration<Rep, Period> timeout) {
    std::unique_lock<std::mutex> lock(core_->mutex);
    core_->ready.wait_for(lock, timeout,
                          [&] { return !core_->queue.empty() || core_->senders == 0; });
    return take(out);
  }

  // Discards every queued item; returns how many there were.
  std::size_t drain() {
    std::deque<T> dropped;
    {
      std::lock_guard<std::mutex> lock(core_->mutex);
      dropped.swap(core_->queue);
    }
    return dropped.size();
  }

 private:
  RecvStatus take(T& out) {
    if (!core_->queue.empty()) {
      out = std::move(core_->queue.front());
      core_->queue.pop_front();
      return RecvStatus::item;
    }
    return core_->senders == 0 ? RecvStatus::closed : RecvStatus::empty;
  }

  void close() {
    if (!core_) return;
    std::deque<T> dropped;  // destroyed outside the lock
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->receiver_alive = false;
    dropped.swap(core_->queue);
  }

  std::shared_ptr<detail::ChannelCore<T>> core_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
  auto core = std::make_shared<detail::ChannelCore<T>>();
  return {Sender<T>(core), Receiver<T>(core)};
}

}  // namespace koral
