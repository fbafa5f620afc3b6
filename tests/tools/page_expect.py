#!/usr/bin/python3
"""Prints the page settings that a fixture's .expect.json states, one
tab-separated line per sheet and setting:

    <sheet index> <key> <value>

Keys: paper, landscape (0/1), scale, fit_to_page (0/1), fit_width,
fit_height, first_page_number, left, right, top, bottom, header, footer
(whole millimetres, truncated), h_center, v_center, print_gridlines,
print_headings, black_white, draft (0/1), order (1 over then down, 0 down
then over), h_breaks, v_breaks (comma-separated, possibly empty). Only the
settings the file states are printed.
"""
import json
import math
import sys

FLAGS = ("landscape", "fit_to_page", "h_center", "v_center", "print_gridlines", "print_headings",
         "black_white", "draft")
NUMBERS = ("paper", "scale", "fit_width", "fit_height", "first_page_number")


def mm(inches):
    return int(math.floor(inches * 25.4 + 1e-9))


def main(path):
    with open(path, encoding="utf-8") as f:
        data = json.load(f)
    out = []
    for sheet in data["sheets"]:
        page = sheet.get("page_setup")
        if page is None:
            continue
        i = sheet["index"]
        for k in FLAGS:
            if k in page:
                out.append((i, k, "1" if page[k] else "0"))
        for k in NUMBERS:
            if k in page:
                out.append((i, k, str(page[k])))
        for k, v in page.get("margins", {}).items():
            out.append((i, k, str(mm(v))))
        if "order" in page:
            out.append((i, "order", "1" if page["order"] == "over_then_down" else "0"))
        for k in ("h_breaks", "v_breaks"):
            if k in page:
                out.append((i, k, ",".join(str(b) for b in page[k])))
    sys.stdout.write("".join("%d\t%s\t%s\n" % line for line in out))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
