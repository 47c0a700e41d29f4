#!/bin/bash
# The program's mix of a song, timed from outside, beside `sox -m` of the
# same source files and a `cat` of them (the time of reading them), in the
# same run, each pinned to one core: stereo 48 kHz tracks of 48 s, 16- and
# 24-bit, 8 and 31 tracks (a section holds 32 tracks; more need a
# subsection, which a script cannot make). The song is made first by a
# script that imports every file onto a track of its own (after the new
# song's first track) and saves it; the timed run opens it headless and
# mixes it "To File" at the sources' bits, packet 2048, quality Fastest
# (on one core multi-core is off). Prints one line per case: the median
# seconds of each over the repeats, and the ratios sox/render (goal >= 3)
# and render/cat (goal <= 2).
#
#   bench/render_beside_sox.sh [PROGRAM] [REPEATS] [CPU]
# (PROGRAM: build-rel/kestel when not given.)
set -euo pipefail

program=$(realpath "${1:-build-rel/kestel}")
repeats=${2:-3}
cpu=${3:-3}
# A new song plays at 110 BPM in 4/4: 22 bars last exactly 48 s, so the
# mix covers what sox mixes and no more.
seconds=48
bars=22
work=$(mktemp -d /tmp/kestel-render-beside-sox-XXXXXX)
trap 'rm -rf "$work"' EXIT
export KESTEL_HOME="$work/home"
mkdir -p "$KESTEL_HOME"

# Wall seconds of a command pinned to the core, its output thrown away.
timed() {
  local start end
  start=$(date +%s.%N)
  taskset -c "$cpu" "$@" > /dev/null 2>&1
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }

for bits in 16 24; do
  for tracks in 8 31; do
    folder="$work/$bits-$tracks"
    mkdir -p "$folder"
    files=()
    import=""
    for ((t = 1; t <= tracks; ++t)); do
      file="$folder/track-$t.aif"
      sox -n -r 48000 -c 2 -b "$bits" "$file" synth "$seconds" whitenoise vol 0.02
      files+=("$file")
      import+="answer chooser $file"$'\n'"menu File \"Import Audio...\""$'\n'"wait passes 2"$'\n'
    done
    printf '%sanswer chooser %s\nmenu File "Save As..."\nquit\n' "$import" "$folder/song.bysq" > "$folder/make.ks"
    "$program" --headless --script "$folder/make.ks" > /dev/null
    cat > "$folder/mix.ks" <<EOF
wait document song.bysq
select tracks 2 $((tracks + 1))
select bars 1 $bars
answer choice 3 "To File"
answer choice 4 48kHz
answer choice 5 $bits
answer choice 6 2048
answer slider 10 2
answer check 14 off
answer dialog 1
menu File "Mix or Render Tracks..."
wait rendered
answer dialog 3
quit
EOF
    sox_inputs=()
    for file in "${files[@]}"; do sox_inputs+=(-v 1 "$file"); done
    # Everything read once, so that every run finds the page cache warm.
    cat "${files[@]}" > /dev/null
    renders=() soxes=() cats=()
    for ((r = 0; r < repeats; ++r)); do
      rm -f "$folder/Mix.caf"
      renders+=("$(timed "$program" --headless --script "$folder/mix.ks" "$folder/song.bysq")")
      [ -s "$folder/Mix.caf" ] || { echo "the render of $tracks $bits-bit tracks made no file" >&2; exit 1; }
      soxes+=("$(timed sox -m "${sox_inputs[@]}" -b "$bits" "$folder/sox.aif")")
      cats+=("$(timed cat "${files[@]}")")
      # Both mixes must cover the same frames, or the times compare unequal work.
      [ "$(soxi -s "$folder/Mix.caf")" = "$(soxi -s "$folder/sox.aif")" ] ||
        { echo "the render of $tracks $bits-bit tracks is not as long as sox's mix" >&2; exit 1; }
    done
    render=$(printf '%s\n' "${renders[@]}" | median)
    soxm=$(printf '%s\n' "${soxes[@]}" | median)
    catm=$(printf '%s\n' "${cats[@]}" | median)
    printf '%2d-bit %2d tracks: render %.3f s  sox -m %.3f s  cat %.3f s  sox/render %.2f  render/cat %.2f\n' \
      "$bits" "$tracks" "$render" "$soxm" "$catm" "$(echo "$soxm / $render" | bc -l)" "$(echo "$render / $catm" | bc -l)"
  done
done
