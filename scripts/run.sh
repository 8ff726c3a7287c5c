#!/usr/bin/env bash
# Installs what is needed, builds everything (the system dictionary included)
# and starts vorn-type, the typing tool over the engine's C interface, in the
# terminal. Arguments go to vorn-type (see: bash scripts/run.sh --help).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVORN_TESTS=OFF -DVORN_BENCH=OFF >/dev/null
cmake --build build/release -j "$(nproc)"
exec build/release/tools/vorn-type/vorn-type --dict build/release/system.vdict "$@"
