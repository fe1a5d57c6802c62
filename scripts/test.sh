#!/usr/bin/env bash
# Set-up, build, and run the whole test suite through ctest.
# KV_BUILD_DIR and KV_SANITIZE choose the build, as for setup.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cd "${KV_BUILD_DIR:-build}"
# Sanitizer findings fail the run; leaks are left to the leak checks of Qt's own
# caches, which never free at exit.
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1:strict_string_checks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
ctest --output-on-failure --no-tests=error --parallel "$(nproc)"
