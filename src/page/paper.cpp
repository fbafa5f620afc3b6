// Paper sizes and printer settings (see paper.h).
//
// DEVMODE, 8-bit form (BIFF5 PLS bodies hold it after the environment word):
//   OFFSET SIZE DESCRIPTION
//   0      32   dmDeviceName, code page 932, zero-terminated
//   32     2    dmSpecVersion          34  2  dmDriverVersion
//   36     2    dmSize                 38  2  dmDriverExtra
//   40     4    dmFields
//   44     2    dmOrientation          46  2  dmPaperSize
//   48     2    dmPaperLength          50  2  dmPaperWidth (tenths of a mm)
//   52     2    dmScale                54  2  dmCopies
//   56     2    dmDefaultSource        58  2  dmPrintQuality
//   60     2    dmColor                62  2  dmDuplex
//   64     2    dmYResolution          66  2  dmTTOption
//   68     2    dmCollate
//   70     32   dmFormName, code page 932, zero-terminated
//   102    54   dmLogPixels (2) and the display fields, 0 for a printer
//   156    n    dmDriverExtra bytes of the driver
//
// PLS body:
//   OFFSET BIFF8 / BIFF5  SIZE            DESCRIPTION
//   0                     2               environment, 0 = the DEVMODE above
//   2                     64 / 32         dmDeviceName (BIFF8: 32 UTF-16 units)
//   66 / 34               38              dmSpecVersion .. dmCollate
//   74 / 42               4               dmFields
//   78, 80, 82, 84 / 46, 48, 50, 52       orientation, paper, length, width
//   104 / 72              64 / 32         dmFormName (BIFF8: 32 UTF-16 units)
//   168 / 104             rest            dmLogPixels on, then the driver bytes
#include "page/paper.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>

#include "biff/record_ids.h"
#include "engine/fcb.h"
#include "model/cell_records.h"
#include "model/sheet_control.h"
#include "platform/codepage.h"
#include "read/sheet_scan.h"

namespace QorvexR {
namespace {

// Bits of dmFields; each says that the DEVMODE member of that name holds a value.
constexpr std::uint32_t kDmOrientation = 0x1;
constexpr std::uint32_t kDmPaperSize = 0x2;
constexpr std::uint32_t kDmPaperLength = 0x4;
constexpr std::uint32_t kDmPaperWidth = 0x8;
constexpr std::uint32_t kDmCopies = 0x100;
constexpr std::uint32_t kDmPrintQuality = 0x400;
constexpr std::uint32_t kDmColor = 0x800;
constexpr std::uint32_t kDmDuplex = 0x1000;
constexpr std::uint32_t kDmYResolution = 0x2000;
constexpr std::uint32_t kDmCollate = 0x8000;
constexpr std::uint32_t kDmFormName = 0x10000;

constexpr std::size_t kDevModeSize = 156;      // the 8-bit structure without driver bytes
// Everything up to the end of dmFormName (70 + 32). The bytes from here on have the same form in
// both PLS layouts and are copied in one piece.
constexpr std::size_t kDevModePrefix = 102;    // up to dmLogPixels
constexpr std::size_t kDevModeMax = 0xFFFF;    // dmSize + dmDriverExtra a record may hold
constexpr std::size_t kNameBytes = 32;         // dmDeviceName, dmFormName (8-bit form)
// Each 32-byte name becomes 64 bytes, so the two together add 2 * 32.
constexpr std::size_t kWideGrowth = 64;        // the two names in UTF-16

// Field positions in a PLS body.
struct PlsLayout {
  // Offsets count the environment word, so each BIFF5 value is the DEVMODE offset plus 2. BIFF8
  // adds 32 after the device name and 64 after the form name: dmFields at 40 becomes 42 and 74,
  // dmLogPixels at 102 becomes 104 and 168.
  std::size_t deviceName, specVersion, fields, orientation, paper, length, width, formName, nameBytes, rest;
};
constexpr PlsLayout kPls8{2, 66, 74, 78, 80, 82, 84, 104, 64, 168};
constexpr PlsLayout kPls5{2, 34, 42, 46, 48, 50, 52, 72, 32, 104};

struct PaperEntry {
  // Width and length are tenths of a millimetre: code 9 is 210 by 297 mm. Order matters where
  // sizes repeat, since PaperCodeForSize keeps the earlier entry.
  std::int16_t code;
  std::int16_t width;
  std::int16_t length;
};
// Codes 42 and 44 have no entry.
constexpr std::array<PaperEntry, 44> kPaperTable{{
    {1, 2159, 2794},  {2, 2159, 2794},  {3, 2794, 4318},   {4, 4318, 2794},   {5, 2159, 3556},
    {6, 1397, 2159},  {7, 1841, 2667},  {8, 2970, 4200},   {9, 2100, 2970},   {10, 2100, 2970},
    {11, 1480, 2100}, {12, 2500, 3540}, {13, 1820, 2570},  {14, 2159, 3302},  {15, 2150, 2750},
    {16, 2540, 3556}, {17, 2794, 4318}, {18, 2159, 2794},  {19, 984, 2254},   {20, 1047, 2413},
    {21, 1143, 2635}, {22, 1206, 2794}, {23, 1270, 2921},  {24, 4318, 5588},  {25, 5588, 8636},
    {26, 8636, 11176}, {27, 1100, 2200}, {28, 1620, 2290}, {29, 3240, 4580},  {30, 2290, 3240},
    {31, 1140, 1620}, {32, 1140, 2290}, {33, 2500, 3530},  {34, 1760, 2500},  {35, 1760, 1250},
    {36, 1100, 2300}, {37, 984, 1905},  {38, 921, 1651},   {39, 3778, 2794},  {40, 2159, 3048},
    {41, 2159, 3302}, {43, 1000, 1480}, {45, 2540, 2794},  {46, 3810, 2794},
}};

// Folds ASCII letters only. Other bytes must match exactly, which leaves multi-byte UTF-8
// characters intact because their bytes lie outside a to z.
bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto up = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
    if (up(a[i]) != up(b[i])) return false;
  }
  return true;
}

// text cut so that its code page 932 form has at most max bytes, without
// splitting a character; the result in code page 932.
std::string AnsiCut(std::string_view utf8, std::size_t max) {
  std::string a = platform::Utf8ToAnsi(utf8);
  if (a.size() > max) {
    std::size_t cut = max;
    // If the last byte kept is the first half of a double-byte character, it is dropped as well,
    // so the result may be one byte shorter than max. max must be at least 1.
    if (platform::IsLeadByteAt(a, cut - 1)) --cut;
    a.resize(cut);
  }
  return a;
}

// The first max UTF-16 units of text, not splitting a surrogate pair.
std::u16string WideCut(std::string_view utf8, std::size_t max) {
  std::u16string w = platform::Utf8ToUtf16(utf8);
  if (w.size() > max) {
    std::size_t cut = max;
    // A high surrogate in the last place would lose its partner, so it is cut too.
    if (w[cut - 1] >= 0xD800 && w[cut - 1] <= 0xDBFF) --cut;
    w.resize(cut);
  }
  return w;
}

// Writes no terminator; the caller provides a zeroed field with room for two bytes per unit.
void PutWide(std::uint8_t* at, std::u16string_view text) {
  for (std::size_t i = 0; i < text.size(); ++i) Wr16(at + 2 * i, text[i]);
}

}  // namespace

// Width and length are left unchanged when the code is not in the table.
bool GetPaperDimensions(std::int32_t code, std::int32_t& width, std::int32_t& length) {
  for (const PaperEntry& e : kPaperTable) {
    if (e.code == code) {
      width = e.width;
      length = e.length;
      return true;
    }
  }
  return false;
}

// Finds the closest table entry with each side within 1 mm, or gives 0. 2105 x 2975 is 5 + 5 = 10
// away from code 9 and matches it. Equal distances keep the earlier entry, so 2159 x 2794 gives 1
// and not 2 or 18. The sides are not swapped: 2970 x 2100 finds nothing.
std::int32_t PaperCodeForSize(std::int32_t width, std::int32_t length) {
  constexpr std::int32_t kTolerance = 10;  // 1 mm
  // The start value is one above the largest sum the tolerance allows (10 + 10), so a paper off by
  // the full 1 mm on both sides still qualifies.
  std::int32_t best = 0, bestDiff = 2 * kTolerance + 1;
  for (const PaperEntry& e : kPaperTable) {
    const std::int32_t dw = std::abs(e.width - width), dl = std::abs(e.length - length);
    if (dw <= kTolerance && dl <= kTolerance && dw + dl < bestDiff) {
      best = e.code;
      bestDiff = dw + dl;
    }
  }
  return best;
}

// Lists a printer's papers with a positive code that is unique within the list. Codes depend on
// the order in which the papers are reported, so other functions obtain them through here and do
// not number papers themselves. out is replaced only on success.
bool GetPrinterPapers(std::string_view printer, std::vector<platform::PrinterPaper>& out) {
  std::vector<platform::PrinterPaper> papers;
  if (!platform::QueryPrinterPapers(printer, papers)) return false;
  std::vector<std::int32_t> given;
  auto taken = [&given](std::int32_t code) { return std::find(given.begin(), given.end(), code) != given.end(); };
  std::int32_t next = kFirstPrinterPaper;
  for (platform::PrinterPaper& p : papers) {
    // The first paper to report a positive code keeps it. One with no code or a repeated code gets
    // the table code of its size, if that is still free. With two A4 papers both reporting 9, the
    // second finds 9 taken and falls through to the numbering below.
    if (p.code <= 0 || taken(p.code)) {
      const std::int32_t code = PaperCodeForSize(p.width, p.length);
      p.code = code != 0 && !taken(code) ? code : 0;
    }
    if (p.code == 0) {
      while (taken(next)) ++next;
      // Numbers run upward from kFirstPrinterPaper past those already given. A later paper that
      // reports a number handed out here is renumbered in its turn.
      p.code = next++;
    }
    given.push_back(p.code);
  }
  out = std::move(papers);
  return true;
}

// Gives the code of the first paper with that name. The result is -1 both when the printer cannot
// be queried and when it has no such paper.
std::int32_t GetPaperNumber(std::string_view printer, std::string_view paperName) {
  std::vector<platform::PrinterPaper> papers;
  if (!GetPrinterPapers(printer, papers)) return -1;
  for (const platform::PrinterPaper& p : papers)
    if (SameNameIgnoringCase(p.name, paperName)) return p.code;
  return -1;
}

// Builds a DevMode from the platform's printer settings, leaving out unchanged when the query
// fails. Names are kept in UTF-8, but already shortened to what the 8-bit field holds with its
// terminator.
bool GetPrinterDevMode(std::string_view printer, DevMode& out) {
  platform::PrinterSettings s;
  if (!platform::QueryPrinterSettings(printer, s)) return false;
  DevMode dm;
  dm.dmDeviceName = platform::AnsiToUtf8(AnsiCut(s.name, kNameBytes - 1));
  // A value of 0 means the platform did not give the setting: the member keeps its default and its
  // bit stays clear, so dmFields names just what was really set.
  auto set = [&dm](std::int16_t& field, std::int32_t value, std::uint32_t bit) {
    if (value == 0) return;
    field = static_cast<std::int16_t>(value);
    dm.dmFields |= bit;
  };
  set(dm.dmOrientation, s.orientation, kDmOrientation);
  // Paper members are filled together or not at all; without both sides no code, size or form name
  // is recorded.
  if (s.paper.width > 0 && s.paper.length > 0) {
    // The default paper's code is the one the printer's list gives it.
    std::int32_t code = 0;
    std::vector<platform::PrinterPaper> papers;
    if (GetPrinterPapers(printer, papers)) {
      for (const platform::PrinterPaper& p : papers)
        if (p.name == s.paper.name && p.width == s.paper.width && p.length == s.paper.length) {
          code = p.code;
          break;
        }
    }
    // The order is the printer's own list, then the code in the settings, then a table match by
    // size, and finally kPaperUser, which leaves the paper described by its length and width.
    if (code == 0) code = s.paper.code > 0 ? s.paper.code : PaperCodeForSize(s.paper.width, s.paper.length);
    if (code == 0) code = kPaperUser;
    set(dm.dmPaperSize, code, kDmPaperSize);
    set(dm.dmPaperLength, s.paper.length, kDmPaperLength);
    set(dm.dmPaperWidth, s.paper.width, kDmPaperWidth);
    if (!s.paper.name.empty()) {
      dm.dmFormName = platform::AnsiToUtf8(AnsiCut(s.paper.name, kNameBytes - 1));
      dm.dmFields |= kDmFormName;
    }
  }
  set(dm.dmCopies, s.copies, kDmCopies);
  set(dm.dmPrintQuality, s.xDpi, kDmPrintQuality);
  set(dm.dmYResolution, s.yDpi, kDmYResolution);
  set(dm.dmColor, s.color, kDmColor);
  set(dm.dmDuplex, s.duplex, kDmDuplex);
  set(dm.dmCollate, s.collate, kDmCollate);
  out = std::move(dm);
  return true;
}

// Lays the settings out as an 8-bit DEVMODE. The buffer starts zeroed, which terminates both names
// and fills the display fields and the driver bytes, as DevMode's driver area is given a length
// here but no content.
std::vector<std::uint8_t> DevModeImage(const DevMode& dm) {
  // A smaller dmSize is raised to 156, so the fixed offsets below stay inside the buffer. The
  // raised size is also the one stored at offset 36.
  const std::size_t size = std::max<std::size_t>(dm.dmSize, kDevModeSize);
  std::vector<std::uint8_t> b(size + dm.dmDriverExtra, 0);
  const std::string device = AnsiCut(dm.dmDeviceName, kNameBytes - 1);
  std::memcpy(b.data(), device.data(), device.size());
  Wr16(&b[32], dm.dmSpecVersion);
  Wr16(&b[34], dm.dmDriverVersion);
  Wr16(&b[36], static_cast<std::uint32_t>(size));
  Wr16(&b[38], dm.dmDriverExtra);
  Wr32(&b[40], dm.dmFields);
  // This order is the storage order: entry 0 goes to offset 44 and entry 12, dmCollate, to 44 + 24
  // = 68.
  const std::int16_t shorts[] = {dm.dmOrientation, dm.dmPaperSize,   dm.dmPaperLength, dm.dmPaperWidth,
                                 dm.dmScale,       dm.dmCopies,      dm.dmDefaultSource, dm.dmPrintQuality,
                                 dm.dmColor,       dm.dmDuplex,      dm.dmYResolution, dm.dmTTOption,
                                 dm.dmCollate};
  for (std::size_t i = 0; i < std::size(shorts); ++i)
    Wr16(&b[44 + 2 * i], static_cast<std::uint16_t>(shorts[i]));
  const std::string form = AnsiCut(dm.dmFormName, kNameBytes - 1);
  std::memcpy(&b[70], form.data(), form.size());
  Wr16(&b[102], dm.dmLogPixels);
  return b;
}

// Builds a PLS body from a printer's settings, overlays the requested paper and stores it with the
// sheet, then brings SETUP into line. Len and Width are tenths of a millimetre. Errors return
// before the sheet's SETUP is touched.
std::int32_t XP_SetPaperSize(std::uint32_t dwID, std::int32_t SheetNo, std::uint16_t Len, std::uint16_t Width,
                             std::optional<std::string_view> lpszPaperName, std::string_view lpszPrinterName) {
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr) return -3;
  if (fcb->fReadMode) return -6;
  if (int rc = CheckFS(fcb, SheetNo); rc != 0) return rc;
  CSCB* scb = fcb->scbCtrl.GetSCB(SheetNo);
  if (scb == nullptr) return -4;

  // The named printer's settings, else the default printer's.
  DevMode dm;
  std::string printer(lpszPrinterName);
  if (printer.empty() || !GetPrinterDevMode(printer, dm)) {
    // printer is overwritten with the default printer's name, so the paper lookup and the device
    // name below refer to the printer whose settings were actually taken.
    if (!platform::QueryDefaultPrinter(printer) || !GetPrinterDevMode(printer, dm)) return -34;
  }
  // Without a paper name, or with one the printer does not know, the code stays kPaperUser and the
  // given length and width define the paper.
  std::int32_t code = kPaperUser;
  if (lpszPaperName) {
    const std::int32_t n = GetPaperNumber(printer, *lpszPaperName);
    if (n != -1) {
      code = n;
      dm.dmPaperSize = static_cast<std::int16_t>(n);
    }
  }
  const std::vector<std::uint8_t> image = DevModeImage(dm);
  const std::size_t dmSize = Rd16(&image[36]), extra = Rd16(&image[38]);
  if (dmSize + extra == 0) return -35;
  // The lower bound keeps the subtraction of kDevModePrefix below from wrapping; the last test
  // keeps the copies within the image.
  if (dmSize < kDevModePrefix || dmSize + extra > kDevModeMax || dmSize + extra > image.size()) return -35;

  const bool biff8 = fcb->IsBiff8();
  const PlsLayout& L = biff8 ? kPls8 : kPls5;
  std::vector<std::uint8_t> body;
  if (biff8) {
    // With dmSize 156 and no driver bytes this is 2 + 156 + 64 = 222 bytes, against 158 in BIFF5.
    body.assign(2 + dmSize + kWideGrowth + extra, 0);
    PutWide(&body[L.deviceName], WideCut(printer, L.nameBytes / 2));
    // These 38 bytes run from dmSpecVersion through dmCollate (32 to 69) and land at 66 to 103,
    // right up to the form name.
    std::memcpy(&body[L.specVersion], &image[kNameBytes], 38);
    // dmSize sits 4 bytes after dmSpecVersion and must count the widened names, so 156 is stored
    // as 220.
    Wr16(&body[L.specVersion + 4], static_cast<std::uint32_t>(dmSize + kWideGrowth));
    std::memcpy(&body[L.rest], &image[kDevModePrefix], dmSize + extra - kDevModePrefix);
  } else {
    body.assign(2 + dmSize + extra, 0);
    std::memcpy(&body[2], image.data(), dmSize + extra);
  }
  // The low four bits mark orientation, paper code, length and width as present, because all four
  // are written below whatever the printer gave. The other bits survive.
  std::uint32_t fields = (Rd32(&body[L.fields]) & ~0xFu) | 0xFu;
  if (lpszPaperName) fields |= kDmFormName;
  Wr32(&body[L.fields], fields);
  // The two codings differ: the sheet uses 2 for portrait, while DEVMODE uses 1 for portrait and 2
  // for landscape.
  Wr16(&body[L.orientation], scb->setupFlags.orientation == 2 ? 1 : 2);
  Wr16(&body[L.paper], static_cast<std::uint32_t>(code));
  Wr16(&body[L.length], Len);
  Wr16(&body[L.width], Width);
  if (lpszPaperName) {
    std::uint8_t* form = &body[L.formName];
    // Clears the printer's own form name first, so that a shorter new name leaves no tail of the
    // old one behind it.
    std::memset(form, 0, L.nameBytes);
    if (biff8) {
      // A name of 32 units or more fills the field without a terminator; XP_GetPaperSize therefore
      // stops at the end of the field as well. The 8-bit form below keeps one byte for the
      // terminator.
      PutWide(form, WideCut(*lpszPaperName, L.nameBytes / 2));
    } else {
      const std::string a = AnsiCut(*lpszPaperName, L.nameBytes - 1);
      std::memcpy(form, a.data(), a.size());
    }
  }
  // Environment 0 marks the body as holding a DEVMODE; XP_GetPaperSize ignores any other value.
  Wr16(&body[0], 0);
  // Stored before SETUP is changed, so a failure here leaves the paper code and options as they
  // were.
  if (scb->pls.SizeCopy(body.data(), static_cast<std::int32_t>(body.size())) < 0) return -40;

  // SETUP: the paper code; settings that were marked not valid become the
  // defaults, and the marks go (the orientation is the sheet's own).
  Wr16(&scb->setup[0], static_cast<std::uint32_t>(code));
  // Clearing only the mark would bring the disregarded scale and copies into force, so they are
  // set to 100 percent and 1 copy. The whole option word can be zeroed because the options with
  // fields of their own are added from setupFlags when the record is written.
  if ((Rd16(&scb->setup[10]) & 0x0004) != 0) {
    Wr16(&scb->setup[2], 100);
    Wr16(&scb->setup[10], 0);
    Wr16(&scb->setup[32], 1);
  }
  return 0;
}

// Reads length and width, in tenths of a millimetre, from the sheet's stored PLS record. PaperLen
// and PaperWid must point to storage, while lpszPaperName may be null and keeps its content when
// no name is found. A book being written gives 0 with both sizes zero.
std::int32_t XP_GetPaperSize(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t* PaperLen,
                             std::int32_t* PaperWid, std::string* lpszPaperName) {
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr) return -3;
  *PaperLen = 0;
  *PaperWid = 0;
  if (!fcb->fReadMode || !fcb->pBookFcb) return 0;
  const bool biff8 = fcb->IsBiff8();
  const PlsLayout& L = biff8 ? kPls8 : kPls5;
  ScanSheetRecords(*fcb->pBookFcb, SheetNo, [&](RecordReader& rd) {
    // The search ends at SETUP, so a PLS record is considered only if it comes before it.
    if (rd.id() == kRecSetup) return false;
    if (rd.id() != kRecPls) return true;
    // Only the Windows environment holds a DEVMODE.
    const RecBody b = rd.body();
    std::uint16_t env = 0xFFFF, len = 0, wid = 0;
    std::uint32_t fields = 0;
    if (!b.U16(0, env) || env != 0 || !b.U32(L.fields, fields)) return false;
    // Both bits are required, so the caller gets a complete size or two zeros, not one side alone.
    if ((fields & (kDmPaperLength | kDmPaperWidth)) == (kDmPaperLength | kDmPaperWidth) &&
        b.U16(L.length, len) && b.U16(L.width, wid)) {
      *PaperLen = len;
      *PaperWid = wid;
    }
    if ((fields & kDmFormName) != 0 && lpszPaperName != nullptr) {
      // The name up to its terminator, the end of its field or of the body.
      const std::span<const std::uint8_t> field = b.From(L.formName).first(
          std::min<std::size_t>(L.nameBytes, b.From(L.formName).size()));
      if (biff8) {
        std::u16string w;
        // Units are assembled low byte first; the i + 1 test drops an odd byte left by a body that
        // was cut short.
        for (std::size_t i = 0; i + 1 < field.size(); i += 2) {
          const char16_t c = static_cast<char16_t>(field[i] | (field[i + 1] << 8));
          if (c == 0) break;
          w.push_back(c);
        }
        *lpszPaperName = platform::Utf16ToUtf8(w);
      } else {
        std::string a;
        for (std::uint8_t c : field) {
          if (c == 0) break;
          a.push_back(static_cast<char>(c));
        }
        *lpszPaperName = platform::AnsiToUtf8(a);
      }
    }
    // The first PLS record decides; later ones are not looked at.
    return false;
  });
  return 0;
}

}  // namespace QorvexR
