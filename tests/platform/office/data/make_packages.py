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

# A presentation template: one slide showing one picture, with a thumbnail.
from PIL import Image
import io


def image_bytes(fmt, size, colour):
    out = io.BytesIO()
    Image.new('RGB', size, colour).save(out, fmt)
    return out.getvalue()


open('picture.png', 'wb').write(image_bytes('PNG', (40, 30), (200, 30, 30)))
open('thumbnail.jpeg', 'wb').write(image_bytes('JPEG', (32, 24), (30, 30, 200)))
# An enhanced metafile: the header record (bounds 0,0-99,49 device units,
# frame in 0.01 mm, 3 records, 1 handle), one EMR_STRETCHDIBITS of a 20 x 10
# bitmap (blue over red) over the whole bounds, and the end record.
bw, bh = 20, 10
bits = b''.join((b'\xff\x00\x00' if y < bh // 2 else b'\x00\x00\xff') * bw + b'\0' * ((4 - bw * 3 % 4) % 4)
                for y in range(bh))
bmi = struct.pack('<IiiHHIIiiII', 40, bw, bh, 1, 24, 0, len(bits), 0, 0, 0, 0)
stretch_size = 80 + len(bmi) + len(bits)
stretch = struct.pack('<II4iiiiiiiIIIIIIii', 81, stretch_size, 0, 0, 99, 49, 0, 0, 0, 0, bw, bh,
                      80, len(bmi), 80 + len(bmi), len(bits), 0, 0x00CC0020, 100, 50) + bmi + bits
eof = struct.pack('<IIIII', 14, 20, 0, 16, 20)
total = 108 + len(stretch) + len(eof)
header = struct.pack('<II4i4iIIIIHHIII2i2i', 1, 108, 0, 0, 99, 49, 0, 0, 2646, 1323, 0x464D4520, 0x10000,
                     total, 3, 1, 0, 0, 0, 0, 1024, 768, 320, 240)
header += b'\0' * (108 - len(header))
eof_bytes = eof
open('graph.emf', 'wb').write(header + stretch + eof_bytes)

P = 'http://schemas.openxmlformats.org/presentationml/2006/main'
A = 'http://schemas.openxmlformats.org/drawingml/2006/main'
slide = ('<?xml version="1.0" encoding="UTF-8"?><p:sld xmlns:p="' + P + '" xmlns:a="' + A + '" xmlns:r="' + R + '">'
         '<p:cSld><p:spTree><p:nvGrpSpPr><p:cNvPr id="1" name=""/><p:cNvGrpSpPr/><p:nvPr/></p:nvGrpSpPr><p:grpSpPr/>'
         '<p:pic><p:nvPicPr><p:cNvPr id="2" name="Graph"/><p:cNvPicPr/><p:nvPr/></p:nvPicPr>'
         '<p:blipFill><a:blip r:embed="rId2"/><a:stretch><a:fillRect/></a:stretch></p:blipFill>'
         '<p:spPr><a:xfrm><a:off x="457200" y="457200"/><a:ext cx="8229600" cy="5943600"/></a:xfrm>'
         '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></p:spPr></p:pic></p:spTree></p:cSld></p:sld>')
parts = {
    '[Content_Types].xml': ('<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
                            '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
                            '<Default Extension="xml" ContentType="application/xml"/><Default Extension="png" ContentType="image/png"/>'
                            '<Override PartName="/ppt/presentation.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.presentation.main+xml"/>'
                            '<Override PartName="/ppt/slides/slide1.xml" ContentType="application/vnd.openxmlformats-officedocument.presentationml.slide+xml"/></Types>'),
    '_rels/.rels': ('<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                    '<Relationship Id="rId1" Type="' + R + '/officeDocument" Target="ppt/presentation.xml"/>'
                    '<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/package/2006/relationships/metadata/thumbnail" '
                    'Target="docProps/thumbnail.png"/></Relationships>'),
    'ppt/presentation.xml': ('<?xml version="1.0"?><p:presentation xmlns:p="' + P + '" xmlns:r="' + R + '">'
                             '<p:sldIdLst><p:sldId id="256" r:id="rId1"/></p:sldIdLst><p:sldSz cx="9144000" cy="6858000"/>'
                             '<p:notesSz cx="6858000" cy="9144000"/></p:presentation>'),
    'ppt/_rels/presentation.xml.rels': ('<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                                        '<Relationship Id="rId1" Type="' + R + '/slide" Target="slides/slide1.xml"/></Relationships>'),
    'ppt/slides/slide1.xml': slide,
    'ppt/slides/_rels/slide1.xml.rels': ('<?xml version="1.0"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                                         '<Relationship Id="rId2" Type="' + R + '/image" Target="../media/image1.png"/></Relationships>'),
}
with zipfile.ZipFile('slide.pptx', 'w', zipfile.ZIP_DEFLATED) as z:
    for part, text in parts.items():
        z.writestr(zipfile.ZipInfo(part, (1980, 1, 1, 0, 0, 0)), text, zipfile.ZIP_DEFLATED)
    z.writestr(zipfile.ZipInfo('ppt/media/image1.png', (1980, 1, 1, 0, 0, 0)), open('picture.png', 'rb').read())
    z.writestr(zipfile.ZipInfo('docProps/thumbnail.png', (1980, 1, 1, 0, 0, 0)), open('picture.png', 'rb').read())
