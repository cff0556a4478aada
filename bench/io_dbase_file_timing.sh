#!/bin/sh
# Times python3-dbfread on the table io_dbase_file_bench writes (run the
# benchmark first; it leaves the table in $TMPDIR or /tmp). Run by hand.
table="${TMPDIR:-/tmp}/qv_dbase_bench.dbf"
test -f "$table" || { echo "run io_dbase_file_bench first" >&2; exit 1; }
/usr/bin/time -v /usr/bin/python3 -c 'import sys, dbfread
n = sum(1 for _ in dbfread.DBF(sys.argv[1]))
print(n, "records")' "$table" 2>&1 | grep -E "records|Elapsed|Maximum resident"
