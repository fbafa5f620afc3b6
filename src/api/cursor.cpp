// The cell cursor: building and parsing cursor texts.
//
//   B3            one cell (column letters, 1-based row)
//   B3:D7         a range
//   B3_[2:1]      shifted by 2 columns and 1 row (applies to every element
//                 before the suffix as well)
//   A1,B3:C4      a list of elements
//   **Total       a template variable (text beginning with the keyword)
//   Sales         a defined name: any element that is not a cell
#include "api/book_info.h"

#include <charconv>
#include <cstdlib>
#include <string>

#include "engine/cell_write.h"
#include "platform/codepage.h"
#include "template/variables.h"

namespace QorvexR {
namespace {

// Builds cursor texts and turns them back into cell positions. SetCell and SetPos write into the
// control's szCell, while StrToPos reads one element and leaves the rest of a list in next for a
// further call. It tries a template variable first, then a cell or range, then a defined name
// looked up in the book. VariableCell turns a variable's shift into a real cell, and GetCurrentPos
// combines both steps for the first element. Texts count from 1 and positions from 0.
constexpr std::int32_t kMaxColumn1 = 256;   // IV, 1-based
constexpr std::int32_t kMaxRow1 = 65536;

void AppendColumn(std::string& out, std::int32_t c) {
  if (c < 0) c = 0;
  while (c >= 26) {
    // Two letters at most for the columns of a sheet (A..IV).
    const std::int32_t hi = c / 26 - 1;
    // Reached only by columns beyond the sheet, which SetPos may be given: 702 has hi = 26,
    // written as "AA", and the rest 0 adds "A" for "AAA". Within the sheet, 255 gives hi = 8 and
    // rest 21, "IV".
    if (hi >= 26) {
      AppendColumn(out, hi);
    } else {
      out.push_back(static_cast<char>('A' + hi));
    }
    c %= 26;
  }
  out.push_back(static_cast<char>('A' + c));
}

// Reads a decimal number as the C library does (sign, digits; anything else
// ends it; no digits read as 0), without overflowing.
std::int32_t ReadInt(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  long long v = 0;
  for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
    v = v * 10 + (s[i] - '0');
    // Capping after each digit keeps the next multiplication in range, so 99999999999 reads as
    // 2147483647.
    if (v > 0x7FFFFFFFLL) v = 0x7FFFFFFFLL;
  }
  return static_cast<std::int32_t>(neg ? -v : v);
}

// The element ends at its first comma or, without one, at "_[".
void SplitElement(std::string_view text, std::string_view& element, CursorElement& e) {
  const std::size_t comma = text.find(',');
  if (comma != std::string_view::npos) {
    element = text.substr(0, comma);
    e.hasNext = true;
    e.next = text.substr(comma + 1);
  } else {
    // With no "_[" in the text, find returns npos and substr takes the whole text.
    element = text.substr(0, text.find("_["));
  }
}

}  // namespace

const std::string& CExcelCtrl::SetCell(std::string_view cell, std::int32_t cx, std::int32_t cy) {
  szCell.assign(cell);
  // A zero shift adds no suffix. The returned reference is to szCell, which the next SetCell or
  // SetPos overwrites.
  if (cx != 0 || cy != 0) {
    szCell += "_[";
    szCell += std::to_string(cx);
    szCell += ':';
    szCell += std::to_string(cy);
    szCell += ']';
  }
  return szCell;
}

const std::string& CExcelCtrl::SetPos(std::int32_t sx, std::int32_t sy, std::int32_t ex, std::int32_t ey) {
  szCell.clear();
  char digits[24];
  AppendColumn(szCell, sx);
  // The row is widened before 1 is added, so the largest 32-bit row cannot overflow. SetPos(1, 2,
  // 3, 6) gives "B3:D7".
  szCell.append(digits, std::to_chars(digits, digits + sizeof digits, static_cast<long long>(sy) + 1).ptr);
  if (ex != -1) {
    szCell += ':';
    AppendColumn(szCell, ex);
    szCell.append(digits, std::to_chars(digits, digits + sizeof digits, static_cast<long long>(ey) + 1).ptr);
  }
  return szCell;
}

void CExcelCtrl::StrToOff(std::string_view cell, std::int32_t* x, std::int32_t* y) {
  std::int32_t ox = 0, oy = 0;
  // The whole remaining text is searched, not just the first element; this is how a suffix at the
  // end of a list shifts the elements before it.
  const std::size_t at = cell.find("_[");
  if (at != std::string_view::npos) {
    const std::string_view rest = cell.substr(at + 2);
    const std::size_t colon = rest.find(':');
    if (colon != std::string_view::npos) {
      ox = ReadInt(rest.substr(0, colon));
      if (rest.find(']', colon) != std::string_view::npos) oy = ReadInt(rest.substr(colon + 1));
    }
  }
  if (x) *x = ox;
  if (y) *y = oy;
}

CursorElement CExcelCtrl::StrToPos(std::uint32_t dwID, std::int32_t nSheetNo, std::string_view cell,
                                   bool wantVariable, std::string_view keyword) {
  CursorElement e;
  std::int32_t ox = 0, oy = 0;
  StrToOff(cell, &ox, &oy);

  // An empty keyword turns variables off; otherwise every text would begin with it.
  if (!keyword.empty() && cell.substr(0, keyword.size()) == keyword) {
    e.isVariable = true;
    if (!wantVariable) {
      e.pos = {-1, -1, -1, -1};
      return e;
    }
    std::string_view element;
    SplitElement(cell, element, e);
    e.variable.assign(element);
    // For a variable, pos carries only the shift until VariableCell replaces it with a cell.
    e.pos = {ox, oy, -1, -1};
    return e;
  }

  // Scan for a cell or a range.
  std::int32_t col[2] = {0, 0}, row[2] = {0, 0};
  int part = 0;
  bool isCell = true, anyRead = false;
  std::size_t i = 0, chars = 0;
  bool ended = false;
  for (; i < cell.size() && !ended; ++i) {
    const unsigned char c = static_cast<unsigned char>(cell[i]);
    const char up = static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (c >= 0x80) {
      isCell = false;
    } else if (up >= 'A' && up <= 'Z') {
      anyRead = true;
      // Adding letters stops once the limit is passed, so a long name cannot overflow the number,
      // and the value stays too large to count as a cell.
      if (col[part] <= kMaxColumn1) col[part] = col[part] * 26 + (up - 'A' + 1);
      if (part == 0 && col[0] > kMaxColumn1) isCell = false;
    } else if (c >= '0' && c <= '9') {
      anyRead = true;
      if (row[part] <= kMaxRow1) row[part] = row[part] * 10 + (c - '0');
      if (part == 0 && row[0] > kMaxRow1) isCell = false;
    } else if (c == ':') {
      part = 1;
      col[1] = row[1] = 0;
    } else if (c == ',') {
      e.hasNext = true;
      e.next = cell.substr(i + 1);
      ended = true;
      continue;
    } else if (c == '_') {
      if (i + 1 < cell.size() && cell[i + 1] == '[') {
        ended = true;
        continue;
      }
      isCell = false;
    } else if (c == '\\') {
      isCell = false;
    }
    // Characters without a branch of their own, such as '$', are only counted, so "$B$3" reads as
    // B3.
    ++chars;
  }
  // Two letters such as "AB" are within the column limit and would pass as a column without a row;
  // this makes them a name. Three letters already exceed the limit, since AAA is column 703.
  if (chars == 2 && !(cell.size() > 1 && cell[1] >= '0' && cell[1] <= '9')) isCell = false;
  if (col[1] > kMaxColumn1 || row[1] > kMaxRow1) isCell = false;

  if (isCell && anyRead) {
    // "B3_[2:1]" gives left 2 - 1 + 2 = 3 and top 3 - 1 + 1 = 3, the cell D4.
    e.pos.left = col[0] - 1 + ox;
    e.pos.top = row[0] - 1 + oy;
    if (part == 1) {
      e.pos.right = col[1] - 1 + ox;
      e.pos.bottom = row[1] - 1 + oy;
    }
    return e;
  }

  // A defined name.
  e.hasNext = false;
  // The scan may have set the rest of the list already; SplitElement finds it afresh.
  e.next = {};
  std::string_view name;
  SplitElement(cell, name, e);
  CellRect r;
  if (nSheetNo == -1 || XP_GetCellName(dwID, nSheetNo, platform::Utf8ToAnsi(name), &r) != 0) {
    // The rest of the list stays set, so a caller can go on past an unknown name.
    e.pos.left = e.pos.top = -1;
    return e;
  }
  if (r.right == -1) r.right = r.left;
  if (r.bottom == -1) r.bottom = r.top;
  e.pos = {r.left + ox, r.top + oy, r.right + ox, r.bottom + oy};
  return e;
}

std::u16string VariableName(const CursorElement& e) { return platform::Utf8ToUtf16(e.variable); }

int VariableCell(std::uint32_t dwID, std::int32_t nSheetNo, CursorElement& e) {
  VarPoint at;
  if (int rc = XP_GetHensuPosW(dwID, nSheetNo, VariableName(e), &at); rc != 0) return rc;
  // The shift in pos is replaced by the cell, so calling this twice on one element would take the
  // cell for a shift.
  e.pos = {ShiftedPos(at.x, e.pos.left), ShiftedPos(at.y, e.pos.top), -1, -1};
  return 0;
}

int CExcelCtrl::GetCurrentPos(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t* px, std::int32_t* py,
                              std::string_view cell, std::string_view keyword) {
  CursorElement e = StrToPos(dwID, nSheetNo, cell, true, keyword);
  // The result runs opposite to the engine's: 1 is found, 0 is not, and px and py are written only
  // when found.
  if (e.isVariable && VariableCell(dwID, nSheetNo, e) != 0) return 0;
  if (e.pos.left == -1 && e.pos.top == -1) return 0;
  if (px) *px = e.pos.left;
  if (py) *py = e.pos.top;
  return 1;
}

}  // namespace QorvexR
