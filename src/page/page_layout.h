// Page layout of the sheets of a book being written: paper, scale,
// orientation, fit, resolution, margins, header and footer distance,
// centring, print options, manual page breaks, zoom and shown grid lines.
//
// The settings live in the sheet control block (CSCB) and are written by the
// sheet writer at close. Lengths given here are millimetres; the sheet keeps
// inches (millimetres / 25.4).
//
// SETUP body (34 bytes; CSCB::setup):
//   OFFSET SIZE DESCRIPTION
//   0      2    paper size code
//   2      2    scale in percent
//   4      2    first page number
//   6      2    fit to this many pages wide
//   8      2    fit to this many pages tall
//   10     2    options: bit 0 over then down, 1 portrait, 2 printer
//               settings not valid, 3 black and white, 4 draft, 5 print
//               notes, 6 orientation not set, 7 use first page number,
//               9 notes at the end of the sheet
//   12     2    print resolution
//   14     2    vertical print resolution
//   16     8    header distance, inches
//   24     8    footer distance, inches
//   32     2    copies
// Bits 10-11 tell how cells with errors print; bits 8 and 12-15 are unused.
// The sheet's stored option word keeps every bit without a field of its own
// in CSCB::setupFlags (kSetupFlagBits are those with one), so that a
// template's bits come back as they were; the flag bits come from
// CSCB::setupFlags when the record is written.
//
// Results: 0, or -3 (no book), -4 (sheet number), -6 (a book opened for
// reading or a sheet carried whole from a template), -34 (a bad value).
#ifndef QORVEX_PAGE_PAGE_LAYOUT_H
#define QORVEX_PAGE_PAGE_LAYOUT_H

#include <array>
#include <cstddef>
#include <cstdint>

namespace QorvexR {

class CSCB;

inline constexpr int kSetupBodySize = 34;
inline constexpr std::uint16_t kSetupNoPrinterData = 0x0004;  // option bit 2
inline constexpr std::uint16_t kSetupNoOrientation = 0x0040;  // option bit 6
inline constexpr std::uint16_t kSetupFlagBits = 0x02BB;  // bits 0, 1, 3, 4, 5, 7, 9
inline constexpr std::size_t kMaxRowBreaks = 1026;
inline constexpr std::size_t kMaxColBreaks = 256;
// Margins of a new sheet in millimetres: left, right, top, bottom.
inline constexpr double kDefaultMarginMm[4] = {20.0, 20.0, 25.0, 25.0};
// Header and footer distance that -1 (or a negative value) stands for.
inline constexpr double kDefaultHeaderFooterMm = 13.0;

// The SETUP body as the sheet writer writes it: the stored body with its
// option word combined from the stored bits and the sheet's setup flags.
std::array<std::uint8_t, kSetupBodySize> SetupRecordBody(const CSCB& scb);

// Paper (1..13 without 2, 4, 6, 10; else A4), scale (10..400, else 100),
// orientation (0 landscape or 2 portrait, else 2), header and footer
// distance in millimetres (negative: 13 mm). Fit becomes 1 x 1.
int XP_SetPageMode(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t nPsize, std::int32_t nScale,
                   std::int32_t nOpt, double fHdrSp, double fFtrSp);
// Each value -2 leaves its field unchanged. nRes 0..3 is a print quality
// index (0 none, 1 medium, 2 low, 3 draft).
int XP_SetPageMode2(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t Orientation, std::int32_t nScale,
                    std::int32_t nFitWidth, std::int32_t nFitHeight, std::int32_t nPSize, std::int32_t nRes,
                    std::int32_t nPStart);
// Margins in millimetres; a negative one becomes its default (20, 20, 25,
// 25); any above 1000 gives -34 and nothing changes.
int XP_SetMargin(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t nLeft, std::int32_t nRight,
                 std::int32_t nTop, std::int32_t nBottom);
// As XP_SetMargin with the header and footer distance; -1 is the default
// (20, 20, 25, 25, 13, 13), another negative value keeps the distance.
int XP_SetMargin2(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t Left, std::int32_t Right,
                  std::int32_t Top, std::int32_t Bottom, std::int32_t Header, std::int32_t Footer);
// Print options; -2 keeps one. GridLine, BlackWhite, Draft and HeadNo: a
// positive value switches the option on, 0 or another negative value off.
// Comment 0 none, 1 at the end of the sheet, 2 as displayed; Order 0 down
// then over, 1 over then down (other values give 0).
int XP_SetSheetMode(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t GridLine, std::int32_t BlackWhite,
                    std::int32_t Draft, std::int32_t HeadNo, std::int32_t Comment, std::int32_t Order);
// 1 centres horizontally, 2 vertically, 3 both; nothing clears centring.
int XP_PrintCenter(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t Center);
// Zoom 10..400 percent, kept as the reduced fraction of SCL.
int XP_SetZoom(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t ZoomPercent);
// Grid lines shown on screen (non-zero) or not.
int XP_SetGridMode(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t fGridMode);
// Sets (SetFlg non-zero) or removes manual page breaks: Mode 0 a break left
// of column x (1..255), 1 a break above row y (1 .. last row of the
// format), 2 both, where a position of 0 means no break on that side (and
// both 0 is refused). Removing an absent break succeeds; a full list (1026
// row breaks, 256 column breaks) gives -34 and nothing is added.
int XP_Break(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t Mode, std::int32_t x, std::int32_t y,
             std::int32_t SetFlg);

}  // namespace QorvexR

#endif  // QORVEX_PAGE_PAGE_LAYOUT_H
