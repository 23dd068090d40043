/*
 * Sets up a driver folder and controls the fake driver in it through exports looked up by name.
 * The constructor copies the library and writes the images, then attach() loads and tags that
 * copy. Scripting and reading the log go through this load, and freed_by_program() later relies on
 * the tag. Failures are recorded as test failures instead of being thrown.
 */
#include "support/fake_perseus/fake_perseus.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <system_error>

#include "support/fake_perseus/fake_driver_exports.hpp"

namespace koral::test {

const std::vector<std::string> FAKE_PERSEUS_ENTRY_POINTS = {
    "Open",          "Close",          "FirmwareDownload", "FpgaConfig",     "Sio",
    "SetAttenuator", "SetPreselector", "StartAsyncInput",  "StopAsyncInput",
};

namespace {

// The images that come with the driver; their content does not matter to the fake.
constexpr const char* IMAGE_FILES[] = {"perseus48k24v31.sbs", "perseus96k24v31.sbs",
                                       "perseus192k24v31.sbs", "perseus125k24v21.sbs",
                                       "perseus250k24v21.sbs"};

// For "Open" the file name is fake_perseus_no_Open plus the platform's suffix.
std::filesystem::path built_driver(std::string_view missing_entry) {
  std::string name = "fake_perseus";
  if (!missing_entry.empty()) name += "_no_" + std::string(missing_entry);
  return std::filesystem::path(KORAL_FAKE_PERSEUS_DIR) / (name + KORAL_SHARED_LIBRARY_SUFFIX);
}

// Null when the export is missing, so callers test the pointer before calling.
template <class Fn>
Fn driver_export(const DynamicLibrary& library, const char* name) {
  Fn fn = library.function_as<Fn>(name);
  if (fn == nullptr) ADD_FAILURE() << "the fake driver does not export " << name;
  return fn;
}

}  // namespace

FakePerseus::FakePerseus(std::string_view missing_entry) {
  std::error_code ec;
  std::filesystem::copy_file(built_driver(missing_entry), dll(), ec);
  if (ec) ADD_FAILURE() << "cannot copy the fake driver: " << ec.message();
  for (const char* image : IMAGE_FILES) dir_.write(image, "fake FPGA image");
  attach();
}

void FakePerseus::attach() {
  auto loaded = DynamicLibrary::load(dll());
  if (!loaded) {
    ADD_FAILURE() << loaded.error();
    return;
  }
  library_ = std::move(loaded).value();
  if (auto tag = driver_export<fake_driver::TagFn>(library_, "fake_perseus_tag")) tag();
}

void FakePerseus::script(const std::string& entry, const std::vector<int32_t>& results) const {
  if (auto fn = driver_export<fake_driver::ScriptFn>(library_, "fake_perseus_script")) {
    fn(entry.c_str(), results.data(), static_cast<int32_t>(results.size()));
  }
}

std::vector<std::string> FakePerseus::calls() const {
  std::vector<std::string> lines;
  auto fn = driver_export<fake_driver::CallsFn>(library_, "fake_perseus_calls");
  if (fn == nullptr) return lines;
  std::istringstream text(fn());
  // getline drops the newlines, and the one ending the log adds no empty line.
  for (std::string line; std::getline(text, line);) lines.push_back(line);
  return lines;
}

bool FakePerseus::freed_by_program() {
  // Must come before the new load, or the test's own reference would keep the old copy in memory.
  library_.reset();
  auto loaded = DynamicLibrary::load(dll());
  if (!loaded) {
    ADD_FAILURE() << loaded.error();
    return false;
  }
  library_ = std::move(loaded).value();
  auto tag = driver_export<fake_driver::TagFn>(library_, "fake_perseus_tag");
  // A copy still held elsewhere kept its tag and answers 1; a fresh one answers 0 and is tagged by
  // this same call, ready for another check.
  return tag != nullptr && tag() == 0;
}

}  // namespace koral::test
