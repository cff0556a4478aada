#!/usr/bin/env python3
"""Builds the WK1 fixtures of the Lotus tests byte by byte from the public
record layout: a record is a u16 type and a u16 body length (little-endian)
and its body; cells start with a u8 format byte, an i16 column and an i16
row. Run from this folder; the files are committed."""
import struct


def record(kind, body):
    return struct.pack('<HH', kind, len(body)) + body


def cell(fmt, col, row):
    return struct.pack('<Bhh', fmt, col, row)


def number(col, row, value, fmt):
    return record(14, cell(fmt, col, row) + struct.pack('<d', value))


def integer(col, row, value):
    return record(13, cell(0xFF, col, row) + struct.pack('<h', value))


def label(col, row, prefix, text):
    return record(15, cell(0xFF, col, row) + prefix + text + b'\0')


def formula(col, row, code, cached=0.0):
    return record(16, cell(0xFF, col, row) + struct.pack('<dH', cached, len(code)) + code)


BOF = record(0, b'\x04\x04')
EOF = record(1, b'')


def window1(default_format, width):
    body = bytearray(32)
    body[4] = default_format
    body[6:8] = struct.pack('<H', width)
    return record(7, bytes(body))


def colw1(col, width):
    return record(8, struct.pack('<HB', col, width))


def i16(v):
    return b'\x05' + struct.pack('<h', v)


def ref(col_word, row_word):
    return b'\x01' + struct.pack('<HH', col_word, row_word)


edge = b''.join([
    BOF,
    window1(0x04, 12),
    colw1(0, 1), colw1(1, 50), colw1(2, 14),
    # Headings: each prefix.
    label(0, 0, b'^', b'Total'), label(1, 0, b"'", b'Name'), label(2, 0, b'"', b'Value'),
    # Dates, times and the number formats.
    number(0, 1, 36526.0, 0x72),           # 1 January 2000
    label(1, 1, b"'", b"Bob's"),
    number(2, 1, 3.14159, 0x02),          # fixed, 2 decimals
    number(0, 2, 1.23456789, 0x71),       # special, general
    integer(1, 2, -7),
    number(2, 2, 3.14159, 0xFF),          # special, default
    label(0, 3, b'^', b'Total'),
    number(1, 3, 0.75, 0x7B),             # 18:00
    label(2, 3, b"'", b'123'),            # a label that reads as a number
    number(0, 4, 1.0, 0x72), number(0, 5, 60.0, 0x72), number(0, 6, 61.0, 0x72),
    # Formulas: 2*3; C4+$A$8 seen from D7; SUM($A$1:$A$2); a cut one and CALL
    # with trailing bytes, each followed by a cell that must land.
    formula(2, 7, i16(2) + i16(3) + b'\x0b\x03'),
    formula(3, 7, ref(0x8000 + 16383, 0x8000 + 16381) + ref(0, 8) + b'\x09\x03'),
    formula(4, 7, b'\x02' + struct.pack('<HHHH', 0, 1, 0, 2) + b'\x50\x01\x03'),
    formula(0, 8, i16(2) + i16(3), cached=6.5),  # no end opcode: the cached value
    number(1, 8, 42.0, 0x00),
    formula(2, 8, b'\x72' + i16(9) + b'\x03\xee\xee'),
    number(3, 8, 43.0, 0x00),
    record(16, cell(0xFF, 4, 8) + b'\x00\x00'),  # cut inside its cached value
    number(0, 9, 44.0, 0x00),
    EOF,
])

with open('edge.wk1', 'wb') as f:
    f.write(edge)
# The same without its EOF record: damaged.
with open('no_eof.wk1', 'wb') as f:
    f.write(edge[:-4])

# The list functions over a column of five numbers (rows 1 to 5 hold 3.5,
# -2, 10, 0.25 and 7), each with the result Lotus would have cached:
# @SUM(A1..A5) with the range relative to B1, then @AVG, @MIN, @MAX and
# @COUNT over the absolute range, @SUM of a range, a cell and a constant,
# and @MAX(...)-@MIN(...) opening with a function.
REL_RANGE = b'\x02' + struct.pack('<HHHH', 0x8000 + 16383, 0x8000, 0x8000 + 16383, 0x8000 + 4)
ABS_RANGE = b'\x02' + struct.pack('<HHHH', 0, 1, 0, 5)
lists = b''.join([
    BOF,
    label(0, 0, b"'", b'x'), label(1, 0, b"'", b'result'),
    number(0, 1, 3.5, 0x71), number(0, 2, -2.0, 0x71), number(0, 3, 10.0, 0x71),
    number(0, 4, 0.25, 0x71), number(0, 5, 7.0, 0x71),
    formula(1, 1, REL_RANGE + b'\x50\x01\x03', cached=18.75),
    formula(1, 2, ABS_RANGE + b'\x51\x01\x03', cached=3.75),
    formula(1, 3, ABS_RANGE + b'\x53\x01\x03', cached=-2.0),
    formula(1, 4, ABS_RANGE + b'\x54\x01\x03', cached=10.0),
    formula(1, 5, ABS_RANGE + b'\x52\x01\x03', cached=5.0),
    formula(1, 6, b'\x02' + struct.pack('<HHHH', 0, 1, 0, 2) + ref(0, 4) + i16(10) + b'\x50\x03\x03',
            cached=11.75),
    formula(1, 7, ABS_RANGE + b'\x54\x01' + ABS_RANGE + b'\x53\x01\x0a\x03', cached=12.0),
    EOF,
])
with open('lists.wk1', 'wb') as f:
    f.write(lists)

# Hand-cut seeds of the fuzz target lotus_import.
SEEDS = '../../../../fuzz/corpus/lotus_import/'
seeds = {
    'formula_length_0': BOF + record(16, b'') + EOF,
    'forty_pushes': BOF + formula(0, 1, b''.join(i16(n) for n in range(40)) + b'\x03') + EOF,
    'empty_pops': BOF + formula(0, 1, b'\x09\x0b\x50\x05\x3b\x03') + EOF,
    'string_without_zero': BOF + formula(0, 1, b'\x06abc') + EOF,
    'labels_short_and_long': BOF + record(15, b'\xff\x00') + label(0, 1, b"'", b'y' * 300) + EOF,
    'window1_300': BOF + record(7, bytes(300)) + EOF,
    'cells_far_out': BOF + number(-1, -1, 1.0, 0) + number(32767, 32767, 2.0, 0) + colw1(65535, 255) + EOF,
}
for name, data in seeds.items():
    with open(SEEDS + name, 'wb') as f:
        f.write(data)
