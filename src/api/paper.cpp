// The public class: paper sizes and printers.
#include <qorvex/qorvex.h>

#include <atomic>
#include <cmath>

#include "api/state.h"
#include "page/paper.h"

namespace QorvexR {
namespace {

// Millimetres to tenths of a millimetre, truncated; false outside 0.1 to
// 6553.5 mm (and for what is no number).
bool ToTenths(double mm, std::uint16_t& out) {
  // The test is written as a negation because comparisons with NaN are false, so NaN is refused
  // too.
  if (!(mm >= 0.1 && mm <= 6553.5)) return false;
  // A height of 297 mm gives 2970, and 210.05 mm is cut to 2100.
  const double t = std::trunc(mm * 10.0);
  // Checked again after the multiplication, so the value fits 16 bits before the cast.
  if (t < 1.0 || t > 65535.0) return false;
  out = static_cast<std::uint16_t>(t);
  return true;
}

// Serial numbers of handed-out settings, unique in the process, so that a
// handle of another component or an earlier call never matches.
std::uint64_t NextDevModeSerial() {
  static std::atomic<std::uint64_t> next{1};
  // fetch_add returns the value before the addition, so the first serial is 1, and calls from
  // several threads get different numbers.
  return next.fetch_add(1);
}

}  // namespace

void Qorvex::SetPaperSize(double height, double width, std::string_view papername,
                          std::string_view printername) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    std::uint16_t len = 0, wid = 0;
    // Both sizes must convert before the engine is called, so a bad width does not leave a changed
    // height behind.
    if (!ToTenths(height, len) || !ToTenths(width, wid)) return m_->SetError(errParam);
    // The paper name always counts as given, an empty one too.
    m_->SetError(XP_SetPaperSize(m_->Book(), m_->Sheet(), len, wid, papername, printername));
  });
}

void Qorvex::GetPaperSize(std::int32_t& length, std::int32_t& width, std::string& papername) const {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    papername.clear();
    m_->SetError(XP_GetPaperSize(m_->Book(), m_->Sheet(), &length, &width, &papername));
  });
}

Size Qorvex::GetPaperSize(std::int32_t lPaperType) const {
  return m_->Guard(Size{}, [&]() -> Size {
    Size s;
    // The dimensions depend on the paper type alone, so no open book is required.
    if (!m_->m_pExcelCtrl) {
      m_->SetError(errOther);
      return s;
    }
    GetPaperDimensions(lPaperType, s.width, s.height);
    return s;
  });
}

DevModeHandle Qorvex::GetDevMode(std::string_view strPrinterName) {
  return m_->Guard(DevModeHandle{}, [&]() -> DevModeHandle {
    // Earlier settings go first, even if the new request then fails; a handle to them is no longer
    // valid after this call.
    m_->m_pDevMode.reset();
    DevMode dm;
    if (!GetPrinterDevMode(strPrinterName, dm)) {
      m_->SetError(errParam);
      return {};
    }
    m_->m_pDevMode = std::make_unique<DevMode>(std::move(dm));
    m_->m_devModeSerial = NextDevModeSerial();
    m_->SetError(errNoError);
    // The component keeps ownership. The pointer in the handle lasts until ReleaseDevMode, the
    // next GetDevMode or the end of the component.
    return DevModeHandle(m_->m_pDevMode.get(), m_->m_devModeSerial);
  });
}

void Qorvex::ReleaseDevMode(DevModeHandle hDevMode) {
  m_->Guard([&] {
    // The serial decides, not the address, since new settings may land where old ones lay. A
    // second release finds no settings and gives errParam.
    if (!m_->m_pDevMode || hDevMode.serial_ != m_->m_devModeSerial) return m_->SetError(errParam);
    m_->m_pDevMode.reset();
    m_->SetError(errNoError);
  });
}

std::int32_t Qorvex::GetPaperCount(std::string_view strPrinterName) {
  return m_->Guard(std::int32_t{}, [&]() -> std::int32_t {
    std::vector<platform::PrinterPaper> papers;
    if (!GetPrinterPapers(strPrinterName, papers)) {
      m_->SetError(errParam);
      return -1;
    }
    m_->SetError(errNoError);
    return static_cast<std::int32_t>(papers.size());
  });
}

void Qorvex::GetPaperInfo(std::string_view strPrinterName, std::span<PaperInfo> paperinfo) {
  m_->Guard([&] {
    std::vector<platform::PrinterPaper> papers;
    // The span must hold the whole list, or nothing is written; GetPaperCount tells the size
    // needed.
    if (!GetPrinterPapers(strPrinterName, papers) || paperinfo.size() < papers.size()) return m_->SetError(errParam);
    for (std::size_t i = 0; i < papers.size(); ++i)
      paperinfo[i] = PaperInfo{papers[i].code, papers[i].name, papers[i].width, papers[i].length};
    m_->SetError(errNoError);
  });
}

}  // namespace QorvexR
