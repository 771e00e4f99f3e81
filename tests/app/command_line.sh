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
# Each option's values, whole or begun, and as --option=value.
expect() {  # expect "WORDS…" "WANTED…", in any order
  local words=$1 wanted=$2
  read -ra COMP_WORDS <<<"$words"
  [[ $words == *" " ]] && COMP_WORDS+=("")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _lumitrel_batch
  local got want
  got=$(printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd' ')
  want=$(tr ' ' '\n' <<<"$wanted" | LC_ALL=C sort | paste -sd' ')
  [[ $got == "$want" ]] || fail "completion of '$words' gave: $got (not $want)"
}
expect "lumitrel-batch --mode " "edit image video"
expect "lumitrel-batch --site " "cn intl plan"
expect "lumitrel-batch --site i" "intl"
expect "lumitrel-batch --lang " "zh en auto"
expect "lumitrel-batch --lang e" "en"
expect "lumitrel-batch --output-format " "png jpeg"
expect "lumitrel-batch --output-format j" "jpeg"
expect "lumitrel-batch --optimize-prompt " "standard fast"
expect "lumitrel-batch --task-type e" "edit extend"
expect "lumitrel-batch --output-format = " "png jpeg"
expect "lumitrel-batch --mode = v" "video"
expect "lumitrel-batch --prompt " ""
expect "lumitrel-batch --mode image --out" "--out --output-format"
expect "lumitrel-batch --tra" "--transparent"
# Folders for --out, files for --table, in the folder the shell is in.
here=$(mktemp -d) || fail mktemp
trap 'rm -rf "$here"' EXIT
mkdir "$here/结果" "$here/runs"
touch "$here/rows.csv" "$here/runs.txt"
cd "$here" || fail cd
expect "lumitrel-batch --out " "runs 结果"
expect "lumitrel-batch --out r" "runs"
expect "lumitrel-batch --table r" "rows.csv runs runs.txt"
cd - >/dev/null || fail cd
# The zsh completion offers the same values, driven in an interactive zsh
# (scripts/setup --tests installs it).
command -v zsh >/dev/null || fail "zsh is not installed (scripts/setup --tests)"
zdir=$(mktemp -d) || fail mktemp
trap 'rm -rf "$here" "$zdir"' EXIT
"$batch" --completion zsh >"$zdir/_lumitrel-batch" || fail "zsh completion"
mkdir "$here/done"
zexpect() {  # zexpect "LINE" "WANTED…", in any order
  local got want
  got=$(zsh "$(dirname "$0")/zsh_completion.zsh" "$zdir" "$here" "$1" | LC_ALL=C sort | paste -sd' ')
  want=$(tr ' ' '\n' <<<"$2" | LC_ALL=C sort | paste -sd' ')
  [[ $got == "$want" ]] || fail "zsh completion of '$1' gave: $got (not $want)"
}
zexpect "--mode " "edit image video"
zexpect "--site " "cn intl plan"
zexpect "--lang " "zh en auto"
zexpect "--output-format " "png jpeg"
zexpect "--out " "done/ runs/ 结果/"
zexpect "--mode=" "edit image video"
[[ $(zsh "$(dirname "$0")/zsh_completion.zsh" "$zdir" "$here" "--site i") == "lumitrel-batch --site intl " ]] ||
  fail "zsh completion of --site i"
echo ok
