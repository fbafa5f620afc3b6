// Helpers of the cell reading tests: small BIFF books built record by record,
// opening a book for reading, and reading a sheet through the iterator.
#ifndef QORVEX_TESTS_READ_CELL_READ_SUPPORT_H
#define QORVEX_TESTS_READ_CELL_READ_SUPPORT_H

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/fcb.h"
#include "engine/session.h"
#include "platform/codepage.h"
#include "storage/book_fcb.h"
#include "support/test_support.h"
#include "read/cell_read.h"

namespace qtest {

using Bytes = std::vector<std::uint8_t>;

// Record bodies (BIFF8 unless said otherwise).
inline Bytes BofBody(std::uint16_t type, bool biff8 = true);  // 0x0005 globals, 0x0010 worksheet
inline Bytes CellBody(unsigned row, unsigned col, unsigned xf = 15);
inline Bytes RkBody(unsigned row, unsigned col, std::uint32_t rk);
inline Bytes NumberBody(unsigned row, unsigned col, double v);
inline Bytes BoolErrBody(unsigned row, unsigned col, std::uint8_t value, bool error);
inline Bytes LabelSstBody(unsigned row, unsigned col, std::uint32_t index);
// BIFF8 LABEL with 8-bit characters; BIFF5 LABEL with code page bytes.
inline Bytes LabelBody(unsigned row, unsigned col, const std::string& text, bool biff8 = true);
// FORMULA with an 8-byte result (a double when numeric, else a special result).
inline Bytes FormulaNumberBody(unsigned row, unsigned col, double v);
inline Bytes FormulaSpecialBody(unsigned row, unsigned col, std::uint8_t kind, std::uint8_t value);
// STRING of 8-bit characters; declared overrides the character count.
inline Bytes StringBody(const std::string& text, int declared = -1);
inline Bytes MulRkBody(unsigned row, unsigned first, const std::vector<std::uint32_t>& rks, int last = -1);
inline Bytes MulBlankBody(unsigned row, unsigned first, unsigned count, int last = -1);
inline Bytes RowBody(unsigned row, unsigned firstCol, unsigned lastColPlus1);
// SST of 8-bit strings.
inline Bytes SstBody(const std::vector<std::string>& strings);

// A sheet's records between its BOF and EOF, made once the BOF's stream
// position is known.
using SheetMaker = std::function<std::vector<Rec>(std::int32_t bof)>;

struct BookLayout {
  std::vector<std::int32_t> bof;  // stream position of each sheet's BOF
};

// Writes a book: globals (BOF, extra, BOUNDSHEETs, EOF), then each sheet
// (BOF, its records, EOF unless omitEof). BIFF8 goes into "Workbook", BIFF5
// into "Book".
inline BookLayout WriteBook(const std::string& path, const std::vector<Rec>& globalsExtra,
                     const std::vector<SheetMaker>& sheets, bool biff8 = true, bool omitEof = false);
// Positions of records laid out from pos.
inline std::vector<std::int32_t> Offsets(std::int32_t pos, const std::vector<Rec>& records);

// Opens path for reading; 0 when it cannot be opened.
inline std::uint32_t OpenRead(const std::string& path);

// One cell as the iterator returned it.
struct BinCell {
  std::int32_t x = 0, y = 0, xf = 0, type = 0;
  double dbl = 0;
  std::string text;  // UTF-8
  std::int32_t offsetBefore = 0;  // the offset passed for it
  std::int32_t next = 0;          // the offset returned
};
// Iterates sheet `sheet` from offset 0: the cells, and the final result
// (0 at the end of the sheet, -1 at a drawing or the end of the data).
inline std::vector<BinCell> IterateSheet(std::uint32_t id, std::int32_t sheet, std::int32_t* last = nullptr);


// ---- implementation (header-only: the tests of this folder share it) ----------

inline Bytes BofBody(std::uint16_t type, bool biff8) {
  Bytes b;
  Put16(b, biff8 ? 0x0600 : 0x0500);
  Put16(b, type);
  Put16(b, 0x0DBB);
  Put16(b, 0x07CC);
  if (biff8) {
    Put32(b, 0);
    Put32(b, 0x0006);
  }
  return b;
}

inline Bytes CellBody(unsigned row, unsigned col, unsigned xf) {
  Bytes b;
  Put16(b, static_cast<std::uint16_t>(row));
  Put16(b, static_cast<std::uint16_t>(col));
  Put16(b, static_cast<std::uint16_t>(xf));
  return b;
}

inline void PutDouble(Bytes& b, double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  Put32(b, static_cast<std::uint32_t>(bits));
  Put32(b, static_cast<std::uint32_t>(bits >> 32));
}

inline Bytes RkBody(unsigned row, unsigned col, std::uint32_t rk) {
  Bytes b = CellBody(row, col);
  Put32(b, rk);
  return b;
}

inline Bytes NumberBody(unsigned row, unsigned col, double v) {
  Bytes b = CellBody(row, col);
  PutDouble(b, v);
  return b;
}

inline Bytes BoolErrBody(unsigned row, unsigned col, std::uint8_t value, bool error) {
  Bytes b = CellBody(row, col);
  b.push_back(value);
  b.push_back(error ? 1 : 0);
  return b;
}

inline Bytes LabelSstBody(unsigned row, unsigned col, std::uint32_t index) {
  Bytes b = CellBody(row, col);
  Put32(b, index);
  return b;
}

inline Bytes LabelBody(unsigned row, unsigned col, const std::string& text, bool biff8) {
  Bytes b = CellBody(row, col);
  Put16(b, static_cast<std::uint16_t>(text.size()));
  if (biff8) b.push_back(0);
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

inline Bytes FormulaTail(Bytes b) {
  Put16(b, 0);   // options
  Put32(b, 0);   // reserved
  Put16(b, 3);   // tokens: ptgInt 1
  b.push_back(0x1E);
  Put16(b, 1);
  return b;
}

inline Bytes FormulaNumberBody(unsigned row, unsigned col, double v) {
  Bytes b = CellBody(row, col);
  PutDouble(b, v);
  return FormulaTail(b);
}

inline Bytes FormulaSpecialBody(unsigned row, unsigned col, std::uint8_t kind, std::uint8_t value) {
  Bytes b = CellBody(row, col);
  b.insert(b.end(), {kind, 0, value, 0, 0, 0, 0xFF, 0xFF});
  return FormulaTail(b);
}

inline Bytes StringBody(const std::string& text, int declared) {
  Bytes b;
  Put16(b, static_cast<std::uint16_t>(declared >= 0 ? declared : static_cast<int>(text.size())));
  b.push_back(0);
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

inline Bytes MulRkBody(unsigned row, unsigned first, const std::vector<std::uint32_t>& rks, int last) {
  Bytes b;
  Put16(b, static_cast<std::uint16_t>(row));
  Put16(b, static_cast<std::uint16_t>(first));
  for (std::uint32_t rk : rks) {
    Put16(b, 15);
    Put32(b, rk);
  }
  Put16(b, static_cast<std::uint16_t>(last >= 0 ? last : static_cast<int>(first + rks.size()) - 1));
  return b;
}

inline Bytes MulBlankBody(unsigned row, unsigned first, unsigned count, int last) {
  Bytes b;
  Put16(b, static_cast<std::uint16_t>(row));
  Put16(b, static_cast<std::uint16_t>(first));
  for (unsigned i = 0; i < count; ++i) Put16(b, static_cast<std::uint16_t>(20 + i));
  Put16(b, static_cast<std::uint16_t>(last >= 0 ? last : static_cast<int>(first + count) - 1));
  return b;
}

inline Bytes RowBody(unsigned row, unsigned firstCol, unsigned lastColPlus1) {
  Bytes b;
  Put16(b, static_cast<std::uint16_t>(row));
  Put16(b, static_cast<std::uint16_t>(firstCol));
  Put16(b, static_cast<std::uint16_t>(lastColPlus1));
  Put16(b, 255);
  Put16(b, 0);
  Put16(b, 0);
  Put32(b, 0x000F0100);
  return b;
}

inline Bytes SstBody(const std::vector<std::string>& strings) {
  Bytes b;
  Put32(b, static_cast<std::uint32_t>(strings.size()));
  Put32(b, static_cast<std::uint32_t>(strings.size()));
  for (const std::string& s : strings) {
    Put16(b, static_cast<std::uint16_t>(s.size()));
    b.push_back(0);
    b.insert(b.end(), s.begin(), s.end());
  }
  return b;
}

inline std::vector<std::int32_t> Offsets(std::int32_t pos, const std::vector<Rec>& records) {
  std::vector<std::int32_t> out;
  for (const Rec& r : records) {
    out.push_back(pos);
    pos += 4 + static_cast<std::int32_t>(r.body.size());
  }
  return out;
}

inline BookLayout WriteBook(const std::string& path, const std::vector<Rec>& globalsExtra,
                            const std::vector<SheetMaker>& sheets, bool biff8, bool omitEof) {
  std::vector<Rec> globals{{0x0809, BofBody(0x0005, biff8)}};
  globals.insert(globals.end(), globalsExtra.begin(), globalsExtra.end());
  const std::size_t firstSheet = globals.size();
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    Bytes b;
    Put32(b, 0);
    Put16(b, 0);
    const std::string name = "Sheet" + std::to_string(i + 1);
    b.push_back(static_cast<std::uint8_t>(name.size()));
    if (biff8) b.push_back(0);
    b.insert(b.end(), name.begin(), name.end());
    globals.push_back({0x0085, b});
  }
  globals.push_back({0x000A, {}});
  std::int32_t pos = 0;
  for (const Rec& r : globals) pos += 4 + static_cast<std::int32_t>(r.body.size());
  BookLayout layout;
  Bytes sheetBytes;
  for (std::size_t i = 0; i < sheets.size(); ++i) {
    layout.bof.push_back(pos);
    std::vector<Rec> recs{{0x0809, BofBody(0x0010, biff8)}};
    for (Rec& r : sheets[i](pos)) recs.push_back(std::move(r));
    if (!omitEof) recs.push_back({0x000A, {}});
    const Bytes framed = Frame(recs);
    sheetBytes.insert(sheetBytes.end(), framed.begin(), framed.end());
    pos += static_cast<std::int32_t>(framed.size());
    std::uint8_t* p = globals[firstSheet + i].body.data();
    const std::uint32_t at = static_cast<std::uint32_t>(layout.bof.back());
    p[0] = static_cast<std::uint8_t>(at);
    p[1] = static_cast<std::uint8_t>(at >> 8);
    p[2] = static_cast<std::uint8_t>(at >> 16);
    p[3] = static_cast<std::uint8_t>(at >> 24);
  }
  Bytes stream = Frame(globals);
  stream.insert(stream.end(), sheetBytes.begin(), sheetBytes.end());
  WriteCompoundFile(path, {{biff8 ? "Workbook" : "Book", stream}});
  return layout;
}

inline std::uint32_t OpenRead(const std::string& path) {
  std::uint32_t id = 0;
  return QorvexR::XP_ReadOpenW(path, &id) == 0 ? id : 0;
}

inline std::vector<BinCell> IterateSheet(std::uint32_t id, std::int32_t sheet, std::int32_t* last) {
  std::vector<BinCell> out;
  std::vector<char16_t> buf(32769);
  std::int32_t offset = 0;
  for (int guard = 0; guard < 10000000; ++guard) {
    BinCell c;
    std::int32_t lng = 0;
    buf[0] = 0;
    const std::int32_t next =
        QorvexR::XP_GetReadBinW(id, sheet, c.x, c.y, c.xf, buf, c.type, c.dbl, lng, offset);
    if (next == 0 || next == -1 || next == 1 || next < 0) {
      if (last) *last = next;
      return out;
    }
    c.text = QorvexR::platform::Utf16ToUtf8(std::u16string(buf.data()));
    c.offsetBefore = offset;
    c.next = next;
    out.push_back(c);
    offset = next;
  }
  if (last) *last = -999;
  return out;
}

}  // namespace qtest

#endif  // QORVEX_TESTS_READ_CELL_READ_SUPPORT_H
