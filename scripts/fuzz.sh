#!/bin/sh
# Builds the fuzz targets (clang, libFuzzer with AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs each for the given seconds (default 60),
# FUZZ_JOBS of them at a time (default: half the cores).  Prints one line per
# target (executions, crashes) and a total; fails when any target crashed.
# Inputs found are kept in build/fuzz/corpus/<target>; crash inputs and logs go
# to build/fuzz/runs/.
set -e
cd "$(dirname "$0")/.."
secs=${1:-60}
cores=$(nproc)
jobs=${FUZZ_JOBS:-$((cores / 2))}
[ "$jobs" -ge 1 ] || jobs=1
build=build/fuzz
# A smaller quarantine than ASan's 256 MB: the targets that open files or copy
# records run several times faster, use-after-free is still caught.
export ASAN_OPTIONS=${ASAN_OPTIONS:-quarantine_size_mb=16}

runs=$build/runs

# One target: its own corpus first (new inputs go there), the committed seeds after.
run_one() {
  name=$1
  mkdir -p $build/corpus/$name $runs
  dict=""
  [ -f fuzz/$name.dict ] && dict="-dict=fuzz/$name.dict"
  $build/fuzz-bin/$name -max_total_time="$secs" -timeout=25 -print_final_stats=1 \
    -artifact_prefix=$runs/$name- $dict $build/corpus/$name fuzz/corpus/$name \
    >$runs/$name.log 2>&1 || true
}

if [ "${FUZZ_ONE:-}" ]; then
  run_one "$FUZZ_ONE"
  exit 0
fi

scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B $build -G Ninja -DLISTARA_FUZZ=ON -DLISTARA_TESTS=OFF \
  -DLISTARA_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" >/dev/null
cmake --build $build -j"${FUZZ_BUILD_JOBS:-$cores}" --target listara_fuzz
rm -rf $runs
mkdir -p $runs
targets=$(cd $build/fuzz-bin && ls)
echo "fuzzing $(echo $targets | wc -w) targets for ${secs}s each, $jobs at a time"
for t in $targets; do echo $t; done |
  xargs -P "$jobs" -I{} env FUZZ_ONE={} sh scripts/fuzz.sh "$secs"

total=0
crashes=0
for t in $targets; do
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' $runs/$t.log | tail -n1)
  found=$(ls $runs | grep -c "^$t-" || true)
  printf '%-22s executions %12s  crashes %s\n' "$t" "${execs:-0}" "$found"
  total=$((total + ${execs:-0}))
  crashes=$((crashes + found))
done
printf '%-22s executions %12s  crashes %s\n' "total" "$total" "$crashes"
[ "$crashes" -eq 0 ]
