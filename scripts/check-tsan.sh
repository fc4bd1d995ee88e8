#!/usr/bin/env bash
# Builds the units that hand work between threads with ThreadSanitizer and runs their tests. Any
# ThreadSanitizer report fails the check: the reports that lie inside libraries built without the
# sanitizer, and are not this program's doing, are listed with their reasons in tsan.supp.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

build=${QUENBAL_TSAN_BUILD:-build-tsan}
jobs=$(nproc)
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi

# The test programs of the threaded units, and the sandbox platform their integration tests start.
targets=(
  common_tests client_tests store_tests shell_tests app_tests
  cobranca_tests recebimentos_tests selecao_tests screens_tests pix_tests login_tests
  quenbal-sandbox
)

# Tests left out under the sanitizer, which slows a program down five to fifteen times: each one
# measures how long the interface thread stalls or races tight timers, so under the sanitizer it
# would measure the sanitizer. They run in the ordinary test command.
excluded=(
  'NeverStalls'                                  # interface stalls while a platform call is out
  'TransportTimeouts.AStalledServerFailsASteadyOneDoesNot'  # a steady server against a tight limit
  'wider_font'  # the same screenshots once more in a wider font: nothing threaded differs
)

cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENBAL_TSAN=ON -DQUENBAL_SANITIZE=OFF \
  -DQUENBAL_BUILD_BENCH=OFF "${launcher[@]}"
cmake --build "$build" -j "$jobs" --target "${targets[@]}"

exclude_regex="_NOT_BUILT"
for name in "${excluded[@]}"; do
  exclude_regex+="|$name"
done

export QT_QPA_PLATFORM=offscreen
# halt_on_error=0 lets a test finish and show every report; exitcode turns any report into a failure.
# die_after_fork=0: Qt starts a child process with a clone that shares the parent's memory until the
# child runs the new program, so what the sanitizer notes in the child lands in the parent, which
# would then refuse to start another thread.
export TSAN_OPTIONS="suppressions=$PWD/tsan.supp halt_on_error=0 exitcode=66 second_deadlock_stack=1 die_after_fork=0 ${TSAN_OPTIONS:-}"
ctest --test-dir "$build" --output-on-failure -j "$jobs" --timeout 600 -E "$exclude_regex"
