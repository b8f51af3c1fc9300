#!/usr/bin/env bash
# Installs clang and its sanitizer and libFuzzer runtimes when missing.
set -euo pipefail
exec bash "$(dirname "$0")/../scripts/install-deps.sh" clang libclang-rt-dev
