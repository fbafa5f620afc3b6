"""Flattens the cells of a fixture's .expect.json for the C++ tests.

Output, one line each, fields separated by tabs:
  S <sheet index> <complete 0/1> <cell_count or -1> <protected 0/1> <chart 0/1>
  C <sheet index> <column> <row> <code> <value>
  N <sheet index> <sheet name, UTF-8 as hex>        (only with --names, first)
with code the positional reader's answer: T text (value: UTF-8 as hex),
I integer (RK or MULRK), N number, B Boolean (1/0), E error (value: the text),
0 blank.
"""
import json
import sys


def code_of(cell):
    t = cell["type"]
    rec = cell.get("record")
    if t == "formula":
        res = cell["result"]
        t, v = res["type"], res["value"]
        if t in ("integer", "double"):
            return "N", repr(float(v))
    else:
        v = cell.get("value")
    if t == "text":
        return "T", v.encode("utf-8").hex()
    if t == "integer":
        return ("I" if rec in ("RK", "MULRK") else "N"), repr(float(v))
    if t == "double":
        return "N", repr(float(v))
    if t == "boolean":
        return "B", "1" if v else "0"
    if t == "error":
        return "E", v
    if t == "blank":
        return "0", ""
    raise SystemExit("unknown cell type %r" % (t,))


def position(addr):
    col = 0
    i = 0
    while addr[i].isalpha():
        col = col * 26 + (ord(addr[i].upper()) - 64)
        i += 1
    return col - 1, int(addr[i:]) - 1


def main():
    args = sys.argv[1:]
    data = json.load(open(args[-1], encoding="utf-8"))
    if "--names" in args:
        for sheet in data["sheets"]:
            print("N\t%d\t%s" % (sheet["index"], sheet.get("name", "").encode("utf-8").hex()))
    for sheet in data["sheets"]:
        idx = sheet["index"]
        print("S\t%d\t%d\t%d\t%d\t%d" % (idx, 1 if sheet.get("cells_complete") else 0,
                                        sheet.get("cell_count", -1),
                                        1 if sheet.get("protected") else 0,
                                        1 if sheet.get("type") == "chart" else 0))
        for addr, cell in (sheet.get("cells") or {}).items():
            code, value = code_of(cell)
            x, y = position(addr)
            print("C\t%d\t%d\t%d\t%s\t%s" % (idx, x, y, code, value))


main()
