// Page layout of the sheets of a book being written (records and fields in
// page_layout.h).
#include "page/page_layout.h"

#include <cmath>
#include <cstring>

#include "engine/fcb.h"
#include "model/cell_records.h"
#include "model/sheet_control.h"

namespace QorvexR {
namespace {

// Argument value that tells a setter to leave a field as it is. Range checks must let it through,
// or it would be replaced by a default.
constexpr std::int32_t kUnchanged = -2;
constexpr double kMmPerInch = 25.4;

// SETUP field offsets.
constexpr std::size_t kPaper = 0, kScale = 2, kPageStart = 4, kFitWidth = 6, kFitHeight = 8, kOptions = 10,
                      kRes = 12, kVRes = 14, kHeaderDist = 16, kFooterDist = 24, kCopies = 32;

// Writes the bits from the lowest byte up, so the stored layout does not depend on the host's byte
// order.
void PutF64(std::uint8_t* p, double d) {
  std::uint64_t bits;
  std::memcpy(&bits, &d, 8);
  for (int i = 0; i < 8; ++i) p[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

void Put16(CSCB& scb, std::size_t at, std::int32_t v) { Wr16(scb.setup.data() + at, static_cast<std::uint32_t>(v)); }

// The sheet whose page layout a setter changes: -3, -4 or -6 as in the
// header, else 0 with scb set.
int PageSheet(std::uint32_t dwID, std::int32_t SheetNo, CSCB*& scb) {
  // Tests run from book to sheet, and the first failure decides the result. Get is used instead of
  // GetSCB so that a setter never creates a sheet in an empty slot.
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr) return -3;
  if (int rc = CheckFS(fcb, SheetNo); rc != 0) return rc;
  if (fcb->fReadMode) return -6;
  scb = fcb->scbCtrl.Get(SheetNo);
  return scb == nullptr ? -4 : 0;
}

bool Within(std::int32_t v, std::int32_t lo, std::int32_t hi) { return v >= lo && v <= hi; }

// A template's SETUP may say that its printer fields are not valid; before
// one of them is set, they get the values of a new sheet and the record is
// marked valid, so that readers take what is set.
void MakePrinterFieldsValid(CSCB& scb, bool resetPageStart) {
  std::uint16_t options = Rd16(scb.setup.data() + kOptions);
  if ((options & kSetupNoPrinterData) == 0) return;
  Put16(scb, kPaper, 9);
  Put16(scb, kScale, 100);
  if (resetPageStart) Put16(scb, kPageStart, 1);
  Put16(scb, kRes, 0);
  Put16(scb, kVRes, 0);
  Put16(scb, kCopies, 1);
  Put16(scb, kOptions, options & ~kSetupNoPrinterData);
}

void SetOrientation(CSCB& scb, std::int32_t orientation) {
  scb.setupFlags.orientation = static_cast<std::uint16_t>(orientation);
  // Clears the bit that marks the orientation as not given. The orientation bit itself is merged
  // in from setupFlags by SetupRecordBody.
  Put16(scb, kOptions, Rd16(scb.setup.data() + kOptions) & ~kSetupNoOrientation);
}

double* Margins(CSCB& scb, int i) {
  // The order left, right, top, bottom must match the mm arrays of the margin setters and
  // kDefaultMarginMm, which are indexed with the same i.
  double* m[4] = {&scb.marginLeft, &scb.marginRight, &scb.marginTop, &scb.marginBottom};
  return m[i];
}

// Negative values count as off, so callers have to test for kUnchanged first.
std::uint16_t OnOff(std::int32_t v) { return v > 0 ? 1 : 0; }

}  // namespace

std::array<std::uint8_t, kSetupBodySize> SetupRecordBody(const CSCB& scb) {
  std::array<std::uint8_t, kSetupBodySize> body;
  std::memcpy(body.data(), scb.setup.data(), kSetupBodySize);
  const SetupFlags& f = scb.setupFlags;
  // The bits held in setupFlags are cleared from the stored options and rebuilt, so the flags win
  // over what setup contains; other option bits pass through. The default flags add 0x0002, and
  // with usePageNumber set the sum is 0x0082. The sheet itself is not changed.
  std::uint32_t options = Rd16(body.data() + kOptions) & ~std::uint32_t{kSetupFlagBits};
  options |= (f.leftToRight ? 0x0001u : 0u) | (f.orientation & 0x0002u) | (f.noColour ? 0x0008u : 0u) |
             (f.draft ? 0x0010u : 0u) | (f.printNotes ? 0x0020u : 0u) | (f.usePageNumber ? 0x0080u : 0u) |
             (f.notesAtEnd ? 0x0200u : 0u);
  Wr16(body.data() + kOptions, options);
  return body;
}

int XP_SetPageMode(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t nPsize, std::int32_t nScale,
                   std::int32_t nOpt, double fHdrSp, double fFtrSp) {
  CSCB* scb = nullptr;
  if (int rc = PageSheet(dwID, SheetNo, scb); rc != 0) return rc;
  // Accepts 1, 3, 5, 7, 8, 9, 11, 12 and 13; other paper codes become 9. Out-of-range arguments
  // here are replaced by defaults, not reported.
  if (!Within(nPsize, 1, 13) || nPsize == 2 || nPsize == 4 || nPsize == 6 || nPsize == 10) nPsize = 9;
  if (!Within(nScale, 10, 400)) nScale = 100;
  if (nOpt != 0 && nOpt != 2) nOpt = 2;
  // A negative distance, or one that is no finite number, is the default.
  if (!(fHdrSp >= 0.0) || !std::isfinite(fHdrSp)) fHdrSp = kDefaultHeaderFooterMm;
  // The negated comparison also catches NaN, for which every ordered comparison is false; isfinite
  // then removes infinity.
  if (!(fFtrSp >= 0.0) || !std::isfinite(fFtrSp)) fFtrSp = kDefaultHeaderFooterMm;
  // The page start is reset too, because this function has no argument for it and would otherwise
  // mark an invalid number as valid.
  MakePrinterFieldsValid(*scb, true);
  Put16(*scb, kPaper, nPsize);
  Put16(*scb, kScale, nScale);
  Put16(*scb, kFitWidth, 1);
  Put16(*scb, kFitHeight, 1);
  // Distances come in millimetres and are stored in inches: 12.7 becomes 0.5.
  PutF64(scb->setup.data() + kHeaderDist, fHdrSp / kMmPerInch);
  PutF64(scb->setup.data() + kFooterDist, fFtrSp / kMmPerInch);
  SetOrientation(*scb, nOpt);
  return 0;
}

int XP_SetPageMode2(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t Orientation, std::int32_t nScale,
                    std::int32_t nFitWidth, std::int32_t nFitHeight, std::int32_t nPSize, std::int32_t nRes,
                    std::int32_t nPStart) {
  CSCB* scb = nullptr;
  if (int rc = PageSheet(dwID, SheetNo, scb); rc != 0) return rc;
  // Each argument is either kUnchanged or brought into range before anything is written, so the
  // code below need only test for kUnchanged.
  if (nScale != kUnchanged && !Within(nScale, 10, 400)) nScale = 100;
  if (nFitWidth != kUnchanged && !Within(nFitWidth, 1, 32767)) nFitWidth = 1;
  if (nFitHeight != kUnchanged && !Within(nFitHeight, 1, 32767)) nFitHeight = 1;
  if (Orientation != kUnchanged && Orientation != 0 && Orientation != 2) Orientation = 2;
  if (nPStart != kUnchanged && !Within(nPStart, 0, 32767)) nPStart = 1;
  if (nRes != kUnchanged && !Within(nRes, 0, 3)) nRes = 0;
  // The paper code is a 16-bit field: a value it cannot hold is A4.
  if (nPSize != kUnchanged && !Within(nPSize, 0, 0xFFFF)) nPSize = 9;
  // Fit sizes and the page start alone do not trigger this. When it does run on a record marked
  // invalid, printer fields left at kUnchanged take the new-sheet values too; the page start is
  // kept, as it is handled separately below.
  if (nPSize != kUnchanged || nScale != kUnchanged || nRes != kUnchanged || Orientation != kUnchanged)
    MakePrinterFieldsValid(*scb, false);
  if (nRes != kUnchanged) {
    // Maps 1, 2 and 3 to negative codes stored as 16-bit two's complement, so nRes 1 is written as
    // 0xFFFD. The index stays within the table because nRes was limited to 0 to 3 above.
    static constexpr std::int32_t kQuality[4] = {0, -3, -2, -1};
    Put16(*scb, kRes, kQuality[nRes]);
  }
  if (nPSize != kUnchanged) Put16(*scb, kPaper, nPSize);
  if (nScale != kUnchanged) Put16(*scb, kScale, nScale);
  if (nPStart != kUnchanged) {
    Put16(*scb, kPageStart, nPStart);
    // A start of 1 is the normal numbering and needs no flag. Other values, 0 included, set it, so
    // that the number in kPageStart is marked as used.
    scb->setupFlags.usePageNumber = nPStart != 1 ? 1 : 0;
  }
  if (nFitWidth != kUnchanged) Put16(*scb, kFitWidth, nFitWidth);
  if (nFitHeight != kUnchanged) Put16(*scb, kFitHeight, nFitHeight);
  if (Orientation != kUnchanged) SetOrientation(*scb, Orientation);
  return 0;
}

int XP_SetMargin(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t nLeft, std::int32_t nRight,
                 std::int32_t nTop, std::int32_t nBottom) {
  CSCB* scb = nullptr;
  if (int rc = PageSheet(dwID, SheetNo, scb); rc != 0) return rc;
  const std::int32_t mm[4] = {nLeft, nRight, nTop, nBottom};
  // All four values are checked before the first is stored, so a result of -34 leaves the margins
  // as they were.
  for (std::int32_t v : mm)
    if (v > 1000) return -34;
  // A negative value selects the default for that side, while 0 is a real margin of zero. 20 mm is
  // stored as about 0.787 inches.
  for (int i = 0; i < 4; ++i) *Margins(*scb, i) = (mm[i] < 0 ? kDefaultMarginMm[i] : mm[i]) / kMmPerInch;
  return 0;
}

int XP_SetMargin2(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t Left, std::int32_t Right,
                  std::int32_t Top, std::int32_t Bottom, std::int32_t Header, std::int32_t Footer) {
  CSCB* scb = nullptr;
  if (int rc = PageSheet(dwID, SheetNo, scb); rc != 0) return rc;
  const std::int32_t mm[6] = {Left, Right, Top, Bottom, Header, Footer};
  for (std::int32_t v : mm)
    if (v > 1000) return -34;
  // Three cases for each value: -1 stores the default, 0 and above is converted to inches, and
  // anything below -1 stores nothing. XP_SetMargin differs there, taking every negative value as
  // the default.
  auto value = [&mm](int i, double def, auto store) {
    if (mm[i] == -1) {
      store(def / kMmPerInch);
    } else if (mm[i] >= 0) {
      store(mm[i] / kMmPerInch);
    }
  };
  // The sheet's margins are separate doubles, while the header and footer distances are bytes
  // inside setup, hence the different store functions.
  for (int i = 0; i < 4; ++i) value(i, kDefaultMarginMm[i], [&](double in) { *Margins(*scb, i) = in; });
  value(4, kDefaultHeaderFooterMm, [&](double in) { PutF64(scb->setup.data() + kHeaderDist, in); });
  value(5, kDefaultHeaderFooterMm, [&](double in) { PutF64(scb->setup.data() + kFooterDist, in); });
  return 0;
}

int XP_SetSheetMode(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t GridLine, std::int32_t BlackWhite,
                    std::int32_t Draft, std::int32_t HeadNo, std::int32_t Comment, std::int32_t Order) {
  CSCB* scb = nullptr;
  if (int rc = PageSheet(dwID, SheetNo, scb); rc != 0) return rc;
  if (Comment != kUnchanged && !Within(Comment, 0, 2)) Comment = 0;
  if (Order != kUnchanged && !Within(Order, 0, 1)) Order = 0;
  SetupFlags& f = scb->setupFlags;
  // These go to setupFlags only; SetupRecordBody turns them into option bits when the record body
  // is built.
  if (Order != kUnchanged) f.leftToRight = static_cast<std::uint16_t>(Order);
  if (BlackWhite != kUnchanged) f.noColour = OnOff(BlackWhite);
  if (Draft != kUnchanged) f.draft = OnOff(Draft);
  if (Comment != kUnchanged) {
    // Comment 0 prints no notes, 1 prints them at the end, and 2 prints them without the end flag.
    // Both flags are written together so that none is left from an earlier call.
    f.printNotes = Comment > 0 ? 1 : 0;
    f.notesAtEnd = Comment == 1 ? 1 : 0;
  }
  if (GridLine != kUnchanged) scb->printGridlines = OnOff(GridLine);
  if (HeadNo != kUnchanged) scb->printHeaders = OnOff(HeadNo);
  return 0;
}

int XP_PrintCenter(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t Center) {
  CSCB* scb = nullptr;
  if (int rc = PageSheet(dwID, SheetNo, scb); rc != 0) return rc;
  // Flags are only switched on here: 1 is horizontal, 2 vertical, 3 both. Other values change
  // nothing and still return 0.
  if (Center == 1 || Center == 3) scb->hCenter = 1;
  if (Center == 2 || Center == 3) scb->vCenter = 1;
  return 0;
}

int XP_SetZoom(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t ZoomPercent) {
  // The book is looked up first so that an unknown dwID gives -3 even with a bad zoom. The range
  // is then tested ahead of the sheet, so a bad zoom gives -34 even when the sheet number is wrong
  // as well.
  if (FcbFromId(dwID) == nullptr) return -3;
  if (!Within(ZoomPercent, 10, 400)) return -34;
  CSCB* scb = nullptr;
  if (int rc = PageSheet(dwID, SheetNo, scb); rc != 0) return rc;
  std::int32_t g = 1;
  // The divisors of 100 in falling order, so the first that divides the zoom is the greatest
  // common divisor. 75 stops at 25 and is stored as 3/4, 85 stops at 5 and gives 17/20, and 97
  // finds none and stays 97/100.
  for (std::int32_t d : {100, 50, 25, 20, 10, 5, 4, 2}) {
    if (ZoomPercent % d == 0) {
      g = d;
      break;
    }
  }
  scb->scl = {static_cast<std::uint16_t>(ZoomPercent / g), static_cast<std::uint16_t>(100 / g)};
  return 0;
}

int XP_SetGridMode(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t fGridMode) {
  CSCB* scb = nullptr;
  if (int rc = PageSheet(dwID, SheetNo, scb); rc != 0) return rc;
  // Any non-zero value, negative ones included, shows the grid, unlike the on/off arguments that
  // go through OnOff.
  scb->showGrid = fGridMode != 0 ? 1 : 0;
  return 0;
}

int XP_Break(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t Mode, std::int32_t x, std::int32_t y,
             std::int32_t SetFlg) {
  CSCB* scb = nullptr;
  if (int rc = PageSheet(dwID, SheetNo, scb); rc != 0) return rc;
  if (!Within(Mode, 0, 2)) return -34;
  // The id needs no second null test, since PageSheet has just resolved it. The row limit depends
  // on the format of the book.
  const std::int32_t lastRow = MaxRowCountTable[FcbFromId(dwID)->IsBiff8() ? 1 : 0] - 1;
  // Mode 2 places a break only on the sides whose position is not 0.
  const bool col = Mode == 0 || (Mode == 2 && x != 0);
  const bool row = Mode == 1 || (Mode == 2 && y != 0);
  if (!col && !row) return -34;
  // A break lies before its row or column, so position 0 has none. Only the sides in use are
  // checked: Mode 0 ignores y and Mode 1 ignores x.
  if ((col && !Within(x, 1, 255)) || (row && !Within(y, 1, lastRow))) return -34;
  if (SetFlg == 0) {
    // Removing a break that is not there is no error, so the result of Remove is ignored.
    if (col) scb->colBreaks.Remove(static_cast<std::uint16_t>(x));
    if (row) scb->rowBreaks.Remove(static_cast<std::uint16_t>(y));
    return 0;
  }
  const bool addCol = col && !scb->colBreaks.Has(static_cast<std::uint16_t>(x));
  const bool addRow = row && !scb->rowBreaks.Has(static_cast<std::uint16_t>(y));
  // Only breaks that are really new count against the limits, so repeating an existing one
  // succeeds on a full list. Both sides are tested before either is added, so Mode 2 never places
  // just one of its two breaks.
  if ((addCol && scb->colBreaks.size() >= kMaxColBreaks) || (addRow && scb->rowBreaks.size() >= kMaxRowBreaks))
    return -34;
  if (addCol) scb->colBreaks.Add(static_cast<std::uint16_t>(x));
  if (addRow) scb->rowBreaks.Add(static_cast<std::uint16_t>(y));
  return 0;
}

}  // namespace QorvexR
