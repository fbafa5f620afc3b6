#!/usr/bin/python3
"""Writes a small version 4 compound file (4096-byte sectors) for the
storage tests, laid out by hand:

  sector 0 FAT, 1 directory, 2 mini FAT, 3 mini stream, 4-6 stream "Big"
  /Big        10000 bytes, byte i = (i * 7) % 251
  /Small        100 bytes, byte i = (i * 3) % 256        (mini stream)
  /Sub              storage, CLSID 00020820-0000-0000-C000-000000000046
  /Sub/Inner    300 bytes, byte i = (i * 5 + 1) % 256    (mini stream)

  make_v4.py OUT [--huge]   (--huge sets the high 32 bits of Big's size)
"""
import struct
import sys

SECT = 4096
FREE, END, FATSECT, NOSTREAM = 0xFFFFFFFF, 0xFFFFFFFE, 0xFFFFFFFD, 0xFFFFFFFF


def entry(name, typ, color, left, right, child, start, size, clsid=b"\0" * 16):
    raw = name.encode("utf-16-le") + b"\0\0"
    e = raw.ljust(64, b"\0")
    e += struct.pack("<HBBIII", len(raw), typ, color, left, right, child)
    e += clsid + struct.pack("<IQQIQ", 0, 0, 0, start, size)
    assert len(e) == 128
    return e


def main():
    out, huge = sys.argv[1], "--huge" in sys.argv[2:]
    big = bytes((i * 7) % 251 for i in range(10000))
    small = bytes((i * 3) % 256 for i in range(100))
    inner = bytes((i * 5 + 1) % 256 for i in range(300))
    hdr = b"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1" + b"\0" * 16
    hdr += struct.pack("<HHHHH", 0x3E, 4, 0xFFFE, 12, 6) + b"\0" * 6
    hdr += struct.pack("<IIIIIIIII", 1, 1, 1, 0, 4096, 2, 1, END, 0)
    hdr += struct.pack("<109I", 0, *([FREE] * 108))
    hdr = hdr.ljust(SECT, b"\0")
    fat = [FATSECT, END, END, END, 5, 6, END] + [FREE] * (1024 - 7)
    minifat = [1, END, 3, 4, 5, 6, END] + [FREE] * (1024 - 7)
    ministream = small.ljust(128, b"\0") + inner.ljust(320, b"\0")
    clsid = bytes.fromhex("2008020000000000c000000000000046")
    bigsize = len(big) | ((1 << 32) if huge else 0)
    d = entry("Root Entry", 5, 1, NOSTREAM, NOSTREAM, 3, 3, len(ministream))
    d += entry("Big", 2, 0, NOSTREAM, NOSTREAM, NOSTREAM, 4, bigsize)
    d += entry("Small", 2, 0, NOSTREAM, NOSTREAM, NOSTREAM, 0, len(small))
    d += entry("Sub", 1, 1, 1, 2, 4, 0, 0, clsid)
    d += entry("Inner", 2, 1, NOSTREAM, NOSTREAM, NOSTREAM, 2, len(inner))
    d += (b"\0" * 64 + struct.pack("<HBBIII", 0, 0, 0, NOSTREAM, NOSTREAM, NOSTREAM) + b"\0" * 48) * 27
    body = struct.pack("<1024I", *fat) + d + struct.pack("<1024I", *minifat)
    body += ministream.ljust(SECT, b"\0") + big.ljust(3 * SECT, b"\0")
    with open(out, "wb") as f:
        f.write(hdr + body)


if __name__ == "__main__":
    main()
