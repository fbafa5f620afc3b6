/*
 * Tests the containers under the model: List, whose records are linked nodes either appended or
 * placed by key, ListEs, a keyed table read by index, and the smaller pointer, bit, byte and
 * lookup tables. In the sorted calls a new key is put in its place and an equal key normally
 * replaces the old record. Record totals count a four-byte header besides each body. Reading moves
 * a position kept in the container, so a pass begins by setting it back.
 */
#include "model/list.h"

#include <gtest/gtest.h>

#include <vector>

#include "model/cell_records.h"
#include "model/containers.h"
#include "model/list_es.h"

namespace QorvexR {
namespace {

std::vector<std::uint8_t> ColInfo(unsigned first, unsigned last, unsigned width) {
  std::vector<std::uint8_t> b(12, 0);
  Wr16(b.data(), first);
  Wr16(b.data() + 2, last);
  Wr16(b.data() + 4, width);
  return b;
}

TEST(List, AppendKeepsOrderTotalsAndRoom) {
  List l;
  ASSERT_EQ(l.apd(kRecEof), 0);
  ASSERT_EQ(l.apd(kRecCodePage, std::uint16_t{1200}), 0);
  const std::uint8_t es[8] = {1, 0, 0, 0, 0, 0, 0, 0};
  ASSERT_EQ(l.apd(kRecExternSheet, 8, es), 0);
  std::vector<std::uint8_t> font(300, 7);
  ASSERT_EQ(l.fontapd(kRecFont, 300, font.data(), 79), 0);  // longer than the usual room
  EXPECT_EQ(l.count(), 4);
  // Headers of 4 bytes plus bodies of 0, 2, 8 and 300, which add up to 326.
  EXPECT_EQ(l.totalSize(), 4 + 6 + 12 + 304);
  // The 8-byte body still gets the usual room of 64, whereas the font's room grows to its full
  // 300.
  EXPECT_EQ(l.headp()->nextp->nextp->room, 64);
  EXPECT_EQ(l.tailp()->room, 300);
  std::vector<std::uint8_t> written;
  l.ForEachImage([&](std::span<const std::uint8_t> s) { written.insert(written.end(), s.begin(), s.end()); });
  EXPECT_EQ(written.size(), 326u);
  EXPECT_EQ(std::vector<std::uint8_t>(written.begin() + 4, written.begin() + 10),
            (std::vector<std::uint8_t>{0x42, 0x00, 0x02, 0x00, 0xB0, 0x04}));
  l.ResetRead();
  std::uint16_t id;
  int len;
  std::uint8_t* dt;
  int n = 0;
  while (l.red(id, len, dt) == 0) ++n;
  EXPECT_EQ(n, 4);
  EXPECT_EQ(l.red(id, len, dt), -1);
  List c;
  ASSERT_EQ(c.Copy(l, 0, 0), 0);
  EXPECT_EQ(c.totalSize(), l.totalSize());
}

TEST(List, ColInfoEqualKeyReplacesUnlessItReachesColumn256) {
  List l;
  auto put = [&](unsigned f, unsigned la, unsigned w) {
    auto b = ColInfo(f, la, w);
    return l.srtapd(kRecColInfo, 12, b.data(), 0, static_cast<int>(f), static_cast<int>(la), 0, 12);
  };
  ASSERT_EQ(put(2, 4, 100), 0);
  ASSERT_EQ(put(2, 4, 200), 0);  // replaces
  EXPECT_EQ(l.count(), 1);
  EXPECT_EQ(Rd16(l.headp()->body() + 4), 200);
  ASSERT_EQ(put(0, 0, 1), 0);
  ASSERT_EQ(put(10, 256, 300), 0);  // key last column 256 & 0xFF = 0
  ASSERT_EQ(put(10, 0, 400), 0);    // same key: kept both, new one first
  EXPECT_EQ(l.count(), 4);
  std::vector<unsigned> widths;
  for (ListNode* n = l.headp(); n; n = n->nextp) widths.push_back(Rd16(n->body() + 4));
  // The two records sharing a key stand newest first, so 400 comes before 300; the records with
  // lower first columns precede them.
  EXPECT_EQ(widths, (std::vector<unsigned>{1, 200, 400, 300}));
  EXPECT_EQ(l.totalSize(), 4 * 16);
}

TEST(List, SortedModeSplitsMulBlankAndDrawingKeysReplace) {
  List l;
  std::uint8_t img[kMaxBlankRunImage];
  const std::uint16_t xfs[5] = {21, 22, 23, 24, 25};
  std::size_t n = GenRecBE(5, xfs, 10, 2, img);
  // GenRecBE leaves a whole image in img, so the id and length are read from its header and the
  // body starts 4 bytes in.
  ASSERT_EQ(l.srtapd(Rd16(img), Rd16(img + 2), img + 4, 10, 2, 6, 0, 0), 0);
  std::uint8_t blank[6];
  Wr16(blank, 10); Wr16(blank + 2, 4); Wr16(blank + 4, 15);
  ASSERT_EQ(l.srtapd(kRecBlank, 6, blank, 10, 4, 4, 0, 6), 0);
  std::vector<std::uint32_t> keys;
  for (ListNode* p = l.headp(); p; p = p->nextp) keys.push_back(static_cast<std::uint32_t>(p->key));
  EXPECT_EQ(keys, (std::vector<std::uint32_t>{CellNodeKey(10, 2, 3), CellNodeKey(10, 4, 4), CellNodeKey(10, 5, 6)}));
  // A two-column MULBLANK body has 10 bytes: row, first column, two XFs and last column.
  EXPECT_EQ(l.totalSize(), static_cast<std::int32_t>((4 + 10) + (4 + 6) + (4 + 10)));
  (void)n;

  List d;
  const std::uint8_t a[2] = {1, 2}, b[2] = {3, 4};
  ASSERT_EQ(d.Imgapd(kRecTxo, 2, a, 70000, 1, 0, 2), 0);
  ASSERT_EQ(d.Imgapd(kRecMsoDrawing, 2, a, 2, 0, 0, 2), 0);
  ASSERT_EQ(d.Imgapd(kRecTxo, 2, b, 70000, 1, 0, 2), 0);  // 32-bit ordinal: replaces, no wrap
  EXPECT_EQ(d.count(), 2);
  EXPECT_EQ(d.headp()->id(), kRecMsoDrawing);
  EXPECT_EQ(d.tailp()->body()[0], 3);
}

TEST(ListEs, SearchReplaceAndDeleteDuringAPass) {
  ListEs es;
  std::uint32_t ix = 99;
  EXPECT_EQ(es.Search(5, &ix), 0);  // empty table: nothing compared
  EXPECT_EQ(ix, 0u);
  std::uint8_t row[16] = {};
  for (std::uint32_t k : {5u, 1u, 9u, 3u}) {
    Wr16(row, k);
    ASSERT_EQ(es.srtapd(kRecRow, 16, row, k, 0, 16), 0);
  }
  ASSERT_EQ(es.srtapd(kRecRow, 16, row, 3, 0, 16), 0);  // replaces
  EXPECT_EQ(es.count(), 4);
  EXPECT_EQ(es.totalSize(), 4 * 20);
  // ix is the place of a key that is found, or the place where a missing one would go: 4 falls
  // between 3 and 5, so 2, and 10 goes past the end, so 4.
  struct Case { std::uint32_t key; int found; std::uint32_t ix; };
  for (Case c : {Case{1, 1, 0}, Case{3, 1, 1}, Case{4, 0, 2}, Case{9, 1, 3}, Case{10, 0, 4}, Case{0, 0, 0}}) {
    EXPECT_EQ(es.Search(c.key, &ix), c.found) << c.key;
    EXPECT_EQ(ix, c.ix) << c.key;
  }
  es.readIx = 0;
  std::uint16_t id;
  int len;
  std::uint8_t* dt;
  std::vector<std::uint32_t> seen;
  while (es.srtred(id, len, dt, 0) == 0) {
    seen.push_back(es.curRec()->dwKey);
    // Deleting the current record closes the gap, so the read index has to allow for it or key 5
    // would be skipped.
    if (es.curRec()->dwKey == 3) { ASSERT_EQ(es.DeleteRec(), 0); }
  }
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{1, 3, 5, 9}));
  EXPECT_EQ(es.count(), 3);
  EXPECT_EQ(es.totalSize(), 60);
  ListEs copy = es;
  EXPECT_EQ(copy.count(), 3);
  EXPECT_EQ(copy.totalSize(), 60);
}

TEST(Containers, PointerTableGrowthAndSlots) {
  CCtrlBase<int> t;
  int a = 1, b = 2;
  EXPECT_EQ(t.GetAddress(0), nullptr);
  t.SetAddress(0, &a);
  EXPECT_EQ(t.dwTableMax(), 32u);
  t.SetAddress(40, &b);
  EXPECT_EQ(t.dwTableMax(), 96u);  // step 32 + 2 x 32 = 96
  // The count is the highest slot used plus one, empty slots included.
  EXPECT_EQ(t.dwCount(), 41u);
  // Two empty slots go in at the front, moving 0 to 2 and 40 to 42; Delete then takes them out
  // again.
  ASSERT_TRUE(t.Insert(0, 2));
  EXPECT_EQ(t.GetAddress(2), &a);
  EXPECT_EQ(t.GetAddress(42), &b);
  t.Delete(0, 2);
  EXPECT_EQ(t.GetAddress(0), &a);
  EXPECT_EQ(t.GetAddress(41), nullptr);
  EXPECT_EQ(t.GetAddress(1000), nullptr);

  CCtrlBaseEx<std::string> owned;
  owned.AppendOwned(std::make_unique<std::string>("x"));
  owned.SetOwned(0, std::make_unique<std::string>("y"));
  EXPECT_EQ(*owned.GetAddress(0), "y");
}

TEST(Containers, BitTableBufferAndKeyedTable) {
  CBitTable bits;
  ASSERT_TRUE(bits.SetBitSize(1024));
  EXPECT_EQ(bits.SetBit(9, 1), 1);
  // Bit 9 is bit 1 of byte 1, since bits are numbered from the low end of each byte.
  EXPECT_EQ(bits.bytes()[1], 0x02);
  EXPECT_EQ(bits.GetBit(9), 1);
  EXPECT_EQ(bits.SetBit(1024, 1), 0);
  EXPECT_EQ(bits.GetBit(1024), 0);
  bits.ClearBit(9);
  EXPECT_EQ(bits.GetBit(9), 0);

  CBuffer buf;
  EXPECT_EQ(buf.data(), nullptr);
  // A length of -1 has the string measured. The result is 6 characters, while the size of 7
  // includes the closing zero.
  EXPECT_EQ(buf.StringSizeCopy("Sheet1", -1), 6);
  EXPECT_EQ(buf.size(), 7);
  EXPECT_EQ(buf.data()[6], 0);
  buf.SetByteSize(3, false);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf.data()), 3), "She");
  CBuffer copy = buf;
  EXPECT_EQ(copy.size(), 3);

  CTblTool t;
  EXPECT_EQ(t.SetDataTbl(1, "ab", 2), 0);
  // This -1 is no refusal: the value under 1 has been replaced, as the read below shows.
  EXPECT_EQ(t.SetDataTbl(1, "cde", 3), -1);
  char out[4] = {};
  EXPECT_EQ(t.GetDataTbl(1, out), 3);
  EXPECT_EQ(std::string(out, 3), "cde");
  EXPECT_EQ(t.GetDataTbl(2, out), -1);
  EXPECT_EQ(t.SetDataTbl(8, "abc", 3), -1);   // new: value 0
  EXPECT_EQ(t.SetDataTbl(8, "abcd", 4), -1);  // new: value 1
  EXPECT_EQ(t.SetDataTbl(8, "abd", 3), -1);   // new: value 2
  // Under 8 the bytes themselves are looked up: new data gives -1 and takes the next number, known
  // data gives its number. Length counts as well, so "abc" and "abcd" stay apart.
  EXPECT_EQ(t.SetDataTbl(8, "abc", 3), 0);
  EXPECT_EQ(t.SetDataTbl(8, "abcd", 4), 1);
  EXPECT_EQ(t.SetDataTbl(8, "abd", 3), 2);
  for (int i = 0; i < 5000; ++i) t.SetDataTbl(8, &i, sizeof i);
  int k = 4321;
  // The three strings hold numbers 0 to 2, so integer i has number 3 + i.
  EXPECT_EQ(t.SetDataTbl(8, &k, sizeof k), 3 + 4321);
}

TEST(RecordImages, HoldsImagesBackToBack) {
  RecordImages r;
  const std::uint8_t row[16] = {5, 0, 1, 0, 9, 0, 0xFF, 0};
  ASSERT_TRUE(r.Reserve(40));
  ASSERT_TRUE(r.apd(0x0208, 16, row));
  // A record without a body is just its header, bringing the total to 4 + 16 + 4 = 24.
  ASSERT_TRUE(r.apd(0x00D7, 0, nullptr));
  ASSERT_EQ(r.totalSize(), 24);
  const std::vector<std::uint8_t> got(r.data(), r.data() + r.totalSize());
  std::vector<std::uint8_t> want = {0x08, 0x02, 16, 0};
  want.insert(want.end(), row, row + 16);
  want.insert(want.end(), {0xD7, 0x00, 0, 0});
  EXPECT_EQ(got, want);
  r.Release();
  EXPECT_EQ(r.totalSize(), 0);
}

}  // namespace
}  // namespace QorvexR
