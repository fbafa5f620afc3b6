// Cell value reading (layouts in cell_read.h).
#include "read/cell_read.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "biff/biff_string.h"
#include "biff/record_ids.h"
#include "biff/sst.h"
#include "engine/fcb.h"
#include "model/cell_records.h"
#include "platform/codepage.h"
#include "storage/book_fcb.h"
#include "read/record_reader.h"
#include "read/sheet_scan.h"

namespace QorvexR {
namespace {

constexpr std::int32_t kErrFileHandle = -2;
constexpr std::int32_t kErrNotOpen = -3;
constexpr std::int32_t kErrAction = -6;
constexpr std::int32_t kErrDataCat = -7;
constexpr std::int32_t kErrParam = -34;
constexpr std::int32_t kErrMemory = -40;

constexpr int kColumns = 256;
constexpr int kRowsPerBlock = 32;
// ROW records read from a DBCELL's first one (a block holds 32).
constexpr int kMaxBlockRows = 33;

// ---- record kinds --------------------------------------------------------------

enum class Kind {
  kOther, kBlank, kNumber, kLabel, kBoolErr, kFormula, kString, kEof, kRk, kMulRk, kMulBlank,
  kRString, kDbCell, kLabelSst,
};

// Records of the BIFF2 to BIFF8 cell families are told apart by the low byte
// of their id; ids with a high byte above 4 (chart records 0x10xx among them)
// and DV (0x01BE) are other records.
constexpr std::array<Kind, 256> kKindByLowByte = [] {
  std::array<Kind, 256> t{};
  t.fill(Kind::kOther);
  t[0x01] = Kind::kBlank;
  t[0x03] = Kind::kNumber;
  t[0x04] = Kind::kLabel;
  t[0x05] = Kind::kBoolErr;
  t[0x06] = Kind::kFormula;
  t[0x07] = Kind::kString;
  t[0x0A] = Kind::kEof;
  t[0x7E] = Kind::kRk;
  t[0xBD] = Kind::kMulRk;
  t[0xBE] = Kind::kMulBlank;
  t[0xD6] = Kind::kRString;
  t[0xD7] = Kind::kDbCell;
  t[0xFD] = Kind::kLabelSst;
  return t;
}();

inline Kind KindOf(std::uint16_t id) {
  if ((id >> 8) > 4 || id == kRecDv) return Kind::kOther;
  return kKindByLowByte[id & 0xFF];
}

bool IsCellKind(Kind k) {
  switch (k) {
    case Kind::kBlank: case Kind::kNumber: case Kind::kLabel: case Kind::kBoolErr:
    case Kind::kFormula: case Kind::kRk: case Kind::kMulRk: case Kind::kMulBlank:
    case Kind::kRString: case Kind::kLabelSst:
      return true;
    default:
      return false;
  }
}

// Records that belong to the cell before them.
bool IsCellTrailer(std::uint16_t id) {
  return id == kRecString || id == kRecArray || id == kRecShrFmla || id == 0x0236 /* TABLE */ ||
         id == kRecContinue;
}

// Row, column and XF of a cell record; false for a body too short for them or
// a position outside the format's limits.
struct CellHead {
  int row = 0;
  int col = 0;
  int xf = 0;
};

[[gnu::always_inline]] inline bool ReadHead(const RecBody& b, std::int32_t maxRows, CellHead& h) {
  std::uint16_t row, col, xf;
  if (!b.U16(0, row) || !b.U16(2, col) || !b.U16(4, xf)) return false;
  if (row >= maxRows || col >= kColumns) return false;
  h.row = row;
  h.col = col;
  h.xf = xf;
  return true;
}

// Entries of a MULRK (esize 6) or MULBLANK (esize 2): the count, or 0 for a
// record whose last column does not match the entries it holds.
int MulEntries(const RecBody& b, int esize, int first, int* last) {
  if (b.size() < 6u + static_cast<std::size_t>(esize)) return 0;
  const std::size_t n = (b.size() - 6) / static_cast<std::size_t>(esize);
  std::uint16_t lastCol = 0;
  if (!b.U16(b.size() - 2, lastCol)) return 0;
  if (lastCol >= kColumns || lastCol < first || static_cast<std::size_t>(lastCol - first + 1) != n) return 0;
  *last = lastCol;
  return static_cast<int>(n);
}

// ---- errors and texts ----------------------------------------------------------

struct ErrorEntry {
  std::uint8_t code;
  double number;
  std::u16string_view text;
};
constexpr std::array<ErrorEntry, 7> kErrors = {{
    {0x00, 1.0, u"#NULL!"},  {0x07, 2.0, u"#DIV/0!"}, {0x0F, 3.0, u"#VALUE!"}, {0x17, 4.0, u"#REF!"},
    {0x1D, 5.0, u"#NAME?"},  {0x24, 6.0, u"#NUM!"},   {0x2A, 7.0, u"#N/A"},
}};
constexpr double kOtherErrorNumber = 8.0;

const ErrorEntry* FindError(std::uint8_t code) {
  for (const ErrorEntry& e : kErrors)
    if (e.code == code) return &e;
  return nullptr;
}

// Copies s into dst, cut to dst.size() - 1 units at a character boundary and
// terminated; nothing for an empty dst.
void PutText(std::span<char16_t> dst, std::u16string_view s) {
  if (dst.empty()) return;
  const std::size_t n = Utf16CutPoint(s, std::min(s.size(), dst.size() - 1));
  std::copy_n(s.begin(), n, dst.begin());
  dst[n] = u'\0';
}

// LABEL / RSTRING text: count at 6, characters from 8 in the book's format.
std::u16string LabelText(const RecBody& b, bool biff8) {
  std::uint16_t count = 0;
  if (!b.U16(6, count)) return {};
  CBiffString s;
  s.GetUniString(b.From(8), count, biff8);
  return std::u16string(s.Unicode());
}

// A shared string by index; an index outside the table (or beyond the part
// of it that decoded) is the empty text.
std::u16string SharedString(const TBookFcb& book, std::uint32_t index, bool readMode) {
  if (!book.pStrBlock) return {};
  const StrBlock& sst = *book.pStrBlock;
  // In a read book every string that can be read was decoded at open; the
  // rest would be searched for in vain, record by record.
  if (readMode && index >= sst.tmplDecoded()) return {};
  std::u16string out;
  const int rc = sst.GetString(index, out);
  if (rc == -40) throw std::bad_alloc();  // not an empty text: the read fails
  if (rc < 0) out.clear();
  return out;
}

// ---- per-book state ------------------------------------------------------------

// The cell records of the row read last by position: where the record
// covering each column starts, so that reading a row cell by cell reads each
// record once.
struct RowCell {
  std::int32_t pos;  // the record
  std::int32_t end;  // bound of the reading from it
};
struct RowCache {
  std::int32_t sheet = -1;
  std::int32_t row = -1;
  bool fromIndex = false;  // built from the index, before the sheet's table existed
  std::vector<RowCell> cells;
  std::array<std::int16_t, kColumns> column{};  // index into cells, -1 none
};

struct Segment {
  std::int32_t row;
  std::int32_t start;  // first cell record of the run
  std::int32_t end;    // position after its last record
};

// What the readers know about one sheet of the stream.
struct SheetRows {
  bool prepared = false;
  bool biff8 = true;  // the sheet's own format, from its BOF
  std::int32_t bof = -1;
  std::int32_t end = 0;  // upper bound of the sheet's records
  // INDEX
  bool hasIndex = false;
  bool indexBad = false;
  std::int32_t indexPos = 0;
  std::uint32_t firstRow = 0;
  std::uint32_t lastRow = 0;
  std::vector<std::int32_t> dbcells;
  // the row block read last through the index
  std::int32_t blockNo = -1;
  std::int32_t blockEnd = 0;
  std::vector<std::int32_t> blockRows;
  std::vector<std::int32_t> blockCells;
  // table of the sheet's rows from one pass (runs of cell records of a row,
  // ordered by row, in stream order within a row)
  bool scanned = false;
  std::vector<Segment> segs;
};

struct SharedText {
  std::u16string text;
  std::string utf8;  // the text up to its first NUL
  bool done = false;
};

class CellReadState final : public TBookReadState {
 public:
  explicit CellReadState(TBookFcb& book) : rd(book) {}

  RecordReader rd;
  std::vector<SheetRows> sheets;

  // Iteration (one per book, shared by its sheets).
  std::int32_t nMulLeft = 0;
  std::int32_t nMulCol = 0;
  std::int32_t nMulRow = 0;
  std::int32_t nMulLast = 0;
  std::int32_t nMulIdx = 0;
  std::array<std::uint8_t, 6 * kColumns> mulEntries{};
  bool fMulRk = false;
  std::int32_t lReadPos = 0;
  std::int32_t nMulRecSize = 0;
  std::int32_t nReadSheet = -1;
  SheetRows* readSheet = nullptr;  // the prepared sheet nReadSheet, once the iterator has read from it

  RowCache row;

  // Strings of the book's table as decoded once each, with their UTF-8 form
  // (sized to the table at first use, so that the strings never move).
  std::vector<SharedText> sst;
  // The text of the LABEL, RSTRING or STRING record decoded last.
  std::u16string scratch;

  void ClearExpansion() {
    nMulLeft = nMulCol = nMulRow = nMulLast = nMulIdx = 0;
  }
};

CellReadState& StateOf(TBookFcb& book) {
  // The book's reading state is always a CellReadState (made only here).
  auto* st = static_cast<CellReadState*>(book.pCellRead.get());
  if (st == nullptr) {
    book.pCellRead = std::make_unique<CellReadState>(book);
    st = static_cast<CellReadState*>(book.pCellRead.get());
  }
  if (st->sheets.size() != book.pSheetList.size()) {
    st->sheets.assign(book.pSheetList.size(), SheetRows{});
    st->readSheet = nullptr;
  }
  return *st;
}

// A string of a read book's table, decoded on first use; null when the
// book's reading state is not made yet or the index is beyond the table.
[[gnu::noinline]] const SharedText* DecodeSharedString(const TBookFcb& book, std::uint32_t index) {
  auto* st = static_cast<CellReadState*>(book.pCellRead.get());
  if (st == nullptr || !book.pStrBlock) return nullptr;
  const std::uint32_t count = book.pStrBlock->tmplDecoded();
  if (index >= count) return nullptr;
  try {
    if (st->sst.size() != count) st->sst.assign(count, SharedText{});
    SharedText& e = st->sst[index];
    if (!e.done) {
      e.text = SharedString(book, index, true);
      const std::u16string_view t = e.text;
      platform::Utf16ToUtf8(t.substr(0, t.find(u'\0')), e.utf8);
      e.done = true;
    }
    return &e;
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

inline const SharedText* CachedSharedString(const TBookFcb& book, std::uint32_t index) {
  // The table is sized once, at the first string read.
  if (const auto* st = static_cast<const CellReadState*>(book.pCellRead.get());
      st != nullptr && index < st->sst.size() && st->sst[index].done)
    return &st->sst[index];
  return DecodeSharedString(book, index);
}

// Position after the EOF that ends the substream whose BOF rd holds; -1 when
// the data ends first.
std::int32_t SkipSubstream(RecordReader& rd) {
  int depth = 1;
  while (rd.Next() == RecordReader::kRead) {
    if (IsBof(rd.id())) ++depth;
    else if (rd.id() == kRecEof && --depth == 0) return rd.next();
  }
  return -1;
}

// Finds the sheet's INDEX: records from the BOF up to the INDEX, stopping at
// the first row or cell record, a DBCELL, a nested BOF or EOF.
void ReadIndex(RecordReader& rd, bool bookBiff8, std::int32_t maxRows, SheetRows& sh) {
  sh.hasIndex = false;
  sh.dbcells.clear();
  sh.biff8 = bookBiff8;
  if (rd.ReadAt(sh.bof) != RecordReader::kRead || !IsBof(rd.id())) return;
  // The BOF decides the layouts where it is plain about them: a BIFF8 BOF
  // (version 0x0600, 16 bytes) in a stream named as for BIFF5, a BIFF5 one
  // (version 0x0500) in a BIFF8 stream. Some BIFF5 writers put 0x0600 into
  // their 8-byte sheet BOFs.
  std::uint16_t version = 0;
  if (rd.body().U16(0, version)) {
    if (version == 0x0600 && rd.len() >= 16) sh.biff8 = true;
    else if (version == 0x0500) sh.biff8 = false;
  }
  const bool biff8 = sh.biff8;
  while (rd.Next() == RecordReader::kRead && rd.pos() < sh.end) {
    const std::uint16_t id = rd.id();
    const Kind k = KindOf(id);
    if (id == kRecRow || IsBof(id) || k == Kind::kEof || k == Kind::kDbCell || IsCellKind(k)) return;
    if (id != kRecIndex) continue;
    const RecBody b = rd.body();
    std::size_t first = 0;
    std::uint32_t rmin = 0, rmax = 0;
    if (biff8) {
      if (!b.U32(4, rmin) || !b.U32(8, rmax)) return;
      first = 16;
    } else {
      std::uint16_t a = 0, z = 0;
      if (!b.U16(4, a) || !b.U16(6, z)) return;
      rmin = a;
      rmax = z;
      first = 12;
    }
    if (rmin == 0 && rmax == 0) return;
    if (b.size() < first) return;
    const std::size_t limit = static_cast<std::size_t>(maxRows + kRowsPerBlock - 1) / kRowsPerBlock;
    const std::size_t n = std::min((b.size() - first) / 4, limit);
    sh.dbcells.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
      std::uint32_t off = 0;
      b.U32(first + 4 * i, off);
      sh.dbcells.push_back(static_cast<std::int32_t>(off));
    }
    sh.hasIndex = true;
    sh.indexPos = rd.pos();
    sh.firstRow = rmin;
    sh.lastRow = rmax;
    return;
  }
}

SheetRows* PrepareSheet(TBookFcb& book, CellReadState& st, std::int32_t sheetNo) {
  if (sheetNo < 0 || static_cast<std::size_t>(sheetNo) >= st.sheets.size()) return nullptr;
  SheetRows& sh = st.sheets[static_cast<std::size_t>(sheetNo)];
  if (sh.prepared) return &sh;
  sh.prepared = true;
  const std::int32_t size = st.rd.StreamSize();
  sh.bof = book.pSheetList[static_cast<std::size_t>(sheetNo)].pos;
  // A chart, macro, module or dialog sheet holds no cells.
  if (sh.bof < 0 || sh.bof >= size || !SheetHoldsCells(book, sheetNo)) {
    sh.bof = -1;
    sh.scanned = true;  // nothing to read
    return &sh;
  }
  // The sheet's records end before the next sheet's BOF.
  sh.end = size;
  for (const XLBOUNDSHEET_t& other : book.pSheetList)
    if (other.pos > sh.bof && other.pos < sh.end) sh.end = other.pos;
  // A sheet whose position does not hold a BOF record has nothing to read.
  if (st.rd.ReadAt(sh.bof) != RecordReader::kRead || !IsBof(st.rd.id())) {
    sh.bof = -1;
    sh.scanned = true;
    return &sh;
  }
  try {
    ReadIndex(st.rd, book.fBiff8 != 0, book.nMaxRows, sh);
  } catch (...) {
    sh = SheetRows{};  // prepared again by the next read
    throw;
  }
  return &sh;
}

// Reads block b of the index into the block cache; false when the DBCELL or
// its ROW records are not where the index says.
bool LoadBlock(RecordReader& rd, SheetRows& sh, std::size_t b) {
  if (sh.blockNo == static_cast<std::int32_t>(b)) return true;
  sh.blockNo = -1;
  sh.blockRows.clear();
  sh.blockCells.clear();
  const std::int32_t dbPos = sh.dbcells[b];
  if (dbPos <= sh.indexPos || dbPos >= sh.end) return false;
  if (rd.ReadAt(dbPos) != RecordReader::kRead || rd.id() != kRecDbCell) return false;
  const RecBody db = rd.body();
  std::uint32_t back = 0;
  if (!db.U32(0, back)) return false;
  const std::int64_t rowPos = std::int64_t{dbPos} - back;
  if (rowPos <= sh.indexPos || rowPos >= dbPos) return false;
  const std::size_t nOff = (db.size() - 4) / 2;
  std::array<std::uint16_t, kMaxBlockRows> offs{};
  for (std::size_t i = 0; i < nOff && i < offs.size(); ++i) db.U16(4 + 2 * i, offs[i]);

  if (rd.ReadAt(static_cast<std::int32_t>(rowPos)) != RecordReader::kRead || rd.id() != kRecRow) return false;
  // Cell offsets count from the end of the first ROW record.
  std::int64_t cell = rd.next();
  for (int i = 0; i < kMaxBlockRows; ++i) {
    if (i > 0 && (rd.Next() != RecordReader::kRead || rd.id() != kRecRow || rd.pos() >= dbPos)) break;
    std::uint16_t row = 0;
    if (!rd.body().U16(0, row)) break;
    if (static_cast<std::size_t>(i) >= nOff) break;
    cell += offs[static_cast<std::size_t>(i)];
    sh.blockRows.push_back(row);
    sh.blockCells.push_back(cell < dbPos ? static_cast<std::int32_t>(cell) : -1);
  }
  sh.blockNo = static_cast<std::int32_t>(b);
  sh.blockEnd = dbPos;
  return true;
}

// The first cell record of row y as the index gives it, verified: -1 when the
// index does not cover the row or points elsewhere (then the index is not
// used again for this sheet).
std::int32_t IndexRowOffset(TBookFcb& book, RecordReader& rd, SheetRows& sh, std::int32_t y) {
  if (!sh.hasIndex || sh.indexBad) return -1;
  const auto uy = static_cast<std::uint32_t>(y);
  if (uy < sh.firstRow || uy > sh.lastRow) return -1;
  const std::size_t b = (uy - sh.firstRow) / kRowsPerBlock;
  if (b >= sh.dbcells.size()) return -1;
  if (!LoadBlock(rd, sh, b)) {
    sh.indexBad = true;
    return -1;
  }
  for (std::size_t i = 0; i < sh.blockRows.size(); ++i) {
    if (sh.blockRows[i] != y) continue;
    const std::int32_t off = sh.blockCells[i];
    CellHead h;
    if (off > sh.indexPos && rd.ReadAt(off) == RecordReader::kRead && IsCellKind(KindOf(rd.id())) &&
        ReadHead(rd.body(), book.nMaxRows, h) && h.row == y)
      return off;
    sh.indexBad = true;
    return -1;
  }
  return -1;
}

// One pass over the sheet: the runs of cell records of each row.
void ScanSheet(TBookFcb& book, RecordReader& rd, SheetRows& sh) {
  if (sh.scanned) return;
  sh.scanned = true;
  sh.segs.clear();
  if (sh.bof < 0 || rd.ReadAt(sh.bof) != RecordReader::kRead || !IsBof(rd.id())) return;
  std::int32_t pos = rd.next();
  bool open = false;
  try {
    while (pos < sh.end && rd.ReadAt(pos) == RecordReader::kRead) {
      const std::uint16_t id = rd.id();
      if (IsBof(id)) {
        pos = SkipSubstream(rd);
        if (pos < 0) break;
        open = false;
        continue;
      }
      const Kind k = KindOf(id);
      if (k == Kind::kEof) break;
      // The readers stop at a DBCELL: a run of a row does not pass one.
      if (k == Kind::kDbCell) open = false;
      CellHead h;
      if (IsCellKind(k) && ReadHead(rd.body(), book.nMaxRows, h)) {
        if (open && sh.segs.back().row == h.row) {
          sh.segs.back().end = rd.next();
        } else {
          sh.segs.push_back({h.row, rd.pos(), rd.next()});
          open = true;
        }
      } else if (open && IsCellTrailer(id)) {
        sh.segs.back().end = rd.next();
      }
      pos = rd.next();
    }
  } catch (const std::bad_alloc&) {
    // A scan that cannot be kept whole is not kept: cells it missed would
    // read as empty. The caller reports the failure; a later read scans again.
    sh.scanned = false;
    sh.segs.clear();
    throw;
  }
  std::stable_sort(sh.segs.begin(), sh.segs.end(),
                   [](const Segment& a, const Segment& b) { return a.row < b.row; });
}

// Decodes a STRING record (held by rd) and the CONTINUE records after it;
// *after receives the position after the last record taken.
std::u16string StringRecordText(RecordReader& rd, bool biff8, std::int32_t* after) {
  const RecBody b = rd.body();
  *after = rd.next();
  std::uint16_t count = 0;
  if (!b.U16(0, count)) return {};
  CBiffString s;
  s.GetUniString(b.From(2), count, biff8);
  std::u16string text(s.Unicode());
  if (!biff8) return text;
  // Characters that did not fit continue in CONTINUE records, each with its
  // own option byte.
  while (text.size() < count && rd.Next() == RecordReader::kRead && rd.id() == kRecContinue) {
    *after = rd.next();
    const RecBody c = rd.body();
    std::uint8_t opt = 0;
    if (!c.U8(0, opt)) continue;
    const std::size_t want = count - text.size();
    const std::span<const std::uint8_t> chars = c.From(1);
    if (opt & kUniWide) {
      const std::size_t n = std::min(want, chars.size() / 2);
      for (std::size_t i = 0; i < n; ++i)
        text.push_back(static_cast<char16_t>(chars[2 * i] | (chars[2 * i + 1] << 8)));
    } else {
      const std::size_t n = std::min(want, chars.size());
      for (std::size_t i = 0; i < n; ++i) text.push_back(chars[i]);
    }
  }
  return text;
}

// ---- decoding a cell record -------------------------------------------------------

// The value of one cell of a record, before either reader gives it its type
// code.
// Fields are set for the kinds that use them (the readers read no others).
struct CellValue {
  enum What { kNone, kBlank, kNumber, kRk, kText, kBool, kError, kTextFollows } what = kNone;
  double dbl;                // kNumber, kRk
  std::int32_t lng;          // kRk when whole
  bool whole;                // kRk: the value converts to a 32-bit integer
  std::u16string_view text;  // kText: in the book's string cache or the reading state's scratch text
  const SharedText* shared = nullptr;  // kText: a string of the book's table, decoded once
  std::uint8_t code;         // kBool: the value; kError: the error code
  bool formula = false;      // kError: a formula result
};

// Decodes the cell of column x in the cell record held by rd (for a MULRK
// or MULBLANK the entry of x). kNone when the record does not hold x or is
// too short for its layout.
[[gnu::always_inline]] inline CellValue DecodeCell(const TBookFcb& book, bool biff8, const RecBody& b, Kind k, const CellHead& h,
                     std::int32_t x, std::u16string& scratch) {
  CellValue v;
  auto rk = [&](std::uint32_t raw) {
    int whole = 0;
    v.dbl = TBookFcb::RKtoDOUBLE(static_cast<std::int32_t>(raw), &whole);
    v.whole = whole != 0;
    if (v.whole) v.lng = static_cast<std::int32_t>(v.dbl);
    v.what = CellValue::kRk;
  };
  if (k == Kind::kMulBlank || k == Kind::kMulRk) {
    const int esize = k == Kind::kMulRk ? 6 : 2;
    int last = 0;
    if (MulEntries(b, esize, h.col, &last) == 0 || x < h.col || x > last) return v;
    std::uint32_t raw = 0;
    if (k == Kind::kMulBlank) v.what = CellValue::kBlank;
    else if (b.U32(4 + 6 * static_cast<std::size_t>(x - h.col) + 2, raw)) rk(raw);
    return v;
  }
  if (h.col != x) return v;
  switch (k) {
    case Kind::kBlank:
      v.what = CellValue::kBlank;
      break;
    case Kind::kNumber:
      if (b.F64(6, v.dbl)) v.what = CellValue::kNumber;
      break;
    case Kind::kRk: {
      std::uint32_t raw = 0;
      if (b.U32(6, raw)) rk(raw);
      break;
    }
    case Kind::kLabel:
    case Kind::kRString:
      if (!b.Has(6, 2)) break;
      scratch = LabelText(b, biff8);
      v.text = scratch;
      v.what = CellValue::kText;
      break;
    case Kind::kLabelSst: {
      std::uint32_t index = 0;
      if (!b.U32(6, index)) break;
      v.shared = CachedSharedString(book, index);
      if (v.shared) {
        v.text = v.shared->text;
      } else {
        scratch = SharedString(book, index, true);
        v.text = scratch;
      }
      v.what = CellValue::kText;
      break;
    }
    case Kind::kBoolErr: {
      std::uint8_t isError = 0;
      if (!b.U8(6, v.code) || !b.U8(7, isError)) break;
      v.what = isError ? CellValue::kError : CellValue::kBool;
      break;
    }
    case Kind::kFormula: {
      std::uint16_t marker = 0;
      std::uint8_t kind = 0;
      if (!b.U16(12, marker) || !b.U8(6, kind) || !b.U8(8, v.code)) break;
      if (marker != 0xFFFF) {
        b.F64(6, v.dbl);
        v.what = CellValue::kNumber;
      } else if (kind == 0) {
        v.what = CellValue::kTextFollows;  // in the STRING record after it
      } else if (kind == 1) {
        v.what = CellValue::kBool;
      } else if (kind == 2) {
        v.what = CellValue::kError;
        v.formula = true;
      } else {
        v.what = CellValue::kText;  // 3, the empty text; kinds outside the format read the same way
      }
      break;
    }
    default:
      break;
  }
  return v;
}

// ---- the positional reader -------------------------------------------------------

// Gives a decoded value the positional reader's type code and outputs.
void PositionalValue(const CellValue& v, std::int32_t& type, std::int32_t& lng, double& dbl,
                     std::span<char16_t> text) {
  switch (v.what) {
    case CellValue::kBlank:
      type = kCellBlank;
      break;
    case CellValue::kNumber:
      type = kCellNumber;
      dbl = v.dbl;
      break;
    case CellValue::kRk:
      dbl = v.dbl;
      type = v.whole ? kCellInteger : kCellNumber;
      if (v.whole) lng = v.lng;
      break;
    case CellValue::kText:
      type = kCellText;
      PutText(text, v.text);
      break;
    case CellValue::kBool:
      type = kCellBoolErr;
      dbl = v.code ? -1.0 : 0.0;
      break;
    case CellValue::kError: {
      // A code outside the table: "#NULL!" for a BOOLERR cell, no text for a
      // formula result.
      const ErrorEntry* e = FindError(v.code);
      type = kCellBoolErr;
      dbl = e ? e->number : kOtherErrorNumber;
      PutText(text, e ? e->text : v.formula ? std::u16string_view() : kErrors[0].text);
      break;
    }
    default:
      break;
  }
}

int ReadCell(TBookFcb& book, bool biff8, CellReadState& st, std::int32_t x, std::int32_t y, std::int32_t& type,
             std::int32_t& lng, double& dbl, std::span<char16_t> text, std::int32_t start,
             std::int32_t end) {
  RecordReader& rd = st.rd;
  bool pending = false;  // a string formula at (x, y) waits for its STRING record
  bool inRow = false;
  auto pendingEmpty = [&]() {
    // The STRING record is missing: the formula's text is empty.
    type = kCellText;
    PutText(text, u"");
    return 0;
  };
  std::int32_t pos = start;
  for (;;) {
    if (end >= 0 && pos >= end) return pending ? pendingEmpty() : -1;
    if (rd.ReadAt(pos) != RecordReader::kRead) return pending ? pendingEmpty() : -2;
    pos = rd.next();
    const std::uint16_t id = rd.id();
    const Kind k = KindOf(id);
    if (k == Kind::kEof || k == Kind::kDbCell || IsBof(id)) return pending ? pendingEmpty() : -1;
    if (k == Kind::kString) {
      if (!pending) continue;
      std::int32_t after = 0;
      PutText(text, StringRecordText(rd, biff8, &after));
      type = kCellText;
      return 0;
    }
    if (!IsCellKind(k)) continue;
    CellHead h;
    if (!ReadHead(rd.body(), book.nMaxRows, h)) continue;
    if (pending) return pendingEmpty();
    if (h.row != y) {
      if (inRow) return -1;
      continue;
    }
    inRow = true;
    const CellValue v = DecodeCell(book, biff8, rd.body(), k, h, x, st.scratch);
    if (v.what == CellValue::kTextFollows) {
      pending = true;
    } else if (v.what != CellValue::kNone) {
      PositionalValue(v, type, lng, dbl, text);
      return 0;
    }
  }
}

// Records the cell records of row y from start (up to end): the first one
// covering each column.
void CollectRow(TBookFcb& book, RecordReader& rd, std::int32_t y, std::int32_t start, std::int32_t end,
                RowCache& rc) {
  for (std::int32_t pos = start; pos < end && rd.ReadAt(pos) == RecordReader::kRead; pos = rd.next()) {
    const std::uint16_t id = rd.id();
    const Kind k = KindOf(id);
    if (k == Kind::kEof || k == Kind::kDbCell || IsBof(id)) return;
    CellHead h;
    if (!IsCellKind(k) || !ReadHead(rd.body(), book.nMaxRows, h)) continue;
    if (h.row != y) return;  // the row's records end here
    int last = h.col;
    if ((k == Kind::kMulRk || k == Kind::kMulBlank) &&
        MulEntries(rd.body(), k == Kind::kMulRk ? 6 : 2, h.col, &last) == 0)
      continue;
    bool used = false;
    for (int c = h.col; c <= last; ++c) {
      std::int16_t& slot = rc.column[static_cast<std::size_t>(c)];
      if (slot >= 0) continue;
      slot = static_cast<std::int16_t>(rc.cells.size());
      used = true;
    }
    if (used) rc.cells.push_back({rd.pos(), end});
    if (rc.cells.size() >= kColumns) return;  // every column has its record
  }
}

// Fills the row cache with row y of the sheet: through the index while it
// answers, else from the sheet's table.
void BuildRow(TBookFcb& book, RecordReader& rd, SheetRows& sh, std::int32_t sheetNo, std::int32_t y,
              RowCache& rc) {
  // The cache names no row until this one is complete: a failed allocation
  // on the way leaves no half row to be read later.
  rc.sheet = -1;
  rc.row = y;
  rc.cells.clear();
  rc.column.fill(-1);
  rc.fromIndex = false;
  if (!sh.scanned) {
    const std::int32_t off = IndexRowOffset(book, rd, sh, y);
    if (off >= 0) {
      rc.fromIndex = true;
      CollectRow(book, rd, y, off, sh.blockEnd, rc);
      rc.sheet = sheetNo;
      return;
    }
    ScanSheet(book, rd, sh);
  }
  auto it = std::lower_bound(sh.segs.begin(), sh.segs.end(), y,
                             [](const Segment& s, std::int32_t r) { return s.row < r; });
  for (; it != sh.segs.end() && it->row == y; ++it) CollectRow(book, rd, y, it->start, it->end, rc);
  rc.sheet = sheetNo;
}

}  // namespace

// ---- engine functions --------------------------------------------------------------

int GetCellData(TBookFcb& book, std::int32_t x, std::int32_t y, std::int32_t& type, std::int32_t& lng,
                double& dbl, std::span<char16_t> text, std::int32_t start, std::int32_t end) {
  if (!book.pFile) return -2;
  CellReadState& st = StateOf(book);
  return ReadCell(book, book.fBiff8 != 0, st, x, y, type, lng, dbl, text, start, end);
}

std::int32_t GetRowOffSet(TBookFcb& book, std::int32_t sheetNo, std::int32_t row) {
  if (!book.pFile || row < 0 || row >= book.nMaxRows) return -1;
  CellReadState& st = StateOf(book);
  SheetRows* sh = PrepareSheet(book, st, sheetNo);
  if (sh == nullptr || sh->bof < 0) return -1;
  if (!sh->scanned) {
    const std::int32_t off = IndexRowOffset(book, st.rd, *sh, row);
    if (off >= 0) return off;
    ScanSheet(book, st.rd, *sh);
  }
  auto it = std::lower_bound(sh->segs.begin(), sh->segs.end(), row,
                             [](const Segment& s, std::int32_t r) { return s.row < r; });
  return it != sh->segs.end() && it->row == row ? it->start : -1;
}

std::int32_t GetYPos(TBookFcb& book, std::int32_t sheetStart, std::int32_t row) {
  if (!book.pFile || row < 0) return -1;
  CellReadState& st = StateOf(book);
  RecordReader& rd = st.rd;
  SheetRows sh;
  sh.bof = sheetStart;
  sh.end = rd.StreamSize();
  if (!rd.Inside(sheetStart)) return -1;
  ReadIndex(rd, book.fBiff8 != 0, book.nMaxRows, sh);
  if (!sh.hasIndex) return -1;
  // DBCELLs are visited in order and only forward.
  std::int32_t prev = sh.indexPos;
  for (const std::int32_t dbPos : sh.dbcells) {
    if (dbPos <= prev || dbPos >= sh.end) break;
    prev = dbPos;
    if (rd.ReadAt(dbPos) != RecordReader::kRead || rd.id() != kRecDbCell) continue;
    std::uint32_t back = 0;
    if (!rd.body().U32(0, back)) continue;
    const std::int64_t rowPos = std::int64_t{dbPos} - back;
    if (rowPos <= sh.indexPos || rowPos >= dbPos) continue;
    if (rd.ReadAt(static_cast<std::int32_t>(rowPos)) != RecordReader::kRead) continue;
    for (int i = 0; i < kMaxBlockRows && rd.id() == kRecRow && rd.pos() < dbPos; ++i) {
      std::uint16_t r = 0;
      if (rd.body().U16(0, r) && r == row) return rd.pos();
      if (rd.Next() != RecordReader::kRead) break;
    }
  }
  return -1;
}

namespace {

std::int32_t ReadCellAt(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t x, std::int32_t y,
                        std::int32_t& type, std::int32_t& lng, double& dbl, std::span<char16_t> text) {
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr || !fcb->pBookFcb) return kErrFileHandle;
  if (!fcb->fReadMode) return kErrAction;
  TBookFcb& book = *fcb->pBookFcb;
  if (!book.pFile || SheetNo < 0 || static_cast<std::size_t>(SheetNo) >= book.pSheetList.size())
    return kErrParam;
  if (!text.empty()) text[0] = u'\0';
  if (x < 0 || x >= kColumns || y < 0 || y >= book.nMaxRows) return kErrDataCat;
  CellReadState& st = StateOf(book);
  SheetRows* sh = PrepareSheet(book, st, SheetNo);
  if (sh == nullptr || sh->bof < 0) return kErrDataCat;
  RowCache& rc = st.row;
  if (rc.sheet != SheetNo || rc.row != y || (rc.fromIndex && sh->scanned)) BuildRow(book, st.rd, *sh, SheetNo, y, rc);
  for (;;) {
    const std::int16_t at = rc.column[static_cast<std::size_t>(x)];
    if (at >= 0) {
      const RowCell& c = rc.cells[static_cast<std::size_t>(at)];
      if (ReadCell(book, sh->biff8, st, x, y, type, lng, dbl, text, c.pos, c.end) == 0) return 0;
    }
    if (!rc.fromIndex) {
      if (at < 0) return kErrDataCat;
      // The first record for x holds no value (it is cut short): the later
      // ones of the row are tried in stream order.
      auto it = std::lower_bound(sh->segs.begin(), sh->segs.end(), y,
                                 [](const Segment& sg, std::int32_t r) { return sg.row < r; });
      for (; it != sh->segs.end() && it->row == y; ++it)
        if (ReadCell(book, sh->biff8, st, x, y, type, lng, dbl, text, it->start, it->end) == 0) return 0;
      return kErrDataCat;
    }
    // Anything the index does not answer is looked for in the sheet itself.
    ScanSheet(book, st.rd, *sh);
    BuildRow(book, st.rd, *sh, SheetNo, y, rc);
  }
}

}  // namespace

std::int32_t XP_ReadW(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t x, std::int32_t y,
                      std::int32_t& type, std::int32_t& lng, double& dbl, std::span<char16_t> text) {
  // The readers' caches are left consistent by a failed allocation (a row,
  // a scan or an index is kept only whole); the read itself fails.
  try {
    return ReadCellAt(dwID, SheetNo, x, y, type, lng, dbl, text);
  } catch (const std::bad_alloc&) {
    if (!text.empty()) text[0] = u'\0';
    return kErrMemory;
  }
}

std::int32_t XP_GetCellDataW(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t x, std::int32_t y,
                             std::int32_t& lng, double& dbl, std::span<char16_t> text,
                             std::int32_t& xfno) {
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr || !fcb->pBookFcb) return kErrNotOpen;
  if (SheetNo < 0 || SheetNo >= fcb->nSheetMax) return kErrParam;
  if (fcb->fReadMode) {
    std::int32_t type = 0;
    const std::int32_t rc = XP_ReadW(dwID, SheetNo, x, y, type, lng, dbl, text);
    return rc < 0 ? rc : type;
  }
  if (!text.empty()) text[0] = u'\0';
  const CSCB* sheet = fcb->scbCtrl.Get(SheetNo);
  if (sheet == nullptr || x < 0 || x >= kColumns || y < 0 || y >= fcb->pBookFcb->nMaxRows) return -1;
  const ListEx& cells = sheet->cellList;
  std::int32_t l = 0;
  double d = 0.0;
  const std::uint8_t* str = nullptr;
  int xf = 0;
  const int rc = cells.CellDataGetEx(x, y, &l, &d, &str, &xf);
  if (rc < 0) return -1;
  xfno = xf;
  switch (rc) {
    case 0:
      return kCellBlank;
    case 1:
      lng = l;
      dbl = d;
      return kCellInteger;
    case 2:
    case 3:
      dbl = d;
      return rc;
    default:
      break;
  }
  // Texts: a label, a shared string, or the STRING record of a formula.
  if (text.empty()) return -1;
  std::uint16_t id = 0;
  const std::uint8_t* body = nullptr;
  if (cells.CellDataGet(x, y, &id, &body, nullptr, nullptr) != 0) return -1;
  const bool biff8 = fcb->IsBiff8();
  const RecBody rec(body, Rd16(body - 2));  // the stored image's header gives the length
  std::u16string s;
  if (rc == 4) {
    if (id == kRecLabelSst) {
      std::uint32_t index = 0;
      if (rec.U32(6, index)) s = SharedString(*fcb->pBookFcb, index, false);
    } else {
      s = LabelText(rec, biff8);
    }
  } else if (rc == 5) {
    std::uint16_t marker = 0;
    std::uint8_t kind = 0;
    const bool emptyResult = rec.U16(12, marker) && rec.U8(6, kind) && marker == 0xFFFF && kind == 3;
    if (str != nullptr && !emptyResult) {
      const RecBody sb(str, Rd16(str - 2));
      std::uint16_t count = 0;
      if (sb.U16(0, count)) {
        CBiffString bs;
        bs.GetUniString(sb.From(2), count, biff8);
        s.assign(bs.Unicode());
      }
    }
  } else {
    return -1;
  }
  PutText(text, s);
  return kCellText;
}

// ---- the iterator ------------------------------------------------------------------

namespace {

// Gives the next entry of the MULRK or MULBLANK being expanded.
std::int32_t NextEntry(CellReadState& st, BinCell& c) {
  const std::size_t esize = st.fMulRk ? 6 : 2;
  const std::uint8_t* e = st.mulEntries.data() + esize * static_cast<std::size_t>(st.nMulIdx);
  c.x = st.nMulCol;
  c.y = st.nMulRow;
  c.xf = Rd16(e);
  if (st.fMulRk) {
    c.dbl = TBookFcb::RKtoDOUBLE(static_cast<std::int32_t>(Rd32(e + 2)), nullptr);
    c.type = kBinNumber;
  } else {
    c.type = kBinBlank;
  }
  ++st.nMulCol;
  ++st.nMulIdx;
  if (--st.nMulLeft <= 0) {
    st.ClearExpansion();
    st.lReadPos += st.nMulRecSize;
  }
  return st.lReadPos;
}

void SetText(BinCell& c, std::u16string_view text, const std::string* utf8 = nullptr) {
  c.type = kBinText;
  c.text = text;
  c.utf8 = utf8;
}

// The iterator from stream position pos of a prepared sheet.
std::int32_t ReadBinFrom(TBookFcb& book, CellReadState& st, const SheetRows& sh, std::int32_t pos, BinCell& c) {
  RecordReader& rd = st.rd;
  const bool biff8 = sh.biff8;
  bool pending = false;  // a string formula waits for its STRING record
  auto pendingEmpty = [&](std::int32_t at) {
    // No STRING record follows the formula: its text is empty, and the record
    // met instead is read by the next call.
    SetText(c, u"");
    st.lReadPos = at;
    return at;
  };
  for (;;) {
    if (pos >= sh.end || rd.ReadAt(pos) != RecordReader::kRead) {
      if (pending) return pendingEmpty(pos);
      st.lReadPos = pos;
      return -1;
    }
    const std::uint16_t id = rd.id();
    const Kind k = KindOf(id);
    if (k == Kind::kOther) {
      if (IsBof(id) && pos != sh.bof) {
        // A substream inside the sheet (an embedded chart): passed over.
        const std::int32_t after = SkipSubstream(rd);
        if (after < 0) {
          st.lReadPos = pos;
          return pending ? pendingEmpty(pos) : -1;
        }
        pos = after;
        continue;
      }
      if (id == kRecObj || id == kRecImData || id == kRecMsoDrawing) {
        if (pending) return pendingEmpty(pos);
        st.lReadPos = pos;
        return -1;
      }
      pos = rd.next();
      continue;
    }
    // The cells most books are made of, a number or a shared string, taken
    // straight from the record: the results of the decoding below.
    if (!pending && (k == Kind::kNumber || k == Kind::kLabelSst)) {
      const std::uint8_t* p = rd.body().data();
      const std::uint16_t len = rd.len();
      const std::int32_t row = Rd16(p), col = Rd16(p + 2);
      if (row < book.nMaxRows && col < kColumns && len >= (k == Kind::kNumber ? 14 : 10)) {
        c.x = col;
        c.y = row;
        c.xf = Rd16(p + 4);
        if (k == Kind::kNumber) {
          c.type = kBinNumber;
          c.dbl = RdDouble(p + 6);
        } else if (const SharedText* t = CachedSharedString(book, Rd32(p + 6))) {
          SetText(c, t->text, &t->utf8);
        } else {
          st.scratch = SharedString(book, Rd32(p + 6), true);
          SetText(c, st.scratch);
        }
        st.lReadPos = rd.next();
        return st.lReadPos;
      }
    }
    if (k == Kind::kEof) {
      if (pending) return pendingEmpty(pos);
      st.lReadPos = 0;
      st.nMulRecSize = 0;
      return 0;
    }
    if (k == Kind::kString && pending) {
      std::int32_t after = rd.next();
      st.scratch = StringRecordText(rd, biff8, &after);
      SetText(c, st.scratch);
      st.lReadPos = after;
      return after;
    }
    CellHead h;
    if (!IsCellKind(k) || !ReadHead(rd.body(), book.nMaxRows, h)) {
      pos = rd.next();
      continue;
    }
    if (pending) return pendingEmpty(pos);
    const RecBody b = rd.body();
    const std::int32_t next = rd.next();
    if (k == Kind::kMulRk || k == Kind::kMulBlank) {
      const bool rkRun = k == Kind::kMulRk;
      const int esize = rkRun ? 6 : 2;
      int last = 0;
      const int n = MulEntries(b, esize, h.col, &last);
      if (n > 0) {
        std::copy_n(b.data() + 4, static_cast<std::size_t>(n * esize), st.mulEntries.begin());
        st.nMulCol = h.col;
        st.nMulRow = h.row;
        st.nMulLast = last;
        st.nMulLeft = n;
        st.nMulIdx = 0;
        st.fMulRk = rkRun;
        st.nMulRecSize = rd.size();
        st.lReadPos = rd.pos();
        return NextEntry(st, c);
      }
      pos = next;  // corrupt: skipped
      continue;
    }
    const CellValue v = DecodeCell(book, biff8, b, k, h, h.col, st.scratch);
    if (v.what == CellValue::kNone) {
      pos = next;
      continue;
    }
    c.x = h.col;
    c.y = h.row;
    c.xf = h.xf;
    if (v.what == CellValue::kTextFollows) {
      pending = true;
      pos = next;
      continue;
    }
    switch (v.what) {
      case CellValue::kBlank:
        c.type = kBinBlank;
        break;
      case CellValue::kNumber:
      case CellValue::kRk:
        c.type = kBinNumber;
        c.dbl = v.dbl;
        break;
      case CellValue::kBool:
        SetText(c, v.code ? u"TRUE" : u"FALSE");
        break;
      case CellValue::kError: {
        const ErrorEntry* e = FindError(v.code);
        SetText(c, e ? e->text : kErrors[0].text);
        break;
      }
      default:
        SetText(c, v.text, v.shared ? &v.shared->utf8 : nullptr);
        break;
    }
    st.lReadPos = next;
    return next;
  }
}

}  // namespace

std::int32_t XP_ReadBinCell(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t offset, BinCell& c) {
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr || !fcb->pBookFcb) return kErrNotOpen;
  TBookFcb& book = *fcb->pBookFcb;
  if (!fcb->fReadMode || !book.pFile) {
    if (SheetNo < 0 || static_cast<std::size_t>(SheetNo) >= book.pSheetList.size()) return 1;
    return -1;
  }
  // Reading on in the sheet read last: its state is at hand.
  auto* cur = static_cast<CellReadState*>(book.pCellRead.get());
  SheetRows* sh = nullptr;
  if (cur != nullptr && cur->readSheet != nullptr && cur->nReadSheet == SheetNo && offset >= 0) sh = cur->readSheet;
  if (sh == nullptr) {
    if (SheetNo < 0 || static_cast<std::size_t>(SheetNo) >= book.pSheetList.size()) return 1;
    CellReadState& st = StateOf(book);
    if (st.nReadSheet != SheetNo) {
      st.nMulLeft = 0;
      st.nReadSheet = SheetNo;
      st.readSheet = nullptr;
    }
    if (offset < 0) {
      st.ClearExpansion();
      return st.lReadPos;
    }
    sh = PrepareSheet(book, st, SheetNo);
    if (sh == nullptr || sh->bof < 0) return -1;
    st.readSheet = sh;
    cur = &st;
  }
  CellReadState& st = *cur;
  const std::int32_t bof = sh->bof;
  std::int64_t pos64 = offset;
  if (pos64 < bof) pos64 += bof;
  if (pos64 >= sh->end) return -1;  // outside the sheet
  const std::int32_t pos = static_cast<std::int32_t>(pos64);
  st.lReadPos = pos;
  if (st.nMulLeft > 0 && pos > bof) return NextEntry(st, c);
  st.ClearExpansion();
  return ReadBinFrom(book, st, *sh, pos, c);
}

std::int32_t XP_GetReadBinW(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t& x, std::int32_t& y,
                            std::int32_t& xfno, std::span<char16_t> text, std::int32_t& type,
                            double& dbl, std::int32_t& /*lng*/, std::int32_t offset) {
  BinCell c;
  const std::int32_t next = XP_ReadBinCell(dwID, SheetNo, offset, c);
  if (next <= 0) return next;
  x = c.x;
  y = c.y;
  xfno = c.xf;
  type = c.type;
  if (c.type == kBinNumber) dbl = c.dbl;
  if (c.type == kBinText) PutText(text, c.text);
  return next;
}

}  // namespace QorvexR
