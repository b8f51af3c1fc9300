#!/usr/bin/env bash
# The export table of hrg.dll holds exactly the symbols of
# tests/e2e/expected_exports.txt, and each given Windows program imports
# Windows' own DLLs only (the runtimes are linked in).
#   tests/windows/check_exports.sh OBJDUMP EXPECTED_LIST DLL [PROGRAM...]
set -euo pipefail
objdump=$1
list=$2
dll=$3
shift 3
status=0

exports=$("$objdump" -p "$dll" | sed -n '/^\[Ordinal\/Name Pointer\] Table/,/^$/p' |
  sed -n 's/^[[:space:]]*\[ *[0-9]*\] //p' | sort)
expected=$(grep -v '^#' "$list" | sed '/^$/d' | sort)
if [ "$exports" != "$expected" ]; then
  echo "$dll: the export table differs from $list (< exported, > expected):"
  diff <(echo "$exports") <(echo "$expected") || true
  status=1
fi

# KERNEL32 and msvcrt come with every Windows.
for file in "$dll" "$@"; do
  imports=$("$objdump" -p "$file" | sed -n 's/^[[:space:]]*DLL Name: //p' | sort -f)
  others=$(echo "$imports" | grep -v -i -x -e KERNEL32.dll -e msvcrt.dll || true)
  if [ -n "$others" ]; then
    echo "$file needs DLLs that Windows does not bring:" $others
    status=1
  fi
done
[ $status -eq 0 ] && echo "$(echo "$exports" | wc -l) exports as listed; imports only KERNEL32.dll and msvcrt.dll"
exit $status
