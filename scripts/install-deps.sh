#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the run script need, when missing.
# Idempotent; uses sudo only when not already root. Roboto is the program's font; DejaVu Sans and
# Nimbus Sans (URW) are there so the screens' text-fits checks also run in wider families.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config python3 git
  qt6-base-dev qt6-svg-dev libgl-dev libx11-dev
  libcurl4-openssl-dev rapidjson-dev libsqlite3-dev libsqlitecpp-dev libssl-dev
  libqrencode-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool x11-apps zbar-tools poppler-utils curl
  fonts-roboto-unhinted fonts-dejavu-core fonts-urw-base35
  dpkg-dev file desktop-file-utils appstream
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -q
"${sudo_cmd[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
