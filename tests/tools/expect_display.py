"""Lists the cells whose display text an .expect.json states, for the C++
tests: one line per cell, fields separated by tabs:

  <sheet index> <column> <row> <format> <format index> <display> <text 0/1>

<format> (UTF-8 as hex, empty when only the index is given), <format index>
(-1 when not given) and <display> (UTF-8 as hex). Fixture expectations carry
the format under format.num_format / format.num_format_index, corpus
expectations under format / format_index.
"""
import json
import sys


def position(addr):
    col = 0
    i = 0
    while addr[i].isalpha():
        col = col * 26 + ord(addr[i].upper()) - 64
        i += 1
    return col - 1, int(addr[i:]) - 1


def main(path):
    d = json.load(open(path, encoding="utf-8"))
    for si, sheet in enumerate(d["sheets"]):
        index = sheet.get("index", si)
        for addr, cell in sheet.get("cells", {}).items():
            if "display" not in cell:
                continue
            f = cell.get("format")
            if isinstance(f, dict):
                text, fi = f.get("num_format", ""), f.get("num_format_index", -1)
            else:
                text, fi = f or "", cell.get("format_index", -1)
            col, row = position(addr)
            sys.stdout.write("%d\t%d\t%d\t%s\t%d\t%s\t%d\n" % (
                index, col, row, text.encode("utf-8").hex(), fi,
                cell["display"].encode("utf-8").hex(), 1 if cell.get("type") == "text" else 0))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
