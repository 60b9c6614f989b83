#!/usr/bin/env bash
# Lists the tests of BUILD_DIR that carry no label. ctest writes its log into
# the folder it runs from, so it runs from a folder of its own that points at
# the build: the suite's own LastTest.log stays as the real run left it.
#   test_all_labelled.sh CTEST BUILD_DIR
set -euo pipefail
ctest=$1
build=$2
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
printf 'subdirs("%s")\n' "$build" >"$dir/CTestTestfile.cmake"
cd "$dir"
"$ctest" -N -LE .
