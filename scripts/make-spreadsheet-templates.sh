#!/usr/bin/env bash
# Makes the spreadsheet files the program folder carries, from the flat ODF
# sources in templates/src, with the office's own export filters:
#   templates/DAT/Default.xlt   the default template of new gauges
#   templates/dat/Quorix.xls    the product workbook
# The results are checked in, so builds and CI need no office for them; run
# this again after changing a source. Uses a throw-away office profile, so a
# running office of the user is not touched.
set -euo pipefail
cd "$(dirname "$0")/.."
soffice=${SOFFICE:-soffice}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
convert() { # source, filter, target
  "$soffice" --headless --norestore "-env:UserInstallation=file://$work/profile" \
    --convert-to "$2" --outdir "$work/out" "$1" >/dev/null
  local produced="$work/out/$(basename "${1%.*}").${2%%:*}"
  mv "$produced" "$3"
}
convert templates/src/Default.fods 'xlt:MS Excel 97 Vorlage/Template' templates/DAT/Default.xlt
convert templates/src/Quorix.fods 'xls:MS Excel 97' templates/dat/Quorix.xls
ls -l templates/DAT/Default.xlt templates/dat/Quorix.xls
