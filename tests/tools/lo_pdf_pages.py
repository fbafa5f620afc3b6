#!/usr/bin/python3
"""Converts a workbook to PDF with LibreOffice (private profile) and prints
the size of each page in points, one "width height" line per page, as
pdfinfo reports it. Exit status 3 when LibreOffice or pdfinfo is missing."""
import os
import re
import shutil
import subprocess
import sys
import tempfile


def main():
    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    pdfinfo = shutil.which("pdfinfo")
    if not soffice or not pdfinfo:
        return 3
    book = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory() as tmp:
        profile = "file://" + os.path.join(tmp, "profile")
        subprocess.run([soffice, "-env:UserInstallation=" + profile, "--headless", "--convert-to", "pdf",
                        "--outdir", tmp, book], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=120)
        pdf = os.path.join(tmp, os.path.splitext(os.path.basename(book))[0] + ".pdf")
        info = subprocess.run([pdfinfo, "-f", "1", "-l", "999", pdf], check=True, capture_output=True,
                              text=True).stdout
    for m in re.finditer(r"^Page\s+\d+ size:\s+([\d.]+) x ([\d.]+) pts", info, re.M):
        print(m.group(1), m.group(2))
    return 0


if __name__ == "__main__":
    sys.exit(main())
