// Any file named as perseususb.dll: the header check reads it and answers, whatever it holds
// and however short or long it is, without reading past what is there.
#include <cstddef>
#include <cstdint>

#include "perseus/perseus.hpp"
#include "support/input_file.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const koral::fuzz::InputFile file(".dll");
  const bool is_64bit = koral::is_64bit_dll(file.write(data, size));
  // Whatever is taken starts as a Windows image or an ELF file.
  if (is_64bit && (size < 20 || !((data[0] == 'M' && data[1] == 'Z') ||
                                  (data[0] == 0x7f && data[1] == 'E' && data[2] == 'L')))) {
    __builtin_trap();
  }
  return 0;
}
