"""Flattens the cell formats and merged ranges of a fixture's .expect.json
into the codes of the read-back queries, for the C++ tests.

Output, one line each, fields separated by tabs:
  F <sheet> <column> <row> <key> <value>
  M <sheet> <first column> <first row> <last column> <last row>
keys and values:
  font.name (UTF-8 as hex), font.size, font.color (palette index, 0 for
  automatic), font.style (the style code: 1 bold, 2 italic, 4 strikeout,
  8 superscript, 16 subscript), font.underline (the FONT underline byte),
  num_format (UTF-8 as hex), num_format_index, align.h, align.v (XF codes),
  align.wrap, align.shrink, align.indent, align.rotation, fill.pattern,
  fill.fg, fill.bg, border.<side>.style, border.<side>.color,
  border.diag.style, border.diag.color, border.diag.dir (1 down, 2 up,
  3 both), protection.locked, protection.hidden.
"""
import json
import re
import sys

UNDERLINE = {"none": 0, "single": 1, "double": 2, "single_accounting": 0x21, "double_accounting": 0x22}
ALIGN_H = {"general": 0, "left": 1, "center": 2, "right": 3, "fill": 4, "justify": 5,
           "center_across": 6, "distributed": 7}
ALIGN_V = {"top": 0, "center": 1, "bottom": 2, "justify": 3, "distributed": 4}


def position(addr):
    m = re.fullmatch(r"([A-Z]+)([0-9]+)", addr)
    col = 0
    for ch in m.group(1):
        col = col * 26 + ord(ch) - 64
    return col - 1, int(m.group(2)) - 1


def lines_of(fmt):
    out = []
    font = fmt.get("font")
    if font:
        if "name" in font:
            out.append(("font.name", font["name"].encode("utf-8").hex()))
        if "size" in font:
            out.append(("font.size", "%g" % font["size"]))
        if "color" in font:
            out.append(("font.color", str(0 if font["color"] == 0x7FFF else font["color"])))
        if all(k in font for k in ("bold", "italic", "strike", "script")):
            style = (1 if font["bold"] else 0) | (2 if font["italic"] else 0) | (4 if font["strike"] else 0)
            style |= {"none": 0, "super": 8, "sub": 16}[font["script"]]
            out.append(("font.style", str(style)))
        if "underline" in font:
            out.append(("font.underline", str(UNDERLINE[font["underline"]])))
    if "num_format" in fmt:
        out.append(("num_format", fmt["num_format"].encode("utf-8").hex()))
    if "num_format_index" in fmt:
        out.append(("num_format_index", str(fmt["num_format_index"])))
    align = fmt.get("align", {})
    for key, value in align.items():
        if key == "h":
            value = ALIGN_H[value]
        elif key == "v":
            value = ALIGN_V[value]
        out.append(("align." + key, str(int(value))))
    for key, value in fmt.get("fill", {}).items():
        out.append(("fill." + key, str(value)))
    for side, border in fmt.get("border", {}).items():
        for key in ("style", "color"):
            if key in border:
                out.append(("border.%s.%s" % (side, key), str(border[key])))
        if side == "diag":
            out.append(("border.diag.dir", str((1 if border.get("down") else 0) | (2 if border.get("up") else 0))))
    for key, value in fmt.get("protection", {}).items():
        out.append(("protection." + key, str(int(value))))
    return out


def main(path):
    with open(path, encoding="utf-8") as f:
        book = json.load(f)
    for sheet in book["sheets"]:
        index = sheet["index"]
        for addr, cell in sheet["cells"].items():
            col, row = position(addr)
            for key, value in lines_of(cell.get("format", {})):
                print("F\t%d\t%d\t%d\t%s\t%s" % (index, col, row, key, value))
        for merged in sheet.get("merged", []):
            a, b = merged.split(":")
            (c1, r1), (c2, r2) = position(a), position(b)
            print("M\t%d\t%d\t%d\t%d\t%d" % (index, c1, r1, c2, r2))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
