"""Writes the benchmark's W1 book (60,000 rows x 10 columns: 360,000
numbers and 240,000 texts of a pool of 1,000) through the module or through
xlwt, and prints the seconds it took.

    python3 python/bench/w1.py qorvex OUT.xls
    python3 python/bench/w1.py xlwt OUT.xls
    python3 python/bench/w1.py native OUT.xls BENCH   # the C++ program qorvex_bench W1
"""
import os
import subprocess
import sys
import time

ROWS = int(os.environ.get("W1_ROWS", "60000"))  # fewer for instruction counts


def pool():
    return [("売上データ項目%d" % k) if k % 4 == 0 else ("String value %d" % k) for k in range(1000)]


def with_qorvex(out):
    import qorvex
    texts = pool()
    xl = qorvex.Qorvex()
    xl.CreateBook(out, 1, qorvex.ver2003)
    pos = xl.Pos
    for r in range(ROWS):
        pos(0, r).Long(r + 1)
        for c in range(1, 5):
            pos(c, r).Double(r * 1.5 + c / 7.0)
        for c in range(5, 9):
            pos(c, r).Str(texts[(4 * r + c - 5) % 1000])
        pos(9, r).Long((37 * r) % 1000 - 500)
    xl.CloseBook(True)


def with_xlwt(out):
    import xlwt
    texts = pool()
    book = xlwt.Workbook(encoding="utf-8")
    sheet = book.add_sheet("Sheet1")
    for r in range(ROWS):
        row = sheet.row(r)
        row.write(0, r + 1)
        for c in range(1, 5):
            row.write(c, r * 1.5 + c / 7.0)
        for c in range(5, 9):
            row.write(c, texts[(4 * r + c - 5) % 1000])
        row.write(9, (37 * r) % 1000 - 500)
    book.save(out)


def main(argv):
    start = time.perf_counter()
    if argv[1] == "qorvex":
        with_qorvex(argv[2])
    elif argv[1] == "xlwt":
        with_xlwt(argv[2])
    else:
        subprocess.run([argv[3], "W1", argv[2]], check=True, stderr=subprocess.DEVNULL)
    print("%s W1: %.3f s (%.3f s of processor time)" % (argv[1], time.perf_counter() - start, time.process_time()))


if __name__ == "__main__":
    main(sys.argv)
