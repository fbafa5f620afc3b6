/*
 * Checks a string table written as BIFF8 SST, CONTINUE and EXTSST records. A StrBlock is filled
 * either by WrtStr and then Close, or from a template by BlockAreaCopy for the record bodies,
 * FF_TableSet for the stored index where there is one, and then SetStringTable. Its output is then
 * taken apart by small byte helpers and compared with literal bytes, read back through GetString,
 * or handed to an xlrd script run as a child process. The index tests walk the framed records on
 * their own and compare the positions they find with those FF_Create wrote.
 */
#include "biff/sst.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/codepage.h"

namespace QorvexR {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The body leaves out the four header bytes (id and length), so code that computes stream
// positions has to add them back.
struct Record {
  std::uint16_t id;
  Bytes body;
};

std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
// The upper half is widened before the shift: Le16 promotes to int, and a value of 0x8000 or more
// shifted by 16 would not fit a signed 32-bit int.
std::uint32_t Le32(const std::uint8_t* p) { return Le16(p) | (static_cast<std::uint32_t>(Le16(p + 2)) << 16); }
// Takes 32 bits and drops the upper ones, so Add32 can pass v and then v >> 16 to get
// low-half-first order.
void Add16(Bytes& b, std::uint32_t v) {
  b.push_back(static_cast<std::uint8_t>(v));
  b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Add32(Bytes& b, std::uint32_t v) {
  Add16(b, v);
  Add16(b, v >> 16);
}

// Splits framed bytes into records: two bytes of id, two of length, then the body. Each length has
// to stay within the buffer, since the body is copied by it directly.
std::vector<Record> Parse(std::span<const std::uint8_t> framed) {
  std::vector<Record> out;
  std::size_t pos = 0;
  while (pos + 4 <= framed.size()) {
    const std::uint16_t len = Le16(framed.data() + pos + 2);
    out.push_back({Le16(framed.data() + pos), Bytes(framed.begin() + pos + 4, framed.begin() + pos + 4 + len)});
    pos += 4 + len;
  }
  // The loop stops once fewer than four bytes remain, so a leftover of one to three bytes shows up
  // here as a mismatch.
  EXPECT_EQ(pos, framed.size());
  return out;
}

// A file that cannot be opened gives no bytes, so the caller sees an empty result and no error at
// this point.
Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// A negative result marks the test as failed but does not stop it, because the check sits in a
// function that returns a value; the caller then compares whatever s holds.
std::u16string Read(const StrBlock& sb, std::uint32_t tno) {
  std::u16string s;
  EXPECT_GE(sb.GetString(tno, s), 0) << "string " << tno;
  return s;
}

TEST(StrBlock, DeduplicatesByteForByte) {
  StrBlock sb;
  ASSERT_EQ(sb.WrtStr(u"abc"), 0);
  EXPECT_EQ(sb.isstLast(), 0u);
  ASSERT_EQ(sb.WrtStr(u"abc"), 0);
  EXPECT_EQ(sb.isstLast(), 0u);
  ASSERT_EQ(sb.WrtStr(u"ABC"), 0);
  EXPECT_EQ(sb.isstLast(), 1u);
  // Takes index 2, which is why the 8-bit entry written last gets index 3.
  ASSERT_EQ(sb.WrtStr(u"\u3042"), 0);
  ASSERT_EQ(sb.WrtStr(u"abc\0tail"), 0);  // cut at its NUL: the same string
  EXPECT_EQ(sb.isstLast(), 0u);
  ASSERT_EQ(sb.WrtStr(std::u16string_view(u"abc\0tail", 8)), 0);  // the NUL inside the text
  EXPECT_EQ(sb.isstLast(), 0u);
  ASSERT_EQ(sb.WrtStr(std::string_view("abc")), 0);  // 8-bit source: its own entry
  EXPECT_EQ(sb.isstLast(), 3u);
  ASSERT_EQ(sb.Close(), 0);
  const auto recs = Parse(sb.Records());
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].id, kRecSst);
  // Seven writes leave four entries, and both counts give the entries, not the writes. Each string
  // is a 16-bit character count, an option byte and the characters.
  const Bytes expected = {
      4, 0, 0, 0,                  // cstTotal: distinct strings in a new book
      4, 0, 0, 0,                  // cstUnique
      3, 0, 0, 'a', 'b', 'c',      // 8-bit form, option 0
      3, 0, 0, 'A', 'B', 'C',
      1, 0, 1, 0x42, 0x30,         // U+3042 in the 16-bit form, option 1
      3, 0, 0, 'a', 'b', 'c',
  };
  EXPECT_EQ(recs[0].body, expected);
  // RecordsSize includes the record header: 8 bytes of counts and 6 + 6 + 5 + 6 of strings make
  // 31, plus 4 gives 35.
  EXPECT_EQ(sb.RecordsSize(), expected.size() + 4);
}

TEST(StrBlock, EmptyTableHasNoRecords) {
  StrBlock sb;
  ASSERT_EQ(sb.Close(), 0);
  EXPECT_TRUE(sb.Records().empty());
  std::u16string s;
  // With no strings, index 0 is already past the end and is refused with -1.
  EXPECT_EQ(sb.GetString(0, s), -1);
}

// One filler string brings the first body to `fill` bytes used, then `text`
// is added; the records around the boundary must come out as stated.
TEST(StrBlock, SplitsAtTheRecordBoundaryByTheBiff8Rules) {
  const std::u16string kana(20, u'\u3042');
  // A body holds at most 8224 bytes. With fill 8200 the header ends at 8203 and leaves 21 bytes:
  // 21 narrow characters, or 10 wide ones that end at 8223 with one byte unused. A string header
  // goes into the current record if it starts at 8208 or before, that is with at least 16 bytes
  // free; at 8209 the whole string moves to the CONTINUE.
  struct Case {
    const char* name;
    std::size_t fill;
    std::u16string text;
    std::size_t firstLen;  // body length of the SST record
    Bytes firstTail;       // its last bytes
    // Characters carried over are preceded by a fresh option byte, while a string that starts in
    // the CONTINUE begins with its own count.
    Bytes cont;            // body of the CONTINUE record (empty: none)
  } cases[] = {
      {"8-bit split, new option byte 0", 8200, std::u16string(40, u'x'), 8224,
       Bytes{40, 0, 0, 'x'}, [] { Bytes b{0}; b.insert(b.end(), 19, 'x'); return b; }()},
      {"16-bit split at an even count, option byte 1", 8200, kana, 8223,
       Bytes{20, 0, 1, 0x42, 0x30}, [] { Bytes b{1}; for (int i = 0; i < 10; ++i) b.insert(b.end(), {0x42, 0x30}); return b; }()},
      {"16-bit split, even room", 8201, kana, 8224,
       Bytes{20, 0, 1, 0x42, 0x30}, [] { Bytes b{1}; for (int i = 0; i < 10; ++i) b.insert(b.end(), {0x42, 0x30}); return b; }()},
      {"header at 8208 still fits", 8208, u"abc", 8214, Bytes{3, 0, 0, 'a', 'b', 'c'}, {}},
      {"header from 8209 starts a CONTINUE", 8209, u"abc", 8209, Bytes{'y'}, Bytes{3, 0, 0, 'a', 'b', 'c'}},
      {"exactly full record", 8200, std::u16string(21, u'x'), 8224, Bytes{21, 0, 0, 'x'}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StrBlock sb;
    // The counts take 8 bytes and the filler's own header 3, so for fill 8200 the filler has 8189
    // characters and the next string starts at body offset 8200.
    ASSERT_EQ(sb.WrtStr(std::u16string(c.fill - 8 - 3, u'y')), 0);
    ASSERT_EQ(sb.WrtStr(c.text), 0);
    ASSERT_EQ(sb.Close(), 0);
    const auto recs = Parse(sb.Records());
    ASSERT_EQ(recs.size(), c.cont.empty() ? 1u : 2u);
    ASSERT_EQ(recs[0].body.size(), c.firstLen);
    const Bytes& b0 = recs[0].body;
    // A tail of several bytes is the start of the entry for `text`, matched from `fill` on. A
    // single byte means that the text went to the CONTINUE as a whole, so the first body has to
    // end with the filler's 'y'.
    if (c.firstTail.size() > 1) {
      // The header of `text` sits at `fill`.
      EXPECT_EQ(Bytes(b0.begin() + c.fill, b0.begin() + c.fill + c.firstTail.size()), c.firstTail);
    } else {
      EXPECT_EQ(b0.back(), c.firstTail[0]);
    }
    if (!c.cont.empty()) {
      EXPECT_EQ(recs[1].id, kRecContinue);
      EXPECT_EQ(recs[1].body, c.cont);
    }
    // Index 0 is the filler. Reading index 1 shows that the parts on both sides of the boundary
    // are joined without the inserted option byte.
    EXPECT_EQ(Read(sb, 1), c.text);
  }
}

TEST(StrBlock, LongStringsAreCutAndReadBack) {
  StrBlock sb;
  // Longer than the 32767 units an entry can hold, so the table stores the first 32767 and drops
  // the rest.
  std::u16string wide(40000, u'\u65E5');
  ASSERT_EQ(sb.WrtStr(wide), 0);
  // 32766 letters and a surrogate pair make 32768 units. A cut at 32767 would keep half of the
  // pair, so the entry ends at 32766.
  std::u16string pair = std::u16string(32766, u'a') + u"\U0001F600";
  ASSERT_EQ(sb.WrtStr(pair), 0);  // unit 32767 is a high surrogate: cut before it
  ASSERT_EQ(sb.WrtStr(std::u16string(32767, u'b')), 0);
  // Written again, whole or as already cut: the strings found, none added.
  for (const std::u16string& again : {wide, wide.substr(0, 32767), pair, pair.substr(0, 32766)}) {
    ASSERT_EQ(sb.WrtStr(again), 0);
    // The lookup has to work on the text after the cut; if it compared the uncut text, writing
    // `wide` again would add a fourth entry.
    EXPECT_EQ(sb.isstLast(), again[0] == u'a' ? 1u : 0u);
  }
  EXPECT_EQ(sb.cstUnique(), 3u);
  ASSERT_EQ(sb.Close(), 0);
  EXPECT_EQ(Read(sb, 0), wide.substr(0, 32767));
  EXPECT_EQ(Read(sb, 1), pair.substr(0, 32766));
  EXPECT_EQ(Read(sb, 2), std::u16string(32767, u'b'));
  for (const auto& r : Parse(sb.Records())) EXPECT_LE(r.body.size(), kMaxRecordBody);
}

TEST(StrBlock, GetStringDeliversBothFormsWithinTheDestination) {
  StrBlock sb;
  ASSERT_EQ(sb.WrtStr(u"\u65E5\u672Cx"), 0);
  char16_t w[3];
  // A default span has no buffer and asks for the length: three units, without the terminator.
  EXPECT_EQ(sb.GetString(0, std::span<char16_t>()), 3);
  // Three units of room hold two characters and the terminator, so the text is cut and the count
  // returned is what was delivered.
  EXPECT_EQ(sb.GetString(0, w), 2);
  EXPECT_EQ(std::u16string(w), u"\u65E5\u672C");
  char a[4];
  // The 8-bit form is counted in code-page bytes: two for each of the kanji and one for 'x' make
  // 5.
  EXPECT_EQ(sb.GetString(0, std::span<char>()), 5);
  // Four bytes leave three for text after the terminator. The first character takes two, and half
  // of the second must not be delivered.
  EXPECT_EQ(sb.GetString(0, a), 2);  // the second character would not fit whole
  EXPECT_EQ(std::string(a), "\x93\xFA");
  // A zero size with a real pointer is an error, unlike the null span above, because there is no
  // room even for the terminator.
  EXPECT_EQ(sb.GetString(0, std::span<char>(a, 0)), -1);
  EXPECT_EQ(sb.GetString(1, a), -1);
}

// Stream position of string i, found by walking the framed records.
std::vector<std::pair<std::uint32_t, std::uint16_t>> StringStarts(const StrBlock& sb, std::uint32_t base) {
  std::vector<std::pair<std::uint32_t, std::uint16_t>> out;
  const auto recs = Parse(sb.Records());
  // Stream position of the current record's body. `base` is that of the SST body, so each step to
  // the next record adds the body length and the 4 bytes of the next header.
  std::uint32_t recBody = base;
  // The first string follows the two 4-byte counts.
  std::size_t rec = 0, pos = 8;
  for (std::uint32_t i = 0; i < sb.cstUnique(); ++i) {
    // An SST that holds nothing but its counts ends at offset 8, so its first string is found at
    // the start of the following CONTINUE.
    if (pos == recs[rec].body.size()) {
      recBody += static_cast<std::uint32_t>(recs[rec].body.size()) + 4;
      ++rec;
      pos = 0;
    }
    // An index entry needs both the absolute position and the offset from the record's header,
    // hence the added 4.
    out.push_back({recBody + static_cast<std::uint32_t>(pos), static_cast<std::uint16_t>(pos + 4)});
    const Bytes& b = recs[rec].body;
    std::size_t left = Le16(&b[pos]);
    // Bit 0 of the option byte selects 16-bit characters. The other bits are not looked at, so the
    // walk suits strings without formatting runs or extended data.
    const bool wide = b[pos + 2] & 1;
    pos += 3;
    for (;;) {
      // The division rounds down, so an odd byte at the end of a record is not counted as a wide
      // character.
      const std::size_t take = std::min(left, (b.size() - pos) / (wide ? 2 : 1));
      pos += take * (wide ? 2 : 1);
      left -= take;
      if (!left) break;
      recBody += static_cast<std::uint32_t>(recs[rec].body.size()) + 4;
      ++rec;
      // A continued string resumes after the option byte of the CONTINUE. The width found at its
      // start is kept for the later parts.
      pos = 1;
    }
    // A string that ends exactly with its record puts the next one at offset 0 of the following
    // record, where no option byte comes first.
    if (pos == recs[rec].body.size() && rec + 1 < recs.size()) {
      recBody += static_cast<std::uint32_t>(recs[rec].body.size()) + 4;
      ++rec;
      pos = 0;
    }
  }
  return out;
}

// Every filled EXTSST entry points at the first string of its bucket.
void ExpectBuckets(const StrBlock& sb, const Bytes& ext, int bucket, std::uint32_t base, int filled) {
  // The walk needs the same base that was given to FF_Create, or every position would be off by
  // the difference.
  const auto starts = StringStarts(sb, base);
  for (int i = 0; i < filled; ++i) {
    const auto& want = starts[static_cast<std::size_t>(i) * bucket];
    // Entries of 8 bytes follow the 2-byte bucket size: position, offset, then a zero word. Entry
    // 1 therefore has its parts at 10, 14 and 16.
    EXPECT_EQ(Le32(&ext[2 + 8 * i]), want.first) << "bucket " << i;
    EXPECT_EQ(Le16(&ext[6 + 8 * i]), want.second) << "bucket " << i;
    EXPECT_EQ(Le16(&ext[8 + 8 * i]), 0);
  }
}

TEST(StrBlock, ExtSstOfKnownTables) {
  // In these cases the body has room for strings / bucket + 40 entries: 10 / 8 + 40 = 41, and 2 +
  // 8 * 41 = 330. The filled ones are the strings divided by the bucket, rounded up. The last two
  // cases sit on either side of the step at which the bucket doubles from 8 to 16.
  struct Case {
    std::uint32_t strings;
    std::size_t length;
    int bucket, bodySize, filled;
  } cases[] = {
      {10, 2, 8, 330, 2},
      {100, 30, 8, 418, 13},
      {2000, 30, 16, 1322, 125},
      {1719, 12, 8, 2034, 215},
      {1720, 12, 16, 1178, 108},
  };
  const std::uint32_t base = 0x1234;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strings);
    StrBlock sb;
    for (std::uint32_t i = 0; i < c.strings; ++i) {
      std::u16string s(1, u's');
      s.append(c.length, static_cast<char16_t>(u'0' + i % 10));
      // The number at the end keeps the strings distinct; equal ones would be merged and the table
      // would hold fewer than c.strings.
      s += platform::Utf8ToUtf16(std::to_string(i));
      ASSERT_EQ(sb.WrtStr(s), 0);
    }
    ASSERT_EQ(sb.Close(), 0);
    const auto plan = sb.PlanExtSst();
    EXPECT_EQ(plan.bucket, c.bucket);
    EXPECT_EQ(plan.bodySize, c.bodySize);
    // A non-zero pattern, so that the loop at the end can tell entries FF_Create cleared from
    // entries it left alone.
    Bytes body(plan.bodySize, 0xEE);
    EXPECT_EQ(sb.FF_Create(body, plan.bucket, base), c.filled);
    EXPECT_EQ(Le16(&body[0]), c.bucket);
    ExpectBuckets(sb, body, c.bucket, base, c.filled);
    for (std::size_t i = 2 + 8 * c.filled; i < body.size(); ++i) ASSERT_EQ(body[i], 0) << i;
  }
}

TEST(StrBlock, ExtSstBytesOfASmallTable) {
  StrBlock sb;
  // Each string takes 3 + 2 = 5 bytes, so string 8, the first of the second bucket, starts at body
  // offset 8 + 8 * 5 = 48.
  for (char16_t c = u'0'; c <= u'9'; ++c) ASSERT_EQ(sb.WrtStr(std::u16string(2, c)), 0);
  ASSERT_EQ(sb.Close(), 0);
  Bytes body(sb.PlanExtSst().bodySize);
  ASSERT_EQ(body.size(), 330u);
  ASSERT_EQ(sb.FF_Create(body, 8, 1000), 2);
  const Bytes head = {
      8, 0,                               // strings per bucket
      0xF0, 0x03, 0, 0, 12, 0, 0, 0,      // string 0: 1000 + 8, offset 8 + 4
      0x18, 0x04, 0, 0, 52, 0, 0, 0,      // string 8: 1000 + 48, offset 48 + 4
  };
  EXPECT_EQ(Bytes(body.begin(), body.begin() + 18), head);
}

// ---- templates --------------------------------------------------------------

struct Fixture {
  std::vector<Record> sst;  // SST and CONTINUE
  Bytes extsst;
};

// Puts the index aside and keeps the other records in file order, since a string may run from one
// into the next. Without an index in the file, extsst stays empty.
Fixture LoadRecords(const std::string& name) {
  Fixture f;
  for (auto& r : Parse(ReadFile(std::string(QORVEX_TEST_DATA) + "/" + name))) {
    if (r.id == kRecExtSst) f.extsst = r.body;
    else f.sst.push_back(std::move(r));
  }
  return f;
}

// Only bodies are handed over: the first one is taken as the SST and the later ones as its
// CONTINUEs, so the order matters. A failed ASSERT returns from this helper alone, not from the
// calling test.
void Take(StrBlock& sb, const std::vector<Record>& recs) {
  for (const auto& r : recs) ASSERT_EQ(sb.BlockAreaCopy(r.body), 0);
}

// Takes a template's table over as the intake of a book does.
void LoadTemplate(StrBlock& sb, const Fixture& f) {
  Take(sb, f.sst);
  // The stored index goes in after the records and before SetStringTable, which decodes the
  // strings.
  ASSERT_EQ(sb.FF_TableSet(f.extsst), 0);
  ASSERT_EQ(sb.SetStringTable(), 0);
}

// Strings of a book as xlrd reads them; empty when xlrd cannot be run.
std::vector<std::u16string> XlrdStrings(const std::string& path, bool cells, bool& ran) {
  std::vector<std::u16string> out;
  const std::string cmd = std::string(QORVEX_TEST_TOOLS) + "/xlrd_strings.py " + (cells ? "--cells " : "") + "'" + path + "'";
  FILE* p = popen(cmd.c_str(), "r");
  // Stays false until the child has ended with status 0. An empty list can also mean an empty
  // table, so callers have to look at this flag first.
  ran = false;
  if (!p) return out;
  std::string line;
  int ch;
  while ((ch = fgetc(p)) != EOF) {
    // A newline ends a string, so an empty line yields an empty string and keeps the indexes of
    // those after it in step.
    if (ch != '\n') { line.push_back(static_cast<char>(ch)); continue; }
    std::u16string s;
    for (std::size_t i = 0; i + 4 <= line.size(); i += 4) {
      // Four hex digits make one UTF-16 unit, low byte first: "4230" gives lo 0x42 and hi 0x30, so
      // 0x3042.
      const auto lo = std::stoul(line.substr(i, 2), nullptr, 16), hi = std::stoul(line.substr(i + 2, 2), nullptr, 16);
      s.push_back(static_cast<char16_t>(lo | (hi << 8)));
    }
    out.push_back(std::move(s));
    line.clear();
  }
  ran = pclose(p) == 0;
  return out;
}

TEST(StrBlock, ReadsTheTablesOfOtherWriters) {
  struct Case {
    const char* records;
    const char* book;
    std::uint32_t sstPos;  // stream offset of the SST header in the book
    std::uint32_t unique;
  } cases[] = {
      {"swe_strings.sst.bin", "swe_strings.xls", 0x478, 609},
      {"lo97_values.sst.bin", "lo97_values.xls", 0x683, 73},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.book);
    const Fixture f = LoadRecords(c.records);
    StrBlock sb;
    Take(sb, f.sst);
    ASSERT_EQ(sb.FF_TableSet(f.extsst), 0);
    ASSERT_EQ(sb.SetStringTable(), 0);
    EXPECT_EQ(sb.tmplCount(), c.unique);
    EXPECT_EQ(sb.tmplDecoded(), c.unique);
    // The records are kept as they were.
    Bytes original;
    // LoadRecords took the headers off, so the framing is put back before the comparison.
    for (const auto& r : f.sst) {
      Add16(original, r.id);
      Add16(original, static_cast<std::uint32_t>(r.body.size()));
      original.insert(original.end(), r.body.begin(), r.body.end());
    }
    EXPECT_EQ(Bytes(sb.Records().begin(), sb.Records().end()), original);
    // Built again for the same position, the index equals the writer's.
    Bytes ext(f.extsst.size());
    // The bucket size comes from the writer's own index, and the position is that of the SST body:
    // 0x478 + 4 = 0x47C for the first book.
    sb.FF_Create(ext, Le16(f.extsst.data()), c.sstPos + 4);
    EXPECT_EQ(ext, f.extsst);

    bool ran = false;
    const auto want = XlrdStrings(std::string(QORVEX_TEST_DATA) + "/" + c.book, false, ran);
    if (!ran) {
      ADD_FAILURE() << "xlrd helper did not run";
      // Goes on with the next book, so the checks that do not need the helper still run there.
      continue;
    }
    ASSERT_EQ(want.size(), c.unique);
    for (std::uint32_t i = 0; i < c.unique; ++i) EXPECT_EQ(Read(sb, i), want[i]) << "string " << i;
  }
}

TEST(StrBlock, SweStringsHoldTheStatedValues) {
  StrBlock sb;
  // The stored index is left out here: strings can be decoded from the records alone.
  Take(sb, LoadRecords("swe_strings.sst.bin").sst);
  ASSERT_EQ(sb.SetStringTable(), 0);
  EXPECT_EQ(Read(sb, 0), u"first");
  EXPECT_EQ(Read(sb, 1), u"\u65E5\u672C\u8A9E");
  EXPECT_EQ(Read(sb, 5), u"\uFF8A\uFF9D\uFF76\uFF78");
  EXPECT_EQ(Read(sb, 6), u"");
  // At 8224 bytes a record this string spans several CONTINUEs, so it covers joining over more
  // than one boundary.
  EXPECT_EQ(Read(sb, 7), std::u16string(32767, u'x'));
  EXPECT_EQ(Read(sb, 8), u"last");
  EXPECT_EQ(Read(sb, 9), u"short string number 0000");
  EXPECT_EQ(sb.cstTotal(), 611u);
  std::u16string s;
  EXPECT_EQ(sb.GetString(609, s), -1);
}

TEST(StrBlock, TemplateTableKeepsItsRecordsAndTakesNewStrings) {
  const Fixture f = LoadRecords("lo97_values.sst.bin");
  StrBlock sb;
  ASSERT_NO_FATAL_FAILURE(LoadTemplate(sb, f));
  const std::u16string kind = Read(sb, 0);
  ASSERT_EQ(sb.WrtStr(u"new one"), 0);
  EXPECT_EQ(sb.isstLast(), 73u);
  ASSERT_EQ(sb.WrtStr(kind), 0);  // template strings are not in the set
  // The same text as string 0 still gets a new index, as the lookup covers only strings added
  // after the template.
  EXPECT_EQ(sb.isstLast(), 74u);
  ASSERT_EQ(sb.WrtStr(u"new one"), 0);
  EXPECT_EQ(sb.isstLast(), 73u);
  ASSERT_EQ(sb.Close(), 0);
  const auto recs = Parse(sb.Records());
  ASSERT_EQ(recs.size(), f.sst.size() + 1);
  // Record 0 is left out because its counts are rewritten when strings are added; the other
  // template bodies must stay as they were.
  for (std::size_t i = 1; i < f.sst.size(); ++i) EXPECT_EQ(recs[i].body, f.sst[i].body);
  // Three writes add two entries; the repeated "new one" raises neither count.
  EXPECT_EQ(Le32(recs[0].body.data()), 76u);  // 74 + 2 new
  EXPECT_EQ(Le32(recs[0].body.data() + 4), 75u);
  EXPECT_EQ(recs.back().id, kRecContinue);
  // New strings get a CONTINUE of their own. It opens with a character count, not an option byte,
  // because no string runs into it.
  EXPECT_EQ(recs.back().body, (Bytes{7, 0, 0, 'n', 'e', 'w', ' ', 'o', 'n', 'e', 4, 0, 0, 'K', 'i', 'n', 'd'}));
  EXPECT_EQ(Read(sb, 73), u"new one");
  EXPECT_EQ(Read(sb, 74), kind);
  // The last template string is read next to the appended record, and a second table without
  // additions supplies the expected text.
  EXPECT_EQ(Read(sb, 72), [&] { StrBlock t; Take(t, f.sst); t.SetStringTable(); return Read(t, 72); }());
}

TEST(StrBlock, ExtSstOfATemplateWithNewStringsPointsAtEveryBucket) {
  const Fixture f = LoadRecords("swe_strings.sst.bin");
  StrBlock sb;
  ASSERT_NO_FATAL_FAILURE(LoadTemplate(sb, f));
  // The template counts 611 references to 609 strings: buckets follow the
  // string index, so the first new bucket starts at string 616.
  for (int i = 0; i < 300; ++i) {
    std::u16string s(1, u'n');
    s += platform::Utf8ToUtf16(std::to_string(i));
    ASSERT_EQ(sb.WrtStr(s), 0);
  }
  ASSERT_EQ(sb.Close(), 0);
  const auto plan = sb.PlanExtSst();
  Bytes ext(plan.bodySize);
  const int filled = sb.FF_Create(ext, plan.bucket, 0x47C);
  // 609 template strings and 300 new ones, rounded up to whole buckets: for a bucket of 8, (909 +
  // 7) / 8 = 114.
  EXPECT_EQ(filled, (909 + plan.bucket - 1) / plan.bucket);
  ExpectBuckets(sb, ext, plan.bucket, 0x47C, filled);
}

TEST(StrBlock, CountsOnlySstIsReadLikeAFullOne) {
  // The same strings once in one SST and once as an 8-byte SST whose
  // strings all follow in a CONTINUE record.
  Bytes strings = {2, 0, 0, 'a', 'b', 1, 0, 1, 0x42, 0x30};
  // Total and unique count, both 2, before the strings.
  Bytes full = {2, 0, 0, 0, 2, 0, 0, 0};
  full.insert(full.end(), strings.begin(), strings.end());
  StrBlock one, two;
  ASSERT_EQ(one.BlockAreaCopy(full), 0);
  ASSERT_EQ(two.BlockAreaCopy(Bytes(full.begin(), full.begin() + 8)), 0);
  ASSERT_EQ(two.BlockAreaCopy(strings), 0);
  ASSERT_EQ(one.SetStringTable(), 0);
  ASSERT_EQ(two.SetStringTable(), 0);
  for (std::uint32_t i = 0; i < 2; ++i) EXPECT_EQ(Read(one, i), Read(two, i));
  EXPECT_EQ(Read(two, 1), u"\u3042");
  const auto recs = Parse(two.Records());
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].body.size(), 8u);  // kept as it was: no record above 8224 bytes
}

TEST(StrBlock, BytesAfterTheCountedStringsAreCutOff) {
  // Two strings counted ("ab", "c"); what follows them is no string, and a
  // string added later must come right after the second.
  const Bytes strings = {2, 0, 0, 'a', 'b', 1, 0, 0, 'c'};
  auto sst = [&](const Bytes& tail) {
    Bytes b;
    Add32(b, 2);  // total
    Add32(b, 2);  // unique
    for (std::uint8_t x : strings) b.push_back(x);
    for (std::uint8_t x : tail) b.push_back(x);
    return b;
  };
  // In the third case the second string is split after its count. Its CONTINUE is cut back to the
  // option byte and 'c', and the record holding 7 is dropped whole, which leaves two.
  struct Case {
    const char* name;
    std::vector<Bytes> records;
    std::size_t kept;  // template records left
  } cases[] = {
      {"zero bytes in the SST", {sst({0, 0, 0, 0, 0})}, 1},
      {"a CONTINUE after the last string", {sst({}), {1, 0, 0, 'z'}}, 1},
      {"bytes after a string continued", {{2, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 'a', 'b', 1, 0}, {0, 'c', 9, 9}, {7}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StrBlock sb;
    for (const Bytes& r : c.records) ASSERT_EQ(sb.BlockAreaCopy(r), 0);
    ASSERT_EQ(sb.SetStringTable(), 0);
    ASSERT_EQ(sb.WrtStr(u"new"), 0);
    EXPECT_EQ(sb.isstLast(), 2u);
    ASSERT_EQ(sb.Close(), 0);
    const auto recs = Parse(sb.Records());
    ASSERT_EQ(recs.size(), c.kept + 1);
    // The template's records end with its last counted string: their bodies
    // after the counts are the two strings, a continued one with its option
    // byte in the CONTINUE.
    Bytes kept;
    // The 8 bytes of counts are skipped in the first body. In the split case 7 bytes remain there
    // and 2 come from the CONTINUE, together the nine of `strings`.
    for (std::size_t i = 0; i < c.kept; ++i)
      kept.insert(kept.end(), recs[i].body.begin() + (i == 0 ? 8 : 0), recs[i].body.end());
    EXPECT_EQ(kept, strings);
    EXPECT_EQ(Le32(recs[0].body.data()), 3u);      // total
    EXPECT_EQ(Le32(recs[0].body.data() + 4), 3u);  // unique
    EXPECT_EQ(recs.back().id, kRecContinue);
    EXPECT_EQ(recs.back().body, (Bytes{3, 0, 0, 'n', 'e', 'w'}));  // count, option, characters
    EXPECT_EQ(Read(sb, 1), u"c");
    EXPECT_EQ(Read(sb, 2), u"new");
  }
}

TEST(StrBlock, MalformedTablesDecodeBoundedly) {
  auto counts = [](std::uint32_t total, std::uint32_t unique) {
    Bytes b;
    Add32(b, total);
    Add32(b, unique);
    return b;
  };
  auto cat = [](Bytes a, const Bytes& b) { a.insert(a.end(), b.begin(), b.end()); return a; };
  // Decoding stops at the first string that cannot be read in full; `decoded` counts those before
  // it and `result` tells why it stopped. A count of 0xFFFFFFF0 with one string present thus ends
  // after one. A result of 0 covers inputs that are tolerated, such as an empty CONTINUE or an SST
  // shorter than its counts.
  struct Case {
    const char* name;
    std::vector<Bytes> records;
    int result;
    std::uint32_t decoded;
  } cases[] = {
      {"count larger than present", {cat(counts(5, 5), {1, 0, 0, 'a', 1, 0, 0, 'b'})}, kSstBadHeader, 2},
      {"huge count", {cat(counts(0xFFFFFFF0u, 0xFFFFFFF0u), {1, 0, 0, 'a'})}, kSstBadHeader, 1},
      {"string cut in the middle", {cat(counts(1, 1), {10, 0, 0, 'a', 'b', 'c'})}, kSstCharsCut, 0},
      {"16-bit string with an odd byte count", {cat(counts(1, 1), {2, 0, 1, 'a', 0, 'b'})}, kSstCharsCut, 0},
      {"odd byte passed over at a continuation", {cat(counts(1, 1), {2, 0, 1, 'a', 0, 'z'}), {1, 'b', 0}}, 0, 1},
      {"CONTINUE chain cut short", {cat(counts(2, 2), {4, 0, 0, 'a'}), {0, 'b'}}, kSstCharsCut, 0},
      {"empty CONTINUE passed over", {cat(counts(1, 1), {2, 0, 0, 'a'}), {}, {0, 'b'}}, 0, 1},
      {"count split over records", {cat(counts(1, 1), {2}), {0, 0, 'a', 'b'}}, kSstBadHeader, 0},
      {"count of 0x8000 and more", {cat(counts(1, 1), {0, 0x80, 0})}, kSstBadCount, 0},
      {"option byte missing", {cat(counts(1, 1), {1, 0})}, kSstNoOptionByte, 0},
      {"option byte in the next record", {cat(counts(1, 1), {1, 0}), {0, 'q'}}, 0, 1},
      {"run count outside the record", {cat(counts(1, 1), {1, 0, 8, 1}), {0, 'a'}}, kSstBadHeader, 0},
      {"runs missing", {cat(counts(1, 1), {1, 0, 8, 2, 0, 'a', 1, 0, 0, 0})}, kSstTailCut, 0},
      {"runs continued", {cat(counts(1, 1), {1, 0, 8, 1, 0, 'a', 1, 0}), {0, 0}}, 0, 1},
      {"extended data too long", {cat(counts(1, 1), {1, 0, 4, 0xFF, 0xFF, 0xFF, 0xFF, 'a'})}, kSstTailCut, 0},
      {"SST shorter than its counts", {{3, 0, 0}}, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StrBlock sb;
    for (const Bytes& r : c.records) ASSERT_EQ(sb.BlockAreaCopy(r), 0);
    EXPECT_EQ(sb.SetStringTable(), c.result);
    EXPECT_EQ(sb.tmplDecoded(), c.decoded);
    for (std::uint32_t i = 0; i < 4; ++i) {
      std::u16string s;
      const int r = sb.GetString(i, s);
      // Four indexes reach past the decoded strings in each case, so both sides are checked: below
      // `decoded` a string is returned, from there on -1 or another negative value.
      EXPECT_EQ(r >= 0, i < c.decoded) << "string " << i;
    }
    // New strings still go in after whatever the template held.
    ASSERT_EQ(sb.WrtStr(u"after"), 0);
    // The index is taken from isstLast because it depends on how the malformed template was
    // counted.
    EXPECT_EQ(Read(sb, sb.isstLast()), u"after");
  }
  StrBlock sb;
  // One byte above the largest record body is refused.
  EXPECT_EQ(sb.BlockAreaCopy(Bytes(kMaxRecordBody + 1)), -1);
}

TEST(StrBlock, TemplateExtSstFieldsAreBounded) {
  const Fixture f = LoadRecords("swe_strings.sst.bin");
  struct Case {
    Bytes body;
    int bucketSize;
  } cases[] = {
      {{0, 0}, 8},            // bucket size 0
      {{0xFF, 0xFF}, 8},      // negative
      {{3, 0, 1, 2}, 3},      // entries missing
      {{}, 8},                // too short: refused, size stays
  };
  for (const Case& c : cases) {
    StrBlock sb;
    Take(sb, f.sst);
    EXPECT_EQ(sb.FF_TableSet(c.body), c.body.size() < 2 ? -1 : 0);
    EXPECT_EQ(sb.bucketSize(), c.bucketSize);
    // Strings divided by the bucket size, plus one for a partly filled bucket: 609 / 8 + 1 = 77.
    EXPECT_LE(sb.BucketCount(), sb.cstUnique() / sb.bucketSize() + 1);
    ASSERT_EQ(sb.SetStringTable(), 0);
    const auto plan = sb.PlanExtSst();
    Bytes ext(plan.bodySize);
    EXPECT_GT(sb.FF_Create(ext, plan.bucket, 0x47C), 0);
    // The first entry points at string 0, which lies 8 bytes of counts into the SST body.
    EXPECT_EQ(Le32(&ext[2]), 0x47Cu + 8);
  }
}

// ---- read back by an independent reader --------------------------------------

// A bare BIFF8 workbook stream: globals with one sheet and the table, and a
// sheet whose column A holds string i in row i.
Bytes MakeStream(const StrBlock& sb, std::uint32_t cells) {
  Bytes s;
  auto rec = [&](std::uint16_t id, const Bytes& body) {
    Add16(s, id);
    Add16(s, static_cast<std::uint32_t>(body.size()));
    s.insert(s.end(), body.begin(), body.end());
  };
  auto bof = [](std::uint16_t type) {
    Bytes b;
    Add16(b, 0x0600); Add16(b, type); Add16(b, 0x15EC); Add16(b, 0x07CD);
    Add32(b, 0xC1); Add32(b, 0x306);
    return b;
  };
  rec(0x0809, bof(0x0005));
  rec(0x0042, {0xB0, 0x04});  // CODEPAGE 1200
  // Offset of the sheet position within the BOUNDSHEET body. It is written as zero and filled in
  // once the sheet's place is known.
  const std::size_t boundsheet = s.size() + 4;
  rec(0x0085, {0, 0, 0, 0, 0, 0, 1, 0, 'S'});
  const std::uint32_t sstBody = static_cast<std::uint32_t>(s.size()) + 4;
  // Records() is framed already, so it is appended as it is and not through `rec`, which would add
  // a second header.
  s.insert(s.end(), sb.Records().begin(), sb.Records().end());
  const auto plan = sb.PlanExtSst();
  Bytes ext(plan.bodySize);
  // The index stores absolute stream positions, so it can be built only after the place of the SST
  // in this stream is fixed.
  sb.FF_Create(ext, plan.bucket, sstBody);
  rec(kRecExtSst, ext);
  rec(0x000A, {});
  const auto sheet = static_cast<std::uint32_t>(s.size());
  for (int i = 0; i < 4; ++i) s[boundsheet + i] = static_cast<std::uint8_t>(sheet >> (8 * i));
  rec(0x0809, bof(0x0010));
  for (std::uint32_t i = 0; i < cells; ++i) {
    Bytes b;
    // Row, column 0, format 0 and string index. The row has 16 bits, so `cells` may be at most
    // 65536.
    Add16(b, i); Add16(b, 0); Add16(b, 0); Add32(b, i);
    rec(0x00FD, b);
  }
  rec(0x000A, {});
  return s;
}

TEST(StrBlock, XlrdReadsOurTableBack) {
  std::vector<std::u16string> texts = {
      u"first", u"\u65E5\u672C\u8A9E\u306E\u6587\u5B57\u5217", u"", u"\uFF8A\uFF9D\uFF76\uFF78",
      std::u16string(32767, u'z'), std::u16string(9000, u'\u3042'), u"caf\u00E9",
  };
  // Strings that start around the record ends, in both widths.
  for (int i = 0; i < 3000; ++i) {
    std::u16string s(1, u's');
    s += platform::Utf8ToUtf16(std::to_string(i));
    // Every third string has a character outside Latin-1 and so needs the 16-bit form, which mixes
    // both widths along the record ends.
    if (i % 3 == 0) s.push_back(u'\u3042');
    texts.push_back(std::move(s));
  }
  StrBlock sb;
  for (const auto& t : texts) ASSERT_EQ(sb.WrtStr(t), 0);
  // A repeated text must not add an entry, or the count below would exceed the number of texts.
  ASSERT_EQ(sb.WrtStr(u"first"), 0);
  ASSERT_EQ(sb.Close(), 0);
  ASSERT_EQ(sb.cstUnique(), texts.size());
  const Bytes stream = MakeStream(sb, sb.cstUnique());
  const auto path = (std::filesystem::temp_directory_path() / "qorvex_sst_xlrd.bin").string();
  {
    // The enclosing block closes the stream, so the bytes are on disk before the child process
    // opens the file.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(stream.data()), static_cast<std::streamsize>(stream.size()));
  }
  bool ran = false;
  const auto sst = XlrdStrings(path, false, ran);
  ASSERT_TRUE(ran) << "xlrd helper did not run";
  EXPECT_TRUE(sst == texts);
  const auto cells = XlrdStrings(path, true, ran);
  ASSERT_TRUE(ran);
  EXPECT_TRUE(cells == texts);
  std::remove(path.c_str());
}

}  // namespace
}  // namespace QorvexR
