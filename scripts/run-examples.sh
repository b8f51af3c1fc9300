#!/usr/bin/env bash
# `make run`: shows what the plug-in is.
set -euo pipefail
build=${1:-build}
"$build/hrg" version
