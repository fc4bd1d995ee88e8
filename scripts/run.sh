#!/usr/bin/env bash
# Builds the program and runs it against the local sandbox platform.
#
#   ./scripts/run.sh          the main window (until the till charge lands)
#
# Without a display (no $DISPLAY), the window runs on a virtual X server (xvfb-run).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)

./scripts/install-deps.sh

build=build-run
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENBAL_BUILD_TESTS=OFF -DQUENBAL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target quenbal quenbal-sandbox talvenor

demo="$root/$build/demo"
mkdir -p "$demo/program" "$demo/data"

"$build/sandbox/quenbal-sandbox" --port 0 >"$demo/sandbox.log" 2>&1 &
sandbox_pid=$!
trap 'kill "$sandbox_pid" 2>/dev/null || true' EXIT
for _ in $(seq 50); do
  grep -q '^listening on ' "$demo/sandbox.log" 2>/dev/null && break
  sleep 0.1
done
url=$(sed -n 's/^listening on //p' "$demo/sandbox.log" | head -n 1)
[ -n "$url" ] || { echo "the sandbox platform did not start; see $demo/sandbox.log" >&2; exit 1; }

cat >"$demo/program/Configuration.json" <<JSON
{"ambiente":"S","ambiente_tipos":"[\"S = Sandbox\" ou \"P = Producao\"]","impressora":"","endpoints":{"api_sandbox":"$url","config_db":"$url","image_bucket":"$url/images/"}}
JSON

echo "Sandbox platform: $url  (payer page: $url/ ; demo logins in sandbox/README.md)"
export QUENBAL_PROGRAM_DIR="$demo/program" XDG_DATA_HOME="$demo/data"
if [ -n "${DISPLAY:-}" ]; then
  "$build/app/quenbal"
else
  echo "No display: running the window on a virtual X server."
  xvfb-run -a "$build/app/quenbal"
fi
