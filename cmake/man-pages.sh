#!/bin/sh
# Writes the man pages hrg(1) and hrg-COMMAND(1) for every subcommand that
# `hrg --help` lists, gzip-compressed, from the tool's own help (help2man), so
# they say what the tool says.
#   man-pages.sh HRG_EXECUTABLE VERSION OUT_DIR
set -eu
hrg=$1
version=$2
out=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"
rm -f "$out"/*.1.gz

# The text of a NAME line: a description up to its first colon or full stop,
# starting in lower case.
summary() { sed -e 's/[:.] .*//' -e 's/[.:]$//' -e 's/^./\L&/'; }

commands=$("$hrg" --help | sed -n '/^Subcommands:/,/^$/p' | awk 'NR > 1 && NF { print $1 }')
[ -n "$commands" ] || { echo "man-pages.sh: $hrg --help lists no subcommands" >&2; exit 1; }

page() {  # page NAME PROGRAM DESCRIPTION SEE_ALSO
  printf '[SEE ALSO]\n%s\n' "$4" >"$work/$1.h2m"
  help2man --no-info --version-string="$version" --section=1 --manual="User Commands" \
    --source="hrg $version" --name="$3" --include="$work/$1.h2m" --output="$work/$1.1" "$2"
  gzip -9n -c "$work/$1.1" >"$out/$1.1.gz"
}

for command in $commands; do
  # help2man names the page after the program it runs: one wrapper each.
  printf '#!/bin/sh\nexec "%s" %s "$@"\n' "$hrg" "$command" >"$work/hrg-$command"
  chmod +x "$work/hrg-$command"
  description=$("$hrg" "$command" --help | head -n 1 | summary)
  page "hrg-$command" "$work/hrg-$command" "$description" ".BR hrg (1)"
  echo ".BR hrg-$command (1)" >>"$work/see-also"
done
page hrg "$hrg" "$("$hrg" --help | head -n 1 | sed 's/^hrg: //' | summary)" \
  "$(sed '$!s/$/,/' "$work/see-also")"
