/*
 * Checks the conversions between code page 932, UTF-8 and UTF-16 with tables split by direction:
 * pairs that hold both ways, bytes that are only decoded, and text that is only encoded. Further
 * tests cover malformed input, long text, concurrent callers and the helpers that classify bytes.
 * The last test writes decoded codes to a temporary file and lets a Python script judge them by
 * its exit status.
 */
#include "platform/codepage.h"
#include "platform/tempfile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace QorvexR::platform {
namespace {

struct Case {
  const char* what;
  std::string ansi;   // code page 932 bytes
  std::string utf8;   // the same text in UTF-8
};

// Converted the same way in both directions.
const Case kRoundTrip[] = {
    {"ascii", "Total 123", "Total 123"},
    {"kanji", "\x8A\xBF\x8E\x9A", "漢字"},
    {"hiragana", "\x82\xA9\x82\xC8", "かな"},
    {"half-width katakana", "\xB1\xB2\xB3\xDF", "ｱｲｳﾟ"},
    {"full-width tilde", "\x81\x60", "～"},
    {"NEC circled digit", "\x87\x40", "①"},
    {"NEC roman numeral", "\x87\x54", "Ⅰ"},
    {"trail byte 0x5C", "\x95\x5C\x8E\xA6", "表示"},
    {"full-width reverse solidus", "\x81\x5F", "＼"},
    {"IBM extension small roman", "\xFA\x40", "ⅰ"},
    {"IBM extension kanji", "\xFB\xFC", "髙"},
    {"backslash and tilde", "\\~", "\\~"},
    {"single byte 0x80", "\x80", "\u0080"},
    {"single bytes A0 FD FE FF", "\xA0\xFD\xFE\xFF", "\uF8F0\uF8F1\uF8F2\uF8F3"},
    {"user-defined area", "\xF0\x40", "\uE000"},
    {"mixed", "A\x8A\xBF" "b\xB1", "A漢bｱ"},
    {"empty", "", ""},
};

TEST(CodePage, RoundTripTable) {
  for (const Case& c : kRoundTrip) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AnsiToUtf8(c.ansi), c.utf8);
    EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi);
    // The UTF-16 side is derived from the UTF-8 column, so these two checks lean on Utf8ToUtf16,
    // which has its own table below.
    EXPECT_EQ(AnsiToUtf16(c.ansi), Utf8ToUtf16(c.utf8));
    EXPECT_EQ(Utf16ToAnsi(Utf8ToUtf16(c.utf8)), c.ansi);
  }
}

// Code page 932 bytes that decode without coming back the same way.
const Case kDecodeOnly[] = {
    {"NEC-selected IBM extension", "\xEE\xEF", "ⅰ"},
    {"NEC duplicate of a JIS symbol", "\x87\x90", "≒"},
    {"lead byte cut at the end", "\x8A\xBF\x81", "漢"},
    {"lone lead byte", "\x81", ""},
    {"unassigned double-byte character", "A\x85\x40" "B", "A・B"},
    {"lead byte before a non-trail byte", "\x81 x", "・ x"},
    {"two invalid characters", "\x85\x40\x86\xA0", "・・"},
};

// Encoding these results would not give the same bytes back: EE EF decodes to ⅰ, which the
// round-trip table encodes as FA 40. An unassigned pair such as 85 40 is consumed whole for one
// "・", a lead byte before a space consumes only itself, and a lead byte at the end of the text
// yields nothing.
TEST(CodePage, DecodeTable) {
  for (const Case& c : kDecodeOnly) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(AnsiToUtf8(c.ansi), c.utf8);
    EXPECT_EQ(AnsiToUtf16(c.ansi), Utf8ToUtf16(c.utf8));
  }
}

// Text that has no exact code page 932 form.
const Case kEncodeOnly[] = {
    {"outside the BMP", "a?b", "a\xF0\x9F\x98\x80" "b"},
    {"euro sign", "?", "€"},
    {"latin small e acute", "?", "é"},
    {"malformed UTF-8: surrogate", "a???b", "a\xED\xA0\x80" "b"},
    {"malformed UTF-8: cut sequence", "x?", "x\xE6\xBC"},
    {"wave dash becomes the full-width tilde", "\x81\x60", "〜"},
    {"yen sign becomes the backslash", "\\", "¥"},
};

// The number of "?" depends on the kind of input. A valid character outside the BMP gives one,
// though it takes two UTF-16 units; the three bytes of an encoded surrogate give one each; the cut
// sequence E6 BC gives one in all.
TEST(CodePage, EncodeTable) {
  for (const Case& c : kEncodeOnly) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Utf8ToAnsi(c.utf8), c.ansi);
  }
}

TEST(CodePage, UnpairedSurrogatesBecomeDefaultCharacters) {
  EXPECT_EQ(Utf16ToAnsi(std::u16string{u'a', char16_t(0xD800), u'b'}), "a?b");
  EXPECT_EQ(Utf16ToAnsi(std::u16string{u'a', char16_t(0xDC00)}), "a?");
  EXPECT_EQ(Utf16ToAnsi(std::u16string{u'\x6F22', char16_t(0xD83D)}), "\x8A\xBF?");
  // UTF-8 can express U+FFFD, so a lone surrogate becomes that here instead of the "?" used for
  // code page 932.
  EXPECT_EQ(Utf16ToUtf8(std::u16string{char16_t(0xDC00), u'x'}), "\uFFFDx");
  EXPECT_EQ(Utf16ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
}

TEST(CodePage, Utf8ToUtf16ReplacesMalformedSequences) {
  // A sequence that starts well and is then cut counts as one error, so E6 BC gives one U+FFFD.
  // Bytes that cannot form the start of a valid sequence count singly: C0 AF gives two and F4 90
  // 80 80 gives four. The character after a cut is kept, as the z in the third such case shows.
  struct {
    std::string in;
    std::u16string out;
  } const cases[] = {
      {"abc", u"abc"},
      {"\xC3\xA9", u"\u00E9"},
      {"\xF0\x9F\x98\x80", u"\U0001F600"},
      {"\xC0\xAF", u"\uFFFD\uFFFD"},           // overlong
      {"\xE6\xBC", u"\uFFFD"},                 // cut at the end
      {"\xE6\xBCz", u"\uFFFDz"},               // cut before ASCII
      {"\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // above U+10FFFF
      {"\xFF", u"\uFFFD"},
      // runs of three-byte characters, ending in a cut, a surrogate, a
      // four-byte character or eight ASCII bytes
      {"\xE5\xA3\xB2\xE4\xB8\x8A\xE6\xBC", u"\u58F2\u4E0A\uFFFD"},
      {"\xE5\xA3\xB2\xED\xA0\x80\xE4\xB8\x8A", u"\u58F2\uFFFD\uFFFD\uFFFD\u4E0A"},
      {"\xE5\xA3\xB2\xE4\xB8\x8A\xF0\x9F\x98\x80", u"\u58F2\u4E0A\U0001F600"},
      {"\xE5\xA3\xB2\xE4\xB8z\xE6\xBC\xA2", u"\u58F2\uFFFDz\u6F22"},
      {"\xE5\xA3\xB2\xE4\xB8\x8A" "String value 12", u"\u58F2\u4E0AString value 12"},
  };
  for (const auto& c : cases) EXPECT_EQ(Utf8ToUtf16(c.in), c.out) << c.in;
}

TEST(CodePage, LongTextConvertsBothWays) {
  std::string utf8, ansi;
  for (int i = 0; i < 5000; ++i) {
    utf8 += "売上ｺｰﾄﾞA1～";
    // The literal is split after \xDE because a hex escape takes in every hex digit that follows,
    // and A1 would become part of it. Each round adds 12 bytes here and 23 in UTF-8.
    ansi += "\x94\x84\x8F\xE3\xBA\xB0\xC4\xDE" "A1\x81\x60";
  }
  EXPECT_EQ(Utf8ToAnsi(utf8), ansi);
  EXPECT_EQ(AnsiToUtf8(ansi), utf8);
}

TEST(CodePage, ThreadsConvertIndependently) {
  std::vector<std::thread> threads;
  // One counter per thread: a worker changes only its own element, so no lock is needed, and the
  // counts are read after the joins.
  std::vector<int> failures(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures] {
      for (int i = 0; i < 2000; ++i) {
        // Mixes a valid pair, an unassigned pair and a cut lead byte, so the conversion ends in
        // the middle of a character on each round.
        if (AnsiToUtf8("\x8A\xBF\x85\x40\x81") != "漢・") ++failures[t];
        if (Utf8ToAnsi("字€") != "\x8E\x9A?") ++failures[t];
      }
    });
  }
  for (auto& th : threads) th.join();
  for (int f : failures) EXPECT_EQ(f, 0);
}

TEST(CodePage, LeadAndTrailByteRanges) {
  for (int b = 0; b < 256; ++b) {
    // The gap from A0 to DF holds single-byte characters such as the katakana B1. Trail bytes
    // overlap ASCII, 5C included, so a byte's value alone does not tell its role.
    bool lead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
    bool trail = (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
    EXPECT_EQ(IsLeadByte(static_cast<std::uint8_t>(b)), lead) << b;
    EXPECT_EQ(IsTrailByte(static_cast<std::uint8_t>(b)), trail) << b;
  }
}

TEST(CodePage, LeadByteAtScansFromTheStart) {
  // "表" is 95 5C; the second "\x95" is the trail byte of the first pair.
  const std::string text = "a\x95\x95\x95\x5C\x81";
  // The text pairs up as 61, 95 95, 95 5C, 81, which is why the same byte 95 answers differently
  // at offsets 2 and 3.
  EXPECT_FALSE(IsLeadByteAt(text, 0));
  EXPECT_TRUE(IsLeadByteAt(text, 1));
  EXPECT_FALSE(IsLeadByteAt(text, 2));  // trail byte
  EXPECT_TRUE(IsLeadByteAt(text, 3));
  EXPECT_FALSE(IsLeadByteAt(text, 4));
  EXPECT_FALSE(IsLeadByteAt(text, 5));  // lead byte without a trail byte
  EXPECT_FALSE(IsLeadByteAt(text, 6));  // past the end
}

TEST(CodePage, CharUpperLeavesDoubleByteCharactersAlone) {
  // 0x82 0x61 is "Ｂ": its trail byte is the letter a and must stay.
  std::string text = "ab\x82\x61z\xB1q";
  // The z after the pair and the q after the katakana byte must still change, which shows that the
  // scan stays in step with the characters.
  CharUpperA(text);
  EXPECT_EQ(text, "AB\x82\x61Z\xB1Q");
}

}  // namespace
}  // namespace QorvexR::platform

namespace QorvexR::platform {
namespace {

// Every single byte and every lead/trail pair, decoded by us and checked by
// Python's cp932 codec (an independent table of the Windows code page).
TEST(CodePage, EveryCodeAgreesWithPythonsCp932) {
  const char* python = "/usr/bin/python3";
  if (::access(python, X_OK) != 0) GTEST_SKIP() << "no python3";
  File tmp;
  std::string name;
  ASSERT_EQ(CreateTempFile("", "QCP", tmp, name), 0);
  // Only the unique name is needed; the stream below opens the file again.
  tmp.Close();
  {
    // The enclosing block closes the stream, and so flushes it, before the script reads the file.
    std::ofstream out(name, std::ios::binary);
    // Writes one line per code: its bytes in hex, a tab, then the decoded UTF-8, so 8A BF becomes
    // "8abf", tab, "漢".
    auto put = [&](const std::string& code) {
      static const char kHex[] = "0123456789abcdef";
      for (unsigned char c : code) out << kHex[c >> 4] << kHex[c & 15];
      out << '\t' << AnsiToUtf8(code) << '\n';
    };
    // A line feed would split its own line in two, and a lead byte is no character by itself, so
    // both are left out.
    for (int b = 0; b < 256; ++b)
      if (!IsLeadByte(static_cast<std::uint8_t>(b)) && b != '\n') put(std::string(1, char(b)));
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      if (!IsLeadByte(static_cast<std::uint8_t>(lead))) continue;
      for (int trail = 0x40; trail <= 0xFC; ++trail)
        if (IsTrailByte(static_cast<std::uint8_t>(trail))) put(std::string{char(lead), char(trail)});
    }
  }
  std::string cmd = std::string(python) + " " QORVEX_TEST_TOOLS "/cp932_check.py " + name;
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  RemoveFile(name);
}

}  // namespace
}  // namespace QorvexR::platform
