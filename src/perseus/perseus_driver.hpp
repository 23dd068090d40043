// The Perseus receiver: how its maker's driver library is called. These are the program's own
// declarations of the nine entry points, of what each is given and of what each gives back.
#pragma once

#include <array>
#include <cstdint>

namespace koral::perseus_driver {

// Called by the driver on its own thread with one buffer of the size given to StartAsyncInput,
// and the context given there; the driver is always answered with 1.
using DataCallback = int32_t (*)(void* buffer, void* context);

// Only the low byte of the two boolean results is meaningful.
using OpenFn = uint8_t (*)();
using CloseFn = int32_t (*)();
using FirmwareDownloadFn = int32_t (*)(int32_t firmware);
using FpgaConfigFn = int32_t (*)(const char* image_path, const void* descriptor);
using SioFn = int32_t (*)(const void* command, int32_t length);
using SetAttenuatorFn = int32_t (*)(int32_t step);
using SetPreselectorFn = int32_t (*)(int32_t filter);
using StartAsyncInputFn = uint8_t (*)(uint32_t buffer_bytes, DataCallback callback, void* context);
using StopAsyncInputFn = int32_t (*)();

// The exports, in the order in which they are looked up.
inline constexpr std::array<const char*, 9> ENTRY_POINT_NAMES = {
    "Open",          "Close",          "FirmwareDownload", "FpgaConfig",     "Sio",
    "SetAttenuator", "SetPreselector", "StartAsyncInput",  "StopAsyncInput",
};

}  // namespace koral::perseus_driver
