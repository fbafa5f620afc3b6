// The public class: the display text of a value under a number format.
#include <qorvex/qorvex.h>

#include "api/state.h"
#include "platform/codepage.h"
#include "render/format_render.h"

namespace QorvexR {

std::string Qorvex::FormatCellData(std::int32_t typedata, std::string_view data, double dbl,
                                   std::string_view format, bool mode) const {
  return m_->Guard(std::string{}, [&]() -> std::string {
    if (!m_->m_pExcelCtrl) return {};
    try {
      const bool numeric = typedata == 2 || typedata == 3;
      std::u16string buffer;
      if (numeric) {
        buffer.push_back(kMarkNumber);
      } else {
        platform::Utf8ToUtf16(data, buffer);
        if (buffer.size() > kMaxRenderTextUnits) buffer.resize(kMaxRenderTextUnits);
      }
      // The leading marker tells numbers from texts; the display text is what
      // follows it.
      if (FormatEdit(buffer, dbl, platform::Utf8ToUtf16(format), mode)) {
        return platform::Utf16ToUtf8(std::u16string_view(buffer).substr(1));
      }
      return numeric ? std::string() : platform::Utf16ToUtf8(buffer);
    } catch (...) {
      m_->SetError(errMemory1);
      return {};
    }
  });
}

}  // namespace QorvexR
