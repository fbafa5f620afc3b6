// The public class: block, row and column clear, copy, clip and paste.
#include <qorvex/qorvex.h>

#include <utility>

#include "api/state.h"
#include "edit/block.h"

namespace QorvexR {
namespace {

// Carries out clear, copy and paste on blocks, rows and columns through the engine. The block
// methods reduce the cursor's first element to an ordered rectangle with CursorBlock and ignore
// further elements; the row and column methods take plain indexes and check them first. Engine
// results pass through BlockError into SetError, so a general -1 is reported as a clear, copy or
// paste error according to the method.
constexpr std::int32_t kLastRow = 65535;
constexpr std::int32_t kColumns = 256;

// The component's error of an engine result: -1 is the member's own error,
// any other result the error of its number.
std::int32_t BlockError(std::int32_t rc, xlErrorNo own) { return rc == -1 ? own : rc; }

// The block of the cursor's first element (a variable at its first cell);
// false when the element has no position.
bool CursorBlock(std::uint32_t book, std::int32_t sheet, CursorElement e, CellRect& out) {
  // VariableCell writes the found cell into e.pos; e is a copy, so the caller's element stays as
  // it was.
  if (e.isVariable && VariableCell(book, sheet, e) != 0) return false;
  if (e.pos.left == -1 && e.pos.top == -1) return false;
  out = e.pos;
  // Must come before the swaps, or a missing right edge of -1 would be swapped into left. Left 2,
  // top 4 with -1, -1 becomes 2, 4, 2, 4.
  if (out.right == -1) out.right = out.left;
  if (out.bottom == -1) out.bottom = out.top;
  // Ordered corners keep the sizes computed by the callers positive: left 3, right 1 becomes 1 to
  // 3, a width of 3.
  if (out.left > out.right) std::swap(out.left, out.right);
  if (out.top > out.bottom) std::swap(out.top, out.bottom);
  return true;
}

}  // namespace

void Qorvex::Clear() {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    CellRect r;
    if (!CursorBlock(m_->Book(), m_->Sheet(), m_->FirstElement(), r)) return m_->SetError(errClear);
    m_->SetError(BlockError(XP_BlockClear(m_->Book(), m_->Sheet(), r.left, r.top, r.right - r.left + 1,
                                          r.bottom - r.top + 1),
                            errClear));
  });
}

void Qorvex::Copy(std::string_view cell) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    // t keeps -1, -1 when cell is empty, which passes the engine no destination position.
    CellRect r, t{-1, -1, -1, -1};
    if (!CursorBlock(m_->Book(), m_->Sheet(), m_->FirstElement(), r)) return m_->SetError(errCopy);
    if (!cell.empty()) {
      // The target is parsed with the component's current keyword, so it may name a variable too.
      // Only its top-left corner is used; the size comes from the source.
      const CursorElement target = CExcelCtrl::StrToPos(m_->Book(), m_->Sheet(), cell, true, m_->KeyWord());
      if (!CursorBlock(m_->Book(), m_->Sheet(), target, t)) return m_->SetError(errCopy);
    }
    m_->SetError(BlockError(XP_BlockCopy(m_->Book(), m_->Sheet(), r.left, r.top, r.right - r.left + 1,
                                         r.bottom - r.top + 1, t.left, t.top),
                            errCopy));
  });
}

void Qorvex::Paste() {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    CellRect r;
    if (!CursorBlock(m_->Book(), m_->Sheet(), m_->FirstElement(), r)) return m_->SetError(errPaste);
    // Only the top-left corner of the cursor's block is passed, so the extent of a range has no
    // effect.
    m_->SetError(BlockError(XP_BlockPaste(m_->Book(), m_->Sheet(), r.left, r.top), errPaste));
  });
}

void Qorvex::RowClear(std::int32_t sy, std::int32_t count) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    if (sy < 0 || sy > kLastRow) return m_->SetError(errParam);
    // Every negative count becomes the single value -1, which also passes the upper limit below
    // unchanged.
    if (count < 0) count = -1;
    if (count > kLastRow - sy) count = kLastRow - sy;
    m_->SetError(BlockError(XP_RowClear(m_->Book(), m_->Sheet(), sy, count), errClear));
  });
}

void Qorvex::RowCopy(std::int32_t sy, std::int32_t dy) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    if (sy < 0 || sy > kLastRow || dy > kLastRow) return m_->SetError(errParam);
    // A negative dy is accepted and reduced to -1, whereas RowPaste refuses it.
    if (dy < 0) dy = -1;
    m_->SetError(BlockError(XP_RowCopy(m_->Book(), m_->Sheet(), sy, dy), errCopy));
  });
}

void Qorvex::RowPaste(std::int32_t dy) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    if (dy < 0 || dy > kLastRow) return m_->SetError(errParam);
    m_->SetError(BlockError(XP_RowPaste(m_->Book(), m_->Sheet(), dy), errPaste));
  });
}

void Qorvex::RowCopyEx(std::int32_t sheetno, std::int32_t sy, std::int32_t dy, std::int32_t count) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    if (sy < 0 || sy > kLastRow || dy > kLastRow) return m_->SetError(errParam);
    if (dy < 0) dy = -1;
    // The engine takes count and sheetno before dy, unlike this method's own parameter order. Both
    // are handed on without a range check here.
    m_->SetError(BlockError(XP_RowCopyEx(m_->Book(), m_->Sheet(), sy, count, sheetno, dy), errCopy));
  });
}

void Qorvex::ColumnClear(std::int32_t sx, std::int32_t count) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    if (sx < 0 || sx > kColumns) return m_->SetError(errParam);
    if (count < 0) count = -1;
    // Keeps the run inside the sheet: sx 250 with count 10 is cut to 6, columns 250 to 255.
    if (count > kColumns - sx) count = kColumns - sx;
    m_->SetError(BlockError(XP_ColumnClear(m_->Book(), m_->Sheet(), sx, count), errClear));
  });
}

void Qorvex::ColumnCopy(std::int32_t sx, std::int32_t dx) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    if (sx < 0 || sx > kColumns || dx > kColumns) return m_->SetError(errParam);
    // As with rows, any negative destination reaches the engine as -1.
    if (dx < 0) dx = -1;
    m_->SetError(BlockError(XP_ColumnCopy(m_->Book(), m_->Sheet(), sx, dx), errCopy));
  });
}

void Qorvex::ColumnPaste(std::int32_t dx) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    // A paste needs a real destination, so a negative dx is an error here and not a marker.
    if (dx < 0 || dx > kColumns) return m_->SetError(errParam);
    m_->SetError(BlockError(XP_ColumnPaste(m_->Book(), m_->Sheet(), dx), errPaste));
  });
}

}  // namespace QorvexR
