#!/usr/bin/env bash
# Checks every #include outside tests/ and every target's link libraries against docs/layers.txt.
# Usage: check-layers.sh SOURCE_DIR LINKS_FILE
#   LINKS_FILE is written by the configure step (build/layer-links.txt): "target NAME FOLDER" and
#   "link NAME LIBRARY" lines.
# Prints one line per edge the list does not allow, and exits non-zero if there is any.
set -euo pipefail
source_dir=$1
links_file=$(realpath "$2")
cd "$source_dir"

# Every project header included from a file outside tests/, as "include FILE HEADER" lines.
includes() {
  local folders=() folder
  for folder in core app cli usb vadapter adapter tools bench fuzz; do
    [ -d "$folder" ] && folders+=("$folder")
  done
  ((${#folders[@]})) || return 0
  find "${folders[@]}" \( -name '*.cpp' -o -name '*.h' \) -print0 | sort -z |
    { xargs -0 -r grep -HoE '^#include "[a-z_]+/[^"]+"' || true; } |
    sed -E 's/^([^:]+):#include "(.*)"$/include \1 \2/'
}

includes | awk -v rules_file=docs/layers.txt -v links_file="$links_file" '
  # The unit a path belongs to: core/<lib>, tools/<tool>, tests/support, tests, or its top folder
  # (app/render and app/hexedit are the desktop program'"'"'s own libraries: unit app).
  function unit_of(path,   parts, n) {
    n = split(path, parts, "/")
    if ((parts[1] == "core" || parts[1] == "tools") && n >= 2) return parts[1] "/" parts[2]
    if (parts[1] == "tests" && parts[2] == "support") return "tests/support"
    return parts[1]
  }
  function glob_match(text, glob,   re) {
    re = glob
    gsub(/[.+^$(){}|\\]/, "\\\\&", re)
    gsub(/\*/, ".*", re)
    gsub(/\?/, ".", re)
    return text ~ ("^" re "$")
  }
  function check(from, to, what, external,   i) {
    if (from == to || from == "tests") return
    for (i = 1; i <= never_count; i++) {
      if (glob_match(from, never_from[i]) && glob_match(to, never_to[i])) {
        print what ": " from " must never use " to " (docs/layers.txt line " never_line[i] ")"
        failures++
        return
      }
    }
    # Libraries from outside the project are refused only by a "never" line.
    if (external || ((from SUBSEP to) in allowed)) return
    if (!((from SUBSEP to) in reported)) {
      print what ": " from " uses " to ", which docs/layers.txt does not allow"
      reported[from SUBSEP to] = 1
    }
    failures++
  }
  BEGIN {
    while ((getline line < rules_file) > 0) {
      number++
      sub(/#.*/, "", line)
      if (line !~ /[^ \t]/) continue
      split(line, halves, ":")
      left = halves[1]; right = substr(line, length(left) + 2)
      from_count = split(left, froms, " ")
      to_count = split(right, tos, " ")
      if (froms[1] == "never") {
        for (f = 2; f <= from_count; f++)
          for (t = 1; t <= to_count; t++) {
            never_count++
            never_from[never_count] = froms[f]; never_to[never_count] = tos[t]; never_line[never_count] = number
          }
      } else {
        for (t = 1; t <= to_count; t++) allowed[froms[1] SUBSEP tos[t]] = 1
      }
    }
    while ((getline line < links_file) > 0) {
      split(line, field, " ")
      if (field[1] == "target") folder_of[field[2]] = field[3]
      else if (field[1] == "link") { link_count++; link_from[link_count] = field[2]; link_to[link_count] = field[3] }
    }
  }
  $1 == "include" { check(unit_of($2), unit_of($3), $2 " includes " $3, 0) }
  END {
    for (i = 1; i <= link_count; i++) {
      library = link_to[i]
      what = "target " link_from[i] " links " library
      if (library in folder_of) check(unit_of(folder_of[link_from[i]]), unit_of(folder_of[library]), what, 0)
      else check(unit_of(folder_of[link_from[i]]), library, what, 1)
    }
    if (failures > 0) {
      print failures " edge(s) break the layers; fix the code, or docs/layers.txt where the code is right."
      exit 1
    }
    print "Every include and link keeps to docs/layers.txt."
  }'
