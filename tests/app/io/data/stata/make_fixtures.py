#!/usr/bin/env python3
"""Writes the Stata data sets of the reader's tests, byte by byte, from the
public description of the binary .dta layout (releases 111 to 115, least
significant byte first). Run from this folder: python3 make_fixtures.py"""
import struct

FORMAT_SIZE = {111: 12, 112: 12, 113: 12, 114: 49, 115: 49}
TYPES = {"byte": 251, "int": 252, "long": 253, "float": 254, "double": 255}
PACK = {251: "<b", 252: "<h", 253: "<i", 254: "<f", 255: "<d"}


def text(value, size):
    raw = value.encode("utf-8") if isinstance(value, str) else value
    return raw[:size].ljust(size, b"\0")


def dta(release, variables, rows, data_label="", expansions=()):
    """variables: (name, type, format, label); type 'strN' or a number type.
    rows: tuples of values (None: Stata's missing value of the type)."""
    codes = []
    for _, kind, _, _ in variables:
        codes.append(int(kind[3:]) if kind.startswith("str") else TYPES[kind])
    out = bytearray()
    out += bytes([release, 2, 1, 0])
    out += struct.pack("<HI", len(variables), len(rows))
    out += text(data_label, 81)
    out += text("17 Dec 2026 12:00", 18)
    out += bytes(codes)
    for name, _, _, _ in variables:
        out += text(name, 33)
    out += b"\0" * (2 * (len(variables) + 1))
    for _, _, fmt, _ in variables:
        out += text(fmt, FORMAT_SIZE[release])
    out += b"\0" * (33 * len(variables))
    for _, _, _, label in variables:
        out += text(label, 81)
    length = "<h" if release == 111 else "<i"
    for kind, payload in expansions:
        out += bytes([kind]) + struct.pack(length, len(payload)) + payload
    out += bytes([0]) + struct.pack(length, 0)
    for row in rows:
        for code, value in zip(codes, row):
            if code <= 244:
                out += text(value or "", code)
            else:
                if value is None:
                    value = {251: 101, 252: 32741, 253: 2147483621, 254: 2.0 ** 127, 255: 2.0 ** 1023}[code]
                out += struct.pack(PACK[code], value)
    return bytes(out)


def write(name, data):
    with open(name, "wb") as f:
        f.write(data)


THREE = [("name", "str10", "%10s", "Name of the case"),
         ("count", "byte", "%8.0g", "Count"),
         ("weight", "double", "%10.2f", "Weight in kg")]
THREE_ROWS = [("alpha", 1, 72.5), ("beta", None, 80.25), ("", 3, None)]

if __name__ == "__main__":
    for release in (111, 112, 113, 114, 115):
        write("three_%d.dta" % release,
              dta(release, THREE, THREE_ROWS, "Three variables",
                  expansions=[(1, b"_dta\0note0\0A note\0")]))
    bounds_vars = [(k, k, "%12.0g", "") for k in ("byte", "int", "long", "float", "double")]
    bounds_rows = [(100, 32740, 2147483620, 1.7e38, 8.98e307),
                   (-127, -32767, -2147483647, -1.7e38, -1.7e308),
                   (101, 32741, 2147483621, 1.702e38, 8.99e307),
                   (-128, -32768, -2147483648, -1.702e38, -1.702e308)]
    write("bounds_113.dta", dta(113, bounds_vars, bounds_rows))
    dates = [("td", "double", "%td", ""), ("tc", "double", "%tc", ""), ("tw", "double", "%tw", ""),
             ("tm", "double", "%tm", ""), ("tq", "double", "%tq", ""), ("th", "double", "%th", ""),
             ("ty", "double", "%ty", ""), ("dold", "long", "%dD_m_Y", "")]
    write("dates_114.dta", dta(114, dates, [(0, 86400000, 1, 6, 1, 1, 1990, 366),
                                            (-1, -1, 0, 0, 0, 0, 0, 0)]))
    # Texts in the Windows code page (not UTF-8), and in UTF-8.
    write("cp1252_113.dta", dta(113, [("caf\xe9".encode("cp1252"), "str8", "%8s", "Caf\xe9".encode("cp1252"))],
                                [("cr\xe8me".encode("cp1252"),)], "Donn\xe9es".encode("cp1252")))
    write("utf8_115.dta", dta(115, [("café", "str8", "%8s", "Café")], [("crème",)], "Données"))
    # Damaged files: cut inside the data, an undefined type code, an
    # expansion item running past the end, the XML-tagged layout.
    whole = dta(113, THREE, THREE_ROWS, "Three variables")
    write("cut_113.dta", whole[:-5])
    patched = bytearray(whole)
    patched[109 + 1] = 247
    write("type247_113.dta", bytes(patched))
    write("expansion_past_end_113.dta",
          dta(113, THREE, [], expansions=[(1, b"x" * 10)])[:-12] + b"\x01\xff\xff\x00\x00")
    with open("xml_117.dta", "wb") as f:
        f.write(b"<stata_dta><header><release>117</release></header></stata_dta>")

    # Seeds of the fuzz target: the fixtures above and patched variants.
    import os
    import shutil
    seeds = os.path.join("..", "..", "..", "..", "fuzz", "corpus", "stata_import")
    os.makedirs(seeds, exist_ok=True)
    for name in sorted(os.listdir(".")):
        if name.endswith(".dta") and not name.startswith(("haven", "foreign")):
            shutil.copy(name, os.path.join(seeds, name))

    def patched(data, offset, raw):
        out = bytearray(data)
        out[offset:offset + len(raw)] = raw
        return bytes(out)

    write(os.path.join(seeds, "nvar_0"), patched(whole, 4, struct.pack("<H", 0)))
    write(os.path.join(seeds, "nvar_65535"), patched(whole, 4, struct.pack("<H", 65535)))
    write(os.path.join(seeds, "nobs_2_31_minus_1"), patched(whole, 6, struct.pack("<I", 2 ** 31 - 1)))
    write(os.path.join(seeds, "nobs_2_32_minus_1"), patched(whole, 6, struct.pack("<I", 2 ** 32 - 1)))
    write(os.path.join(seeds, "undefined_types"), patched(whole, 109, bytes([0, 245, 250])))
    with_item = dta(112, THREE, THREE_ROWS, expansions=[(1, b"abc")])
    item = with_item.index(b"\x01\x03\x00\x00\x00abc")
    write(os.path.join(seeds, "expansion_length_past_end"),
          patched(with_item, item + 1, struct.pack("<i", 2 ** 31 - 1)))
    write(os.path.join(seeds, "expansion_negative_length"),
          patched(with_item, item + 1, struct.pack("<i", -5)))
    write(os.path.join(seeds, "header_only"), whole[:109])
