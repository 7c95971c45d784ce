#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang and runs each one for a given time.
#   scripts/fuzz.sh [SECONDS] [TARGET...]      (default: 60 seconds, every target)
# Environment: FUZZ_JOBS   targets run at once (default 4)
#              FUZZ_BUILD  build folder (default build-fuzz)
# Each target first replays its regression inputs (fuzz/regressions/<target>/), then fuzzes
# from its seeds (written by fuzz_seeds) and its growing corpus (<build>/fuzz-corpus/<target>).
# Crashes land in <build>/fuzz-crashes/<target>/, logs in <build>/fuzz-logs/. The exit status
# is non-zero when any target crashed; the last lines list executions per target.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
secs="${1:-60}"
shift || true
build="${FUZZ_BUILD:-$here/build-fuzz}"
jobs="${FUZZ_JOBS:-4}"

if [ ! -f "$build/CMakeCache.txt" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLASTLINE_FUZZ=ON -DLASTLINE_TESTS=OFF -DLASTLINE_BENCH=OFF
fi
cmake --build "$build" --target fuzz_all

seeds="$build/fuzz-seeds"
rm -rf "$seeds"
"$build/fuzz/fuzz_seeds" "$seeds" "$here"

if [ $# -gt 0 ]; then
  targets=("$@")
else
  targets=()
  for bin in "$build"/fuzz/fuzz_*; do
    name="$(basename "$bin")"
    name="${name#fuzz_}"
    [ "$name" = seeds ] || targets+=("$name")
  done
fi

mkdir -p "$build/fuzz-logs"
run_one() {
  local name="$1" secs="$2" here="$3" build="$4"
  local bin="$build/fuzz/fuzz_$name" log="$build/fuzz-logs/$name.log"
  : >"$log"
  local corpus="$build/fuzz-corpus/$name" crashes="$build/fuzz-crashes/$name"
  mkdir -p "$corpus" "$crashes" "$build/fuzz-seeds/$name"
  local common=(-close_fd_mask=3 -timeout=10 -rss_limit_mb=2048 -artifact_prefix="$crashes/")
  [ -f "$here/fuzz/dict/$name.dict" ] && common+=(-dict="$here/fuzz/dict/$name.dict")
  local regressions="$here/fuzz/regressions/$name"
  if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
    if ! "$bin" "${common[@]}" "$regressions"/* >"$log" 2>&1; then
      echo "$name: a regression input fails again (see $log)"
      return 1
    fi
  fi
  if "$bin" "${common[@]}" -max_total_time="$secs" -print_final_stats=1 "$corpus" "$build/fuzz-seeds/$name" \
    >>"$log" 2>&1; then
    local runs
    runs="$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')"
    echo "$name: ok, ${runs:-?} executions in ${secs} s"
  else
    echo "$name: CRASH (see $log and $crashes)"
    return 1
  fi
}
export -f run_one
export LSAN_OPTIONS="suppressions=$here/fuzz/lsan.supp:print_suppressions=0"

status=0
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_one "$@"' _ {} "$secs" "$here" "$build" || status=1
exit $status
