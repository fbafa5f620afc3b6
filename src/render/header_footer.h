// Page headers and footers: the code language of their texts, the HEADER and
// FOOTER records that store them, and the rendering of one section into runs
// of text with font attributes.
//
// A text has up to three sections, each started by its code: "&L" left,
// "&C" centre, "&R" right. Text before the first section code, or a text
// without any, is the centre section; a code met again continues its
// section. Within a section a code is '&' and one character:
//   &P page number (&P+n, &P-n add or subtract n)   &N page count
//   &D date "%4d/%2d/%2d"   &T time "%02d:%02d"   &A sheet name
//   &F "(FileName)"   && one '&'
//   &B &I &S bold, italic, strikeout on/off   &U &E single, double underline
//   &X &Y superscript, subscript   &"name,style" font   &8, &12 size in points
// Field codes are taken in either letter case, attribute and section codes
// in upper case only. '&' before any other character is dropped and the
// character stays; a final lone '&' is dropped.
//
// HEADER (0x0014) / FOOTER (0x0015) bodies; an empty body: no text.
//   BIFF8  OFFSET SIZE DESCRIPTION
//          0      2    character count (at most 255)
//          2      1    option byte: 0 one byte per character, 1 UTF-16LE
//          3      n    characters
//   BIFF5  0      1    byte count (at most 255)
//          1      n    bytes in code page 932
//
// A rendered section is a sequence of 16-bit units, control units among the
// text, ending with a 0 unit:
//   6 style    style bits: 1 bold, 2 italic, 4 strikeout, 8 super, 16 sub
//   7 uline    underline: 0 none, 1 single, 2 double
//   8 name 0   font name
//   9 d d d d  font size in points, a 64-bit float (low unit first)
// It is divided into runs: font codes, then a 6/7 pair when the attributes
// changed, then text.
#ifndef QORVEX_RENDER_HEADER_FOOTER_H
#define QORVEX_RENDER_HEADER_FOOTER_H

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"

namespace QorvexR {

// Characters (BIFF5: bytes) a stored header or footer holds at most.
inline constexpr std::size_t kMaxHeadFootChars = 255;
// Units of a text handed to a caller, without its terminator, and runs of
// a rendered section handed to a caller.
inline constexpr std::size_t kHeadFootUnits = 512;
inline constexpr std::size_t kHeadFootRuns = 199;

// Control units of a rendered section.
inline constexpr char16_t kHfStyle = 6;
inline constexpr char16_t kHfUnderline = 7;
inline constexpr char16_t kHfFontName = 8;
inline constexpr char16_t kHfFontSize = 9;

enum HeadFootSection : std::int32_t { kSectionLeft = 0, kSectionCentre = 1, kSectionRight = 2 };

// The three sections of a text, their codes removed.
struct HeadFootSections {
  std::u16string text[3];
  // The section's code occurs (for the centre also: text stands before the
  // first code).
  bool present[3] = {false, false, false};
};
HeadFootSections SplitHeadFoot(std::u16string_view text);

// text cut at 512 units (never inside a surrogate pair).
std::u16string CutHeadFootText(std::u16string text);

// A section with "&N"/"&n" replaced by the page count and "&F"/"&f" by
// "(FileName)"; every other code stays.
std::u16string FillPageCountAndFileName(std::u16string_view section, std::int32_t nAllPage);

// The text of a stored HEADER or FOOTER body; a body cut short gives the
// characters it holds.
std::u16string DecodeHeadFootBody(std::span<const std::uint8_t> body, bool biff8);
// The body of text; -34 (and body untouched) when it holds more than 255
// characters (BIFF5: bytes in code page 932).
int EncodeHeadFootBody(std::u16string_view text, bool biff8, std::vector<std::uint8_t>& body);

// Sets the left, centre and right section of the header (nMode 0) or footer
// (any other nMode) of a sheet; an empty text keeps its section. 0; -3 no
// book; -4 no such sheet; -6 a book opened for reading or a sheet carried
// whole; -34 when the result would pass 255 characters (nothing changes).
int XP_PutHeadFooterW(std::uint32_t dwID, std::int32_t SheetNo, std::u16string_view Left,
                      std::u16string_view Center, std::u16string_view Right, std::int32_t nMode);

// The header and footer texts of a sheet, codes included, each cut at 512
// units: from the stored records of a book opened for reading (its own
// records only, up to its SETUP record), otherwise from the book's model. 0;
// -3 no book; -4 no such sheet; -6 a sheet carried whole; -35 when the
// sheet's records cannot be read. The texts are empty on failure.
int XP_GetHeadFootW(std::uint32_t dwID, std::int32_t SheetNo, std::u16string& szHeader,
                    std::u16string& szFooter);

// One rendered section.
struct RenderedHeadFoot {
  std::u16string units;                 // control units and text, then a 0 unit
  std::vector<std::size_t> runStarts;   // each run's first unit, then the unit after the 0
  std::vector<std::size_t> textStarts;  // each run's first text unit (its end when it has none)
  std::size_t RunCount() const { return runStarts.size() - 1; }
  // End of run i's units (the final 0 unit not included).
  std::size_t RunEnd(std::size_t i) const {
    return i + 1 < RunCount() ? runStarts[i + 1] : units.size() - 1;
  }
};

struct RenderLimits {
  std::size_t units = std::numeric_limits<std::size_t>::max();  // before the final 0
  std::size_t runs = std::numeric_limits<std::size_t>::max();
};

// Renders section mode (0 left, 1 centre, 2 right; any other mode gives an
// empty section) of the header or footer text format for page page of
// allpage pages of sheet sheet, with the date and time of now. Rendering
// stops at whole pieces where the limits would be passed.
RenderedHeadFoot FormatHeadFoot(std::int32_t mode, std::int32_t page, std::int32_t allpage,
                                std::u16string_view sheet, std::u16string_view format,
                                const platform::LocalTime& now, RenderLimits limits = {});

}  // namespace QorvexR

#endif  // QORVEX_RENDER_HEADER_FOOTER_H
