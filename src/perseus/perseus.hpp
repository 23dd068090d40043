// The Perseus receiver on USB: finding and loading its maker's driver library, bringing the
// receiver up (firmware, FPGA image, attenuator, preselector, tuning), turning every driver
// buffer into one IqBlock, retuning, and shutting everything down in order.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "perseus/perseus_driver.hpp"
#include "platform/dynlib.hpp"
#include "platform/iq_block.hpp"
#include "platform/result.hpp"
#include "platform/shared.hpp"

namespace koral {

struct FpgaImage {
  std::string_view name;  // the file is name + ".sbs", beside the driver library
  uint32_t sample_rate;   // Hz
  uint32_t block_bytes;   // driver buffer size, a whole number of 6-byte frames
  // Handed to FpgaConfig unread: the bytes belong to the maker's image file of that name, and
  // the program gives them no meaning.
  std::array<uint8_t, 6> descriptor;
};

inline constexpr std::array<FpgaImage, 5> FPGA_IMAGES = {{
    {"perseus48k24v31", 48000, 6144, {0xE4, 0x37, 0x73, 0x7B, 0x9A, 0x6A}},
    {"perseus96k24v31", 96000, 12288, {0x39, 0x18, 0x79, 0xF5, 0x90, 0x8C}},
    {"perseus192k24v31", 192000, 24576, {0x7B, 0x39, 0x26, 0x75, 0x9F, 0x7B}},
    {"perseus125k24v21", 125000, 12288, {0x45, 0x7C, 0xD4, 0x3A, 0x0E, 0xD4}},
    {"perseus250k24v21", 250000, 24576, {0xCF, 0x4B, 0x9F, 0x02, 0xB2, 0x1E}},
}};

// The image for a sample rate, or null when the receiver has none for it.
const FpgaImage* fpga_image_for_rate(uint32_t sample_rate);

// The receiver's preselector filters 0..9, bounds included; filter 10 is the wide band.
struct PreselectorFilter {
  double lowest_hz;
  double highest_hz;
};

inline constexpr std::array<PreselectorFilter, 10> PRESELECTOR_FILTERS = {{
    {0.0, 1.7e6},
    {1.6e6, 2.1e6},
    {2.1e6, 3.0e6},
    {3.0e6, 4.2e6},
    {4.2e6, 6.0e6},
    {6.0e6, 8.4e6},
    {8.4e6, 12.0e6},
    {12.0e6, 17.0e6},
    {17.0e6, 24.0e6},
    {24.0e6, 32.0e6},
}};
inline constexpr int32_t WIDE_BAND_FILTER = 10;
inline constexpr int32_t AUTOMATIC_PRESELECTOR = -1;

// The filter index for a preselector setting: a fixed one clamped to 0..10, or for
// AUTOMATIC_PRESELECTOR the narrowest filter that fits the received band.
int32_t choose_preselector(int32_t preselector, uint32_t sample_rate, double center_hz);

// Bits of the control byte of a SioCommand.
inline constexpr uint8_t SIO_STREAMING = 1;
inline constexpr uint8_t SIO_DITHER = 2;
inline constexpr uint8_t SIO_PREAMP = 4;

// Byte 0 the control byte, bytes 1-4 the NCO word, little-endian.
using SioCommand = std::array<uint8_t, 5>;

// The low 32 bits of trunc(center_hz / 1000 / 80000 * 2^32), saturated to 64 bits first.
uint32_t nco_word(double center_hz);
SioCommand sio_command(uint8_t control, double center_hz);

// Given to the driver with StartAsyncInput and handed back to every callback.
struct PerseusStreamContext {
  IqSender iq;
  uint64_t block_bytes = 0;
  // Bytes of an incomplete frame, kept for the next buffer.
  Shared<std::vector<uint8_t>> leftover;
  bool iq_swap = false;
};

// Turns one driver buffer of block_bytes bytes into one IqBlock and sends it; always 1.
int32_t perseus_data_callback(void* buffer, void* context) noexcept;

struct PerseusEntryPoints {
  perseus_driver::OpenFn open = nullptr;
  perseus_driver::CloseFn close = nullptr;
  perseus_driver::FirmwareDownloadFn firmware_download = nullptr;
  perseus_driver::FpgaConfigFn fpga_config = nullptr;
  perseus_driver::SioFn sio = nullptr;
  perseus_driver::SetAttenuatorFn set_attenuator = nullptr;
  perseus_driver::SetPreselectorFn set_preselector = nullptr;
  perseus_driver::StartAsyncInputFn start_async_input = nullptr;
  perseus_driver::StopAsyncInputFn stop_async_input = nullptr;
};

// The loaded driver and the receiver behind it. Dropping it closes it (close_perseus).
struct PerseusDevice {
  PerseusDevice(DynamicLibrary library_, const PerseusEntryPoints& entry_, uint32_t sample_rate_,
                double center_hz_, int32_t preselector_);
  PerseusDevice(PerseusDevice&& other) noexcept;
  PerseusDevice& operator=(PerseusDevice&& other) noexcept;
  PerseusDevice(const PerseusDevice&) = delete;
  PerseusDevice& operator=(const PerseusDevice&) = delete;
  ~PerseusDevice();

  DynamicLibrary library;  // freed last
  // Present from just before streaming starts until the device is closed; on the heap, since
  // the driver keeps its address.
  std::unique_ptr<PerseusStreamContext> context;
  double center_hz;
  PerseusEntryPoints entry;
  uint32_t sample_rate;
  int32_t preselector;  // AUTOMATIC_PRESELECTOR or a filter index
  uint8_t control = 0;
  bool streaming = false;
};

// Chooses the filter for the device's rate and centre and sets it.
void select_preselector(PerseusDevice& device);

// Tunes to hz clamped to half the sample rate .. 40 MHz; gives the frequency set.
double retune_perseus(PerseusDevice& device, double hz);

// Stops the streaming, closes the receiver, releases the context and frees the library, in
// that order. Does nothing on a device already closed.
void close_perseus(PerseusDevice& device);

struct PerseusStart {
  PerseusDevice device;
  IqReceiver iq;
  uint32_t sample_rate;
  double center_hz;
  std::string description;
};

// Brings the receiver up and starts streaming, or gives one message; whatever was loaded or
// opened on the way is closed and freed before a failure is returned. An empty (or all
// white-space) perseus_dll searches for the library.
Result<PerseusStart> open_perseus(std::string_view perseus_dll, uint32_t sample_rate, double lo_hz,
                                  uint32_t atten_db, int32_t presel, bool iq_swap, bool preamp,
                                  bool dither);

// The first usable perseususb.dll: beside the program, then in the usual install folders.
std::optional<std::filesystem::path> find_perseus_dll();

// The same search over the given folders, the program's own first.
std::optional<std::filesystem::path> find_perseus_dll_in(
    const std::optional<std::filesystem::path>& program_folder,
    const std::vector<std::filesystem::path>& program_files);

// Whether the file is a 64-bit x86-64 library: a Windows image, or on a platform whose loader
// takes ELF files, an ELF shared object. Reads only the headers.
bool is_64bit_dll(const std::filesystem::path& path);

}  // namespace koral
