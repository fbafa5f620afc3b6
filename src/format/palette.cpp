/*
 * Matches colour keywords at the start of a text against a small fixed table, and turns drawing
 * colour values into colour references, with bit 28 tested before bit 27.
 */
#include "format/palette.h"

namespace QorvexR {
namespace {

constexpr ColorTableEntry kColorTable[] = {
    {"[Red]", 10},     {"[Blue]", 12}, {"[Yellow]", 13}, {"[Green]", 11},
    {"[Magenta]", 14}, {"[Cyan]", 15}, {"[White]", 9},   {"[Black]", 8},
};

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::span<const ColorTableEntry> ColorTable() { return kColorTable; }

int FindFormatColor(std::string_view text, std::size_t& len) {
  for (const ColorTableEntry& e : kColorTable) {
    if (text.size() < e.keyword.size()) continue;
    bool same = true;
    for (std::size_t i = 0; same && i < e.keyword.size(); ++i) same = Lower(text[i]) == Lower(e.keyword[i]);
    if (same) {
      len = e.keyword.size();
      return e.index;
    }
  }
  return -1;
}

std::uint32_t GetParcent(std::uint32_t value) {
  std::uint32_t p = (value >> 16) & 0xFF;
  // 0x10400200 has p = 64, which becomes 446 and gives 874; with bits 8-15 at 1 it would stay 64
  // and give 125.
  if (((value >> 8) & 0xFF) == 2) p = 510 - p;
  return static_cast<std::uint32_t>(static_cast<double>(p) / 510.0 * 1000.0);
}

std::uint32_t GetPaletteRGB(std::uint32_t value) {
  if (value & 0x10000000u) return GetParcent(value);
  if (value & 0x08000000u) return 0x01000000u | (value & 0xFFFFu);
  return value & 0x00FFFFFFu;
}

}  // namespace QorvexR
