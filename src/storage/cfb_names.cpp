/*
 * Converts element names between UTF-8 and UTF-16 and defines when two names are equal and which
 * comes first. The two converters mirror each other: what NameToUtf8 writes, NameFromUtf8 reads
 * back to the same units, lone surrogates included. CompareNames folds each unit through
 * UpperUnit, so a change to that mapping changes both the directory order and which names count as
 * duplicates. The functions share no state.
 */
#include "storage/cfb_names.h"

#include "storage/cfb_format.h"

namespace QorvexR::cfb {

std::string NameToUtf8(std::u16string_view name) {
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    char32_t c = name[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
        name[i + 1] <= 0xDFFF) {
      // Each half carries 10 bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600. A surrogate
      // without its partner skips this and takes the 3-byte branch below.
      c = 0x10000 + ((c - 0xD800) << 10) + (name[i + 1] - 0xDC00);
      ++i;
    }
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Surrogate code points in 3-byte form are accepted, as NameToUtf8 emits them for unpaired units.
// On false, out keeps the units decoded so far.
bool NameFromUtf8(std::string_view text, std::u16string& out) {
  out.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    const auto b = static_cast<unsigned char>(text[i]);
    std::size_t len;
    char32_t c;
    if (b < 0x80) {
      len = 1, c = b;
    } else if ((b & 0xE0) == 0xC0) {
      len = 2, c = b & 0x1F;
    } else if ((b & 0xF0) == 0xE0) {
      len = 3, c = b & 0x0F;
    } else if ((b & 0xF8) == 0xF0) {
      len = 4, c = b & 0x07;
    } else {
      return false;
    }
    if (i + len > text.size()) return false;
    for (std::size_t k = 1; k < len; ++k) {
      const auto t = static_cast<unsigned char>(text[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      c = (c << 6) | (t & 0x3F);
    }
    // Smallest code point for each length, which rejects overlong forms: C0 80 decodes to 0, below
    // 0x80.
    static constexpr char32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < kMin[len] || c > 0x10FFFF) return false;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += len;
  }
  return true;
}

char16_t UpperUnit(char16_t c) noexcept {
  if (c < 0x80) return (c >= u'a' && c <= u'z') ? static_cast<char16_t>(c - 32) : c;
  if (c == 0x00B5) return 0x039C;
  if (c == 0x00FF) return 0x0178;
  if ((c >= 0x00E0 && c <= 0x00FE && c != 0x00F7)) return static_cast<char16_t>(c - 32);
  if (c >= 0x0100 && c <= 0x017F) {
    if (c == 0x0131) return u'I';
    if (c == 0x017F) return u'S';
    // Pairs with the capital on the even unit, except 0x0139-0x0148 and
    // 0x0179-0x017E where it is on the odd unit.
    const bool oddCapital = (c >= 0x0139 && c <= 0x0148) || (c >= 0x0179 && c <= 0x017E);
    // Without this, 0x0149 would fall to the even-capital rule and become 0x0148, a different
    // letter.
    if (c == 0x0138 || c == 0x0149) return c;
    if (oddCapital) return (c & 1) == 0 ? static_cast<char16_t>(c - 1) : c;
    return (c & 1) != 0 ? static_cast<char16_t>(c - 1) : c;
  }
  if (c >= 0x03B1 && c <= 0x03CB && c != 0x03C2) return static_cast<char16_t>(c - 32);
  // Final sigma folds to the same capital as 0x03C3; subtracting 32 would give 0x03A2 instead.
  if (c == 0x03C2) return 0x03A3;
  if (c >= 0x0430 && c <= 0x044F) return static_cast<char16_t>(c - 32);
  if (c >= 0x0450 && c <= 0x045F) return static_cast<char16_t>(c - 80);
  if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<char16_t>(c - 32);
  return c;
}

int CompareNames(std::u16string_view a, std::u16string_view b) noexcept {
  // Length decides before any letter, so "Z" sorts before "AA". Folding maps one unit to one unit
  // and never alters the length.
  if (a.size() != b.size()) return a.size() < b.size() ? -1 : 1;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const char16_t x = UpperUnit(a[i]);
    const char16_t y = UpperUnit(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return 0;
}

bool IsValidNewName(std::u16string_view name) noexcept {
  // With the terminator, 31 units fill the 64-byte name field exactly. A character outside the BMP
  // counts as two.
  if (name.empty() || name.size() > kMaxNameUnits) return false;
  for (char16_t c : name) {
    if (c == 0 || c == u'/' || c == u'\\' || c == u':' || c == u'!') return false;
  }
  return true;
}

}  // namespace QorvexR::cfb
