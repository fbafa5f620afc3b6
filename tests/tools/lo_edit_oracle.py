#!/usr/bin/python3
"""Edits a book in LibreOffice the way a case of the manifest says and compares
the result with the book our library wrote for the same edit.

    lo_edit_oracle.py MANIFEST

Each line of MANIFEST is tab-separated:

    <case> <source.xls> <ours.xls> <operation> <argument>...

operations (sheets, rows and columns zero-based):

    rows_insert  SHEET AT COUNT        rows_delete  SHEET AT COUNT
    cols_insert  SHEET AT COUNT        cols_delete  SHEET AT COUNT
    sheet_copy   SHEET POS NEWNAME     sheet_delete SHEET
    range_copy   SHEET C1 R1 C2 R2 DC DR
    rows_copy    SHEET FROM TO COUNT   (whole rows, with their heights)
    range_clear  SHEET C1 R1 C2 R2

Where LibreOffice's model differs from the file format's, the comparison
follows the file (see `formula_text` and `apply`).

One LibreOffice process serves every case. For each case the source is loaded,
edited through the UNO interface and recalculated; our book is loaded and
recalculated; the two are described line by line (sheets, cells with their
formulas and values, merged ranges, column widths, row heights, defined names,
print areas) and every difference is printed under the case's name.

Exit status 0 when every case agrees, 1 when one differs, 2 for a bad
manifest, 3 when LibreOffice or its Python bridge is not installed.
"""
import difflib
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

try:
    import uno
    from com.sun.star.beans import PropertyValue
    from com.sun.star.table import CellAddress, CellRangeAddress
except ImportError:
    sys.exit(3)

PIPE = "qorvex_oracle_%d" % os.getpid()
# Everything but notes: values, texts, formulas, dates, formats, styles,
# objects, edit attributes.
CLEAR_ALL = 1 | 2 | 4 | 16 | 32 | 64 | 128 | 256 | 512


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


class Office:
    def __init__(self, soffice, profile):
        self.proc = subprocess.Popen(
            [soffice, "-env:UserInstallation=" + uno.systemPathToFileUrl(profile), "--headless",
             "--invisible", "--norestore", "--nologo", "--nodefault",
             "--accept=pipe,name=%s;urp;StarOffice.ComponentContext" % PIPE],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        local = uno.getComponentContext()
        resolver = local.ServiceManager.createInstanceWithContext(
            "com.sun.star.bridge.UnoUrlResolver", local)
        deadline = time.time() + 120
        while True:
            try:
                ctx = resolver.resolve("uno:pipe,name=%s;urp;StarOffice.ComponentContext" % PIPE)
                break
            except Exception:
                if time.time() > deadline or self.proc.poll() is not None:
                    raise RuntimeError("LibreOffice did not start")
                time.sleep(0.2)
        self.ctx = ctx
        self.desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)

    def load(self, path):
        doc = self.desktop.loadComponentFromURL(
            uno.systemPathToFileUrl(os.path.abspath(path)), "_blank", 0,
            (prop("Hidden", True), prop("ReadOnly", False)))
        if doc is None:
            raise RuntimeError("LibreOffice cannot load " + path)
        return doc

    def close(self):
        try:
            self.desktop.terminate()
        except Exception:
            pass
        try:
            self.proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.proc.kill()


def range_address(sheet, c1, r1, c2, r2):
    a = CellRangeAddress()
    a.Sheet, a.StartColumn, a.StartRow, a.EndColumn, a.EndRow = sheet, c1, r1, c2, r2
    return a


def apply(doc, op, args):
    sheets = doc.Sheets
    n = [int(a) for a in args if a.lstrip("-").isdigit()]
    if op in ("rows_insert", "rows_delete", "cols_insert", "cols_delete"):
        sheet = sheets.getByIndex(n[0])
        target = sheet.Rows if op.startswith("rows") else sheet.Columns
        if op.endswith("insert"):
            target.insertByIndex(n[1], n[2])
        else:
            target.removeByIndex(n[1], n[2])
        if op == "cols_insert":
            # LibreOffice leaves inserted columns the widths their positions
            # had; a column inserted by us has the standard width.
            standard = sheet.Columns.getByIndex(250).Width
            for c in range(n[1], n[1] + n[2]):
                sheet.Columns.getByIndex(c).Width = standard
    elif op == "sheet_copy":
        sheets.copyByName(sheets.getByIndex(int(args[0])).Name, args[2], int(args[1]))
    elif op == "sheet_delete":
        sheets.removeByName(sheets.getByIndex(n[0]).Name)
    elif op == "range_copy":
        sheet = sheets.getByIndex(n[0])
        dest = CellAddress()
        dest.Sheet, dest.Column, dest.Row = n[0], n[5], n[6]
        sheet.copyRange(dest, range_address(*n[:5]))
    elif op == "rows_copy":
        # A cell-range copy of the whole rows; a row copy also carries the
        # height of each row that has one set.
        sheet = sheets.getByIndex(n[0])
        dest = CellAddress()
        dest.Sheet, dest.Column, dest.Row = n[0], 0, n[2]
        sheet.copyRange(dest, range_address(n[0], 0, n[1], 255, n[1] + n[3] - 1))
        for i in range(n[3]):
            src = sheet.Rows.getByIndex(n[1] + i)
            if not src.OptimalHeight:
                sheet.Rows.getByIndex(n[2] + i).Height = src.Height
    elif op == "range_clear":
        sheets.getByIndex(n[0]).getCellRangeByPosition(n[1], n[2], n[3], n[4]).clearContents(CLEAR_ALL)
    else:
        raise ValueError("unknown operation " + op)


# A reference with any part lost (LibreOffice keeps the lost row or column of
# a reference in memory, "C#REF!" or "$Sheet1.#REF!5"; the file format has
# one token for a reference error).
_REF = re.compile(r"(\$?[^\s(),;:+*/&=<>^-]+\.)?\$?(#REF!|[A-Z]{1,3})\$?(#REF!|[0-9]+)"
                  r"(:\$?(#REF!|[A-Z]{1,3})\$?(#REF!|[0-9]+))?")
# A whole-row area of the file format, $A<r>:$IV<r>: LibreOffice's sheets are
# wider than the format's 256 columns, so for it the area ends before its
# last column and moves when columns are inserted or deleted.
_ROWS = re.compile(r"\$A([0-9]+):\$I[S-Z]([0-9]+)")


def formula_text(text):
    text = _REF.sub(lambda m: "#REF!" if "#REF!" in m.group(0) else m.group(0), text)
    return _ROWS.sub(r"$A\1:$IV\2", text)


def number(v):
    return "%.12g" % v


def describe(doc):
    doc.calculateAll()
    out = []
    for name in sorted(doc.NamedRanges.ElementNames):
        out.append("name book %s %s" % (name, doc.NamedRanges.getByName(name).Content))
    sheets = doc.Sheets
    for i in range(sheets.Count):
        sh = sheets.getByIndex(i)
        out.append("sheet %d %s visible=%s" % (i, sh.Name, sh.IsVisible))
        try:
            local = sh.NamedRanges
            for name in sorted(local.ElementNames):
                out.append("name %s %s %s" % (sh.Name, name, local.getByName(name).Content))
        except AttributeError:
            pass
        for a in sh.getPrintAreas():
            out.append("print area %s C%d R%d:C%d R%d" % (sh.Name, a.StartColumn, a.StartRow,
                                                         a.EndColumn, a.EndRow))
        if sh.PrintTitleRows:
            t = sh.TitleRows
            out.append("print title rows %s R%d:R%d" % (sh.Name, t.StartRow, t.EndRow))
        cur = sh.createCursor()
        cur.gotoEndOfUsedArea(False)
        maxc, maxr = cur.RangeAddress.EndColumn, cur.RangeAddress.EndRow
        # The used area in three calls: formula texts, values, the cells
        # whose formulas give errors.
        area = sh.getCellRangeByPosition(0, 0, maxc, maxr)
        formulas, values = area.getFormulaArray(), area.getDataArray()
        errors = set()
        for a in area.queryFormulaCells(4).getRangeAddresses():  # FormulaResult ERROR
            errors.update((c, r) for c in range(a.StartColumn, a.EndColumn + 1)
                          for r in range(a.StartRow, a.EndRow + 1))
        for r in range(maxr + 1):
            for c in range(maxc + 1):
                formula, value = formulas[r][c], values[r][c]
                where = "%s!C%d R%d" % (sh.Name, c, r)
                shown = number(value) if isinstance(value, float) else repr(value)
                if (c, r) in errors:
                    shown = "error %d" % sh.getCellByPosition(c, r).getError()
                if formula.startswith("="):
                    out.append("cell %s %s = %s" % (where, formula_text(formula), shown))
                elif formula != "":
                    out.append("cell %s %s" % (where, shown))
            if not sh.getCellRangeByPosition(0, r, maxc, r).IsMerged:
                continue
            for c in range(maxc + 1):
                cell = sh.getCellByPosition(c, r)
                if cell.IsMerged:
                    m = sh.createCursorByRange(cell)
                    m.collapseToMergedArea()
                    a = m.RangeAddress
                    out.append("merge %s C%d R%d:C%d R%d" % (sh.Name, a.StartColumn, a.StartRow,
                                                             a.EndColumn, a.EndRow))
        for c in range(maxc + 4):
            col = sh.Columns.getByIndex(c)
            out.append("width %s C%d %d%s" % (sh.Name, c, col.Width, "" if col.IsVisible else " hidden"))
        for r in range(maxr + 4):
            # A row of automatic height is measured by LibreOffice's own fonts
            # when it is edited: only heights that were set are compared.
            row = sh.Rows.getByIndex(r)
            height = "auto" if row.OptimalHeight else "%d" % row.Height
            out.append("height %s R%d %s%s" % (sh.Name, r, height, "" if row.IsVisible else " hidden"))
    return out


def main(manifest):
    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    if not soffice:
        return 3
    cases = []
    with open(manifest, encoding="utf-8") as f:
        for line in f:
            fields = line.rstrip("\n").split("\t")
            if len(fields) < 4:
                return 2
            cases.append(fields)
    failed = False
    with tempfile.TemporaryDirectory() as tmp:
        office = Office(soffice, os.path.join(tmp, "profile"))
        try:
            for case, source, ours, op, *args in cases:
                theirs_doc = office.load(source)
                try:
                    apply(theirs_doc, op, args)
                    theirs = describe(theirs_doc)
                finally:
                    theirs_doc.close(True)
                ours_doc = office.load(ours)
                try:
                    mine = describe(ours_doc)
                finally:
                    ours_doc.close(True)
                dump = os.environ.get("QORVEX_ORACLE_DUMP")  # a directory for both descriptions
                if dump:
                    shutil.copy(source, dump)
                    shutil.copy(ours, dump)
                    for side, lines in (("libreoffice", theirs), ("qorvex", mine)):
                        with open(os.path.join(dump, "%s.%s.txt" % (case, side)), "w") as f:
                            f.write("\n".join(lines) + "\n")
                diff = list(difflib.unified_diff(theirs, mine, "libreoffice", "qorvex", lineterm="", n=0))
                if diff:
                    failed = True
                    print("case %s differs:" % case)
                    for d in diff:
                        print("  " + d)
        finally:
            office.close()
    return 1 if failed else 0


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit(2)
    sys.exit(main(sys.argv[1]))
