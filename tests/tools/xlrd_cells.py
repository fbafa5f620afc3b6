"""Lists the cells xlrd finds in a workbook, for the C++ tests.

Output, fields separated by tabs:
  B <encoding>
  S <sheet name as UTF-8 hex>
  C <row> <column> <kind> <value>
kind: T text (value UTF-8 hex), N number (repr), B Boolean (1/0), E error
(the BIFF error code). Empty cells are not listed.
"""
import sys

import xlrd


def main():
    book = xlrd.open_workbook(sys.argv[1], on_demand=False)
    print("B\t%s" % (book.encoding,))
    for sheet in book.sheets():
        print("S\t%s" % sheet.name.encode("utf-8").hex())
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                cell = sheet.cell(r, c)
                t = cell.ctype
                if t == xlrd.XL_CELL_TEXT:
                    print("C\t%d\t%d\tT\t%s" % (r, c, cell.value.encode("utf-8").hex()))
                elif t in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
                    print("C\t%d\t%d\tN\t%r" % (r, c, float(cell.value)))
                elif t == xlrd.XL_CELL_BOOLEAN:
                    print("C\t%d\t%d\tB\t%d" % (r, c, 1 if cell.value else 0))
                elif t == xlrd.XL_CELL_ERROR:
                    print("C\t%d\t%d\tE\t%d" % (r, c, cell.value))


main()
