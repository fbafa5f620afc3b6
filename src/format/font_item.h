// The font of a cell of a book being written, as the font properties need
// it to build a complete font request.
#ifndef QORVEX_FORMAT_FONT_ITEM_H
#define QORVEX_FORMAT_FONT_ITEM_H

#include <cstdint>
#include <string>
#include <string_view>

namespace QorvexR {

class CFCB;

// The font number of an XF index (0 for the built-in XFs).
int XM_GetCellFntNo(CFCB* fcb, int xfno);
// Name (code page 932), size, colour, style and underline of the font of the
// cell at (CellX, CellY). A cell outside the written area, without a record,
// or with XF 15 leaves them unset (empty name, -1). 0, or -1 when the font
// does not exist or its name does not fit NameLen bytes.
int XP_GetFontItem(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t CellX, std::int32_t CellY,
                   std::string& szFontName, int NameLen, double* pPoint, int* pColor, int* pStyl, int* pUls);

// One item of a font request, to replace the cell's own.
struct FontItemChange {
  enum Item : std::uint8_t { kName, kPoint, kColor, kStyle, kULine };
  Item item = kName;
  std::string_view name;  // kName: code page 932
  double number = 0;      // the other items
};
// Gives the cell at (x, y) the font it has (XP_GetFontItem) with one item
// replaced: the font is requested (XP_FontNo) and staged onto the cell's XF
// (XP_SetAttr2). A request that cannot be made leaves the cell's font as it
// is. 0, -34 when the cell's font cannot be read back, or the error of
// XP_SetAttr2.
int XP_SetFontItem(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t x, std::int32_t y,
                   const FontItemChange& change);

}  // namespace QorvexR

#endif  // QORVEX_FORMAT_FONT_ITEM_H
