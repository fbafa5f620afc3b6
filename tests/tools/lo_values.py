#!/usr/bin/python3
"""Opens a book in LibreOffice (headless), recalculates it and prints the
cells of its first sheet as LibreOffice computed them, one per line:

    <row> <col> <text>          (tab-separated, 0-based, raw values)

With --shown first, the texts are the cells as LibreOffice shows them under
their number formats.

Exit status 3 when LibreOffice is not installed, 1 when the conversion fails.
"""
import csv
import os
import shutil
import subprocess
import sys
import tempfile


def main(path, shown=False):
    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    if not soffice:
        return 3
    with tempfile.TemporaryDirectory() as tmp:
        profile = "file://" + os.path.join(tmp, "profile")
        cmd = [soffice, "-env:UserInstallation=" + profile, "--headless", "--norestore",
               "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,%s,false"
               % ("true" if shown else "false"),
               "--outdir", tmp, path]
        r = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=300)
        out = os.path.join(tmp, os.path.splitext(os.path.basename(path))[0] + ".csv")
        if r.returncode != 0 or not os.path.exists(out):
            sys.stderr.write(r.stderr.decode("utf-8", "replace"))
            return 1
        with open(out, encoding="utf-8", newline="") as f:
            for ri, row in enumerate(csv.reader(f)):
                for ci, v in enumerate(row):
                    if v != "":
                        sys.stdout.write("%d\t%d\t%s\n" % (ri, ci, v))
    return 0


if __name__ == "__main__":
    if sys.argv[1] == "--shown":
        sys.exit(main(sys.argv[2], shown=True))
    sys.exit(main(sys.argv[1]))
