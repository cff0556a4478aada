#!/usr/bin/python3
# The worksheet store's benchmarks on a peer: LibreOffice Calc, headless,
# driven through UNO (run with the Debian python3, which has the uno
# module): filling a million numbers, sorting a million rows on a numeric
# and on a text key, deleting 100,000 rows of a million by ten; and the
# references after deleting rows 3 to 5 that the worksheet's tests expect.
# The sort on a numeric key is also timed with R's order() when Rscript is
# there. Figures go to standard output; nothing here runs in the tests.
import os
import random
import shutil
import subprocess
import tempfile
import time

import uno
from com.sun.star.beans import PropertyValue
from com.sun.star.table import CellRangeAddress


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def start_office():
    profile = tempfile.mkdtemp(prefix="qv_lo_profile_")
    pipe = "qv_bench_%d" % os.getpid()
    office = subprocess.Popen(
        ["soffice", "--headless", "--invisible", "--norestore", "--nologo",
         "-env:UserInstallation=file://" + profile,
         "--accept=pipe,name=%s;urp;" % pipe])
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext(
        "com.sun.star.bridge.UnoUrlResolver", local)
    for _ in range(120):
        try:
            ctx = resolver.resolve(
                "uno:pipe,name=%s;urp;StarOffice.ComponentContext" % pipe)
            break
        except Exception:
            time.sleep(0.5)
    desktop = ctx.ServiceManager.createInstanceWithContext(
        "com.sun.star.frame.Desktop", ctx)
    return office, profile, desktop


def new_sheet(desktop):
    doc = desktop.loadComponentFromURL(
        "private:factory/scalc", "_blank", 0, (prop("Hidden", True),))
    return doc, doc.Sheets.getByIndex(0)


def delete_rows(sheet, first, count):
    # Rows are 0-based here.
    sheet.getRows().removeByIndex(first, count)


def deletion_references(desktop):
    doc, sheet = new_sheet(desktop)
    for r in range(10):
        sheet.getCellByPosition(0, r).setValue(r + 1)
    formulas = {0: "=A4", 1: "=SUM(A1:A10)", 5: "=SUM(A3:A5)", 9: "=A8", 10: "=A2+A9"}
    for r, f in formulas.items():
        sheet.getCellByPosition(1, r).setFormula(f)
    delete_rows(sheet, 2, 3)
    for r in (0, 1, 2, 6, 7):
        print("B%d: %s" % (r + 1, sheet.getCellByPosition(1, r).getFormula()))
    doc.close(True)


def fill(sheet, columns, rows, make):
    block = sheet.getCellRangeByPosition(0, 0, columns - 1, rows - 1)
    data = tuple(tuple(make(r, c) for c in range(columns)) for r in range(rows))
    block.setDataArray(data)
    return block


def sort_block(block, key_column):
    fields = uno.createUnoStruct("com.sun.star.table.TableSortField")
    fields.Field = key_column
    fields.IsAscending = True
    block.sort((prop("SortFields", uno.Any("[]com.sun.star.table.TableSortField", (fields,))),
                prop("ContainsHeader", False)))


def timed(label, action):
    start = time.perf_counter()
    action()
    print("%-45s %9.0f ms" % (label, (time.perf_counter() - start) * 1000))


def calc_timings(desktop):
    rng = random.Random(7)
    n = 1000000
    doc, sheet = new_sheet(desktop)
    numbers = [rng.random() for _ in range(n)]
    holder = {}
    timed("fill 1M x 2 numbers", lambda: holder.setdefault(
        "block", fill(sheet, 2, n, lambda r, c: numbers[r] if c == 0 else float(r))))
    timed("sort 1M rows on a numeric key", lambda: sort_block(holder["block"], 0))
    doc.close(True)

    doc, sheet = new_sheet(desktop)
    texts = ["key%d" % rng.randrange(100000000) for _ in range(n)]
    block = fill(sheet, 2, n, lambda r, c: texts[r] if c == 0 else float(r))
    timed("sort 1M rows on a text key", lambda: sort_block(block, 0))
    doc.close(True)

    doc, sheet = new_sheet(desktop)
    fill(sheet, 10, n, lambda r, c: numbers[r])
    timed("delete 100,000 of 1M x 10 rows", lambda: delete_rows(sheet, 0, 100000))
    doc.close(True)

    # The same beside formulas in column K that refer across the deleted
    # rows, as worksheet_store_bench.cpp has them: one every thousand rows
    # (=A of a row 150,000 further down, wrapping round), or =A*2 of its
    # own row in every row.
    for every, label in ((1000, "with 1,000 formulas"), (1, "with 1M formulas")):
        doc, sheet = new_sheet(desktop)
        fill(sheet, 10, n, lambda r, c: numbers[r])
        rows = range(every - 1, n, every)
        if every > 1:
            for r in rows:
                sheet.getCellByPosition(10, r).setFormula("=A%d" % ((r + 1 + 150000) % 1000000 + 1))
        else:
            column = sheet.getCellRangeByPosition(10, 0, 10, n - 1)
            column.setFormulaArray(tuple(("=A%d*2" % (r + 1),) for r in range(n)))
        timed("delete 100,000 of 1M x 10 rows " + label, lambda: delete_rows(sheet, 0, 100000))
        doc.close(True)


def r_timing():
    if shutil.which("Rscript") is None:
        print("Rscript not found: R order() not timed")
        return
    script = ("set.seed(7); x <- runif(1e6); "
              "t <- system.time(o <- order(x))[['elapsed']]; "
              "cat(sprintf('%-45s %9.0f ms\\n', 'R order() of 1M numbers', t * 1000)); "
              "k <- sprintf('key%d', sample.int(1e8, 1e6)); "
              "t <- system.time(o <- order(k))[['elapsed']]; "
              "cat(sprintf('%-45s %9.0f ms\\n', 'R order() of 1M texts', t * 1000))")
    subprocess.run(["Rscript", "-e", script], check=False)


def main():
    office, profile, desktop = start_office()
    try:
        deletion_references(desktop)
        calc_timings(desktop)
    finally:
        try:
            desktop.terminate()
        except Exception:
            pass
        office.wait(timeout=60)
        shutil.rmtree(profile, ignore_errors=True)
    r_timing()


if __name__ == "__main__":
    main()
