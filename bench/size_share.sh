#!/bin/bash
# How a GIF's size follows quality with everything else kept: Vellumo's engine at quality 10…100 on the clips
# quality_curves.sh made (12.5 fps, 3 s from 1 s, at 720 and 480 lines), each size as a share of the size at
# 100, and per quality the geometric mean of the shares over the clips and heights (the size target's
# `size_share` table). Prints a Markdown table.
#
#   bench/size_share.sh BUILD_DIR CLIP_FOLDER
set -euo pipefail
vellumo=$(realpath "$1")/src/entry/vellumo
clips=$2
gif=$(mktemp --suffix=.gif)
trap 'rm -f "$gif"' EXIT
qualities=(10 20 30 40 50 60 70 80 90 100)
declare -A logs
header="| clip | lines |"; rule="|---|---:|"
for q in "${qualities[@]}"; do header+=" $q |"; rule+="---:|"; done
echo "$header"; echo "$rule"
rows=0
for clip in "$clips"/*.{mp4,mov,webm}; do
  for height in 720 480; do
    declare -A bytes=()
    for q in "${qualities[@]}"; do
      "$vellumo" --export "$clip" -o "$gif" --start 1 --duration 3 --height "$height" --fps 12.5 --quality "$q" \
        --encoder vellumo >/dev/null
      bytes[$q]=$(stat -c %s "$gif")
    done
    row="| $(basename "$clip") | $height |"
    for q in "${qualities[@]}"; do
      share=$(echo "scale=6; ${bytes[$q]} / ${bytes[100]}" | bc -l)
      row+=" $(printf '%.3f' "$share") |"
      logs[$q]=$(echo "${logs[$q]:-0} + l($share)" | bc -l)
    done
    echo "$row"
    rows=$((rows + 1))
  done
done
row="| geometric mean | |"
for q in "${qualities[@]}"; do row+=" $(printf '%.3f' "$(echo "e(${logs[$q]} / $rows)" | bc -l)") |"; done
echo "$row"
