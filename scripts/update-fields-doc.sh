#!/usr/bin/env bash
# Writes the field tables of docs/fields.md afresh from the schema document:
#   scripts/update-fields-doc.sh [BUILD_DIR]
# They stand between the two marker lines; the rest of the file is kept.
# The test FieldsDoc.TablesAreTheSchemas fails until they are refreshed.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
doc=docs/fields.md
tables=$(mktemp)
trap 'rm -f "$tables" "$tables.new"' EXIT
"$build/hrg" schema --markdown >"$tables"
awk -v tables="$tables" '
  /^<!-- BEGIN: generated/ { print; while ((getline line < tables) > 0) print line; skip = 1; next }
  /^<!-- END: generated/ { skip = 0 }
  !skip { print }
' "$doc" >"$tables.new"
mv "$tables.new" "$doc"
echo "$doc: field tables written from $build/hrg schema --markdown"
