#!/usr/bin/env bash
# Installs what is missing, builds Orvanta and starts it. Arguments are passed to orvanta.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTA_TESTS=OFF
cmake --build build --target orvanta orvanta-cli
exec build/orvanta "$@"
