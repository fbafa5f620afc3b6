// The public class: appending, deleting and copying sheets.
#include <qorvex/qorvex.h>

#include "api/state.h"
#include "edit/sheet_ops.h"
#include "platform/codepage.h"

namespace QorvexR {
namespace {

constexpr std::size_t kMaxSheetNameUnits = 31;

}  // namespace

void Qorvex::AddSheet(std::int32_t count) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    if (count < 1) return m_->SetError(errParam);
    m_->SetError(XP_SetAddSheet(m_->Book(), count));
  });
}

void Qorvex::DelSheet(std::int32_t sheetno, std::int32_t count) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    if (sheetno < 0 || count < 1) return m_->SetError(errParam);
    m_->SetError(XP_SetDelSheet(m_->Book(), sheetno, count));
  });
}

void Qorvex::CopySheet(std::int32_t sheetno, std::int32_t insertpos, std::string_view sheetname) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    if (sheetno < 0 || insertpos < 0) return m_->SetError(errParam);
    // The name the system code page can hold, as a renamed sheet gets it.
    const std::u16string name = platform::AnsiToUtf16(platform::Utf8ToAnsi(sheetname));
    if (name.size() > kMaxSheetNameUnits) return m_->SetError(errParam);
    m_->SetError(XP_CopySheetW(m_->Book(), sheetno, insertpos, name));
  });
}

}  // namespace QorvexR
