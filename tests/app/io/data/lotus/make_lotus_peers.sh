#!/bin/sh
# Run by hand from this folder: LibreOffice (headless) and ssconvert read
# the hand-built lists.wk1 and our own export own_sheet.wk1 to csv, the
# committed files the Lotus tests compare with. Neither program writes WK1,
# so no peer-written WK1 file exists to import.
set -e
profile=$(mktemp -d)
out=$(mktemp -d)
for f in lists own_sheet; do
    soffice -env:UserInstallation=file://$profile --headless --convert-to csv $f.wk1 --outdir "$out" >/dev/null
    cp "$out/$f.csv" ${f}_libreoffice.csv
    ssconvert $f.wk1 ${f}_ssconvert.csv 2>/dev/null
done
rm -rf "$profile" "$out"
