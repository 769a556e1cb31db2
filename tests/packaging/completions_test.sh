#!/usr/bin/env bash
# completions_test.sh BUILD: installs BUILD into a temporary DESTDIR and asks each shell's completion,
# loaded from the installed files the way the shell loads them, for `tq ` and `tq backup --`; each
# must offer exactly the commands, and the backup options, that the installed tq's parser knows
# (read from its own --help).
set -euo pipefail
build=$(realpath "$1")
here=$(dirname "$(realpath "$0")")
. "$here/install_common.sh"
for shell in bash zsh fish; do
  command -v "$shell" >/dev/null || fail "$shell is not installed (scripts/setup-packages.sh installs it)"
done
[ -f /usr/share/bash-completion/bash_completion ] || fail "bash-completion is not installed"
install_build "$build"
share="$prefix/share"

# What the parser knows: the commands, the options of one command (every name of each option).
commands() { "$prefix/bin/tq" --help | awk '/^Subcommands:/ {on = 1; next} on && NF {print $1}' | sort -u; }
options_of() {
  "$prefix/bin/tq" "$@" --help | awk '/^Options:/ {on = 1; next} /^[A-Z][a-z]*:/ {on = 0}
    on && $1 ~ /^-/ {n = split($1, names, ","); for (i = 1; i <= n; i++) {sub(/\{.*/, "", names[i]); print names[i]}}' |
    sort -u
}
commands >"$root/commands.want"
options_of backup >"$root/backup.want"
[ "$(wc -l <"$root/commands.want")" -ge 10 ] || fail "tq --help lists too few commands: $(cat "$root/commands.want")"
grep -qx -- "--all" "$root/backup.want" || fail "tq backup --help does not list --all: $(cat "$root/backup.want")"

# bash: bash-completion's own loader finds the file in a data folder of $XDG_DATA_DIRS, as for any
# installed completion; the function it registers is called as bash calls it on a Tab.
bash_complete() {
  HOME="$root/bash-home" XDG_DATA_HOME="$root/bash-data" XDG_DATA_DIRS="$share:/usr/share" \
    bash --norc --noprofile -c '
    . /usr/share/bash-completion/bash_completion
    __load_completion tq || exit 3
    COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); COMP_LINE="$*"; COMP_POINT=${#COMP_LINE}
    function=$(complete -p tq | sed -n "s/.*-F \([^ ]*\) .*/\1/p")
    [ -n "$function" ] || exit 4
    "$function" tq "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD-1]}"
    printf "%s\n" "${COMPREPLY[@]}"' bash "$@" | sort -u
}

# zsh: the real completion system (compinit) in an interactive zsh on a pseudo-terminal, with the
# installed _tq on its function path (zsh_complete.zsh records the matches it adds).
zsh_complete() {
  local out="$root/zsh.out"
  rm -f "$out"
  zsh -f "$here/zsh_complete.zsh" "$share/zsh/vendor-completions" "$out" "$root/zdot" "$1" || return 1
  [ -f "$out" ] || return 0
  sort -u "$out"
}

# fish: its own `complete -C`, loading tq.fish as it loads any installed completion: from the
# vendor_completions.d of a data folder in $XDG_DATA_DIRS, for a tq it finds on the PATH.
fish_complete() {
  HOME="$root/fish-home" XDG_CONFIG_HOME="$root/fish-config" XDG_DATA_HOME="$root/fish-data" \
    XDG_DATA_DIRS="$share:/usr/share" PATH="$prefix/bin:$PATH" fish -c "complete -C '$1'" | cut -f1 | sort -u
}

mkdir -p "$root/zdot"
check() {
  local shell=$1 what=$2 want=$3 got=$4
  if ! diff -u "$want" "$got" >"$root/diff"; then
    cat "$root/diff" >&2
    fail "$shell completes '$what' with other words than tq knows ('-' missing, '+' unknown to tq)"
  fi
  echo "$shell: '$what' completes to the $(wc -l <"$want") words tq knows"
}
for shell in bash zsh fish; do
  case $shell in
    bash)
      bash_complete tq "" >"$root/got.commands" || fail "bash could not complete 'tq '"
      bash_complete tq backup -- >"$root/got.backup" || fail "bash could not complete 'tq backup --'" ;;
    zsh)
      zsh_complete "tq " >"$root/got.commands" || fail "zsh could not complete 'tq '"
      zsh_complete "tq backup --" >"$root/got.backup" || fail "zsh could not complete 'tq backup --'" ;;
    fish)
      fish_complete "tq " >"$root/got.commands"
      fish_complete "tq backup --" >"$root/got.backup" ;;
  esac
  check "$shell" "tq " "$root/commands.want" "$root/got.commands"
  grep -- '^--' "$root/backup.want" >"$root/backup.long.want"
  check "$shell" "tq backup --" "$root/backup.long.want" "$root/got.backup"
done
