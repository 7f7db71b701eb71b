#!/usr/bin/env bash
# Builds the suite and runs every unit test and program case.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/tools/build.sh"
build=${BUILD_DIR:-$top/build}
ctest --test-dir "$build" --output-on-failure -j"$(nproc)"
