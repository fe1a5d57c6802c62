#!/usr/bin/env bash
# Set-up, build, and run the whole test suite through ctest.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cd build
ctest --output-on-failure --no-tests=error --parallel "$(nproc)"
