#!/usr/bin/env bash
# Times the command-line export against vips on the same files, alternating runs:
#   bench/cli_vs_vips.sh path/to/tinctora photo.jpg photo.png [runs]
# JPEG: open and write JPEG at quality 0.92. PNG: open and write PNG at zlib level 6.
set -euo pipefail
bin="${1:?tinctora}"; jpg="${2:?jpeg}"; png="${3:?png}"; runs="${4:-3}"
out="$(mktemp -d)"
ms() { local s e; s=$(date +%s%N); "$@" >/dev/null 2>&1; e=$(date +%s%N); echo $(((e - s) / 1000000)); }
declare -A total
for i in $(seq "$runs"); do
  total[tj]=$(( ${total[tj]:-0} + $(ms "$bin" --export-filename "$out/t.jpg" --export-quality 0.92 "$jpg") ))
  total[vj]=$(( ${total[vj]:-0} + $(ms vips copy "$jpg" "$out/v.jpg[Q=92]") ))
  total[tp]=$(( ${total[tp]:-0} + $(ms "$bin" --export-filename "$out/t.png" "$png") ))
  total[vp]=$(( ${total[vp]:-0} + $(ms vips copy "$png" "$out/v.png[compression=6]") ))
done
echo "JPEG: tinctora $((total[tj] / runs)) ms, vips $((total[vj] / runs)) ms"
echo "PNG:  tinctora $((total[tp] / runs)) ms, vips $((total[vp] / runs)) ms"
echo "PNG sizes: tinctora $(stat -c %s "$out/t.png") bytes, vips $(stat -c %s "$out/v.png") bytes"
