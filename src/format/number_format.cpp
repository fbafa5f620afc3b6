// Number formats of a book (record layout in number_format.h).
#include "format/number_format.h"

#include <cstring>
#include <cstdlib>

#include "biff/record_ids.h"
#include "engine/fcb.h"
#include "model/cell_records.h"
#include "model/list.h"
#include "platform/codepage.h"

namespace QorvexR {
namespace {

// The built-in strings as written in the source (UTF-8); XFmtTbl hands out
// their code page 932 forms. The backslash is the byte 0x5C, which Japanese
// fonts show as the yen sign.
constexpr struct {
  // A run of gaps in the numbering is deliberate in the sense that lookups go by this field and
  // not by the position in the table, as index 0 in the last row shows.
  int index;
  const char* utf8;
} kBuiltIn[] = {
    {1, "0"},
    {2, "0.00"},
    {3, "#,##0"},
    {4, "#,##0.00"},
    {5, R"x("\"#,##0;"\"\-#,##0)x"},
    {6, R"x("\"#,##0;[Red]"\"\-#,##0)x"},
    {7, R"x("\"#,##0.00;"\"\-#,##0.00)x"},
    {8, R"x("\"#,##0.00;[Red]"\"\-#,##0.00)x"},
    {9, "0%"},
    {10, "0.00%"},
    {11, "0.00E+00"},
    {12, "# ?/?"},
    {13, "# ?\?/??"},
    {14, "yyyy/m/d"},
    {15, "d-mmm-yy"},
    {16, "d-mmm"},
    {17, "mmm-yy"},
    {18, "h:mm AM/PM"},
    {19, "h:mm:ss AM/PM"},
    {20, "h:mm"},
    {21, "h:mm:ss"},
    {22, "yyyy/m/d h:mm"},
    {23, R"x(\$#,##0_);\(\$#,##0\))x"},
    {24, R"x(\$#,##0_);[Red]\(\$#,##0\))x"},
    {25, R"x(\$#,##0.00_);\(\$#,##0.00\))x"},
    {26, R"x(\$#,##0.00_);[Red]\(\$#,##0.00\))x"},
    {30, "m/d/yy"},
    {31, R"x(yyyy"年"m"月"d"日")x"},
    {32, R"x(h"時"mm"分")x"},
    {33, R"x(h"時"mm"分"ss"秒")x"},
    {37, "#,##0;-#,##0"},
    {38, "#,##0;[Red]-#,##0"},
    {39, "#,##0.00;-#,##0.00"},
    {40, "#,##0.00;[Red]-#,##0.00"},
    {41, R"x(_ * #,##0_ ;_ * -#,##0_ ;_ * "-"_ ;_ @_ )x"},
    {42, R"x(_ "\"* #,##0_ ;_ "\"* \-#,##0_ ;_ "\"* "-"_ ;_ @_ )x"},
    {43, R"x(_ * #,##0.00_ ;_ * \-#,##0.00_ ;_ * "-"??_ ;_ @_ )x"},
    {44, R"x(_ "\"* #,##0.00_ ;_ "\"* \-#,##0.00_ ;_ "\"* "-"??_ ;_ @_ )x"},
    {45, "mm:ss"},
    {46, "[h]:mm:ss"},
    {47, "mm:ss.0"},
    {48, "##0.0E+0"},
    {49, "@"},
    {55, R"x(yyyy"年"m"月")x"},
    {56, R"x(m"月"d"日")x"},
    {57, "ge.m.d"},
    {58, R"x(ggge"年"m"月"d"日")x"},
    {0, ""},
};

// The entries are views into the strings of texts, so the two vectors belong together. Changing
// texts after the entries are made, or copying the table and dropping the first one, would leave
// the views pointing at freed or moved bytes.
struct BuiltInTable {
  std::vector<std::string> texts;
  std::vector<XFmtEntry> entries;
  BuiltInTable() {
    texts.reserve(std::size(kBuiltIn));
    // All strings are converted before the first view is taken, so that growth of texts cannot
    // move a string some entry already points into.
    for (const auto& e : kBuiltIn) texts.push_back(platform::Utf8ToAnsi(e.utf8));
    for (std::size_t i = 0; i < std::size(kBuiltIn); ++i) entries.push_back({kBuiltIn[i].index, texts[i]});
  }
};

// The table is built on the first call and then lives until the program ends, which keeps the span
// of XFmtTbl and the views in its entries valid.
const BuiltInTable& BuiltIns() {
  static const BuiltInTable table;
  return table;
}

// Colour words of format strings (code page 932 bytes) and their keywords.
constexpr struct {
  // Exactly two bytes, one double-byte character: SetFmtString compares and skips two bytes at a
  // time.
  const char* word;
  const char* keyword;
} kDefColor[] = {
    {"\x90\xD4", "Red"},     // 赤
    {"\x90\x46", "Color"},   // 色
    {"\x90\xC2", "Blue"},    // 青
    {"\x97\xCE", "Green"},   // 緑
    {"\x89\xA9", "Yellow"},  // 黄
    {"\x94\x92", "White"},   // 白
    {"\x8D\x95", "Black"},   // 黒
    {"\x90\x85", "Cyan"},    // 水
    {"\x8E\x87", "Magenta"}, // 紫
};

// Bytes of a stored FORMAT body that hold its string fields (from offset 2),
// or 0 when the body is shorter than its length field announces.
std::size_t StringFieldsEnd(const std::uint8_t* body, std::size_t len, bool biff8) {
  if (biff8) {
    if (len < 5) return 0;
    // Three characters need 5 + 3 = 8 bytes when stored in 8 bits and 5 + 6 = 11 when bit 0 of the
    // option byte is set. Bytes beyond that are left out of the result.
    const std::size_t need = 5 + std::size_t(Rd16(body + 2)) * ((body[4] & 1) ? 2 : 1);
    return need <= len ? need : 0;
  }
  if (len < 3) return 0;
  const std::size_t need = 3 + std::size_t(body[2]);
  return need <= len ? need : 0;
}

}  // namespace

std::span<const XFmtEntry> XFmtTbl() { return BuiltIns().entries; }

// On a miss text keeps what it held. Index 0 is found with an empty string, so callers must go by
// the result and not by whether text is empty.
bool FindBuiltInFormat(int index, std::string& text) {
  for (const XFmtEntry& e : XFmtTbl()) {
    if (e.index == index) {
      text.assign(e.text);
      return true;
    }
  }
  return false;
}

int SetFmtString(std::string_view src, std::string& out, std::size_t areaSize) {
  out.clear();
  bool quoted = false;
  std::size_t pos = 0;
  while (pos < src.size()) {
    const std::uint8_t c = static_cast<std::uint8_t>(src[pos]);
    // The second byte of a pair can have the value of "[", so both bytes are copied together and
    // never looked at as syntax. A lead byte that ends src is copied as a single byte.
    if (platform::IsLeadByte(c) && pos + 1 < src.size()) {
      out.append(src.substr(pos, 2));
      pos += 2;
      continue;
    }
    out.push_back(static_cast<char>(c));
    ++pos;
    if (c == '"') {
      quoted = !quoted;
    } else if (c == '[' && !quoted) {
      // The bytes 5B 90 46 31 30 5D come out as "[Color10]": the word is replaced and the digits
      // are copied by the outer loop. When "[" ends src, pos equals its size and substr yields an
      // empty view that matches no word.
      for (const auto& w : kDefColor) {
        if (src.substr(pos, 2) == std::string_view(w.word, 2)) {
          out.append(w.keyword);
          pos += 2;
        }
      }
    }
  }
  // The extra 1 is the terminating zero: with areaSize 255 a result of 254 bytes passes and one of
  // 255 fails. The text is in out in both cases.
  if (out.size() + 1 > areaSize) return -1;
  return static_cast<int>(out.size());
}

std::vector<std::uint8_t> FormatRecBody(int index, std::string_view text, bool biff8) {
  bool ascii = true;
  for (char c : text) ascii = ascii && static_cast<std::uint8_t>(c) < 0x80;
  std::u16string wide;
  if (biff8 && !ascii) wide = platform::AnsiToUtf16(text);
  const std::size_t head = biff8 ? 5 : 3;
  // BIFF8 counts 16-bit units and BIFF5 counts bytes. The single character 年 gives a count of 1
  // and a body of 7 bytes in BIFF8, but a count of 2 and a body of 5 bytes in BIFF5.
  const std::size_t chars = biff8 && !ascii ? wide.size() : text.size();
  std::vector<std::uint8_t> b(head + (biff8 && !ascii ? 2 * chars : chars), 0);
  Wr16(b.data(), static_cast<std::uint32_t>(index) & 0xFFFF);
  if (!biff8) {
    // The length has one byte here, so a BIFF5 text must not exceed 255 bytes; FmtNoUncached lets
    // through at most 254.
    b[2] = static_cast<std::uint8_t>(chars);
  } else {
    Wr16(b.data() + 2, static_cast<std::uint32_t>(chars));
    b[4] = ascii ? 0 : 1;
  }
  if (biff8 && !ascii) {
    for (std::size_t i = 0; i < chars; ++i) Wr16(b.data() + head + 2 * i, wide[i]);
  } else if (chars > 0) {
    std::memcpy(b.data() + head, text.data(), chars);
  }
  return b;
}

namespace {

int FmtNoUncached(CFCB* fcb, std::string_view format);

// Creates the memo on first use and empties it when the list has another length or tail than at
// the last call, since remembered indexes may then no longer match the records.
FormatMemo& FormatMemoOf(CFCB& fcb) {
  if (!fcb.formatMemo) fcb.formatMemo = std::make_unique<FormatMemo>();
  FormatMemo& m = *fcb.formatMemo;
  if (m.count != fcb.FormatList.count() || m.tail != fcb.FormatList.tailp()) {
    m.indexes.clear();
    m.count = fcb.FormatList.count();
    m.tail = fcb.FormatList.tailp();
  }
  return m;
}

}  // namespace

// The memo is keyed by the string as the caller wrote it, before colour words are translated, so a
// repeated request skips both the translation and the walk over the records.
int XP_FmtNo(std::uint32_t dwID, std::string_view format) {
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr) return -3;
  if (format.empty()) return -31;
  const FormatMemo& memo = FormatMemoOf(*fcb);
  if (auto it = memo.indexes.find(format); it != memo.indexes.end()) return it->second;
  const int index = FmtNoUncached(fcb, format);
  // Failures are not remembered, so the same request is tried afresh next time.
  if (index >= 0) {
    try {
      // The memo is fetched again because FmtNoUncached may have appended a record. That empties
      // the memo and takes over the new length and tail; without it the next call would drop this
      // entry as stale.
      FormatMemoOf(*fcb).indexes.emplace(std::string(format), index);
    } catch (const std::bad_alloc&) {
      // a shortcut only
    }
  }
  return index;
}

namespace {

int FmtNoUncached(CFCB* fcb, std::string_view format) {
  const bool biff8 = fcb->IsBiff8();
  const std::size_t maxSource = biff8 ? 256 : 255;
  if (format.size() > maxSource) return -31;
  std::string text;
  if (SetFmtString(format, text, maxSource) < 0) return -31;
  // The index 0 is a placeholder: the search compares from offset 2 on, and the real index is
  // written only when a record has to be added.
  std::vector<std::uint8_t> body = FormatRecBody(0, text, biff8);

  for (const ListNode* n = fcb->FormatList.headp(); n != nullptr; n = n->nextp) {
    if (n->id() != kRecFormat) continue;
    const std::size_t len = n->len() <= n->dlen ? n->len() : n->dlen;
    const std::size_t end = StringFieldsEnd(n->body(), len, biff8);
    // Length field, option byte and text must all agree, so the same ASCII text stored with 16-bit
    // characters counts as a different format. A truncated record yields 0, which never equals the
    // size of a body.
    if (end == body.size() && std::memcmp(n->body() + 2, body.data() + 2, end - 2) == 0) return Rd16(n->body());
  }
  // The index field of the record has two bytes, so 0xFFFF is the last index that can be given
  // out.
  if (fcb->nNextFmt > 0xFFFF) return -41;
  const int index = fcb->nNextFmt++;
  Wr16(body.data(), static_cast<std::uint32_t>(index));
  if (fcb->FormatList.apd(kRecFormat, static_cast<int>(body.size()), body.data()) != 0) return -40;
  return index;
}

}  // namespace

// For -12 and 18 the pair runs (12, 18), (18, 12), (12, 6), (6, 0), and the result is 6.
std::int64_t GetGCD(std::int64_t a, std::int64_t b) {
  // Euclid's algorithm answers as repeated subtraction does for positive
  // operands, in logarithmic steps and for any operands.
  std::uint64_t x = a < 0 ? 0 - static_cast<std::uint64_t>(a) : static_cast<std::uint64_t>(a);
  // The negation is done in unsigned arithmetic, where INT64_MIN becomes 2^63 instead of
  // overflowing.
  std::uint64_t y = b < 0 ? 0 - static_cast<std::uint64_t>(b) : static_cast<std::uint64_t>(b);
  while (y != 0) {
    const std::uint64_t r = x % y;
    x = y;
    y = r;
  }
  // 2^63 does not fit the result type. It arises only when both operands are INT64_MIN, or one is
  // and the other is 0, and is answered with 1.
  if (x == 0 || x > static_cast<std::uint64_t>(INT64_MAX)) return 1;
  return static_cast<std::int64_t>(x);
}

}  // namespace QorvexR
