#!/usr/bin/env bash
# Builds everything: the engine as WebAssembly, the game document, then the native tree (tests, benchmarks, launcher).
set -euo pipefail
cd "$(dirname "$0")/.."
JOBS="${JOBS:-2}"

cmake -S . -B build/wasm -G Ninja -DCMAKE_TOOLCHAIN_FILE=tools/wasm32-wasi.cmake > build-wasm.log 2>&1 || { cat build-wasm.log; exit 1; }
cmake --build build/wasm -j "$JOBS"
rm -f build-wasm.log
node tools/assemble.mjs
cmake -S . -B build/native -G Ninja > /dev/null
cmake --build build/native -j "$JOBS"
