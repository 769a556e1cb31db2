#!/usr/bin/env zsh
# zsh_complete.zsh FUNCTIONS OUT WORK LINE: types LINE and a Tab into an interactive zsh whose
# completion system (compinit) has FUNCTIONS on its function path, and appends to OUT every match the
# completion adds. The matches are recorded where they are added (compadd), so what the completion
# offers is read without a screen; nothing else of the completion system is changed. WORK holds the
# completion system's dump file.
emulate -L zsh
zmodload zsh/zpty
functions_dir=$1 out=$2 work=$3 line=$4

# Reads what the shell prints until `mark` has been printed (the echoed command line holds it once,
# the output a second time); fails after ten seconds.
await() {
  local mark=$1 buffer chunk
  integer tries
  for (( tries = 0; tries < 200; tries++ )); do
    if zpty -r -t tq_shell chunk; then
      buffer+=$chunk
      [[ $buffer == *$mark*$mark* ]] && return 0
    else
      sleep 0.05
    fi
  done
  return 1
}

zpty tq_shell zsh -f -i
zpty -w tq_shell 'PS1=""; RPROMPT=""'
zpty -w tq_shell "fpath=(${(q)functions_dir} \$fpath); autoload -Uz compinit; compinit -u -d ${(q)work}/compdump"
# A call that asks compadd for its matches in an array (-O, -A, -D) adds nothing: it passes through.
zpty -w tq_shell "compadd() { if (( \${@[(I)-[OAD]]} )); then builtin compadd \"\$@\"; return; fi; local -a found; builtin compadd -O found \"\$@\"; print -rl -- \$found >> ${(q)out}; builtin compadd \"\$@\"; }"
zpty -w tq_shell "zstyle ':completion:*' menu no; zstyle ':completion:*' list-prompt ''"
# The line goes in only once the shell waits at its prompt: what is typed ahead of it is dropped.
zpty -w tq_shell "print SETUP-END"
await SETUP-END || { print -u2 "zsh did not start its completion system"; zpty -d tq_shell; exit 1 }
zpty -w -n tq_shell "$line"$'\t'
# Then clear the line and print a mark: once the mark is printed the completion has finished.
zpty -w tq_shell $'\C-u'"print COMPLETION-END"
if ! await COMPLETION-END; then
  print -u2 "zsh did not finish the completion of '$line'"
  zpty -d tq_shell
  exit 1
fi
zpty -d tq_shell
