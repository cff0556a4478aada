#!/bin/sh
# Times the spreadsheet program's headless conversion and ssconvert's of
# the DIF and SYLK files io_interchange_file_bench writes (run the
# benchmark first; it leaves them in $TMPDIR or /tmp) to csv. Run by hand.
folder="${TMPDIR:-/tmp}"
work=$(mktemp -d)
for format in dif slk; do
  file="$folder/qv_interchange_bench.$format"
  test -f "$file" || { echo "run io_interchange_file_bench first" >&2; exit 1; }
  echo "$format, spreadsheet program:"
  /usr/bin/time -v env HOME="$work" soffice "-env:UserInstallation=file://$work/profile" --headless \
    --convert-to csv --outdir "$work" "$file" 2>&1 | grep -E "Elapsed|Maximum resident"
  echo "$format, ssconvert:"
  /usr/bin/time -v ssconvert "$file" "$work/ss_$format.csv" 2>&1 | grep -E "Elapsed|Maximum resident"
done
rm -rf "$work"
