#!/usr/bin/env bash
# Configures copies of the source tree, each with one thing a test needs gone,
# and expects the configure to fail and name it; the same loss in a folder
# left out by ROZO_SKIP_DIRS configures.
#   test_configure_guards.sh SOURCE_DIR CMAKE WORK_DIR
set -euo pipefail
src=$1
cmake=$2
work=$3
rm -rf "$work"
mkdir -p "$work"

# copy NAME: a copy of the sources (no build folders) in WORK_DIR/NAME/src.
copy() {
    mkdir -p "$work/$1/src"
    tar -C "$src" --exclude='./build*' --exclude=./run --exclude=./out --exclude=./.git \
        --exclude=node_modules -cf - . | tar -C "$work/$1/src" -xf -
}

# configure NAME [cmake options]: output in WORK_DIR/NAME/out, the status returned.
configure() {
    local name=$1
    shift
    "$cmake" -S "$work/$name/src" -B "$work/$name/build" "$@" >"$work/$name/out" 2>&1
}

declare -A expected
failed=0
# expect_failure NAME TEXT: the configure failed with TEXT in its output.
expect_failure() {
    if configure "$1"; then
        echo "FAIL $1: the configure passed"
        return 1
    fi
    if ! grep -qF -- "$2" "$work/$1/out"; then
        echo "FAIL $1: the configure failed without naming \"$2\":"
        cat "$work/$1/out"
        return 1
    fi
    echo "ok   $1: $2"
}

copy renamed_test_source
mv "$work/renamed_test_source/src/tests/ui/test_job_start.cpp" \
    "$work/renamed_test_source/src/tests/ui/test_job_begin.cpp"
expected[renamed_test_source]="The source tests/ui/test_job_start.cpp of the test ui_job_start is missing"

copy renamed_test_list
mv "$work/renamed_test_list/src/tests/link/commands.cmake" \
    "$work/renamed_test_list/src/tests/link/motion.cmake"
expected[renamed_test_list]="tests/link/commands.cmake"

copy missing_test_folder
rm "$work/missing_test_folder/src/tests/job/CMakeLists.txt"
expected[missing_test_folder]="tests/job"

copy missing_data_folder
mv "$work/missing_data_folder/src/data/image" "$work/missing_data_folder/src/data/images"
expected[missing_data_folder]="The data folder data/image is missing"

copy unregistered_program
printf '#include <QtTest>\nclass Orphan : public QObject {};\nQTEST_APPLESS_MAIN(Orphan)\n' \
    >"$work/unregistered_program/src/tests/base/test_orphan.cpp"
expected[unregistered_program]="The test program tests/base/test_orphan.cpp is not the source of any test"

copy misnamed_program
mv "$work/misnamed_program/src/tests/base/test_base.cpp" "$work/misnamed_program/src/tests/base/base_test.cpp"
sed -i 's/SOURCES test_base.cpp/SOURCES base_test.cpp/' "$work/misnamed_program/src/tests/base/CMakeLists.txt"
expected[misnamed_program]="The test program tests/base/base_test.cpp is not named test_<what>.cpp"

copy unlabelled_test
sed -i 's/ LABELS unit)$/)/' "$work/unlabelled_test/src/tests/base/CMakeLists.txt"
expected[unlabelled_test]="The test base_helpers has no label"

# The configures run side by side; each one reports when all have ended.
declare -A pids
for name in "${!expected[@]}"; do
    (expect_failure "$name" "${expected[$name]}") >"$work/$name.result" 2>&1 &
    pids[$name]=$!
done

# Left out by name, the same renamed source configures.
copy skipped_folder
mv "$work/skipped_folder/src/tests/ui/test_job_start.cpp" \
    "$work/skipped_folder/src/tests/ui/test_job_begin.cpp"
if configure skipped_folder -DROZO_SKIP_DIRS=tests/ui; then
    echo "ok   skipped_folder: tests/ui left out by ROZO_SKIP_DIRS configures"
else
    echo "FAIL skipped_folder: the configure failed:"
    cat "$work/skipped_folder/out"
    failed=1
fi

for name in "${!pids[@]}"; do
    wait "${pids[$name]}" || failed=1
    cat "$work/$name.result"
done
exit $failed
