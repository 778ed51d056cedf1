#!/bin/sh
# Builds Listara instrumented and runs its tests there:
#   address (build/asan): AddressSanitizer + UndefinedBehaviorSanitizer, the
#                         "unit" and "peer" tests;
#   thread  (build/tsan): ThreadSanitizer, the tests that start worker threads
#                         (label "threads").
# The trees build one after the other, each on every core.
# Usage: sh scripts/sanitize.sh [address] [thread]   (default: both)
set -e
cd "$(dirname "$0")/.."
scripts/install-deps.sh
kinds=${*:-address thread}
cores=$(nproc)

tree() { case $1 in address) echo build/asan ;; thread) echo build/tsan ;; *) return 1 ;; esac; }
# Only the test programs each tree runs.
targets() { case $1 in address) echo listara_unit_tests listara_peer_tests ;;
                       thread) echo listara_threads_tests ;; esac; }

for kind in $kinds; do
  dir=$(tree "$kind") || { echo "unknown sanitizer: $kind (address or thread)" >&2; exit 2; }
  # Line tables: what the sanitizers need for their reports. AddressSanitizer
  # at -O0 builds in half the time of -O1; ThreadSanitizer keeps -O1, as
  # unoptimised it makes windows too slow to answer.
  opt=-O1
  [ "$kind" = address ] && opt=-O0
  cmake -S . -B "$dir" -G Ninja -DLISTARA_TESTS=ON -DLISTARA_BENCH=OFF \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="$opt -g1 -DNDEBUG" \
        -DLISTARA_SANITIZE="$kind" >/dev/null
done

# One build after the other (two at once leave a core idle while the longer
# one finishes); a log each, shown when a build fails.
for kind in $kinds; do
  dir=$(tree "$kind")
  start=$(date +%s)
  cmake --build "$dir" -j"$cores" --target $(targets "$kind") >"$dir/build.log" 2>&1 ||
    { tail -n 40 "$dir/build.log"; exit 1; }
  echo "$kind build: $(( $(date +%s) - start )) s"
done

status=0
run() {  # <tree> <what> ctest arguments...
  dir=$1 what=$2
  shift 2
  echo "== $what"
  (cd "$dir" && ctest --output-on-failure --timeout 900 "$@") || status=1
}
for kind in $kinds; do
  case $kind in
    address)
      run build/asan "address build: unit and peer tests" -j"$cores" -L '^(unit|peer)$' ;;
    thread)
      run build/tsan "thread build: tests with worker threads" -j"$cores" -L '^threads$' -LE '^gui$'
      # Windows under ThreadSanitizer are slow to answer: two at a time.
      run build/tsan "thread build: tests with worker threads and windows" -j2 \
          -L '^threads$' -L '^gui$' ;;
  esac
done
exit $status
