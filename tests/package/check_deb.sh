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
# A package a distribution would take: lintian finds no error, the
# AppStream file validates, the manual pages open, the programs are hardened.
if command -v lintian >/dev/null; then
  lintian --fail-on error --tag-display-limit 0 "$deb" 2>&1 | grep -v 'root privileges' || true
  lintian --fail-on error "$deb" >/dev/null 2>&1 || { echo "lintian reports errors"; exit 1; }
fi
root="$out/root"
dpkg-deb -x "$deb" "$root"
for doc in usr/share/doc/lumitrel/copyright usr/share/doc/lumitrel/changelog.gz \
           usr/share/man/man1/lumitrel.1.gz usr/share/man/man1/lumitrel-batch.1.gz \
           usr/share/man/man1/lumitrel-sandbox.1.gz usr/share/bash-completion/completions/lumitrel-batch \
           usr/share/zsh/vendor-completions/_lumitrel-batch; do
  [ -s "$root/$doc" ] || { echo "missing from the package: $doc"; exit 1; }
done
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml >/dev/null ||
    { echo "the AppStream file does not validate"; exit 1; }
fi
if command -v man >/dev/null; then
  page=$(MANWIDTH=100 man -M "$root/usr/share/man" lumitrel-batch 2>/dev/null) ||
    { echo "man lumitrel-batch failed"; exit 1; }
  printf '%s\n' "$page" | grep -q -- '--max-cost' || { echo "the manual page lacks the options"; exit 1; }
  page=$(MANWIDTH=100 man -M "$root/usr/share/man" lumitrel-sandbox 2>/dev/null) ||
    { echo "man lumitrel-sandbox failed"; exit 1; }
  printf '%s\n' "$page" | grep -q -- '^ *--log-requests file$' ||
    { echo "the sandbox's manual page lacks its options"; exit 1; }
fi
[ -n "$(dpkg-deb -f "$deb" Description | sed -n 2p)" ] || { echo "no long description"; exit 1; }
for program in lumitrel lumitrel-batch lumitrel-sandbox; do
  bin="$root/usr/bin/$program"
  readelf -h "$bin" | grep -q 'Type:.*DYN' || { echo "$program is not position-independent"; exit 1; }
  readelf -d "$bin" | grep -q 'BIND_NOW\|FLAGS.*NOW' || { echo "$program is not bound now"; exit 1; }
  readelf -lW "$bin" | grep -q GNU_RELRO || { echo "$program has no RELRO"; exit 1; }
done
echo "package ok: $(basename "$deb")"
