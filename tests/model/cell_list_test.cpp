/*
 * Builds spreadsheet cell records byte by byte, stores them in a ListEx and compares what the list
 * then holds with images worked out by hand. The body builders feed Add, which passes a record to
 * srtapd; RowBytes, SumSizes and the read calls look at the result. A stored record is a four-byte
 * header (id, length) and its body, so the size totals count both. The cases cover splitting
 * multi-column records, replacing cells, order after scattered writes, decoding, refusals and
 * deletion during a read.
 */
#include "model/cell_list.h"

#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

namespace QorvexR {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Low byte first; the casts drop anything above 16 bits, so 0x027E becomes 7E 02.
void Put16(Bytes& b, unsigned v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}
// Full record image: id, length, body.
Bytes Image(unsigned id, const Bytes& body) {
  Bytes b;
  Put16(b, id);
  Put16(b, static_cast<unsigned>(body.size()));
  b.insert(b.end(), body.begin(), body.end());
  return b;
}
Bytes BlankBody(unsigned row, unsigned col, unsigned xf) {
  Bytes b;
  Put16(b, row); Put16(b, col); Put16(b, xf);
  return b;
}
Bytes RkBody(unsigned row, unsigned col, unsigned xf, std::uint32_t rk) {
  Bytes b = BlankBody(row, col, xf);
  Put32(b, rk);
  return b;
}
Bytes NumberBody(unsigned row, unsigned col, unsigned xf, double v) {
  Bytes b = BlankBody(row, col, xf);
  // The double's bit pattern is taken with memcpy, which is defined behaviour where a pointer cast
  // would not be, and is then written low half first.
  std::uint64_t bits;
  std::memcpy(&bits, &v, 8);
  Put32(b, static_cast<std::uint32_t>(bits));
  Put32(b, static_cast<std::uint32_t>(bits >> 32));
  return b;
}
Bytes MulBlankBody(unsigned row, unsigned first, const std::vector<unsigned>& xfs) {
  Bytes b;
  Put16(b, row); Put16(b, first);
  for (unsigned x : xfs) Put16(b, x);
  // The closing field is the last column, worked out from the number of entries: first 2 with five
  // XFs gives 2 + 5 - 1 = 6. An empty list would give a last column before the first.
  Put16(b, first + static_cast<unsigned>(xfs.size()) - 1);
  return b;
}
Bytes MulRkBody(unsigned row, unsigned first, const std::vector<std::pair<unsigned, std::uint32_t>>& e) {
  Bytes b;
  Put16(b, row); Put16(b, first);
  for (auto [xf, rk] : e) { Put16(b, xf); Put32(b, rk); }
  Put16(b, first + static_cast<unsigned>(e.size()) - 1);
  return b;
}

// A negative ex means a one-column record, so sx also serves as the last column. The extra bytes
// follow the body in the same buffer: the length argument still counts the body alone, while the
// final argument counts both. That is how a formula brings its STRING record along, and how a test
// can add stray bytes.
int Add(ListEx& l, unsigned id, const Bytes& body, int sy, int sx, int ex = -1, const Bytes& extra = {}) {
  Bytes data = body;
  data.insert(data.end(), extra.begin(), extra.end());
  return l.srtapd(static_cast<std::uint16_t>(id), static_cast<int>(body.size()), data.data(), sy, sx,
                  ex < 0 ? sx : ex, 0, static_cast<int>(data.size()));
}

Bytes RowBytes(const ListEx& l, int y) {
  auto s = l.RowImages(y);
  return Bytes(s.begin(), s.end());
}
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}
// Totals the sizes by walking the records, as an independent figure to hold against the running
// totalSize().
std::int32_t SumSizes(const ListEx& l) {
  std::int32_t n = 0;
  l.ForEachRecord([&](std::span<const std::uint8_t> s) { n += static_cast<std::int32_t>(s.size()); });
  return n;
}

// Writing a single cell into a MULBLANK of columns 2..6, row 10: exact images.
TEST(ListExSplit, MulBlankSplitsAroundTheNewCell) {
  struct Case { int at; std::vector<Bytes> expect; };
  // The three places a split can fall. At column 4 the XFs 21, 22 stay for columns 2 to 3 and 24,
  // 25 for columns 5 to 6, while 23 goes with the overwritten cell. At column 2 or 6 there is a
  // remainder on one side only, and no empty record may be left on the other.
  std::vector<Case> cases = {
      {4, {Image(0x00BE, MulBlankBody(10, 2, {21, 22})), Image(0x027E, RkBody(10, 4, 15, 0x0E)),
           Image(0x00BE, MulBlankBody(10, 5, {24, 25}))}},
      {2, {Image(0x027E, RkBody(10, 2, 15, 0x0E)), Image(0x00BE, MulBlankBody(10, 3, {22, 23, 24, 25}))}},
      {6, {Image(0x00BE, MulBlankBody(10, 2, {21, 22, 23, 24})), Image(0x027E, RkBody(10, 6, 15, 0x0E))}},
  };
  for (const Case& c : cases) {
    ListEx l;
    ASSERT_EQ(Add(l, 0x00BE, MulBlankBody(10, 2, {21, 22, 23, 24, 25}), 10, 2, 6), 0);
    EXPECT_EQ(RowBytes(l, 10), Image(0x00BE, MulBlankBody(10, 2, {21, 22, 23, 24, 25})));
    ASSERT_EQ(Add(l, 0x027E, RkBody(10, c.at, 15, 0x0E), 10, c.at), 0) << c.at;
    Bytes expect;
    for (const Bytes& b : c.expect) expect.insert(expect.end(), b.begin(), b.end());
    EXPECT_EQ(RowBytes(l, 10), expect) << "split at " << c.at;
    EXPECT_EQ(l.count(), static_cast<int>(c.expect.size()));
    EXPECT_EQ(l.totalSize(), static_cast<std::int32_t>(expect.size()));
  }
  // A MULBLANK of 2..3 written at column 3 leaves a BLANK at 2 and the new cell.
  ListEx l;
  ASSERT_EQ(Add(l, 0x00BE, MulBlankBody(10, 2, {21, 22}), 10, 2, 3), 0);
  ASSERT_EQ(Add(l, 0x0201, BlankBody(10, 3, 40), 10, 3), 0);
  EXPECT_EQ(RowBytes(l, 10), Cat({Image(0x0201, BlankBody(10, 2, 21)), Image(0x0201, BlankBody(10, 3, 40))}));
}

TEST(ListExSplit, MulRkSplitsDownToRkRecords) {
  const std::vector<std::pair<unsigned, std::uint32_t>> e = {
      {20, 0x06}, {21, 0x0A}, {22, 0x0E}, {23, 0x12}, {24, 0x16}, {25, 0x1A}};
  // Six entries cover columns 0 to 5, so overwriting an end column leaves five, which still form a
  // MULRK with its first or last column moved by one.
  const Bytes nw = NumberBody(3, 0, 15, 0.5);
  {
    ListEx l;
    ASSERT_EQ(Add(l, 0x00BD, MulRkBody(3, 0, e), 3, 0, 5), 0);
    ASSERT_EQ(Add(l, 0x0203, nw, 3, 0), 0);
    EXPECT_EQ(RowBytes(l, 3), Cat({Image(0x0203, nw), Image(0x00BD, MulRkBody(3, 1, {e.begin() + 1, e.end()}))}));
  }
  {
    ListEx l;
    ASSERT_EQ(Add(l, 0x00BD, MulRkBody(3, 0, e), 3, 0, 5), 0);
    const Bytes n5 = NumberBody(3, 5, 15, 0.5);
    ASSERT_EQ(Add(l, 0x0203, n5, 3, 5), 0);
    EXPECT_EQ(RowBytes(l, 3), Cat({Image(0x00BD, MulRkBody(3, 0, {e.begin(), e.end() - 1})), Image(0x0203, n5)}));
  }
  for (int at : {0, 1}) {  // two columns: an RK with that column's XF and value remains
    ListEx l;
    ASSERT_EQ(Add(l, 0x00BD, MulRkBody(3, 0, {{30, 0x41}, {31, 0x42}}), 3, 0, 1), 0);
    const Bytes n = NumberBody(3, at, 15, 0.5);
    ASSERT_EQ(Add(l, 0x0203, n, 3, at), 0);
    // The remainder must carry its own column's data: writing at 0 leaves column 1 with XF 31 and
    // 0x42, writing at 1 leaves column 0 with XF 30 and 0x41.
    const Bytes rk = at == 0 ? Image(0x027E, RkBody(3, 1, 31, 0x42)) : Image(0x027E, RkBody(3, 0, 30, 0x41));
    EXPECT_EQ(RowBytes(l, 3), at == 0 ? Cat({Image(0x0203, n), rk}) : Cat({rk, Image(0x0203, n)}));
    EXPECT_EQ(l.count(), 2);
  }
}

TEST(ListEx, EqualKeyReplacesWhateverTheTypes) {
  ListEx l;
  Bytes sst = BlankBody(0, 1, 15);
  Put32(sst, 7);
  ASSERT_EQ(Add(l, 0x00FD, sst, 0, 1), 0);
  const Bytes num = NumberBody(0, 1, 15, 2.25);
  ASSERT_EQ(Add(l, 0x0203, num, 0, 1), 0);
  EXPECT_EQ(l.count(), 1);
  // Only the NUMBER counts, 4 + 14 bytes; the 14 bytes of the replaced record must have been taken
  // off.
  EXPECT_EQ(l.totalSize(), 18);
  EXPECT_EQ(RowBytes(l, 0), Image(0x0203, num));
}

TEST(ListEx, OutOfOrderWriteStartsAtTheRowAboveAndKeepsOrder) {
  ListEx l;
  for (int y = 0; y <= 10; ++y)
    for (int x = 0; x < 3; ++x) ASSERT_EQ(Add(l, 0x0201, BlankBody(y, x, 15), y, x), 0);
  ASSERT_EQ(Add(l, 0x0201, BlankBody(500, 0, 15), 500, 0), 0);
  // Row 300 has no cells yet, so the read position settles on the nearest filled row above it, at
  // that row's last cell.
  l.top(0, 300);
  std::uint16_t id;
  int len;
  const std::uint8_t* dt;
  ASSERT_EQ(l.srtred(id, len, dt, 0), 0);
  EXPECT_EQ(Rd16(dt), 10);      // last cell of row 10
  EXPECT_EQ(Rd16(dt + 2), 2);
  ASSERT_EQ(Add(l, 0x0201, BlankBody(300, 4, 15), 300, 4), 0);
  std::vector<std::uint32_t> keys;
  // The read above moved the position; without starting again the pass would miss the cells before
  // it.
  l.ResetRead();
  while (l.srtred(id, len, dt, 0) == 0) keys.push_back(CellNodeKey(Rd16(dt), Rd16(dt + 2), Rd16(dt + 2)));
  // 11 rows of 3 cells make 33, plus the cells in rows 500 and 300. The late one in row 300 must
  // come at index 33, ahead of row 500.
  ASSERT_EQ(keys.size(), 35u);
  EXPECT_EQ(keys[33], CellNodeKey(300, 4, 4));
  EXPECT_EQ(keys[34], CellNodeKey(500, 0, 0));
  EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));
}

TEST(ListEx, CellDataGetFindsColumnsOfMultipleCellRecords) {
  ListEx l;
  ASSERT_EQ(Add(l, 0x00BE, MulBlankBody(4, 2, {21, 22, 23}), 4, 2, 4), 0);
  ASSERT_EQ(Add(l, 0x00BD, MulRkBody(5, 0, {{30, 0x32}, {31, 0x36}}), 5, 0, 1), 0);
  // Here x is the column and y the row, the reverse of Add's order. Column 3 is the second entry
  // of a MULBLANK starting at 2, so its XF is 22. Columns 1 and 5 lie just outside the range and
  // row 6 is empty, so they give -1.
  struct Case { int x, y, result; unsigned id; int xf; std::uint32_t rk; };
  const Case cases[] = {
      {3, 4, 0, 0x00BE, 22, 0}, {4, 4, 0, 0x00BE, 23, 0}, {5, 4, -1, 0, 0, 0}, {1, 4, -1, 0, 0, 0},
      {1, 5, 0, 0x00BD, 31, 0x36}, {0, 6, -1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    std::uint16_t id = 0;
    const std::uint8_t* rec = nullptr;
    int xf = -1;
    std::uint32_t rk = 0;
    ASSERT_EQ(l.CellDataGet(c.x, c.y, &id, &rec, &xf, &rk), c.result) << c.x << "," << c.y;
    if (c.result == 0) {
      EXPECT_EQ(id, c.id);
      EXPECT_EQ(xf, c.xf);
      EXPECT_EQ(rk, c.rk);
      EXPECT_EQ(Rd16(rec), c.y);
    }
  }
}

// The eight result bytes sit at offset 6, where a NUMBER has its double. With 0xFF 0xFF at the end
// they hold no number: the first byte tells the kind (0 string, 1 boolean, 2 error) and the third
// holds the boolean or error code.
Bytes FormulaBody(unsigned row, unsigned col, const Bytes& result8) {
  Bytes b = BlankBody(row, col, 15);
  b.insert(b.end(), result8.begin(), result8.end());
  Put16(b, 0); Put32(b, 0);
  Put16(b, 3); b.push_back(0x1E); Put16(b, 1);  // tokens: ptgInt 1
  return b;
}

TEST(ListEx, CellDataGetExDecodesEveryKind) {
  ListEx l;
  // The low two bits of an RK value are flags: 2 marks an integer, 1 a value to be divided by 100.
  // So 1200 with both flags is 12, still reported as an integer, while 1250 becomes 12.5 and is
  // reported as a double.
  Add(l, 0x027E, RkBody(0, 0, 15, (12u << 2) | 2), 0, 0);
  Add(l, 0x027E, RkBody(0, 1, 15, (1200u << 2) | 3), 0, 1);
  Add(l, 0x027E, RkBody(0, 2, 15, (1250u << 2) | 3), 0, 2);
  Add(l, 0x0203, NumberBody(0, 3, 15, -7.5), 0, 3);
  // The two bytes after the XF are the value and a flag that is 1 for an error and 0 for a
  // boolean.
  Bytes be = BlankBody(0, 4, 15); be.push_back(0x07); be.push_back(1);
  Add(l, 0x0205, be, 0, 4);
  Bytes bb = BlankBody(0, 5, 15); bb.push_back(1); bb.push_back(0);
  Add(l, 0x0205, bb, 0, 5);
  Add(l, 0x0006, FormulaBody(0, 6, {1, 0, 1, 0, 0, 0, 0xFF, 0xFF}), 0, 6);
  Bytes strBody; Put16(strBody, 2); strBody.push_back(0); strBody.push_back('h'); strBody.push_back('i');
  // The text of a string result is in the STRING record right behind the formula. The pointer
  // returned must lead to that record's body, past its header.
  Add(l, 0x0006, FormulaBody(0, 7, {0, 0, 0, 0, 0, 0, 0xFF, 0xFF}), 0, 7, -1, Image(0x0207, strBody));
  Add(l, 0x0201, BlankBody(0, 8, 33), 0, 8);
  Add(l, 0x0006, FormulaBody(0, 9, {2, 0, 0x2A, 0, 0, 0, 0xFF, 0xFF}), 0, 9);
  struct Case { int x, result; double dbl; std::int32_t lng; };
  // Results are 1 for an integer, 2 for a double, 3 for a boolean or error, 5 for a string, 0 for
  // a blank and -1 for no cell. TRUE comes back as -1.0, error code 0x07 as 2 and 0x2A as 7. The
  // lng column is compared only where the result is 1.
  const Case cases[] = {{0, 1, 12, 12}, {1, 1, 12, 12}, {2, 2, 12.5, 0}, {3, 2, -7.5, 0}, {4, 3, 2, 0},
                        {5, 3, -1.0, 0}, {6, 3, -1.0, 0}, {7, 5, 0, 0}, {8, 0, 0, 0}, {9, 3, 7, 0},
                        {10, -1, 0, 0}};
  for (const Case& c : cases) {
    std::int32_t lng = 0;
    double dbl = 0;
    const std::uint8_t* str = nullptr;
    int xf = -1;
    ASSERT_EQ(l.CellDataGetEx(c.x, 0, &lng, &dbl, &str, &xf), c.result) << "column " << c.x;
    if (c.result == 1 || c.result == 2 || c.result == 3) { EXPECT_EQ(dbl, c.dbl) << c.x; }
    if (c.result == 1) { EXPECT_EQ(lng, c.lng); }
    if (c.result == 5) {
      ASSERT_NE(str, nullptr);
      EXPECT_EQ(Bytes(str, str + strBody.size()), strBody);
    }
    if (c.x == 8) { EXPECT_EQ(xf, 33); }
  }
}

TEST(ListEx, RefusesMalformedRecords) {
  ListEx l;
  EXPECT_EQ(Add(l, 0x0201, BlankBody(5, 1, 15), 4, 1), -1);          // body row differs
  EXPECT_EQ(Add(l, 0x0201, BlankBody(5, 1, 15), 5, 2), -1);          // body column differs
  EXPECT_EQ(Add(l, 0x0207, BlankBody(5, 1, 15), 5, 1), -1);          // STRING on its own
  EXPECT_EQ(Add(l, 0x00BE, MulBlankBody(5, 1, {15, 15}), 5, 1, 3), -1);  // entries end at 2
  EXPECT_EQ(Add(l, 0x0201, BlankBody(5, 1, 15), 5, 1, -1, Bytes{1, 2}), -1);  // trailing bytes
  // Body and arguments agree here, so the column itself, beyond the 256 a sheet has, is the reason
  // for the refusal.
  EXPECT_EQ(Add(l, 0x0201, BlankBody(5, 300, 15), 5, 300), -1);
  EXPECT_EQ(l.count(), 0);
  EXPECT_EQ(l.totalSize(), 0);
}

TEST(ListEx, ManyAppendsAndAnOutOfOrderBurstKeepOrderAndTotals) {
  ListEx l;
  int n = 0;
  for (int y = 0; y < 10000; ++y)
    for (int x = 0; x < 20; x += 2, ++n) ASSERT_EQ(Add(l, 0x027E, RkBody(y, x, 15, 2), y, x), 0);
  ASSERT_EQ(n, 100000);
  EXPECT_EQ(l.totalSize(), 100000 * 14);
  // Burst: odd columns, rows in a scattered order, some replacing.
  for (int i = 0; i < 5000; ++i) {
    // 7919 shares no factor with 10000, so the 5000 steps reach 5000 different rows. Each row
    // gains one cell in an odd column, and its RK in column 4 is replaced, which is why the count
    // grows by exactly 5000.
    int y = (i * 7919) % 10000;
    ASSERT_EQ(Add(l, 0x0203, NumberBody(y, 1 + (i % 9) * 2, 15, i), y, 1 + (i % 9) * 2), 0);
    ASSERT_EQ(Add(l, 0x0201, BlankBody(y, 4, 15), y, 4), 0);  // replaces an RK
  }
  std::int64_t count = 0;
  std::uint32_t prev = 0;
  bool sorted = true;
  l.ForEachRecord([&](std::span<const std::uint8_t> s) {
    // The span starts at the record header, so row and column are at offsets 4 and 6.
    std::uint32_t k = CellNodeKey(Rd16(s.data() + 4), Rd16(s.data() + 6), Rd16(s.data() + 6));
    // Equal keys fail too, so a duplicate left by a replacement would show. The first record has
    // nothing before it to compare with.
    if (count && k <= prev) sorted = false;
    prev = k;
    ++count;
  });
  EXPECT_TRUE(sorted);
  EXPECT_EQ(count, l.count());
  EXPECT_EQ(SumSizes(l), l.totalSize());
  EXPECT_EQ(l.count(), 100000 + 5000);
  // A copy holds the same bytes.
  ListEx c;
  ASSERT_EQ(c.Copy(l), 0);
  EXPECT_EQ(c.count(), l.count());
  EXPECT_EQ(c.totalSize(), l.totalSize());
  EXPECT_EQ(RowBytes(c, 7919 % 10000), RowBytes(l, 7919 % 10000));
}

TEST(ListEx, DeleteDuringAPassContinuesWithTheNextRecord) {
  ListEx l;
  for (int y = 0; y < 3; ++y) Add(l, 0x0201, BlankBody(y, 0, 15), y, 0);
  Add(l, 0x0201, BlankBody(1, 1, 15), 1, 1);
  std::uint16_t id;
  int len;
  const std::uint8_t* dt;
  std::vector<int> seen;
  l.ResetRead();
  while (l.srtred(id, len, dt, 0) == 0) {
    seen.push_back(Rd16(dt) * 10 + Rd16(dt + 2));
    // Both cells of row 1 are deleted one after the other; 11 and 20 must still be seen, so a
    // deletion may not make the pass skip a record.
    if (Rd16(dt) == 1) { ASSERT_EQ(l.DeleteLastRead(), 0); }
  }
  EXPECT_EQ(seen, (std::vector<int>{0, 10, 11, 20}));
  EXPECT_EQ(l.count(), 2);
  EXPECT_EQ(l.NextRow(1), 2);
  EXPECT_EQ(l.totalSize(), 20);
}

TEST(ListEx, RowInfoGivesColumnsAndBytes) {
  ListEx l;
  Add(l, 0x0203, NumberBody(2, 3, 15, 1), 2, 3);
  Add(l, 0x00BE, MulBlankBody(2, 5, {15, 15, 15}), 2, 5, 7);
  ListEx::RowSummary s;
  ASSERT_TRUE(l.RowInfo(2, s));
  EXPECT_EQ(s.firstCol, 3);
  EXPECT_EQ(s.lastColPlus1, 8);
  // A NUMBER takes 4 + 14 bytes and a MULBLANK of three columns 4 + 12.
  EXPECT_EQ(s.bytes, 18u + 16u);
  EXPECT_EQ(s.records, 2);
  EXPECT_FALSE(l.RowInfo(1, s));

  // The summary follows changes inside the row: a split, a deletion, a
  // record written before the first.
  Add(l, 0x0203, NumberBody(2, 6, 15, 2), 2, 6);  // splits the MULBLANK into 5, 6, 7
  ASSERT_TRUE(l.RowInfo(2, s));
  EXPECT_EQ(s.records, 4);
  EXPECT_EQ(s.lastColPlus1, 8);
  ASSERT_EQ(l.DelRec(7, 2), 0);
  ASSERT_EQ(l.DelRec(6, 2), 0);
  Add(l, 0x0203, NumberBody(2, 1, 15, 3), 2, 1);
  ASSERT_TRUE(l.RowInfo(2, s));
  EXPECT_EQ(s.firstCol, 1);
  EXPECT_EQ(s.lastColPlus1, 6);
  EXPECT_EQ(s.records, 3);
  // Left are NUMBERs in columns 1 and 3 and the one-column BLANK that the split made at 5.
  EXPECT_EQ(s.bytes, 18u + 18u + 10u);
}

}  // namespace
}  // namespace QorvexR
