#!/usr/bin/env zsh
# lumitrel-batch's zsh completion as a person meets it: an interactive zsh
# on a pseudo-terminal, compinit loading the completion from the folder
# given, a line typed and Tab pressed; prints the words zsh lists (or, when
# one word fits, the line it completed) one a line.
#   zsh_completion.zsh FOLDER WORKDIR LINE
zmodload zsh/zpty
setopt extendedglob
dir=$1 work=$2 line=$3
zpty z "cd ${(q)work} && TERM=dumb LC_ALL=C.UTF-8 zsh -f -i"
zpty -w z "PS1='>' ; fpath=(${(q)dir} \$fpath); autoload -U compinit; compinit -u -D;" \
  "setopt autolist nolistbeep; unsetopt listambiguous; print READY"
zpty -r z out '*READY*'
zpty -n -w z "lumitrel-batch $line"$'\t'
# What the shell writes back, until it has been quiet for a while.
out='' quiet=0
while (( quiet < 20 )); do
  if zpty -r -t z chunk 2>/dev/null; then out+=$chunk quiet=0; else sleep 0.1; (( quiet++ )); fi
done
zpty -d z
# Without the terminal's codes, the lines after the one typed.
out=${out//$'\e'\[[0-9?;]#[a-zA-Z]/}
out=${out//[$'\r\a']/}
typeset -a lines words
lines=("${(@f)out}")
for l in $lines; do
  [[ $l == *'lumitrel-batch '* ]] && { last=${l##*>}; continue; }
  [[ -n $last && $l != '>'* && $l == *[^[:space:]]* ]] && words+=(${=l})
done
if (( ${#words} )); then print -l -- $words; else print -r -- "${last}"; fi
