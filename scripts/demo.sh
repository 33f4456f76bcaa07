#!/usr/bin/env bash
# Installs what the demo needs, builds it and starts it; arguments pass
# through to the demo (-w for a window).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
ensure_packages $DEMO_PACKAGES
configure_and_build build -DVELQUANTA_TESTS=OFF -DVELQUANTA_TOOLS=OFF -DVELQUANTA_BENCH=OFF
exec ./build/velquanta "$@"
