#!/usr/bin/python3
# Run by hand after bench/io_xls_export_bench: times xlrd's reading of the
# workbook it wrote, and LibreOffice's --convert-to csv when soffice is
# installed. Usage: io_xls_export_timing.py [path] (default
# $TMPDIR/qv_xls_bench.xls).
import os
import shutil
import subprocess
import sys
import tempfile
import time

import xlrd

path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.environ.get('TMPDIR', '/tmp'), 'qv_xls_bench.xls')
start = time.perf_counter()
sheet = xlrd.open_workbook(path).sheet_by_index(0)
cells = sum(1 for r in range(sheet.nrows) for c in range(sheet.ncols) if sheet.cell_type(r, c) != xlrd.XL_CELL_EMPTY)
print('xlrd: %d rows, %d cells, %.2f s' % (sheet.nrows, cells, time.perf_counter() - start))
if shutil.which('soffice'):
    with tempfile.TemporaryDirectory() as out:
        env = dict(os.environ, HOME=out)
        start = time.perf_counter()
        subprocess.run(['soffice', '--headless', '--convert-to', 'csv', '--outdir', out, path], env=env,
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        print('soffice --convert-to csv: %.2f s' % (time.perf_counter() - start))
