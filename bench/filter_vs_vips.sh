#!/usr/bin/env bash
# Times the whole process of a batch blur against vips on the same JPEG, alternating runs:
#   bench/filter_vs_vips.sh path/to/tinctora photo.jpg [runs]
# Tinctora's "blur" is a box of window 2r + 1 run twice (across, then down); vips gets the
# Gaussian of the same variance, sigma = sqrt(((2r + 1)^2 - 1) / 12), about 6.06 for r = 10.
# Both write JPEG at quality 92. Without a photo, make one: vips gaussnoise, blurred, 6000 x 4000.
set -euo pipefail
bin="${1:?tinctora}"; jpg="${2:-}"; runs="${3:-5}"; radius=10
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
if [ -z "$jpg" ]; then
  jpg="$out/photo.jpg"
  for band in r g b; do vips gaussnoise "$out/$band.v" 6000 4000 --mean 128 --sigma 60; done
  vips bandjoin "$out/r.v $out/g.v $out/b.v" "$out/n.v"
  vips gaussblur "$out/n.v" "$out/s.v" 3
  vips cast "$out/s.v" "$jpg[Q=92]" uchar
fi
sigma=$(awk -v r="$radius" 'BEGIN { printf "%.4f", sqrt(((2 * r + 1) ^ 2 - 1) / 12) }')
ms() { local s e; s=$(date +%s%N); "$@" >/dev/null 2>&1; e=$(date +%s%N); echo $(((e - s) / 1000000)); }
t=0; v=0; best_t=999999; best_v=999999
for i in $(seq "$runs"); do
  a=$(ms "$bin" --filter "blur:radius=$radius" --export-filename "$out/t.jpg" --export-quality 0.92 "$jpg")
  b=$(ms vips gaussblur "$jpg" "$out/v.jpg[Q=92]" "$sigma")
  t=$((t + a)); v=$((v + b))
  best_t=$((a < best_t ? a : best_t)); best_v=$((b < best_v ? b : best_v))
done
echo "blur radius $radius (vips sigma $sigma), $runs runs each, alternating"
echo "tinctora: mean $((t / runs)) ms, best $best_t ms"
echo "vips:     mean $((v / runs)) ms, best $best_v ms"
awk -v t="$t" -v v="$v" -v bt="$best_t" -v bv="$best_v" 'BEGIN { printf "ratio: %.2f (mean), %.2f (best)\n", t / v, bt / bv }'
