#!/usr/bin/env bash
# Builds the program and runs it against the local sandbox platform.
#
#   ./scripts/run.sh          with a display: the operator's main window (log in as the demo
#                             operator, type an amount, pay the charge on the sandbox's payer page);
#                             without a display: the till charge below
#   ./scripts/run.sh till     a till charges a sale: a till stand-in (quenbal-till) starts the
#                             point-of-sale window with its configuration; pay the charge on the
#                             payer page and watch the window write the return file and end
#   ./scripts/run.sh main     the main window even without a display (on a virtual X server)
#
# Without a display ($DISPLAY unset) the window runs on a virtual X server and the sandbox pays
# every charge by itself after 10 seconds.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
. scripts/sandbox.sh
if [ -n "${DISPLAY:-}" ]; then
  mode=${1:-main}
else
  mode=${1:-till}
fi
case "$mode" in
  main | till) ;;
  *) echo "usage: $0 [main|till]" >&2; exit 2 ;;
esac

./scripts/install-deps.sh

build=build-run
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUENBAL_BUILD_TESTS=OFF -DQUENBAL_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target quenbal quenbal-sandbox quenbal-till talvenor

demo="$root/$build/demo"
rm -rf "$demo/exchange"
mkdir -p "$demo/program" "$demo/data" "$demo/exchange"

sandbox_args=()
display=(env)
if [ -z "${DISPLAY:-}" ]; then
  echo "No display: the window runs on a virtual X server and the charge is paid after 10 s."
  sandbox_args+=(--autopay 10)
  display=(xvfb-run -a)
fi

sandbox_pid=
trap 'kill "$sandbox_pid" 2>/dev/null || true' EXIT
start_sandbox "$build/sandbox/quenbal-sandbox" "$demo/sandbox.log" "${sandbox_args[@]}"
url=$sandbox_url
write_sandbox_configuration "$demo/program" "$url"
export QUENBAL_PROGRAM_DIR="$demo/program" XDG_DATA_HOME="$demo/data"

echo "Sandbox platform: $url"
echo "Payer page:       $url/   (open it and press the pay button of the waiting charge)"
if [ "$mode" = "main" ]; then
  echo "The program's window: after the intro, log in as the demo operator"
  echo "  ana@padariaboavista.com.br (one company)  or  carlos@mercadomendes.com.br (three companies)"
  echo "  password: Quenbal@123"
  echo "Type an amount and Enter: the PIX screen shows the QR code; pay it on the payer page above."
  if [ -z "${DISPLAY:-}" ]; then
    echo "It runs on the virtual X server until you stop it (Ctrl+C)."
  fi
  "${display[@]}" "$build/app/quenbal"
  exit 0
fi

echo "Starting the till charge: R$ 12,50 for Padaria Boa Vista (ana@padariaboavista.com.br)."
QUENBAL_TILL_PASSWORD='Quenbal@123' "${display[@]}" "$build/tools/quenbal-till" \
  --quenbal "$build/app/quenbal" \
  --email ana@padariaboavista.com.br --company 1 --account 101 \
  --amount 12.50 --description "Pão de queijo e café" \
  --callback-dir "$demo/exchange" --timeout 900
echo
echo "Return file written by the window in $demo/exchange/ (shown above)."
