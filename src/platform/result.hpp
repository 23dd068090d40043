// Thin platform layer: the "value or one Italian message" result that every source opener and
// file reader returns.
#pragma once

#include <string>
#include <utility>
#include <variant>

namespace koral {

// The message of a failure, as the user reads it.
struct Failure {
  std::string message;
};

template <class T>
class Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure failure) : v_(std::in_place_index<1>, std::move(failure)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &std::get<0>(v_); }
  const T* operator->() const { return &std::get<0>(v_); }

  const std::string& error() const { return std::get<1>(v_).message; }

 private:
  std::variant<T, Failure> v_;
};

// For operations that give nothing back but may fail.
struct Done {};
using Status = Result<Done>;

}  // namespace koral
