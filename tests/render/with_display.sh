#!/bin/sh
# Runs a test program on the current display, or on a virtual one when there is none. Mesa and the
# font libraries keep caches until exit on purpose; the leak checker is told to leave those alone.
here=$(dirname "$0")
# The X keyboard library hands strndup() buffers without a terminating NUL and a length that fits
# them, which is allowed; the strict string check would stop every program that opens a display.
if [ -n "${ASAN_OPTIONS:-}" ]; then export ASAN_OPTIONS="$ASAN_OPTIONS:strict_string_checks=0"; fi
export LSAN_OPTIONS="suppressions=$here/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
if [ -n "$DISPLAY" ] || ! command -v xvfb-run >/dev/null 2>&1; then
  exec "$@"
fi
exec xvfb-run -a -s "-screen 0 1280x1024x24" "$@"
