#!/usr/bin/env bash
# Installs what is missing, builds the program with full optimisation and starts it on the
# demonstration band (the default source). Arguments go to the program (e.g. --screenshot x.png).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${KORAL_RUN_BUILD_DIR:-build-release}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKORAL_TESTS=OFF -DKORAL_BENCH=OFF
cmake --build "$build" --target koraldemin
exec "$build/src/app/program/koraldemin" "$@"
