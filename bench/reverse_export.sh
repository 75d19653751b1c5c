#!/bin/bash
# A reversed `--export` of 3 s and 60 s of 1080p long-GOP H.264 (key frames 10 s apart, B-frames) at the sd and
# hd presets with Vellumo's engine (sd only with FFmpeg's chain, which holds the whole stretch in memory either
# way), beside the same export forwards: wall time, peak resident memory and the most bytes the run held open at
# once in the temporary folder (files named or not, sampled every 20 ms).
# The clip is made once in CLIP_FOLDER (default $TMPDIR/vellumo-bench). Prints a Markdown table.
#
#   bench/reverse_export.sh BUILD_DIR [CLIP_FOLDER]
set -euo pipefail
vellumo=$(realpath "$1")/src/entry/vellumo
folder=${2:-${TMPDIR:-/tmp}/vellumo-bench}
clip="$folder/1080p25 long GOP 66s.mp4"
mkdir -p "$folder"
if [ ! -f "$clip" ]; then
  echo "making $(basename "$clip") (once)…" >&2
  ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=s=1920x1080:r=25,noise=alls=4:allf=t" -frames:v 1650 \
    -c:v libx264 -preset veryfast -crf 20 -pix_fmt yuv420p -g 250 -keyint_min 250 -sc_threshold 0 -bf 3 \
    "$clip.part.mp4"
  mv "$clip.part.mp4" "$clip"
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/tmp" "$work/gif"

# Largest sum of the sizes of the files in the temporary folder that `pid` has open.
temporary_bytes() {
  local pid=$1 most=0 sum fd target
  while kill -0 "$pid" 2>/dev/null; do
    sum=0
    for fd in /proc/"$pid"/fd/*; do
      target=$(readlink "$fd" 2>/dev/null) || continue
      case "$target" in
        "$work/tmp"/*) sum=$((sum + $(stat -L -c %s "$fd" 2>/dev/null || echo 0))) ;;
      esac
    done
    [ "$sum" -gt "$most" ] && most=$sum
    sleep 0.02
  done
  echo "$most"
}

echo "| engine | preset | stretch | direction | wall s | peak RSS MB | temporary MB |"
echo "|---|---|---:|---|---:|---:|---:|"
for engine in vellumo ffmpeg; do
  presets=(sd hd)
  [ "$engine" = ffmpeg ] && presets=(sd)
  for preset in "${presets[@]}"; do
    for seconds in 3 60; do
      for direction in forwards reversed; do
        flag=()
        [ "$direction" = reversed ] && flag=(--reverse)
        t0=$(date +%s.%N)
        TMPDIR="$work/tmp" /usr/bin/time -f %M -o "$work/rss" "$vellumo" --export "$clip" -o "$work/gif/out.gif" --start 2 \
          --duration "$seconds" --preset "$preset" --encoder "$engine" "${flag[@]}" >/dev/null 2>"$work/err" &
        runner=$!
        sleep 0.05
        pid=$(pgrep -P "$runner" | head -n1 || true)
        most=$([ -n "$pid" ] && temporary_bytes "$pid" || echo 0)
        wait "$runner" || { echo "| $engine | $preset | $seconds s | $direction | failed: $(tr '\n' ' ' <"$work/err") | | |"; continue; }
        t1=$(date +%s.%N)
        echo "| $engine | $preset | $seconds s | $direction | $(echo "scale=2; ($t1 - $t0) / 1" | bc)" \
          "| $(($(cat "$work/rss") / 1024)) | $(echo "scale=1; $most / 1048576" | bc) |"
      done
    done
  done
done
