/*
 * Exercises a queue with copyable senders and one receiver: delivery order, closing, timeouts,
 * draining and several producers at once. The channel closes when its last sender is released or
 * destroyed, so a test that expects closed first gives up its own sender. Values arrive through an
 * out parameter, and the returned status tells item, empty and closed apart.
 */
#include "platform/channel.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace koral {
namespace {

using namespace std::chrono_literals;

TEST(Channel, DeliversInOrderThenReportsClosedOnceEverySenderIsGone) {
  auto [tx, rx] = make_channel<int>();
  Sender<int> second = tx;
  EXPECT_TRUE(tx.send(1));
  EXPECT_TRUE(second.send(2));
  tx.release();
  int v = 0;
  EXPECT_EQ(rx.try_recv(v), RecvStatus::item);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(rx.try_recv(v), RecvStatus::item);
  EXPECT_EQ(v, 2);
  EXPECT_EQ(rx.try_recv(v), RecvStatus::empty);
  // The second sender kept the channel open after tx was released, which is why the call above
  // gave empty and not closed.
  second.release();
  EXPECT_EQ(rx.try_recv(v), RecvStatus::closed);
}

TEST(Channel, QueuedItemsAreDeliveredBeforeClosed) {
  auto [tx, rx] = make_channel<int>();
  tx.send(7);
  tx.release();
  int v = 0;
  EXPECT_EQ(rx.try_recv(v), RecvStatus::item);
  EXPECT_EQ(rx.try_recv(v), RecvStatus::closed);
}

TEST(Channel, SendFailsAndDropsOnceTheReceiverIsGone) {
  // On the heap, so that reset() can end the receiver at a chosen moment.
  auto channel = std::make_unique<std::pair<Sender<std::shared_ptr<int>>, Receiver<std::shared_ptr<int>>>>(
      make_channel<std::shared_ptr<int>>());
  auto item = std::make_shared<int>(5);
  EXPECT_TRUE(channel->first.send(item));
  Sender<std::shared_ptr<int>> tx = channel->first;
  channel.reset();  // receiver gone: the queued item is released with it
  EXPECT_EQ(item.use_count(), 1);
  EXPECT_FALSE(tx.send(item));
  EXPECT_EQ(item.use_count(), 1);
}

TEST(Channel, WaitingReceiverWakesForAnItemAndForClosing) {
  auto [tx, rx] = make_channel<int>();
  std::thread producer([tx = std::move(tx)]() mutable {
    std::this_thread::sleep_for(20ms);
    tx.send(42);
    std::this_thread::sleep_for(20ms);
    tx.release();
  });
  int v = 0;
  EXPECT_EQ(rx.recv_for(v, 5s), RecvStatus::item);
  EXPECT_EQ(v, 42);
  EXPECT_EQ(rx.recv_for(v, 5s), RecvStatus::closed);
  producer.join();
}

TEST(Channel, TimesOutWhenNothingComes) {
  auto [tx, rx] = make_channel<int>();
  int v = 0;
  EXPECT_EQ(rx.recv_for(v, 10ms), RecvStatus::empty);
}

TEST(Channel, DrainDiscardsEverythingQueued) {
  auto [tx, rx] = make_channel<int>();
  for (int i = 0; i < 5; ++i) tx.send(i);
  EXPECT_EQ(rx.drain(), 5u);
  int v = 0;
  EXPECT_EQ(rx.try_recv(v), RecvStatus::empty);
}

TEST(Channel, ManyProducersLoseNothing) {
  auto [sender, rx] = make_channel<int>();
  Sender<int> tx = std::move(sender);  // clang 14 cannot capture a structured binding
  std::vector<std::thread> producers;
  for (int p = 0; p < 4; ++p) {
    producers.emplace_back([tx]() {
      for (int i = 0; i < 1000; ++i) tx.send(i);
    });
  }
  // The threads hold copies of their own. With this one released, the channel closes when the last
  // producer ends, and that stops the loop below.
  tx.release();
  long sum = 0;
  int count = 0;
  int v = 0;
  while (rx.recv_for(v, 5s) == RecvStatus::item) {
    sum += v;
    ++count;
  }
  for (auto& t : producers) t.join();
  EXPECT_EQ(count, 4000);
  // Each producer sends 0 to 999, which add up to 499500, so four of them give 1998000.
  EXPECT_EQ(sum, 4L * 999 * 1000 / 2);
}

}  // namespace
}  // namespace koral
