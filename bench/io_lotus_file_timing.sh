#!/bin/sh
# Times LibreOffice's and ssconvert's conversion to csv of the WK1 file
# io_lotus_file_bench writes (run the benchmark first; it leaves the file
# in $TMPDIR or /tmp). Run by hand.
file="${TMPDIR:-/tmp}/qv_lotus_bench.wk1"
test -f "$file" || { echo "run io_lotus_file_bench first" >&2; exit 1; }
work=$(mktemp -d)
echo "LibreOffice:"
/usr/bin/time -v soffice -env:UserInstallation=file://$work/profile --headless --convert-to csv "$file" \
    --outdir "$work" 2>&1 | grep -E "Elapsed|Maximum resident"
echo "ssconvert:"
/usr/bin/time -v ssconvert "$file" "$work/ss.csv" 2>&1 | grep -E "Elapsed|Maximum resident"
rm -rf "$work"
