#!/usr/bin/python3
"""Tests of the installed qorvex program (QORVEX_CLI names it): each
subcommand's main paths checked with xlrd and olefile, its bad inputs with
their messages and exit statuses and nothing written, the byte-identical
output of `fill --records` on one and on eight threads, and the steps of
scripts/demo.sh."""
import csv
import io
import json
import os
import shutil
import subprocess
import tempfile
import unittest

import olefile
import xlrd

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.environ.get("QORVEX_SOURCE", os.path.dirname(os.path.dirname(HERE)))
QORVEX = os.environ.get("QORVEX_CLI", "qorvex")
DATA = os.path.join(SOURCE, "tests", "data")
TEMPLATE = os.path.join(SOURCE, "examples", "invoice-template.xls")
INVOICES = os.path.join(SOURCE, "examples", "invoices.csv")


def run(*args):
    return subprocess.run([QORVEX, *args], capture_output=True, text=True, timeout=600)


def open_book(path):
    """xlrd's view of a book; any warning xlrd logs fails the test."""
    log = io.StringIO()
    book = xlrd.open_workbook(path, formatting_info=True, logfile=log)
    assert "WARNING" not in log.getvalue() and "ERROR" not in log.getvalue(), log.getvalue()
    assert olefile.isOleFile(path)
    with olefile.OleFileIO(path) as ole:
        assert ole.exists("Workbook") or ole.exists("Book")
    return book


def workbook_stream(path):
    with olefile.OleFileIO(path) as ole:
        return ole.openstream("Workbook" if ole.exists("Workbook") else "Book").read()


def xlrd_value(book, cell):
    """A cell as the program's dump shows it: numbers as floats, texts,
    Booleans and errors as their texts."""
    if cell.ctype in (xlrd.XL_CELL_NUMBER, xlrd.XL_CELL_DATE):
        return float(cell.value)
    if cell.ctype == xlrd.XL_CELL_BOOLEAN:
        return "TRUE" if cell.value else "FALSE"
    if cell.ctype == xlrd.XL_CELL_ERROR:
        return xlrd.error_text_from_code[cell.value]
    return cell.value


def cell_format(book, sheet, row, col):
    xf = book.xf_list[sheet.cell_xf_index(row, col)]
    return book.format_map[xf.format_key].format_str


class Scratch(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="qorvex-cli-")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def path(self, *parts):
        return os.path.join(self.dir, *parts)

    def write(self, name, text, bom=False):
        p = self.path(name)
        with open(p, "wb") as f:
            f.write((b"\xef\xbb\xbf" if bom else b"") + text.encode("utf-8"))
        return p


class Info(Scratch):
    def test_books_of_other_writers(self):
        for name, biff, codepage in (("lo97_template.xls", 8, 1200), ("gn95_cp932.xls", 5, 932)):
            with self.subTest(name):
                r = run("info", os.path.join(DATA, name), "--json")
                self.assertEqual(r.returncode, 0, r.stderr)
                j = json.loads(r.stdout)
                book = open_book(os.path.join(DATA, name))
                self.assertEqual(j["biff"], biff)
                self.assertEqual(j["codepage"], codepage)
                self.assertEqual([s["name"] for s in j["sheets"]], book.sheet_names())
                self.assertEqual(sorted(n["name"] for n in j["names"]),
                                 sorted(n.name for n in book.name_obj_list))
        j = json.loads(run("info", os.path.join(DATA, "lo97_template.xls"), "--json").stdout)
        first = j["sheets"][0]
        self.assertEqual((first["type"], first["visibility"], first["drawings"]), ("worksheet", "visible", 3))
        j = json.loads(run("info", os.path.join(DATA, "swe_objects.xls"), "--json").stdout)
        self.assertEqual([s["type"] for s in j["sheets"]], ["worksheet", "worksheet", "chart"])
        self.assertEqual((j["drawings"], j["pictures"]), (7, 4))
        text = run("info", os.path.join(DATA, "lo97_template.xls"))
        self.assertEqual(text.returncode, 0)
        self.assertIn("format:    BIFF8", text.stdout)
        self.assertIn("Print_Area (sheet Invoice)", text.stdout)


class Dump(Scratch):
    def test_json_values_agree_with_xlrd(self):
        for name in ("lo97_values.xls", "gn95_cp932.xls", "poi_cells.xls", "xlwt_cells.xls"):
            with self.subTest(name):
                r = run("dump", os.path.join(DATA, name), "--json")
                self.assertEqual(r.returncode, 0, r.stderr)
                ours = {(s["sheet"], c["row"] - 1, c["column"] - 1): c["value"]
                        for s in json.loads(r.stdout) for c in s["cells"]}
                book = open_book(os.path.join(DATA, name))
                theirs = {}
                for sheet in book.sheets():
                    for row in range(sheet.nrows):
                        for col in range(sheet.ncols):
                            cell = sheet.cell(row, col)
                            if cell.ctype not in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                                theirs[(sheet.name, row, col)] = xlrd_value(book, cell)
                self.assertEqual(ours, theirs)

    def test_display_text_of_other_writers_books(self):
        """--text against the display texts the fixtures' expectation files state."""
        for name in ("swe_formats", "lo97_values", "poi_cells", "xlwt_cells"):
            with open(os.path.join(DATA, name + ".expect.json"), encoding="utf-8") as f:
                expect = json.load(f)
            r = run("dump", os.path.join(DATA, name + ".xls"), "--json", "--text")
            self.assertEqual(r.returncode, 0, r.stderr)
            ours = {(s["sheet"], c["cell"]): c["text"] for s in json.loads(r.stdout) for c in s["cells"]}
            checked = 0
            for sheet in expect["sheets"]:
                for addr, cell in sheet.get("cells", {}).items():
                    if "display" in cell:
                        with self.subTest(f"{name} {sheet['name']}!{addr}"):
                            self.assertEqual(ours.get((sheet["name"], addr)), cell["display"])
                        checked += 1
            self.assertGreater(checked, 0)

    def test_csv_of_a_range_and_display_text(self):
        data = self.write("d.csv", "name,when,amount\nx,2026-01-05,1234.5\ny,2026-02-28T13:45,7\n")
        book = self.path("d.xls")
        self.assertEqual(run("new", book, "--csv", data).returncode, 0)
        r = run("dump", book, "--csv", "--range", "B2:C3")
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(r.stdout, "46027,1234.5\n46081.5729166667,7\n")  # CR LF read as LF
        r = run("dump", book, "--csv", "--text", "--range", "A1:C3")
        self.assertEqual(list(csv.reader(io.StringIO(r.stdout))),
                         [["name", "when", "amount"], ["x", "2026-01-05", "1234.5"],
                          ["y", "2026-02-28 13:45:00", "7"]])
        r = run("dump", book, "--sheet", "1", "--range", "A1")
        self.assertEqual(r.stdout, "[Sheet1]\nA1\tname\n")


class New(Scratch):
    def test_numbers_texts_and_dates(self):
        data = self.write("in.csv",
                          'code,name,qty,price,day,at,note\r\n'
                          '007,"Müller, ""Ltd""",12,-3.5e2,2026-03-04,2026-03-04T05:06:07,"two\r\nlines"\r\n'
                          'A1,株式会社サンプル,0,1e3,2024-02-29,,\r\n', bom=True)
        out = self.path("out.xls")
        r = run("new", out, "--csv", data, "--sheet", "Daten", "--header-bold")
        self.assertEqual(r.returncode, 0, r.stderr)
        book = open_book(out)
        s = book.sheet_by_index(0)
        self.assertEqual(s.name, "Daten")
        self.assertEqual(s.row_values(0), ["code", "name", "qty", "price", "day", "at", "note"])
        self.assertEqual(s.row_values(1)[:4], ["007", 'Müller, "Ltd"', 12.0, -350.0])
        self.assertEqual(s.cell_value(1, 6), "two\r\nlines")
        self.assertEqual(s.row_values(2)[:4], ["A1", "株式会社サンプル", 0.0, 1000.0])
        self.assertEqual(s.cell(1, 4).ctype, xlrd.XL_CELL_DATE)
        self.assertEqual(xlrd.xldate_as_tuple(s.cell_value(1, 4), 0), (2026, 3, 4, 0, 0, 0))
        self.assertEqual(xlrd.xldate_as_tuple(s.cell_value(1, 5), 0), (2026, 3, 4, 5, 6, 7))
        self.assertEqual(xlrd.xldate_as_tuple(s.cell_value(2, 4), 0), (2024, 2, 29, 0, 0, 0))
        self.assertEqual(cell_format(book, s, 1, 4), "yyyy-mm-dd")
        self.assertEqual(cell_format(book, s, 1, 5), "yyyy-mm-dd hh:mm:ss")
        self.assertEqual(s.cell(2, 5).ctype, xlrd.XL_CELL_EMPTY)
        bold = [book.font_list[book.xf_list[s.cell_xf_index(0, c)].font_index].weight >= 700 for c in range(7)]
        self.assertEqual(bold, [True] * 7)
        self.assertLess(book.font_list[book.xf_list[s.cell_xf_index(1, 1)].font_index].weight, 700)

    def test_biff5_book(self):
        data = self.write("in.csv", "見積,1\n")
        out = self.path("out.xls")
        self.assertEqual(run("new", out, "--csv", data, "--biff5").returncode, 0)
        book = open_book(out)
        self.assertIn(book.biff_version, (50, 70))  # xlrd names the Excel 95 form BIFF7
        self.assertEqual(book.sheet_by_index(0).row_values(0), ["見積", 1.0])


def invoice_rows(path):
    s = open_book(path).sheet_by_index(0)
    return s, {s.cell_value(r, 0): r for r in range(s.nrows)}


class Fill(Scratch):
    def test_set_and_json_with_detail_rows(self):
        data = self.write("vars.json", json.dumps({
            "invoice_no": "INV-9", "customer": "overridden by --set", "note": "from JSON",
            "lines": [{"item": "Alpha", "qty": 2, "price": 100},
                      {"item": "Beta", "qty": 3, "price": 50},
                      {"item": "Gamma", "qty": 1, "price": 7.5}]}))
        out = self.path("one.xls")
        r = run("fill", TEMPLATE, "--json", data, "--set", "customer=株式会社サンプル",
                "--set", "**date=2026-04-01", out)  # OUT after the options
        self.assertEqual(r.returncode, 0, r.stderr)
        s, rows = invoice_rows(out)
        self.assertEqual(s.cell_value(2, 1), "INV-9")
        self.assertEqual(s.cell_value(4, 1), "株式会社サンプル")
        self.assertEqual(xlrd.xldate_as_tuple(s.cell_value(3, 1), 0), (2026, 4, 1, 0, 0, 0))
        self.assertEqual([s.row_values(r)[:3] for r in (7, 8, 9)],
                         [["Alpha", 2.0, 100.0], ["Beta", 3.0, 50.0], ["Gamma", 1.0, 7.5]])
        self.assertEqual(s.cell_value(10, 0), "")  # the row below the details
        self.assertEqual(s.cell_value(11, 2), "Total")  # moved down by two rows
        self.assertIn(b"from JSON", workbook_stream(out))  # the text box
        self.assertNotIn(b"**note", workbook_stream(out))

    def test_json_array_fills_the_occurrences_in_order(self):
        # **Name stands at Invoice!B3, Invoice!B14 and Summary!B2.
        template = os.path.join(DATA, "lo97_template.xls")
        out = self.path("names.xls")
        data = self.write("names.json", json.dumps({"Name": ["first", "second", 3]}))
        r = run("fill", template, out, "--json", data)
        self.assertEqual(r.returncode, 0, r.stderr)
        book = open_book(out)
        self.assertEqual([book.sheet_by_index(0).cell_value(2, 1), book.sheet_by_index(0).cell_value(13, 1),
                          book.sheet_by_index(1).cell_value(1, 1)], ["first", "second", 3.0])
        data = self.write("many.json", json.dumps({"Name": ["a", "b", "c", "d"]}))
        r = run("fill", template, out + "2", "--json", data)
        self.assertEqual((r.returncode, r.stderr), (1, "qorvex: **Name: 4 values for 3 cells\n"))
        self.assertFalse(os.path.exists(out + "2"))

    def test_records_on_one_and_eight_threads_are_the_same_bytes(self):
        records = self.path("many.csv")
        with open(records, "w", newline="", encoding="utf-8") as f:
            w = csv.writer(f)
            w.writerow(["invoice_no", "date", "customer", "item", "qty", "price", "note"])
            for i in range(1000):
                w.writerow([f"N{i:04d}", f"2026-{i % 12 + 1:02d}-{i % 28 + 1:02d}", f"顧客 {i}",
                            f"item {i % 7}", i % 9 + 1, i * 1.25, f"note {i}"])
        outs = []
        for jobs in ("1", "8"):
            d = self.path("out" + jobs)
            r = run("fill", TEMPLATE, "--records", records, "--out-dir", d, "--jobs", jobs)
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertIn("filled 1000 of 1000 records", r.stdout)
            outs.append(d)
        names = sorted(os.listdir(outs[0]))
        self.assertEqual(len(names), 1000)
        self.assertEqual(names, sorted(os.listdir(outs[1])))
        self.assertIn("invoice-template-2.xls", names)  # named by line number
        for n in names:
            with open(os.path.join(outs[0], n), "rb") as a, open(os.path.join(outs[1], n), "rb") as b:
                self.assertEqual(a.read(), b.read(), n)
        s, _ = invoice_rows(os.path.join(outs[0], "invoice-template-1001.xls"))
        self.assertEqual(s.row_values(7)[:3], ["item 5", 1.0, 999 * 1.25])

    def test_record_names_are_safe_and_failed_records_leave_nothing(self):
        records = self.write("r.csv",
                             "invoice_no,customer\n"
                             "../../escape,a\n"
                             "-rf,b\n"
                             "sub/dir\x01x,c\n"
                             ",d\n"
                             "-rf,e\n"
                             ".hidden,f\n")
        out = self.path("books")
        r = run("fill", TEMPLATE, "--records", records, "--out-dir", out, "--name", "invoice_no")
        self.assertEqual(r.returncode, 1)
        self.assertEqual(sorted(os.listdir(out)),
                         sorted(["______escape.xls", "_rf.xls", "sub_dir_x.xls", "_hidden.xls"]))
        self.assertEqual(sorted(os.listdir(self.dir)), ["books", "r.csv"])
        self.assertIn("line 5: the name column invoice_no is empty", r.stderr)
        self.assertIn("line 6: the output name _rf.xls is taken by an earlier record", r.stderr)
        self.assertIn("filled 4 of 6 records", r.stdout)
        s, _ = invoice_rows(os.path.join(out, "_rf.xls"))
        self.assertEqual(s.cell_value(4, 1), "b")


class Demo(Scratch):
    def test_the_demo_steps(self):
        out = self.path("invoices")
        r = run("fill", TEMPLATE, "--records", INVOICES, "--out-dir", out, "--name", "invoice_no")
        self.assertEqual(r.returncode, 0, r.stderr)
        with open(INVOICES, encoding="utf-8", newline="") as f:
            records = list(csv.DictReader(f))
        self.assertEqual(len(records), 12)
        self.assertEqual(sorted(os.listdir(out)), sorted(rec["invoice_no"] + ".xls" for rec in records))
        for rec in records:
            path = os.path.join(out, rec["invoice_no"] + ".xls")
            s, _ = invoice_rows(path)
            self.assertEqual(s.cell_value(2, 1), rec["invoice_no"])
            self.assertEqual(s.cell_value(4, 1), rec["customer"])
            y, m, d = map(int, rec["date"].split("-"))
            self.assertEqual(xlrd.xldate_as_tuple(s.cell_value(3, 1), 0)[:3], (y, m, d))
            self.assertEqual(s.row_values(7)[:3], [rec["item"], float(rec["qty"]), float(rec["price"])])
            if rec["note"]:
                stream = workbook_stream(path)
                self.assertTrue(rec["note"].encode("latin-1", "replace") in stream or
                                rec["note"].encode("utf-16-le") in stream, rec["note"])
            self.assertEqual(run("check", "--quiet", path).returncode, 0)
        info = run("info", os.path.join(out, "INV-0001.xls"))
        self.assertEqual(info.returncode, 0)
        self.assertIn("Print_Area (sheet Invoice)", info.stdout)
        self.assertIn("1 drawings", info.stdout)


class Check(Scratch):
    def test_clean_books_and_books_that_do_not_hold_together(self):
        for name in sorted(os.listdir(DATA)):
            if not name.endswith(".xls"):
                continue
            with self.subTest(name):
                r = run("check", os.path.join(DATA, name))
                if name == "pe-encrypted.xls":
                    self.assertEqual(r.returncode, 1)
                    self.assertIn("cannot be read: error 306", r.stdout)
                else:
                    self.assertEqual((r.returncode, r.stdout.splitlines()[-1]),
                                     (0, os.path.join(DATA, name) + ": clean"))
        corpus = os.path.join(DATA, "corpus")
        with open(os.path.join(corpus, "open-refused.tsv"), encoding="utf-8") as f:
            refused = {line.split("\t")[0] for line in f.read().splitlines()[1:] if line}
        for kind in ("open", "refuse", "survive"):
            for name in sorted(os.listdir(os.path.join(corpus, kind))):
                with self.subTest(kind + "/" + name):
                    r = run("check", "--quiet", os.path.join(corpus, kind, name))
                    self.assertIn(r.returncode, (0, 1), r.stderr)  # never a crash
                    if kind == "open":
                        self.assertEqual(r.returncode, 1 if name in refused else 0, r.stdout)

    def test_damaged_records_are_named_with_their_offset(self):
        data = self.write("n.csv", "1,2\n")
        book = self.path("n.xls")
        self.assertEqual(run("new", book, "--csv", data).returncode, 0)
        with open(book, "rb") as f:
            raw = bytearray(f.read())
        at = raw.find(bytes.fromhex("03020e0000000100"))  # NUMBER at B1
        self.assertGreater(at, 0)
        raw[at + 6:at + 8] = (300).to_bytes(2, "little")
        with open(book, "wb") as f:
            f.write(raw)
        r = run("check", book)
        self.assertEqual(r.returncode, 1)
        self.assertRegex(r.stdout, r"sheet 1 'Sheet1', offset 0x[0-9A-F]+: cell at row 1, column 301 lies outside the sheet")
        self.assertIn("1 problem(s)", r.stdout)


class BadInput(Scratch):
    def test_each_is_refused_with_its_status_and_nothing_is_written(self):
        broken = self.write("broken.csv", 'a,b\n1,"unclosed\n2,3\n')
        stray = self.write("stray.csv", 'a,b\n1,x"y\n')
        good = self.write("good.csv", "invoice_no,customer\nA,b\n")
        unknown = self.write("unknown.csv", "invoice_no,nosuch\nA,b\n")
        bad_json = self.write("bad.json", "{\"a\": ")
        not_a_dir = self.write("file.txt", "x")
        missing = self.path("missing.xls")
        out = self.path("out.xls")
        out_dir = self.path("outdir")
        cases = [
            (["info", missing], 3, "missing.xls: no such file"),
            (["dump", missing], 3, "no such file"),
            (["check", missing], 3, "no such file"),
            (["fill", missing, out, "--set", "a=1"], 3, "no such file"),
            (["info", os.path.join(DATA, "lo97_values.xls"), "--bogus"], 2, "--bogus"),
            (["frobnicate"], 2, "subcommand"),
            ([], 2, "subcommand"),
            (["fill", TEMPLATE, "--records", good, "--out-dir", out_dir, "--jobs", "0"], 2, "--jobs"),
            (["dump", os.path.join(DATA, "lo97_values.xls"), "--range", "A1:ZZ9"], 2, "--range A1:ZZ9"),
            (["dump", os.path.join(DATA, "lo97_values.xls"), "--range", "nonsense"], 2, "--range nonsense"),
            (["dump", os.path.join(DATA, "lo97_values.xls"), "--csv", "--json"], 2, "excludes"),
            (["dump", os.path.join(DATA, "lo97_values.xls"), "--sheet", "NoSuch"], 2, "no such sheet"),
            (["new", out, "--csv", broken], 3, "broken.csv: line 2: broken quoting"),
            (["new", out, "--csv", stray], 3, "stray.csv: line 2: broken quoting"),
            (["new", out, "--csv", self.path("none.csv")], 3, "none.csv: cannot be opened"),
            (["new", os.path.join(not_a_dir, "x.xls"), "--csv", good], 4, "cannot be created"),
            (["fill", TEMPLATE, "--records", broken, "--out-dir", out_dir], 3, "line 2: broken quoting"),
            (["fill", TEMPLATE, "--records", good, "--out-dir", os.path.join(not_a_dir, "d")], 4,
             "output directory cannot be made or written"),
            (["fill", TEMPLATE, "--records", unknown, "--out-dir", out_dir], 3,
             "column nosuch: the template has no variable **nosuch"),
            (["fill", TEMPLATE, "--records", good, "--out-dir", out_dir, "--name", "nope"], 2, "no such column"),
            (["fill", TEMPLATE, "--records", self.write("twice.csv", "customer,**customer\na,b\n"), "--out-dir",
              out_dir], 3, "columns 1 and 2 name the same variable"),
            (["fill", TEMPLATE, os.path.join(not_a_dir, "x.xls"), "--set", "customer=1"], 4, "cannot be opened"),
            (["fill", TEMPLATE, out, "--set", "customer"], 2, "not NAME=VALUE"),
            (["fill", TEMPLATE, out, "--set", "nosuch=1"], 1, "the template has no variable **nosuch"),
            (["fill", TEMPLATE, out, "--json", bad_json], 3, "not a JSON object"),
            (["fill", TEMPLATE, out, "--json", self.write("mixed.json", '{"l": [1, {"a": 2}]}')], 3,
             "either values or objects"),
            (["fill", os.path.join(DATA, "pe-encrypted.xls"), out, "--set", "a=1"], 3, "error 306"),
        ]
        before = sorted(os.listdir(self.dir))
        for args, status, message in cases:
            with self.subTest(" ".join(args)):
                r = run(*args)
                self.assertEqual(r.returncode, status, r.stderr)
                self.assertIn(message, r.stderr)
                self.assertEqual(sorted(os.listdir(self.dir)), before)
                self.assertEqual(os.listdir(not_a_dir) if os.path.isdir(not_a_dir) else [], [])

    def test_help_lists_the_exit_statuses(self):
        r = run("--help")
        self.assertEqual(r.returncode, 0)
        for line in ("info", "dump", "new", "fill", "check", "Exit statuses:",
                     "3  an input (book, template, CSV, JSON) cannot be read"):
            self.assertIn(line, r.stdout)
        self.assertEqual(run("fill", "--help").returncode, 0)


if __name__ == "__main__":
    unittest.main(verbosity=1)
