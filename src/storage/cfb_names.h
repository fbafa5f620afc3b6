// Element names of a compound file: UTF-8 at the interface, UTF-16 on disk,
// and the order of names in a directory tree (shorter names first, then
// unit-by-unit compare after upper-casing).
#ifndef QORVEX_STORAGE_CFB_NAMES_H
#define QORVEX_STORAGE_CFB_NAMES_H

#include <string>
#include <string_view>

namespace QorvexR::cfb {

// Lossless: an unpaired surrogate becomes its own 3-byte sequence, so that
// every name read from a file can be named again.
std::string NameToUtf8(std::u16string_view name);
// False for malformed UTF-8.
bool NameFromUtf8(std::string_view text, std::u16string& out);
// The upper-case form of one UTF-16 unit (simple case mapping of the Latin,
// Greek, Cyrillic and full-width Latin letters).
char16_t UpperUnit(char16_t c) noexcept;
// <0, 0, >0 in directory order; 0 means the same name to the format.
int CompareNames(std::u16string_view a, std::u16string_view b) noexcept;
// Whether a name may be given to a new element: 1 to 31 units, none of
// NUL, '/', '\\', ':', '!'.
bool IsValidNewName(std::u16string_view name) noexcept;

}  // namespace QorvexR::cfb

#endif  // QORVEX_STORAGE_CFB_NAMES_H
