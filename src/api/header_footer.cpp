// The public class: page headers and footers.
#include <qorvex/qorvex.h>

#include <algorithm>
#include <cstring>

#include "api/state.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "render/header_footer.h"

namespace QorvexR {
namespace {

// Sets and reads the page headers and footers of a sheet and breaks header text into formatted
// runs. Setting passes three UTF-16 sections to the engine; reading fetches the combined text,
// splits it into left, center and right and fills in the page count and file name. The run form
// works on text the caller supplies: it renders the string first, and FillTextInfo then decodes
// the control units in front of each run.
constexpr std::int32_t kTextInfoColour = 8;

std::u16string U16(std::string_view s) { return platform::Utf8ToUtf16(s); }
std::string U8(std::u16string_view s) { return platform::Utf16ToUtf8(s); }

// Fills t from run i of r: the control units before the run's text set the
// fields they name, the text follows them.
void FillTextInfo(const RenderedHeadFoot& r, std::size_t i, TextInfo& t) {
  // The colour fields are reset here, while font fields change only if the run has a control unit
  // for them; otherwise they keep what the caller's entry held.
  t.nFontColor = kTextInfoColour;
  t.clrText.reset();
  const std::u16string_view u = r.units;
  const std::size_t text = r.textStarts[i];
  for (std::size_t p = r.runStarts[i]; p < text;) {
    switch (u[p]) {
      case kHfStyle:
        t.nFontStyle = u[p + 1];
        p += 2;
        break;
      case kHfUnderline:
        t.nFontULine = u[p + 1];
        p += 2;
        break;
      case kHfFontName: {
        // The name ends at a zero unit. Without one, find gives npos and min stops at the run's
        // text. With p = 4 and "Arial" in units 5 to 9, end is 10 and p moves on to 11.
        const std::size_t end = std::min(u.find(u'\0', p + 1), text);
        t.strFontName = U8(u.substr(p + 1, end - p - 1));
        p = end + 1;
        break;
      }
      case kHfFontSize: {
        std::uint64_t bits = 0;
        // The point size is a double spread over four units, lowest 16 bits first: 12.0 arrives as
        // 0, 0, 0, 0x4028.
        for (std::size_t k = 0; k < 4; ++k) bits |= std::uint64_t{u[p + 1 + k]} << (16 * k);
        std::memcpy(&t.dblFontPoint, &bits, sizeof bits);
        p += 5;
        break;
      }
      default:
        // The length of an unknown control unit can't be told, so decoding jumps to the text,
        // which also ends the loop.
        p = text;
        break;
    }
  }
  t.strText = U8(u.substr(text, r.RunEnd(i) - text));
}

}  // namespace

void CExcelCtrl::FormatHeaderFooter(std::u16string_view text, std::u16string& left, std::u16string& center,
                                    std::u16string& right, std::int32_t nAllPage) {
  const HeadFootSections s = SplitHeadFoot(text);
  std::u16string* out[3] = {&left, &center, &right};
  for (int i = 0; i < 3; ++i) {
    // A section missing from the text leaves the caller's string as it was.
    if (!s.present[i]) continue;
    *out[i] = CutHeadFootText(FillPageCountAndFileName(s.text[i], nAllPage));
  }
}

void CExcelCtrl::GetHeaderFooter(std::uint32_t dwID, std::int32_t nSheetNo, std::u16string& leftHeader,
                                 std::u16string& centerHeader, std::u16string& rightHeader,
                                 std::u16string& leftFooter, std::u16string& centerFooter,
                                 std::u16string& rightFooter, std::int32_t nAllPage) {
  std::u16string header, footer;
  // If reading fails, the six strings stay untouched.
  if (XP_GetHeadFootW(dwID, nSheetNo, header, footer) != 0) return;
  FormatHeaderFooter(header, leftHeader, centerHeader, rightHeader, nAllPage);
  FormatHeaderFooter(footer, leftFooter, centerFooter, rightFooter, nAllPage);
}

void Qorvex::Header(std::string_view left, std::string_view center, std::string_view right) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    // The last argument selects the part: 0 here for the header, 1 in Footer.
    m_->SetError(XP_PutHeadFooterW(m_->Book(), m_->Sheet(), U16(left), U16(center), U16(right), 0));
  });
}

void Qorvex::Footer(std::string_view left, std::string_view center, std::string_view right) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    m_->SetError(XP_PutHeadFooterW(m_->Book(), m_->Sheet(), U16(left), U16(center), U16(right), 1));
  });
}

void Qorvex::GetHeaderFooter2(std::string& header, std::string& footer) const {
  m_->Guard([&] {
    header.clear();
    footer.clear();
    if (!m_->IsValid()) return;
    std::u16string h, f;
    // Both strings are already empty here, so a failed read gives empty results and sets no error
    // number.
    if (XP_GetHeadFootW(m_->Book(), m_->Sheet(), h, f) != 0) return;
    header = U8(h);
    footer = U8(f);
  });
}

void Qorvex::GetHeaderFooter(std::string& leftheader, std::string& centerheader, std::string& rightheader,
                             std::string& leftfooter, std::string& centerfooter, std::string& rightfooter,
                             std::int32_t nAllPage) const {
  m_->Guard([&] {
    std::string* out[6] = {&leftheader, &centerheader, &rightheader, &leftfooter, &centerfooter, &rightfooter};
    for (std::string* s : out) s->clear();
    if (!m_->IsValid()) return;
    std::u16string t[6];
    // The order of t must match that of out, because the loop below pairs them by index.
    CExcelCtrl::GetHeaderFooter(m_->Book(), m_->Sheet(), t[0], t[1], t[2], t[3], t[4], t[5], nAllPage);
    for (int i = 0; i < 6; ++i) *out[i] = U8(t[i]);
  });
}

std::int32_t Qorvex::FormatHeaderFooter(std::string_view headerfooter, std::span<TextInfo> textinfo,
                                        std::int32_t mode, std::int32_t page, std::int32_t allpage,
                                        std::string_view sheet, std::int32_t& size) {
  return m_->Guard(std::int32_t{}, [&]() -> std::int32_t {
    // No open book is needed, as the text comes from the caller; the control object is enough.
    if (!m_->m_pExcelCtrl) return 0;
    const RenderedHeadFoot r = FormatHeadFoot(mode, page, allpage, U16(sheet), U16(headerfooter),
                                              platform::GetLocalTime(), {kHeadFootUnits, kHeadFootRuns});
    // The size is in bytes, two for each UTF-16 unit: 10 units give 20.
    size = static_cast<std::int32_t>(r.units.size() * 2);
    const std::size_t runs = r.RunCount();
    const std::size_t filled = std::min(runs, textinfo.size());
    for (std::size_t i = 0; i < filled; ++i) FillTextInfo(r, i, textinfo[i]);
    // A short span is filled as far as it reaches and reported as errParam, but the full count is
    // still returned. With 5 runs and room for 3, three entries are filled and 5 comes back.
    m_->SetError(filled < runs ? errParam : errNoError);
    return static_cast<std::int32_t>(runs);
  });
}

}  // namespace QorvexR
