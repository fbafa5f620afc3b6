"""Books other programs wrote, read through the module."""
import json

import pytest

import qorvex
from conftest import run_tool


def expected_cells(data, name, sheet):
    book = json.loads((data / f"{name}.expect.json").read_text(encoding="utf-8"))
    return book["sheets"][sheet]["cells"]


@pytest.mark.parametrize("name", ["lo97_values", "gn95_cp932", "lo95_biff5", "poi_cells", "xlwt_cells",
                                  "swe_strings"])
def test_values_of_books_other_programs_wrote(data, name):
    """Every cell value a fixture's expectation states, on every sheet."""
    book = json.loads((data / f"{name}.expect.json").read_text(encoding="utf-8"))
    xl = qorvex.Qorvex()
    xl.ReadBook(str(data / f"{name}.xls"))
    assert xl.GetOpenMode() == 2 and xl.GetVersion() == (1 if book["biff"] == 8 else 0)
    checked = 0
    for sheet in book["sheets"]:
        if sheet.get("type", "worksheet") != "worksheet":
            continue
        xl.SheetNo(sheet["index"])
        assert xl.SheetName() == sheet["name"]
        for address, cell in sheet.get("cells", {}).items():
            kind, want = cell["type"], cell.get("value")
            if kind == "formula" and "result" in cell:
                kind, want = cell["result"]["type"], cell["result"]["value"]
            got = xl.Cell(address).Value()
            if kind in ("text", "error"):
                assert got == want, (sheet["name"], address)
            elif kind in ("integer", "double"):
                assert isinstance(got, (int, float)) and got == want, (sheet["name"], address)
            elif kind == "boolean":
                assert got == ("TRUE" if want else "FALSE"), (sheet["name"], address)
            else:
                continue
            checked += 1
    assert checked >= 5
    xl.CloseBook(False)


def test_cell_walk_with_get_read_bin(data):
    want = expected_cells(data, "lo97_values", 1)   # sheet "Data"
    xl = qorvex.Qorvex()
    xl.ReadBook(str(data / "lo97_values.xls"))
    xl.SheetNo(1)
    found, offset = {}, 0
    while True:
        column, row, _xf, text, kind, number, _integer, offset = xl.GetReadBin(offset)
        if offset <= 0:
            break
        found[xl.Pos(column, row) and f"{chr(65 + column)}{row + 1}"] = text if kind == 1 else number
    assert found == {k: v["value"] for k, v in want.items()}
    xl.CloseBook(False)


def test_fill_a_template_and_check_with_xlrd(data, tmp_path):
    import datetime
    import xlrd

    out = tmp_path / "invoice.xls"
    with qorvex.Qorvex() as xl:
        xl.OpenBook(str(out), str(data / "lo97_template.xls"))
        assert xl.GetOpenMode() == 4
        assert xl.VarCheck("**Name") and not xl.VarCheck("**Nobody")
        assert xl.ErrorNo() == qorvex.errVarPoint       # polled, not raised
        xl.Cell("**Title").Str("請求書")
        xl.Cell("**Name").Str("ACME 株式会社")
        xl.Cell("**Date").Value(datetime.date(2024, 5, 31))
        xl.Cell("**Item1").Str("Widget")
        xl.Cell("**Qty1").Long(3)
        xl.Cell("**Price1").Double(2.5)
        xl.Cell("**Qty1", 1, 0).Double(2.5)             # offset from a variable: C6
    book = xlrd.open_workbook(str(out), formatting_info=True)
    sheet = book.sheet_by_name("Invoice")
    assert sheet.cell_value(0, 0) == "請求書"
    assert sheet.cell_value(2, 1) == "ACME 株式会社"
    assert xlrd.xldate_as_datetime(sheet.cell_value(2, 4), book.datemode) == datetime.datetime(2024, 5, 31)
    date_xf = book.xf_list[sheet.cell_xf_index(2, 4)]
    assert book.format_map[date_xf.format_key].format_str == "yyyy/mm/dd"   # the template's format stays
    assert sheet.row_values(5)[:3] == ["Widget", 3.0, 2.5]
    assert (0, 1, 0, 5) in sheet.merged_cells                                # A1:E1 kept
    assert book.sheet_by_name("Summary").nrows > 0


def test_formats_and_fonts_of_a_libreoffice_template(data):
    xl = qorvex.Qorvex()
    xl.ReadBook(str(data / "lo97_template.xls"))
    xf_of, offset = {}, 0
    while True:
        column, row, xfno, _text, _kind, _number, _integer, offset = xl.GetReadBin(offset)
        if offset <= 0:
            break
        xf_of[(column, row)] = xfno
    date = xl.GetAttr(xf_of[(4, 2)])                                   # E3
    assert xl.GetFormat(date.FmtNo) == "yyyy/mm/dd"
    _name, point, _color, style, _uline = xl.GetFont(xl.GetAttr(xf_of[(0, 0)]).FntNo)   # A1
    assert point == 14 and style & qorvex.xsBold
    assert xl.GetAttr(xf_of[(0, 0)]).alcH == 2                         # centred
    assert xl.GetfMCellCnt() == 5
    assert qorvex.Rect(0, 0, 4, 0) in xl.GetfMCellScope(5)             # A1:E1
    xl.CloseBook(False)


def test_work_file_records_round_trip(tmp_path):
    xl = qorvex.Qorvex()
    assert xl.OpenWorkFile(str(tmp_path / "work.bin"))
    line = (1, 2, qorvex.Point(10, 20), 3, 4, 5, qorvex.Color(0xFF112233), 0xFF445566)
    moved = xl.WriteCanvasLineTo(*line)
    attr = qorvex.CellAttr()
    attr.FntNo, attr.alcO97 = 5, 45
    assert xl.WriteCellAttr(attr) > 0
    assert xl.WriteFontInfo("ＭＳ 明朝", 10.5, 8, qorvex.xsItalic, qorvex.fuDouble) == 1
    assert xl.Seek(0, 0) == 0
    back = xl.ReadCanvasLineTo()
    assert back[0] == moved and back[1:] == (1, 2, qorvex.Point(10, 20), 3, 4, 5,
                                             qorvex.Color(0xFF112233), qorvex.Color(0xFF445566))
    n, read_attr = xl.ReadCellAttr()
    assert n > 0 and (read_attr.FntNo, read_attr.alcO97, read_attr.FmtNo) == (5, 45, -1)
    assert xl.ReadFontInfo() == (1, "ＭＳ 明朝", 10.5, 8, qorvex.xsItalic, qorvex.fuDouble)
    assert xl.ReadCanvasBase()[0] == 0                                 # at the end: nothing moved
    xl.CloseWorkFile()


def lo_cells(tools, path, shown=False):
    """{(row, column): text} of the first sheet as LibreOffice computes it."""
    run = run_tool(tools, "lo_values.py", *(["--shown"] if shown else []), path)
    if run.returncode == 3:
        pytest.skip("LibreOffice is not installed")
    assert run.returncode == 0, run.stderr
    cells = {}
    for line in run.stdout.splitlines():
        row, column, text = line.split("\t", 2)
        cells[(int(row), int(column))] = text
    return cells


def test_filled_template_recalculated_by_libreoffice(data, tools, tmp_path):
    import datetime
    out = tmp_path / "priced.xls"
    with qorvex.Qorvex() as xl:
        xl.OpenBook(str(out), str(data / "lo97_template.xls"))
        xl.Cell("**Date").Value(datetime.date(2024, 5, 31))
        xl.Cell("**Qty1").Long(3)
        xl.Cell("**Price1").Double(2.5)
    shown = lo_cells(tools, out, shown=True)
    assert shown[(2, 4)] == "2024/05/31"                 # E3 under the template's date format
    raw = lo_cells(tools, out)
    assert float(raw[(5, 3)]) == 7.5                      # D6 = B6*C6
    assert float(raw[(9, 3)]) == 7.5                      # D10 = SUM(D6:D8); row 7 left blank
    assert abs(float(raw[(11, 3)]) - 8.25) < 1e-9         # D12 = D10 + D10*$G$1


def test_drawing_walk_of_a_libreoffice_book(data):
    """Shapes, anchors and text boxes walked as a caller walks them."""
    book = json.loads((data / "lo97_drawings.expect.json").read_text(encoding="utf-8"))
    # A group's own anchor reads as 65535s: its members are checked instead.
    want = [d for d in book["sheets"][0]["drawings"] if "anchor" in d and d["kind"] != "group"]
    xl = qorvex.Qorvex()
    xl.ReadBook(str(data / "lo97_drawings.xls"))
    count, pos = xl.GetShapeCnt()
    assert count >= len(want) and pos >= 0
    walked = []
    while pos >= 0:
        at = pos
        kind, pos = xl.GetShapeType(at)
        if kind < 0:
            break
        shape, anchor = xl.GetShapeData(at)
        box = xl.GetTextBox(at, pos)
        text = xl.GetTextData(at, box.cchTxt // 2, box.cbRuns).strText if box else None
        walked.append((kind, anchor, text))
    # A flipped shape gives its corners in the flipped order.
    anchors = {(min(a.Sx, a.Ex), min(a.Sy, a.Ey), max(a.Sx, a.Ex), max(a.Sy, a.Ey)) for _, a, _ in walked}
    for drawing in want:
        start, end = drawing["anchor"]["from"], drawing["anchor"]["to"]
        assert (start["col"], start["row"], end["col"], end["row"]) in anchors, drawing["kind"]
    texts = [t for _, _, t in walked if t]
    wanted_texts = [d["text"] for d in book["sheets"][0]["drawings"] if d.get("text")]
    for text in wanted_texts:
        assert text in texts
    xl.CloseBook(False)


@pytest.mark.parametrize("name", ["lo97_values", "gn95_cp932", "poi_cells"])
def test_inspection_agrees_with_xlrd(data, name):
    """Code page, sheets' used ranges and defined names as xlrd reads them."""
    import xlrd
    path = data / f"{name}.xls"
    ref = xlrd.open_workbook(str(path), formatting_info=True)  # blank cells count too
    xl = qorvex.Qorvex()
    xl.ReadBook(str(path))
    assert xl.CodePage() == ref.codepage
    assert xl.CheckBook() == []
    for no in range(ref.nsheets):
        sheet = ref.sheet_by_index(no)
        summary = xl.GetSheetSummary(no)
        used = [(r, c) for r in range(sheet.nrows) for c in range(sheet.row_len(r))
                if sheet.cell_type(r, c) != xlrd.XL_CELL_EMPTY]
        if used:
            assert (summary.firstRow, summary.lastRow) == (min(r for r, _ in used), max(r for r, _ in used))
            assert (summary.firstCol, summary.lastCol) == (min(c for _, c in used), max(c for _, c in used))
    names = sorted(n.name for n in xl.GetDefinedNames())
    assert names == sorted(n.name for n in ref.name_obj_list)
    with pytest.raises(qorvex.QorvexError) as raised:
        xl.GetSheetSummary(ref.nsheets)
    assert raised.value.number == qorvex.errSheetNo
    xl.CloseBook(False)
