#!/usr/bin/python3
"""Writes the seed inputs of the template fuzz target into OUTDIR: bare
workbook streams (no compound file around them; the fuzz target wraps them),
each small and each reaching records of the template intake that the real
books of tests/data seldom hold.

  b8-cells.biff     BIFF8: fonts, 22 XF, custom format 200, SST with
                    keyword texts, every cell record, a string formula with
                    STRING, a shared formula with SHRFMLA, an array formula
                    with ARRAY, page setup, breaks, merged cells, panes
  b8-drawing.biff   BIFF8: drawing group with CONTINUE, EXTERNSHEET with
                    CONTINUE, SUPBOOK, NAME, a text box (OBJ, TXO and its two
                    CONTINUE records) holding a keyword text, an embedded
                    chart substream, a chart sheet
  b5-cells.biff     BIFF5: LABEL in code page 932, EXTERNSHEET, NAME, a
                    shared formula, a text box

  make_template_seeds.py OUTDIR
"""
import os
import struct
import sys


def rec(rid, body=b""):
    return struct.pack("<HH", rid, len(body)) + body


def u16(*v):
    return struct.pack("<%dH" % len(v), *v)


def u32(*v):
    return struct.pack("<%dI" % len(v), *v)


def f64(v):
    return struct.pack("<d", v)


def ustr16(text):
    """BIFF8 string with a 16-bit count, 8-bit characters when they fit."""
    try:
        return u16(len(text)) + b"\x00" + text.encode("latin-1")
    except UnicodeEncodeError:
        return u16(len(text)) + b"\x01" + text.encode("utf-16-le")


def ustr8(text):
    return bytes([len(text), 0]) + text.encode("latin-1")


def str5(text, enc="latin-1"):
    raw = text.encode(enc)
    return bytes([len(raw)]) + raw


def bof8(dt):
    return rec(0x0809, u16(0x0600, dt, 0x0DBB, 0x07CC) + u32(0x41, 0x06))


def bof5(dt):
    return rec(0x0809, u16(0x0500, dt, 0x0DBB, 0x07CC))


EOF = rec(0x000A)


def font8(name, height=200, weight=400):
    return rec(0x0031, u16(height, 0, 0x7FFF, weight, 0) + bytes([0, 0, 0, 0]) + ustr8(name))


def font5(name, height=200, weight=400):
    return rec(0x0031, u16(height, 0, 0x7FFF, weight, 0) + bytes([0, 0, 0x80, 0]) + str5(name))


# Font, format, type word, alignment, rotation, indent, used attributes,
# lines, line colours and fill.
STYLE_XF8 = u16(0, 0, 0xFFF5) + bytes([0x20, 0, 0, 0xF4]) + u32(0, 0) + u16(0x20C0)
CELL_XF8 = u16(0, 0, 0x0001) + bytes([0x20, 0, 0, 0]) + u32(0, 0) + u16(0x20C0)


def xf8_list():
    out = b"".join(rec(0x00E0, STYLE_XF8) for _ in range(15)) + rec(0x00E0, CELL_XF8)
    out += b"".join(rec(0x00E0, STYLE_XF8) for _ in range(5))
    # XF 21: font 1, format 200, locked, centred and wrapped, thin lines.
    out += rec(0x00E0, u16(1, 200, 0x0001) + bytes([0x0A, 0, 0, 0xF8]) + u32(0x00001111, 0) + u16(0x20C0))
    return out


def cell(row, col, xf=15):
    return u16(row, col, xf)


def formula8(row, col, result, tokens, grbit=0x0000, xf=15):
    return rec(0x0006, cell(row, col, xf) + result + u16(grbit) + u32(0) + u16(len(tokens)) + tokens)


NUM_RESULT = f64(42.0)
STR_RESULT = bytes([0, 0, 0, 0, 0, 0, 0xFF, 0xFF])


def row8(row, first, last):
    return rec(0x0208, u16(row, first, last, 0x00FF, 0, 0, 0x0100, 0x000F))


def book(globals_before, boundsheets, globals_after, sheets):
    """boundsheets: [(make(pos) -> record)], one per sheet, in order."""
    size = len(globals_before) + sum(len(b(0)) for b in boundsheets) + len(globals_after)
    pos, bs = size, b""
    for make, sheet in zip(boundsheets, sheets):
        bs += make(pos)
        pos += len(sheet)
    return globals_before + bs + globals_after + b"".join(sheets)


def b8_cells():
    sst_strings = ["**Total", "Plain text", "Total**", "**Unused", "\u58f2\u4e0a"]
    sst_body = u32(len(sst_strings) + 1, len(sst_strings)) + b"".join(ustr16(s) for s in sst_strings)
    g1 = bof8(0x0005) + rec(0x00E1, u16(0x04B0)) + rec(0x00C1, u16(0)) + rec(0x00E2)
    g1 += rec(0x005C, ustr16("seed").ljust(112, b" ")) + rec(0x0042, u16(0x04B0)) + rec(0x0161, u16(0))
    g1 += rec(0x013D, u16(1)) + rec(0x0019, u16(0)) + rec(0x0012, u16(0)) + rec(0x0013, u16(0))
    g1 += rec(0x003D, u16(0, 0, 0x4000, 0x2000, 0x38, 0, 0, 1, 0x258))
    g1 += rec(0x0040, u16(0)) + rec(0x008D, u16(0)) + rec(0x0022, u16(0)) + rec(0x000E, u16(1))
    g1 += rec(0x01B7, u16(0)) + rec(0x00DA, u16(0))
    g1 += font8("Arial") + font8("Arial", weight=700) + font8("Arial") + font8("Arial") + font8("MS Gothic", 220)
    g1 += rec(0x041E, u16(200) + ustr16("0.000")) + rec(0x041E, u16(170) + ustr16("0.0"))
    g1 += xf8_list() + rec(0x0293, u16(0x8000) + bytes([0, 0xFF]))
    g1 += rec(0x0160, u16(1))
    g2 = rec(0x008C, u16(1, 81)) + rec(0x01C1, u16(0x01C1, 0) + u32(0x00018D54))
    bs = [lambda pos: rec(0x0085, u32(pos) + u16(0) + ustr8("Sheet1"))]
    first_string = len(g1) + len(bs[0](0)) + len(g2) + 4 + 8
    g2 += rec(0x00FC, sst_body) + rec(0x00FF, u16(8) + u32(first_string) + u16(12, 0)) + EOF

    s = bof8(0x0010) + rec(0x000D, u16(1)) + rec(0x000C, u16(100)) + rec(0x000F, u16(1))
    s += rec(0x0011, u16(0)) + rec(0x0010, f64(0.001)) + rec(0x005F, u16(1))
    s += rec(0x002A, u16(0)) + rec(0x002B, u16(0)) + rec(0x0082, u16(1)) + rec(0x0080, u16(0, 0, 0, 0))
    s += rec(0x0225, u16(0, 0x00FF)) + rec(0x0081, u16(0x04C1))
    s += rec(0x001B, u16(1, 5, 0, 255)) + rec(0x001A, u16(1, 3, 0, 65535))
    s += rec(0x0014, ustr16("&CPage &P")) + rec(0x0015, ustr16("&R**Foot"))
    s += rec(0x0083, u16(1)) + rec(0x0084, u16(0)) + rec(0x0026, f64(0.5)) + rec(0x0028, f64(0.75))
    s += rec(0x00A1, u16(9, 90, 1, 1, 1, 0x0082, 600, 600) + f64(0.3) + f64(0.3) + u16(1))
    s += rec(0x0055, u16(8)) + rec(0x007D, u16(0, 2, 4000, 15, 0, 0))
    s += rec(0x0200, u32(0, 6) + u16(0, 5, 0))
    for r, (a, b) in enumerate([(0, 5), (0, 5), (0, 3), (0, 3), (0, 2), (0, 4)]):
        s += row8(r, a, b)
    # Row 0: keyword text (a variable), plain text, keyword last, a number, an RK.
    s += rec(0x00FD, cell(0, 0) + u32(0)) + rec(0x00FD, cell(0, 1) + u32(1))
    s += rec(0x00FD, cell(0, 2, 21) + u32(2)) + rec(0x0203, cell(0, 3) + f64(3.25))
    s += rec(0x027E, cell(0, 4) + u32((7 << 2) | 2))
    # Row 1: MULRK over A..C, a BLANK, a Boolean.
    s += rec(0x00BD, u16(1, 0) + b"".join(u16(15) + u32((v << 2) | 2) for v in (1, 2, 3)) + u16(2))
    s += rec(0x0201, cell(1, 3, 21)) + rec(0x0205, cell(1, 4) + bytes([1, 0]))
    # Row 2: a number formula, a string formula holding a keyword, a plain string formula.
    s += formula8(2, 0, NUM_RESULT, bytes([0x1E, 42, 0]))
    s += formula8(2, 1, STR_RESULT, bytes([0x17, 2, 0]) + b"**") + rec(0x0207, ustr16("**Formula"))
    s += formula8(2, 2, STR_RESULT, bytes([0x17, 2, 0]) + b"ab") + rec(0x0207, ustr16("ab"))
    # Row 3: A4:C4 share A3 + 1 (relative row and column).
    exp = bytes([0x01]) + u16(3, 0)
    s += formula8(3, 0, NUM_RESULT, exp, grbit=0x0008)
    shared = bytes([0x2C]) + u16(0xFFFF, 0xC000) + bytes([0x1E, 1, 0, 0x03])
    s += rec(0x04BC, u16(3, 3) + bytes([0, 2, 0, 3]) + u16(len(shared)) + shared)
    s += formula8(3, 1, NUM_RESULT, exp, grbit=0x0008) + formula8(3, 2, NUM_RESULT, exp, grbit=0x0008)
    # Row 4: an array formula over A5:B5.
    exp = bytes([0x01]) + u16(4, 0)
    s += formula8(4, 0, NUM_RESULT, exp)
    s += rec(0x0221, u16(4, 4) + bytes([0, 1]) + u16(0) + u32(0) + u16(3) + bytes([0x1E, 1, 0]))
    s += formula8(4, 1, NUM_RESULT, exp)
    # Row 5: MULBLANK over A..C (merged), text in D.
    s += rec(0x00BE, u16(5, 0, 21, 21, 21, 2)) + rec(0x00FD, cell(5, 3) + u32(4))
    s += rec(0x023E, u16(0x06BE, 0, 0, 64, 0, 0, 0) + u32(0))
    s += rec(0x0041, u16(0, 1, 1, 0, 2))
    s += rec(0x001D, bytes([3]) + u16(1, 0, 0, 1, 1, 1) + bytes([0, 0]))
    s += rec(0x00A0, u16(3, 4)) + rec(0x00E5, u16(1, 5, 5, 0, 2)) + EOF
    return book(g1, bs, g2, [s])


def text_box8(obj_id, text):
    out = rec(0x00EC, bytes.fromhex("0F0004F0") + u32(8) + bytes.fromhex("0A000BF0") + u32(0))
    out += rec(0x005D, u16(0x15, 0x12, 6, obj_id, 0x6011) + bytes(12) + u32(0))
    out += rec(0x00EC, bytes.fromhex("00000DF0") + u32(0))
    out += rec(0x01B6, u16(0x0212, 0) + bytes(6) + u16(len(text), 16) + u32(0))
    out += rec(0x003C, b"\x00" + text.encode("latin-1"))
    out += rec(0x003C, u16(0, 0) + u32(0) + u16(len(text), 0) + u32(0))
    return out


def b8_drawing():
    g1 = bof8(0x0005) + rec(0x0042, u16(0x04B0))
    g1 += rec(0x003D, u16(0, 0, 0x4000, 0x2000, 0x38, 0, 0, 1, 0x258))
    g1 += font8("Arial") + font8("Arial") + font8("Arial") + font8("Arial") + font8("Arial")
    g1 += xf8_list()[: 16 * 24] + rec(0x0293, u16(0x8000) + bytes([0, 0xFF]))
    g2 = rec(0x01AE, u16(2, 0x0401))
    xti = [u16(0, i, i) for i in range(3)]
    g2 += rec(0x0017, u16(len(xti)) + xti[0] + xti[1]) + rec(0x003C, xti[2])
    g2 += rec(0x0018, u16(0) + bytes([0, 4]) + u16(11, 0, 0) + bytes(4) + b"\x00Seed"
              + bytes([0x3B]) + u16(0, 0, 3, 0, 2))
    g2 += rec(0x00EB, bytes.fromhex("0F0000F0") + u32(16) + bytes(16)) + rec(0x003C, bytes(8))
    g2 += rec(0x00FC, u32(0, 0)) + EOF

    s = bof8(0x0010) + rec(0x0200, u32(0, 1) + u16(0, 1, 0))
    s += rec(0x0204, cell(0, 0) + ustr16("**Label"))
    s += rec(0x023E, u16(0x06B6, 0, 0, 64, 0, 0, 0) + u32(0))
    s += text_box8(1, "  **Box\n") + text_box8(2, "plain")
    # An embedded chart: its OBJ, then a chart substream up to its EOF.
    s += rec(0x00EC, bytes.fromhex("0F0004F0") + u32(0))
    s += rec(0x005D, u16(0x15, 0x12, 5, 3, 0x6011) + bytes(12) + u32(0))
    s += bof8(0x0020) + rec(0x1001, u16(0)) + rec(0x1002, u32(0, 0, 0x01000000, 0x00800000))
    s += rec(0x01B6, u16(0x0212, 0) + bytes(6) + u16(6, 16) + u32(0)) + rec(0x003C, b"\x00**Axis")
    s += rec(0x003C, bytes(16)) + EOF
    s += EOF
    c = bof8(0x0020) + rec(0x1001, u16(0)) + rec(0x1002, u32(0, 0, 0x01000000, 0x00800000)) + EOF
    bs = [lambda pos: rec(0x0085, u32(pos) + u16(0) + ustr8("Shapes")),
          lambda pos: rec(0x0085, u32(pos) + u16(0x0200) + ustr8("Chart1"))]
    return book(g1, bs, g2, [s, c])


def b5_cells():
    g1 = bof5(0x0005) + rec(0x0042, u16(932))
    g1 += rec(0x003D, u16(0, 0, 0x4000, 0x2000, 0x38, 0, 0, 1, 0x258))
    g1 += font5("Arial") + font5("Arial") + font5("Arial") + font5("Arial") + font5("MS Mincho")
    g1 += rec(0x041E, u16(180) + str5("0.00"))
    xf5_style = u16(0, 0, 0xFFF5, 0x0020, 0, 0, 0, 0)
    xf5_cell = u16(0, 0, 0x0001, 0x0020, 0, 0, 0, 0)
    g1 += b"".join(rec(0x00E0, xf5_style) for _ in range(15)) + rec(0x00E0, xf5_cell)
    g1 += rec(0x0293, u16(0x8000) + bytes([0, 0xFF]))
    g2 = rec(0x0016, u16(1)) + rec(0x0017, b"\x07\x03Sheet1")
    g2 += rec(0x0018, u16(0) + bytes([0, 4]) + u16(21, 0, 0) + bytes(4) + b"Seed"
              + bytes([0x3B]) + u16(0xFFFF) + bytes(8) + u16(0, 0, 0, 3) + bytes([0, 2]))
    g2 += EOF

    s = bof5(0x0010) + rec(0x0200, u16(0, 3, 0, 3, 0))
    for col, text in ((0, "**\u540d\u524d"), (1, "\u58f2\u4e0a")):
        raw = text.encode("cp932")
        s += rec(0x0204, cell(0, col) + u16(len(raw)) + raw)
    s += rec(0x0203, cell(0, 2) + f64(1.5))
    exp = bytes([0x01]) + u16(1) + bytes([0])
    s += rec(0x0006, cell(1, 0) + NUM_RESULT + u16(0x0008) + u32(0) + u16(len(exp)) + exp)
    shared = bytes([0x2C]) + u16(0xC000 | 0x3FFF) + bytes([0]) + bytes([0x1E, 1, 0, 0x03])
    s += rec(0x04BC, u16(1, 1) + bytes([0, 2, 0, 3]) + u16(len(shared)) + shared)
    s += rec(0x0006, cell(1, 1) + NUM_RESULT + u16(0x0008) + u32(0) + u16(len(exp)) + exp)
    s += rec(0x0017, b"\x01\x03")
    s += rec(0x023E, u16(0x06B6, 0, 0) + u32(64))
    s += rec(0x00EC, bytes(8))
    s += rec(0x005D, u32(1) + u16(6, 1, 0) + bytes(28))
    txt = "**\u30e1\u30e2".encode("cp932")
    s += rec(0x01B6, u16(0x0212, 0) + bytes(6) + u16(len(txt), 16) + u32(0))
    s += rec(0x003C, txt) + rec(0x003C, bytes(16)) + EOF
    bs = [lambda pos: rec(0x0085, u32(pos) + u16(0) + str5("Sheet1"))]
    return book(g1, bs, g2, [s])


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    for name, data in (("b8-cells.biff", b8_cells()), ("b8-drawing.biff", b8_drawing()),
                       ("b5-cells.biff", b5_cells())):
        with open(os.path.join(out, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
