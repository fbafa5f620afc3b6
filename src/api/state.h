// The inside of the public class: the component's state and the helpers
// its members share.
#ifndef QORVEX_API_STATE_H
#define QORVEX_API_STATE_H

#include <qorvex/qorvex.h>

#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "api/book_info.h"
#include "format/cell_attr.h"
#include "format/font_item.h"
#include "formula/formula_cell.h"
#include "platform/tempfile.h"
#include "template/variables.h"

namespace QorvexR {

enum class OpenKind { kCreate, kRead, kOpen };

// Internal to the library: hidden, although the class it belongs to is
// exported.
struct __attribute__((visibility("hidden"))) Qorvex::State {
  std::unique_ptr<CExcelCtrl> m_pExcelCtrl = std::make_unique<CExcelCtrl>();
  std::string m_strCell;  // the cursor text, unless m_posValid
  std::u16string m_text;  // room for the text of a value being written
  mutable std::vector<char16_t> m_readBuf;  // room for a text being read
  std::string m_strDefFont;
  double m_dblDefFont = 11.0;
  mutable xlErrorNo m_nErrorNo = errNoError;
  tagBOOKINFO m_WorkBook;
  tagBOOKINFO m_NoBook;  // current after the current Ex book was closed
  tagBOOKINFO* m_pBookInfo = &m_WorkBook;
  std::map<std::uint32_t, std::unique_ptr<tagBOOKINFO>> exBooks;
  std::uint32_t nextExId = 1;
  Metafile m_hEnhMetaFile;  // the picture read last from the work file

  // The printer settings GetDevMode handed out last, owned here, and the
  // serial number its handle carries.
  std::unique_ptr<DevMode> m_pDevMode;
  std::uint64_t m_devModeSerial = 0;

  // Runs the body of a public member so that no exception leaves the
  // library: a failed allocation sets errMemory1, anything else errOther,
  // and the member gives fallback (void members give nothing).
  template <class R, class Body>
  R Guard(R&& fallback, Body&& body) const noexcept {
    try {
      return body();
    } catch (const std::bad_alloc&) {
      SetError(errMemory1);
    } catch (...) {
      SetError(errOther);
    }
    return std::forward<R>(fallback);
  }
  template <class Body>
  void Guard(Body&& body) const noexcept {
    try {
      body();
    } catch (const std::bad_alloc&) {
      SetError(errMemory1);
    } catch (...) {
      SetError(errOther);
    }
  }

  void SetError(std::int32_t n) const {
    m_nErrorNo = static_cast<xlErrorNo>(n < 0 ? -n : n);
  }
  bool IsValid() const {
    if (!m_pExcelCtrl) {
      SetError(errOther);
      return false;
    }
    if (m_pBookInfo->dwID == 0) {
      SetError(errDontOpen);
      return false;
    }
    return true;
  }
  void Initialize(bool bInit) {
    m_strCell = "A1:A1";
    m_posValid = false;
    m_strDefFont = "ＭＳ Ｐゴシック";
    m_dblDefFont = 11.0;
    if (bInit) m_nErrorNo = errNoError;
  }
  // Resets a record; with release, also deletes its embedded template file.
  static void InitBookInfo(tagBOOKINFO& r, bool release) {
    if (release && !r.pszEmbedFile.empty()) platform::RemoveFile(r.pszEmbedFile);
    r = tagBOOKINFO{};
  }

  tagBOOKINFO* FindEx(std::uint32_t id) {
    auto it = exBooks.find(id);
    return it == exBooks.end() ? nullptr : it->second.get();
  }
  // Makes a fresh Ex record; 0 when none can be made.
  std::uint32_t NewEx() {
    if (exBooks.size() >= 0xFFFFFF) return 0;
    std::uint32_t id;
    do {
      id = nextExId++;
      if (nextExId == 0) nextExId = 1;
    } while (id == 0 || exBooks.count(id) != 0);
    exBooks.emplace(id, std::make_unique<tagBOOKINFO>());
    return id;
  }

  // The cursor set by Pos with positions inside the sheet: its element,
  // known without parsing the text again.
  CursorElement m_posElement;
  bool m_posValid = false;

  std::uint32_t Book() const { return m_pBookInfo->dwID; }
  // The first element of the cursor.
  CursorElement FirstElement() const {
    if (m_posValid) return m_posElement;
    return CExcelCtrl::StrToPos(Book(), Sheet(), m_strCell, true, KeyWord());
  }
  std::int32_t Sheet() const { return m_pBookInfo->nSheetNo; }
  // The component's keyword of template variables in cursor texts.
  std::string_view KeyWord() const { return m_pExcelCtrl->szKeyWord; }

  // Calls onCell(x, y) at every cell of the variable of element e on the
  // current sheet, shifted by the element's offset, from the last record of
  // the variable to the first. The first non-zero result ends the walk and
  // is returned; -37 when the sheet holds no such variable.
  template <class OnCell>
  std::int32_t EachVariableCellBackward(const CursorElement& e, OnCell&& onCell) const {
    const std::u16string name = VariableName(e);
    VarPoint at;
    std::int32_t ix = -1, flag = 0;
    while (true) {
      if (std::int32_t rc = XP_GetHensuPos2W(Book(), Sheet(), name, &at, &ix, &flag); rc != 0) return rc;
      if (ix < 0) return 0;
      if (std::int32_t rc = onCell(ShiftedPos(at.x, e.pos.left), ShiftedPos(at.y, e.pos.top)); rc != 0) return rc;
      if (--ix < 0) return 0;
    }
  }
  // Calls onCell(x, y) at the first cell of the variable of element e,
  // shifted by its offset; -37 when the current sheet holds no such variable.
  template <class OnCell>
  std::int32_t AtFirstVariableCell(CursorElement e, OnCell&& onCell) const {
    if (std::int32_t rc = VariableCell(Book(), Sheet(), e); rc != 0) return rc;
    return onCell(e.pos.left, e.pos.top);
  }

  // A cell (right and bottom -1) or range with its corners in order.
  static void InOrder(CellRect& p) {
    if (p.right == -1) p.right = p.left;
    if (p.bottom == -1) p.bottom = p.top;
    if (p.left > p.right) std::swap(p.left, p.right);
    if (p.top > p.bottom) std::swap(p.top, p.bottom);
  }

  // Walks the cursor element by element. onVar(element) handles a template
  // variable; onRange(element) a cell or range element (with its corners in
  // order). The first non-zero result ends the walk and is returned; an
  // element without a position gives -32.
  template <class OnRange, class OnVar>
  std::int32_t WalkElements(OnRange&& onRange, OnVar&& onVar) {
    if (m_posValid) {
      // One cell or range inside the sheet, no further element.
      CursorElement e;
      e.pos = m_posElement.pos;
      InOrder(e.pos);
      return onRange(e);
    }
    std::string_view rest{m_strCell};
    while (true) {
      CursorElement e = CExcelCtrl::StrToPos(Book(), Sheet(), rest, true, KeyWord());
      std::int32_t rc;
      if (e.isVariable) {
        rc = onVar(e);
      } else if (e.pos.left == -1 && e.pos.top == -1) {
        rc = -32;
      } else {
        InOrder(e.pos);
        rc = onRange(e);
      }
      if (rc != 0 || !e.hasNext) return rc;
      rest = e.next;
    }
  }
  // The same, visiting each cell of a range row by row, left to right.
  template <class OnCell, class OnVar>
  std::int32_t WalkCells(OnCell&& onCell, OnVar&& onVar) {
    auto walk = [&](CellRect r) -> std::int32_t {
      for (std::int32_t y = r.top; y <= r.bottom; ++y)
        for (std::int32_t x = r.left; x <= r.right; ++x)
          if (std::int32_t rc = onCell(x, y); rc != 0) return rc;
      return 0;
    };
    // A cursor set by Pos is one element, a cell or a range inside the
    // sheet: its corners are put in order here without copying the element.
    if (m_posValid) {
      CellRect r = m_posElement.pos;
      InOrder(r);
      return walk(r);
    }
    return WalkElements([&](const CursorElement& e) { return walk(e.pos); }, onVar);
  }

  // The work file (closed until opened), or null without a control object
  // (work_file.cpp).
  CFileIO* WorkFile();

  // Value getters (values.cpp): the kind and value of the cursor's first cell.
  std::int32_t ReadFirstCell(std::int32_t& lng, double& dbl, std::string& text) const;
  // Formula cells over the cursor (formulas.cpp).
  void WriteFormula(std::string_view formula, const FUNCANSERW_t* answer);
  // Font properties (fonts.cpp): one item of each cell's font replaced.
  void ApplyFont(const FontItemChange& change);
  // Attribute properties (attributes.cpp).
  void ApplyAttr(const CELLATTR_t& staged, bool joint);

  template <class Open>
  std::int32_t OpenWork(Open&& open);
  template <class Open>
  std::int32_t OpenEx(std::uint32_t& pID, Open&& open);

  std::int32_t OpenStep(tagBOOKINFO* r, OpenKind kind, std::string_view name,
                        std::string_view tpl, std::int32_t sheetmax, std::int32_t version,
                        std::string_view embedFile);
  void CloseStep(bool mode, tagBOOKINFO* r);
  std::int32_t WriteEmbedFile(std::span<const std::uint8_t> bytes, std::string& path);
  std::int32_t OpenEmbed(std::string_view name, std::span<const std::uint8_t> bytes,
                         tagBOOKINFO* r);
};

}  // namespace QorvexR

#endif  // QORVEX_API_STATE_H
