// Number-format renderer: a cell value and a number format string give the
// text a spreadsheet shows for it.
//
// The renderer works on one UTF-16 buffer:
//   on entry  unit 0 == 1 : a number (the value is `dbl`)
//             otherwise   : the text of a text value
//   on exit   unit 0 == 1 : a number rendered through a section without "@"
//             unit 0 == 2 : a text section was used, or a text was rendered
//             then the rendered text;
//             or the empty string (a number whose section is empty), or, for
//             a text value without a section that applies, the text unchanged.
//
// Markers inside the rendered text, each one unit followed by one unit:
//   U+000B  colour index 8..15 (from a colour name)
//   U+0003  a character: leave a space as wide as it ("_x")
//   U+0004  a character: repeat it to fill the cell ("*x")
//   U+0002  ",": a thousands separator standing among "?" placeholders
//
// Limits: formats longer than 255 units do not apply (the buffer comes back
// unchanged); texts are taken up to 32768 units; at most 32767 units are
// written after the marker.
#ifndef QORVEX_RENDER_FORMAT_RENDER_H
#define QORVEX_RENDER_FORMAT_RENDER_H

#include <cstddef>
#include <string>
#include <string_view>

namespace QorvexR {

inline constexpr char16_t kMarkNumber = 1;
inline constexpr char16_t kMarkText = 2;
inline constexpr char16_t kMarkGroup = 0x02;
inline constexpr char16_t kMarkSpace = 0x03;
inline constexpr char16_t kMarkFill = 0x04;
inline constexpr char16_t kMarkColor = 0x0B;

inline constexpr std::size_t kMaxRenderFormatUnits = 255;
inline constexpr std::size_t kMaxRenderTextUnits = 32768;
inline constexpr std::size_t kMaxRenderOutputUnits = 32767;

// Renders str (see above) through format. bMode false gives numbers 12
// significant digits, true 15. date1904 takes serial dates in the 1904 date
// system. True when str now starts with a marker; false when it is the
// empty string or the text given.
bool FormatEdit(std::u16string& str, double dbl, std::u16string_view format, bool bMode,
                bool date1904 = false);

// The format string (UTF-8) a spreadsheet of the Japanese locale shows for a
// built-in format index that a book uses without a FORMAT record of its
// own: true and the string, or false for an index that is not built in.
// Index 0 gives "General".
bool JapaneseBuiltInFormat(int index, std::string& text);

}  // namespace QorvexR

#endif  // QORVEX_RENDER_FORMAT_RENDER_H
