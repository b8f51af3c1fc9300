#!/usr/bin/env bash
# Installs playwright-core, as locked in package-lock.json, into DIR/node_modules
# for the page test (npm ci), unless DIR already holds exactly that install.
#   setup.sh DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
dir=$1
for tool in node npm; do
  command -v "$tool" >/dev/null || { echo "setup.sh: $tool is missing (scripts/install-deps.sh installs it)" >&2; exit 1; }
done
mkdir -p "$dir"
if [ -f "$dir/node_modules/.package-lock.json" ] && cmp -s "$here/package-lock.json" "$dir/package-lock.json"; then
  exit 0
fi
cp "$here/package.json" "$here/package-lock.json" "$dir/"
cd "$dir"
npm ci --no-audit --no-fund --loglevel=error
