// Colours: the colour keywords of number format strings with their palette
// indexes, and drawing colour values turned into colour references.
#ifndef QORVEX_FORMAT_PALETTE_H
#define QORVEX_FORMAT_PALETTE_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace QorvexR {

struct ColorTableEntry {
  std::string_view keyword;  // with its brackets: "[Red]"
  int index;                 // palette index
};
// "[Red]" 10, "[Blue]" 12, "[Yellow]" 13, "[Green]" 11, "[Magenta]" 14,
// "[Cyan]" 15, "[White]" 9, "[Black]" 8, in this order.
std::span<const ColorTableEntry> ColorTable();
// The palette index of the colour keyword that text starts with, compared
// without regard to the case of ASCII letters, with its length in len; -1
// when text starts with none.
int FindFormatColor(std::string_view text, std::size_t& len);

// Shading value of a drawing colour with bit 28 set: p = bits 16-23, taken
// as 510 - p when bits 8-15 are 2; the result is trunc(p / 510 x 1000).
std::uint32_t GetParcent(std::uint32_t value);
// Colour reference of a drawing colour value: the shading value when bit 28
// is set; 0x01000000 | (value & 0xFFFF) (a palette index) when bit 27 is
// set; otherwise value & 0x00FFFFFF (red in bits 0-7, green 8-15, blue 16-23).
std::uint32_t GetPaletteRGB(std::uint32_t value);

}  // namespace QorvexR

#endif  // QORVEX_FORMAT_PALETTE_H
