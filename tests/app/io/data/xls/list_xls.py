#!/usr/bin/python3
# Lists what xlrd reads from each workbook named: the BIFF version, the date
# system, every sheet with its visibility and column widths, and its cells
# as (row, column, kind, value); date cells also as xlrd.xldate_as_tuple.
# The long sheet of unique texts is listed by its size and every 1,111th row.
import sys
import xlrd

KINDS = {xlrd.XL_CELL_NUMBER: "number", xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_DATE: "date",
         xlrd.XL_CELL_BOOLEAN: "boolean", xlrd.XL_CELL_ERROR: "error"}

for path in sys.argv[1:]:
    try:
        book = xlrd.open_workbook(path, formatting_info=True)
        note = ""
    except UnicodeDecodeError:
        # ssconvert's BIFF7 says code page 1200 (UTF-16), which xlrd cannot
        # apply to 8-bit texts; read it as windows-1252 instead.
        book = xlrd.open_workbook(path, formatting_info=True, encoding_override="cp1252")
        note = " (encoding_override cp1252)"
    print("file %s biff %d datemode %d sheets %d%s" % (path, book.biff_version, book.datemode, book.nsheets, note))
    for sheet in book.sheets():
        print("sheet %r visibility %d rows %d columns %d" % (sheet.name, sheet.visibility, sheet.nrows, sheet.ncols))
        widths = sorted((c, info.width) for c, info in sheet.colinfo_map.items() if c < sheet.ncols)
        print("  widths %s default %s" % (widths, sheet.defcolwidth))
        rows = range(sheet.nrows) if sheet.nrows < 100 else range(0, sheet.nrows, 1111)
        for r in rows:
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                if cell.ctype not in KINDS:
                    continue
                line = "  %d %d %s %r" % (r, c, KINDS[cell.ctype], cell.value)
                if cell.ctype == xlrd.XL_CELL_DATE:
                    try:
                        line += " %r" % (xlrd.xldate_as_tuple(cell.value, book.datemode),)
                    except xlrd.xldate.XLDateError as e:
                        line += " %s" % type(e).__name__
                print(line)
