#!/usr/bin/env python3
# Writes older_graph_objects.records: the records of a "GraphObjects1"
# stream (before compression) as an older version wrote them, with its
# text in the system code page (tag 1300), its font with an 8-bit face
# (tag 1490, 60 bytes) and its arrows as one bit field (tag 1470). Run by
# hand; the file is committed.
import struct
import sys


def record(tag, data):
    return struct.pack('<HH', len(data), tag) + data


def old_font(height, weight, italic, face):
    return (struct.pack('<5i', height, 0, 0, 0, weight) + bytes([italic, 0, 0, 0, 0, 0, 0, 0]) +
            face.encode('cp1252').ljust(32, b'\0'))


def old_object(analysis, item_kind, kind, points, text, arrows, font):
    out = record(1000, struct.pack('<I', 0))
    out += record(1010, struct.pack('<i', 2))
    out += record(1100, struct.pack('<I', analysis))
    out += record(1110, struct.pack('<H', item_kind))
    out += record(1120, bytes(range(16 * analysis % 7, 16 * analysis % 7 + 16)))
    out += record(1130, struct.pack('<I', kind))
    for tag, value in zip((1200, 1205, 1210, 1215), points):
        out += record(tag, struct.pack('<d', value))
    if text:
        out += record(1300, text.encode('cp1252'))
    for tag, value in ((1400, 5), (1410, 3), (1415, 4), (1420, 0), (1425, 2), (1430, 2400), (1440, 0),
                       (1450, 1), (1460, 0)):
        out += record(tag, struct.pack('<i', value))
    out += record(1470, struct.pack('<I', arrows))
    out += record(1480, bytes([0]))
    out += record(1490, font)
    out += record(1500, bytes([0]))
    out += record(1520, bytes([0]))
    out += record(8900, struct.pack('<I', 0))
    return out


stream = record(1, struct.pack('<I', 1))
stream += old_object(77, 1, 0, (0.25, 0.75, 0.5, 0.5), 'Gr\u00f6\u00dfe\rzweite Zeile', 3,
                     old_font(-16, 700, 1, 'Times New Roman'))
stream += old_object(77, 1, 1, (1.0, 2.0, 3.0, 4.0), '', 2, old_font(-12, 400, 0, 'Arial'))
stream += record(9000, struct.pack('<I', 0))
open(sys.argv[1] if len(sys.argv) > 1 else 'older_graph_objects.records', 'wb').write(stream)
