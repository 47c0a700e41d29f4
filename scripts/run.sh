#!/usr/bin/env bash
# Sets up the machine, builds the program and its Metronome plug-in (with
# the click samples beside it) and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKESTEL_BENCH=OFF
cmake --build build --target kestel metronome -j "$(nproc)"
exec build/kestel "$@"
