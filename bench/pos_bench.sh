#!/usr/bin/env bash
# Point-of-sale bridge benchmark: the paid path, twenty times, against a local sandbox platform that
# pays every charge as soon as it is created (--autopay 0).
#
#   bench/pos_bench.sh [BUILD_DIR] [RUNS]      (default: build-pos-release, 20)
#
# Measures
#   (a) from starting the program (through the till simulator) to the return file on disk;
#   (b) the same platform requests made by curl alone: login, charge creation, QR image download
#       and one status check;
#   the program's peak resident memory (VmHWM of the process, and /usr/bin/time's maximum).
# Goals: median (a) < median (b) + 1.5 s; peak memory < 120 MB. The program waits its fixed
# 1000 ms status interval before the first check; (b) does not.
# Build the directory without sanitizers, e.g.:
#   cmake -S . -B build-pos-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENBAL_BUILD_TESTS=OFF \
#         -DQUENBAL_BUILD_BENCH=OFF && ninja -C build-pos-release quenbal quenbal-till quenbal-sandbox
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/sandbox.sh
build=${1:-build-pos-release}
runs=${2:-20}
for exe in app/quenbal tools/quenbal-till sandbox/quenbal-sandbox; do
  [ -x "$build/$exe" ] || { echo "missing $build/$exe (build it first, see the top of this script)" >&2; exit 1; }
done
command -v curl >/dev/null || { echo "curl is needed" >&2; exit 1; }
command -v python3 >/dev/null || { echo "python3 is needed" >&2; exit 1; }

work=$(mktemp -d)
sandbox_pid=
cleanup() {
  [ -n "$sandbox_pid" ] && kill "$sandbox_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

start_sandbox "$build/sandbox/quenbal-sandbox" "$work/sandbox.log" --autopay 0
url=$sandbox_url
mkdir -p "$work/exchange"
write_sandbox_configuration "$work/program" "$url"
export QT_QPA_PLATFORM=offscreen QUENBAL_PROGRAM_DIR="$work/program" QUENBAL_TILL_PASSWORD='Quenbal@123'
email=ana@padariaboavista.com.br

now_ms() { date +%s%3N; }

# (a) The program. A fresh login cache each run, so the login goes to the platform as in (b); the
# first, unmeasured run caches the white-label layout and the local database as a till's would.
program_run() {
  XDG_DATA_HOME="$work/data-$1" /usr/bin/time -f '%M' -o "$work/time-$1" \
    "$build/tools/quenbal-till" --quenbal "$build/app/quenbal" --email "$email" --company 1 --account 101 \
    --amount 12.5 --description "Benchmark" --callback-dir "$work/exchange" --timing --timeout 60 \
    >"$work/out-$1" 2>"$work/err-$1"
  grep -q '"status":"sucesso"' "$work/out-$1" || { echo "run $1 did not end paid:" >&2; cat "$work/out-$1" "$work/err-$1" >&2; exit 1; }
}
program_run warmup
: >"$work/a.txt"
: >"$work/rss.txt"
for i in $(seq "$runs"); do
  program_run "$i"
  sed -n 's/.*elapsed_ms=\([0-9]*\).*/\1/p' "$work/err-$i" >>"$work/a.txt"
  hwm=$(sed -n 's/.*peak_rss_kb=\([0-9]*\).*/\1/p' "$work/err-$i")
  echo "$hwm $(cat "$work/time-$i")" >>"$work/rss.txt"
done

# (b) curl alone, the same requests in the same order.
: >"$work/b.txt"
for i in $(seq "$runs"); do
  start=$(now_ms)
  login=$(curl -sS -X POST -H 'Content-Type: application/json' \
    -d "{\"email\":\"$email\",\"senha\":\"$QUENBAL_TILL_PASSWORD\"}" "$url/api/v1/Login/Logar")
  # Plain text tools, so that (b) is the requests and not an interpreter's start-up.
  token=$(printf '%s' "$login" | sed -n 's/.*"token":"\([^"]*\)".*/\1/p')
  created=$(curl -sS -X POST -H 'Content-Type: application/json' -H "Authorization: Bearer $token" \
    -d '{"registros":[{"fmp_financeiro_conta_idpk2":"101","fmp_pix_tipo":"I","fmp_status":"Aguardando","fmp_valor":12.5,"fmp_descricao":"Benchmark","fmp_sacado_pais":"BRA"}]}' \
    "$url/api/v1/FinanceiroMovimento/PixInstantaneo?empresa_idpk=1")
  id=$(printf '%s' "$created" | sed -n 's/.*"fmp_idpk":\([0-9]*\).*/\1/p')
  qr=$(printf '%s' "$created" | sed -n 's/.*"fmp_link_qrcode":"\([^"]*\)".*/\1/p')
  curl -sS -o "$work/qr.png" "$qr"
  status=$(curl -sS -H "Authorization: Bearer $token" \
    "$url/api/v1/FinanceiroMovimento/PixInstantaneo/$id?empresa_idpk=1")
  end=$(now_ms)
  printf '%s' "$status" | grep -q Liquidado || { echo "curl run $i: not paid" >&2; exit 1; }
  echo $((end - start)) >>"$work/b.txt"
done

python3 - "$work/a.txt" "$work/b.txt" "$work/rss.txt" <<'PY'
import statistics, sys
a = [int(x) for x in open(sys.argv[1]).read().split()]
b = [int(x) for x in open(sys.argv[2]).read().split()]
rss = [tuple(int(v) for v in line.split()) for line in open(sys.argv[3]) if line.strip()]
def describe(name, xs):
    q = statistics.quantiles(xs, n=4)
    print(f"{name}: median {statistics.median(xs):.0f} ms, min {min(xs)} ms, max {max(xs)} ms, "
          f"IQR {q[0]:.0f}-{q[2]:.0f} ms (n={len(xs)})")
describe("(a) program, start to return file", a)
describe("(b) curl alone, same requests     ", b)
peak_hwm = max(r[0] for r in rss) / 1024
peak_time = max(r[1] for r in rss) / 1024
print(f"peak resident memory: {peak_hwm:.1f} MB (VmHWM), {peak_time:.1f} MB (/usr/bin/time, largest process)")
gap = statistics.median(a) - statistics.median(b)
ok_time = gap < 1500
ok_mem = max(peak_hwm, peak_time) < 120
print(f"goal (a) < (b) + 1.5 s at the median: {'met' if ok_time else 'NOT met'} (difference {gap:.0f} ms)")
print(f"goal peak memory < 120 MB: {'met' if ok_mem else 'NOT met'}")
sys.exit(0 if ok_time and ok_mem else 1)
PY
