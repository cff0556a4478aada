#!/bin/sh
# Times xlrd, and R's readxl where it is installed, on the workbook
# io_xls_import_bench writes (run the benchmark first; it leaves the file in
# $TMPDIR or /tmp). Run by hand.
book="${TMPDIR:-/tmp}/qv_xls_import_bench.xls"
test -f "$book" || { echo "run io_xls_import_bench first" >&2; exit 1; }
echo "xlrd:"
/usr/bin/time -v /usr/bin/python3 -c 'import sys, xlrd
sheet = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
print(sheet.nrows * sheet.ncols, "cells")' "$book" 2>&1 | grep -E "^[0-9]+ cells|Elapsed|Maximum resident"
if Rscript -e 'quit(status = !requireNamespace("readxl", quietly = TRUE))' 2>/dev/null; then
  echo "readxl:"
  /usr/bin/time -v Rscript -e 'd <- readxl::read_xls(commandArgs(TRUE)[1], col_names = FALSE)
cat(nrow(d) * ncol(d), "cells\n")' "$book" 2>&1 | grep -E "^[0-9]+ cells|Elapsed|Maximum resident"
fi
