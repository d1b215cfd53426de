#!/usr/bin/env bash
# Time from process start to the first painted window, averaged over runs:
#   bench/startup.sh build/release/src/host/tinctora [runs]
# Runs under Xvfb when no display is set.
set -euo pipefail
bin="${1:?path to tinctora}"
runs="${2:-10}"
if [ -z "${DISPLAY:-}" ]; then
  Xvfb :97 -screen 0 1600x1000x24 >/dev/null 2>&1 &
  xvfb=$!
  trap 'kill $xvfb' EXIT
  export DISPLAY=:97
  sleep 1
fi
data="$(mktemp -d)"
total=0
for i in $(seq "$runs"); do
  start=$(date +%s%3N)
  painted=$(TINCTORA_DATA_DIR="$data" TINCTORA_STARTUP_PROBE=1 "$bin" 2>/dev/null | awk '/first-paint/ {print $2}')
  ms=$((painted - start))
  total=$((total + ms))
  echo "run $i: ${ms} ms"
done
echo "mean: $((total / runs)) ms"
