#!/usr/bin/env bash
# Builds the viewer in build/ and starts it on the default data there.
#   usage: bash scripts/run.sh
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/ensure-deps.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j"$(nproc)"
cd build
exec ./terrain-viewer "$@"
