#!/usr/bin/env bash
# Times the command-line export against vips (libvips-tools) doing the same work, alternating
# runs, and reports wall time, CPU time and peak memory of the whole process:
#   bench/cli_vs_vips.sh path/to/tinctora [runs] [folder]
# The inputs are made once in `folder` (default /tmp/tinctora-bench) with vips: a 6000 x 4000
# photo-like picture as JPEG and PNG, and five such RGBA layers as PNGs and as a project.
# Like is compared with like:
#   JPEG -> JPEG  at quality 92 with 4:2:0 chroma, as ours writes;
#   PNG  -> PNG   at zlib level 6 with every row filter tried, as ours does;
#   project -> PNG  five layers composited with "over", written as above;
#   PNG  -> TIFF  uncompressed RGB in strips (the photo is opaque, so no flattening differs).
set -euo pipefail
bin="${1:?path to tinctora}"; runs="${2:-3}"; dir="${3:-/tmp/tinctora-bench}"
w=6000; h=4000
mkdir -p "$dir"
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT

# Smooth colour fields with fine detail and grain, like a photograph of a soft subject.
picture() { # seed bands file
  local t; t="$(mktemp -d)"
  local parts=()
  for c in $(seq 0 $(($2 - 1))); do
    vips perlin "$t/p.v" $w $h --cell-size 400 --uchar --seed $(($1 * 10 + c))
    vips perlin "$t/q.v" $w $h --cell-size 37 --uchar --seed $(($1 * 10 + c + 5))
    vips gaussnoise "$t/n.v" $w $h --sigma 6 --mean 0 --seed $(($1 * 10 + c + 7))
    vips linear "$t/q.v" "$t/qq.v" 0.25 0
    vips add "$t/p.v" "$t/qq.v" "$t/a.v"
    vips add "$t/a.v" "$t/n.v" "$t/b.v"
    vips cast "$t/b.v" "$t/c$c.v" uchar
    parts+=("$t/c$c.v")
  done
  vips bandjoin "${parts[*]}" "$t/all.v"
  vips copy "$t/all.v" "$3"
  rm -rf "$t"
}

if [ ! -f "$dir/five.tcm" ]; then
  echo "making inputs in $dir ..." >&2
  picture 9 3 "$dir/photo.png"
  vips copy "$dir/photo.png" "$dir/photo.jpg[Q=95]"
  for i in 1 2 3 4 5; do picture "$i" 4 "$dir/l$i.png"; done
  {
    printf '{"version":3,"docW":%d,"docH":%d,"layers":[' $w $h
    # Index 0 is the top layer: l1 over l2 over ... over l5.
    for i in 1 2 3 4 5; do
      [ "$i" -gt 1 ] && printf ','
      printf '{"name":"L%d","visible":true,"opacity":1,"blendMode":"source-over","x":0,"y":0,"isGroup":false,' "$i"
      printf '"data":"data:image/png;base64,'
      base64 -w0 "$dir/l$i.png"
      printf '","mask":null,"textData":null}'
    done
    printf '],"activeIdx":0}'
  } > "$dir/five.tcm.part"
  mv "$dir/five.tcm.part" "$dir/five.tcm"
fi

declare -A wall cpu mem
measure() { # key command...
  local key="$1"; shift
  /usr/bin/time -o "$out/time" -f '%e %U %S %M' "$@" >/dev/null 2>&1
  read -r e u s m < "$out/time"
  wall[$key]=$(echo "${wall[$key]:-0} + $e" | bc)
  cpu[$key]=$(echo "${cpu[$key]:-0} + $u + $s" | bc)
  mem[$key]=$(( m > ${mem[$key]:-0} ? m : ${mem[$key]:-0} ))
}

for i in $(seq "$runs"); do
  measure tj "$bin" --export-filename "$out/t.jpg" --export-quality 0.92 "$dir/photo.jpg"
  measure vj vips copy "$dir/photo.jpg" "$out/v.jpg[Q=92,subsample-mode=on]"
  measure tp "$bin" --export-filename "$out/t.png" "$dir/photo.png"
  measure vp vips copy "$dir/photo.png" "$out/v.png[compression=6,filter=all]"
  measure tc "$bin" --export-filename "$out/tc.png" "$dir/five.tcm"
  measure tt "$bin" --export-filename "$out/t.tif" "$dir/photo.png"
  measure vt vips copy "$dir/photo.png" "$out/v.tif"
  measure vc vips composite "$dir/l5.png $dir/l4.png $dir/l3.png $dir/l2.png $dir/l1.png" "$out/vc.png[compression=6,filter=all]" "2 2 2 2" # 2: over
done

report() { # label ours theirs oursFile theirsFile
  local tw vw
  tw=$(echo "scale=2; ${wall[$2]} / $runs" | bc); vw=$(echo "scale=2; ${wall[$3]} / $runs" | bc)
  printf '%-16s tinctora %6.2f s (cpu %6.2f s, peak %4d MB)   vips %6.2f s (cpu %6.2f s, peak %4d MB)   time ratio %.2f\n' \
    "$1" "$tw" "$(echo "scale=2; ${cpu[$2]} / $runs" | bc)" $((mem[$2] / 1024)) \
    "$vw" "$(echo "scale=2; ${cpu[$3]} / $runs" | bc)" $((mem[$3] / 1024)) "$(echo "scale=3; $tw / $vw" | bc)"
  printf '%-16s sizes: tinctora %d bytes, vips %d bytes\n' "" "$(stat -c %s "$4")" "$(stat -c %s "$5")"
}
echo "$runs runs each, $(nproc) cores"
report "JPEG -> JPEG" tj vj "$out/t.jpg" "$out/v.jpg"
report "PNG -> PNG" tp vp "$out/t.png" "$out/v.png"
report "project -> PNG" tc vc "$out/tc.png" "$out/vc.png"
report "PNG -> TIFF" tt vt "$out/t.tif" "$out/v.tif"
