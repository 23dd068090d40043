// Any bytes as the driver's sample buffers: the first byte sets the buffer size (any size, not
// only whole frames), the second the I/Q swap, the rest are cut into buffers of that size. The
// callback must turn every complete 6-byte frame into one sample in full scale, keep the
// bytes of an incomplete one for the next buffer, and always answer 1.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "perseus/perseus.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace koral;
  if (size < 2) return 0;
  const std::size_t block_bytes = std::size_t{data[0]} + 1;
  auto [sender, receiver] = make_channel<IqBlock>();
  PerseusStreamContext context{std::move(sender), block_bytes, Shared<std::vector<uint8_t>>(),
                               (data[1] & 1) != 0};
  if (perseus_data_callback(nullptr, &context) != 1) __builtin_trap();
  if (perseus_data_callback(const_cast<std::uint8_t*>(data), nullptr) != 1) __builtin_trap();

  std::size_t given = 0;
  std::vector<std::uint8_t> buffer(block_bytes);
  for (std::size_t at = 2; at + block_bytes <= size; at += block_bytes) {
    buffer.assign(data + at, data + at + block_bytes);
    if (perseus_data_callback(buffer.data(), &context) != 1) __builtin_trap();
    given += block_bytes;
  }

  std::size_t samples = 0;
  IqBlock block;
  while (receiver.try_recv(block) == RecvStatus::item) {
    for (const IqSample& s : block) {
      if (!(s.real() >= -1.0f && s.real() < 1.0f && s.imag() >= -1.0f && s.imag() < 1.0f)) {
        __builtin_trap();
      }
    }
    samples += block.size();
  }
  if (samples != given / 6) __builtin_trap();
  const std::size_t left =
      context.leftover.with([](const std::vector<uint8_t>& l) { return l.size(); });
  if (left != given % 6) __builtin_trap();
  return 0;
}
