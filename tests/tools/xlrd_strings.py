#!/usr/bin/python3
"""Prints what xlrd reads from a book, one string per line as UTF-16LE hex.

    xlrd_strings.py FILE           the shared strings, in table order
    xlrd_strings.py --cells FILE   the texts of column A of the first sheet

FILE may be a compound file or a bare workbook stream. Exit status 3 when
xlrd is not installed.
"""
import sys

try:
    import xlrd
except ImportError:
    sys.exit(3)


def main():
    args = sys.argv[1:]
    cells = args[0] == "--cells"
    path = args[-1]
    data = open(path, "rb").read()
    book = xlrd.open_workbook(file_contents=data, logfile=sys.stderr, on_demand=not cells)
    if cells:
        sheet = book.sheet_by_index(0)
        texts = [sheet.cell_value(r, 0) for r in range(sheet.nrows)]
    else:
        texts = book._sharedstrings
    out = sys.stdout
    for t in texts:
        out.write(t.encode("utf-16-le").hex() + "\n")


if __name__ == "__main__":
    main()
