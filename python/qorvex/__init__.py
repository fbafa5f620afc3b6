"""Writer and reader of BIFF5 / BIFF8 .xls workbooks.

    import qorvex
    with qorvex.Qorvex() as xl:
        xl.CreateBook("out.xls", 1, qorvex.ver2003)
        xl.Cell("B3").Str("Total")
        xl.Pos(2, 2).Double(12.5)
    # the book is written when the block ends (discarded after an exception)

The members of ``Qorvex`` keep the names of the C++ class. Output
parameters are returned (several as a tuple in their order); a member that
fails raises ``QorvexError`` with the error number and its message.
"""

import datetime as _datetime
import enum as _enum


class QorvexError(Exception):
    """A failed member call: ``number`` is the error number (ErrorNo()),
    ``message`` its text (ErrorMessage())."""

    def __init__(self, number, message):
        super().__init__(number, message)
        self.number = number
        self.message = message

    def __str__(self):
        return f"error {self.number}: {self.message}"


from ._qorvex import (  # noqa: E402  (QorvexError must exist first: the module raises it)
    CellAttr, Color, DateTime, DevMode, DevModeHandle, DeviceContext, FontDescription, FontHandle,
    Graphics, Image, ImageSurface, Metafile, PaperInfo, Point, Qorvex, Rect, ShapeData, ShapeGrp,
    ShapePos, Size, TextBox, TextData, TextInfo, WindowHandle, _enumerations,
)


def _make_enumerations():
    made = {}
    for name, values in _enumerations().items():
        cls = _enum.IntEnum(name, values)
        made[name] = cls
        for member_name, _ in values:
            made[member_name] = cls[member_name]
    return made


globals().update(_make_enumerations())
del _make_enumerations


def to_serial(value):
    """The serial day number of a datetime.date or datetime.datetime."""
    return DateTime.from_datetime(value).ToSerial()


def from_serial(serial):
    """The naive datetime.datetime of a serial day number."""
    return DateTime.FromSerial(serial).to_datetime()


def from_serial_date(serial):
    """The datetime.date of a serial day number (its time of day dropped)."""
    return from_serial(serial).date()


__all__ = [name for name in globals() if not name.startswith("_")]
