/*
 * Takes a Perseus receiver from a DLL path to a running I/Q stream, retunes it and shuts it down.
 * open_perseus checks the files, the rate and the exports before it touches the hardware, then
 * goes through open, firmware, FPGA, attenuator, filter, tuning and stream start in that order.
 * PerseusDevice carries the library, the entry points, the frequency and the control byte; a
 * loaded library is the sign that there is something to close. Control bits and frequency travel
 * in one command, so a change of either sends both.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <string>
#include <system_error>
#include <thread>
#include <utility>

#include "perseus/perseus.hpp"
#include "platform/path_text.hpp"
#include "platform/saturate.hpp"

namespace koral {

namespace {

constexpr double MAX_CENTER_HZ = 40000000.0;
// Slept before each firmware attempt and once more before closing, so an open that fails at this
// step takes at least 3 × 100 + 100 = 400 ms.
constexpr auto FIRMWARE_WAIT = std::chrono::milliseconds(100);
constexpr int FIRMWARE_ATTEMPTS = 3;

// The result points into the caller's text and must not outlive it. Text of blanks alone gives an
// empty view.
std::string_view trim(std::string_view text) {
  constexpr std::string_view space = " \t\n\r\f\v";
  const auto first = text.find_first_not_of(space);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

// Sends what the device object holds, so callers change control or center_hz first. The library
// must be loaded; that is not checked here.
void send_tuning(const PerseusDevice& device) {
  const SioCommand command = sio_command(device.control, device.center_hz);
  device.entry.sio(command.data(), static_cast<int32_t>(command.size()));
}

// Looks up the exports in the order of the driver's table; gives the name of the first one
// that is missing.
std::optional<std::string> look_up_entry_points(const DynamicLibrary& library,
                                                PerseusEntryPoints& entry) {
  using namespace perseus_driver;
  std::optional<std::string> missing;
  // After the first missing export the remaining calls do nothing. The index must match the
  // pointer's type: a swapped one would compile and call the wrong function.
  auto find = [&]<class Fn>(Fn& out, std::size_t index) {
    if (missing) return;
    out = library.function_as<Fn>(ENTRY_POINT_NAMES[index]);
    if (out == nullptr) missing = ENTRY_POINT_NAMES[index];
  };
  find(entry.open, 0);
  find(entry.close, 1);
  find(entry.firmware_download, 2);
  find(entry.fpga_config, 3);
  find(entry.sio, 4);
  find(entry.set_attenuator, 5);
  find(entry.set_preselector, 6);
  find(entry.start_async_input, 7);
  find(entry.stop_async_input, 8);
  return missing;
}

Failure closed_with(PerseusDevice& device, std::string message) {
  close_perseus(device);
  return Failure{std::move(message)};
}

std::string fpga_failure(int32_t result, std::string_view image_name) {
  switch (result) {
    case 1:
      return "File FPGA " + std::string(image_name) + ".sbs non trovato";
    case 2:
      return "Errore USB durante la configurazione dell'FPGA del Perseus";
    case 3:
      return "Il firmware del Perseus non è stato caricato";
    default:
      return "Configurazione FPGA del Perseus non riuscita (codice " + std::to_string(result) + ")";
  }
}

}  // namespace

// Exact matches only, no nearest rate; null when the table has none.
const FpgaImage* fpga_image_for_rate(uint32_t sample_rate) {
  for (const auto& image : FPGA_IMAGES) {
    if (image.sample_rate == sample_rate) return &image;
  }
  return nullptr;
}

// An explicit choice is only clamped to the filter range. The automatic one looks for a filter
// that passes the whole received band, then for one that holds at least the centre, then takes the
// wide band. A NaN centre fails every comparison and ends at the wide band too.
int32_t choose_preselector(int32_t preselector, uint32_t sample_rate, double center_hz) {
  if (preselector != AUTOMATIC_PRESELECTOR) return std::clamp(preselector, 0, WIDE_BAND_FILTER);
  const double half = sample_rate * 0.5;
  // The band is cut at 0 Hz: 2 MHz of width centred on 0.5 MHz counts as 0 to 1.5 MHz.
  const double lo = std::max(center_hz - half, 0.0);
  const double hi = center_hz + half;
  const auto& filters = PRESELECTOR_FILTERS;
  // Where filters overlap, the higher index wins. Filter 0 comes last and is tested by its upper
  // edge alone.
  for (int32_t i = 9; i >= 1; --i) {
    if (lo >= filters[i].lowest_hz && hi <= filters[i].highest_hz) return i;
  }
  if (hi <= filters[0].highest_hz) return 0;
  // No filter passes the whole band, so the one chosen here cuts off part of its edges.
  for (int32_t i = 9; i >= 1; --i) {
    if (center_hz >= filters[i].lowest_hz && center_hz <= filters[i].highest_hz) return i;
  }
  if (center_hz >= 0.0 && center_hz <= filters[0].highest_hz) return 0;
  return WIDE_BAND_FILTER;
}

// The frequency as a fraction of 80 MHz, scaled to 32 bits and truncated: 10 MHz is 0.125, which
// gives 0x20000000.
uint32_t nco_word(double center_hz) {
  const int64_t word = saturate_trunc<int64_t>(center_hz / 1000.0 / 80000.0 * 4294967296.0);
  return static_cast<uint32_t>(static_cast<uint64_t>(word));
}

// The word goes out low byte first. 7.1 MHz gives 0x16B851EB, so the bytes after control are EB 51
// B8 16.
SioCommand sio_command(uint8_t control, double center_hz) {
  const uint32_t word = nco_word(center_hz);
  return {control, static_cast<uint8_t>(word), static_cast<uint8_t>(word >> 8),
          static_cast<uint8_t>(word >> 16), static_cast<uint8_t>(word >> 24)};
}

PerseusDevice::PerseusDevice(DynamicLibrary library_, const PerseusEntryPoints& entry_,
                             uint32_t sample_rate_, double center_hz_, int32_t preselector_)
    : library(std::move(library_)),
      center_hz(center_hz_),
      entry(entry_),
      sample_rate(sample_rate_),
      preselector(preselector_) {}

// The driver holds the raw address of the context; moving the pointer leaves the context itself
// where it is, so a running stream survives the move. The source's destructor relies on its
// moved-from library no longer counting as loaded.
PerseusDevice::PerseusDevice(PerseusDevice&& other) noexcept
    : library(std::move(other.library)),
      context(std::move(other.context)),
      center_hz(other.center_hz),
      entry(other.entry),
      sample_rate(other.sample_rate),
      preselector(other.preselector),
      control(other.control),
      streaming(std::exchange(other.streaming, false)) {}

PerseusDevice& PerseusDevice::operator=(PerseusDevice&& other) noexcept {
  if (this != &other) {
    // The receiver held until now must be shut down while its own library and context are still in
    // place.
    close_perseus(*this);
    library = std::move(other.library);
    context = std::move(other.context);
    center_hz = other.center_hz;
    entry = other.entry;
    sample_rate = other.sample_rate;
    preselector = other.preselector;
    control = other.control;
    streaming = std::exchange(other.streaming, false);
  }
  return *this;
}

PerseusDevice::~PerseusDevice() { close_perseus(*this); }

// The automatic choice depends on center_hz, so this has to follow any change of it.
void select_preselector(PerseusDevice& device) {
  if (!device.library.loaded()) return;
  device.entry.set_preselector(
      choose_preselector(device.preselector, device.sample_rate, device.center_hz));
}

// The lower bound of half the rate keeps the band above 0 Hz: at 2,000,000 Hz a request for 300
// kHz tunes to 1 MHz. Returns the frequency really used, which is stored even with no library
// loaded.
double retune_perseus(PerseusDevice& device, double hz) {
  // fmax and fmin pass over a NaN, so that it tunes to the lower bound.
  const double f = std::fmin(std::fmax(hz, device.sample_rate / 2.0), MAX_CENTER_HZ);
  device.center_hz = f;
  if (device.library.loaded()) {
    send_tuning(device);
    select_preselector(device);
  }
  return f;
}

// A second call does nothing. The library goes last, because the entry points lie inside it.
void close_perseus(PerseusDevice& device) {
  if (!device.library.loaded()) return;
  if (device.streaming) {
    // Clears only the streaming bit; dither and preamp stay as they were.
    device.control &= static_cast<uint8_t>(~SIO_STREAMING);
    send_tuning(device);
    device.entry.stop_async_input();
    device.streaming = false;
  }
  device.entry.close();
  // Only now that the driver has stopped calling back may the context go.
  device.context.reset();
  device.library.reset();
}

Result<PerseusStart> open_perseus(std::string_view perseus_dll, uint32_t sample_rate, double lo_hz,
                                  uint32_t atten_db, int32_t presel, bool iq_swap, bool preamp,
                                  bool dither) {
  std::filesystem::path dll;
  if (const std::string_view given = trim(perseus_dll); !given.empty()) {
    // A relative path is made absolute here, so that the file checked below is the one loaded
    // and not one that the loader's search finds elsewhere.
    auto given_path = utf8_to_path(given);
    if (!given_path) return Failure{"File non trovato: " + std::string(given)};
    dll = std::move(*given_path);
    std::error_code ec;
    if (auto absolute = std::filesystem::absolute(dll, ec); !ec) dll = std::move(absolute);
  } else if (auto found = find_perseus_dll()) {
    dll = std::move(*found);
  } else {
    return Failure{
        "Libreria perseususb.dll (64 bit) non trovata: installa SDR Console V3 o indica il file "
        "nelle impostazioni"};
  }

  std::error_code ec;
  if (!std::filesystem::exists(dll, ec)) return Failure{"File non trovato: " + path_to_utf8(dll)};
  if (!is_64bit_dll(dll)) {
    return Failure{
        "La perseususb.dll indicata è a 32 bit: serve quella a 64 bit (per esempio quella di SDR "
        "Console V3)"};
  }
  const FpgaImage* image = fpga_image_for_rate(sample_rate);
  if (image == nullptr) {
    return Failure{"Frequenza di campionamento non disponibile per il Perseus: " +
                   std::to_string(sample_rate) + " Hz"};
  }
  const std::string image_file = std::string(image->name) + ".sbs";
  // The FPGA image is looked for in the DLL's own folder. The path is copied first because
  // replace_filename changes it in place.
  const std::filesystem::path image_path = std::filesystem::path(dll).replace_filename(image_file);
  if (!std::filesystem::exists(image_path, ec)) {
    return Failure{"Manca il file " + image_file + " accanto a perseususb.dll"};
  }

  auto loaded = DynamicLibrary::load(dll);
  if (!loaded) return Failure{"Impossibile caricare perseususb.dll"};
  PerseusEntryPoints entry;
  if (auto missing = look_up_entry_points(loaded.value(), entry)) {
    return Failure{"perseususb.dll non ha la funzione " + *missing};
  }

  // From here the device owns the library, and each failure below goes through closed_with.
  PerseusDevice device(std::move(loaded).value(), entry, image->sample_rate, lo_hz, presel);
  if (device.entry.open() == 0) {
    return closed_with(
        device,
        "Perseus non trovato: controlla il cavo USB e chiudi gli altri programmi che "
        "lo usano (SDR Console, Perseus software)");
  }

  int32_t firmware = 0;
  for (int attempt = 0; attempt < FIRMWARE_ATTEMPTS; ++attempt) {
    std::this_thread::sleep_for(FIRMWARE_WAIT);
    firmware = device.entry.firmware_download(0);
    if (firmware == 0) break;
  }
  if (firmware != 0) {
    std::this_thread::sleep_for(FIRMWARE_WAIT);
    return closed_with(device, "Impossibile caricare il firmware nel Perseus (codice " +
                                   std::to_string(firmware) + ")");
  }

  std::array<uint8_t, 8> descriptor{};
  std::copy(image->descriptor.begin(), image->descriptor.end(), descriptor.begin());
  const std::string image_text = path_to_utf8(image_path);
  if (const int32_t fpga = device.entry.fpga_config(image_text.c_str(), descriptor.data());
      fpga != 0) {
    return closed_with(device, fpga_failure(fpga, image->name));
  }

  // Steps of 10 dB, rounded down and limited to 3: 9 gives 0, 25 gives 2, 30 and above give 3.
  device.entry.set_attenuator(static_cast<int32_t>(std::min<uint32_t>(atten_db / 10, 3)));
  // The streaming bit stays clear until the driver has accepted the input request.
  device.control = static_cast<uint8_t>((dither ? SIO_DITHER : 0) | (preamp ? SIO_PREAMP : 0));
  select_preselector(device);
  send_tuning(device);

  auto [sender, receiver] = make_channel<IqBlock>();
  // The context must exist before the start call, since the callback may run as soon as that is
  // made.
  device.context = std::make_unique<PerseusStreamContext>(PerseusStreamContext{
      std::move(sender), image->block_bytes, Shared<std::vector<uint8_t>>(), iq_swap});
  if (device.entry.start_async_input(image->block_bytes, &perseus_data_callback,
                                     device.context.get()) == 0) {
    return closed_with(device, "Il Perseus non ha avviato la trasmissione dei dati");
  }
  // Set only after a successful start, so that close_perseus never stops a stream that did not
  // begin.
  device.streaming = true;
  device.control |= SIO_STREAMING;
  send_tuning(device);

  const uint32_t rate = image->sample_rate;
  return PerseusStart{std::move(device), std::move(receiver), rate, lo_hz,
                      "Perseus – " + std::to_string(rate / 1000) + " kHz"};
}

}  // namespace koral
