// The public class: the sheets of the current book, the cell cursor, and the
// value setters.
#include <qorvex/qorvex.h>

#include <cmath>

#include "api/state.h"
#include "engine/cell_write.h"
#include "engine/fcb.h"
#include "engine/session.h"
#include "engine/sheets.h"
#include "platform/codepage.h"

namespace QorvexR {
namespace {

// Converts between calendar times and day serials, selects, names and finds sheets, moves the cell
// cursor and writes values at it. Public methods run inside the state's Guard, and the sheet and
// value methods stop early when IsValid refuses. Cell and Pos only record the cursor, as a text
// or, while m_posValid is set, as numbers. The setters then have WalkCells make one engine write
// per cell, with a second callback for template variables, so the cursor must be set first. The
// sheet name limit counts UTF-16 units.
constexpr std::size_t kMaxSheetNameUnits = 31;

std::u16string U16(std::string_view s) { return platform::Utf8ToUtf16(s); }

// Cursor texts pass through the system code page.
std::string ThroughCodePage(std::string_view s) { return platform::AnsiToUtf8(platform::Utf8ToAnsi(s)); }

// The cursor text of a position Pos does not keep as numbers; kept out of
// line so that the common case of Pos stays a few stores.
[[gnu::noinline]] void PosText(std::string& cursor, CExcelCtrl& ctrl, std::int32_t sx, std::int32_t sy,
                               std::int32_t ex, std::int32_t ey) {
  // SetPos returns a reference to the control's own buffer, so the text is copied into the cursor
  // before another call can overwrite it.
  cursor = ctrl.SetPos(sx, sy, ex, ey);
}

}  // namespace

// ---- DateTime ----------------------------------------------------------------

namespace {
constexpr std::int64_t kMsPerDay = 86400000;
// 30 December 1899 as days since 1 January 1970.
constexpr std::int64_t kSerialEpoch = -25569;
}  // namespace

// The month must be 1 to 12. A day past the end of its month rolls over in the conversion to
// sys_days, so 31 April comes out as 1 May.
std::chrono::sys_time<std::chrono::milliseconds> DateTime::ToSysTime() const {
  using namespace std::chrono;
  const sys_days d = year_month_day{std::chrono::year{year}, std::chrono::month{static_cast<unsigned>(month)},
                                    std::chrono::day{static_cast<unsigned>(day)}};
  // The time parts are plain additions and carry into the date: hour 25 means one o'clock on the
  // next day.
  return sys_time<milliseconds>(d) + hours{hour} + minutes{minute} + seconds{second} + milliseconds{millisecond};
}

DateTime DateTime::FromSysTime(std::chrono::sys_time<std::chrono::milliseconds> t) {
  using namespace std::chrono;
  // Rounding down, not toward zero, keeps the rest within 0 to 86399999 before 1970 too. One
  // millisecond before the epoch gives day -1 and a rest of 86399999, which is 31 December 1969,
  // 23:59:59.999.
  const sys_days d = floor<days>(t);
  const year_month_day ymd{d};
  std::int64_t ms = (t - sys_time<milliseconds>(d)).count();
  DateTime r;
  r.year = static_cast<int>(ymd.year());
  r.month = static_cast<std::int32_t>(static_cast<unsigned>(ymd.month()));
  r.day = static_cast<std::int32_t>(static_cast<unsigned>(ymd.day()));
  r.hour = static_cast<std::int32_t>(ms / 3600000);
  ms %= 3600000;
  r.minute = static_cast<std::int32_t>(ms / 60000);
  ms %= 60000;
  r.second = static_cast<std::int32_t>(ms / 1000);
  r.millisecond = static_cast<std::int32_t>(ms % 1000);
  return r;
}

double DateTime::ToSerial() const {
  const auto t = ToSysTime().time_since_epoch().count();
  // The epoch is negative, so subtracting it adds 25569: noon on 1 January 1970 is 0.5 + 25569 =
  // 25569.5, and serial 0 is 30 December 1899.
  return static_cast<double>(t) / static_cast<double>(kMsPerDay) - static_cast<double>(kSerialEpoch);
}

DateTime DateTime::FromSerial(double serial) {
  // NaN and the infinities have no date and give a default DateTime; converting them to an integer
  // below would be undefined.
  if (!std::isfinite(serial)) return DateTime{};
  // Rounding to whole milliseconds absorbs the small error of a binary day fraction, which
  // truncation could turn into a time one millisecond early. Serial 25569.5 gives 43200000, noon
  // on 1 January 1970.
  const double ms = std::round((serial + static_cast<double>(kSerialEpoch)) * static_cast<double>(kMsPerDay));
  return FromSysTime(std::chrono::sys_time<std::chrono::milliseconds>(
      std::chrono::milliseconds(static_cast<std::int64_t>(ms))));
}

// ---- Sheets ------------------------------------------------------------------

void Qorvex::SheetNo(std::int32_t sheetno) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    // A number outside the book leaves the current sheet as it was.
    if (sheetno < 0 || sheetno >= XP_GetSheetCount(m_->Book())) {
      m_->SetError(errParam);
      return;
    }
    // The number is kept in the book info and also passed to the engine's own selection; changing
    // just one would leave the two apart.
    m_->m_pBookInfo->nSheetNo = sheetno;
    XP_SelSheetNo(m_->Book(), sheetno);
    m_->SetError(errNoError);
  });
}

std::string Qorvex::SheetName() const {
  return m_->Guard(std::string{}, [&]() -> std::string {
    if (!m_->IsValid()) return {};
    std::u16string name;
    // A failed read gives an empty string and, unlike SheetName2, sets no error here.
    if (XP_GetSheetNameW(m_->Book(), m_->Sheet(), name) != 0) return {};
    return platform::Utf16ToUtf8(name);
  });
}

void Qorvex::SheetName(std::string_view name) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    const std::u16string n = platform::AnsiToUtf16(platform::Utf8ToAnsi(name));
    // The length is taken after the trip through the system code page, because that is the text
    // the engine receives.
    if (n.empty() || n.size() > kMaxSheetNameUnits) {
      m_->SetError(errParam);
      return;
    }
    m_->SetError(XP_SheetName(m_->Book(), m_->Sheet(), n));
  });
}

std::int32_t Qorvex::SheetCount() const {
  return m_->Guard(-1, [&]() -> std::int32_t {
    if (!m_->IsValid()) return -1;
    return XP_GetSheetCount(m_->Book());
  });
}

std::int32_t Qorvex::ActiveSheet() const {
  return m_->Guard(-1, [&]() -> std::int32_t {
    if (!m_->IsValid()) return -1;
    return XP_GetActiveSheet(m_->Book());
  });
}

void Qorvex::ActiveSheet(std::int32_t sheetno) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    // The active sheet is separate from the sheet chosen by SheetNo: nSheetNo stays as it is. The
    // range check is left to the engine, whose result becomes the error.
    m_->SetError(XP_SetActiveSheet(m_->Book(), sheetno));
  });
}

std::string Qorvex::SheetName2(std::int32_t sheetno) {
  return m_->Guard(std::string{}, [&]() -> std::string {
    if (!m_->IsValid()) return {};
    std::u16string name;
    // Reads a sheet by number without making it current. A negative number is refused before the
    // engine is asked.
    if (sheetno < 0 || XP_GetSheetNameW(m_->Book(), sheetno, name) != 0) {
      m_->SetError(errParam);
      return {};
    }
    m_->SetError(errNoError);
    return platform::Utf16ToUtf8(name);
  });
}

std::int32_t Qorvex::SheetNo2(std::string_view sheetname) {
  return m_->Guard(-1, [&]() -> std::int32_t {
    if (!m_->IsValid()) return -1;
    // An empty name returns -1 without touching the recorded error, while a name that is too long
    // or not found also sets errParam.
    if (sheetname.empty()) return -1;
    const std::u16string wanted = U16(sheetname);
    if (wanted.size() > kMaxSheetNameUnits) {
      m_->SetError(errParam);
      return -1;
    }
    const std::int32_t count = XP_GetSheetCount(m_->Book());
    for (std::int32_t i = 0; i < count; ++i) {
      std::u16string name;
      // The first sheet that SameSheetName accepts wins; a sheet whose name cannot be read is
      // passed over.
      if (XP_GetSheetNameW(m_->Book(), i, name) == 0 && SameSheetName(name, wanted)) {
        m_->SetError(errNoError);
        return i;
      }
    }
    m_->SetError(errParam);
    return -1;
  });
}

// ---- Cursor ------------------------------------------------------------------

Qorvex& Qorvex::Cell(std::string_view cell) { return Cell(cell, 0, 0); }

Qorvex& Qorvex::Cell(std::string_view cell, std::int32_t cx, std::int32_t cy) {
  return m_->Guard(*this, [&]() -> Qorvex& {
    if (!m_->IsValid()) return *this;
    if (cell.empty()) {
      m_->SetError(errParam);
      return *this;
    }
    // The text is stored here, not parsed, so a wrong cell shows up only when the cursor is used.
    // Cell("B3", 2, 1) stores "B3_[2:1]", which StrToPos later reads as D4.
    m_->m_strCell = ThroughCodePage(m_->m_pExcelCtrl->SetCell(cell, cx, cy));
    // Without this, GetCurrentPos would go on answering with the numbers of an earlier Pos.
    m_->m_posValid = false;
    return *this;
  });
}

Qorvex& Qorvex::CellOff(std::string_view cell, std::int32_t cx, std::int32_t cy) { return Cell(cell, cx, cy); }

// An ex of -1 means that there is no second corner.
Qorvex& Qorvex::Pos(std::int32_t sx, std::int32_t sy) { return Pos(sx, sy, -1, -1); }

Qorvex& Qorvex::Pos(std::int32_t sx, std::int32_t sy, std::int32_t ex, std::int32_t ey) {
  return m_->Guard(*this, [&]() -> Qorvex& {
    // The result is not used: moving the cursor needs only the control object tested next.
    m_->IsValid();
    if (!m_->m_pExcelCtrl) return *this;
    // Positions inside the sheet read back exactly as given, so the cursor
    // keeps them without the text; others go through the text SetPos builds.
    auto inSheet = [](std::int32_t x, std::int32_t y) { return x >= 0 && x <= 255 && y >= 0 && y <= 65535; };
    // While this flag is set, m_strCell still holds an older text, so readers must test the flag
    // first.
    m_->m_posValid = inSheet(sx, sy) && (ex == -1 || inSheet(ex, ey));
    if (m_->m_posValid) {
      // Without a second corner ey is dropped, so Pos(1, 2, -1, 9) and Pos(1, 2) both keep {1, 2,
      // -1, -1}, the cell B3.
      m_->m_posElement.pos = {sx, sy, ex, ex == -1 ? -1 : ey};
    } else {
      PosText(m_->m_strCell, *m_->m_pExcelCtrl, sx, sy, ex, ey);
    }
    return *this;
  });
}

Qorvex& Qorvex::PosOff(std::int32_t sx, std::int32_t sy, std::int32_t ex, std::int32_t ey) {
  return m_->Guard(*this, [&]() -> Qorvex& {
    // The coordinates go to Pos as they stand; nothing is added to the old position.
    return Pos(sx, sy, ex, ey);
  });
}

Size Qorvex::GetCellPos(std::string_view cell) const {
  return m_->Guard(Size{}, [&]() -> Size {
    if (!m_->m_pExcelCtrl) return {-1, -1};
    // Sheet -1 turns off the lookup of defined names, so no book is needed. Names and variables
    // give {-1, -1}, and "B3_[2:1]" gives {3, 3}.
    const CursorElement e = CExcelCtrl::StrToPos(0, -1, ThroughCodePage(cell), false, m_->KeyWord());
    return {e.pos.left, e.pos.top};
  });
}

void Qorvex::GetCurrentPos(std::int32_t& px, std::int32_t& py) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    if (m_->m_posValid) {
      px = m_->m_posElement.pos.left;
      py = m_->m_posElement.pos.top;
      return;
    }
    // Here 0 means that no position was found, and px and py keep their old values. Only a
    // variable sets an error then; an unknown defined name does not.
    if (CExcelCtrl::GetCurrentPos(m_->Book(), m_->Sheet(), &px, &py, m_->m_strCell, m_->KeyWord()) == 0 &&
        m_->FirstElement().isVariable) {
      m_->SetError(errVarPoint);
    }
  });
}

namespace {

Size UsedArea(std::uint32_t book, std::int32_t pt, int bDataOnly) {
  std::int32_t x = 0, y = 0;
  if (pt == ptEndPoint) {
    // A failed call gives {0, 0}, while the callers return {-1, -1} when there is no valid book.
    if (XP_GetLastPos(book, &x, &y, bDataOnly) != 0) return {0, 0};
  } else {
    if (XP_GetLastPos(book, nullptr, &y, bDataOnly) != 0 || XP_GetLastX(book, &x, bDataOnly) != 0) return {0, 0};
  }
  return {x, y};
}

}  // namespace

Size Qorvex::MaxData(std::int32_t pt) {
  return m_->Guard(Size{}, [&]() -> Size {
    if (!m_->IsValid()) return {-1, -1};
    return UsedArea(m_->Book(), pt, 1);
  });
}

Size Qorvex::MaxArea(std::int32_t pt) {
  return m_->Guard(Size{}, [&]() -> Size {
    if (!m_->IsValid()) return {-1, -1};
    return UsedArea(m_->Book(), pt, 0);
  });
}

// ---- Value setters -----------------------------------------------------------

void Qorvex::Str(std::string_view value) { Str2(value, 15); }

void Qorvex::Str2(std::string_view value, std::int32_t attr) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    // The converted text goes into the room kept in the state, which only grows.
    std::u16string& room = m_->m_text;
    // One unit per byte is always enough: ASCII takes one unit for one byte, and a four-byte
    // character takes two. The view made below points into this room, so the room must not be
    // resized until the walk is over.
    if (room.size() < value.size()) room.resize(value.size());
    const std::u16string_view text(room.data(), platform::Utf8ToUtf16(value, room.data()));
    const std::uint32_t book = m_->Book();
    const std::int32_t sheet = m_->Sheet();
    // A variable gets the text in its cells and in the text boxes that show
    // it; either counts as written.
    m_->SetError(m_->WalkCells(
        [&](std::int32_t x, std::int32_t y) { return XP_WriteStr2W(book, sheet, x, y, text, attr); },
        [&](const CursorElement& e) {
          const std::u16string name = VariableName(e);
          // For a variable, StrToPos puts the shift of the "_[x:y]" suffix in pos, not a cell.
          const std::int32_t cells = XP_WriteStr2hW(book, sheet, name, e.pos.left, e.pos.top, text, attr);
          // Both writes run. If the text boxes took the text the result is 0, so a variable found
          // only in a text box is no error; otherwise the result of the cells counts.
          return XP_HensuToStrW(book, sheet, name, text) == 0 ? 0 : cells;
        }));
  });
}

void Qorvex::Long(std::int32_t value) { Long2(value, 15); }

void Qorvex::Long2(std::int32_t value, std::int32_t attr) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    const std::uint32_t book = m_->Book();
    const std::int32_t sheet = m_->Sheet();
    m_->SetError(m_->WalkCells(
        [&](std::int32_t x, std::int32_t y) { return XP_WriteInt2(book, sheet, x, y, value, attr); },
        [&](const CursorElement& e) {
          return XP_WriteInt2hW(book, sheet, VariableName(e), e.pos.left, e.pos.top, value, attr);
        }));
  });
}

void Qorvex::Double(double value) { Double2(value, 15); }

void Qorvex::Double2(double value, std::int32_t attr) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    const std::uint32_t book = m_->Book();
    const std::int32_t sheet = m_->Sheet();
    m_->SetError(
        m_->WalkCells([&](std::int32_t x, std::int32_t y) { return XP_WriteDouble2(book, sheet, x, y, value, attr); },
                      [&](const CursorElement& e) {
                        return XP_WriteDouble2hW(book, sheet, VariableName(e), e.pos.left, e.pos.top, value, attr);
                      }));
  });
}

void Qorvex::Value(const Variant& value) {
  m_->Guard([&] {
    // Only this entry looks for a leading '='. The same text given to Value2 goes to Str2 like any
    // other.
    if (const auto* text = std::get_if<std::string>(&value); text && !text->empty() && text->front() == '=') {
      Func(*text);
      return;
    }
    Value2(value, 15);
  });
}

void Qorvex::Value2(const Variant& value, std::int32_t attr) {
  // The setters called below enter Guard again, so Guard has to allow nesting.
  m_->Guard([&] {
    // A value of none of these three types writes nothing and leaves the recorded error alone.
    if (std::holds_alternative<std::int32_t>(value)) {
      Long2(std::get<std::int32_t>(value), attr);
    } else if (std::holds_alternative<double>(value)) {
      Double2(std::get<double>(value), attr);
    } else if (std::holds_alternative<std::string>(value)) {
      Str2(std::get<std::string>(value), attr);
    }
  });
}

}  // namespace QorvexR
