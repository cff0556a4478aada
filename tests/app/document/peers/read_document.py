#!/usr/bin/python3
# Reads a document file as another program would, with olefile alone: the
# streams, the root class id, the summary information, and the main
# stream's framing from its start word to its closing end record. Prints
# one "key: value" line each; the test compares them.
import struct
import sys

import olefile


def main(path):
    ole = olefile.OleFileIO(path)
    names = ("/".join(entry).replace("\x05", "\\x05") for entry in ole.listdir())
    print("streams: " + ",".join(sorted(names)))
    print("class: " + ole.root.clsid)
    meta = ole.get_metadata()
    for key in ("creating_application", "author", "last_saved_by", "title"):
        value = getattr(meta, key)
        if isinstance(value, bytes):
            value = value.decode("utf-8", "replace")
        # A UTF-16 property counts its terminating zero, which this version
        # of olefile keeps in the text.
        print(key + ": " + str(value).rstrip("\x00"))
    for key in ("create_time", "last_saved_time"):
        value = getattr(meta, key)
        print(key + ": " + (value.strftime("%Y-%m-%d %H:%M:%S") if value else "None"))
    data = ole.openstream("QuorvelData").read()
    print("start: %d" % struct.unpack_from("<H", data, 0)[0])
    # Records of a u16 length and a u16 tag; cells (906) are a u32 row, a
    # u16 column, a u16 length and the cell's code, a number being 199,
    # its decimals and the f64 value.
    offset, last, count, total = 2, None, 0, 0.0
    while offset + 4 <= len(data):
        length, tag = struct.unpack_from("<HH", data, offset)
        body = data[offset + 4:offset + 4 + length]
        offset += 4 + length
        last = tag
        if tag == 906 and len(body) >= 19 and body[8] == 199:
            count += 1
            total += struct.unpack_from("<d", body, 10)[0]
        if tag == 999:
            break
    if last == 999 and offset == len(data):
        print("end: 999, the last record")
    else:
        print("end: %s at %d of %d" % (last, offset, len(data)))
    print("numbers: %d %d" % (count, round(total)))
    print("parsing issues: %d" % len(ole.parsing_issues))
    ole.close()


if __name__ == "__main__":
    main(sys.argv[1])
