# Cross-compiling for 64-bit Windows with Debian's mingw-w64 (the posix thread model, which
# std::thread needs). KORAL_WINDOWS_DEPS names the folder that scripts/build-windows.sh
# cross-builds the dependencies into; libraries, headers, CMake packages and pkg-config files
# are looked for there and in the cross compiler's own folder only.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(KORAL_WINDOWS_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${KORAL_WINDOWS_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${KORAL_WINDOWS_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${KORAL_WINDOWS_TRIPLET}-windres)
set(CMAKE_AR ${KORAL_WINDOWS_TRIPLET}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${KORAL_WINDOWS_TRIPLET}-gcc-ranlib-posix CACHE FILEPATH "")

if(NOT KORAL_WINDOWS_DEPS AND DEFINED ENV{KORAL_WINDOWS_DEPS})
  set(KORAL_WINDOWS_DEPS $ENV{KORAL_WINDOWS_DEPS})
endif()
# The checks CMake compiles for itself read this file again and need the same folder.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES KORAL_WINDOWS_DEPS)

set(CMAKE_FIND_ROOT_PATH /usr/${KORAL_WINDOWS_TRIPLET} ${KORAL_WINDOWS_DEPS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
if(KORAL_WINDOWS_DEPS)
  set(ENV{PKG_CONFIG_LIBDIR} ${KORAL_WINDOWS_DEPS}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
  # The folder's headers are found as the system's own are on Linux ("rtaudio/RtAudio.h").
  set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES ${KORAL_WINDOWS_DEPS}/include)
  set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${KORAL_WINDOWS_DEPS}/include)
endif()

# GCC cannot keep the Windows stack aligned to 32 bytes, so the assembler turns the aligned AVX
# moves of spilled registers into unaligned ones, which are as fast on aligned data.
set(CMAKE_C_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
set(CMAKE_CXX_FLAGS_INIT "-Wa,-muse-unaligned-vector-move")
# Every program and library carries its C and C++ runtimes, so it needs only the system's DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
