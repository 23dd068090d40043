// Signal processing: a forward complex FFT of one length, in place on a buffer it owns.
#pragma once

#include <cstddef>
#include <span>

#include "platform/iq_block.hpp"

namespace koral {

// Unnormalised forward transform, X[k] = sum of x[n]·e^(−2πi·k·n/size), in 32-bit floats.
// Planning is cheap (no measuring), so it may run while the user interface waits on a lock.
class Fft {
 public:
  // size ≥ 1. The buffer starts at zero.
  explicit Fft(std::size_t size);
  ~Fft();
  Fft(Fft&& other) noexcept;
  Fft& operator=(Fft&& other) noexcept;
  Fft(const Fft&) = delete;
  Fft& operator=(const Fft&) = delete;

  std::size_t size() const { return size_; }

  // Samples in, transform out; aligned for the library's vector code.
  std::span<IqSample> buffer() { return {data_, size_}; }
  std::span<const IqSample> buffer() const { return {data_, size_}; }

  void forward();

 private:
  void release();

  std::size_t size_ = 0;
  IqSample* data_ = nullptr;
  void* plan_ = nullptr;
};

}  // namespace koral
