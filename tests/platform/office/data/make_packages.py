#!/usr/bin/env python3
"""Writes the small hand-made workbooks the Office tests read: one sound
workbook with every kind of cell, and damaged or hostile variants of it.
Run once from this folder; the outputs are committed."""
import struct
import zipfile

CT = ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
      '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
      '<Default Extension="xml" ContentType="application/xml"/></Types>')
R = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships'
ROOT = ('<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="rId1" Type="%s/officeDocument" Target="%s"/></Relationships>')
WBRELS = ('<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
          '<Relationship Id="rId1" Type="' + R + '/worksheet" Target="%s"/>'
          '<Relationship Id="rId2" Type="' + R + '/sharedStrings" Target="sharedStrings.xml"/>'
          '<Relationship Id="rId3" Type="' + R + '/styles" Target="styles.xml"/></Relationships>')
WB = ('<?xml version="1.0"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" '
      'xmlns:r="' + R + '"><workbookPr%s/><sheets><sheet name="Data &amp; more" sheetId="1" r:id="rId1"/>'
      '<sheet name="Second" sheetId="2" r:id="rId1"/></sheets></workbook>')
SST = ('<?xml version="1.0"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
       '<si><t>plain</t></si><si><r><rPr><b/></rPr><t>rich </t></r><r><t xml:space="preserve">text</t></r>'
       '<rPh><t>PHONETIC</t></rPh></si><si><t>a_x000D_b</t></si></sst>')
STYLES = ('<?xml version="1.0"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">'
          '<numFmts><numFmt numFmtId="164" formatCode="yyyy\\-mm\\-dd"/><numFmt numFmtId="165" formatCode="[h]:mm:ss"/>'
          '<numFmt numFmtId="166" formatCode="&quot;day&quot; 0.00"/><numFmt numFmtId="167" formatCode="[Red]0.0"/></numFmts>'
          '<cellStyleXfs><xf numFmtId="14"/></cellStyleXfs>'
          '<cellXfs><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="21"/><xf numFmtId="164"/>'
          '<xf numFmtId="165"/><xf numFmtId="166"/><xf numFmtId="167"/><xf numFmtId="47"/><xf numFmtId="22"/></cellXfs></styleSheet>')
SHEET = ('<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
         '<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="C1" t="inlineStr"><is><t>inline</t></is></c>'
         '<c r="D1" t="s"><v>2</v></c></row>'
         '<row r="2"><c r="A2"><v>0.1</v></c><c r="B2" s="1"><v>1</v></c><c r="C2" s="2"><v>0.75</v></c>'
         '<c r="D2" s="3"><v>61</v></c><c r="E2" s="4"><v>1.5</v></c><c r="F2" s="5"><v>2.5</v></c>'
         '<c r="G2" s="6"><v>-3</v></c><c r="H2" s="7"><v>0.25</v></c><c r="I2" s="8"><v>43831.5</v></c></row>'
         '<row r="4"><c t="b"><v>1</v></c><c t="b"><v>0</v></c><c t="e"><v>#DIV/0!</v></c>'
         '<c t="str"><f>A1&amp;"x"</f><v>plainx</v></c><c><f>1/3</f><v>0.33333333333333331</v></c><c s="1"/>'
         '<c><v></v></c></row>'
         '<row><c r="AA5"><v>1E+300</v></c></row>'
         '</sheetData></worksheet>')


def package(name, parts, date1904=False, sheet_target='worksheets/sheet1.xml', doc_target='xl/workbook.xml'):
    base = {
        '[Content_Types].xml': CT,
        '_rels/.rels': ROOT % (R, doc_target),
        'xl/workbook.xml': WB % (' date1904="1"' if date1904 else ''),
        'xl/_rels/workbook.xml.rels': WBRELS % sheet_target,
        'xl/sharedStrings.xml': SST,
        'xl/styles.xml': STYLES,
        'xl/worksheets/sheet1.xml': SHEET,
    }
    base.update(parts)
    with zipfile.ZipFile(name, 'w', zipfile.ZIP_DEFLATED) as z:
        for part, text in base.items():
            if text is not None:
                z.writestr(zipfile.ZipInfo(part, (1980, 1, 1, 0, 0, 0)), text, zipfile.ZIP_DEFLATED)


package('cells.xlsx', {})
package('cells1904.xlsx', {}, date1904=True)
package('traversal.xlsx', {'../evil.xml': '<a/>'})
package('absolute.xlsx', {'/etc/evil.xml': '<a/>'})
package('cycle_sheet.xlsx', {}, sheet_target='workbook.xml')
package('cycle_rels.xlsx', {}, doc_target='_rels/.rels')
package('outside.xlsx', {}, sheet_target='../../../sheet1.xml')
package('not_xml.xlsx', {'xl/worksheets/sheet1.xml': 'PK\x03\x04 this is no XML <<<'})
package('entities.xlsx', {'xl/worksheets/sheet1.xml':
        '<?xml version="1.0"?><!DOCTYPE w [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;">]>'
        '<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
        '<row r="1"><c r="A1" t="str"><v>&b;</v></c></row></sheetData></worksheet>'})
package('bad_string_index.xlsx', {'xl/worksheets/sheet1.xml':
        '<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
        '<row r="1"><c r="A1" t="s"><v>99</v></c></row></sheetData></worksheet>'})
package('bad_reference.xlsx', {'xl/worksheets/sheet1.xml':
        '<?xml version="1.0"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>'
        '<row r="1"><c r="XFE1"><v>1</v></c></row></sheetData></worksheet>'})

# A bomb: the central directory claims 1.5 GiB expanded for one part.
package('bomb.xlsx', {})
data = bytearray(open('bomb.xlsx', 'rb').read())
pos = data.find(b'PK\x01\x02')
while pos >= 0:
    name_len = struct.unpack_from('<H', data, pos + 28)[0]
    if data[pos + 46:pos + 46 + name_len] == b'xl/worksheets/sheet1.xml':
        struct.pack_into('<I', data, pos + 24, 0x60000000)
    pos = data.find(b'PK\x01\x02', pos + 4)
open('bomb.xlsx', 'wb').write(data)
# Cut in the middle.
whole = open('cells.xlsx', 'rb').read()
open('truncated.xlsx', 'wb').write(whole[:len(whole) // 2])
open('not_zip.xlsx', 'wb').write(b'This is a text file, not a workbook.\n')
