// The public class: the keyword of template variables, the insert mode and
// the variable check.
#include <qorvex/qorvex.h>

#include "api/state.h"
#include "platform/codepage.h"
#include "template/variables.h"

namespace QorvexR {
namespace {

constexpr std::size_t kMaxKeyWordBytes = 64;

}  // namespace

// Works without an open book. The limit of 64 applies to the system code page form, and a longer
// keyword is dropped with no error set, so the previous one stays in force.
void Qorvex::KeyWord(std::string_view keyword) {
  m_->Guard([&] {
    if (!m_->m_pExcelCtrl) {
      m_->SetError(errOther);
      return;
    }
    if (keyword.empty()) {
      m_->SetError(errParam);
      return;
    }
    const std::string ansi = platform::Utf8ToAnsi(keyword);
    if (ansi.empty() || ansi.size() > kMaxKeyWordBytes) return;
    // Two copies are kept, one for parsing cursor texts and one in the engine. They must change
    // together.
    m_->m_pExcelCtrl->szKeyWord = platform::AnsiToUtf8(ansi);
    XM_SetKeyWord(ansi);
  });
}

void Qorvex::VarInsertMode(std::int32_t mode) { XM_SetVarInsertMode(mode); }

bool Qorvex::VarCheck(std::string_view strVarName) const {
  return m_->Guard(bool{}, [&]() -> bool {
    if (!m_->IsValid()) return false;
    if (strVarName.empty()) {
      m_->SetError(errParam);
      return false;
    }
    const std::u16string name = platform::AnsiToUtf16(platform::Utf8ToAnsi(strVarName));
    const std::int32_t rc = XP_GetHensuPosW(m_->Book(), m_->Sheet(), name, nullptr);
    // Also runs with rc 0, so a variable that is found clears an earlier error.
    m_->SetError(rc);
    return rc == 0;
  });
}

}  // namespace QorvexR
