#!/usr/bin/env bash
# Runs every test through CTest. Widget tests use Qt's offscreen platform, so no display is needed.
set -euo pipefail
build_dir=${1:-build}
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
