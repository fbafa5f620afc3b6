#!/usr/bin/python3
"""Prints the page style of each sheet of a book as LibreOffice imports it,
one tab-separated line per sheet and property:

    <sheet> <property> <value>

Lengths are LibreOffice's 1/100 mm. Exit status 3 when LibreOffice or its
Python bridge is not installed, 1 when the book cannot be loaded.
"""
import os
import shutil
import sys
import tempfile

import lo_edit_oracle  # exits with status 3 without the Python bridge

PROPERTIES = ("Width", "Height", "IsLandscape", "LeftMargin", "RightMargin", "TopMargin", "BottomMargin",
              "HeaderIsOn", "HeaderBodyDistance", "FooterBodyDistance", "CenterHorizontally",
              "CenterVertically", "PrintGrid", "PrintHeaders", "PrintDownFirst", "FirstPageNumber", "PageScale",
              "ScaleToPagesX", "ScaleToPagesY")


def main(path):
    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    if not soffice:
        return 3
    with tempfile.TemporaryDirectory() as tmp:
        office = lo_edit_oracle.Office(soffice, os.path.join(tmp, "profile"))
        try:
            doc = office.load(path)
            styles = doc.StyleFamilies.getByName("PageStyles")
            for i in range(doc.Sheets.Count):
                style = styles.getByName(doc.Sheets.getByIndex(i).PageStyle)
                for p in PROPERTIES:
                    v = style.getPropertyValue(p)
                    sys.stdout.write("%d\t%s\t%s\n" % (i, p, int(v) if isinstance(v, bool) else v))
            doc.close(True)
        except RuntimeError as e:
            sys.stderr.write("%s\n" % e)
            return 1
        finally:
            office.close()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
