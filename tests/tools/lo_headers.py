#!/usr/bin/python3
"""Prints the page headers and footers LibreOffice reads from books, one
tab-separated line per sheet and kind:

    <file index> <sheet> header|footer <left> <center> <right>

The texts are JSON-quoted, as LibreOffice shows them (a field such as the
page number as its current value); a header or footer that is switched off
gives "-" for all three. One LibreOffice process reads every file.

Exit status 3 when LibreOffice or its Python bridge is not installed, 1 when
a file cannot be loaded.
"""
import json
import os
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from lo_edit_oracle import Office  # noqa: E402 - exits with 3 without the bridge


def sections(content):
    return [json.dumps(t.getString(), ensure_ascii=False)
            for t in (content.LeftText, content.CenterText, content.RightText)]


def main(paths):
    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    if not soffice:
        return 3
    out = []
    with tempfile.TemporaryDirectory() as tmp:
        office = Office(soffice, os.path.join(tmp, "profile"))
        try:
            for i, path in enumerate(paths):
                try:
                    doc = office.load(path)
                except RuntimeError:
                    return 1
                try:
                    styles = doc.StyleFamilies.getByName("PageStyles")
                    for s in range(doc.Sheets.getCount()):
                        style = styles.getByName(doc.Sheets.getByIndex(s).PageStyle)
                        for kind, on, content in (("header", style.HeaderIsOn, style.RightPageHeaderContent),
                                                  ("footer", style.FooterIsOn, style.RightPageFooterContent)):
                            texts = sections(content) if on else ["-", "-", "-"]
                            out.append("\t".join([str(i), str(s), kind] + texts))
                finally:
                    doc.close(True)
        finally:
            office.close()
    sys.stdout.write("".join(line + "\n" for line in out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
