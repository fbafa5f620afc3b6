// Values given as text (CSV fields, --set values, JSON strings): what kind
// of cell each one becomes, and the cell names of the command line.
#ifndef QORVEX_TOOLS_TEXT_VALUES_H
#define QORVEX_TOOLS_TEXT_VALUES_H

#include <cstdint>
#include <string>
#include <string_view>

namespace qorvex_cli {

bool IsUtf8(std::string_view s);

enum class ValueKind { kEmpty, kNumber, kDate, kDateTime, kText };

struct TypedValue {
  ValueKind kind = ValueKind::kEmpty;
  double number = 0;  // kNumber; the date serial for kDate and kDateTime
  std::string text;   // kText
  std::string source;  // the text the value was read from
};

// Number formats of the dates written.
inline constexpr std::string_view kDateFormat = "yyyy-mm-dd";
inline constexpr std::string_view kDateTimeFormat = "yyyy-mm-dd hh:mm:ss";

// A JSON-style number (-?(0|[1-9][0-9]*)(.[0-9]+)?([eE][+-]?[0-9]+)?)
// becomes a number, so that codes with leading zeros ("007") stay texts;
// YYYY-MM-DD and YYYY-MM-DDTHH:MM[:SS] (a valid date from 1900-01-01 on)
// become date serials; anything else is text; "" is empty.
TypedValue ClassifyText(std::string_view s);
// Only the dates of ClassifyText; everything else is text.
TypedValue ClassifyDateOrText(std::string_view s);

// The A1 name of a zero-based cell.
std::string CellName(std::int32_t col, std::int32_t row);

}  // namespace qorvex_cli

#endif  // QORVEX_TOOLS_TEXT_VALUES_H
