#!/usr/bin/env bash
# The synthesizer of this build against another build of the tree (an older
# commit, say), side by side in one run, so that both meet the same machine:
#   bench/synth/side_by_side.sh OTHER_BUILD [ROUNDS]
# OTHER_BUILD holds velquanta, velquanta-wav and bench/synth/synth_bench
# (configured with -DVELQUANTA_TOOLS=ON -DVELQUANTA_BENCH=ON). Each round runs,
# for one build and then the other: the plain renderer, the fast one on one
# thread and as the demo runs it (google benchmark), the peak memory of a
# song export, and the demo's start-up beyond its wait (startup.sh). Prints a
# line a measurement, marked "this" or "other".
set -euo pipefail
cd "$(dirname "$0")/../.."
other=${1:?usage: bench/synth/side_by_side.sh OTHER_BUILD [ROUNDS]}
rounds=${2:-2}
for f in velquanta velquanta-wav bench/synth/synth_bench; do
  for b in build "$other"; do
    [ -x "$b/$f" ] || { echo "no $b/$f: build it with -DVELQUANTA_TOOLS=ON -DVELQUANTA_BENCH=ON" >&2; exit 2; }
  done
done
command -v /usr/bin/time >/dev/null || { echo "no /usr/bin/time (Debian package time)" >&2; exit 2; }
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
for round in $(seq 1 "$rounds"); do
  for side in this other; do
    b=build
    [ "$side" = other ] && b=$other
    "$b/bench/synth/synth_bench" --benchmark_filter='BM_ReferenceSong|BM_FastSong/1/|BM_DemoSong' 2>/dev/null |
      awk -v s="$side" '/^BM_/ {
        n = $1; sub(/\/iterations.*/, "", n); line = s " " n " " $2 " " $3
        for (i = 1; i <= NF; i++) if ($i ~ /^(x_reference|peak_rss_MB)=/) line = line " " $i
        print line }'
    /usr/bin/time -f "$side velquanta-wav peak_rss_MB=%M" -o "$out/time" "$b/velquanta-wav" "$out/song.wav" 2>/dev/null
    awk '{ split($3, kb, "="); printf "%s %s peak_rss_MB=%.1f\n", $1, $2, kb[2] / 1024 }' "$out/time"
    rm -f "$out/song.wav"
    DEMO="$b/velquanta" bash bench/synth/startup.sh "0-$(($(nproc) - 1))" 1 | sed "s/^/$side /"
  done
done
