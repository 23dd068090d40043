#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need; does nothing when all are present.
# Packages named as arguments are installed with them (the Windows build's, say).
set -euo pipefail

packages=(
  # toolchain
  g++ cmake ninja-build pkg-config
  # tests, benchmarks, fuzzing
  libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  # libraries
  libfftw3-dev nlohmann-json3-dev libicu-dev librtaudio-dev
  # the window, its OpenGL context and the GUI toolkit; native file dialogs; the file explorer
  libimgui-dev libglfw3-dev libstb-dev libgl-dev libx11-dev libgtk-3-dev xdg-utils
  # Mesa's software OpenGL and the interface's font
  libgl1-mesa-dri libglx-mesa0 fonts-dejavu-core
  # a real sound server for the sound-card tests
  pulseaudio pulseaudio-utils
  # a real X server for the window tests, the tools that type into it and switch its keyboard
  # layout, and the locale data for the tests in an Italian locale
  xvfb xdotool x11-xkb-utils locales
  # a window manager for the tests of the window's stacking level
  openbox
  "$@"
)

missing=()
for p in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[[ $(id -u) -eq 0 ]] || sudo=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -q
"${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
