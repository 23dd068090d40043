// The Perseus receiver's FPGA images as the fake driver's tests start them.
#pragma once

#include <array>
#include <cstdint>

#include "perseus/perseus.hpp"

namespace koral::test {

// The FPGA images with descriptors of the tests' own, one made-up set of bytes per image, for
// the fake driver only: the program's table has none yet.
inline constexpr std::array<FpgaImage, 5> FAKE_FPGA_IMAGES = {{
    {"perseus48k24v31", 48000, 6144, std::array<uint8_t, 6>{0x48, 0x01, 0x02, 0x03, 0x04, 0x05}},
    {"perseus96k24v31", 96000, 12288, std::array<uint8_t, 6>{0x96, 0x11, 0x12, 0x13, 0x14, 0x15}},
    {"perseus192k24v31", 192000, 24576, std::array<uint8_t, 6>{0x19, 0x21, 0x22, 0x23, 0x24, 0x25}},
    {"perseus125k24v21", 125000, 12288, std::array<uint8_t, 6>{0x12, 0x31, 0x32, 0x33, 0x34, 0x35}},
    {"perseus250k24v21", 250000, 24576, std::array<uint8_t, 6>{0x25, 0x41, 0x42, 0x43, 0x44, 0x45}},
}};

}  // namespace koral::test
