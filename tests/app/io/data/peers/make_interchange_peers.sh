#!/bin/sh
# Writes a small sheet as DIF and SYLK with the spreadsheet program's
# headless export, and its csv of the same sheet as the expected listing;
# run once by hand, the files it makes are committed.
set -e
cd "$(dirname "$0")"
work=$(mktemp -d)
printf 'name,weight,city\nAnna,72.5,Z\303\274rich\nBob,-0.125,K\303\266ln\nCem,1e-5,"a;b"\nDora,123456.75,\316\251\316\274\316\255\316\263\316\261\n' \
  > "$work/office_sheet.csv"
profile="-env:UserInstallation=file://$work/profile"
for format in slk dif; do
  HOME=$work soffice "$profile" --headless --infilter="CSV:44,34,76" --convert-to $format \
    --outdir "$work/out" "$work/office_sheet.csv"
  cp "$work/out/office_sheet.$format" "office_sheet.$format"
done
mkdir -p "$work/back"
HOME=$work soffice "$profile" --headless --convert-to "csv:Text - txt - csv (StarCalc):44,34,76" \
  --outdir "$work/back" "$work/out/office_sheet.slk"
cp "$work/back/office_sheet.csv" office_sheet.listing.csv
rm -rf "$work"
# Our own files (written by the test OwnInterchangeFiles and committed as
# own_sheet.dif and own_sheet.slk) as the spreadsheet program reads them,
# the DIF with its character set set to UTF-8.
work=$(mktemp -d)
profile="-env:UserInstallation=file://$work/profile"
for format in slk dif; do
  filter=SYLK
  [ $format = dif ] && filter="DIF:76"
  mkdir -p "$work/$format"
  HOME=$work soffice "$profile" --headless --infilter="$filter" \
    --convert-to "csv:Text - txt - csv (StarCalc):44,34,76" --outdir "$work/$format" own_sheet.$format
  cp "$work/$format/own_sheet.csv" own_sheet_$format.listing.csv
done
# The SYLK file as the spreadsheet program opens it when no filter is
# named, as a user's open does: it finds the format by the ID record.
mkdir -p "$work/opened"
HOME=$work soffice "$profile" --headless --convert-to "csv:Text - txt - csv (StarCalc):44,34,76" \
  --outdir "$work/opened" own_sheet.slk
cp "$work/opened/own_sheet.csv" own_sheet_slk.opened.csv
rm -rf "$work"
# The same sheet as ssconvert writes it.
ssconvert -T Gnumeric_dif:dif office_sheet.listing.csv ssconvert_sheet.dif
ssconvert -T Gnumeric_sylk:sylk office_sheet.listing.csv ssconvert_sheet.slk
# Our own files as ssconvert reads them.
ssconvert own_sheet.dif own_sheet_dif.ssconvert.csv
ssconvert own_sheet.slk own_sheet_slk.ssconvert.csv
# A sheet whose texts hold line breaks and quotes, as DIF from the
# spreadsheet program (which doubles the quotes inside a string) and from
# ssconvert (which does not); both run such a string on over its lines.
work=$(mktemp -d)
printf 'name,note,city\nAnna,"two\nlines",Z\303\274rich\nBob,plain,K\303\266ln\nCem,"say ""hi""\nthen ""bye""",\316\251\316\274\316\255\316\263\316\261\n' \
  > "$work/linebreak_sheet.csv"
profile="-env:UserInstallation=file://$work/profile"
HOME=$work soffice "$profile" --headless --infilter="CSV:44,34,76" --convert-to dif --outdir "$work/out" \
  "$work/linebreak_sheet.csv"
cp "$work/out/linebreak_sheet.dif" linebreak_office.dif
ssconvert -T Gnumeric_dif:dif "$work/linebreak_sheet.csv" linebreak_ssconvert.dif
rm -rf "$work"
