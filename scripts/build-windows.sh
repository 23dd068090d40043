#!/usr/bin/env bash
# Builds the Windows program on this Debian machine and lays it out in dist/windows/KORALDEMIN/:
# installs what is missing, fetches the Debian sources of the dependencies (the same versions as
# the Linux build), cross-builds them once into a cache folder outside the checkout, builds the
# program linked statically and copies it with its fonts and its manual.
#
#   scripts/build-windows.sh           the folder only
#   scripts/build-windows.sh --test    also the tests under Wine (build-windows/), and the real
#                                      program under Wine on an X server of the tests' own
#
# KORAL_WINDOWS_CACHE chooses the cache folder (default ~/.cache/koraldemin-windows) and
# KORAL_BUILD_JOBS the number of parallel jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
script="$root/scripts/build-windows.sh"
run_tests=0
for arg in "$@"; do
  case "$arg" in
    --test) run_tests=1 ;;
    *) echo "build-windows.sh: unknown argument $arg" >&2; exit 2 ;;
  esac
done
jobs=${KORAL_BUILD_JOBS:-$(nproc)}
triplet=x86_64-w64-mingw32
started=$(date +%s)
say() { echo "build-windows: $* ($(( $(date +%s) - started )) s)"; }
# Runs a command with its output in a log file, shown only when the command fails.
logged() {
  local log=$1
  shift
  if ! "$@" >>"$log" 2>&1; then
    tail -n 40 "$log"
    echo "build-windows: failed: $* (whole log: $log)" >&2
    return 1
  fi
}

# --- what the build and the Wine tests need -------------------------------------------------
# The Linux build's packages with the Windows build's: the Linux ones' versions are the versions
# built here.
windows_packages=(
  # the cross compiler with the posix thread model, and the tools that unpack Debian sources
  g++-mingw-w64-x86-64-posix dpkg-dev
  # Wine, and the 64-bit GStreamer plugins that its audio resampler object needs
  wine64 gstreamer1.0-plugins-base
)
scripts/install-deps.sh "${windows_packages[@]}"

# --- the dependencies' versions and the cache key -------------------------------------------
# source package = the Linux build's package that fixes its version
declare -A version_of=(
  [glfw3]=libglfw3-dev [imgui]=libimgui-dev [libstb]=libstb-dev [fftw3]=libfftw3-dev
  [rtaudio]=librtaudio-dev [icu]=libicu-dev [googletest]=libgtest-dev [benchmark]=libbenchmark-dev
  [nlohmann-json3]=nlohmann-json3-dev
)
sources=()
for source in $(printf '%s\n' "${!version_of[@]}" | sort); do
  version=$(dpkg-query -W -f='${source:Version}' "${version_of[$source]}")
  sources+=("$source=$version")
done
compiler_version=$($triplet-g++-posix -dumpfullversion)
headers_version=$(dpkg-query -W -f='${Version}' mingw-w64-x86-64-dev)
key=$( { printf '%s\n' "${sources[@]}" "$compiler_version" "$headers_version";
         cat "$script" cmake/windows-x86_64.toolchain.cmake scripts/windows/*.patch; } |
       sha256sum | cut -c1-16)
cache=${KORAL_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/koraldemin-windows}
deps="$cache/deps-$key"

# --- building the dependencies --------------------------------------------------------------
build_dependencies() {
  # Built in place (the libraries' own files name their folder); versions.txt, written last,
  # marks a finished build.
  local work="$cache/work-$key"
  local stage="$deps"
  rm -rf "$work" "$stage"
  mkdir -p "$work/src" "$stage"
  local toolchain=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/windows-x86_64.toolchain.cmake"
                   -DKORAL_WINDOWS_DEPS="$stage" -DCMAKE_INSTALL_PREFIX="$stage"
                   -DCMAKE_BUILD_TYPE=Release -G Ninja)
  local cc=$triplet-gcc-posix cxx=$triplet-g++-posix
  local flags="-O2 -Wa,-muse-unaligned-vector-move"

  # A source list of its own, in folders of its own: the system's apt set-up is never touched.
  local apt="$work/apt"
  mkdir -p "$apt/parts" "$apt/lists/partial" "$apt/cache/archives/partial"
  cat >"$apt/parts/debian-sources.sources" <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  local apt_options=(-o Dir::Etc::SourceList=/dev/null -o Dir::Etc::SourceParts="$apt/parts"
                     -o Dir::State::Lists="$apt/lists" -o Dir::Cache="$apt/cache"
                     -o APT::Sandbox::User=root)
  local log="$work/build.log"
  say "fetching ${sources[*]}"
  logged "$log" apt-get "${apt_options[@]}" update -q
  (cd "$work/src" && logged "$log" apt-get "${apt_options[@]}" source --download-only "${sources[@]}")
  for dsc in "$work"/src/*.dsc; do
    (cd "$work/src" && logged "$log" dpkg-source --no-check -x "$dsc")
  done
  src_of() { find "$work/src" -mindepth 1 -maxdepth 1 -type d -name "$1-*" | head -n 1; }
  cmake_build() {
    local name=$1 source=$2
    shift 2
    logged "$log" cmake -S "$source" -B "$work/$name" "${toolchain[@]}" "$@"
    logged "$log" cmake --build "$work/$name" -j "$jobs" --target install
  }

  say "GLFW"
  cmake_build glfw "$(src_of glfw3)" -DBUILD_SHARED_LIBS=OFF -DGLFW_BUILD_EXAMPLES=OFF \
    -DGLFW_BUILD_TESTS=OFF -DGLFW_BUILD_DOCS=OFF

  say "stb"
  # As Debian builds it (its Makefile), as a static library.
  (cd "$(src_of libstb)" && CFLAGS="$flags -fwrapv" logged "$log" make -j "$jobs" CC="$cc" \
     AR="$triplet-ar" MULTIARCH=none PREFIX="$stage" LIBDIR=lib install-static install-header)

  say "Dear ImGui"
  # As Debian builds it, against the external stb, with only the backends used here.
  (cd "$(src_of imgui)" && CPPFLAGS="-I$stage/include" CXXFLAGS="$flags" logged "$log" \
     make -j "$jobs" CXX="$cxx" AR="$triplet-ar" MULTIARCH=none PREFIX="$stage" LIBDIR=lib \
     LIBS= PKG_CONFIG=true VERSION=1.86 \
     SRCS="imgui.cpp imgui_demo.cpp imgui_draw.cpp imgui_tables.cpp imgui_widgets.cpp \
           misc/cpp/imgui_stdlib.cpp backends/imgui_impl_glfw.cpp backends/imgui_impl_opengl3.cpp" \
     install)

  say "FFTW (single precision), beside the others"
  # The longest of the builds, mostly its configure and its many small files, runs beside the
  # rest. Windows' malloc does not align to the 32 bytes of AVX: FFTW aligns its own blocks.
  mkdir -p "$work/fftw"
  (cd "$work/fftw" &&
   logged "$work/fftw.log" "$(src_of fftw3)/configure" --host=$triplet CC="$cc" \
     CFLAGS="-O3 ${flags#-O2 }" --prefix="$stage" --enable-static --disable-shared \
     --enable-float --enable-sse2 --enable-avx --enable-avx2 --with-our-malloc --disable-fortran \
     --disable-doc &&
   logged "$work/fftw.log" make -j "$jobs" && logged "$work/fftw.log" make install) &
  local fftw=$!

  say "RtAudio (WASAPI)"
  local rtaudio; rtaudio=$(src_of rtaudio)
  logged "$log" patch -d "$rtaudio" -p1 -i "$root/scripts/windows/rtaudio-wasapi.patch"
  cmake_build rtaudio "$rtaudio" -DBUILD_SHARED_LIBS=OFF -DRTAUDIO_API_WASAPI=ON \
    -DRTAUDIO_API_DS=OFF -DRTAUDIO_API_ASIO=OFF -DRTAUDIO_BUILD_TESTING=OFF

  say "ICU (common library)"
  # Cross-building needs a configured ICU for this machine. The program uses only the case
  # mapping, whose properties are compiled into the common library, so no data is packaged:
  # the stub data library stands in for the 30-MB one, and no tool of the native build runs.
  local icu; icu="$(src_of icu)/source"
  mkdir -p "$work/icu-native" "$work/icu/lib" "$work/icu/bin"
  (cd "$work/icu-native" &&
   logged "$log" "$icu/configure" --disable-tests --disable-samples --disable-extras \
     --disable-icuio --disable-layoutex &&
   logged "$log" make config/icucross.mk config/icucross.inc)
  (cd "$work/icu" &&
   logged "$log" "$icu/configure" --host=$triplet CC="$cc" CXX="$cxx" CFLAGS="$flags" \
     CXXFLAGS="$flags" --with-cross-build="$work/icu-native" --prefix="$stage" --enable-static \
     --disable-shared --disable-tools --disable-tests --disable-samples --disable-extras \
     --disable-icuio --disable-layoutex --with-data-packaging=archive &&
   logged "$log" make -j "$jobs" -C stubdata && logged "$log" make -j "$jobs" -C common &&
   logged "$log" make -C stubdata install && logged "$log" make -C common install)
  mkdir -p "$stage/lib/pkgconfig"
  cat >"$stage/lib/pkgconfig/icu-uc.pc" <<EOF
prefix=$stage
Name: icu-uc
Description: ICU common library, static, without data
Version: $(dpkg-query -W -f='${Version}' libicu-dev | cut -d- -f1)
Libs: -L\${prefix}/lib -lsicuuc -lsicudt
Cflags: -I\${prefix}/include -DU_STATIC_IMPLEMENTATION
EOF

  say "GoogleTest, Google Benchmark, nlohmann-json"
  cmake_build googletest "$(src_of googletest)" -DBUILD_GMOCK=ON -DINSTALL_GTEST=ON
  # The version as Debian gives it, which the source's own git look-up cannot.
  cmake_build benchmark "$(src_of benchmark)" -DGIT_VERSION="$(dpkg-query -W -f='${Version}' libbenchmark-dev | cut -d- -f1)" \
    -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_WERROR=OFF -DBENCHMARK_INSTALL_DOCS=OFF
  cmake_build json "$(src_of nlohmann-json3)" -DJSON_BuildTests=OFF -DJSON_Install=ON

  wait "$fftw" || return 1
  printf '%s\n' "${sources[@]}" >"$stage/versions.txt"
  rm -rf "$work"
  # Builds for other versions or an older script are of no further use.
  find "$cache" -mindepth 1 -maxdepth 1 -name 'deps-*' ! -name "deps-$key" -exec rm -rf {} +
}

if [[ -f "$deps/versions.txt" ]]; then
  say "dependencies from the cache $deps"
else
  mkdir -p "$cache"
  build_dependencies
  say "dependencies built into $deps"
fi

# --- the program ----------------------------------------------------------------------------
build=${KORAL_WINDOWS_BUILD_DIR:-build-windows}
tests=OFF
[[ $run_tests -eq 1 ]] && tests=ON
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/windows-x86_64.toolchain.cmake" \
  -DKORAL_WINDOWS_DEPS="$deps" -DCMAKE_BUILD_TYPE=Release -DKORAL_WERROR=ON \
  -DKORAL_TESTS=$tests -DKORAL_BENCH=$tests >/dev/null
say "building the program"
cmake --build "$build" -j "$jobs"
dist="$root/dist/windows/KORALDEMIN"
rm -rf "$dist"
cmake --install "$build" --prefix "$dist" --component program >/dev/null
say "the Windows folder is $dist"

if [[ $run_tests -eq 1 ]]; then
  # One fresh Wine prefix for the run, on an X server of its own (the file dialogs' tests show
  # real windows): made once, its server kept up between the tests' programs, ended after them.
  wine=/usr/lib/wine/wine64
  wineserver=/usr/lib/wine/wineserver
  run_dir=$(mktemp -d)
  xvfb_pid=
  finish() {
    WINEPREFIX="$run_dir/prefix" "$wineserver" -k 2>/dev/null || true
    [[ -n "$xvfb_pid" ]] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$run_dir"
  }
  trap finish EXIT
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset 3>"$run_dir/display" \
    >"$run_dir/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 300); do [[ -s "$run_dir/display" ]] && break; sleep 0.1; done
  export DISPLAY=":$(head -n 1 "$run_dir/display")"
  export KORAL_WINEPREFIX="$run_dir/prefix"
  booted=$(date +%s%N)
  mkdir -p "$KORAL_WINEPREFIX"
  WINEPREFIX="$KORAL_WINEPREFIX" "$wineserver" -p
  WINEPREFIX="$KORAL_WINEPREFIX" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" \
    "$wine" wineboot --init </dev/null >"$run_dir/wineboot.log" 2>&1
  say "a fresh Wine prefix in $(( ($(date +%s%N) - booted) / 1000000 )) ms; the tests under Wine"
  ctest --test-dir "$build" --output-on-failure -j "$jobs"
  say "the program under Wine"
  linux_build=${KORAL_BUILD_DIR:-build}
  [[ -f "$linux_build/CMakeCache.txt" ]] ||
    cmake -S . -B "$linux_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORAL_WERROR=ON
  cmake --build "$linux_build" -j "$jobs" --target wine_program_tests wine_audio_tests
  KORAL_WINDOWS_PROGRAM="$dist/koraldemin.exe" KORAL_WINDOWS_BUILD="$root/$build" \
    ctest --test-dir "$linux_build" --output-on-failure -L wine
  say "done"
fi
