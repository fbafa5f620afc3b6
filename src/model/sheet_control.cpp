/*
 * Holds the state of each worksheet and the table that owns the sheets, and settles what new and
 * copied sheets are called. A slot of the table may be null until GetSCB or Insert fills it, so
 * lookups have to allow for empty slots. New sheets take a default name, while a copy is filled by
 * CopyFrom before it is named and inserted; both kinds of generated name are tested with
 * CheckSheetName against the sheets already in the table. Inserting or deleting slots shifts the
 * numbers of later sheets, but a CSCB keeps its address for as long as it exists.
 */
#include "model/sheet_control.h"

#include <algorithm>
#include <cstring>

namespace QorvexR {
namespace {

constexpr std::size_t kMaxSheetNameChars = 31;
constexpr char16_t kFullWidthSpace = u'\u3000';
constexpr char16_t kFullWidthZero = u'\uFF10';
constexpr char16_t kFullWidthNine = u'\uFF19';

char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? char16_t(c - 32) : c; }

bool IsFullWidthDigit(char16_t c) { return c >= kFullWidthZero && c <= kFullWidthNine; }

std::u16string Number(long long n) {
  std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}

// Reads a number as the name rules do: leading spaces skipped, digits up to
// the first other character; no digits read as 0.
long long ReadNumber(std::u16string_view s) {
  std::size_t i = 0;
  while (i < s.size() && s[i] == u' ') ++i;
  long long n = 0;
  for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
    n = n * 10 + (s[i] - u'0');
    // Stops long digit runs well before n could overflow; the value is then merely larger than
    // 1000000000.
    if (n > 1000000000LL) break;
  }
  return n;
}

// Cuts s to at most n UTF-16 units without splitting a surrogate pair.
std::u16string CutUnits(std::u16string_view s, std::size_t n) {
  if (s.size() <= n) return std::u16string(s);
  // A high surrogate as the last kept unit would lose its partner, so the cut moves one unit
  // earlier and the result is n - 1 units long.
  if (n > 0 && s[n - 1] >= 0xD800 && s[n - 1] <= 0xDBFF) --n;
  return std::u16string(s.substr(0, n));
}

}  // namespace

// Only a to z are folded: "Sheet1" equals "SHEET1", but accented and full-width letters must match
// exactly.
bool SameSheetName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  return true;
}

// ---- CPageBreak ---------------------------------------------------------------

bool CPageBreak::Add(std::uint16_t at) {
  // The vector is kept sorted, so lower_bound gives both the duplicate test and the place to
  // insert. Has relies on the same order.
  auto it = std::lower_bound(v_.begin(), v_.end(), at);
  if (it != v_.end() && *it == at) return false;
  v_.insert(it, at);
  return true;
}

bool CPageBreak::Remove(std::uint16_t at) {
  auto it = std::lower_bound(v_.begin(), v_.end(), at);
  if (it == v_.end() || *it != at) return false;
  v_.erase(it);
  return true;
}

bool CPageBreak::Has(std::uint16_t at) const { return std::binary_search(v_.begin(), v_.end(), at); }

// ---- CSCB ---------------------------------------------------------------------

CSCB::CSCB() {
  // cellList works on members of this same object through these pointers, so a CSCB must not be
  // copied or moved in memory; CopyFrom transfers contents instead.
  cellList.plMinKey = &lMinKey;
  cellList.plMaxKey = &lMaxKey;
  cellList.pMergeList = &mergeList;
  cellList.pColInfoList = &colInfoList;
  cellList.pRowList = &rowList;
  cellList.pVarName = &varName;
  txoVarBits.SetBitSize(1024);
  SetRec00A1();
}

void CSCB::SetRec00A1() {
  // Stores the low byte first, whatever the host's byte order.
  auto put16 = [this](std::size_t at, std::uint16_t v) {
    setup[at] = std::uint8_t(v);
    setup[at + 1] = std::uint8_t(v >> 8);
  };
  setup.fill(0);
  put16(0, 9);     // paper size A4
  put16(2, 100);   // scale
  put16(4, 1);     // page start
  put16(6, 1);     // fit width
  put16(8, 1);     // fit height
  put16(10, 0);    // options
  put16(12, 0);    // resolution
  put16(14, 0);    // vertical resolution
  const double half = 0.5;
  std::memcpy(&setup[16], &half, 8);  // header margin
  std::memcpy(&setup[24], &half, 8);  // footer margin
  put16(32, 1);    // copies
  // The option bits live in setupFlags as well as in the setup bytes, so both are reset together.
  setupFlags = SetupFlags{};
}

// Length is counted in UTF-16 units, so a surrogate pair uses two of the 31. An empty name gives
// 1, and uniqueness is a separate test made by CheckSheetName.
int CSCB::IsValidSheetName(std::u16string_view name) {
  if (name.size() > kMaxSheetNameChars) return 0;
  for (char16_t c : name) {
    if (c == u'\\' || c == u'/' || c == u':' || c == u'[' || c == u']' || c == u'?' || c == u'*')
      return 0;
  }
  return 1;
}

// A return of -1 can leave this sheet partly overwritten, so the target should be one that can be
// thrown away, as the new sheet in CSCBCtrl::Copy is.
int CSCB::CopyFrom(CSCB& src) {
  if (headList.Copy(src.headList, 0, 0) != 0 || keepList.Copy(src.keepList, 0, 0) != 0 ||
      colInfoList.Copy(src.colInfoList, 1, 0) != 0 || mergeList.Copy(src.mergeList, 0, 0) != 0 ||
      drawList.Copy(src.drawList, 1, 0) != 0 || sortList.Copy(src.sortList, 0, 0) != 0 ||
      tailList.Copy(src.tailList, 0, 0) != 0 || dvList.Copy(src.dvList, 0, 0) != 0 ||
      substream.Copy(src.substream, 0, 0) != 0 || cellList.Copy(src.cellList) != 0)
    return -1;
  // These two are dropped rather than copied: the ROW records in rowOutList are made anew when the
  // copy is closed.
  rowOutList.Release();
  dbCellList.Release();
  rowList = src.rowList;
  try {
    varName = src.varName;
  } catch (...) {
    return -1;
  }
  lastMerge = src.lastMerge;
  window2 = src.window2;
  setup = src.setup;
  setupFlags = src.setupFlags;
  pane = src.pane;
  gcw = src.gcw;
  marginLeft = src.marginLeft;
  marginRight = src.marginRight;
  marginTop = src.marginTop;
  marginBottom = src.marginBottom;
  wsBool = src.wsBool;
  defRowHeight = src.defRowHeight;
  defColWidth = src.defColWidth;
  scl = src.scl;
  lMinKey = src.lMinKey;
  lMaxKey = src.lMaxKey;
  nextX = src.nextX;
  nextY = src.nextY;
  firstCol = src.firstCol;
  lastColPlus1 = src.lastColPlus1;
  otherSize = src.otherSize;
  rowCount = src.rowCount;
  rowBlockCount = src.rowBlockCount;
  showGrid = src.showGrid;
  standardWidth = src.standardWidth;
  sheetState = src.sheetState;
  fitToPage = src.fitToPage;
  rowBreaks = src.rowBreaks;
  colBreaks = src.colBreaks;
  printHeaders = src.printHeaders;
  printGridlines = src.printGridlines;
  hCenter = src.hCenter;
  vCenter = src.vCenter;
  txoVarBits = src.txoVarBits;
  codeName = src.codeName;
  header = src.header;
  footer = src.footer;
  pls = src.pls;
  selection = src.selection;
  refSheetNames = src.refSheetNames;
  refSheet = src.refSheet;
  return 0;
}

// ---- CSCBCtrl -----------------------------------------------------------------

CSCB* CSCBCtrl::Get(std::int32_t no) const {
  if (no < 0 || static_cast<std::size_t>(no) >= sheets_.size()) return nullptr;
  return sheets_[static_cast<std::size_t>(no)].get();
}

// Growing the table leaves the slots between the old end and no null; only slot no gets a sheet.
// GetSCB(3) on an empty table gives four slots, the first three empty.
CSCB* CSCBCtrl::MakeSCB(std::int32_t no) {
  if (no < 0) return nullptr;
  const std::size_t ix = static_cast<std::size_t>(no);
  if (ix >= sheets_.size()) sheets_.resize(ix + 1);
  if (!sheets_[ix]) {
    auto sheet = std::make_unique<CSCB>();
    sheet->sheetName = GetDefaultSheetName();
    sheets_[ix] = std::move(sheet);
  }
  return sheets_[ix].get();
}

int CSCBCtrl::Insert(std::uint32_t index, std::uint32_t count) {
  // An index past the end first pads the table with empty slots, so the new sheets land exactly at
  // index.
  if (index > sheets_.size()) sheets_.resize(index);
  std::vector<std::unique_ptr<CSCB>> made;
  for (std::uint32_t i = 0; i < count; ++i) {
    made.push_back(std::make_unique<CSCB>());
    // Names are given in order; each one must see the ones before it.
    sheets_.insert(sheets_.begin() + index + i, nullptr);
    // The slot opened above is still null here and CheckSheetName skips it, while sheets placed by
    // earlier rounds are already visible to it.
    made.back()->sheetName = GetDefaultSheetName();
    sheets_[index + i] = std::move(made.back());
  }
  return 0;
}

int CSCBCtrl::Delete(std::uint32_t index, std::uint32_t count) {
  if (index >= sheets_.size()) return 0;
  // The end is clamped to the table, so a count that is too large deletes through the last sheet.
  // Pointers to the deleted sheets become invalid.
  const std::size_t end = std::min<std::size_t>(sheets_.size(), std::size_t(index) + count);
  sheets_.erase(sheets_.begin() + index, sheets_.begin() + static_cast<long>(end));
  return 0;
}

int CSCBCtrl::Copy(std::uint32_t source, std::uint32_t insertPos, std::u16string_view name) {
  CSCB* src = Get(static_cast<std::int32_t>(source));
  if (src == nullptr) return 0;
  std::u16string newName = name.empty() ? GetCopySheetName(src->sheetName) : std::u16string(name);
  // Only a name given by the caller needs this test; GetCopySheetName returns one that is already
  // free.
  if (!name.empty() && CheckSheetName(newName)) return 0;
  auto copy = std::make_unique<CSCB>();
  if (copy->CopyFrom(*src) != 0) return 0;
  copy->sheetName = std::move(newName);
  // src must not be looked up by number after the insertion, since a position at or before source
  // moves it up by one.
  if (insertPos > sheets_.size()) insertPos = static_cast<std::uint32_t>(sheets_.size());
  sheets_.insert(sheets_.begin() + insertPos, std::move(copy));
  return 1;
}

int CSCBCtrl::CheckSheetName(std::u16string_view name) const {
  for (const auto& s : sheets_) {
    if (s && !s->sheetName.empty() && SameSheetName(s->sheetName, name)) return 1;
  }
  return 0;
}

std::u16string CSCBCtrl::GetDefaultSheetName() {
  // The counter rises by one per call, however many names are skipped. With the counter at 0 and
  // Sheet1 and Sheet2 taken, it becomes 1 and the result is Sheet3; the next call starts probing
  // at Sheet2.
  ++nDefNameNo;
  for (long long n = nDefNameNo;; ++n) {
    std::u16string name(u"Sheet");
    name.append(Number(n));
    if (!CheckSheetName(name)) return name;
  }
}

// Continues an existing counter instead of adding a second one: "Data (2)" gives base "Data " and
// first 3, so "Data (3)" is tried first. A name without a counter, such as "Data", starts with
// "Data (2)".
std::u16string CSCBCtrl::GetCopySheetName(std::u16string_view source) const {
  std::u16string base(source);
  long long first = 2;
  if (!source.empty() && source.back() == u')') {
    std::size_t i = source.size() - 1;
    bool found = false;
    // Scans back from the closing bracket over digits and spaces, ASCII or full-width. It stops at
    // index 1, so a name that is all counter, such as "(2)", is kept whole and becomes "(2) (2)".
    while (i > 1) {
      --i;
      char16_t c = source[i];
      if (c == u'(') {
        found = true;
        break;
      }
      if (!((c >= u'0' && c <= u'9') || c == u' ' || IsFullWidthDigit(c) || c == kFullWidthSpace)) break;
    }
    if (found) {
      std::u16string inner;
      for (char16_t c : source.substr(i + 1, source.size() - i - 2)) {
        if (IsFullWidthDigit(c)) {
          inner.push_back(char16_t(u'0' + (c - kFullWidthZero)));
        } else if (c == kFullWidthSpace) {
          inner.push_back(u' ');
        } else if (c < 0x80) {
          inner.push_back(c);
        }
      }
      std::u16string packed;
      for (char16_t c : inner)
        if (c != u' ') packed.push_back(c);
      const long long n = ReadNumber(inner);
      // The two readings differ when a space splits the digits: "1 2" reads as 1 but packed as 12.
      // Such brackets are taken as part of the name, not as a counter.
      if (n == ReadNumber(packed)) {
        base = std::u16string(source.substr(0, i));
        first = n + 1;
      }
    }
  }
  if (base.empty() || (base.back() != u' ' && base.back() != kFullWidthSpace)) base.push_back(u' ');
  for (long long k = first;; ++k) {
    std::u16string suffix(1, u'(');
    suffix.append(Number(k));
    suffix.push_back(u')');
    std::u16string candidate;
    if (base.size() + suffix.size() <= kMaxSheetNameChars) {
      candidate = base;
    } else {
      // Leaves room for the separating space and the suffix. A base cut for "(2)" keeps at most 27
      // units, then comes one space and three units of suffix, 31 in all. The cut is redone for
      // each k because the suffix grows with its digits.
      candidate = CutUnits(base, kMaxSheetNameChars - suffix.size() - 1);
      candidate.push_back(u' ');
    }
    candidate.append(suffix);
    if (!CheckSheetName(candidate)) return candidate;
  }
}

}  // namespace QorvexR
