"""Errors raised as QorvexError, and the rule of what raises."""
import threading

import pytest
import xlrd

import qorvex


def test_missing_file_raises_with_number_and_message(tmp_path):
    xl = qorvex.Qorvex()
    with pytest.raises(qorvex.QorvexError) as caught:
        xl.ReadBook(str(tmp_path / "missing.xls"))
    assert caught.value.number == qorvex.errDontOpen == xl.ErrorNo()
    assert caught.value.message == xl.ErrorMessage() != ""
    assert str(caught.value).startswith("error 1: ")


def test_bad_cursor_and_no_book(tmp_path):
    xl = qorvex.Qorvex()
    with pytest.raises(qorvex.QorvexError) as caught:
        xl.Cell("A1")
    assert caught.value.number == qorvex.errDontOpen
    xl.CreateBook(str(tmp_path / "b.xls"), 1)
    for bad in ("IW1", "A65537", "ZZZ99999"):
        with pytest.raises(qorvex.QorvexError) as caught:
            xl.Cell(bad).Str("x")
        assert caught.value.number == qorvex.errLocate, bad
    with pytest.raises(qorvex.QorvexError) as caught:
        xl.Cell("")
    assert caught.value.number == qorvex.errParam
    with pytest.raises(qorvex.QorvexError) as caught:
        xl.SheetNo(5)
    assert caught.value.number == qorvex.errParam
    xl.CloseBook(False)


def test_an_error_belongs_to_the_call_that_raised_it(tmp_path):
    path = tmp_path / "after.xls"
    xl = qorvex.Qorvex()
    xl.CreateBook(str(path), 1)
    for _ in range(2):                      # the same error twice raises twice
        with pytest.raises(qorvex.QorvexError):
            xl.Cell("IW1").Str("x")
    assert xl.ErrorNo() == qorvex.errLocate  # readable until the next call
    xl.Cell("A1").Str("fine")               # a pending number does not raise again
    assert xl.ErrorNo() == qorvex.errNoError
    xl.CloseBook(True)
    assert xlrd.open_workbook(str(path)).sheet_by_index(0).cell_value(0, 0) == "fine"


def test_wrong_python_types_raise_type_error(tmp_path):
    xl = qorvex.Qorvex()
    xl.CreateBook(str(tmp_path / "t.xls"), 1)
    with pytest.raises(TypeError):
        xl.Cell("A1").Value(object())
    with pytest.raises(TypeError):
        xl.Cell("A1").Long("12")
    xl.CloseBook(False)


def test_failed_ex_open_leaves_nothing_to_close(tmp_path):
    xl = qorvex.Qorvex()
    with pytest.raises(qorvex.QorvexError) as caught:
        xl.ReadBookEx(str(tmp_path / "missing.xls"))
    assert caught.value.number == qorvex.errDontOpen
    book = xl.CreateBookEx(str(tmp_path / "ex.xls"), 1)
    assert book > 0
    xl.SelectBook(book)
    xl.Cell("A1").Str("ex")
    xl.CloseBookEx(True, book)
    with pytest.raises(qorvex.QorvexError) as caught:
        xl.CloseBookEx(True, book)
    assert caught.value.number == qorvex.errFileHandle
    assert xlrd.open_workbook(str(tmp_path / "ex.xls")).sheet_by_index(0).cell_value(0, 0) == "ex"


def test_threads_share_a_component_and_run_their_own(tmp_path):
    shared = qorvex.Qorvex()
    shared.CreateBook(str(tmp_path / "shared.xls"), 1)
    failures = []

    def own(i):
        try:
            with qorvex.Qorvex() as xl:
                xl.CreateBook(str(tmp_path / f"own{i}.xls"), 1)
                for r in range(300):
                    xl.Pos(0, r).Long(r * i)
                    shared.Pos(i, r).Long(r)
        except Exception as error:  # reported below
            failures.append(error)

    threads = [threading.Thread(target=own, args=(i,)) for i in range(1, 7)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    shared.CloseBook(True)
    assert failures == []
    sheet = xlrd.open_workbook(str(tmp_path / "shared.xls")).sheet_by_index(0)
    assert sheet.row_values(299)[1:7] == [299.0] * 6
    for i in range(1, 7):
        assert xlrd.open_workbook(str(tmp_path / f"own{i}.xls")).sheet_by_index(0).cell_value(299, 0) == 299 * i


def test_polled_answers_do_not_raise(tmp_path):
    xl = qorvex.Qorvex()
    xl.CreateBook(str(tmp_path / "breaks.xls"), 1)
    assert xl.VarCheck("**nothing") is False and xl.ErrorNo() == qorvex.errVarPoint
    assert xl.GetVBreak(0) == [] and xl.ErrorNo() == qorvex.errNoData
    xl.Cell("C5").Break(True)
    assert xl.GetBreakCnt() == (1, 1)
    assert xl.GetVBreak(1) == [2] and xl.GetHBreak(1) == [4]
    with pytest.raises(qorvex.QorvexError) as caught:
        xl.GetVBreak(2 ** 31 - 1)            # refused, not allocated
    assert caught.value.number == qorvex.errParam
    xl.CloseBook(False)


def test_values_outside_the_cell_types(tmp_path):
    xl = qorvex.Qorvex()
    xl.CreateBook(str(tmp_path / "big.xls"), 1)
    xl.Cell("A1").Value(2 ** 70)
    assert xl.Cell("A1").Value() == float(2 ** 70)
    with pytest.raises(OverflowError):
        xl.Cell("A2").Value(10 ** 400)
    with pytest.raises(TypeError):
        xl.Cell("A2").Long(2 ** 31)          # Long takes 32 bits
    with pytest.raises(TypeError):
        import io
        xl.OpenBookEmbed(str(tmp_path / "text.xls"), io.StringIO("not bytes"))
    xl.CloseBook(False)


def test_clear_error_resets_the_number(tmp_path):
    xl = qorvex.Qorvex()
    xl.CreateBook(str(tmp_path / "clear.xls"), 1)
    with pytest.raises(qorvex.QorvexError):
        xl.Cell("IW1").Str("x")
    assert xl.ErrorNo() == qorvex.errLocate
    xl.ClearError()
    assert xl.ErrorNo() == qorvex.errNoError
    xl.CloseBook(False)
