#!/usr/bin/python3
# Run by hand after bench/io_office_sheets_bench: times openpyxl on the
# workbook it wrote (read-only, then a write-only copy of the same cells)
# and LibreOffice's --convert-to csv of the workbook and of the
# OpenDocument spreadsheet when soffice is installed.
# Usage: io_office_sheets_timing.py [folder] (default $TMPDIR or /tmp).
import os
import shutil
import subprocess
import sys
import tempfile
import time

import openpyxl

folder = sys.argv[1] if len(sys.argv) > 1 else os.environ.get('TMPDIR', '/tmp')
xlsx = os.path.join(folder, 'qv_office_bench.xlsx')
ods = os.path.join(folder, 'qv_office_bench.ods')
start = time.perf_counter()
book = openpyxl.load_workbook(xlsx, read_only=True)
rows = [row for row in book.active.iter_rows(values_only=True)]
print('openpyxl read-only: %d rows, %.2f s' % (len(rows), time.perf_counter() - start))
start = time.perf_counter()
out = openpyxl.Workbook(write_only=True)
sheet = out.create_sheet()
for row in rows:
    sheet.append(row)
with tempfile.TemporaryDirectory() as scratch:
    out.save(os.path.join(scratch, 'copy.xlsx'))
print('openpyxl write-only: %.2f s' % (time.perf_counter() - start))
if shutil.which('soffice'):
    for path in (xlsx, ods):
        with tempfile.TemporaryDirectory() as scratch:
            env = dict(os.environ, HOME=scratch)
            start = time.perf_counter()
            subprocess.run(['soffice', '--headless', '--convert-to', 'csv', '--outdir', scratch, path], env=env,
                           check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            print('soffice --convert-to csv %s: %.2f s' % (os.path.basename(path), time.perf_counter() - start))
