// Text conversions between UTF-8 (the public interface), UTF-16 (BIFF8
// strings, compound file names) and the ANSI code page of the engine, which is
// code page 932 (Shift_JIS with the Windows extensions).
#ifndef QORVEX_PLATFORM_CODEPAGE_H
#define QORVEX_PLATFORM_CODEPAGE_H

#include <cstdint>
#include <string>
#include <string_view>

namespace QorvexR::platform {

// Malformed UTF-8 becomes U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text);
// The same into out (its room is reused).
void Utf8ToUtf16(std::string_view text, std::u16string& out);
// The same into out, which has room for text.size() units (never more are
// needed); returns the number of units written.
std::size_t Utf8ToUtf16(std::string_view text, char16_t* out);
// Unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view text);
// The same into out (its room is reused).
void Utf16ToUtf8(std::u16string_view text, std::string& out);

// UTF-16 to code page 932; characters without a code page 932 form become '?'.
std::string Utf16ToAnsi(std::u16string_view text);
// Code page 932 to UTF-16; a byte sequence that is not code page 932 becomes
// U+30FB ("・") per invalid character, a lead byte cut off at the end of the
// text is dropped.
std::u16string AnsiToUtf16(std::string_view text);
std::string Utf8ToAnsi(std::string_view text);
std::string AnsiToUtf8(std::string_view text);

// The number of leading UTF-16 units of text whose code page 932 form takes
// at most maxBytes bytes, never ending inside a character (ASCII and
// half-width katakana take one byte, every other character, a surrogate
// pair included, two).
std::size_t AnsiPrefixUnits(std::u16string_view text, std::size_t maxBytes) noexcept;

// Code page 932 byte classes: lead bytes 0x81-0x9F and 0xE0-0xFC, trail bytes
// 0x40-0x7E and 0x80-0xFC.
bool IsLeadByte(std::uint8_t b) noexcept;
bool IsTrailByte(std::uint8_t b) noexcept;
// True when text[pos] is the lead byte of a double-byte character, scanning
// from the start of the text.
bool IsLeadByteAt(std::string_view text, std::size_t pos) noexcept;
// Upper-cases the single-byte ASCII letters of code page 932 text, leaving
// double-byte characters untouched.
void CharUpperA(std::string& text) noexcept;

}  // namespace QorvexR::platform

#endif  // QORVEX_PLATFORM_CODEPAGE_H
