#!/usr/bin/env bash
# The show in a browser: installs what is missing, builds the WebAssembly
# version into build-web/site/ (index.html with its .js and .wasm, and a
# version without threads for pages served without cross-origin isolation),
# the folder to upload to any web server, and serves it on 127.0.0.1 with the
# isolation headers that its worker threads need. --build only builds. VELQUANTA_WEB_PORT picks the port
# (8080 unless set; 0 takes any free one).
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh

# Debian's emscripten brings clang, lld, binaryen and node with it; a node
# that came from elsewhere is taken as it is.
web_packages="emscripten cmake make"
command -v node >/dev/null 2>&1 || web_packages="$web_packages nodejs"
ensure_packages $web_packages

# Emscripten's JavaScript tools need Debian's node modules (acorn), which a
# node that is not Debian's does not look for by itself.
acorn=$(dpkg -L node-acorn 2>/dev/null | grep '/acorn/package.json$' | head -n 1 || true)
[ -n "$acorn" ] && export NODE_PATH="$(dirname "$(dirname "$acorn")")${NODE_PATH:+:$NODE_PATH}"

emcmake cmake -S . -B build-web -DCMAKE_BUILD_TYPE=Release -DVELQUANTA_WEB_OUTPUT="$PWD/build-web/site" >/dev/null
cmake --build build-web -j "$(nproc)"
# The same show without worker threads, for a page served without the
# isolation headers: velquanta-st and velquanta-song beside the threaded build.
emcmake cmake -S . -B build-web-st -DCMAKE_BUILD_TYPE=Release -DVELQUANTA_WEB_THREADS=OFF \
  -DVELQUANTA_WEB_OUTPUT="$PWD/build-web/site" >/dev/null
cmake --build build-web-st -j "$(nproc)"
echo "Built build-web/site/ (index.html and what it loads)" >&2

[ "${1:-}" = "--build" ] && exit 0
exec node src/web/serve.mjs build-web/site "${VELQUANTA_WEB_PORT:-8080}"
