// Fonts of a book: building FONT records for a font request, finding an equal
// record, changing the default font in place, and reading a font back.
//
// FONT body as built for a request:
//   OFFSET SIZE DESCRIPTION
//   0      2    height in twips: trunc(points x 20)
//   2      2    option flags: 0x0002 italic, 0x0008 strikeout
//   4      2    colour: palette index, 0x7FFF automatic
//   6      2    weight: 700 bold, 400 normal
//   8      2    escapement: 1 superscript, 2 subscript, 0 none
//   10     1    underline: 0 none, 1 single, 2 double
//   11     1    family: 0
//   12     1    character set: 128
//   13     1    reserved: 0xA2
//   14     1    name length: BIFF5 bytes, BIFF8 characters
//   15     n    BIFF5: the name in code page 932
//   15     1    BIFF8: option byte, bit 0 set for 16-bit characters
//   16     n    BIFF8: the name, 8-bit when every byte is below 0x80, else UTF-16
//
// Font numbers: the record at list position p has number p for p < 4 and
// p + 1 from then on; number 4 does not exist.
//
// Names are code page 932 text (std::string of narrow bytes).
#ifndef QORVEX_FORMAT_FONT_H
#define QORVEX_FORMAT_FONT_H

#include <array>
#include <cstring>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <string_view>
#include <vector>

#include "format/memo_table.h"

namespace QorvexR {

class CFCB;

class List;
struct ListNode;

// Style bits of a font request and of a font read back (the public
// xlFontStyle values).
inline constexpr int kFontBold = 1;
inline constexpr int kFontItalic = 2;
inline constexpr int kFontStrike = 4;
inline constexpr int kFontSuper = 8;
inline constexpr int kFontSub = 16;

// Longest font name of a request, in bytes.
inline constexpr std::size_t kMaxFontName = 32;
// Body room of the FONT nodes made by the globals seed and by template intake.
inline constexpr int kFontNodeRoom = 79;

// The font number of list position pos, and back (-1 for number 4 or a
// negative number).
constexpr int FontNumberOf(int pos) { return pos < 4 ? pos : pos + 1; }
constexpr int FontPositionOf(int fontNo) { return fontNo < 0 || fontNo == 4 ? -1 : fontNo < 4 ? fontNo : fontNo - 1; }

// FONT bodies for a request whose defaults are already filled in. The name
// is refused (empty result) when it is longer than kMaxFontName bytes; an
// empty name becomes the Mincho face. Sizes not above 0 become 11 points,
// then sizes are held to 1..409 points; a colour not above 0 becomes
// automatic; a negative style or underline becomes 0.
std::vector<std::uint8_t> SetFontRec95(std::string_view name, double point, int color, int style, int uline);
std::vector<std::uint8_t> SetFontRec97(std::string_view name, double point, int color, int style, int uline);

// The number of the first font of the list whose bytes 0-13 and stored name
// equal those of body, or -1.
int FindFontRec(const List& fontList, const std::vector<std::uint8_t>& body, bool biff8);

// The font number for a request: name (empty: the book's default name),
// point (-1.0: the book's default size), colour (palette index, 0 automatic),
// style (sum of the kFont bits) and underline (0, 1, 2). An equal FONT record
// of the book is reused, otherwise one is appended. -3 without a book, -31

// What XP_FontNo and the font read-back found, per book: requests (resolved
// name, size, colour, style, underline) -> font number, and font number ->
// its items. Valid while the font list keeps its length and last record and
// no record is rewritten in place (XP_SetDefFont clears it).
struct FontMemo {
  struct Item {
    std::string name;
    double point;
    int color, style, uline;
  };
  // A request: the resolved name (at most kMaxFontName bytes) and the rest.
  struct Request {
    std::array<char, 32> name{};
    std::uint8_t nameLen = 0;
    double point = 0;
    int color = 0, style = 0, uline = 0;
    bool operator==(const Request& o) const {
      return nameLen == o.nameLen && std::memcmp(name.data(), o.name.data(), nameLen) == 0 && point == o.point &&
             color == o.color && style == o.style && uline == o.uline;
    }
  };
  struct RequestHash {
    std::size_t operator()(const Request& r) const noexcept {
      std::uint64_t h = 0xCBF29CE484222325ULL;
      for (std::uint8_t i = 0; i < r.nameLen; ++i) h = (h ^ static_cast<unsigned char>(r.name[i])) * 0x100000001B3ULL;
      std::uint64_t bits;
      std::memcpy(&bits, &r.point, sizeof bits);
      h = (h ^ bits) * 0x100000001B3ULL;
      h = (h ^ static_cast<std::uint32_t>(r.color)) * 0x100000001B3ULL;
      h = (h ^ static_cast<std::uint32_t>(r.style << 8 | r.uline)) * 0x100000001B3ULL;
      return static_cast<std::size_t>(h ^ (h >> 29));
    }
  };
  std::unordered_map<Request, int, RequestHash> numbers;
  std::unordered_map<int, Item> items;
  std::int32_t count = -1;
  const void* tail = nullptr;

  // A font property applied to a cell of XF xf: the item (FontItemChange's
  // numbering), its value and the XF the cell ends with. Such a result also
  // depends on the XF list, so steps hold only while that list keeps its
  // length and last record as well.
  struct Step {
    std::int32_t xf = 0;
    std::uint8_t item = 0;
    std::uint8_t nameLen = 0;
    std::uint16_t zero = 0;  // no padding: keys compare as bytes
    double number = 0;
    std::array<char, 32> name{};
    bool operator==(const Step& o) const { return std::memcmp(this, &o, sizeof *this) == 0; }
  };
  static_assert(sizeof(Step) == 48, "Step has no padding");
  MemoTable<Step> steps;
  std::int32_t xfCount = -1;
  const void* xfTail = nullptr;
};

// for a name over 32 bytes, -40 when the record cannot be appended.
// XM_GetCellFont95/97 for the book's font list, remembering each font read.
int GetCellFontItems(CFCB& fcb, int fontNo, std::string& name, int NameLen, double& point, int& color, int& style,
                     int& uline);
int XP_FontNo(std::uint32_t dwID, std::string_view fontName, double point, int color, int style, int uline);

// The XF a remembered font step leads to, or -1. Steps are forgotten when the
// font list or the XF list changed since they were remembered.
int FontStepResult(CFCB& fcb, const FontMemo::Step& step);
void RememberFontStep(CFCB& fcb, const FontMemo::Step& step, int xf);

// Changes the book's default font: name (empty: keep) and size (-1.0: keep).
// BIFF8: font 0 gets the name and height (family 1 for a Mincho face), font 5
// becomes the proportional Mincho face of 7 points for a Mincho name, else
// the proportional Gothic face of 6 points. BIFF5: font 0 only. The records
// are rewritten in place. -3 without a book; -31 when the name does not fit
// the 64-byte default-name store or the room of a record it rewrites
// (nothing changes then).
int XP_SetDefFont(std::uint32_t dwID, std::string_view fontName, double point);

// A font of the list read back as request values: name (code page 932),
// size in points, colour (0 automatic), style code and underline. 0, or -1
// when the font does not exist, its record is malformed, or the name with a
// terminating zero does not fit NameLen bytes.
int XM_GetCellFont95(const List& fontList, int fontNo, std::string& name, int NameLen, double& point, int& color,
                     int& style, int& uline);
int XM_GetCellFont97(const List& fontList, int fontNo, std::string& name, int NameLen, double& point, int& color,
                     int& style, int& uline);

// 1 when the name ends in the two double-byte characters of "明朝", else 0.
int GetMinchoFlg(std::string_view fontName);

}  // namespace QorvexR

#endif  // QORVEX_FORMAT_FONT_H
