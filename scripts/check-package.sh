#!/usr/bin/env bash
# Builds the Debian package (Release, without tests or benchmarks, in its own build folder) and
# checks it: the files it holds and must not hold, the desktop entry and AppStream metainfo, the
# dependencies dpkg-shlibdeps found, and the unpacked command-line client's version.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/install-deps.sh

build=${QUENBAL_PACKAGE_BUILD:-build-pkg}
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENBAL_BUILD_TESTS=OFF \
  -DQUENBAL_BUILD_BENCH=OFF -DQUENBAL_SANITIZE=OFF "${launcher[@]}"
# Only what the package holds: the sandbox platform and the till simulator are not built here.
cmake --build "$build" -j "$(nproc)" --target quenbal talvenor quenbal_icons
rm -f "$build"/quenbal_*.deb
(cd "$build" && cpack -G DEB)

debs=("$build"/quenbal_*.deb)
if [ ${#debs[@]} -ne 1 ] || [ ! -f "${debs[0]}" ]; then
  echo "expected one quenbal_*.deb in $build" >&2
  exit 1
fi
deb=${debs[0]}
echo "package: $deb ($(stat -c %s "$deb") bytes)"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

contents=$(dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|')
echo "$contents"

id=br.com.quenbal.app
expected=(
  /usr/bin/quenbal
  /usr/bin/talvenor
  "/usr/share/applications/$id.desktop"
  "/usr/share/metainfo/$id.metainfo.xml"
  /usr/share/icons/hicolor/scalable/apps/quenbal.svg
  /usr/share/quenbal/StartUp/quenbal/images/SVG/quenbal-logo.svg
)
for size in 16 24 32 48 64 128 256; do
  expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/quenbal.png")
done
for f in "${expected[@]}"; do
  grep -qx -- "$f" <<<"$contents" || fail "missing $f"
done
for picture in resources/images/*.svg; do
  f=/usr/share/quenbal/StartUp/quenbal/images/SVG/$(basename "$picture")
  grep -qx -- "$f" <<<"$contents" || fail "missing $f"
done
# Development tools and tests stay out; nothing outside /usr.
for unwanted in quenbal-sandbox quenbal-till quenbal-render-icon _tests test/ bench; do
  if grep -q -- "$unwanted" <<<"$contents"; then
    fail "the package holds $unwanted"
  fi
done
if grep -v -e '^/usr/' -e '^/$' <<<"$contents" | grep -q .; then
  fail "files outside /usr: $(grep -v -e '^/usr/' -e '^/$' <<<"$contents" | tr '\n' ' ')"
fi

# No maintainer scripts: installing writes only the files above.
control=$(mktemp -d)
trap 'rm -rf "$control"' EXIT
dpkg-deb -e "$deb" "$control/DEBIAN"
for script in preinst postinst prerm postrm; do
  [ ! -e "$control/DEBIAN/$script" ] || fail "the package has a $script script"
done

info=$(dpkg-deb -I "$deb")
echo "$info"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libqt6widgets6 libcurl4 libqrencode4 fonts-roboto-unhinted; do
  grep -q "$lib" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = quenbal ] || fail "package name"

# The freedesktop tools accept the files as packaged.
dpkg-deb -x "$deb" "$control/root"
desktop-file-validate "$control/root/usr/share/applications/$id.desktop" || fail "desktop entry"
appstreamcli validate --no-net "$control/root/usr/share/metainfo/$id.metainfo.xml" || fail "metainfo"
# The metainfo's release is the package's version.
version=$(dpkg-deb -f "$deb" Version)
grep -q "<release version=\"$version\"" "$control/root/usr/share/metainfo/$id.metainfo.xml" ||
  fail "metainfo release is not $version"
# Both programs answer --version without a display, as packaged (stripped).
for program in quenbal talvenor; do
  [ "$("$control/root/usr/bin/$program" --version)" = "$program $version" ] || fail "$program --version"
done
file "$control/root/usr/bin/quenbal" | grep -q "ELF 64-bit" || fail "quenbal is not an ELF executable"

if [ "$failures" -ne 0 ]; then
  echo "$failures package check(s) failed" >&2
  exit 1
fi
echo "package checks passed: $deb"
