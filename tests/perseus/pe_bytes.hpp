// Synthetic headers of Windows images and ELF files, for the library checks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace koral::test {

inline void put_le(std::string& bytes, std::size_t at, uint64_t value, int count) {
  for (int i = 0; i < count; ++i) bytes[at + i] = static_cast<char>(value >> (8 * i));
}

// A file of `length` bytes: "MZ", the header offset at 60 and, where it fits, the signature
// and the machine at that offset.
inline std::string pe_file(uint32_t header_at, uint16_t machine, std::size_t length,
                           std::string_view signature = std::string_view("PE\0\0", 4)) {
  std::string bytes(length, '\0');
  if (length >= 2) bytes.replace(0, 2, "MZ");
  if (length >= 64) put_le(bytes, 60, header_at, 4);
  if (static_cast<uint64_t>(header_at) + 6 <= length) {
    bytes.replace(header_at, 4, signature);
    put_le(bytes, header_at + 4, machine, 2);
  }
  return bytes;
}

// A 64-bit x86-64 Windows library.
inline std::string pe_x86_64() { return pe_file(128, 0x8664, 512); }

// A 64-byte ELF header.
inline std::string elf_file(uint8_t elf_class, uint8_t data, uint16_t type, uint16_t machine) {
  std::string bytes(64, '\0');
  bytes.replace(0, 4,
                "\x7f"
                "ELF");
  bytes[4] = static_cast<char>(elf_class);
  bytes[5] = static_cast<char>(data);
  bytes[6] = 1;
  put_le(bytes, 16, type, 2);
  put_le(bytes, 18, machine, 2);
  return bytes;
}

}  // namespace koral::test
