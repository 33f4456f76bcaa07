#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs the whole suite
# headless (on an Xvfb of its own when no display is set). Under CI (or with
# VELQUANTA_SANITIZE=1) two more passes follow: every test but the whole-show
# run and the tools' own suites in an AddressSanitizer, LeakSanitizer and
# UndefinedBehaviorSanitizer build, with one short run of each tool; and the
# synthesizer's tests and one short run of the demo in a ThreadSanitizer
# build. Arguments pass through to the first pass's ctest
# (for example -L long to run only the whole-show run).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
ensure_packages $TEST_PACKAGES
configure_and_build build -DVELQUANTA_TESTS=ON -DVELQUANTA_TOOLS=ON -DVELQUANTA_BENCH=ON
ensure_display
jobs=$(nproc)
[ "$jobs" -lt 4 ] && jobs=4
ctest --test-dir build --output-on-failure -j "$jobs" "$@"
if [ "${CI:-}" = "true" ] || [ "${VELQUANTA_SANITIZE:-}" = "1" ]; then
  started=$SECONDS
  configure_and_build build-sanitize -DVELQUANTA_SANITIZE=ON -DVELQUANTA_TESTS=ON -DVELQUANTA_TOOLS=ON \
    -DVELQUANTA_TOOL_TESTS=OFF -DVELQUANTA_BENCH=OFF
  # The fast unwinder: the full one deadlocks when it runs inside Mesa's JIT
  # registering its unwind tables. The first frame still names the library.
  # Mesa's rasterizer draws on the calling thread (the same pixels): its
  # worker threads, still winding down when the leak checker stops the
  # process at exit, crash the checker more often than not. A second try
  # stays for a checker that crashes all the same; a real finding fails twice.
  # The whole-show run (minutes, even unchecked) and the tools' own suites
  # (minutes of captures) are left to the first pass; here each tool makes
  # every kind of output it has once, briefly.
  export LP_NUM_THREADS=0 ASAN_OPTIONS=detect_leaks=1 \
    LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt:print_suppressions=0" \
    UBSAN_OPTIONS=print_stacktrace=1
  ctest --test-dir build-sanitize --output-on-failure -j "$jobs" -LE long -E '^WholeShow\.' --repeat until-pass:2
  tool_outputs=$(mktemp -d)
  sanitized_tool_run() {
    local log="$tool_outputs/run.log"
    "$@" >"$log" 2>&1 || "$@" >"$log" 2>&1 || { cat "$log" >&2; echo "sanitizer pass failed: $*" >&2; exit 1; }
  }
  sanitized_tool_run build-sanitize/velquanta-wav "$tool_outputs/song.wav" --envelopes "$tool_outputs/envelopes.raw"
  sanitized_tool_run build-sanitize/velquanta-artview "$tool_outputs/pictures"
  sanitized_tool_run build-sanitize/velquanta-capture --out "$tool_outputs/show.mkv" --from 1 --to 1.5
  sanitized_tool_run build-sanitize/velquanta-capture --frames "$tool_outputs/frames" --from 1 --to 1.1
  rm -rf "$tool_outputs"
  unset LP_NUM_THREADS ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS
  echo "sanitizer pass: $((SECONDS - started)) s" >&2

  started=$SECONDS
  configure_and_build build-tsan -DVELQUANTA_SANITIZE_THREAD=ON -DVELQUANTA_TESTS=ON -DVELQUANTA_TOOLS=OFF -DVELQUANTA_BENCH=OFF
  # The synthesizer's threads, then the demo handing the song to SDL's audio
  # thread (disk driver, stopped by a signal once it plays).
  export TSAN_OPTIONS="halt_on_error=1:suppressions=$PWD/scripts/tsan-suppressions.txt"
  ctest --test-dir build-tsan/tests/synth --output-on-failure -j "$jobs"
  ctest --test-dir build-tsan --output-on-failure -R '^DemoRun\.AudioDeviceGetsTheSongAsSigned16Bit$'
  unset TSAN_OPTIONS
  echo "thread-checker pass: $((SECONDS - started)) s" >&2
fi

# --- The browser build ---------------------------------------------------
# Built with Debian's emscripten and checked in Debian's Chromium against the
# desktop build above (tests/web/). VELQUANTA_WEB=0 skips it.
if [ "${VELQUANTA_WEB:-1}" != "0" ]; then
  bash scripts/web.sh --build
  web_packages=""
  command -v chromium >/dev/null 2>&1 || [ -n "${VELQUANTA_CHROMIUM:-}" ] || web_packages="chromium"
  command -v npm >/dev/null 2>&1 || web_packages="$web_packages npm"
  [ -z "$web_packages" ] || ensure_packages $web_packages
  # Already in place (a run without a network, as in the Debian 13 root) is
  # taken as it is.
  [ -e tests/web/node_modules/puppeteer-core/package.json ] \
    || (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
  node --test tests/web/web.test.mjs
fi
