#!/bin/bash
# `--export --max-size` at 2, 5 and 10 MB on the clips quality_curves.sh made (720 lines, 12.5 fps, 3 s from
# 1 s): the size reached as a share of the limit, the quality and rate chosen, and the wall time against one
# plain export of the settings chosen. Prints a Markdown table. Given a second build (an earlier one), each
# case runs in both, taking turns, so that both columns share the machine's load; the load average is printed
# before and after.
#
#   bench/max_size.sh BUILD_DIR CLIP_FOLDER [BEFORE_BUILD_DIR]
set -euo pipefail
clips=$2
builds=("$(realpath "$1")")
[ $# -ge 3 ] && builds=("$(realpath "$3")" "${builds[0]}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
seconds() { local t0 t1; t0=$(date +%s.%N); "$@" >"$work/out" 2>"$work/err"; t1=$(date +%s.%N); printf '%.2f' "$(echo "$t1 - $t0" | bc)"; }

# One build's cells for a clip and limit: bytes, share of the limit, quality, fps, wall, plain, × plain.
cells() {
  local vellumo=$1/src/entry/vellumo clip=$2 limit=$3 wall quality fps height bytes plain
  local common=(--start 1 --duration 3 --height 720 --fps 12.5 --encoder vellumo)
  wall=$(seconds "$vellumo" --export "$clip" -o "$work/fit.gif" "${common[@]}" --max-size "$limit") || {
    echo "$(tr '\n' ' ' <"$work/err") | | | | | |"; return; }
  quality=$(grep -o 'chất lượng [0-9]*' "$work/out" | grep -o '[0-9]*$')
  fps=$(grep -o '@ [0-9.]* fps' "$work/out" | grep -o '[0-9.]*')
  height=$(grep -o ': [0-9]*x[0-9]*' "$work/out" | cut -dx -f2)
  bytes=$(stat -c %s "$work/fit.gif")
  plain=$(seconds "$vellumo" --export "$clip" -o "$work/plain.gif" --start 1 --duration 3 --height "$height" \
    --fps "$fps" --quality "$quality" --encoder vellumo)
  cmp -s "$work/fit.gif" "$work/plain.gif" || quality="$quality (differs from the plain export)"
  printf '%s | %.3f | %s | %s | %s | %s | %.2f\n' "$bytes" "$(echo "scale=4; $bytes / ${limit%M} / 1000000" | bc)" "$quality" \
    "$fps" "$wall" "$plain" "$(echo "scale=3; $wall / $plain" | bc)"
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
echo
header="| clip | limit |"; rule="|---|---:|"
for build in "${builds[@]}"; do
  tag=""; [ ${#builds[@]} -gt 1 ] && tag=" ($([ "$build" = "${builds[0]}" ] && echo before || echo after))"
  header+=" bytes$tag | × limit | quality | fps | wall s | plain s | × plain |"; rule+="---:|---:|---:|---:|---:|---:|---:|"
done
echo "$header"; echo "$rule"
for clip in "$clips"/*.{mp4,mov,webm}; do
  for limit in 2M 5M 10M; do
    row="| $(basename "$clip") | $limit |"
    for build in "${builds[@]}"; do row+=" $(cells "$build" "$clip" "$limit") |"; done
    echo "$row"
  done
done
echo
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
