// WAV files: the recorder's own thread that asks the system to put a recording's data on the
// disk, so that a power cut takes at most the last second or so. The engine thread hands the
// file over and goes on; it never waits for the disk.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/native_file.hpp"

namespace koral {

class DataSync {
 public:
  DataSync();
  // Lets the thread finish the request it is on and end by itself: nobody waits for the disk.
  ~DataSync();
  DataSync(const DataSync&) = delete;
  DataSync& operator=(const DataSync&) = delete;

  // Hands the thread another handle on `file`, whose data (and header) are then put on the disk.
  // False when the last request is still running: this one is skipped, never queued, so a slow
  // disk costs syncs, not memory or time. False too when no thread could be had.
  bool request(const NativeFile& file);

  // The requests done so far.
  std::uint64_t done() const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace koral
