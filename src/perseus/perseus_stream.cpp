/*
 * Turns the driver's raw buffers into blocks of complex samples and sends them down the channel
 * made in open_perseus. Bytes of a frame cut off at the end of one buffer wait in the context and
 * are joined to the next, so buffers must be handled in order.
 */
#include <cstddef>
#include <cstdint>
#include <utility>

#include "perseus/perseus.hpp"

namespace koral {

namespace {

constexpr std::size_t FRAME_BYTES = 6;

// The XOR and subtraction extend the sign of 24 bits: 0x800000 becomes -8388608 and so -1.0, while
// 0x7FFFFF ends just below 1.0.
float sample24(const uint8_t* p) {
  const int32_t raw = static_cast<int32_t>(p[0]) | static_cast<int32_t>(p[1]) << 8 |
                      static_cast<int32_t>(p[2]) << 16;
  return static_cast<float>((raw ^ 0x800000) - 0x800000) * 0x1p-23f;
}

void append_frames(const uint8_t* bytes, std::size_t frames, bool iq_swap, IqBlock& block) {
  const std::size_t i_at = iq_swap ? 3 : 0;
  const std::size_t q_at = 3 - i_at;
  for (std::size_t k = 0; k < frames; ++k, bytes += FRAME_BYTES) {
    block.emplace_back(sample24(bytes + i_at), sample24(bytes + q_at));
  }
}

}  // namespace

int32_t perseus_data_callback(void* buffer, void* context) noexcept {
  if (buffer == nullptr || context == nullptr) return 1;
  auto& ctx = *static_cast<PerseusStreamContext*>(context);
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  const auto size = static_cast<std::size_t>(ctx.block_bytes);
  try {
    ctx.leftover.with([&](std::vector<uint8_t>& leftover) {
      IqBlock block;
      if (leftover.empty()) {
        // The usual case: the buffer holds whole frames, converted straight from it.
        const std::size_t frames = size / FRAME_BYTES;
        block.reserve(frames);
        append_frames(bytes, frames, ctx.iq_swap, block);
        leftover.assign(bytes + frames * FRAME_BYTES, bytes + size);
      } else {
        // With 1024-byte buffers the first gives 170 frames and leaves 4 bytes; the next then has
        // 1028 bytes, giving 171 frames and leaving 2.
        leftover.insert(leftover.end(), bytes, bytes + size);
        const std::size_t frames = leftover.size() / FRAME_BYTES;
        block.reserve(frames);
        append_frames(leftover.data(), frames, ctx.iq_swap, block);
        leftover.erase(leftover.begin(),
                       leftover.begin() + static_cast<std::ptrdiff_t>(frames * FRAME_BYTES));
      }
      // With the receiver gone the block is simply dropped.
      ctx.iq.send(std::move(block));
    });
  } catch (...) {
    // Nothing may unwind into the driver's thread: the buffer is lost.
  }
  return 1;
}

}  // namespace koral
