#!/usr/bin/env bash
# hrg.exe under Wine groups every example exactly as the Linux tool does
# (examples/expected/), with the paths a Windows user types: backslashes
# (Z:\...\data\sample\), forward slashes (Z:/...), and rooted paths that
# begin with '/', which must not be taken for options. The responses reach
# stdout and files byte for byte, with no CR added.
#   tests/windows/tool_examples.sh WINE_PREFIX HRG_EXE SOURCE_DIR BINARY_DIR
set -euo pipefail
prefix=$1
hrg=$2
source=$3
binary=$4
wine=("$source/scripts/wine.sh" "$prefix" run)
out="$binary/windows-examples"
rm -rf "$out"
mkdir -p "$out"

# Wine shows the host's root as drive Z:.
windows_path() { echo "Z:${1//\//\\}"; }
refdata=$(windows_path "$binary/data/sample/")
status=0
same() {
  if cmp -s "$1" "$2"; then return 0; fi
  echo "$2 differs from $1:"
  diff "$1" "$2" | head -n 20 || true
  status=1
}

for name in apc nac em acc pcc ncc nrd; do
  # JSON Lines on stdout, the input given as a rooted path.
  "${wine[@]}" "$hrg" group "$source/examples/$name.jsonl" --refdata "$refdata" --quiet \
    >"$out/$name.jsonl"
  same "$source/examples/expected/$name.jsonl" "$out/$name.jsonl"
done
# CSV into a file named with forward slashes, the reference data with a
# trailing forward slash, no separator at the end.
"${wine[@]}" "$hrg" group "$(windows_path "$source/examples/apc.csv")" --mode APC \
  -o "Z:$out/apc.csv" --refdata "Z:$binary/data/sample" --quiet
same "$source/examples/expected/apc.csv" "$out/apc.csv"
# Requests on stdin.
"${wine[@]}" "$hrg" group --refdata "$refdata" --quiet <"$source/examples/em.jsonl" \
  >"$out/em-stdin.jsonl"
same "$source/examples/expected/em.jsonl" "$out/em-stdin.jsonl"

# Without --refdata: the sample data beside the executable, wherever it lies.
mkdir -p "$out/app/data"
cp "$hrg" "$out/app/hrg.exe"
cp -r "$binary/data/sample" "$out/app/data/sample"
"${wine[@]}" "$out/app/hrg.exe" group "$source/examples/nrd.jsonl" --quiet >"$out/nrd-default.jsonl"
same "$source/examples/expected/nrd.jsonl" "$out/nrd-default.jsonl"

[ $status -eq 0 ] && echo "hrg.exe: every example as on Linux"
exit $status
