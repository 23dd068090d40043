/*
 * Finds a driver library that a 64-bit program can load, judging files by their headers without
 * loading them. find_perseus_dll supplies the real folders to find_perseus_dll_in, which builds a
 * list of candidates and returns the first that exists and passes is_64bit_dll. Paths that fail
 * are passed over without an error.
 */
#include <array>
#include <cstdint>
#include <fstream>
#include <system_error>

#include "perseus/perseus.hpp"
#include "platform/program_path.hpp"

namespace koral {

namespace {

constexpr const char* DLL_NAME = "perseususb.dll";
// SDR Console V3 installs the driver in its own folder.
constexpr const char* SDR_CONSOLE_FOLDER = "SDR-RADIO.com (V3)";

// Low byte first: the bytes 64 86 in hex give 0x8664.
uint32_t le16(const uint8_t* p) { return static_cast<uint32_t>(p[0] | p[1] << 8); }

uint32_t le32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
         static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

bool is_elf_x86_64_shared_object(const uint8_t* head, std::streamsize length) {
  constexpr uint8_t ELF_CLASS_64 = 2, ELF_LITTLE_ENDIAN = 1;
  constexpr uint32_t ELF_SHARED_OBJECT = 3, ELF_MACHINE_X86_64 = 62;
  return length >= 20 && head[0] == 0x7f && head[1] == 'E' && head[2] == 'L' && head[3] == 'F' &&
         head[4] == ELF_CLASS_64 && head[5] == ELF_LITTLE_ENDIAN &&
         le16(head + 16) == ELF_SHARED_OBJECT && le16(head + 18) == ELF_MACHINE_X86_64;
}

}  // namespace

// ELF is accepted only where it is the native format; a PE file can pass on either kind of system.
// A file that cannot be read or is too short gives false.
bool is_64bit_dll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::array<uint8_t, 64> head{};
  in.read(reinterpret_cast<char*>(head.data()), head.size());
  const std::streamsize got = in.gcount();
  if (native_library_format == LibraryFormat::elf &&
      is_elf_x86_64_shared_object(head.data(), got)) {
    return true;
  }
  if (got < 64 || head[0] != 'M' || head[1] != 'Z') return false;

  in.clear();
  in.seekg(0, std::ios::end);
  const std::streamoff end = in.tellg();
  if (end < 0) return false;
  const auto length = static_cast<uint64_t>(end);
  // In 64 bits, so that an offset near 2^32 cannot wrap past the test.
  const uint64_t pe_offset = le32(head.data() + 60);
  // Six bytes are needed, four of signature and two of machine type. In a 300-byte file an offset
  // of 294 passes and 295 does not.
  if (pe_offset + 6 > length) return false;

  std::array<uint8_t, 6> pe{};
  in.seekg(static_cast<std::streamoff>(pe_offset));
  in.read(reinterpret_cast<char*>(pe.data()), pe.size());
  if (in.gcount() != static_cast<std::streamsize>(pe.size())) return false;
  constexpr uint32_t MACHINE_X86_64 = 0x8664;
  return pe[0] == 'P' && pe[1] == 'E' && pe[2] == 0 && pe[3] == 0 &&
         le16(pe.data() + 4) == MACHINE_X86_64;
}

// The program's own folder comes first and so wins over installed copies. A 32-bit copy early in
// the list does not hide a 64-bit one further on.
std::optional<std::filesystem::path> find_perseus_dll_in(
    const std::optional<std::filesystem::path>& program_folder,
    const std::vector<std::filesystem::path>& program_files) {
  std::vector<std::filesystem::path> candidates;
  if (program_folder) candidates.push_back(*program_folder / DLL_NAME);
  for (const auto& folder : program_files) {
    candidates.push_back(folder / SDR_CONSOLE_FOLDER / DLL_NAME);
    candidates.push_back(folder / "Microtelecom" / "Perseus" / DLL_NAME);
    candidates.push_back(folder / "Perseus" / DLL_NAME);
  }
  for (const auto& candidate : candidates) {
    std::error_code ec;
    if (std::filesystem::exists(candidate, ec) && is_64bit_dll(candidate)) return candidate;
  }
  return std::nullopt;
}

std::optional<std::filesystem::path> find_perseus_dll() {
  return find_perseus_dll_in(program_folder(), program_files_folders());
}

}  // namespace koral
