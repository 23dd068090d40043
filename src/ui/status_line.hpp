// User interface: the interface's own message for the status bar, with the moment it was given,
// so that a message just given can be shown before the pointer's frequency.
#pragma once

#include <ostream>
#include <string>
#include <string_view>

#include "engine/pacing.hpp"

namespace koral {

class StatusLine {
 public:
  // A message given now; the same text given again is a new message.
  StatusLine& operator=(std::string_view message) {
    give(message, MonoClock::now());
    return *this;
  }
  void give(std::string_view message, MonoTime at) {
    text_ = message;
    given_ = at;
  }
  void clear() { *this = std::string_view(); }

  const std::string& text() const { return text_; }
  bool empty() const { return text_.empty(); }
  MonoTime given() const { return given_; }

  friend bool operator==(const StatusLine& line, std::string_view text) {
    return line.text_ == text;
  }
  friend std::ostream& operator<<(std::ostream& os, const StatusLine& line) {
    return os << line.text_;
  }

 private:
  std::string text_;
  MonoTime given_{};
};

}  // namespace koral
