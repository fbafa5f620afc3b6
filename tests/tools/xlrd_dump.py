#!/usr/bin/python3
"""Prints what xlrd reads from a book, one tab-separated line per item:

    book     <biff version> <code page> <sheet count>
    sheet    <index> <name> <visibility> <selected> <rows> <columns>
    cell     <sheet> <row> <col> <type> <value>
    xf       <sheet> <row> <col> <xf index>            (with --xf)
    xfrec    <xf index> key=value ...                     (with --xf)
    merged   <sheet> <first row> <last row + 1> <first col> <last col + 1>  (with --xf)
    name     <scope> <builtin> <name> <formula>          (with --names)
    warning  <text>                                       (anything xlrd logged)

A name's scope is its sheet index or -1 for a book-level name; its formula is
the reference xlrd makes of it (Sheet1!$A$1:$E$10), "?" when it is none.
Types are xlrd's names (text, number, date, bool, error, blank, empty); texts
are JSON-quoted, numbers printed with repr, errors by their text. Blank cells
are listed only with --xf (xlrd reports them only when formatting is read).
Exit status 3 when xlrd is not installed, 1 when xlrd refuses the file.
"""
import io
import json
import sys

try:
    import xlrd
except ImportError:
    sys.exit(3)

TYPES = {xlrd.XL_CELL_EMPTY: "empty", xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number",
         xlrd.XL_CELL_DATE: "date", xlrd.XL_CELL_BOOLEAN: "bool", xlrd.XL_CELL_ERROR: "error",
         xlrd.XL_CELL_BLANK: "blank"}


def value_text(cell):
    if cell.ctype == xlrd.XL_CELL_TEXT:
        return json.dumps(cell.value, ensure_ascii=False)
    if cell.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
        return repr(float(cell.value))
    if cell.ctype == xlrd.XL_CELL_BOOLEAN:
        return "TRUE" if cell.value else "FALSE"
    if cell.ctype == xlrd.XL_CELL_ERROR:
        return xlrd.error_text_from_code.get(cell.value, "?")
    return ""


def main():
    args = sys.argv[1:]
    with_xf = "--xf" in args
    with_names = "--names" in args
    path = args[-1]
    log = io.StringIO()
    try:
        book = xlrd.open_workbook(path, logfile=log, formatting_info=with_xf)
    except Exception as e:  # noqa: BLE001 - any refusal is reported the same way
        print("refused\t%s" % e)
        return 1
    out = []
    out.append("book\t%d\t%s\t%d" % (book.biff_version, book.codepage, book.nsheets))
    for i in range(book.nsheets):
        s = book.sheet_by_index(i)
        out.append("sheet\t%d\t%s\t%d\t%d\t%d\t%d" % (i, s.name, s.visibility, s.sheet_selected, s.nrows, s.ncols))
        for r in range(s.nrows):
            for c in range(s.row_len(r)):
                cell = s.cell(r, c)
                if cell.ctype == xlrd.XL_CELL_EMPTY:
                    continue
                if cell.ctype != xlrd.XL_CELL_BLANK:
                    out.append("cell\t%d\t%d\t%d\t%s\t%s" % (i, r, c, TYPES[cell.ctype], value_text(cell)))
                if with_xf:
                    out.append("xf\t%d\t%d\t%d\t%d" % (i, r, c, cell.xf_index))
    if with_xf:
        for i, x in enumerate(book.xf_list):
            a, b, p, pr = x.alignment, x.border, x.background, x.protection
            fields = [
                "font=%d" % x.font_index, "fmt=%d" % x.format_key, "parent=%d" % x.parent_style_index,
                "h=%d" % a.hor_align, "v=%d" % a.vert_align, "wrap=%d" % a.text_wrapped,
                "rot=%d" % a.rotation, "indent=%d" % a.indent_level, "shrink=%d" % a.shrink_to_fit,
                "top=%d/%d" % (b.top_line_style, b.top_colour_index),
                "bottom=%d/%d" % (b.bottom_line_style, b.bottom_colour_index),
                "left=%d/%d" % (b.left_line_style, b.left_colour_index),
                "right=%d/%d" % (b.right_line_style, b.right_colour_index),
                "diag=%d/%d/%d%d" % (b.diag_line_style, b.diag_colour_index, b.diag_down, b.diag_up),
                "fill=%d/%d/%d" % (p.fill_pattern, p.pattern_colour_index, p.background_colour_index),
                "locked=%d" % pr.cell_locked, "hidden=%d" % pr.formula_hidden,
            ]
            out.append("xfrec\t%d\t%s" % (i, " ".join(fields)))
        for i in range(book.nsheets):
            for m in book.sheet_by_index(i).merged_cells:
                out.append("merged\t%d\t%d\t%d\t%d\t%d" % ((i,) + tuple(m)))
    if with_names:
        from xlrd.formula import rangename3d
        for n in book.name_obj_list:
            r = n.result
            if r is not None and r.kind in (xlrd.oREF, xlrd.oREL):
                text = ",".join(rangename3d(book, v) for v in r.value)
            else:
                text = "?"
            out.append("name\t%d\t%d\t%s\t%s" % (n.scope, n.builtin, n.name, text))
    for line in log.getvalue().splitlines():
        if line.strip():
            out.append("warning\t" + line.strip())
    sys.stdout.write("\n".join(out) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main())
