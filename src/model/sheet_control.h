// CSCB: the control block of one worksheet, the in-memory model of
// everything written into its substream at close; CSCBCtrl: the table of a
// book's sheets, indexed by sheet number from 0, and the sheet-name rules.
//
// Sheet names are held as UTF-16 text with their true length; code page 932
// forms are made only where a caller asks for them.
#ifndef QORVEX_MODEL_SHEET_CONTROL_H
#define QORVEX_MODEL_SHEET_CONTROL_H

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/cell_list.h"
#include "model/containers.h"
#include "model/list.h"
#include "model/list_es.h"
#include "template/var_name.h"

namespace QorvexR {

// Rows (or columns) with a page break before them, ascending, no repeats.
class CPageBreak {
 public:
  // Adds a break; false when it was present.
  bool Add(std::uint16_t at);
  bool Remove(std::uint16_t at);
  bool Has(std::uint16_t at) const;
  std::size_t size() const { return v_.size(); }
  bool empty() const { return v_.empty(); }
  const std::vector<std::uint16_t>& items() const { return v_; }
  void Clear() { v_.clear(); }

 private:
  std::vector<std::uint16_t> v_;
};

// Names of the sheets a sheet's formulas refer to.
using CRefSheet = std::vector<std::string>;

struct SheetWindow2 {
  std::uint16_t options = 0x00B4;
  std::uint16_t leftCol = 0;
  std::uint16_t topRow = 0;
  std::uint16_t pageBreakZoom = 0;
  std::uint16_t normalZoom = 0;
};

struct SetupFlags {
  std::uint16_t orientation = 2;  // 2 portrait, 0 landscape
  std::uint16_t usePageNumber = 0;
  std::uint16_t printNotes = 0;
  std::uint16_t noColour = 0;
  std::uint16_t draft = 0;
  std::uint16_t notesAtEnd = 0;
  std::uint16_t leftToRight = 0;
};

class CSCB {
 public:
  CSCB();
  CSCB(const CSCB&) = delete;
  CSCB& operator=(const CSCB&) = delete;
  // Sheet copy: everything but the name and the close-time pointers.
  int CopyFrom(CSCB& src);

  void SetSheetName(std::u16string_view name) { sheetName = std::u16string(name); }
  // Restores the SETUP defaults.
  void SetRec00A1();
  bool IsHidden() const { return (sheetState & 0x00FF) != 0; }
  // A chart, macro or module sheet taken from a template: its substream is
  // carried whole (substream) and written in place of the worksheet parts.
  bool IsCarried() const { return substream.headp() != nullptr; }
  // 1 when name may name a sheet: at most 31 characters and none of \ / : [ ] ? *.
  static int IsValidSheetName(std::u16string_view name);

  List headList;
  List keepList;
  List colInfoList;
  List mergeList;
  RecordImages rowOutList;  // the ROW records made at close
  List dbCellList;
  ListEx cellList;
  ListEs rowList;
  List drawList;
  List sortList;
  List tailList;
  List dvList;
  List substream;  // a carried sheet's records, BOF to EOF
  std::int32_t substreamOrigin = 0;  // stream position of its BOF in the template
  std::array<std::uint16_t, 4> lastMerge{};
  SheetWindow2 window2;
  std::array<std::uint8_t, 34> setup{};
  SetupFlags setupFlags;
  std::array<std::uint16_t, 5> pane{};
  std::array<std::uint8_t, 34> gcw{};
  double marginLeft = 0.7874015748031497;
  double marginRight = 0.7874015748031497;
  double marginTop = 0.984251968503937;
  double marginBottom = 0.984251968503937;
  // Margins whose record a template held (bits: 0 left, 1 right, 2 top, 3
  // bottom): written whatever their value.
  std::uint8_t marginRecords = 0;
  std::uint16_t wsBool = 0x04C1;
  ListNode* pIndexRec = nullptr;  // the INDEX record in headList, set at close
  std::array<std::uint16_t, 2> defRowHeight{0, 270};
  std::uint16_t defColWidth = 8;
  std::array<std::uint16_t, 2> scl{};
  std::int32_t lMinKey = 0x1000000;
  std::int32_t lMaxKey = -1;
  std::int32_t nextX = 0;
  std::int32_t nextY = 0;
  std::uint16_t firstCol = 0;
  std::uint16_t lastColPlus1 = 0;
  std::int32_t otherSize = 0;
  std::int32_t rowCount = 0;
  std::int32_t rowBlockCount = 0;
  std::uint16_t showGrid = 1;
  std::uint16_t standardWidth = 0;
  std::uint16_t sheetState = 0;
  std::int32_t fitToPage = 0;
  CPageBreak rowBreaks;
  CPageBreak colBreaks;
  std::uint16_t printHeaders = 0;
  std::uint16_t printGridlines = 0;
  std::uint16_t hCenter = 0;
  std::uint16_t vCenter = 0;
  CBitTable txoVarBits;  // one bit per TXO of drawList: set while it shows a variable
  CVarName varName;
  CBuffer codeName;
  CBuffer header;
  CBuffer footer;
  CBuffer pls;  // the PLS body and the bodies of its CONTINUE records, back to back
  CBuffer selection;
  CBuffer refSheetNames;
  std::u16string sheetName;
  CRefSheet refSheet;
  ListNode* pBoundSheetPos = nullptr;  // this sheet's BOUNDSHEET record, set at close
};

class CSCBCtrl {
 public:
  CSCBCtrl() = default;
  CSCBCtrl(const CSCBCtrl&) = delete;
  CSCBCtrl& operator=(const CSCBCtrl&) = delete;

  // The sheet in slot no; an empty slot gets a new sheet with the next
  // default name. Null for a negative number.
  CSCB* GetSCB(std::int32_t no) {
    if (no >= 0 && static_cast<std::size_t>(no) < sheets_.size() && sheets_[static_cast<std::size_t>(no)])
      return sheets_[static_cast<std::size_t>(no)].get();
    return MakeSCB(no);
  }
  CSCB* operator[](std::int32_t no) { return GetSCB(no); }
  // The sheet in slot no without creating one.
  CSCB* Get(std::int32_t no) const;
  std::size_t size() const { return sheets_.size(); }

  // Opens count slots at index, each with a new default-named sheet.
  int Insert(std::uint32_t index, std::uint32_t count);
  int Delete(std::uint32_t index, std::uint32_t count);
  // Inserts at insertPos a copy of sheet source named name (or, when name is
  // empty, the copy name of the source). 1, or 0 when the name is taken or
  // the source does not exist.
  int Copy(std::uint32_t source, std::uint32_t insertPos, std::u16string_view name);

  std::u16string GetDefaultSheetName();
  std::u16string GetCopySheetName(std::u16string_view source) const;
  // 1 when a sheet with a non-empty name has this name, compared without
  // regard to the case of ASCII letters.
  int CheckSheetName(std::u16string_view name) const;

  std::int32_t nDefNameNo = 0;

 private:
  CSCB* MakeSCB(std::int32_t no);  // GetSCB for a slot still empty
  std::vector<std::unique_ptr<CSCB>> sheets_;
};

// ASCII-only case-insensitive equality of two names.
bool SameSheetName(std::u16string_view a, std::u16string_view b);

}  // namespace QorvexR

#endif  // QORVEX_MODEL_SHEET_CONTROL_H
