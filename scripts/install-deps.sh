#!/usr/bin/env bash
# Installs the Debian packages the build needs, or those named as arguments,
# when any is missing. With --windows: the build's packages and those of the
# Windows cross build (MinGW-w64, Wine to run its programs and tests).
set -euo pipefail
# help2man writes the man pages; dpkg-dev, file and lintian make and check the
# Debian package; pkg-config builds the test host against an installation.
# hrg serve is built on cpp-httplib; its page is tested in chromium, driven
# from Node.js (npm installs playwright-core from the lock file), and wrk is
# its load bench.
packages=(cmake g++ make rapidjson-dev libboost-dev libgtest-dev libgmock-dev libbenchmark-dev libcli11-dev
  help2man dpkg-dev file pkg-config lintian libcpp-httplib-dev chromium nodejs wrk)
# The Python package and its tests: Debian's interpreter with pandas, Dask and
# pytest, and what an offline `pip install --no-build-isolation` needs.
packages+=(python3 python3-pandas python3-dask python3-distributed python3-pytest python3-venv
           python3-setuptools python3-wheel)
if [ "${1:-}" = "--windows" ]; then
  packages+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine wine64)
elif [ $# -gt 0 ]; then
  packages=("$@")
elif ! command -v npm >/dev/null; then
  # Only when there is no npm at all: a Node.js from elsewhere brings its own,
  # which Debian's package would conflict with.
  packages+=(npm)
fi
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
if [ "$(id -u)" -ne 0 ]; then
  echo "error: missing packages: ${missing[*]}" >&2
  echo "run as root, or install them first: sudo apt-get install -y ${missing[*]}" >&2
  exit 1
fi
echo "installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq "${missing[@]}"
