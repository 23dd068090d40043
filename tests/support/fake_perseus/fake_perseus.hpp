// A temporary folder laid out as an installed Perseus driver: the fake driver library copied in
// as perseususb.dll beside the five FPGA image files (dummies), for loading through the
// program's own code path. The test keeps one load of its own, through which it scripts the
// driver and reads its calls; that load shares the driver's state with the program's.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dynlib.hpp"
#include "support/temp_dir.hpp"

namespace koral::test {

// The driver's exports, in the order in which the program looks them up.
extern const std::vector<std::string> FAKE_PERSEUS_ENTRY_POINTS;

class FakePerseus {
 public:
  // With missing_entry, the variant of the driver that lacks that one export.
  explicit FakePerseus(std::string_view missing_entry = {});

  const std::filesystem::path& folder() const { return dir_.path(); }
  std::filesystem::path dll() const { return dir_ / "perseususb.dll"; }

  // The results of the entry point's next calls; the last one repeats. Unscripted, Open and
  // StartAsyncInput succeed (1) and the others give 0.
  void script(const std::string& entry, const std::vector<int32_t>& results) const;

  // Every call of the driver so far, one line each, as the driver received it.
  std::vector<std::string> calls() const;

  // Whether the program has freed the driver: drops the test's own load and loads the file
  // again, which gives a fresh driver only when no other load was left. The calls start
  // afresh either way.
  bool freed_by_program();

 private:
  void attach();

  TempDir dir_;
  DynamicLibrary library_;
};

}  // namespace koral::test
