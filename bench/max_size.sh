#!/bin/bash
# `--export --max-size` at 2, 5 and 10 MB on the clips quality_curves.sh made (720 lines, 12.5 fps, 3 s from
# 1 s): the size reached as a share of the limit, the quality and rate chosen, and the wall time against one
# plain export of the settings chosen. Prints a Markdown table.
#
#   bench/max_size.sh BUILD_DIR CLIP_FOLDER
set -euo pipefail
vellumo=$(realpath "$1")/src/entry/vellumo
clips=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seconds() { local t0 t1; t0=$(date +%s.%N); "$@" >"$work/out" 2>"$work/err"; t1=$(date +%s.%N); echo "$t1 - $t0" | bc; }

echo "| clip | limit | bytes | × limit | quality | fps | wall s | plain s | × plain |"
echo "|---|---:|---:|---:|---:|---:|---:|---:|---:|"
for clip in "$clips"/*.{mp4,mov,webm}; do
  for limit in 2M 5M 10M; do
    common=(--start 1 --duration 3 --height 720 --fps 12.5 --encoder vellumo)
    wall=$(seconds "$vellumo" --export "$clip" -o "$work/fit.gif" "${common[@]}" --max-size "$limit") || {
      echo "| $(basename "$clip") | $limit | $(tr '\n' ' ' <"$work/err") | | | | | | |"; continue; }
    quality=$(grep -o 'chất lượng [0-9]*' "$work/out" | grep -o '[0-9]*$')
    fps=$(grep -o '@ [0-9.]* fps' "$work/out" | grep -o '[0-9.]*')
    height=$(grep -o ': [0-9]*x[0-9]*' "$work/out" | cut -dx -f2)
    bytes=$(stat -c %s "$work/fit.gif")
    plain=$(seconds "$vellumo" --export "$clip" -o "$work/plain.gif" --start 1 --duration 3 --height "$height" \
      --fps "$fps" --quality "$quality" --encoder vellumo)
    share=$(echo "scale=3; $bytes / ${limit%M} / 1000000" | bc)
    ratio=$(echo "scale=2; $wall / $plain" | bc)
    echo "| $(basename "$clip") | $limit | $bytes | $share | $quality | $fps | $wall | $plain | $ratio |"
  done
done
