#!/bin/sh
# Builds Listara with its tests and benchmarks and runs every test.
set -e
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# Optimised as installed, with line tables only (enough for backtraces).
cmake -S . -B build/test -G Ninja -DLISTARA_TESTS=ON -DLISTARA_BENCH=ON \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" >/dev/null
start=$(date +%s)
cmake --build build/test -j"$(nproc)"
echo "build: $(( $(date +%s) - start )) s"
cd build/test
exec ctest -j"$(nproc)" --output-on-failure --timeout 300 "$@"
