#!/usr/bin/python3
"""Cuts the shared string table out of a workbook stream.

    cfbcheck --extract Workbook BOOK.xls -o /tmp/wb.bin
    extract_sst.py /tmp/wb.bin OUT.bin

OUT.bin receives the framed SST record, its CONTINUE records and the EXTSST
record that follows, exactly as they stand in the stream; the stream offset of
the SST record's header is printed.
"""
import struct
import sys


def main():
    data = open(sys.argv[1], "rb").read()
    pos, start, end = 0, None, None
    while pos + 4 <= len(data):
        rid, size = struct.unpack_from("<HH", data, pos)
        nxt = pos + 4 + size
        if rid == 0x00FC and start is None:
            start = pos
        elif start is not None and rid not in (0x003C, 0x00FF):
            end = pos
            break
        if rid == 0x000A:
            break
        pos = nxt
    if start is None or end is None:
        sys.exit("no SST found")
    open(sys.argv[2], "wb").write(data[start:end])
    print("SST at 0x%X, %d bytes" % (start, end - start))


if __name__ == "__main__":
    main()
