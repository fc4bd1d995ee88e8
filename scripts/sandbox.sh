# Shared by the run script and the benchmarks: a sandbox platform on a free port and a program
# folder whose Configuration.json points at it. Source it; it only defines functions.

# start_sandbox EXE LOG [ARGS...]: starts the sandbox platform in the background with ARGS; sets
# sandbox_pid and sandbox_url, or fails naming the log.
start_sandbox() {
  local exe=$1 log=$2
  shift 2
  "$exe" --port 0 "$@" >"$log" 2>&1 &
  sandbox_pid=$!
  for _ in $(seq 100); do
    grep -q '^listening on ' "$log" 2>/dev/null && break
    sleep 0.05
  done
  sandbox_url=$(sed -n 's/^listening on //p' "$log" | head -n 1)
  [ -n "$sandbox_url" ] || { echo "the sandbox platform did not start; see $log" >&2; return 1; }
}

# write_sandbox_configuration FOLDER URL: the program's Configuration.json for the sandbox at URL.
write_sandbox_configuration() {
  mkdir -p "$1"
  cat >"$1/Configuration.json" <<JSON
{"ambiente":"S","ambiente_tipos":"[\"S = Sandbox\" ou \"P = Producao\"]","impressora":"","endpoints":{"api_sandbox":"$2","config_db":"$2","image_bucket":"$2/images/"}}
JSON
}
