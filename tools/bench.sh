#!/usr/bin/env bash
# Builds everything, then prints the figures: the renderer natively and in the browser, then the launcher's start.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
bash tools/build.sh
./build/native/render_bench --benchmark_min_time=0.3 --benchmark_counters_tabular=true
./build/native/tick_bench
node bench/browser_bench.mjs
node bench/audio_bench.mjs
node bench/online_bench.mjs
./build/native/launcher/bench/launcher_startup_bench
