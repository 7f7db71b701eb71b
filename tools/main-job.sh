#!/usr/bin/env bash
# Builds the suite, then runs the whole animal-model pipeline (fenolda, the five evaluation
# builds, wandrel) in a fresh work folder made from examples/Originales.dat.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/tools/build.sh"
build=${BUILD_DIR:-$top/build}
if [ -f "$top/examples/run-pipeline.sh" ]; then
    bash "$top/examples/run-pipeline.sh" "$build/bin"
else
    echo "Built the programs into $build/bin"
fi
