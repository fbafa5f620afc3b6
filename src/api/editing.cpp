// The public class: row and column insertion and deletion.
#include <qorvex/qorvex.h>

#include "api/state.h"
#include "edit/row_col.h"

namespace QorvexR {
namespace {

// Inserts and deletes rows and columns of the current sheet, starting at a given row or column and
// without using the cursor. Each method checks the start, brings the count into the form the
// engine expects, and passes the engine's result through EditError to SetError. A bad start sets
// errParam and changes nothing.
constexpr std::int32_t kLastRow = 65535;
constexpr std::int32_t kColumns = 256;

// The component's error of an engine result: -1 is the operation's own
// error, any other result the error of its number.
std::int32_t EditError(std::int32_t rc, xlErrorNo own) { return rc == -1 ? own : rc; }

}  // namespace

void Qorvex::RowInsert(std::int32_t sy, std::int32_t count) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    if (sy < 0 || sy > kLastRow) return m_->SetError(errParam);
    // Every negative count reaches the engine as -1. A larger count is not capped here, unlike in
    // the other three methods.
    if (count < 0) count = -1;
    m_->SetError(EditError(XP_RowInsert(m_->Book(), m_->Sheet(), sy, count), errInsert));
  });
}

void Qorvex::RowDelete(std::int32_t sy, std::int32_t count) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    if (sy < 0 || sy > kLastRow) return m_->SetError(errParam);
    if (count < 0) count = -1;
    if (count > kLastRow - sy) count = kLastRow - sy;
    m_->SetError(EditError(XP_RowDelete(m_->Book(), m_->Sheet(), sy, count), errDelete));
  });
}

void Qorvex::ColumnInsert(std::int32_t sx, std::int32_t count) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    if (sx < 0 || sx > kColumns) return m_->SetError(errParam);
    if (count < 0) count = -1;
    // Keeps the count within the sheet: from column 250, a count of 10 becomes 6. A count of -1
    // passes unchanged.
    if (count > kColumns - sx) count = kColumns - sx;
    m_->SetError(EditError(XP_ColumnInsert(m_->Book(), m_->Sheet(), sx, count), errInsert));
  });
}

void Qorvex::ColumnDelete(std::int32_t sx, std::int32_t count) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    if (sx < 0 || sx > kColumns) return m_->SetError(errParam);
    if (count < 0) count = -1;
    if (count > kColumns - sx) count = kColumns - sx;
    m_->SetError(EditError(XP_ColumnDelete(m_->Book(), m_->Sheet(), sx, count), errDelete));
  });
}

}  // namespace QorvexR
