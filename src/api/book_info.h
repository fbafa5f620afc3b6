// Records of the component: one per book session, and the control object.
#ifndef QORVEX_API_BOOK_INFO_H
#define QORVEX_API_BOOK_INFO_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "engine/cell_write.h"
#include "storage/file_io.h"

namespace QorvexR {

// One book of a component.
struct tagBOOKINFO {
  std::uint32_t dwID = 0;       // engine handle; 0 = no session
  std::int32_t nResult = -1;    // result of the last open
  std::int32_t nOpenMode = -1;  // -1 none, 1 created, 2 read, 3 in place, 4 from a template
  std::int32_t nSheetNo = 0;    // current sheet of this book
  std::string pszFileName;      // the name given to the open
  std::string pszEmbedFile;     // temporary file holding an embedded template
};

// One element of a cursor text, as StrToPos parses it.
struct CursorElement {
  CellRect pos{0, 0, -1, -1};  // left, top, right, bottom; -1 right/bottom for one cell
  bool isVariable = false;     // the element names a template variable
  std::string variable;        // its text, keyword included
  bool hasNext = false;        // a further element follows
  std::string_view next;       // the text after the element's comma
};

// The control object of a component: builds and parses cursor texts.
// Texts are UTF-8; any byte of a multi-byte character makes
// an element a name rather than a cell.
struct CExcelCtrl {
  // The keyword a fresh component tests cursor texts against.
  static constexpr std::string_view kInitialKeyWord = "**";

  std::string szCell;              // last cursor text built
  // The keyword of template variables in cursor texts: at most 64 bytes in
  // code page 932, kept as UTF-8 like the cursor texts themselves.
  std::string szKeyWord{kInitialKeyWord};
  std::string defaultFontName = "ＭＳ Ｐゴシック";
  double maxTablePoint = 39.9;     // largest point size the height table covers
  std::unique_ptr<CFileIO> pWorkFile;  // the drawing work file, made when first opened

  // cell, followed by "_[cx:cy]" when either offset is non-zero.
  const std::string& SetCell(std::string_view cell, std::int32_t cx, std::int32_t cy);
  // The A1 text of (sx, sy), or of the range to (ex, ey) unless ex is -1.
  const std::string& SetPos(std::int32_t sx, std::int32_t sy, std::int32_t ex, std::int32_t ey);
  // The offset of the first "_[x:y]" of cell; (0, 0) when there is none.
  static void StrToOff(std::string_view cell, std::int32_t* x, std::int32_t* y);
  // Parses the first element of cell; an element beginning with keyword
  // names a template variable. nSheetNo -1 leaves defined names unresolved;
  // wantVariable false gives a variable no position.
  static CursorElement StrToPos(std::uint32_t dwID, std::int32_t nSheetNo, std::string_view cell,
                                bool wantVariable, std::string_view keyword = kInitialKeyWord);
  // The sections of a header or footer text with the page count and file
  // name filled in, each cut at 512 units. A section whose code does not
  // occur leaves its output as it was.
  static void FormatHeaderFooter(std::u16string_view text, std::u16string& left, std::u16string& center,
                                 std::u16string& right, std::int32_t nAllPage);
  // The header of sheet nSheetNo split into the first three outputs, its
  // footer into the last three; outputs are left as they were when the
  // sheet cannot be read.
  static void GetHeaderFooter(std::uint32_t dwID, std::int32_t nSheetNo, std::u16string& leftHeader,
                              std::u16string& centerHeader, std::u16string& rightHeader,
                              std::u16string& leftFooter, std::u16string& centerFooter,
                              std::u16string& rightFooter, std::int32_t nAllPage);
  // The top-left position of the first element, a variable placed at its
  // first cell plus the offset. 1 when a position was found, else 0.
  static int GetCurrentPos(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t* px, std::int32_t* py,
                           std::string_view cell, std::string_view keyword = kInitialKeyWord);
};

// The engine name of a variable element (UTF-16, keyword included).
std::u16string VariableName(const CursorElement& e);
// Places a variable element at the first cell of its variable on sheet
// nSheetNo shifted by the element's offset: e.pos becomes that cell. 0, or
// the engine's error (-37 when the sheet holds no such variable).
int VariableCell(std::uint32_t dwID, std::int32_t nSheetNo, CursorElement& e);

}  // namespace QorvexR

#endif  // QORVEX_API_BOOK_INFO_H
