#!/usr/bin/env bash
# Seeds the PS2 card target with the data bytes of the first pages of a freshly formatted card.
# Usage: seed-fuzz_ps2_card.sh CORPUS_DIR BUILD_DIR
set -euo pipefail
corpus=$1
build=$2
[ -x "$build/cli/tq" ] || exit 0
[ -f "$corpus/formatted-card" ] && exit 0
image=$(mktemp)
trap 'rm -f "$image"' EXIT
"$build/cli/tq" --yes mkcard ps2 "$image" >/dev/null
python3 - "$image" "$corpus/formatted-card" <<'PY'
import sys
raw = open(sys.argv[1], 'rb').read()
pages = 96
open(sys.argv[2], 'wb').write(b''.join(raw[p * 528:p * 528 + 512] for p in range(pages)))
PY
