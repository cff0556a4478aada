#!/usr/bin/python3
# The formula benchmark on a peer: LibreOffice Calc, headless, driven
# through UNO (run with the Debian python3, which has the uno module).
# Three columns A, B and C of 1,048,575 random numbers under a header row,
# and (A-B*2)/3+C^2>100 filled down column D; the fill and the full
# recalculation are timed and given per row, beside worksheet_formula_bench's
# ns_per_row and worksheet_fill_bench's ns_per_cell.
# Figures go to standard output; nothing here runs in the tests.
import os
import random
import shutil
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from worksheet_store_timing import new_sheet, start_office  # noqa: E402


def main():
    rows = 1048575
    rng = random.Random(7)
    office, profile, desktop = start_office()
    try:
        doc, sheet = new_sheet(desktop)
        sheet.getCellRangeByPosition(0, 0, 2, 0).setDataArray((("A", "B", "C"),))
        values = tuple(tuple(rng.uniform(0, 20) for _ in range(3)) for _ in range(rows))
        sheet.getCellRangeByPosition(0, 1, 2, rows).setDataArray(values)
        formulas = tuple(("=(A%d-B%d*2)/3+C%d^2>100" % (r, r, r),) for r in range(2, rows + 2))
        start = time.perf_counter()
        sheet.getCellRangeByPosition(3, 1, 3, rows).setFormulaArray(formulas)
        elapsed = time.perf_counter() - start
        print("Calc fill (setFormulaArray), %d rows: %8.0f ms, %6.0f ns per row"
              % (rows, elapsed * 1000, elapsed * 1e9 / rows))
        for label in ("first", "second"):
            start = time.perf_counter()
            doc.calculateAll()
            elapsed = time.perf_counter() - start
            print("Calc calculateAll (%s), %d rows: %8.0f ms, %6.0f ns per row"
                  % (label, rows, elapsed * 1000, elapsed * 1e9 / rows))
        doc.close(True)
    finally:
        try:
            desktop.terminate()
        except Exception:
            pass
        office.wait(timeout=60)
        shutil.rmtree(profile, ignore_errors=True)


if __name__ == "__main__":
    main()
