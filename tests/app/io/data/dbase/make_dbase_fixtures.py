#!/usr/bin/env python3
"""Writes the dBase tables the reader's tests open, byte by byte from the
public descriptions of the formats: dBase III, Visual FoxPro and dBase 7.
Run from this folder; the output is committed."""
import struct


def header(version, count, header_length, record_length, language=0x03):
    h = bytearray(32)
    h[0] = version
    h[1:4] = bytes([124, 1, 31])  # last update: 2024-01-31
    struct.pack_into('<IHH', h, 4, count, header_length, record_length)
    h[29] = language
    return h


def descriptor(name, kind, length, decimals=0):
    d = bytearray(32)
    raw = name.encode('latin-1')
    d[0:len(raw)] = raw
    d[11] = ord(kind)
    d[16] = length
    d[17] = decimals
    return d


def table(version, fields, records, language=0x03, pad=0, count=None,
          header_length=None, record_length=None, end=True):
    """fields: (name, type, length, decimals); records: (flag, bytes)."""
    descriptors = b''.join(descriptor(*f) for f in fields)
    natural_header = 32 + len(descriptors) + 1 + pad
    natural_record = 1 + sum(f[2] for f in fields)
    out = header(version, len(records) if count is None else count,
                 natural_header if header_length is None else header_length,
                 natural_record if record_length is None else record_length, language)
    out += descriptors + b'\r' + bytes(pad)
    for flag, body in records:
        out += flag + body
    if end:
        out += b'\x1a'
    return bytes(out)


def text(value, length, right=False):
    raw = value.encode('cp1252') if isinstance(value, str) else value
    return raw.rjust(length) if right else raw.ljust(length)


def write(name, data):
    with open(name, 'wb') as f:
        f.write(data)


# dBase III: the edge cases of the import (WEIGHT 72.50, a deleted record,
# the date 20240131 and a blank one, 123 and abc as character data, field
# widths 1, 2 and 10, an F field, a quote-led text).
EDGE_FIELDS = [('WEIGHT', 'N', 6, 2), ('BORN', 'D', 8, 0), ('CODE', 'C', 10, 0),
               ('A', 'C', 1, 0), ('BB', 'C', 2, 0), ('RATE', 'F', 10, 3),
               ('OK', 'L', 1, 0)]


def edge_record(weight, born, code, a, bb, rate, ok):
    return (text(weight, 6, True) + text(born, 8) + text(code, 10) + text(a, 1) +
            text(bb, 2) + text(rate, 10, True) + text(ok, 1))


EDGE_RECORDS = [
    (b' ', edge_record(' 72.50', '20240131', '123', 'x', 'yz', '1.5E+02', 'T')),
    (b'*', edge_record('  1.00', '19991231', 'deleted', 'd', 'dd', '0.000', 'F')),
    (b' ', edge_record('  0.25', '        ', 'abc', ' ', '  ', '-2.125', 'F')),
    (b' ', edge_record('      ', '20000229', "'quoted'", 'q', 'Öl', '', '?')),
]
write('edge_dbase3.dbf', table(0x03, EDGE_FIELDS, EDGE_RECORDS))
# The same table with a padded header: the records start at its length.
write('edge_padded.dbf', table(0x03, EDGE_FIELDS, EDGE_RECORDS, pad=64))
# The header counts one record fewer than the file holds: the count ends
# the records.
write('edge_short_count.dbf', table(0x03, EDGE_FIELDS, EDGE_RECORDS, count=3))
# A header length and a record length that disagree with the descriptors
# (too small): the reader falls back to the descriptors.
write('edge_bad_lengths.dbf', table(0x03, EDGE_FIELDS, EDGE_RECORDS, header_length=40, record_length=5))
# Cyrillic texts under the language byte of code page 1251.
write('cyrillic_1251.dbf', table(0x03, [('NAME', 'C', 12, 0)],
                                 [(b' ', 'Привет'.encode('cp1251').ljust(12))], language=0xC9))
# More descriptors than the column table holds: 300 fields of one byte.
MANY = [('F%d' % i, 'C', 1, 0) for i in range(300)]
write('many_fields.dbf', table(0x03, MANY, [(b' ', bytes((ord('a') + i % 26) for i in range(300)))]))

# Visual FoxPro: 263 bytes of backlink after the terminator; I, B, Y, T,
# a binary memo block number and a varbinary field.
VFP_FIELDS = [('ID', 'I', 4, 0), ('VALUE', 'B', 8, 2), ('PRICE', 'Y', 8, 4), ('STAMP', 'T', 8, 0),
              ('NOTE', 'M', 4, 0), ('RAW', 'Q', 4, 0), ('NAME', 'C', 6, 0)]


def julian(year, month, day):
    a = (14 - month) // 12
    y = year + 4800 - a
    m = month + 12 * a - 3
    return day + (153 * m + 2) // 5 + 365 * y + y // 4 - y // 100 + y // 400 - 32045


VFP_RECORDS = [
    (b' ', struct.pack('<i', -7) + struct.pack('<d', 3.25) + struct.pack('<q', 123456789) +
     struct.pack('<ii', julian(2024, 1, 31), (13 * 3600 + 30 * 60) * 1000) + struct.pack('<I', 8) +
     b'\x01\x02\x03\x04' + b'Hello '),
    (b' ', struct.pack('<i', 2147483647) + struct.pack('<d', -0.5) + struct.pack('<q', -10000) +
     bytes(8) + bytes(4) + bytes(4) + b'      '),
]
write('foxpro.dbf', table(0x30, VFP_FIELDS, VFP_RECORDS, pad=263))


# dBase 7: a 68-byte header (the language driver's name after the first 32
# bytes), 48-byte descriptors; I and O big-endian with the sign flipped.
def descriptor7(name, kind, length, decimals=0):
    d = bytearray(48)
    raw = name.encode('latin-1')
    d[0:len(raw)] = raw
    d[32] = ord(kind)
    d[33] = length
    d[34] = decimals
    return d


def int7(value):
    return struct.pack('>I', (value & 0xFFFFFFFF) ^ 0x80000000)


def double7(value):
    raw = struct.unpack('>Q', struct.pack('>d', value))[0]
    raw = raw ^ (1 << 63) if value >= 0 else raw ^ 0xFFFFFFFFFFFFFFFF
    return struct.pack('>Q', raw)


D7_FIELDS = [('LONG_FIELD_NAME', 'I', 4, 0), ('AMOUNT', 'O', 8, 0), ('TITLE', 'C', 8, 0), ('WHEN', 'D', 8, 0),
             ('STAMP', '@', 8, 0)]
d7_descriptors = b''.join(descriptor7(*f) for f in D7_FIELDS)
d7_header = 68 + len(d7_descriptors) + 1
d7_record = 1 + sum(f[2] for f in D7_FIELDS)
d7 = header(0x04, 2, d7_header, d7_record, language=0x00)
d7 += b'DB437US0'.ljust(32, b'\0') + bytes(4) + d7_descriptors + b'\r'
d7 += b' ' + int7(-42) + double7(-1.5) + b'seven   ' + b'20240131' + bytes(8)
d7 += b' ' + int7(1000) + double7(2.75) + b'        ' + b'        ' + bytes(8)
d7 += b'\x1a'
write('dbase7.dbf', bytes(d7))
