"""Formula texts of a book's cells and names as xlrd decompiles them.

Output, one line each, fields separated by tabs:
  F <sheet index> <column> <row> <formula text>
  N <name> <formula text>
A formula xlrd cannot decompile gives the text "?".
"""
import struct
import sys

import olefile
import xlrd
from xlrd.formula import FMLA_TYPE_CELL, FMLA_TYPE_NAME, decompile_formula

BOF = 0x0809
EOF_ID = 0x000A
FORMULA = 0x0006


def text_of(bk, fmla, kind, row=None, col=None):
    try:
        text = decompile_formula(bk, fmla, len(fmla), kind, row, col)
    except Exception:  # noqa: BLE001 - any failure of the decompiler is reported as such
        text = None
    return "?" if text is None else text


def main(path):
    bk = xlrd.open_workbook(path)
    ole = olefile.OleFileIO(path)
    data = ole.openstream("Workbook" if ole.exists("Workbook") else "Book").read()
    pos, depth, sheet = 0, 0, -2
    while pos + 4 <= len(data):
        rid, rlen = struct.unpack_from("<HH", data, pos)
        body = data[pos + 4:pos + 4 + rlen]
        pos += 4 + rlen
        if rid == BOF:
            depth += 1
            if depth == 1:
                sheet += 1  # the globals come first
        elif rid == EOF_ID:
            depth -= 1
        elif rid == FORMULA and depth == 1 and sheet >= 0 and len(body) >= 22:
            row, col = struct.unpack_from("<HH", body, 0)
            cce = struct.unpack_from("<H", body, 20)[0]
            text = text_of(bk, body[22:22 + cce], FMLA_TYPE_CELL, row, col)
            print("F\t%d\t%d\t%d\t%s" % (sheet, col, row, text))
    for nobj in bk.name_obj_list:
        print("N\t%s\t%s" % (nobj.name, text_of(bk, nobj.raw_formula, FMLA_TYPE_NAME)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
