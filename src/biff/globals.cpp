// Seed records of the workbook globals.
//
// FONT body:
//   OFFSET SIZE DESCRIPTION
//   0      2    height in twips
//   2      2    option flags (bit 0 bold, bit 1 italic)
//   4      2    colour index (0x7FFF automatic)
//   6      2    weight (400 normal, 700 bold)
//   8      2    superscript / subscript
//   10     1    underline
//   11     1    family
//   12     1    character set (128 Shift_JIS)
//   13     1    reserved
//   14     n    name: BIFF5 length byte and bytes; BIFF8 count, option byte, characters
//
// XF body, BIFF5 (16 bytes): font, format, type and protection, alignment word
// with the used-attribute flags in bits 10-15, colours, three zero words.
// XF body, BIFF8 (20 bytes): font, format, type and protection, alignment
// word, word of indent and used-attribute flags, 8 bytes of borders, colours.
//
// STYLE body: XF index | 0x8000 (built-in), built-in style number, level 0xFF.
#include "biff/globals.h"

#include <cstring>
#include <string>
#include <vector>

#include "model/list.h"
#include "platform/codepage.h"

namespace QorvexR {
namespace {

// Builds the records a new workbook's globals start with and appends them to a caller's List, in
// the BIFF5 layout or the BIFF8 one. Each function fills a Body, a growing little-endian byte
// buffer whose appends chain, and passes its length and bytes to the list. The functions share
// nothing but constants, yet their tables refer to each other by number: STYLE records point to XF
// records, and those to FONT and FORMAT records. XF and FONT records are numbered by position, so
// their seeds belong at the front of an empty list and must keep their order.
class Body {
 public:
  Body& u8(std::uint8_t v) {
    b_.push_back(v);
    return *this;
  }
  // Low byte first whatever the host's byte order: 0x7FFF is stored as FF 7F.
  Body& u16(std::uint16_t v) {
    b_.push_back(std::uint8_t(v));
    b_.push_back(std::uint8_t(v >> 8));
    return *this;
  }
  Body& u32(std::uint32_t v) { return u16(std::uint16_t(v)).u16(std::uint16_t(v >> 16)); }
  Body& bytes(std::string_view s) {
    const std::size_t at = b_.size();
    b_.resize(at + s.size());
    // An empty view may hold a null pointer, which memcpy must not be given even for zero bytes.
    if (!s.empty()) std::memcpy(b_.data() + at, s.data(), s.size());
    return *this;
  }
  Body& fill(std::size_t n, std::uint8_t v) {
    b_.resize(b_.size() + n, v);
    return *this;
  }
  int len() const { return static_cast<int>(b_.size()); }
  const std::uint8_t* data() const { return b_.data(); }

 private:
  std::vector<std::uint8_t> b_;
};

int Add(List* list, std::uint16_t id, const Body& b) { return list->apd(id, b.len(), b.data()); }

constexpr std::uint8_t kBof5[8] = {0x00, 0x05, 0x05, 0x00, 0x31, 0x0C, 0xCA, 0x07};
constexpr std::uint8_t kBof8[16] = {0x00, 0x06, 0x05, 0x00, 0xEC, 0x15, 0xCD, 0x07,
                                    0xC1, 0xC0, 0x00, 0x00, 0x06, 0x03, 0x00, 0x00};

// The two zero words after 0x0038 land at offsets 10 and 12. ListToBook overwrites both with the
// active sheet number when it writes the record, so the fields before them must keep their widths.
Body Window1(std::uint16_t x, std::uint16_t y, std::uint16_t dx, std::uint16_t dy) {
  Body b;
  b.u16(x).u16(y).u16(dx).u16(dy).u16(0x0038).u16(0).u16(0).u16(1).u16(600);
  return b;
}

// One 16-bit id per sheet, counting up from first: three sheets give 0, 1, 2 in BIFF5 and 1, 2, 3
// in BIFF8. At most 255 ids are stored, and a count of zero or less gives an empty body.
Body TabId(int sheets, std::uint16_t first) {
  Body b;
  const int n = sheets < 255 ? sheets : 255;
  for (int i = 0; i < n; ++i) b.u16(static_cast<std::uint16_t>(first + i));
  return b;
}

}  // namespace

// Records reach the stream in the order appended here. A failed append does not stop the later
// ones; it is remembered in failed and turns the result into -40, so the list may then be
// incomplete.
int InitGlobalStart95(List* list, int SheetMax) {
  bool failed = false;
  failed |= list->apd(0x0809, 8, kBof5) < 0;
  failed |= list->apd(0x00E1) < 0;
  failed |= list->apd(0x00C1, 0) < 0;
  failed |= list->apd(0x00BF) < 0;
  Body a4;
  a4.u8(0x01).u8(0x00).u8(0x10).u8(0x0F).u8(0).u8(0);
  failed |= Add(list, 0x00A4, a4) < 0;
  failed |= list->apd(0x00C0) < 0;
  failed |= list->apd(0x00E2) < 0;
  Body wa;
  // The length byte 16 is written by hand and must match the size of AuthorName. With 37 zero
  // bytes of padding the body is 1 + 16 + 37 = 54 bytes.
  wa.u8(16).bytes(AuthorName).fill(37, 0);
  failed |= Add(list, 0x005C, wa) < 0;
  failed |= list->apd(0x0042, 932) < 0;
  failed |= Add(list, 0x013D, TabId(SheetMax, 0)) < 0;
  failed |= list->apd(0x00EA, 0xFFFF) < 0;
  // In a BIFF5 book ListToBook writes the NAME records directly after this record, so its place in
  // the block also fixes theirs.
  failed |= list->apd(0x009C, 14) < 0;
  failed |= list->apd(0x0019, 0) < 0;
  failed |= list->apd(0x0012, 0) < 0;
  failed |= list->apd(0x0013, 0) < 0;
  failed |= Add(list, 0x003D, Window1(480, 60, 12345, 6060)) < 0;
  failed |= list->apd(0x0040, 0) < 0;
  failed |= list->apd(0x008D, 0) < 0;
  failed |= list->apd(0x0022, 0) < 0;
  failed |= list->apd(0x000E, 1) < 0;
  failed |= list->apd(0x00DA, 0) < 0;
  return failed ? -40 : 0;
}

// Same error handling as InitGlobalStart95, but with the BIFF8 set of records.
int InitGlobalStart97(List* list, int SheetMax) {
  bool failed = false;
  failed |= list->apd(0x0809, 16, kBof8) < 0;
  failed |= list->apd(0x00E1, 1200) < 0;
  failed |= list->apd(0x00C1, 0) < 0;
  failed |= list->apd(0x00E2) < 0;
  Body wa;
  // The BIFF8 form has a 16-bit count, again tied to the size of AuthorName, and option byte 0 for
  // 8-bit characters.
  wa.u16(16).u8(0).bytes(AuthorName);
  // Pads with spaces to 112 bytes: 2 + 1 + 16 are used, so 93 follow. The name must stay within
  // 109 bytes, because the unsigned subtraction would wrap beyond that.
  wa.fill(112 - static_cast<std::size_t>(wa.len()), 0x20);
  failed |= Add(list, 0x005C, wa) < 0;
  // Code page 1200 is UTF-16, where the BIFF5 block stores 932.
  failed |= list->apd(0x0042, 1200) < 0;
  failed |= list->apd(0x0161, 0) < 0;
  failed |= list->apd(0x01C0) < 0;
  failed |= Add(list, 0x013D, TabId(SheetMax, 1)) < 0;
  failed |= list->apd(0x009C, 14) < 0;
  failed |= list->apd(0x0019, 0) < 0;
  failed |= list->apd(0x0012, 0) < 0;
  failed |= list->apd(0x0013, 0) < 0;
  failed |= list->apd(0x01AF, 0) < 0;
  failed |= list->apd(0x01BC, 0) < 0;
  failed |= Add(list, 0x003D, Window1(240, 45, 14955, 7425)) < 0;
  failed |= list->apd(0x0040, 0) < 0;
  failed |= list->apd(0x008D, 0) < 0;
  failed |= list->apd(0x0022, 0) < 0;
  failed |= list->apd(0x000E, 1) < 0;
  failed |= list->apd(0x01B7, 0) < 0;
  failed |= list->apd(0x00DA, 0) < 0;
  return failed ? -40 : 0;
}

// Any nonzero ExcelVerNo selects BIFF8. The first failed append ends the loop with -40, leaving
// the earlier fonts in the list.
int InitGlobalFnt(std::int16_t ExcelVerNo, List* list) {
  struct Seed {
    std::uint16_t height, options, weight;
  };
  static constexpr Seed k5[5] = {{220, 0x0000, 400}, {220, 0x0001, 700}, {220, 0x0002, 400},
                                 {220, 0x0003, 700}, {220, 0x0000, 400}};
  static constexpr Seed k8[5] = {{220, 0x0000, 400}, {220, 0x0000, 400}, {220, 0x0000, 400},
                                 {220, 0x0000, 400}, {120, 0x0000, 400}};
  const bool biff8 = ExcelVerNo != 0;
  const std::string name5 = platform::Utf8ToAnsi("明朝");
  const std::u16string name8 = platform::Utf8ToUtf16("ＭＳ Ｐゴシック");
  // Both tables need the same length: only then does the conditional yield an array that the loop
  // can walk.
  for (const Seed& s : biff8 ? k8 : k5) {
    Body b;
    b.u16(s.height).u16(s.options).u16(0x7FFF).u16(s.weight).u16(0).u8(0);
    b.u8(biff8 ? 3 : 0).u8(128).u8(0);
    if (biff8) {
      // The count is in characters, not bytes. The name has characters above 0xFF, so option byte
      // 1 is fixed and each takes two bytes.
      b.u8(static_cast<std::uint8_t>(name8.size())).u8(1);
      for (char16_t c : name8) b.u16(static_cast<std::uint16_t>(c));
    } else {
      // Here the length byte counts code page bytes, so a double-byte character counts as two.
      b.u8(static_cast<std::uint8_t>(name5.size())).bytes(name5);
    }
    if (list->fontapd(0x0031, b.len(), b.data(), 79) != 0) return -40;
  }
  return 0;
}

// For index 164 and the text "0", BIFF8 gives A4 00 01 00 00 30 and BIFF5 gives A4 00 01 30.
int InitFmt(std::int16_t ExcelVerNo, List* list, std::int16_t ifmt, std::string_view szFmt) {
  Body b;
  b.u16(static_cast<std::uint16_t>(ifmt));
  if (ExcelVerNo != 0) {
    // Unicode string: 8-bit characters when every one is below U+0100.
    const std::u16string w = platform::AnsiToUtf16(szFmt);
    bool wide = false;
    // One character above 0xFF makes the whole string 16-bit, since the option byte applies to all
    // of its characters.
    for (char16_t c : w) wide = wide || c > 0xFF;
    b.u16(static_cast<std::uint16_t>(w.size())).u8(wide ? 1 : 0);
    for (char16_t c : w) {
      if (wide) {
        b.u16(static_cast<std::uint16_t>(c));
      } else {
        b.u8(static_cast<std::uint8_t>(c));
      }
    }
  } else {
    // The BIFF5 length is a single byte, so szFmt must not exceed 255 bytes.
    b.u8(static_cast<std::uint8_t>(szFmt.size())).bytes(szFmt);
  }
  return Add(list, 0x041E, b) == 0 ? 0 : -40;
}

// Each FORMAT record carries its own index, so the table need not be in ascending order. XF seeds
// 19 and 20 use formats 6 and 8 from here.
int InitGlobalFmt(std::int16_t ExcelVerNo, List* list) {
  // 0x5C is the yen sign of code page 932.
  static constexpr struct {
    std::int16_t index;
    const char* text;
  } kFormats[] = {
      {5, "\"\\\"#,##0;\"\\\"\\-#,##0"},
      {6, "\"\\\"#,##0;[Red]\"\\\"\\-#,##0"},
      {7, "\"\\\"#,##0.00;\"\\\"\\-#,##0.00"},
      {8, "\"\\\"#,##0.00;[Red]\"\\\"\\-#,##0.00"},
      {42, "_ \"\\\"* #,##0_ ;_ \"\\\"* \\-#,##0_ ;_ \"\\\"* \"-\"_ ;_ @_ "},
      {41, "_ * #,##0_ ;_ * \\-#,##0_ ;_ * \"-\"_ ;_ @_ "},
      {44, "_ \"\\\"* #,##0.00_ ;_ \"\\\"* \\-#,##0.00_ ;_ \"\\\"* \"-\"??_ ;_ @_ "},
      {43, "_ * #,##0.00_ ;_ * \\-#,##0.00_ ;_ * \"-\"??_ ;_ @_ "},
      {23, "\\$#,##0_);\\(\\$#,##0\\)"},
      {24, "\\$#,##0_);[Red]\\(\\$#,##0\\)"},
      {25, "\\$#,##0.00_);\\(\\$#,##0.00\\)"},
      {26, "\\$#,##0.00_);[Red]\\(\\$#,##0.00\\)"},
  };
  for (const auto& f : kFormats) {
    if (ExcelVerNo != 0) {
      // The texts are single-byte: stored as 8-bit characters byte for byte.
      Body b;
      const std::string_view t(f.text);
      b.u16(static_cast<std::uint16_t>(f.index)).u16(static_cast<std::uint16_t>(t.size())).u8(0).bytes(t);
      if (Add(list, 0x041E, b) != 0) return -40;
    } else if (InitFmt(ExcelVerNo, list, f.index, f.text) != 0) {
      return -40;
    }
  }
  return 0;
}

// Positions in kXf are the XF indexes used elsewhere: InitGlobalStl names 16 to 20 and 0, and
// SetIndex gives new BIFF8 rows XF 15, the one entry whose type is not 0xFFF5. Inserting or moving
// an entry shifts them all.
int InitGlobalXF(std::int16_t ExcelVerNo, List* list, std::int16_t ExcelVerNo2) {
  struct Seed {
    // BIFF font numbering skips index 4, so font5 value 5 means the fifth FONT record.
    std::uint16_t font5, font8, format, type, used;
  };
  static constexpr Seed kXf[21] = {
      {0, 0, 0, 0xFFF5, 0x0000}, {1, 1, 0, 0xFFF5, 0xF400}, {1, 1, 0, 0xFFF5, 0xF400},
      {2, 2, 0, 0xFFF5, 0xF400}, {2, 2, 0, 0xFFF5, 0xF400}, {0, 0, 0, 0xFFF5, 0xF400},
      {0, 0, 0, 0xFFF5, 0xF400}, {0, 0, 0, 0xFFF5, 0xF400}, {0, 0, 0, 0xFFF5, 0xF400},
      {0, 0, 0, 0xFFF5, 0xF400}, {0, 0, 0, 0xFFF5, 0xF400}, {0, 0, 0, 0xFFF5, 0xF400},
      {0, 0, 0, 0xFFF5, 0xF400}, {0, 0, 0, 0xFFF5, 0xF400}, {0, 0, 0, 0xFFF5, 0xF400},
      {0, 0, 0, 0x0001, 0x0000}, {5, 1, 9, 0xFFF5, 0xF800}, {5, 1, 38, 0xFFF5, 0xF800},
      {5, 1, 40, 0xFFF5, 0xF800}, {5, 1, 6, 0xFFF5, 0xF800}, {5, 1, 8, 0xFFF5, 0xF800},
  };
  const bool biff8 = ExcelVerNo != 0;
  // Bits 4 to 6 hold the vertical alignment: 16 is centred, 32 is bottom.
  const std::uint16_t align8 = ExcelVerNo2 >= 2002 ? 16 : 32;
  for (const Seed& s : kXf) {
    Body b;
    if (biff8) {
      b.u16(s.font8).u16(s.format).u16(s.type).u16(align8).u16(s.used).fill(8, 0).u16(0x20C0);
    } else {
      // BIFF5 keeps the used-attribute flags in the alignment word itself, so 0x0020 and 0xF400
      // become 0xF420; BIFF8 above gives them a word of their own.
      b.u16(s.font5).u16(s.format).u16(s.type).u16(static_cast<std::uint16_t>(0x0020 | s.used));
      b.u16(0x20C0).u16(0).u16(0).u16(0);
    }
    if (Add(list, 0x00E0, b) != 0) return -40;
  }
  return 0;
}

// The records are the same in both profiles, so the version argument has no name.
int InitGlobalStl(std::int16_t, List* list) {
  static constexpr std::uint8_t kStyles[6][2] = {{16, 5}, {17, 6}, {18, 3}, {19, 7}, {20, 4}, {0, 0}};
  for (const auto& s : kStyles) {
    Body b;
    // XF 16 with style 5 becomes 10 80 05 FF: the high bit of the first word marks a built-in
    // style.
    b.u16(static_cast<std::uint16_t>(0x8000 | s[0])).u8(s[1]).u8(0xFF);
    Add(list, 0x0293, b);
  }
  return 0;
}

}  // namespace QorvexR
