// Paper sizes: the dimensions of the paper codes, a printer's papers with
// their codes, a printer's settings as a DEVMODE, the user paper size of a
// sheet (its PLS record) and the paper size read back from a stored sheet.
//
// Names and texts are UTF-8 here; the records hold code page 932 (BIFF5) or
// UTF-16 (BIFF8) text.
#ifndef QORVEX_PAGE_PAPER_H
#define QORVEX_PAGE_PAPER_H

#include <qorvex/qorvex.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/printer.h"

namespace QorvexR {

inline constexpr std::int32_t kPaperUser = 256;        // a size of the user's own
inline constexpr std::int32_t kFirstPrinterPaper = 257;  // codes given to the printer's other papers

// Width and length of paper code code in tenths of a millimetre; false, the
// outputs unchanged, for a code without an entry.
bool GetPaperDimensions(std::int32_t code, std::int32_t& width, std::int32_t& length);
// The first code whose dimensions lie within 1 mm of width x length (the
// closest one when several do), or 0.
std::int32_t PaperCodeForSize(std::int32_t width, std::int32_t length);

// The papers of printer, each with a code: its own, else the table's code of
// its size, else the next code from kFirstPrinterPaper on; a code is given
// to one paper only. false when the printer cannot be found.
bool GetPrinterPapers(std::string_view printer, std::vector<platform::PrinterPaper>& out);
// The code of the printer's first paper named paperName (ASCII letters
// compared without regard to case), or -1.
std::int32_t GetPaperNumber(std::string_view printer, std::string_view paperName);
// The settings of printer as a DEVMODE; false when it cannot be found.
bool GetPrinterDevMode(std::string_view printer, DevMode& out);
// The published 8-bit DEVMODE layout of dm: dmSize bytes (at least 156)
// followed by dmDriverExtra zero bytes.
std::vector<std::uint8_t> DevModeImage(const DevMode& dm);

// Sets a user paper size on sheet SheetNo: length Len and width Width in
// tenths of a millimetre, the optional paper name, the printer whose
// settings go into the PLS record (empty or unknown: the default printer).
// 0; -3 no book, -4 bad sheet, -6 a book opened for reading or a sheet
// carried whole, -34 no printer, -35 empty printer settings.
std::int32_t XP_SetPaperSize(std::uint32_t dwID, std::int32_t SheetNo, std::uint16_t Len, std::uint16_t Width,
                             std::optional<std::string_view> lpszPaperName, std::string_view lpszPrinterName);
// The paper length, width and (when paperName is given and the record names
// one) form name of sheet SheetNo of a book opened for reading, from its
// first PLS record before SETUP; 0 and the name untouched when there is
// none. 0 with a book, -3 without.
std::int32_t XP_GetPaperSize(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t* PaperLen,
                             std::int32_t* PaperWid, std::string* lpszPaperName);

}  // namespace QorvexR

#endif  // QORVEX_PAGE_PAPER_H
