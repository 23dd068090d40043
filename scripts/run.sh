#!/usr/bin/env bash
# Installs what is missing, builds the program and starts it on the demonstration band.
set -euo pipefail
cd "$(dirname "$0")/.."
echo "The program itself does not exist yet: its start-up has not been built." >&2
exit 1
