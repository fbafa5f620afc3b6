// Number formats of a book: the built-in format strings, the translation of
// Japanese colour words, and FORMAT records for a format request.
//
// FORMAT body:
//   OFFSET SIZE DESCRIPTION
//   0      2    format index
//   BIFF5:
//   2      1    string length in bytes
//   3      n    string, code page 932
//   BIFF8:
//   2      2    string length in characters
//   4      1    option byte, bit 0 set for 16-bit characters
//   5      n    string: 8-bit when every byte is below 0x80, else UTF-16
//
// Format strings are code page 932 text.
#ifndef QORVEX_FORMAT_NUMBER_FORMAT_H
#define QORVEX_FORMAT_NUMBER_FORMAT_H

#include <cstdint>
#include <span>
#include <functional>
#include <string>
#include <unordered_map>
#include <string_view>
#include <vector>

namespace QorvexR {

class List;

// Indexes below this one are the spreadsheet's built-in formats.
inline constexpr int kFirstUserFormat = 164;
// The next user format index of a new book.
inline constexpr int kNewBookNextFormat = 176;

struct XFmtEntry {
  int index;
  std::string_view text;  // code page 932
};
// The built-in format strings in table order (index 0, General, last with the
// empty string).
std::span<const XFmtEntry> XFmtTbl();
// The built-in string of a format index: true and the string, or false.
bool FindBuiltInFormat(int index, std::string& text);

// Copies src translating the Japanese colour words that follow a "[" outside
// double quotes into their English keywords. Double-byte characters are
// passed over whole. Returns the length of out, or -1 when out with a
// terminating zero would not fit areaSize bytes.
int SetFmtString(std::string_view src, std::string& out, std::size_t areaSize);

// The FORMAT body of a translated string for a format index.
std::vector<std::uint8_t> FormatRecBody(int index, std::string_view text, bool biff8);

// The format index for a format string: an equal FORMAT record of the book is
// reused, otherwise the string gets the next user index and a new record.
// -3 without a book, -31 for an empty string or one too long (BIFF5 255
// bytes, 254 after translation; BIFF8 256 and 255), -40 when the record
// cannot be appended (the index is used up all the same), -41 when the
// user indexes are exhausted.
int XP_FmtNo(std::uint32_t dwID, std::string_view format);

// What XP_FmtNo found, per book: format string -> index, valid while the
// format list keeps its length and last record.
struct FormatMemo {
  struct Hash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, int, Hash, std::equal_to<>> indexes;
  std::int32_t count = -1;
  const void* tail = nullptr;
};

// Greatest common divisor of the absolute values; gcd(a, 0) is |a| and
// gcd(0, 0) is 1, so the result can always divide.
std::int64_t GetGCD(std::int64_t a, std::int64_t b);

}  // namespace QorvexR

#endif  // QORVEX_FORMAT_NUMBER_FORMAT_H
