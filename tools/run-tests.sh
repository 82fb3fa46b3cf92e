#!/usr/bin/env bash
# Runs every test of each build folder given (build/ when none is) through CTest, next to one throwaway PostgreSQL
# cluster, so that the suites run on both engines. Widget tests use Qt's offscreen platform, so no display is needed.
#
#     tools/run-tests.sh build build-sanitize
set -euo pipefail
[ $# -gt 0 ] || set -- build
export QT_QPA_PLATFORM=offscreen
# Where a sanitized build stops, show the whole way there.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
exec "$(dirname "$0")/with-test-postgres.sh" bash -c '
    set -e
    for build_dir in "$@"; do
        echo "== the tests of $build_dir"
        ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
    done' run-tests "$@"
