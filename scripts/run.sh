#!/usr/bin/env bash
# Installs what is missing, builds Orvanta and starts it. Arguments are passed to orvanta.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
# ORVANTA_ENGINE_ONLY is set explicitly: a build folder once configured engine-only keeps it cached.
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DORVANTA_ENGINE_ONLY=OFF -DORVANTA_TESTS=OFF
cmake --build build --target orvanta orvanta-cli
exec build/orvanta "$@"
