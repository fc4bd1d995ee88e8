#!/usr/bin/env bash
# Builds the program and runs its main job against the local sandbox platform.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

build=build-run
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENBAL_BUILD_TESTS=OFF -DQUENBAL_BUILD_BENCH=OFF
cmake --build "$build" -j "$(nproc)"

echo "Built in $build. The program and the sandbox platform are still being assembled;"
echo "this script will start the sandbox platform and run a till charge against it."
