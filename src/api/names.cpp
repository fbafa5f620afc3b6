// The public class: defined names.
#include <qorvex/qorvex.h>

#include "api/state.h"
#include "template/defined_names.h"

namespace QorvexR {

// Defines the built-in print area name over the given cell range of the current sheet, storing the
// engine's result as the error number.
void Qorvex::PrintArea(std::int32_t sx, std::int32_t sy, std::int32_t ex, std::int32_t ey) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    m_->SetError(XP_SetNameW(m_->Book(), m_->Sheet(), sx, sy, ex, ey, kNamePrintArea, u"Print_Area"));
  });
}

}  // namespace QorvexR
