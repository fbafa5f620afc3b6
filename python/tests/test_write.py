"""Books written through the module, read back by xlrd."""
import pytest
import xlrd

import qorvex
from conftest import run_tool


def formulas(tools, path):
    """{(sheet, column, row): formula text} as xlrd decompiles the book."""
    run = run_tool(tools, "xlrd_formulas.py", path)
    assert run.returncode == 0, run.stderr
    out = run.stdout
    found = {}
    for line in out.splitlines():
        kind, *fields = line.split("\t")
        if kind == "F":
            found[(int(fields[0]), int(fields[1]), int(fields[2]))] = fields[3]
    return found


def test_values_formats_and_formulas_read_back_by_xlrd(tmp_path, tools):
    path = tmp_path / "values.xls"
    xl = qorvex.Qorvex()
    assert xl.CreateBook(str(path), 2, qorvex.ver2003) == 0
    xl.SheetName("売上")
    xl.Cell("A1").Str("日本語のテキスト")
    xl.Cell("A2").Long(-123456)
    xl.Cell("A3").Double(2.0 / 3.0)
    xl.Cell("A4").Value(2 ** 40)          # wider than 32 bits: a double
    xl.Cell("A5").Value(True)             # a bool is its text
    xl.Cell("A6").Value(None)
    xl.Cell("B1").Double(1234.5)
    xl.Format("#,##0.00")
    xl.Cell("B2").Str("bold")
    xl.FontStyle(qorvex.xsBold)
    xl.FontPoint(14)
    xl.Cell("B3:C3").Box(qorvex.lsThick + qorvex.xcRed, qorvex.btBox)
    xl.Cell("C1").Func("=A2*B1")
    xl.Cell("C2").Func2("=SUM(A2:A3)", -123455.5)
    xl.Cell("C4").Value("=B1+A2")         # Value writes "=..." as a formula
    xl.Cell("C5").Value2("=B1+1", 15)     # Value2 writes it as text
    xl.CloseBook(True)

    book = xlrd.open_workbook(str(path), formatting_info=True)
    sheet = book.sheet_by_index(0)
    assert book.nsheets == 2 and sheet.name == "売上"
    assert [sheet.cell_value(r, 0) for r in range(5)] == [
        "日本語のテキスト", -123456.0, 2.0 / 3.0, float(2 ** 40), "TRUE"]
    assert sheet.nrows == 5                # None wrote nothing in A6
    assert sheet.cell_value(4, 2) == "=B1+1" and sheet.cell_type(4, 2) == xlrd.XL_CELL_TEXT
    assert sheet.cell_value(1, 2) == -123455.5

    def xf(r, c):
        return book.xf_list[sheet.cell_xf_index(r, c)]

    assert book.format_map[xf(0, 1).format_key].format_str == "#,##0.00"
    font = book.font_list[xf(1, 1).font_index]
    assert font.weight == 700 and font.height == 14 * 20   # bold is the weight in BIFF8
    border = xf(2, 1).border
    assert border.top_line_style == border.bottom_line_style == border.left_line_style == 2  # medium
    assert book.colour_map[border.top_colour_index] == (255, 0, 0)

    found = formulas(tools, path)
    assert found[(0, 2, 0)] == "A2*B1"
    assert found[(0, 2, 1)] == "SUM(A2:A3)"
    assert found[(0, 2, 3)] == "B1+A2"
    assert (0, 2, 4) not in found


def test_biff5_book(tmp_path):
    path = tmp_path / "old.xls"
    xl = qorvex.Qorvex()
    xl.CreateBook(str(path), 1, qorvex.ver95)
    assert xl.GetVersion() == 0 and xl.GetVersionExA() == 95
    xl.Pos(1, 1).Str("かな")
    xl.Pos(2, 1).Long(7)
    xl.CloseBook(True)
    book = xlrd.open_workbook(str(path))
    assert book.biff_version in (50, 70)   # BIFF5 (xlrd calls the Excel 95 form 70)
    assert book.sheet_by_index(0).row_values(1)[1:] == ["かな", 7.0]


def test_cursor_members_return_the_same_object_and_accept_texts(tmp_path):
    path = tmp_path / "cursor.xls"
    xl = qorvex.Qorvex()
    xl.CreateBook(str(path), 1)
    assert xl.Cell("B3") is xl and xl.Pos(0, 0) is xl and xl.Pos(0, 0, 1, 1) is xl
    assert xl.Cell("A1", 1, 2) is xl and xl.CellOff("A1", 1, 1) is xl and xl.PosOff(0, 0, 1, 1) is xl
    xl.Cell("B3").Str("x")
    xl.Cell("A1,C5:D6").Long(9)           # every cell of every element
    xl.Cell("A1_[3:2]").Str("shifted")    # D3
    assert xl.GetCellPos("D7") == qorvex.Size(3, 6)
    assert xl.Cell("D3").Str() == "shifted"
    assert xl.MaxData(qorvex.ptMaxPoint) == qorvex.Size(3, 5)
    xl.CloseBook(True)
    sheet = xlrd.open_workbook(str(path)).sheet_by_index(0)
    assert sheet.cell_value(2, 1) == "x" and sheet.cell_value(2, 3) == "shifted"
    assert [sheet.cell_value(0, 0), sheet.cell_value(4, 2), sheet.cell_value(5, 3)] == [9.0, 9.0, 9.0]


def test_context_manager_saves_on_success_and_discards_on_error(tmp_path):
    saved, dropped = tmp_path / "saved.xls", tmp_path / "dropped.xls"
    with qorvex.Qorvex() as xl:
        xl.CreateBook(str(saved), 1)
        xl.Cell("A1").Str("kept")
    assert xlrd.open_workbook(str(saved)).sheet_by_index(0).cell_value(0, 0) == "kept"
    with pytest.raises(RuntimeError):
        with qorvex.Qorvex() as xl:
            xl.CreateBook(str(dropped), 1)
            xl.Cell("A1").Str("lost")
            raise RuntimeError("stop")
    assert not dropped.exists()
    assert xl.GetOpenMode() == -1


def test_enumerations_are_module_constants_with_the_class_values():
    assert (qorvex.xcRed, qorvex.lsThick, qorvex.pn18, qorvex.ver2003) == (10, 2 << 24, 18 << 24, 2003)
    assert qorvex.lsThick + qorvex.xcRed == (2 << 24) + 10
    assert qorvex.xlAttr.Format == qorvex.Format == 0 and qorvex.Break == 21
    assert qorvex.xlErrorNo(32).name == "errLocate"
    assert qorvex.xsNormal == qorvex.xsDefault == 0


@pytest.mark.parametrize("call, error", [
    (lambda xl: xl.Pos(1.5, 2), TypeError),
    (lambda xl: xl.Pos(1, 2, 3), TypeError),
    (lambda xl: xl.Long(2 ** 31), TypeError),
    (lambda xl: xl.Double("1"), TypeError),
    (lambda xl: xl.Str(5), TypeError),
    (lambda xl: xl.Cell(5), TypeError),
    (lambda xl: xl.Pos(256, 0).Str("x"), qorvex.QorvexError),
])
def test_cell_loop_members_take_every_form(tmp_path, call, error):
    xl = qorvex.Qorvex()
    xl.CreateBook(str(tmp_path / "forms.xls"), 1)
    assert xl.Pos(sx=1, sy=2) is xl and xl.Cell(cell="C3", cx=1, cy=0) is xl
    xl.Str(value="keyword")
    assert xl.Cell("D3").Value() == "keyword" and xl.Pos(3, 2).Str() == "keyword"
    xl.Pos(0, 0).Double(True)
    assert xl.Double() == 1.0 and xl.Long() == 1
    with pytest.raises(error):
        call(xl)
    xl.CloseBook(False)
