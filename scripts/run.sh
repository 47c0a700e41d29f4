#!/usr/bin/env bash
# Sets up the machine, builds the program, its Metronome plug-in (with the
# click samples beside it) and the demo song, and starts the program: with
# the demo song when no arguments are given.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DKESTEL_BENCH=OFF
cmake --build build --target kestel metronome demo_song -j "$(nproc)"
if [ $# -eq 0 ]; then set -- build/share/kestel/demo.bysq; fi
exec build/kestel "$@"
