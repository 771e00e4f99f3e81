#!/bin/sh
# Builds the Debian package from a finished build tree and checks what it holds.
set -eu
build="$1"
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$out" >/dev/null
deb=$(ls "$out"/*.deb)
contents=$(dpkg-deb --contents "$deb")
for path in ./usr/bin/lumitrel ./usr/bin/lumitrel-batch ./usr/bin/lumitrel-sandbox ./usr/share/applications/lumitrel.desktop \
            ./usr/share/icons/hicolor/scalable/apps/lumitrel.svg; do
  if ! printf '%s\n' "$contents" | grep -q " $path\$"; then
    echo "missing from the package: $path"
    exit 1
  fi
done
depends=$(dpkg-deb -f "$deb" Depends)
recommends=$(dpkg-deb -f "$deb" Recommends)
printf '%s\n' "$depends" | grep -q 'libqt6widgets6' || { echo "Depends lacks Qt: $depends"; exit 1; }
printf '%s\n' "$depends" | grep -q 'ffmpeg' && { echo "ffmpeg must only be recommended"; exit 1; }
printf '%s\n' "$recommends" | grep -q 'ffmpeg' || { echo "ffmpeg is not recommended"; exit 1; }
# The same programs through cmake --install.
cmake --install "$build" --prefix "$out/prefix" >/dev/null
for program in lumitrel lumitrel-batch lumitrel-sandbox; do
  [ -x "$out/prefix/bin/$program" ] || { echo "cmake --install left out bin/$program"; exit 1; }
done
echo "package ok: $(basename "$deb")"
