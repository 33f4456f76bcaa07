#!/usr/bin/env bash
# Writes tests/golden_hashes.csv afresh from the tree as it stands: the song,
# the envelope table, the L-system strings, the pictures and the golden
# frames' reference pictures, each as the sha256 of its raw bytes. Run it
# after a change that is meant to alter one of them (and after rewriting the
# reference pictures); the diff of the table shows what moved.
set -euo pipefail
cd "$(dirname "$0")/.."
. scripts/lib.sh
ensure_packages $TEST_PACKAGES
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DVELQUANTA_TESTS=ON >/dev/null
cmake --build build -j "$(nproc)" --target velquanta_golden_table
build/tests/golden/velquanta_golden_table > tests/golden_hashes.csv.new
mv tests/golden_hashes.csv.new tests/golden_hashes.csv
git --no-pager diff --stat -- tests/golden_hashes.csv 2>/dev/null || true
