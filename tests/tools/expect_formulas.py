"""Lists the formula texts an .expect.json states, for the C++ tests.

Output, one line per formula cell that has a "formula" text, fields separated
by tabs:
  F <sheet index> <column> <row> <formula text, UTF-8 as hex>
"""
import json
import re
import sys


def position(addr):
    m = re.fullmatch(r"([A-Z]+)([0-9]+)", addr)
    if not m:
        raise SystemExit("bad cell address %r" % (addr,))
    col = 0
    for ch in m.group(1):
        col = col * 26 + (ord(ch) - 64)
    return col - 1, int(m.group(2)) - 1


def main(path):
    with open(path, encoding="utf-8") as f:
        doc = json.load(f)
    for sheet in doc.get("sheets", []):
        for addr, cell in (sheet.get("cells") or {}).items():
            text = cell.get("formula")
            if cell.get("type") != "formula" or not text:
                continue
            x, y = position(addr)
            print("F\t%d\t%d\t%d\t%s" % (sheet["index"], x, y, text.encode("utf-8").hex()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
