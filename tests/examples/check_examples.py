#!/usr/bin/python3
"""Checks what the example programs did, with readers of their own:

    check_examples.py new_book BOOK
        xlrd reads the estimate new_book wrote: texts, numbers, the cached
        results of its formulas, number formats, bold header and total, fill,
        alignment and the date.
    check_examples.py fill_template TEMPLATE BOOK
        xlrd reads the filled invoice: the variables hold what
        fill_template put there, and every other cell of the template is
        unchanged.
    check_examples.py read_book PROGRAM BOOK EXPECT.json
        runs read_book on a book written by another program and compares
        each line with the values, formats and display texts EXPECT.json
        states for it.

Prints each problem found; exit status 1 when there is any."""
import datetime
import json
import os
import struct
import subprocess
import sys

import olefile
import xlrd

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools"))
import expect_display  # noqa: E402 - the tests' own helpers, found beside this folder

problems = []


def check(ok, what):
    if not ok:
        problems.append(what)


def position(addr):
    """(row, column), zero-based, of a cell name such as "B3"."""
    col, row = expect_display.position(addr)
    return row, col


def cell_value(sheet, addr):
    r, c = position(addr)
    if r >= sheet.nrows or c >= sheet.ncols:
        return None
    return sheet.cell_value(r, c)


def new_book(path):
    book = xlrd.open_workbook(path, formatting_info=True)
    check(book.sheet_names() == ["Estimate"], "sheet names %r" % book.sheet_names())
    sheet = book.sheet_by_index(0)
    expected = {"A1": "Item", "B1": "Qty", "C1": "Price", "D1": "Amount",
                "A2": "Paper A4", "B2": 10, "C2": 4.5, "D2": 45.0,
                "A3": "Toner", "B3": 2, "C3": 89.9, "D3": 179.8,
                "A4": "Stapler", "B4": 1, "C4": 12.0, "D4": 12.0,
                "A5": "Total", "D5": 236.8, "A7": "Issued"}
    for addr, value in expected.items():
        got = cell_value(sheet, addr)
        if isinstance(value, str):
            check(got == value, "%s: %r, not %r" % (addr, got, value))
        else:
            check(isinstance(got, float) and abs(got - value) < 1e-9, "%s: %r, not %r" % (addr, got, value))

    def xf(addr):
        r, c = position(addr)
        return book.xf_list[sheet.cell_xf_index(r, c)]

    def fmt(addr):
        return book.format_map[xf(addr).format_key].format_str

    for addr in ("C2", "D2", "C4", "D4"):
        check(fmt(addr) == "#,##0.00", "%s: format %r" % (addr, fmt(addr)))
    for addr in ("A1", "D1", "A5", "D5"):
        check(book.font_list[xf(addr).font_index].weight == 700, "%s: not bold" % addr)
    check(book.font_list[xf("A2").font_index].weight == 400, "A2: bold")
    for addr in ("A1", "D1"):
        check(xf(addr).alignment.hor_align == 2, "%s: not centred" % addr)
        check(xf(addr).background.pattern_colour_index == 13, "%s: not yellow" % addr)
        check(xf(addr).border.bottom_line_style == 1, "%s: no thin line below" % addr)
    check(xf("D5").border.top_line_style == 6, "D5: no double line above")
    r, c = position("B7")
    check(sheet.cell_type(r, c) == xlrd.XL_CELL_DATE, "B7: not a date")
    check(fmt("B7") == "yyyy-mm-dd", "B7: format %r" % fmt("B7"))
    check(xlrd.xldate.xldate_as_datetime(sheet.cell_value(r, c), book.datemode)
          == datetime.datetime(2026, 12, 26), "B7: %r" % sheet.cell_value(r, c))
    # The amounts and the total are formulas: FORMULA records, not numbers.
    stream = olefile.OleFileIO(path).openstream("Workbook").read()
    formulas = 0
    pos = 0
    while pos + 4 <= len(stream):
        rec, size = struct.unpack_from("<HH", stream, pos)
        formulas += rec == 0x0006
        pos += 4 + size
    check(formulas == 4, "%d FORMULA records, not 4" % formulas)


def fill_template(template_path, path):
    template = xlrd.open_workbook(template_path)
    book = xlrd.open_workbook(path)
    check(book.sheet_names() == template.sheet_names(), "sheet names %r" % book.sheet_names())
    invoice = book.sheet_by_name("Invoice")
    filled = {"A1": "Invoice", "B3": "Example Trading Co.", "B14": "Example Trading Co.",
              "E3": 46382.0, "F3": "(due in 30 days)",
              "A6": "Paper A4", "B6": 10.0, "C6": 4.5, "A7": "Toner", "B7": 2.0, "C7": 89.9}
    for addr, value in filled.items():
        got = cell_value(invoice, addr)
        check(got == value, "Invoice!%s: %r, not %r" % (addr, got, value))
    # Everything else: as the template has it, variables blank. A formula
    # whose cached text is a variable keeps its tokens and caches 0.
    formula_variables = {("Invoice", "A19"), ("Summary", "B2")}
    for sheet in template.sheets():
        out = book.sheet_by_name(sheet.name)
        for r in range(sheet.nrows):
            for c in range(sheet.ncols):
                addr = xlrd.cellname(r, c)
                if sheet.name == "Invoice" and addr in filled:
                    continue
                want = sheet.cell_value(r, c)
                got = out.cell_value(r, c) if r < out.nrows and c < out.ncols else ""
                if isinstance(want, str) and want.startswith("**"):
                    want = 0.0 if (sheet.name, addr) in formula_variables else ""
                check(got == want, "%s!%s: %r, not %r" % (sheet.name, addr, got, want))


def read_book(program, path, expect_path):
    out = subprocess.run([program, path], capture_output=True, check=True).stdout.decode("utf-8")
    lines = {}
    for line in out.split("\n")[:-1]:
        fields = [f.replace("\\t", "\t").replace("\\n", "\n").replace("\\r", "\r")
                  for f in line.split("\t")]
        if len(fields) != 6:
            problems.append("not a line of six fields: %r" % line)
            continue
        sheet, addr, kind, value, fmt, shown = fields
        lines[(sheet, addr)] = (kind, value, fmt, shown)
    expect = json.load(open(expect_path, encoding="utf-8"))
    compared = 0
    for sheet in expect["sheets"]:
        for addr, cell in sheet["cells"].items():
            kind = cell["type"]
            value = cell.get("value")
            if kind == "formula":
                kind, value = cell["result"]["type"], cell["result"].get("value")
            line = lines.pop((sheet["name"], addr), None)
            if kind == "blank":
                check(line is None, "%s!%s: listed although blank" % (sheet["name"], addr))
                continue
            if line is None:
                problems.append("%s!%s: not listed" % (sheet["name"], addr))
                continue
            compared += 1
            got_kind, got_value, got_fmt, got_shown = line
            if kind in ("integer", "double"):
                check(got_kind == "number" and float(got_value) == float(value),
                      "%s!%s: %r, not %r" % (sheet["name"], addr, line, value))
            elif kind == "boolean":
                check(got_value == ("TRUE" if value else "FALSE"), "%s!%s: %r" % (sheet["name"], addr, line))
            elif kind == "text":
                check(got_kind == "text" and got_value == value, "%s!%s: %r, not %r" % (sheet["name"], addr, line, value))
            fmt = cell.get("format", {}).get("num_format")
            if fmt is not None:
                check(got_fmt == fmt, "%s!%s: format %r, not %r" % (sheet["name"], addr, got_fmt, fmt))
            if "display" in cell:
                check(got_shown == cell["display"], "%s!%s: shows %r, not %r"
                      % (sheet["name"], addr, got_shown, cell["display"]))
    check(not lines, "cells the book does not hold: %r" % sorted(lines)[:5])
    check(compared > 0, "nothing compared")


def main(argv):
    if len(argv) < 3:
        print(__doc__)
        return 2
    {"new_book": new_book, "fill_template": fill_template, "read_book": read_book}[argv[1]](*argv[2:])
    for p in problems:
        print(p)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
