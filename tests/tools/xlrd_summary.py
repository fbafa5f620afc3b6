#!/usr/bin/python3
"""Summarises what xlrd reads from a book, one "key value" line each:

    sheets   <sheet count>
    cells    <cells with a value, all sheets>
    numbers  <sum of the numeric cells>
    texts    <text cells>  <sum of their lengths>  <distinct texts>
    longest  <length of the longest text>
    formats  <distinct number-format strings of the cells>  (formatting read)
    xfs      <XF records>
    warnings <lines xlrd logged>

Exit status 1 when xlrd refuses the file."""
import io
import sys

import xlrd


def main(path):
    log = io.StringIO()
    try:
        book = xlrd.open_workbook(path, logfile=log, formatting_info=True)
    except Exception as e:  # noqa: BLE001 - any refusal is reported the same way
        print("refused", e)
        return 1
    cells = texts = chars = longest = 0
    total = 0.0
    distinct = set()
    formats = set()
    for s in book.sheets():
        for r in range(s.nrows):
            for c in range(s.row_len(r)):
                cell = s.cell(r, c)
                if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    continue
                cells += 1
                if cell.ctype == xlrd.XL_CELL_TEXT:
                    texts += 1
                    chars += len(cell.value)
                    longest = max(longest, len(cell.value))
                    distinct.add(cell.value)
                elif cell.ctype == xlrd.XL_CELL_NUMBER:
                    total += cell.value
                fmt = book.format_map.get(book.xf_list[cell.xf_index].format_key)
                if fmt is not None:
                    formats.add(fmt.format_str)
    print("sheets", book.nsheets)
    print("cells", cells)
    print("numbers %r" % total)
    print("texts", texts, chars, len(distinct))
    print("longest", longest)
    print("formats", len(formats))
    print("xfs", len(book.xf_list))
    print("warnings", len([l for l in log.getvalue().splitlines() if l.strip()]))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
