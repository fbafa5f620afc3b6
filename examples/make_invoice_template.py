#!/usr/bin/python3
"""Makes examples/invoice-template.xls with LibreOffice (headless, via UNO).

The invoice form holds the variables that `qorvex fill` fills:
  B3 **invoice_no, B4 **date (date format), B5 **customer,
  the detail row 8: A8 **item, B8 **qty, C8 **price, D8 =B8*C8,
  row 9 left empty below it, so that the total D10 =SUM(D8:D9) grows with
  the detail rows inserted after row 8,
  a text box holding **note, and the print area A1:D12.

Run once from the project root: /usr/bin/python3 examples/make_invoice_template.py
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

import uno
from com.sun.star.awt import Point, Size
from com.sun.star.beans import PropertyValue
from com.sun.star.table import BorderLine2, CellRangeAddress


def prop(name, value):
    p = PropertyValue()
    p.Name = name
    p.Value = value
    return p


def connect(pipe):
    local = uno.getComponentContext()
    resolver = local.ServiceManager.createInstanceWithContext("com.sun.star.bridge.UnoUrlResolver", local)
    for _ in range(100):
        try:
            return resolver.resolve(f"uno:pipe,name={pipe};urp;StarOffice.ComponentContext")
        except Exception:
            time.sleep(0.2)
    raise RuntimeError("LibreOffice did not start")


def main():
    out = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else
                          os.path.join(os.path.dirname(__file__), "invoice-template.xls"))
    profile = tempfile.mkdtemp(prefix="qorvex-lo-")
    pipe = "qorvex_invoice_%d" % os.getpid()
    office = subprocess.Popen(["soffice", "--headless", "--invisible", "--nologo", "--norestore",
                               "-env:UserInstallation=file://" + profile,
                               f"--accept=pipe,name={pipe};urp;"],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        ctx = connect(pipe)
        desktop = ctx.ServiceManager.createInstanceWithContext("com.sun.star.frame.Desktop", ctx)
        doc = desktop.loadComponentFromURL("private:factory/scalc", "_blank", 0, (prop("Hidden", True),))
        sheet = doc.Sheets.getByIndex(0)
        sheet.Name = "Invoice"
        cell = sheet.getCellRangeByName

        formats = doc.NumberFormats
        locale = uno.createUnoStruct("com.sun.star.lang.Locale")

        def number_format(code):
            key = formats.queryKey(code, locale, False)
            return key if key != -1 else formats.addNew(code, locale)

        cell("A1").String = "INVOICE"
        cell("A1").CharWeight = 150.0
        cell("A1").CharHeight = 16.0
        for ref, label in (("A3", "Invoice No."), ("A4", "Date"), ("A5", "Customer")):
            cell(ref).String = label
        cell("B3").String = "**invoice_no"
        cell("B4").String = "**date"
        cell("B4").NumberFormat = number_format("YYYY-MM-DD")
        cell("B5").String = "**customer"

        for ref, label in (("A7", "Item"), ("B7", "Qty"), ("C7", "Unit price"), ("D7", "Amount")):
            cell(ref).String = label
            cell(ref).CharWeight = 150.0
        line = BorderLine2()
        line.OuterLineWidth = 35
        cell("A7:D7").BottomBorder = line
        cell("A8").String = "**item"
        cell("B8").String = "**qty"
        cell("C8").String = "**price"
        cell("D8").Formula = "=B8*C8"
        cell("C10").String = "Total"
        cell("C10").CharWeight = 150.0
        cell("D10").Formula = "=SUM(D8:D9)"
        money = number_format("#,##0")
        for ref in ("C8", "D8", "D10"):
            cell(ref).NumberFormat = money
        sheet.Columns.getByIndex(0).Width = 5000
        sheet.Columns.getByIndex(1).Width = 3500
        sheet.Columns.getByIndex(2).Width = 3000
        sheet.Columns.getByIndex(3).Width = 3000

        box = doc.createInstance("com.sun.star.drawing.TextShape")
        box.Position = Point(1000, 6200)   # hundredths of a millimetre, below the total
        box.Size = Size(11000, 1200)
        sheet.DrawPage.add(box)
        box.String = "**note"

        area = CellRangeAddress()
        area.Sheet = 0
        area.StartColumn, area.StartRow, area.EndColumn, area.EndRow = 0, 0, 3, 11
        sheet.setPrintAreas((area,))

        doc.storeToURL(uno.systemPathToFileUrl(out), (prop("FilterName", "MS Excel 97"),))
        doc.close(True)
        try:
            desktop.terminate()
        except Exception:
            pass  # the bridge goes down with the office
    finally:
        try:
            office.wait(timeout=30)
        except subprocess.TimeoutExpired:
            office.kill()
        shutil.rmtree(profile, ignore_errors=True)
    print(out)


if __name__ == "__main__":
    main()
