#!/usr/bin/env bash
# The programs' own options, as a script or a package check uses them: with
# no display at all, -V/--version and -h/--help answer and exit 0; the
# window refuses what it does not know with 2 and a line on standard error.
set -u
window=$1 batch=$2
fail() { echo "FAIL: $*"; exit 1; }
for prog in "$window" "$batch"; do
  name=$(basename "$prog")
  for opt in -V --version; do
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prog" "$opt" 2>/dev/null) ||
      fail "$name $opt exited $?"
    [[ $out =~ ^$name\ [0-9]+\.[0-9]+\.[0-9]+$ ]] || fail "$name $opt said: $out"
  done
  for opt in -h --help; do
    out=$(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$prog" "$opt" 2>/dev/null) ||
      fail "$name $opt exited $?"
    [[ $out == *"--version"* ]] || fail "$name $opt lists no --version"
  done
done
# The language asked for, whatever the desktop's.
for prog in "$window" "$batch"; do
  out=$(LANGUAGE=zh_CN "$prog" --lang en --help 2>/dev/null) || fail "$prog --lang en --help"
  [[ $out == "Usage: $(basename "$prog") [options]"* ]] || fail "$prog --lang en said: ${out%%$'\n'*}"
  out=$(LANGUAGE=en "$prog" --help 2>/dev/null)
  [[ $out == "Usage: "* ]] || fail "$prog under LANGUAGE=en said: ${out%%$'\n'*}"
  out=$(LANGUAGE=en "$prog" --lang zh --help 2>/dev/null)
  [[ $out == "用法："* ]] || fail "$prog --lang zh said: ${out%%$'\n'*}"
done
err=$(QT_QPA_PLATFORM=offscreen "$window" --bogus 2>&1 >/dev/null)
code=$?
[[ $code -eq 2 ]] || fail "unknown option exited $code"
[[ $err == *"--bogus"* ]] || fail "unknown option not named: $err"
# Bash completion from the batch's own options.
# shellcheck disable=SC1090
source <("$batch" --completion bash)
COMP_WORDS=(lumitrel-batch --mo); COMP_CWORD=1; _lumitrel_batch
[[ " ${COMPREPLY[*]} " == *" --mode "* && " ${COMPREPLY[*]} " == *" --model "* ]] ||
  fail "completion of --mo gave: ${COMPREPLY[*]}"
COMP_WORDS=(lumitrel-batch --mode i); COMP_CWORD=2; _lumitrel_batch
[[ "${COMPREPLY[*]}" == image ]] || fail "completion of --mode i gave: ${COMPREPLY[*]}"
echo ok
