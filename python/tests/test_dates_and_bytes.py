"""Dates in and out; templates and metafiles from bytes."""
import datetime
import io

import pytest
import xlrd

import qorvex


@pytest.mark.parametrize("value", [
    datetime.datetime(2024, 2, 29, 13, 45, 30, 250000),
    datetime.datetime(1900, 3, 1),
    datetime.datetime(2099, 12, 31, 23, 59, 59, 999000),
])
def test_datetime_round_trip(tmp_path, value):
    path = tmp_path / "dates.xls"
    xl = qorvex.Qorvex()
    xl.CreateBook(str(path), 1)
    xl.Cell("A1").Value(value)
    xl.Format("yyyy/mm/dd hh:mm:ss")
    xl.Cell("A2").Value(value.date())
    xl.Cell("A3").Value(qorvex.DateTime.from_datetime(value))
    serial = xl.Cell("A1").Value()
    assert isinstance(serial, float)
    assert qorvex.from_serial(serial) == value
    assert qorvex.from_serial_date(xl.Cell("A2").Value()) == value.date()
    assert xl.Cell("A3").Value() == serial == qorvex.to_serial(value)
    xl.CloseBook(True)
    book = xlrd.open_workbook(str(path))
    cell = book.sheet_by_index(0).cell_value(0, 0)
    assert abs(xlrd.xldate_as_datetime(cell, book.datemode) - value) < datetime.timedelta(milliseconds=1)


def test_date_time_fields_and_system_time():
    d = qorvex.DateTime(2024, 5, 31, 8, 30, 0, 125)
    assert d.to_datetime() == datetime.datetime(2024, 5, 31, 8, 30, 0, 125000)
    assert qorvex.DateTime.FromSerial(d.ToSerial()) == d
    utc = d.ToSysTime()
    assert utc == datetime.datetime(2024, 5, 31, 8, 30, 0, 125000, tzinfo=datetime.timezone.utc)
    assert qorvex.DateTime.FromSysTime(utc) == d
    tokyo = utc.astimezone(datetime.timezone(datetime.timedelta(hours=9)))
    assert qorvex.DateTime.FromSysTime(tokyo) == d


def test_template_from_bytes_and_from_a_file_object(data, tmp_path):
    template = (data / "lo97_template.xls").read_bytes()
    for n, source in enumerate([template, bytearray(template), io.BytesIO(template)]):
        out = tmp_path / f"embed{n}.xls"
        with qorvex.Qorvex() as xl:
            xl.OpenBookEmbed(str(out), source)
            xl.Cell("**Name").Str(f"customer {n}")
        assert xlrd.open_workbook(str(out)).sheet_by_name("Invoice").cell_value(2, 1) == f"customer {n}"
    xl = qorvex.Qorvex()
    with pytest.raises(qorvex.QorvexError) as caught:
        xl.OpenBookEmbed(str(tmp_path / "none.xls"), None)
    assert caught.value.number == qorvex.errEmbedFile
    assert not (tmp_path / "none.xls").exists()


def test_metafile_and_image_surface():
    img = qorvex.Image(2, 2, [0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF])
    mf = qorvex.Metafile.FromImage(img)
    assert mf and qorvex.Metafile.FromBytes(mf.Bytes()).Bytes() == mf.Bytes()
    assert not qorvex.Metafile.FromBytes(b"not a metafile")
    assert mf.Bounds().width >= 1
    surface = qorvex.ImageSurface(4, 4, 0xFFFFFFFF)
    xl = qorvex.Qorvex()
    xl.DrawMetafile(surface, mf, qorvex.Rect(0, 0, 4, 4), qorvex.Point(0, 0), qorvex.Rect(0, 0, 4, 4))
    pixels = surface.image().pixels
    assert pixels[0] == 0xFFFF0000 and len(pixels) == 16


class Surface(qorvex.Graphics):
    """A drawing surface written in Python, recording what it is asked to draw."""

    def __init__(self, on_draw=None):
        super().__init__()
        self.origin, self.clip, self.drawn, self.on_draw = qorvex.Point(), qorvex.Rect(0, 0, 8, 8), [], on_draw

    def ViewportOrigin(self, origin=None):
        if origin is None:
            return self.origin
        self.origin = origin

    def Clip(self, clip=None):
        if clip is None:
            return self.clip
        self.clip = clip

    def DrawImage(self, dest, img):
        self.drawn.append((dest, img.width, img.height))
        if self.on_draw:
            self.on_draw()


def test_python_graphics_and_a_call_back_into_the_component():
    import threading
    mf = qorvex.Metafile.FromImage(qorvex.Image(1, 1, [0xFF000000]))
    xl = qorvex.Qorvex()
    surface = Surface()
    xl.DrawMetafile(surface, mf, qorvex.Rect(0, 0, 4, 4), qorvex.Point(1, 1), qorvex.Rect(0, 0, 8, 8))
    assert len(surface.drawn) == 1 and surface.origin == qorvex.Point(0, 0)   # origin restored
    outcome = []

    def draw_calling_back():
        try:
            xl.DrawMetafile(Surface(on_draw=lambda: xl.SheetCount()), mf, qorvex.Rect(0, 0, 4, 4),
                            qorvex.Point(0, 0), qorvex.Rect(0, 0, 8, 8))
            outcome.append(None)
        except Exception as error:
            outcome.append(error)

    worker = threading.Thread(target=draw_calling_back, daemon=True)
    worker.start()
    worker.join(10)
    assert not worker.is_alive(), "a call back into the component waited for itself"
    assert isinstance(outcome[0], (RuntimeError, qorvex.QorvexError))


def test_header_footer_runs_need_no_book():
    xl = qorvex.Qorvex()
    count, runs, size = xl.FormatHeaderFooter('&L&"Arial,Bold"&12Left&CPage &P of &N', 199, 1, 2, 5, "Sheet")
    assert count == len(runs) == 1 and runs[0].strText == "Page 2 of 5" and size == 2 * (len("Page 2 of 5") + 1)
    count, runs, _ = xl.FormatHeaderFooter('&L&"Arial,Bold"&12Left', 199, 0, 1, 1, "")
    assert runs[0].strText == "Left" and runs[0].strFontName == "Arial" and runs[0].dblFontPoint == 12
    assert runs[0].nFontStyle & qorvex.xsBold
