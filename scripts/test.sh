#!/usr/bin/env bash
# Installs what is missing, checks the sources' layout, builds everything once and runs every test
# with ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/check-format.sh
cmake -S . -B build-test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTA_ENGINE_ONLY=OFF -DORVANTA_TESTS=ON
cmake --build build-test
cd build-test
ctest --output-on-failure --timeout 600 -j2
