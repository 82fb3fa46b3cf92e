#!/usr/bin/env bash
# Runs every test through CTest, next to a throwaway PostgreSQL cluster so that the store and workflow
# suites run on both engines. Widget tests use Qt's offscreen platform, so no display is needed.
set -euo pipefail
build_dir=${1:-build}
export QT_QPA_PLATFORM=offscreen
exec "$(dirname "$0")/with-test-postgres.sh" ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
