// The public class: inspection of a book opened for reading (code page,
// sheets, defined names, the record check) and the cells of a template
// variable.
#include <qorvex/qorvex.h>

#include <algorithm>
#include <utility>

#include "api/state.h"
#include "engine/fcb.h"
#include "platform/codepage.h"
#include "read/book_inspect.h"

namespace QorvexR {
namespace {

// The stored book of a book opened for reading; null with errAction set
// for any other book.
template <class State>
TBookFcb* StoredBook(const State& s) {
  CFCB* fcb = FcbFromId(s.Book());
  // An unknown identifier, a book not in read mode and a missing stored book are treated alike.
  if (fcb == nullptr || !fcb->fReadMode || !fcb->pBookFcb) {
    s.SetError(errAction);
    return nullptr;
  }
  // The file control block keeps ownership; callers must not delete the pointer or use it after
  // the book is closed.
  return fcb->pBookFcb.get();
}

// The cells of the variable element named by name on the current sheet, in
// reading order; -1 with the error set when there are none.
template <class State>
std::int32_t VariableCells(const State& s, std::string_view name,
                           std::vector<std::pair<std::int32_t, std::int32_t>>& cells) {
  CursorElement e = CExcelCtrl::StrToPos(s.Book(), s.Sheet(), name, true, s.KeyWord());
  // The name must stand for exactly one variable element, so an empty name, a plain cell position
  // and a list of several elements are refused.
  if (name.empty() || !e.isVariable || e.hasNext) {
    s.SetError(errParam);
    return -1;
  }
  const std::int32_t rc = s.EachVariableCellBackward(e, [&](std::int32_t x, std::int32_t y) {
    // The row goes first in the pair so that the plain sort below orders by row and then column.
    // Cells x=0, y=2 and x=3, y=1 become (2,0) and (1,3), and sort to (1,3), (2,0).
    cells.emplace_back(y, x);
    return 0;
  });
  if (rc != 0) {
    s.SetError(rc);
    return -1;
  }
  // The walk runs backward, so the sort is what gives callers a stable index from the top left.
  std::sort(cells.begin(), cells.end());
  return static_cast<std::int32_t>(cells.size());
}

}  // namespace

std::int32_t Qorvex::CodePage() const {
  return m_->Guard(-1, [&]() -> std::int32_t {
    if (!m_->IsValid()) return -1;
    TBookFcb* book = StoredBook(*m_);
    return book ? ReadCodePage(*book) : -1;
  });
}

std::int32_t Qorvex::GetSheetSummary(std::int32_t sheetno, SheetSummary& summary) const {
  return m_->Guard(-1, [&]() -> std::int32_t {
    if (!m_->IsValid()) return -1;
    TBookFcb* book = StoredBook(*m_);
    if (!book) return -1;
    StoredSheet s;
    // The details go into a local first, so an invalid sheet number leaves the caller's summary
    // unchanged.
    if (!SummariseSheet(*book, sheetno, s)) {
      m_->SetError(errSheetNo);
      return -1;
    }
    // The values are matched by position, so this order must follow the field order of
    // SheetSummary.
    summary = SheetSummary{s.kind,     s.visibility, s.cells,   s.formulas, s.drawings,
                           s.pictures, s.firstRow,   s.lastRow, s.firstCol, s.lastCol};
    return 0;
  });
}

std::int32_t Qorvex::GetDefinedNames(std::vector<DefinedName>& names) const {
  return m_->Guard(-1, [&]() -> std::int32_t {
    if (!m_->IsValid()) return -1;
    TBookFcb* book = StoredBook(*m_);
    if (!book) return -1;
    // The list is built aside and moved over at the end; an exception on the way leaves the
    // caller's vector as it was.
    std::vector<DefinedName> out;
    for (const StoredName& n : ReadStoredNames(*book))
      out.push_back(DefinedName{platform::Utf16ToUtf8(n.text), n.sheet, n.builtIn, n.hidden});
    names = std::move(out);
    return static_cast<std::int32_t>(names.size());
  });
}

std::int32_t Qorvex::CheckBook(std::vector<BookProblem>& problems) const {
  return m_->Guard(-1, [&]() -> std::int32_t {
    if (!m_->IsValid()) return -1;
    TBookFcb* book = StoredBook(*m_);
    if (!book) return -1;
    std::vector<BookProblem> out;
    // The loop variable is not const because the description string is moved out of it.
    for (StoredProblem& p : CheckStoredBook(*book)) out.push_back(BookProblem{p.sheet, p.offset, std::move(p.what)});
    problems = std::move(out);
    return static_cast<std::int32_t>(problems.size());
  });
}

std::int32_t Qorvex::VarCount(std::string_view name) const {
  return m_->Guard(-1, [&]() -> std::int32_t {
    if (!m_->IsValid()) return -1;
    std::vector<std::pair<std::int32_t, std::int32_t>> cells;
    // The count and the -1 for a failure both come straight from VariableCells, which has set the
    // error by then.
    return VariableCells(*m_, name, cells);
  });
}

std::int32_t Qorvex::GetVarPos(std::string_view name, std::int32_t index, std::int32_t& px,
                               std::int32_t& py) const {
  return m_->Guard(-1, [&]() -> std::int32_t {
    if (!m_->IsValid()) return -1;
    std::vector<std::pair<std::int32_t, std::int32_t>> cells;
    // The cells are gathered anew on each call, so an index refers to the sheet as it stands now.
    const std::int32_t n = VariableCells(*m_, name, cells);
    if (n < 0) return -1;
    // The index counts from 0: with three cells, 0 to 2 are valid. A refused index leaves px and
    // py unchanged.
    if (index < 0 || index >= n) {
      m_->SetError(errParam);
      return -1;
    }
    py = cells[static_cast<std::size_t>(index)].first;
    px = cells[static_cast<std::size_t>(index)].second;
    return 0;
  });
}

}  // namespace QorvexR
