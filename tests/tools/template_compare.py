"""Checks a book written from a template against that template, for a book
that was opened as a template and saved without any change.

    template_compare.py [--all] TEMPLATE OUTPUT

What must hold (each failure is one line on standard output; exit status 0
when everything holds, 1 when something differs, 2 when the template itself
cannot be read):

- sheets: the same BOUNDSHEET list (raw name, option word with visibility
  and sheet type) in the same order, each pointing at a BOF;
- cells: the same typed values, as xlrd reads them, on every worksheet. A
  cell whose text begins with the template keyword "**" is a template
  variable and comes out blank; a formula whose cached text begins with the
  keyword comes out with the cached number 0;
- drawings: on every worksheet the drawing records (MSODRAWING, OBJ, TXO,
  NOTE, IMDATA, MSODRAWINGSELECTION, COORDLIST, BITMAP, the CONTINUE records
  that follow them, and every record of an embedded chart substream from
  the OBJ of a chart to the chart's EOF) byte for byte in the same order;
  the globals' MSODRAWINGGROUP with its CONTINUE records likewise. A text
  box whose trimmed text begins with the keyword comes out with text length
  and run length 0 and without its text and run CONTINUE records;
- chart, macro and module sheets: their substreams record for record (an
  INDEX keeps its fields; its block positions must point at DBCELL records
  of the new stream);
- the compound file: the same root class id, the same storages with their
  class ids, every stream other than the workbook stream byte for byte; the
  workbook stream is "Workbook" for BIFF8 and "Book" for BIFF5, and there is
  only one.

Without --all at most 20 lines are printed per sheet and kind of
difference, followed by a count of the rest.

Record framing (every record of the workbook stream):
  OFFSET SIZE DESCRIPTION
  0      2    record id
  2      2    body length
  4      n    body

BOF body: 0 version (0x0600 BIFF8, 0x0500 BIFF5), 2 substream type.
BOUNDSHEET body: 0 stream position of the sheet's BOF (4), 4 option word
  (low byte: visibility in bits 0-1; high byte: 0 worksheet, 1 macro sheet,
  2 chart, 6 VB module), 6 name: character count (1), then BIFF8 an option
  byte (bit 0: UTF-16) and the characters, BIFF5 the 8-bit characters.
OBJ body: 4 object type (2; 5 = chart), in BIFF8 and BIFF5 alike.
TXO body: 10 text length in characters (2), 12 formatting-run bytes (2).
  The first CONTINUE after it holds the text (BIFF8: option byte, then the
  characters; BIFF5: the 8-bit characters), the second the runs.
INDEX body: BIFF8 0 reserved (4), 4 first row (4), 8 last row + 1 (4),
  12 stream position of DEFCOLWIDTH (4), 16 DBCELL positions (4 each);
  BIFF5 0 reserved (4), 4 first row (2), 6 last row + 1 (2), 8 DEFCOLWIDTH
  position (4), 12 DBCELL positions.
FORMULA body: 0 row (2), 2 column (2), 4 XF (2), 6 cached result (8; a
  text result has 0 in byte 6 and 0xFFFF in bytes 12-13, and its text
  follows in a STRING record, after SHRFMLA, ARRAY or TABLE when the cell
  has one).
"""
import os
import struct
import sys

import olefile
import xlrd

KEYWORD = "**"
LIMIT = 20

BOF, EOF = 0x0809, 0x000A
BOUNDSHEET, CODEPAGE, CONTINUE = 0x0085, 0x0042, 0x003C
FORMULA, FORMULA_BIFF4, OBJ, TXO = 0x0006, 0x0406, 0x005D, 0x01B6
MSODRAWINGGROUP, INDEX, DBCELL = 0x00EB, 0x020B, 0x00D7
DRAWING_IDS = {
    0x001C,  # NOTE
    0x005D,  # OBJ
    0x007F,  # IMDATA
    0x00A9,  # COORDLIST
    0x00E9,  # BITMAP
    0x00EC,  # MSODRAWING
    0x00ED,  # MSODRAWINGSELECTION
    0x01B6,  # TXO
}
SHEET_TYPES = {0: "worksheet", 1: "macro sheet", 2: "chart", 6: "VB module"}
STREAM_NAMES = ("workbook", "book")


class Unreadable(Exception):
    pass


def u16(b, off):
    return struct.unpack_from("<H", b, off)[0] if off + 2 <= len(b) else None


def u32(b, off):
    return struct.unpack_from("<I", b, off)[0] if off + 4 <= len(b) else None


class Book:
    """The records of one file's workbook stream, with the compound file."""

    def __init__(self, path):
        self.path = path
        self.problems = []
        try:
            is_ole = olefile.isOleFile(path)
        except OSError as e:
            raise Unreadable("cannot read it: %s" % e)
        if not is_ole:
            raise Unreadable("not a compound file")
        try:
            self.ole = olefile.OleFileIO(path)
        except Exception as e:  # olefile raises many kinds on a broken file
            raise Unreadable("olefile cannot open it: %s" % e)
        names = [e[0] for e in self.ole.listdir(streams=True, storages=False)
                 if len(e) == 1 and e[0].lower() in STREAM_NAMES]
        if not names:
            raise Unreadable("no Workbook or Book stream")
        self.stream_names = names
        self.stream_name = names[0]
        self.data = self.ole.openstream(self.stream_name).read()
        self.records = []  # (position, id, body)
        self.at = {}  # position -> index in records
        pos = 0
        while pos + 4 <= len(self.data):
            rid, size = struct.unpack_from("<HH", self.data, pos)
            if pos + 4 + size > len(self.data):
                self.problems.append("record 0x%04X at %d runs past the stream end" % (rid, pos))
                break
            self.at[pos] = len(self.records)
            self.records.append((pos, rid, self.data[pos + 4:pos + 4 + size]))
            pos += 4 + size
        if not self.records or self.records[0][1] != BOF:
            raise Unreadable("the stream does not start with a BOF")
        version = u16(self.records[0][2], 0)
        self.biff8 = version == 0x0600
        if version not in (0x0500, 0x0600):
            raise Unreadable("BOF version 0x%04X is neither BIFF5 nor BIFF8" % (version or 0))
        self.globals = self.substream(0)
        self.codepage = 1200 if self.biff8 else 1252
        self.sheets = []  # (position, option word, raw name)
        for _, rid, body in self.globals:
            if rid == CODEPAGE and len(body) >= 2 and not self.biff8:
                self.codepage = u16(body, 0)
            elif rid == BOUNDSHEET and len(body) >= 7:
                self.sheets.append((u32(body, 0), u16(body, 4), bytes(body[6:])))

    def substream(self, index):
        """The records of the substream whose BOF is records[index], up to and
        including its EOF; embedded substreams stay inside."""
        out = []
        depth = 0
        for rec in self.records[index:]:
            out.append(rec)
            if rec[1] == BOF:
                depth += 1
            elif rec[1] == EOF:
                depth -= 1
                if depth == 0:
                    break
        return out

    def sheet_substream(self, n):
        index = self.at.get(self.sheets[n][0])
        if index is None or self.records[index][1] != BOF:
            return None
        return self.substream(index)

    def text(self, raw):
        """8-bit text of a BIFF5 record as the book's code page reads it."""
        codec = {1200: "utf_16_le", 32768: "mac_roman", 10000: "mac_roman"}.get(
            self.codepage, "cp%d" % self.codepage)
        try:
            return raw.decode(codec, "replace")
        except LookupError:
            return raw.decode("latin_1")

    def sheet_name(self, n):
        raw = self.sheets[n][2]
        count = raw[0] if raw else 0
        if self.biff8:
            if len(raw) < 2:
                return ""
            if raw[1] & 1:
                return raw[2:2 + 2 * count].decode("utf_16_le", "replace")
            return raw[2:2 + count].decode("latin_1")
        return self.text(raw[1:1 + count])


def sheet_type(option):
    return option >> 8


def drawing_records(sub):
    """The drawing records of a worksheet substream, as (id, body)."""
    out = []
    chart_depth = 0  # inside an embedded chart substream
    chart_pending = False
    drawing = False  # the last record was a drawing record (CONTINUE joins it)
    for _, rid, body in sub[1:-1]:
        if chart_depth > 0 or chart_pending:
            out.append((rid, body))
            if rid == BOF:
                chart_pending = False
                chart_depth += 1
            elif rid == EOF and chart_depth > 0:
                chart_depth -= 1
            drawing = chart_depth > 0 or chart_pending
            continue
        if rid == BOF:  # a substream without the OBJ of a chart before it
            out.append((rid, body))
            chart_depth = 1
            continue
        if rid in DRAWING_IDS or (rid == CONTINUE and drawing):
            out.append((rid, body))
            drawing = True
            if rid == OBJ and u16(body, 4) == 5:
                chart_pending = True
        else:
            drawing = False
    return out


def txo_text(book, txo, cont):
    count = u16(txo, 10) or 0
    if book.biff8:
        if not cont:
            return ""
        if cont[0] & 1:
            return cont[1:1 + 2 * count].decode("utf_16_le", "replace")
        return cont[1:1 + count].decode("latin_1")
    return book.text(cont[:count])


def trimmed(text):
    start, end = 0, len(text)
    while start < end and ord(text[start]) <= 0x20:
        start += 1
    while end > start and ord(text[end - 1]) <= 0x20:
        end -= 1
    return text[start:end]


def expected_drawings(book, recs):
    """The drawing records of a template worksheet as a saved book must hold
    them: a text box holding a variable loses its text."""
    out = []
    i = 0
    txo_number = 0
    while i < len(recs):
        rid, body = recs[i]
        i += 1
        if rid != TXO:
            out.append((rid, body))
            continue
        number = txo_number
        txo_number += 1
        has_text = (u16(body, 10) or 0) > 0 and i < len(recs) and recs[i][0] == CONTINUE
        if number < 1024 and has_text and len(body) >= 14 and \
                trimmed(txo_text(book, body, recs[i][1])).startswith(KEYWORD):
            out.append((rid, body[:10] + b"\0\0\0\0" + body[14:]))
            for _ in range(2):
                if i < len(recs) and recs[i][0] == CONTINUE:
                    i += 1
        else:
            out.append((rid, body))
    return out


def orphan_text_results(sub):
    """Cells whose FORMULA has a text result that no STRING record follows,
    with the id of the record that follows instead."""
    found = {}
    recs = sub[1:-1]
    for i, (_, rid, body) in enumerate(recs):
        if rid != FORMULA or len(body) < 14 or body[6] != 0 or u16(body, 12) != 0xFFFF:
            continue
        j = i + 1
        while j < len(recs) and recs[j][1] in (0x04BC, 0x0221, 0x0236):  # SHRFMLA, ARRAY, TABLE
            j += 1
        nxt = recs[j][1] if j < len(recs) else EOF
        if nxt != 0x0207:
            found[(u16(body, 0), u16(body, 2))] = nxt
    return found


def formula_cells(sub):
    cells = set()
    for _, rid, body in sub[1:-1]:
        if rid in (FORMULA, FORMULA_BIFF4) and len(body) >= 4:
            cells.add((u16(body, 0), u16(body, 2)))
    return cells


def cell_values(path):
    """Per xlrd worksheet: name, visibility and {(row, col): (type, value)} of
    the non-empty cells; None with the reason when xlrd refuses the file."""
    try:
        with open(os.devnull, "w") as log:
            wb = xlrd.open_workbook(path, logfile=log)
    except Exception as e:  # xlrd raises many kinds on a file it refuses
        return None, "%s: %s" % (type(e).__name__, e)
    sheets = []
    for sh in wb.sheets():
        cells = {}
        for r in range(sh.nrows):
            types = sh.row_types(r)
            values = sh.row_values(r)
            for c, (t, v) in enumerate(zip(types, values)):
                if t not in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    cells[(r, c)] = (t, v)
        sheets.append((sh.name, sh.visibility, cells))
    return sheets, None


TYPE_NAMES = {xlrd.XL_CELL_TEXT: "text", xlrd.XL_CELL_NUMBER: "number", xlrd.XL_CELL_DATE: "date",
              xlrd.XL_CELL_BOOLEAN: "boolean", xlrd.XL_CELL_ERROR: "error"}


def show(cell):
    if cell is None:
        return "empty"
    t, v = cell
    if t in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
        return "%s %r" % (TYPE_NAMES[t], float(v))
    if t == xlrd.XL_CELL_TEXT:
        return "text %r" % (v if len(v) <= 40 else v[:40] + "...")
    return "%s %r" % (TYPE_NAMES.get(t, t), v)


def same_cell(a, b):
    if a is None or b is None:
        return a is None and b is None
    if a[0] != b[0]:
        return False
    if a[0] in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
        return struct.pack("<d", float(a[1])) == struct.pack("<d", float(b[1]))
    return a[1] == b[1]


def a1(r, c):
    col = ""
    c += 1
    while c:
        c, rem = divmod(c - 1, 26)
        col = chr(65 + rem) + col
    return "%s%d" % (col, r + 1)


def record_name(rid):
    return "0x%04X" % rid


class Report:
    def __init__(self, all_lines):
        self.lines = []
        self.all = all_lines
        self.counts = {}

    def add(self, group, text):
        n = self.counts.get(group, 0) + 1
        self.counts[group] = n
        if self.all or n <= LIMIT:
            self.lines.append(text)

    def finish(self):
        if not self.all:
            for group, n in sorted(self.counts.items()):
                if n > LIMIT:
                    self.lines.append("%s: %d more difference(s)" % (group, n - LIMIT))
        return self.lines


def compare_sequences(rep, where, want, got):
    """Records that must be byte for byte the same, in the same order."""
    for i in range(max(len(want), len(got))):
        a = want[i] if i < len(want) else None
        b = got[i] if i < len(got) else None
        if a == b:
            continue
        if a is None:
            rep.add(where, "%s: record %d: extra %s (%d bytes)" % (where, i, record_name(b[0]), len(b[1])))
        elif b is None:
            rep.add(where, "%s: record %d: %s (%d bytes) missing" % (where, i, record_name(a[0]), len(a[1])))
        elif a[0] != b[0]:
            rep.add(where, "%s: record %d: %s (%d bytes) in place of %s (%d bytes)" % (
                where, i, record_name(b[0]), len(b[1]), record_name(a[0]), len(a[1])))
        else:
            first = next((k for k in range(min(len(a[1]), len(b[1]))) if a[1][k] != b[1][k]),
                         min(len(a[1]), len(b[1])))
            rep.add(where, "%s: record %d: %s body differs from byte %d (%d bytes, template %d)" % (
                where, i, record_name(a[0]), first, len(b[1]), len(a[1])))


def index_layout(book):
    """Offsets in an INDEX body: the DEFCOLWIDTH position, the first block
    position."""
    return (12, 16) if book.biff8 else (8, 12)


def points_at(book, pos, rid):
    k = book.at.get(pos)
    return k is not None and book.records[k][1] == rid


def compare_carried(rep, where, tpl, out, tsub, osub):
    """A chart, macro or module sheet: record for record. The stream
    positions in an INDEX must point at the DEFCOLWIDTH and DBCELL records of
    the new stream, as the template's pointed at its own."""
    colw, start = index_layout(tpl)

    def plain(book, sub, check):
        recs = []
        for _, rid, body in sub:
            if rid == INDEX and len(body) >= start:
                if check:
                    pos = u32(body, colw)
                    if pos != 0 and not points_at(out, pos, 0x0055):
                        rep.add(where, "%s: INDEX DEFCOLWIDTH position %d does not point at a DEFCOLWIDTH" % (
                            where, pos))
                    for off in range(start, len(body) - 3, 4):
                        pos = u32(body, off)
                        if not points_at(out, pos, DBCELL):
                            rep.add(where, "%s: INDEX block position %d does not point at a DBCELL" % (
                                where, pos))
                had = u32(body, colw) != 0
                body = body[:colw] + bytes([had]) + struct.pack("<I", (len(body) - start) // 4)
            recs.append((rid, body))
        return recs

    compare_sequences(rep, where, plain(tpl, tsub, False), plain(out, osub, True))


def compare_streams(rep, tpl, out):
    if len(out.stream_names) != 1:
        rep.add("compound file", "compound file: %d workbook streams (%s)" % (
            len(out.stream_names), ", ".join(out.stream_names)))
    wanted = "Workbook" if tpl.biff8 else "Book"
    if out.stream_name != wanted:
        rep.add("compound file", "compound file: workbook stream named %r, not %r" % (out.stream_name, wanted))
    if tpl.ole.root.clsid != out.ole.root.clsid:
        rep.add("compound file", "compound file: root class id %s, template %s" % (
            out.ole.root.clsid, tpl.ole.root.clsid))

    def items(book):
        streams = {}
        for e in book.ole.listdir(streams=True, storages=False):
            if len(e) == 1 and e[0].lower() in STREAM_NAMES:
                continue
            streams["/".join(e)] = e
        storages = {"/".join(e): e for e in book.ole.listdir(streams=False, storages=True)}
        return streams, storages

    ts, tg = items(tpl)
    os_, og = items(out)
    for name in sorted(set(tg) | set(og)):
        if name not in og:
            rep.add("compound file", "compound file: storage %r missing" % name)
        elif name not in tg:
            rep.add("compound file", "compound file: extra storage %r" % name)
        elif tpl.ole.getclsid(tg[name]) != out.ole.getclsid(og[name]):
            rep.add("compound file", "compound file: storage %r has class id %s, template %s" % (
                name, out.ole.getclsid(og[name]), tpl.ole.getclsid(tg[name])))
    for name in sorted(set(ts) | set(os_)):
        if name not in os_:
            rep.add("compound file", "compound file: stream %r missing" % name)
        elif name not in ts:
            rep.add("compound file", "compound file: extra stream %r" % name)
        else:
            a = tpl.ole.openstream(ts[name]).read()
            b = out.ole.openstream(os_[name]).read()
            if a != b:
                rep.add("compound file", "compound file: stream %r differs (%d bytes, template %d)" % (
                    name, len(b), len(a)))


def compare_cells(rep, tpl, out, tpath, opath):
    tcells, why = cell_values(tpath)
    if tcells is None:
        sys.stderr.write("note: xlrd refuses the template (%s); cell values not compared\n" % why)
        return
    ocells, why = cell_values(opath)
    if ocells is None:
        rep.add("cells", "cells: xlrd refuses the output: %s" % why)
        return
    if [s[:2] for s in tcells] != [s[:2] for s in ocells]:
        rep.add("cells", "cells: xlrd lists sheets %r, template %r" % (
            [s[:2] for s in ocells], [s[:2] for s in tcells]))
    # Formula positions of each worksheet, in xlrd's order of worksheets.
    formulas = []
    for n, (_, option, _) in enumerate(tpl.sheets):
        if sheet_type(option) == 0:
            sub = tpl.sheet_substream(n)
            formulas.append(formula_cells(sub) if sub else set())
    for k in range(min(len(tcells), len(ocells))):
        name, _, want = tcells[k]
        got = ocells[k][2]
        fcells = formulas[k] if k < len(formulas) else set()
        where = "sheet %r" % name
        for key in sorted(set(want) | set(got)):
            t, o = want.get(key), got.get(key)
            if t is not None and t[0] == xlrd.XL_CELL_TEXT and t[1].startswith(KEYWORD):
                if key in fcells:
                    if o is not None and o[0] in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE) and o[1] == 0:
                        continue
                    rep.add(where, "%s %s: %s, want number 0 (formula with a variable as its text)" % (
                        where, a1(*key), show(o)))
                elif o is not None:
                    rep.add(where, "%s %s: %s, want empty (variable %r)" % (where, a1(*key), show(o), t[1]))
                continue
            if not same_cell(t, o):
                rep.add(where, "%s %s: %s, template %s" % (where, a1(*key), show(o), show(t)))


def compare(tpath, opath, all_lines):
    try:
        tpl = Book(tpath)
    except Unreadable as e:
        print("template: %s" % e)
        return 2
    rep = Report(all_lines)
    for p in tpl.problems:
        sys.stderr.write("note: template: %s\n" % p)
    try:
        out = Book(opath)
    except Unreadable as e:
        print("output: %s" % e)
        return 1
    for p in out.problems:
        rep.add("stream", "stream: %s" % p)
    if tpl.biff8 != out.biff8:
        rep.add("stream", "stream: output is BIFF%d, template BIFF%d" % (8 if out.biff8 else 5, 8 if tpl.biff8 else 5))

    compare_streams(rep, tpl, out)

    # Sheets.
    if len(tpl.sheets) != len(out.sheets):
        rep.add("sheets", "sheets: %d BOUNDSHEET records, template %d" % (len(out.sheets), len(tpl.sheets)))
    for n in range(min(len(tpl.sheets), len(out.sheets))):
        topt = tpl.sheets[n][1]
        oopt = out.sheets[n][1]
        label = "sheet %d %r" % (n, tpl.sheet_name(n))
        if tpl.sheet_name(n) != out.sheet_name(n):
            rep.add("sheets", "%s: named %r" % (label, out.sheet_name(n)))
        if topt != oopt:
            rep.add("sheets", "%s: option word 0x%04X (%s), template 0x%04X (%s)" % (
                label, oopt, SHEET_TYPES.get(sheet_type(oopt), "type %d" % sheet_type(oopt)),
                topt, SHEET_TYPES.get(sheet_type(topt), "type %d" % sheet_type(topt))))
        if out.sheet_substream(n) is None:
            rep.add("sheets", "%s: BOUNDSHEET position %d is not a BOF" % (label, out.sheets[n][0]))

    # Drawing group.
    def group(book):
        recs, on = [], False
        for _, rid, body in book.globals:
            if rid == MSODRAWINGGROUP or (rid == CONTINUE and on):
                recs.append((rid, body))
                on = True
            else:
                on = False
        return recs

    compare_sequences(rep, "globals drawing group", group(tpl), group(out))

    # Sheet substreams.
    for n in range(min(len(tpl.sheets), len(out.sheets))):
        tsub = tpl.sheet_substream(n)
        osub = out.sheet_substream(n)
        if tsub is None or osub is None:
            continue
        where = "sheet %d %r" % (n, tpl.sheet_name(n))
        if sheet_type(tpl.sheets[n][1]) == 0:
            had = orphan_text_results(tsub)
            for key, nxt in sorted(orphan_text_results(osub).items()):
                if key not in had:
                    rep.add(where + " formulas", "%s %s: FORMULA with a text result is followed by %s, not STRING" % (
                        where, a1(*key), record_name(nxt)))
            compare_sequences(rep, where + " drawings",
                              expected_drawings(tpl, drawing_records(tsub)), drawing_records(osub))
        else:
            compare_carried(rep, where + " substream", tpl, out, tsub, osub)

    compare_cells(rep, tpl, out, tpath, opath)

    lines = rep.finish()
    for line in lines:
        print(line)
    return 1 if lines else 0


def main(argv):
    args = [a for a in argv if a != "--all"]
    if len(args) != 2:
        sys.stderr.write(__doc__)
        return 2
    return compare(args[0], args[1], "--all" in argv)


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
