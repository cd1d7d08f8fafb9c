#!/usr/bin/env bash
# Builds and runs every test: unit, GL and end-to-end in build/, then the same
# suite built with AddressSanitizer and UndefinedBehaviorSanitizer in
# build-asan/. Each ctest run gets a private X server in DISPLAY (the
# end-to-end tests start their own besides). Exits non-zero on any failure.
#   usage: bash scripts/test.sh
set -uo pipefail
cd "$(dirname "$0")/.."

bash scripts/ensure-deps.sh test || exit 1

jobs=$(nproc)
failed=()
timings=()

stage() {  # stage NAME COMMAND...: runs one stage, records its time and result
  local name=$1 start status
  shift
  echo "==== $name"
  start=$(date +%s)
  "$@"
  status=$?
  timings+=("$(printf '%-22s %5d s  %s' "$name" $(($(date +%s) - start)) \
    "$([ $status -eq 0 ] && echo ok || echo "FAILED ($status)")")")
  [ $status -eq 0 ] || failed+=("$name")
  return $status
}

run_ctest() {  # run_ctest BUILD_DIR [CTEST OPTIONS...]
  local dir=$1
  shift
  # The end-to-end tests must be there: a configure that lost them would pass.
  if ! ctest --test-dir "$dir" -N -L e2e | grep -Eq 'Total Tests: [1-9]'; then
    echo "no end-to-end tests registered in $dir" >&2
    return 1
  fi
  python3 tests/e2e/xserver.py -- \
    ctest --test-dir "$dir" --output-on-failure -j"$jobs" --timeout 1200 "$@"
}

# LeakSanitizer's tracer, which stops every thread for the check at exit, now and then crashes
# itself ("Tracer caught signal 11 ... LeakSanitizer has encountered a fatal error") after the
# program has done its work and found nothing: a fault of the runtime, not a leak. When the
# sanitized run failed and its output shows that crash, the failed tests run once more, named on
# the log; any other failure, and any failure again, fails the stage.
tracer_crash="LeakSanitizer has encountered a fatal error"

sanitized_ctest() {
  (
    if [ -f scripts/sanitizer-env.sh ]; then
      # shellcheck source=/dev/null
      source scripts/sanitizer-env.sh
    fi
    log=build-asan/ctest-output.log
    run_ctest build-asan --output-log "$log" && exit 0
    status=$?
    grep -q "$tracer_crash" "$log" || exit $status
    echo "==== the sanitizer's leak-check tracer crashed; the failed tests once more:"
    cat build-asan/Testing/Temporary/LastTestsFailed.log 2>/dev/null
    run_ctest build-asan --rerun-failed
  )
}

if stage "configure build" cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo &&
   stage "build build" cmake --build build -j"$jobs"; then
  stage "ctest build" run_ctest build
fi

if stage "configure build-asan" cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo \
       -DTERRAIN_SANITIZE=ON &&
   stage "build build-asan" cmake --build build-asan -j"$jobs"; then
  stage "ctest build-asan" sanitized_ctest
fi

# ctest shows only failing tests' output; the long run's memory samples belong in the log too.
for samples in build/e2e-artifacts/long-run-memory.txt build-asan/e2e-artifacts/long-run-memory.txt; do
  if [ -f "$samples" ]; then
    echo "==== $samples"
    cat "$samples"
  fi
done

echo "==== summary"
printf '%s\n' "${timings[@]}"
if [ ${#failed[@]} -ne 0 ]; then
  echo "FAILED stages: ${failed[*]}"
  exit 1
fi
echo "All stages passed."
