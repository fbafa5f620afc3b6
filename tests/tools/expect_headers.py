#!/usr/bin/python3
"""Prints the headers and footers a fixture's .expect.json states, one line
per sheet that states them, fields separated by tabs:

    <sheet index> <header> <footer>

with both texts in UTF-8 as they stand ("" for an empty text; the fixtures'
texts hold no tab or line break).
"""
import io
import json
import sys


def main(path):
    sys.stdout = io.TextIOWrapper(sys.stdout.buffer, encoding="utf-8")
    with open(path, encoding="utf-8") as f:
        book = json.load(f)
    for i, sheet in enumerate(book["sheets"]):
        page = sheet.get("page_setup", {})
        if "header" in page or "footer" in page:
            sys.stdout.write("%d\t%s\t%s\n" % (i, page.get("header", ""), page.get("footer", "")))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
