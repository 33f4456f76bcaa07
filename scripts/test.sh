#!/usr/bin/env bash
# Installs what the tests need, builds everything and runs the whole suite
# headless (on an Xvfb of its own when no display is set). Under CI the unit
# tests also run once in a sanitizer build. Arguments pass through to ctest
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
  configure_and_build build-sanitize -DVELQUANTA_SANITIZE=ON -DVELQUANTA_TESTS=ON -DVELQUANTA_TOOLS=OFF -DVELQUANTA_BENCH=OFF
  ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 \
    ctest --test-dir build-sanitize --output-on-failure -j "$jobs" -L unit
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
  (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
  node --test tests/web/web.test.mjs
fi
