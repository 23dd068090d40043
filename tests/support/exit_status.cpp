// How a child process ended, in words, on every system: the tests that run work in a child of
// their own read it there too.
#include <string>

#include "support/child_process.hpp"

namespace koral::test {

std::string ExitStatus::describe() const {
  switch (how) {
    case How::Exited:
      return "exit status " + std::to_string(value);
    case How::Signalled:
      return "ended by signal " + std::to_string(value);
    case How::TimedOut:
      return "still running at the time limit (killed)";
  }
  return "?";
}

}  // namespace koral::test
