#!/bin/bash
# Bytes and SSIM along the quality scale: Vellumo's engine at quality 10…100 and gifski at -Q 30…100
# on the same frames (see below), on the five clips of bench_gif_engines (made here at 5 s) plus a screen recording
# (a scrolling document with a moving cursor), at 720 and 480 lines, 12.5 fps, 3 s from 1 s. Writes one
# table per clip and height into OUT and, with gnuplot, one picture per clip.
#
#   bench/quality_curves.sh BUILD_DIR GIFSKI OUT [jobs]
#
# GIFSKI is the peer tool's binary (see README.md); runs take turns `jobs` at a time (3 unless told).
set -euo pipefail
build=$(realpath "$1"); gifski=$2; out=$(realpath -m "$3"); jobs=${4:-3}
vellumo=$build/src/entry/vellumo
clips=$out/clips
mkdir -p "$clips"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf

scene() {  # size rate: a test card blended with moving gradients, grain in time; the same every run (the
  # gradients' seed and colours given, the noise seeded: FFmpeg 5.1 draws them at random otherwise)
  local w=${1%x*} h=${1#*x}
  echo "testsrc2=s=$1:r=$2:d=5[t];gradients=s=$1:r=$2:d=5:speed=0.03:seed=1:x0=0:y0=0:x1=$w:y1=$h:c0=0x2050b0:c1=0xd09030:nb_colors=2[g];[t][g]blend=all_mode=average,noise=alls=6:allf=t+u:all_seed=1,format=yuv420p"
}
make_clip() {  # name graph codec…
  local name=$1 graph=$2; shift 2
  [ -f "$clips/$name" ] || ffmpeg -nostdin -v error -y -f lavfi -i "$graph" "$@" "$clips/$name"
}
make_clip "h264 1080p25 long GOP.mp4" "$(scene 1920x1080 25)" -c:v libx264 -preset fast -crf 20 -g 250 -bf 3
make_clip "prores 1080p25.mov" "$(scene 1920x1080 25)" -c:v prores_ks -profile:v 2
make_clip "h264 1080p29.97.mp4" "$(scene 1920x1080 30000/1001)" -c:v libx264 -preset fast -crf 20
make_clip "hevc 1080x1920 portrait.mp4" "$(scene 1080x1920 25)" -c:v libx265 -preset ultrafast -crf 24 -x265-params log-level=error
make_clip "vp9 720p25.webm" "$(scene 1280x720 25)" -c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 3M
if [ ! -f "$clips/doc.txt" ]; then
  words=(the of and GIF export frame palette quality budget lossy colour stretch preview window clip board timeline speed)
  RANDOM=3
  for _ in $(seq 160); do
    line=""; for _ in $(seq $((RANDOM % 10 + 3))); do line+="${words[RANDOM % ${#words[@]}]} "; done; echo "$line"
  done > "$clips/doc.txt"
fi
make_clip "screen 1080p25.mp4" "color=c=white:s=1920x1080:r=25:d=5,drawbox=x=0:y=0:w=72:h=1080:color=0x2a4d8f:t=fill,drawtext=fontfile=$font:textfile=$clips/doc.txt:fontsize=30:fontcolor=0x202020:line_spacing=13:x=105:y=75-t*60,drawtext=fontfile=$font:text='|':fontsize=39:fontcolor=black:x=450+t*105:y=495,format=yuv420p" -c:v libx264 -preset fast -crf 18

# Both encoders get the same frames: the stretch at 12.5 fps, scaled with lanczos, as PNG pictures for
# gifski and as a lossless clip of them at that rate and size for Vellumo. SSIM is FFmpeg's, against them,
# frame n against frame n: both streams are put at n seconds, since the ssim filter pairs frames by time and
# the GIF's time base (1/100 s) is not the pictures' (1/12.5 s).
ssim() {  # gif frames (an odd side of the frames is one less in our GIF, which rounds sizes to even)
  local size; size=$(ffprobe -v error -show_entries stream=width,height -of csv=p=0:s=x "$1" | tr x :)
  ffmpeg -nostdin -i "$1" -framerate 12.5 -i "$2/f%04d.png" -lavfi \
    "[0:v]format=rgb24,setpts=N/TB[g];[1:v]crop=$size:0:0,format=rgb24,setpts=N/TB[r];[g][r]ssim" -f null - 2>&1 |
    grep -o 'All:[0-9.]*' | cut -d: -f2
}
ours() {  # frames quality
  local gif; gif=$(mktemp --suffix=.gif)
  local h; h=$(ffprobe -v error -show_entries stream=height -of csv=p=0 "$1/f0001.png")
  "$vellumo" --export "$1/frames.mkv" -o "$gif" --height "$h" --fps 12.5 --quality "$2" --encoder vellumo >/dev/null
  echo "vellumo $2 $(stat -c %s "$gif") $(ssim "$gif" "$1")"
  rm -f "$gif"
}
peer() {  # frames quality
  local gif; gif=$(mktemp --suffix=.gif)
  local w; w=$(ffprobe -v error -show_entries stream=width -of csv=p=0 "$1/f0001.png")
  "$gifski" -q --fps 12.5 --width "$w" -Q "$2" -o "$gif" "$1"/f*.png
  echo "gifski $2 $(stat -c %s "$gif") $(ssim "$gif" "$1")"
  rm -f "$gif"
}
export -f ssim ours peer
export vellumo gifski

for clip in "$clips"/*.{mp4,mov,webm}; do
  name=$(basename "$clip")
  for height in 720 480; do
    table="$out/${name%.*} ${height}.dat"
    [ -s "$table" ] && continue
    frames="$out/frames/$name $height"
    if [ ! -d "$frames" ]; then
      mkdir -p "$frames.part"
      ffmpeg -nostdin -v error -ss 1 -t 3 -i "$clip" -vf "fps=12.5,scale=-2:$height:flags=lanczos,setsar=1" "$frames.part/f%04d.png"
      ffmpeg -nostdin -v error -framerate 12.5 -i "$frames.part/f%04d.png" -c:v ffv1 "$frames.part/frames.mkv"
      mv "$frames.part" "$frames"
    fi
    {
      for q in 10 20 30 40 50 60 70 80 90 100; do echo "ours \"$frames\" $q"; done
      for q in 30 40 50 60 70 80 90 100; do echo "peer \"$frames\" $q"; done
    } | xargs -d "\n" -P "$jobs" -I{} bash -c "{}" | sort -k1,1 -k2n > "$table.part"
    mv "$table.part" "$table"
    rm -rf "$frames"
  done
done

command -v gnuplot >/dev/null || { echo "gnuplot is not installed: tables only" >&2; exit 0; }
for table in "$out"/*" 720.dat"; do
  base=${table% 720.dat}; name=$(basename "$base")
  gnuplot <<EOF
set terminal pngcairo size 900,420 font "DejaVu Sans,10"
set output "$base.png"
set multiplot layout 1,2 title "$name: SSIM against bytes, 12.5 fps, 3 s"
set xlabel "MB"; set ylabel "SSIM"; set key bottom right; set grid
do for [h in "720 480"] {
  set title h." lines"
  file = "$base ".h.".dat"
  plot file using (strcol(1) eq "vellumo" ? column(3)/1e6 : 1/0):4 with linespoints pt 7 title "Vellumo q10…100", \
       file using (strcol(1) eq "gifski" ? column(3)/1e6 : 1/0):4 with linespoints pt 5 title "gifski 1.7.1 -Q 30…100"
}
unset multiplot
EOF
done
