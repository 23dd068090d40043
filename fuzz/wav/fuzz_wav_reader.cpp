// Any file given to the player: open it, read every frame in blocks of varying length, seek
// about and read its metadata. Nothing may crash, hang or allocate beyond the file's size.
#include <cstddef>
#include <cstdint>

#include "support/input_file.hpp"
#include "wav/wav_info.hpp"
#include "wav/wav_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const koral::fuzz::InputFile file(".wav");
  koral::Result<koral::OpenedWav> opened =
      koral::open_wav(file.write(data, size), 7030000.0, size % 2 == 1);
  if (!opened) return 0;
  koral::OpenedWav& w = opened.value();
  for (const koral::InfoEntry& entry : w.info) (void)koral::qtr_numbers(entry.value);

  koral::WavReader& reader = w.reader;
  const std::uint64_t total = reader.total_frames;
  std::uint64_t n = 1 + size % 1500;
  bool swap = false;
  std::uint64_t got = 0;
  for (;;) {
    const koral::IqBlock block = koral::read_wav_frames(reader, n, swap);
    if (block.empty()) break;
    got += block.size();
    if (got > total || reader.position > total) __builtin_trap();
    n = n * 7 % 1999 + 1;
    swap = !swap;
  }
  koral::seek_wav_frame(reader, total / 2);
  (void)koral::read_wav_frames(reader, 960, false);
  koral::seek_wav_frame(reader, total + 5);
  if (!koral::read_wav_frames(reader, 960, false).empty()) __builtin_trap();
  return 0;
}
