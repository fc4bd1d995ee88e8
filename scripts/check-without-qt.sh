#!/usr/bin/env bash
# The client library, the local store and the command-line client build and pass their tests with
# no Qt at all (the GUI off and Qt hidden from CMake), as a user of the library alone builds them.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

build=build-without-qt
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQUENBAL_BUILD_GUI=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_Qt6=ON -DQUENBAL_BUILD_BENCH=OFF
cmake --build "$build" -j "$(nproc)"
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 300
