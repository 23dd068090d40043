/*
 * Feeds raw buffers to perseus_data_callback and checks the samples that come out of the channel.
 * The context given to the callback holds the sender, the buffer size, the bytes left over from
 * the last buffer and the swap flag, so it must stay the same object from one call to the next.
 * Each buffer with a live receiver gives one block, even an empty one, and the callback answers 1
 * in all the cases here.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "perseus/perseus.hpp"

namespace koral {
namespace {

using ::testing::ElementsAre;

// Frames with known values: full scale both ways, the smallest steps, and halves.
const std::vector<uint8_t> FRAMES = {
    0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80,  // +0.99999988, -1
    0x01, 0x00, 0x00, 0xFF, 0xFF, 0xFF,  // +2^-23, -2^-23
    0x00, 0x00, 0x40, 0x00, 0x00, 0xC0,  // +0.5, -0.5
    0x00, 0x00, 0x00, 0x56, 0x34, 0x12,  // 0, 0x123456 * 2^-23
};
// One step of a signed 24-bit value: 2^23 of them make 1, so the lowest value is exactly -1 and
// the highest is one step short of +1.
constexpr float STEP = 0x1p-23f;

struct Stream {
  explicit Stream(uint64_t block_bytes, bool iq_swap = false) : Stream(make_channel<IqBlock>()) {
    context.block_bytes = block_bytes;
    context.iq_swap = iq_swap;
  }

  // Runs the callback over the bytes, one buffer of block_bytes after the other.
  std::vector<IqBlock> feed(const std::vector<uint8_t>& bytes) {
    std::vector<IqBlock> blocks;
    // Bytes at the end that do not fill a whole buffer are not fed.
    for (std::size_t at = 0; at + context.block_bytes <= bytes.size(); at += context.block_bytes) {
      // The buffer is gone after each round, so bytes of a split frame survive only if the
      // callback has copied them into the context.
      std::vector<uint8_t> buffer(bytes.begin() + at, bytes.begin() + at + context.block_bytes);
      EXPECT_EQ(perseus_data_callback(buffer.data(), &context), 1);
      IqBlock block;
      EXPECT_EQ(iq.try_recv(block), RecvStatus::item);
      blocks.push_back(block);
    }
    return blocks;
  }

  PerseusStreamContext context;
  IqReceiver iq;

 private:
  // One make_channel call gives both ends, so they arrive as a pair to be split here; the public
  // constructor then sets size and swap.
  explicit Stream(std::pair<IqSender, IqReceiver> channel)
      : context{std::move(channel.first), 0, {}, false}, iq(std::move(channel.second)) {}
};

TEST(PerseusDataCallback, TurnsSigned24BitFramesIntoSamples) {
  Stream stream(FRAMES.size());
  EXPECT_THAT(stream.feed(FRAMES),
              ElementsAre(ElementsAre(IqSample(8388607 * STEP, -1.0f), IqSample(STEP, -STEP),
                                      IqSample(0.5f, -0.5f), IqSample(0.0f, 0x123456 * STEP))));
  EXPECT_FLOAT_EQ(8388607 * STEP, 0.99999988f);
}

TEST(PerseusDataCallback, SwapsIAndQWhenAsked) {
  Stream stream(FRAMES.size(), true);
  EXPECT_THAT(stream.feed(FRAMES),
              ElementsAre(ElementsAre(IqSample(-1.0f, 8388607 * STEP), IqSample(-STEP, STEP),
                                      IqSample(-0.5f, 0.5f), IqSample(0x123456 * STEP, 0.0f))));
}

TEST(PerseusDataCallback, CarriesAnIncompleteFrameToTheNextBuffer) {
  // Buffers of 8 bytes: 1 frame and 2 bytes, then 1 frame and 4 bytes, then 2 frames.
  Stream stream(8);
  const auto blocks = stream.feed(FRAMES);
  EXPECT_THAT(
      blocks,
      ElementsAre(ElementsAre(IqSample(8388607 * STEP, -1.0f)), ElementsAre(IqSample(STEP, -STEP)),
                  ElementsAre(IqSample(0.5f, -0.5f), IqSample(0.0f, 0x123456 * STEP))));
  // Three buffers of 8 bytes are 24 in all, exactly four frames, so nothing may remain.
  stream.context.leftover.with([](const std::vector<uint8_t>& left) { EXPECT_TRUE(left.empty()); });
}

TEST(PerseusDataCallback, SendsAnEmptyBlockForABufferShorterThanAFrame) {
  Stream stream(4);
  // The first 4 bytes make no frame; with the next 4 there are 8, one frame and 2 bytes kept.
  const auto blocks = stream.feed({0xFF, 0xFF, 0x7F, 0x00, 0x00, 0x80, 0x01, 0x00});
  EXPECT_THAT(blocks, ElementsAre(ElementsAre(), ElementsAre(IqSample(8388607 * STEP, -1.0f))));
}

TEST(PerseusDataCallback, AnswersOneWithoutABufferOrAContext) {
  Stream stream(FRAMES.size());
  std::vector<uint8_t> buffer = FRAMES;
  EXPECT_EQ(perseus_data_callback(nullptr, &stream.context), 1);
  EXPECT_EQ(perseus_data_callback(buffer.data(), nullptr), 1);
  IqBlock block;
  // Neither call may have sent anything, not even an empty block.
  EXPECT_EQ(stream.iq.try_recv(block), RecvStatus::empty);
}

TEST(PerseusDataCallback, DropsTheBlockWhenTheReceiverIsGone) {
  auto [sender, receiver] = make_channel<IqBlock>();
  PerseusStreamContext context{std::move(sender), FRAMES.size(), {}, false};
  { IqReceiver gone = std::move(receiver); }
  std::vector<uint8_t> buffer = FRAMES;
  EXPECT_EQ(perseus_data_callback(buffer.data(), &context), 1);
  // The second call shows that a failed send leaves the context usable.
  EXPECT_EQ(perseus_data_callback(buffer.data(), &context), 1);
}

}  // namespace
}  // namespace koral
