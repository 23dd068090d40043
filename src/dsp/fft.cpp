#include "dsp/fft.hpp"

#include <fftw3.h>

#include <limits>
#include <memory>
#include <mutex>
#include <new>
#include <utility>

namespace koral {

namespace {
// FFTW's planner and plan destruction share global state; execution does not. This is a plain
// mutex, not a program lock: plans are made while the engine holds the engine state's lock.
std::mutex planner_mutex;
}  // namespace

// A failure here is an allocation failure, reported like that of a standard container.
Fft::Fft(std::size_t size) : size_(size) {
  if (size == 0 || size > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw std::bad_array_new_length();
  }
  data_ = static_cast<IqSample*>(fftwf_malloc(sizeof(IqSample) * size));
  if (data_ == nullptr) throw std::bad_alloc();
  std::uninitialized_fill_n(data_, size, IqSample{});
  auto* io = reinterpret_cast<fftwf_complex*>(data_);
  {
    std::lock_guard<std::mutex> lock(planner_mutex);
    plan_ = fftwf_plan_dft_1d(static_cast<int>(size), io, io, FFTW_FORWARD, FFTW_ESTIMATE);
  }
  if (plan_ == nullptr) {
    fftwf_free(data_);
    throw std::bad_alloc();
  }
}

Fft::~Fft() { release(); }

Fft::Fft(Fft&& other) noexcept
    : size_(std::exchange(other.size_, 0)),
      data_(std::exchange(other.data_, nullptr)),
      plan_(std::exchange(other.plan_, nullptr)) {}

Fft& Fft::operator=(Fft&& other) noexcept {
  if (this != &other) {
    release();
    size_ = std::exchange(other.size_, 0);
    data_ = std::exchange(other.data_, nullptr);
    plan_ = std::exchange(other.plan_, nullptr);
  }
  return *this;
}

void Fft::forward() {
  if (plan_ != nullptr) fftwf_execute(static_cast<fftwf_plan>(plan_));
}

void Fft::release() {
  if (plan_ != nullptr) {
    std::lock_guard<std::mutex> lock(planner_mutex);
    fftwf_destroy_plan(static_cast<fftwf_plan>(plan_));
    plan_ = nullptr;
  }
  if (data_ != nullptr) {
    fftwf_free(data_);
    data_ = nullptr;
  }
  size_ = 0;
}

}  // namespace koral
