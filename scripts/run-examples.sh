#!/usr/bin/env bash
# `make run`: checks the packed sample reference data, then groups the
# examples of every mode with `hrg group` and prints each summary.
#   scripts/run-examples.sh [BUILD_DIR] [--update]
# With --update the outputs also replace the expected outputs in
# examples/expected/ (review the diff before committing it).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
update=${2:-}
hrg="$build/hrg"
out="$build/examples"
mkdir -p "$out"

"$hrg" version
if ! "$hrg" check >/dev/null; then
  "$hrg" check
  exit 1
fi
echo "sample reference data: $build/data/sample/ (usable)"

for name in apc nac em acc pcc ncc nrd; do
  mode=$(echo "$name" | tr '[:lower:]' '[:upper:]')
  echo
  echo "== $mode: examples/$name.jsonl -> $out/$name.jsonl"
  "$hrg" group "examples/$name.jsonl" -o "$out/$name.jsonl"
done
echo
echo "== APC from CSV: examples/apc.csv -> $out/apc.csv"
"$hrg" group examples/apc.csv --mode APC -o "$out/apc.csv"

if [ "$update" = "--update" ]; then
  mkdir -p examples/expected
  for name in apc nac em acc pcc ncc nrd; do cp "$out/$name.jsonl" examples/expected/; done
  cp "$out/apc.csv" examples/expected/
  echo
  echo "expected outputs updated in examples/expected/"
fi
