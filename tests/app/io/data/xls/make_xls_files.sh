#!/bin/sh
# Writes the workbook fixtures with other programs' Excel writers; run once
# by hand, the files it makes are committed with the cell listings xlrd
# gives for them (xlrd.listing), which the tests hold our import against.
#   values.fods    several sheets, a hidden one, numbers (RK and MULRK),
#                  texts in both widths, booleans, formulas with number and
#                  text results, dates, times and column widths
#   dates1904.fods dates and times of a workbook in the 1904 date system
#   strings.fods   10,000 unique texts (ASCII, accented, Greek, CJK), so that
#                  the shared-string table is split in both widths
# Each is written as BIFF8 by the office suite's headless converter (its
# "MS Excel 95" filter reads but no longer writes) and as BIFF8 and BIFF7
# (the BIFF5 record set) by ssconvert from that file. The long strings
# source is made in a scratch folder and not kept.
set -e
cd "$(dirname "$0")"
work=$(mktemp -d)
export WORK=$work
/usr/bin/python3 - <<'PY'
from xml.sax.saxutils import escape, quoteattr

HEAD = '''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:number="urn:oasis:names:tc:opendocument:xmlns:datastyle:1.0"
 xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
 <style:style style:name="coNarrow" style:family="table-column"><style:table-column-properties style:column-width="0.5in"/></style:style>
 <style:style style:name="coWide" style:family="table-column"><style:table-column-properties style:column-width="2.5in"/></style:style>
 <style:style style:name="taHidden" style:family="table"><style:table-properties table:display="false"/></style:style>
 <number:date-style style:name="NDate"><number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/></number:date-style>
 <number:time-style style:name="NTime"><number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/><number:text>:</number:text><number:seconds number:style="long"/></number:time-style>
 <number:date-style style:name="NDateTime"><number:year number:style="long"/><number:text>-</number:text><number:month number:style="long"/><number:text>-</number:text><number:day number:style="long"/><number:text> </number:text><number:hours number:style="long"/><number:text>:</number:text><number:minutes number:style="long"/></number:date-style>
 <number:boolean-style style:name="NBool"><number:boolean/></number:boolean-style>
 <style:style style:name="ceDate" style:family="table-cell" style:data-style-name="NDate"/>
 <style:style style:name="ceTime" style:family="table-cell" style:data-style-name="NTime"/>
 <style:style style:name="ceDateTime" style:family="table-cell" style:data-style-name="NDateTime"/>
 <style:style style:name="ceBool" style:family="table-cell" style:data-style-name="NBool"/>
</office:automatic-styles>
<office:body><office:spreadsheet>
'''
TAIL = '</office:spreadsheet></office:body></office:document>\n'

def num(v):
    return '<table:table-cell office:value-type="float" office:value="%r"><text:p>%r</text:p></table:table-cell>' % (v, v)
def txt(s):
    return '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' % escape(s)
def boolean(b):
    v = "true" if b else "false"
    return '<table:table-cell table:style-name="ceBool" office:value-type="boolean" office:boolean-value="%s"><text:p>%s</text:p></table:table-cell>' % (v, v.upper())
def date(iso, style="ceDate"):
    return '<table:table-cell table:style-name="%s" office:value-type="date" office:date-value="%s"><text:p>%s</text:p></table:table-cell>' % (style, iso, iso)
def time(pt):
    return '<table:table-cell table:style-name="ceTime" office:value-type="time" office:time-value="%s"><text:p>%s</text:p></table:table-cell>' % (pt, pt)
def fnum(formula, v):
    return '<table:table-cell table:formula=%s office:value-type="float" office:value="%r"><text:p>%r</text:p></table:table-cell>' % (quoteattr(formula), v, v)
def ftxt(formula, s):
    return '<table:table-cell table:formula=%s office:value-type="string" office:string-value=%s><text:p>%s</text:p></table:table-cell>' % (quoteattr(formula), quoteattr(s), escape(s))
EMPTY = '<table:table-cell/>'

def table(name, rows, columns="", hidden=False):
    style = ' table:style-name="taHidden"' if hidden else ''
    out = ['<table:table table:name=%s%s>' % (quoteattr(name), style), columns]
    for r in rows:
        out.append('<table:table-row>' + ''.join(r) + '</table:table-row>')
    out.append('</table:table>')
    return '\n'.join(out) + '\n'

def write(name, body, null_date=None):
    settings = ''
    if null_date:
        settings = '<table:calculation-settings><table:null-date table:date-value="%s"/></table:calculation-settings>\n' % null_date
    with open(name, "w", encoding="utf-8") as f:
        f.write(HEAD + settings + body + TAIL)

columns = ('<table:table-column table:style-name="coNarrow"/>'
           '<table:table-column table:number-columns-repeated="2"/>'
           '<table:table-column table:style-name="coWide"/>')
values = [
    [txt("n"), txt("x"), txt("flag"), txt("text"), txt("sum"), txt("joined")],
    [num(1), num(0.125), boolean(True), txt("plain"), fnum("of:=[.A2]+[.B2]", 1.125), ftxt('of:=[.D2]&"!"', "plain!")],
    [num(-2), num(-2.5), boolean(False), txt("\u00e9 \u00df \u00ff"), fnum("of:=[.A3]+[.B3]", -4.5), ftxt('of:=[.D3]&"!"', "\u00e9 \u00df \u00ff!")],
    [num(123456789), num(3.141592653589793), EMPTY, txt("\u03b1\u03b2\u03b3"), fnum("of:=[.A4]*2", 246913578), ftxt('of:=[.D4]&"!"', "\u03b1\u03b2\u03b3!")],
    [num(1e-300), num(1.5e300), EMPTY, txt("\u4e2d\u6587"), EMPTY, txt("it's")],
    [num(10), num(20), num(30), num(40), num(50)],
    [num(0.01), num(1.01), num(-1.01), num(100.5), num(0)],
]
dates = [
    [txt("date"), txt("time"), txt("when")],
    [date("2000-01-01"), time("PT12H00M00S"), date("2000-01-01T18:00:00", "ceDateTime")],
    [date("1900-03-01"), time("PT06H30M15S"), date("2024-02-29T06:45:00", "ceDateTime")],
    [date("2024-02-29"), time("PT23H59M59S"), date("1999-12-31T00:00:00", "ceDateTime")],
]
write("values.fods",
      table("Values", values, columns) +
      table("Secret", [[txt("hidden"), num(99)]], hidden=True) +
      table("Dates", dates) +
      table("Last", [[txt("last")], [num(3)]]))
write("dates1904.fods", table("Dates", dates), null_date="1904-01-01")

# 10,000 unique texts in one column, every fourth in another script.
def text(i):
    kind = i % 4
    if kind == 0: return "text %05d" % i
    if kind == 1: return "caf\u00e9 %05d \u00df\u00ff" % i
    if kind == 2: return "\u03b1\u03b2\u03b3 %05d" % i
    return "\u4e2d\u6587 %05d" % i
import os
write(os.path.join(os.environ["WORK"], "strings.fods"), table("Strings", [[txt(text(i))] for i in range(10000)]))
PY
profile="-env:UserInstallation=file://$work/profile"
cp values.fods dates1904.fods "$work/"
for f in values dates1904 strings; do
  HOME=$work soffice "$profile" --headless --convert-to xls --outdir "$work/biff8" "$work/$f.fods"
  cp "$work/biff8/$f.xls" "${f}_office8.xls"
  HOME=$work ssconvert --export-type=Gnumeric_Excel:excel_biff8 "${f}_office8.xls" "${f}_gnumeric8.xls"
done
# BIFF7 has no shared strings: the long texts add nothing there.
HOME=$work ssconvert --export-type=Gnumeric_Excel:excel_biff7 values_office8.xls values_gnumeric7.xls
rm -rf "$work"
./list_xls.py *.xls > xlrd.listing
# The small workbooks' streams seed the workbook fuzz target.
/usr/bin/python3 - <<'PY'
from xlrd import compdoc
for name, stream in [("values_office8", "Workbook"), ("values_gnumeric8", "Workbook"),
                     ("values_gnumeric7", "Book"), ("dates1904_office8", "Workbook")]:
    with open(name + ".xls", "rb") as f:
        data = compdoc.CompDoc(f.read()).get_named_stream(stream)
    with open("../../../../fuzz/corpus/xls_workbook/" + name, "wb") as f:
        f.write(data)
PY
cp dates1904_office8.xls ../../../../fuzz/corpus/xls_workbook/compound_dates1904
