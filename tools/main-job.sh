#!/usr/bin/env bash
# Builds the suite, then runs the whole animal-model pipeline (fenolda, the five evaluation
# builds, wandrel) on examples/Originales.dat in a work folder: the one given (new or empty), or a
# new one under the temporary folder. The first line says where the results will be.
#
#   bash tools/main-job.sh [work folder]
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
if [ $# -ge 1 ]; then
    work=$(realpath -m "$1")
else
    work=$(mktemp -d "${TMPDIR:-/tmp}/pipeline-XXXXXX")
fi
echo "The pipeline's files will be in $work"
bash "$top/tools/build.sh"
build=${BUILD_DIR:-$top/build}
bash "$top/examples/run-pipeline.sh" "$build/bin" "$work"
