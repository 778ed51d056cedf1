#!/bin/sh
# Builds Listara, installs it into ./install, registers that folder and starts it.
set -e
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build/run -G Ninja -DLISTARA_TESTS=OFF -DLISTARA_BENCH=OFF >/dev/null
cmake --build build/run -j"$(nproc)"
cmake --install build/run --prefix "$PWD/install" >/dev/null
export LISTARA_MACHINE_HIVE="$PWD/install/machine-hive.db"
build/run/scripts/lstregister "$PWD/install"
if [ ! -x install/lstlaunch ]; then
  echo "The launcher (lstlaunch) is not built yet: nothing to start." >&2
  exit 1
fi
exec install/lstlaunch "$@"
