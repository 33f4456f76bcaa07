#!/usr/bin/env bash
# Start-up of build/velquanta beyond its five-second wait (to the first frame
# of the show), on the cores given, a few runs: bench/synth/startup.sh 0-7 5
# runs five times on cores 0 to 7 (default: every core, 3 runs); DEMO=path
# times another build of the demo with the same probe. Needs the build with
# -DVELQUANTA_BENCH=ON; starts an Xvfb of its own when no display is set;
# sound goes to SDL's disk driver.
set -euo pipefail
cd "$(dirname "$0")/../.."
. scripts/lib.sh
cores=${1:-0-$(($(nproc) - 1))}
runs=${2:-3}
probe=build/bench/synth/libvelquanta_startup_probe.so
demo=${DEMO:-build/velquanta}
[ -f "$probe" ] || { echo "no $probe: build with -DVELQUANTA_BENCH=ON" >&2; exit 2; }
ensure_display
out=$(mktemp -d)
trap 'rm -rf "$out"; [ -n "${XVFB_PID:-}" ] && kill "$XVFB_PID" 2>/dev/null || true' EXIT
for run in $(seq 1 "$runs"); do
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$out/audio.raw" SDL_DISKAUDIODELAY=20 \
    LD_PRELOAD="$PWD/$probe" taskset -c "$cores" "$demo" -w 2>&1 >/dev/null |
    grep startup_after_wait_s | sed "s/^/cores $cores run $run: /"
done
