#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs every test; ends with "N passed, N failed".
set -uo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh || exit 1
bash tools/build.sh || exit 1

# The launcher's ports, 47219 to 47229, lie inside Linux's range for outgoing connections, so any program's connection
# could take one while a launcher test holds or expects it: they are reserved, beside whatever is reserved already.
ports=/proc/sys/net/ipv4/ip_local_reserved_ports
if [ -r "$ports" ] && ! grep -q '47219-47229' "$ports"; then
  SUDO=""; [ "$(id -u)" -eq 0 ] || SUDO="sudo -n"
  held=$(cat "$ports")
  $SUDO sysctl -q -w "net.ipv4.ip_local_reserved_ports=${held:+$held,}47219-47229" 2>/dev/null ||
    echo "could not reserve ports 47219-47229: a launcher test may find one taken by another program" >&2
fi

passed=0; failed=0
# Runs the CTest tests of one build folder and adds its counts; a run that reports nothing counts as one failure.
run_ctest() {
  local log
  log=$(mktemp)
  (cd "$1" && ctest -j2 --output-on-failure --timeout 900) 2>&1 | tee "$log"
  if line=$(grep -E 'tests passed, [0-9]+ tests? failed out of [0-9]+' "$log" | tail -1); then
    total=$(sed -E 's/.*out of ([0-9]+).*/\1/' <<<"$line")
    bad=$(sed -E 's/.* ([0-9]+) tests? failed.*/\1/' <<<"$line")
    passed=$((passed + total - bad)); failed=$((failed + bad))
  else
    failed=$((failed + 1))
  fi
}
run_ctest build/native

# The engine's tests again, built with AddressSanitizer and UndefinedBehaviorSanitizer in a folder of their own.
asan_log=$(mktemp)
if cmake -S . -B build/asan -G Ninja -DDM_SANITIZE=ON > "$asan_log" 2>&1 &&
   cmake --build build/asan -j "${JOBS:-2}" --target engine_tests >> "$asan_log" 2>&1; then
  run_ctest build/asan
else
  cat "$asan_log"
  failed=$((failed + 1))
fi

node_log=$(mktemp)
mapfile -t files < <(find tests -name '*.test.mjs' -not -path '*/node_modules/*' | sort)
if [ ${#files[@]} -gt 0 ]; then
  node --test --test-concurrency=1 --test-reporter=tap "${files[@]}" 2>&1 | tee "$node_log"
  p=$(grep -E '^# pass [0-9]+' "$node_log" | tail -1 | awk '{print $3}')
  f=$(grep -E '^# fail [0-9]+' "$node_log" | tail -1 | awk '{print $3}')
  if [ -n "$p" ] && [ -n "$f" ]; then
    passed=$((passed + p)); failed=$((failed + f))
  else
    failed=$((failed + 1))
  fi
fi

echo "$passed passed, $failed failed"
[ "$failed" -eq 0 ]
