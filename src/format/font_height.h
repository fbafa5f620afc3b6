// The font height table behind the public FontHeight: one value per tenth of
// a point from 1.0 to 39.9 points.
#ifndef QORVEX_FORMAT_FONT_HEIGHT_H
#define QORVEX_FORMAT_FONT_HEIGHT_H

#include <cstdint>
#include <span>
#include <string_view>

namespace QorvexR {

// Entries of the table; entry i belongs to (i + 10) / 10 points.
inline constexpr int kFontHeightEntries = 390;
// Largest size the table covers, in points.
inline constexpr double kFontHeightMaxPoint = 39.9;

std::span<const std::int16_t, kFontHeightEntries> FontHeightTable();

// The table entry for a size in tenths of a point. Sizes above 39.9 points
// and below 1.0 point answer the first entry. The face name is not used.
int GetFontHeight(std::string_view faceName, int tenths);

}  // namespace QorvexR

#endif  // QORVEX_FORMAT_FONT_HEIGHT_H
