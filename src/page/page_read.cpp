// Page layout read back (records in page_read.h).
#include "page/page_read.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

#include "engine/fcb.h"
#include "model/cell_records.h"
#include "model/sheet_control.h"
#include "page/page_layout.h"
#include "read/sheet_scan.h"

namespace QorvexR {
namespace {

// The page records of one sheet as a reader finds them.
struct SheetPage {
  bool found = false;  // the sheet has records (or a model)
  bool biff8 = true;
  std::optional<std::array<std::uint8_t, kSetupBodySize>> setup;  // cut short: zeros after its end
  std::optional<double> margin[4];                                 // left, right, top, bottom, inches
  std::uint16_t wsBool = 0;
  std::uint16_t printHeaders = 0;
  std::uint16_t printGridlines = 0;
  std::uint16_t hCenter = 0;
  std::uint16_t vCenter = 0;
  std::optional<std::vector<std::uint16_t>> rowBreaks;  // the first record of each kind
  std::optional<std::vector<std::uint16_t>> colBreaks;
};

// Takes the first word of each entry, step being the size of one entry. A count larger than the
// body can hold is cut to the whole entries present: in BIFF8 a count of 5 over a 20-byte body
// gives (20 - 2) / 6 = 3. A body too short for the count word gives an empty list, which also
// keeps the subtraction below from wrapping.
std::vector<std::uint16_t> BreakEntries(const RecBody& b, std::size_t step) {
  std::vector<std::uint16_t> out;
  std::uint16_t count = 0;
  if (!b.U16(0, count)) return out;
  const std::size_t held = (b.size() - 2) / step;
  const std::size_t n = std::min<std::size_t>(count, held);
  out.reserve(n);
  for (std::size_t i = 0; i < n; ++i) {
    std::uint16_t at = 0;
    b.U16(2 + step * i, at);
    out.push_back(at);
  }
  return out;
}

// Fills page in one pass that stops at the first record past the sheet's head. A field whose
// record is absent keeps its initial value. When a record repeats, the last margin or SETUP wins,
// but the first break list of each kind is kept.
void FromStream(TBookFcb& book, std::int32_t sheet, bool biff8, SheetPage& page) {
  const std::size_t step = biff8 ? 6 : 2;
  ScanSheetRecords(book, sheet, [&](RecordReader& rd) {
    const std::uint16_t id = rd.id();
    if (EndsSheetHead(id)) return false;
    page.found = true;
    const RecBody b = rd.body();
    auto u16 = [&b](std::uint16_t& field) { b.U16(0, field); };
    switch (id) {
      case kRecLeftMargin: case kRecRightMargin: case kRecTopMargin: case kRecBottomMargin: {
        double in = 0;
        // The four margin ids are consecutive in the order of the array, so 0x0028 - 0x0026 = 2 is
        // the top margin. A body too short for a double leaves the margin unset, and the getter
        // then answers with the default.
        if (b.F64(0, in)) page.margin[id - kRecLeftMargin] = in;
        break;
      }
      case kRecSetup: {
        std::array<std::uint8_t, kSetupBodySize> body{};
        // A SETUP shorter than 34 bytes is padded by the zeros already in body, so fixed offsets
        // up to 33 can be read later without a length check.
        std::copy_n(b.data(), std::min<std::size_t>(b.size(), body.size()), body.begin());
        page.setup = body;
        break;
      }
      case kRecWsBool: u16(page.wsBool); break;
      case kRecPrintHeaders: u16(page.printHeaders); break;
      case kRecPrintGridlines: u16(page.printGridlines); break;
      case kRecHCenter: u16(page.hCenter); break;
      case kRecVCenter: u16(page.vCenter); break;
      case kRecHorizontalPageBreaks:
        if (!page.rowBreaks) page.rowBreaks = BreakEntries(b, step);
        break;
      case kRecVerticalPageBreaks:
        if (!page.colBreaks) page.colBreaks = BreakEntries(b, step);
        break;
      default:
        break;
    }
    return true;
  });
}

// The sheet's fields as the sheet writer writes them.
void FromModel(const CSCB& scb, SheetPage& page) {
  page.found = true;
  page.setup = SetupRecordBody(scb);
  const double margins[4] = {scb.marginLeft, scb.marginRight, scb.marginTop, scb.marginBottom};
  for (int i = 0; i < 4; ++i) page.margin[i] = margins[i];
  // The model keeps fit to pages in a field of its own, so it is merged into bit 8 here, where
  // XP_GetPageMode2 looks for it in either kind of book.
  page.wsBool = static_cast<std::uint16_t>(scb.wsBool | (scb.fitToPage == 1 ? 0x0100 : 0));
  page.printHeaders = scb.printHeaders;
  page.printGridlines = scb.printGridlines;
  page.hCenter = scb.hCenter;
  page.vCenter = scb.vCenter;
  // Copies at most max entries, so that a list longer than the limit reads back cut to that limit.
  auto written = [](const CPageBreak& breaks, std::size_t max) {
    const auto& v = breaks.items();
    return std::vector<std::uint16_t>(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(std::min(v.size(), max)));
  };
  if (!scb.rowBreaks.empty()) page.rowBreaks = written(scb.rowBreaks, kMaxRowBreaks);
  if (!scb.colBreaks.empty()) page.colBreaks = written(scb.colBreaks, kMaxColBreaks);
}

// The page records of a sheet: 0, -3 or -4 (page.found false when the sheet
// has no records to read).
int LoadPage(std::uint32_t dwID, std::int32_t sheet, SheetPage& page) {
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr) return -3;
  if (sheet < 0 || sheet >= fcb->nSheetMax) return -4;
  page.biff8 = fcb->IsBiff8();
  // A book opened for reading is answered from its records, another one from its sheet model. A
  // sheet that is carried whole, or has no control block, leaves page.found false and still gives
  // 0; the callers turn that into -1.
  if (fcb->fReadMode) {
    FromStream(*fcb->pBookFcb, sheet, page.biff8, page);
  } else if (const CSCB* scb = fcb->scbCtrl.Get(sheet); scb != nullptr && !scb->IsCarried()) {
    FromModel(*scb, page);
  }
  return 0;
}

// inches as whole millimetres, truncated; false for a value that is no
// finite length. Stored lengths are millimetres / 25.4, whose product with
// 25.4 can fall a rounding step short of the whole number set.
bool TruncatedMm(double inches, std::int32_t& mm) {
  const double v = inches * 25.4;
  // Written as a negated comparison so that NaN is refused too. The bound also keeps the
  // conversion to a 32-bit integer in range; on refusal mm is left as it was.
  if (!(std::fabs(v) < 1.0e6)) return false;
  // The nudge away from zero comes before truncation: a stored 20 mm that multiplies back to just
  // under 20 would otherwise read as 19. It is far too small to lift a real fraction such as 19.9.
  mm = static_cast<std::int32_t>(v + (v >= 0 ? 1e-9 : -1e-9));
  return true;
}

// Reads a stored word as signed, so 0xFFFF gives -1 and not 65535.
std::int16_t Signed16(const std::uint8_t* p) { return static_cast<std::int16_t>(Rd16(p)); }

// Shared by both break getters; rows picks the list. The count is checked before the book is
// looked up, so a bad count is reported even for an invalid book, and out is untouched on each of
// these errors.
int GetBreaks(std::uint32_t dwID, std::int32_t sheet, std::span<std::int32_t> out, std::int32_t count, bool rows) {
  if (count <= 0) return -35;
  if (static_cast<std::size_t>(count) > out.size()) return -34;
  SheetPage page;
  if (int rc = LoadPage(dwID, sheet, page); rc != 0) return rc;
  std::fill_n(out.begin(), count, 0);
  const auto& breaks = rows ? page.rowBreaks : page.colBreaks;
  if (!breaks) return page.found ? 0 : -1;
  // Asking for 10 with 3 breaks stored gives 3 positions followed by 7 zeros. A longer list is cut
  // to count without notice, so callers size the array with XP_GetBreakCnt first.
  const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), breaks->size());
  std::copy_n(breaks->begin(), n, out.begin());
  return 0;
}

}  // namespace

int XP_GetMargin(std::uint32_t dwID, std::int32_t SheetNo, PageMargins& margins) {
  margins = PageMargins{};
  SheetPage page;
  if (int rc = LoadPage(dwID, SheetNo, page); rc != 0) return rc;
  if (!page.setup) return -1;
  std::int32_t* out[4] = {&margins.left, &margins.right, &margins.top, &margins.bottom};
  for (int i = 0; i < 4; ++i) {
    // TruncatedMm leaves its output alone when it fails, so a missing margin and an unusable one
    // both end up with the default.
    if (!page.margin[i] || !TruncatedMm(*page.margin[i], *out[i]))
      *out[i] = static_cast<std::int32_t>(kDefaultMarginMm[i]);
  }
  const std::uint8_t* s = page.setup->data();
  if (!TruncatedMm(RdDouble(s + 16), margins.header)) margins.header = 0;
  if (!TruncatedMm(RdDouble(s + 24), margins.footer)) margins.footer = 0;
  return 0;
}

int XP_GetPageMode2(std::uint32_t dwID, std::int32_t SheetNo, PageModeInfo& mode) {
  mode = PageModeInfo{};
  SheetPage page;
  if (int rc = LoadPage(dwID, SheetNo, page); rc != 0) return rc;
  mode.fit = (page.wsBool & 0x0100) ? 1 : 0;
  if (!page.setup) return -1;
  const std::uint8_t* s = page.setup->data();
  mode.pageStart = Signed16(s + 4);
  mode.fitWidth = Rd16(s + 6);
  mode.fitHeight = Rd16(s + 8);
  const std::uint16_t options = Rd16(s + 10);
  // While option bit 2 is set, the stored paper, scale, resolution and orientation do not count,
  // and A4 portrait at 100 percent is reported instead. First page number and fit counts are taken
  // either way.
  if ((options & kSetupNoPrinterData) == 0) {
    mode.paperSize = Rd16(s);
    mode.scale = Rd16(s + 2);
    mode.resolution = Signed16(s + 12);
    mode.orientation = options & 0x0002;
  } else {
    mode.paperSize = 9;
    mode.scale = 100;
    mode.resolution = 0;
    mode.orientation = 2;
  }
  return 0;
}

int XP_GetSheetMode(std::uint32_t dwID, std::int32_t SheetNo, SheetModeInfo& mode) {
  mode = SheetModeInfo{};
  SheetPage page;
  if (int rc = LoadPage(dwID, SheetNo, page); rc != 0) return rc;
  if (!page.found) return -1;
  mode.headNo = page.printHeaders;
  mode.gridLine = page.printGridlines;
  if (page.setup) {
    const std::uint16_t o = Rd16(page.setup->data() + 10);
    mode.order = o & 0x0001;
    mode.blackWhite = (o >> 3) & 1;
    mode.draft = (o >> 4) & 1;
    const bool notes = (o & 0x0020) != 0;
    // In BIFF8 bit 5 turns notes on and bit 9 chooses the place: 0x0220 gives 1, 0x0020 gives 2,
    // and 0x0200 alone gives 0. For the older format bit 5 alone decides, and the answer is 0 or
    // 1.
    mode.comment = page.biff8 ? (notes ? ((o & 0x0200) ? 1 : 2) : 0) : (notes ? 1 : 0);
    // The two switches add up to one code: horizontal 1 plus vertical 2 gives 3 for both.
    mode.center = page.hCenter + (page.vCenter == 1 ? 2 : 0);
  }
  return 0;
}

// VCnt counts column breaks and HCnt row breaks, matching XP_GetVBreak and XP_GetHBreak. Both are
// zeroed first, so they hold 0 on every error.
int XP_GetBreakCnt(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t& VCnt, std::int32_t& HCnt) {
  VCnt = HCnt = 0;
  SheetPage page;
  if (int rc = LoadPage(dwID, SheetNo, page); rc != 0) return rc;
  if (!page.found) return -1;
  if (page.colBreaks) VCnt = static_cast<std::int32_t>(page.colBreaks->size());
  if (page.rowBreaks) HCnt = static_cast<std::int32_t>(page.rowBreaks->size());
  return 0;
}

int XP_GetVBreak(std::uint32_t dwID, std::int32_t SheetNo, std::span<std::int32_t> out, std::int32_t count) {
  return GetBreaks(dwID, SheetNo, out, count, false);
}

int XP_GetHBreak(std::uint32_t dwID, std::int32_t SheetNo, std::span<std::int32_t> out, std::int32_t count) {
  return GetBreaks(dwID, SheetNo, out, count, true);
}

}  // namespace QorvexR
