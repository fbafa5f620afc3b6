#!/usr/bin/python3
"""Prints the fonts, number formats, column and row settings that xlrd reads
from a book (with formatting_info), one tab-separated line per item:

    font     <index> <name> <height> <weight> <italic> <struck_out> <underline> <escapement> <colour> <family> <charset>
    format   <index> <format string>
    colinfo  <sheet> <column> <width> <hidden> <xf index> <outline level>
    rowinfo  <sheet> <row> <height> <hidden> <custom height>
    sheetdef <sheet> <standardwidth> <defcolwidth> <default row height>
    page     <sheet> <row breaks> <column breaks> <scl zoom> <grid shown>
    warning  <text>                                  (anything xlrd logged)

Breaks are comma-separated "position:first:last" entries (xlrd gives BIFF5
breaks, which have no range, the whole sheet's); the zoom is xlrd's SCL
percentage. Names and format strings are JSON-quoted; a value xlrd does not know is
printed as "-". Exit status 3 when xlrd is not installed, 1 when xlrd refuses
the file.
"""
import io
import json
import sys

try:
    import xlrd
except ImportError:
    sys.exit(3)


def opt(v):
    return "-" if v is None else str(v)


def breaks(entries):
    return ",".join(":".join(str(v) for v in e) for e in entries)


def main():
    path = sys.argv[-1]
    log = io.StringIO()
    try:
        book = xlrd.open_workbook(path, logfile=log, formatting_info=True)
    except Exception as e:  # noqa: BLE001 - any refusal is reported the same way
        print("refused\t%s" % e)
        return 1
    out = []
    for f in book.font_list:
        if f.name == "Dummy Font":
            continue
        out.append("font\t%d\t%s\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d\t%d" % (
            f.font_index, json.dumps(f.name, ensure_ascii=False), f.height, f.weight, f.italic,
            f.struck_out, f.underline_type, f.escapement, f.colour_index, f.family, f.character_set))
    for key in sorted(book.format_map):
        out.append("format\t%d\t%s" % (key, json.dumps(book.format_map[key].format_str, ensure_ascii=False)))
    for i in range(book.nsheets):
        s = book.sheet_by_index(i)
        for col in sorted(s.colinfo_map):
            c = s.colinfo_map[col]
            out.append("colinfo\t%d\t%d\t%d\t%d\t%d\t%d" % (i, col, c.width, c.hidden, c.xf_index, c.outline_level))
        for row in sorted(s.rowinfo_map):
            r = s.rowinfo_map[row]
            out.append("rowinfo\t%d\t%d\t%d\t%d\t%d" % (i, row, r.height, r.hidden, r.height_mismatch))
        out.append("sheetdef\t%d\t%s\t%s\t%s" % (i, opt(s.standardwidth), opt(s.defcolwidth), opt(s.default_row_height)))
        out.append("page\t%d\t%s\t%s\t%s\t%d" % (i, breaks(s.horizontal_page_breaks), breaks(s.vertical_page_breaks),
                                                opt(s.scl_mag_factor), s.show_grid_lines))
    for line in log.getvalue().splitlines():
        if line.strip():
            out.append("warning\t%s" % line.strip())
    sys.stdout.write("".join(line + "\n" for line in out))
    return 0


if __name__ == "__main__":
    sys.exit(main())
