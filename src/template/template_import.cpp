// The template intake: every record of a template workbook is parsed into
// the model of the new book, carried unchanged in one of its record lists,
// or dropped (the writer makes BOF/EOF of sheets, DIMENSIONS, INDEX, DBCELL
// and the calculation settings itself).
//
// Bodies read here:
//
// BOF:       0 version (2), 2 substream type (2: 0x0005 globals, 0x0010
//            worksheet, 0x0020 chart, 0x0040 macro sheet, 0x0006 module),
//            4 build (2), 6 year (2); BIFF8 8 history flags (4), 12 lowest
//            version (4)
// WINDOW1:   10 active sheet itabCur (2)
// FONT:      0 height in twips (2), 14 name length (1), 15 BIFF5 name bytes /
//            BIFF8 option byte and characters
// FORMAT:    0 index (2, signed), then the format text
// EXTERNSHEET (BIFF8): 0 count (2), then 6-byte XTI entries; further entries
//            in CONTINUE records (whole entries only)
// SUPBOOK:   0 sheet count (2), 2 marker (2): 0x0401 own book, 0x3A01
//            add-ins, anything else the name length of another book
// Cell records: 0 row (2), 2 column (2), 4 XF (2); LABELSST 6 string index
//            (4); LABEL/RSTRING 6 count (2), 8 BIFF5 bytes / BIFF8 option
//            byte and characters; MULRK/MULBLANK 2 first column, entries of
//            6/2 bytes from 4, last column in the final 2 bytes
// FORMULA:   6 cached result (8: a number, or 0xFFFF in bytes 12-13 and the
//            type in byte 6: 0 text (STRING follows), 1 Boolean, 2 error,
//            3 empty text; the value in byte 8), 14 options (2: bit 0
//            always calculate, bit 3 shared), 16 chain (4), 20 token length
//            (2), 22 tokens (ptgExp 0x01: row (2) at 23, column at 25: 2
//            bytes in BIFF8, 1 in BIFF5)
// ARRAY, TABLE: kept whole after the FORMULA of the first cell of an
//            array formula (ptgExp) or of a data table (ptgTbl)
// SHRFMLA:   0 first row (2), 2 last row (2), 4 first column (1), 5 last
//            column (1), 8 token length (2), 10 tokens and their extra data
// STRING:    0 count (2), 2 BIFF8 option byte and characters / BIFF5 bytes
// MERGEDCELLS: 0 count (2), then 8-byte ranges
// page breaks: 0 count (2), then entries of 2 (BIFF5) or 6 (BIFF8) bytes,
//            the row or column first
// SETUP:     0 paper, 2 scale, 4 first page, 6 fit width, 8 fit height,
//            10 options, 12 resolution, 14 vertical resolution, 16 header
//            margin (8), 24 footer margin (8), 32 copies
// WINDOW2:   0 options, 2 top row, 4 left column; BIFF8 10 page-break
//            preview zoom, 12 normal zoom
// TXO:       10 text length (2); the first CONTINUE after it holds the text
//            (BIFF8: option byte, then 8-bit or UTF-16 characters; BIFF5:
//            code page bytes), the second the formatting runs
// OBJ:       4 object type (2; 5 = chart, whose substream follows)
#include "template/template_import.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "biff/biff_string.h"
#include "biff/globals.h"
#include "biff/record_ids.h"
#include "biff/sst.h"
#include "engine/fcb.h"
#include "page/page_layout.h"
#include "format/cell_attr.h"
#include "format/xf_registry.h"
#include "model/cell_records.h"
#include "platform/codepage.h"
#include "read/record_reader.h"
#include "read/sheet_scan.h"
#include "template/keyword.h"
#include "template/shared_formula.h"
#include "template/var_name.h"
#include "template/variables.h"

namespace QorvexR {
namespace {

constexpr std::int32_t kNotTakenIn = -302;

constexpr std::uint16_t kRecXct = 0x0059;
constexpr std::uint16_t kRecCrn = 0x005A;
constexpr std::uint16_t kRecLhRecord = 0x0094;
constexpr std::uint16_t kRecObProj = 0x00D3;
constexpr std::uint16_t kRecXl5Modify = 0x0162;
constexpr std::uint16_t kRecObNoMacros = 0x01BD;
constexpr std::uint16_t kRecPalette2 = 0x105C;
constexpr std::uint16_t kRecFormula4 = 0x0406;

constexpr std::uint16_t kBofWorksheet = 0x0010;  // also a dialog sheet
constexpr std::uint16_t kBofChart = 0x0020;
constexpr std::uint16_t kBofMacroSheet = 0x0040;
constexpr std::uint16_t kBofModule = 0x0006;
constexpr std::uint16_t kBofWorkspace = 0x0100;
constexpr std::size_t kXtiBytes = 6;
constexpr std::uint16_t kSupBookOwn = 0x0401;
constexpr std::uint16_t kSupBookAddIn = 0x3A01;
constexpr std::uint8_t kPtgExp = 0x01;
constexpr std::uint8_t kPtgTbl = 0x02;
constexpr std::uint16_t kFormulaShared = 0x0008;
constexpr std::size_t kFormulaHead = 22;  // body bytes before the tokens
constexpr std::uint32_t kMinTxoBits = 1024;

// Global records carried unchanged into GlobalList.
bool IsCarriedGlobal(std::uint16_t id) {
  switch (id) {
    case kRecPrecision: case kRecProtect: case kRecPassword: case kRecWindowProtect: case kRec1904:
    case kRecBackup: case kRecCodePage: case kRecWriteAccess: case kRecHideObj: case kRecFnGroupCount:
    case kRec00A4: case kRecToolbarHdr: case kRecToolbarEnd: case kRecMms: case 0x00C2: case 0x00C3:
    case kRecBookBool: case kRecInterfaceHdr: case kRecInterfaceEnd: case kRecTabIdConf: case kRecTabId:
    case kRecXl5Modify: case kRecProt4Rev: case kRecRefreshAll: case kRecProt4RevPass: case kRecObNoMacros:
      return true;
    default:
      return false;
  }
}

// Drawing and object records of a sheet.
bool IsDrawingRecord(std::uint16_t id) {
  switch (id) {
    case kRecNote: case kRecContinue: case kRecObj: case kRecImData: case kRecCoordList: case kRecBitmap:
    case kRecMsoDrawing: case kRecMsoDrawingSelection: case kRecTxo:
      return true;
    default:
      return false;
  }
}

// A string of count characters starting with an option byte at off (BIFF8)
// or code page bytes at off (BIFF5), cut to what the body holds.
std::u16string RecordText(const RecBody& b, std::size_t off, std::size_t count, bool biff8) {
  CBiffString decoder;
  decoder.GetUniString(b.From(off), static_cast<int>(count), biff8);
  return std::u16string(decoder.Unicode());
}

// Makes a FORMULA body's cached answer the empty text: the formula is
// calculated when the book is opened.
void SetEmptyTextAnswer(std::uint8_t* f) {
  f[6] = 3;
  std::memset(f + 7, 0, 5);
  f[12] = 0xFF;
  f[13] = 0xFF;
}

// Appends a framed record (header and body) to bytes.
void AppendFramed(std::vector<std::uint8_t>& bytes, std::uint16_t id, const RecBody& b) {
  const std::size_t at = bytes.size();
  bytes.resize(at + kRecordHeader + b.size());
  Wr16(bytes.data() + at, id);
  Wr16(bytes.data() + at + 2, static_cast<std::uint16_t>(b.size()));
  if (b.size() != 0) std::memcpy(bytes.data() + at + kRecordHeader, b.data(), b.size());
}

class Intake {
 public:
  Intake(CFCB& fcb, TBookFcb& tpl) : fcb_(fcb), tpl_(tpl), rd_(tpl), biff8_(tpl.fBiff8 != 0) {}

  std::int32_t Run() {
    if (std::int32_t rc = Globals(); rc != 0) return rc;
    for (std::int32_t no = 0; no < tpl_.nSheetCnt; ++no) {
      if (std::int32_t rc = Sheet(no); rc != 0) return rc;
    }
    return 0;
  }

 private:
  // ---- globals ---------------------------------------------------------------
  std::int32_t Globals();
  // Appends the record held by the reader to list; false when memory ran out.
  bool Carry(List& list) {
    return list.apd(rd_.id(), static_cast<int>(rd_.len()), rd_.len() ? rd_.body().data() : nullptr) == 0;
  }
  bool TakeXf();

  // ---- sheets ----------------------------------------------------------------
  std::int32_t Sheet(std::int32_t no);
  std::int32_t CarrySubstream(CSCB& scb, std::int32_t pos);
  std::int32_t CollectSharedFormulas(std::int32_t pos);
  std::int32_t SheetRecord(CSCB& scb);
  std::int32_t Cell(CSCB& scb);
  std::int32_t Drawing(CSCB& scb);
  std::int32_t Formula(CSCB& scb);
  std::int32_t Array(CSCB& scb);
  std::int32_t String(CSCB& scb);
  std::int32_t StorePending(CSCB& scb);
  bool ExpandShared(std::vector<std::uint8_t>& f, int row, int col);
  std::int32_t PutCell(CSCB& scb, std::uint16_t id, const std::uint8_t* body, int len, int dlen, int row, int sx,
                       int ex);
  void ExtendKeys(CSCB& scb, int row, int col) {
    const std::int32_t k = (row << 8) | col;
    if (k < scb.lMinKey) scb.lMinKey = k;
    if (k > scb.lMaxKey) scb.lMaxKey = k;
  }
  bool CellPlace(int row, int col) const { return row >= 0 && row < tpl_.nMaxRows && col >= 0 && col <= 255; }
  // A text that begins with the keyword names a variable. The keyword is
  // taken once for the whole intake rather than under its lock per text.
  bool IsVariable(std::u16string_view text) const { return !keyword_.empty() && text.starts_with(keyword_); }

  CFCB& fcb_;
  TBookFcb& tpl_;
  RecordReader rd_;
  bool biff8_;
  const std::u16string keyword_ = TemplateKeyword();

  // Sheet state.
  std::vector<std::vector<std::uint8_t>> shared_;  // SHRFMLA bodies of the sheet, in file order
  struct Pending {
    bool active = false;
    std::vector<std::uint8_t> data;  // the FORMULA body, then its attached records
    int len = 0;                     // the FORMULA body's length
    int row = 0, col = 0;
    bool waitArray = false;
    bool waitString = false;
    bool afterString = false;  // a STRING was attached last: a CONTINUE may follow it
    std::size_t stringAt = 0;  // where the attached STRING starts in data
    bool asValue = false;      // a shared formula whose tokens could not be had: keep its cached value
  } pending_;
  enum class Txo { kIdle, kWaitText, kWaitRuns } txo_ = Txo::kIdle;
  std::uint16_t txoChars_ = 0;
  std::vector<bool> txoVars_;
  std::uint32_t ordinal_ = 0;
  List* continueTo_ = nullptr;  // the list a CONTINUE joins (null: dropped)
  int depth_ = 0;               // nesting of an embedded substream inside the sheet
  bool plsOpen_ = false;        // the last record was a PLS or one of its CONTINUEs
  bool wsBoolDone_ = false;     // the sheet's WSBOOL was taken, or its cells began
  bool sstDropped_ = false;     // the template's string table could not be taken over

  std::int32_t AppendPls(CSCB& scb) {
    const RecBody b = rd_.body();
    const std::int32_t old = scb.pls.size();
    if (b.size() == 0) return 0;
    if (scb.pls.SetByteSize(old + static_cast<std::int32_t>(b.size()), false) == nullptr) return kNotTakenIn;
    std::memcpy(scb.pls.data() + old, b.data(), b.size());
    return 0;
  }
};

// ---- globals --------------------------------------------------------------------

bool Intake::TakeXf() {
  const RecBody b = rd_.body();
  const std::size_t need = biff8_ ? 20 : 16;
  if (b.size() < need) return false;
  const std::int32_t index = fcb_.XfList.count();
  if (!Carry(fcb_.XfList)) return false;
  if (index < kFirstUserXf) return true;
  CELLATTR_t attr;
  std::memset(&attr, 0, sizeof attr);
  SetXfToAttr(static_cast<int>(b.size()), b.data(), &attr, biff8_ ? 1 : 0);
  return fcb_.UserXfList.apd(kRecXf, static_cast<int>(sizeof attr), &attr) == 0;
}

std::int32_t Intake::Globals() {
  TBookFcb& book = *fcb_.pBookFcb;
  StrBlock* sst = biff8_ ? book.pStrBlock.get() : nullptr;
  enum class Join { kNone, kXti, kList, kSst } join = Join::kNone;
  List* joinList = nullptr;
  bool firstFont = true;
  bool fnGroup = false;  // BIFF5: the book's link table is written after FNGROUPCOUNT
  bool first = true;
  std::vector<std::vector<std::uint8_t>> sstBlocks;
  std::vector<std::uint8_t> extSst;
  for (int r = rd_.ReadAt(0);; r = rd_.Next()) {
    if (r != RecordReader::kRead) return kNotTakenIn;
    const std::uint16_t id = rd_.id();
    const RecBody b = rd_.body();
    // The globals start with their BOF; another BOF means they lack their
    // EOF and run into a sheet.
    if (first != (id == kRecBof)) return kNotTakenIn;
    first = false;
    if (id == kRecEof) break;
    if (id == kRecContinue) {
      bool ok = true;
      switch (join) {
        case Join::kXti:
          for (std::size_t at = 0; at + kXtiBytes <= b.size(); at += kXtiBytes)
            ok = ok && fcb_.XtiList.apd(kRecExternSheet, static_cast<int>(kXtiBytes), b.data() + at) == 0;
          break;
        case Join::kList:
          ok = Carry(*joinList);
          break;
        case Join::kSst:
          sstBlocks.emplace_back(b.data(), b.data() + b.size());
          break;
        case Join::kNone:
          break;
      }
      if (!ok) return kNotTakenIn;
      continue;
    }
    join = Join::kNone;
    joinList = nullptr;
    bool ok = true;
    // BIFF5 link-table records go to NameList, which is written after the
    // FNGROUPCOUNT of the globals; a template without one gets one there.
    auto toNames5 = [&]() {
      if (!fnGroup) {
        ok = fcb_.GlobalList.apd(kRecFnGroupCount, 14) == 0;
        fnGroup = true;
      }
      ok = ok && Carry(fcb_.NameList);
      joinList = &fcb_.NameList;
      join = Join::kList;
    };
    switch (id) {
      case kRecBof: {
        std::vector<std::uint8_t> body(b.data(), b.data() + b.size());
        if (body.size() > 8) body[8] = 0xC9;
        if (biff8_ && body.size() > 13) body[13] = 0x03;
        ok = fcb_.GlobalList.apd(id, static_cast<int>(body.size()), body.data()) == 0;
        break;
      }
      case kRecFilePass:
        // A book decrypted at its open is written back unencrypted.
        if (!tpl_.fDecrypted) return -1;
        break;
      case kRecWindow1: {
        std::uint16_t active = 0;
        if (b.U16(10, active)) fcb_.nActiveSheet = active < tpl_.nSheetCnt ? active : 0;
        ok = Carry(fcb_.GlobalList);
        break;
      }
      case kRecObProj:
        fcb_.fObProj = 1;
        ok = Carry(fcb_.GlobalList);
        break;
      case kRecCodeName:
        if (fcb_.fObProj) ok = Carry(fcb_.GlobalList);
        break;
      case kRecDsf:
        ok = Carry(fcb_.GlobalList);
        if (ok && biff8_) ok = fcb_.GlobalList.apd(kRecExcel9File) == 0;
        break;
      case kRecRecalcId:
        if (!book.pRecalcId && b.size() == 8) {
          book.pRecalcId.emplace();
          std::memcpy(book.pRecalcId->data(), b.data(), 8);
        }
        break;
      case kRecFont: {
        std::uint16_t height = 0;
        if (firstFont && b.U16(0, height)) {
          // The template's first font is the default font of its cells: its
          // size and its face stand for "not set" in later font changes.
          fcb_.dDefPoint = height / 20.0;
          std::uint8_t cch = 0;
          if (b.U8(14, cch)) {
            const std::u16string face = RecordText(b, 15, cch, biff8_);
            if (!face.empty()) fcb_.pszDefFont = platform::Utf16ToAnsi(face);
          }
        }
        firstFont = false;
        ok = fcb_.FontList.fontapd(id, static_cast<int>(b.size()), b.data(), 79) == 0;
        break;
      }
      case kRecFormat: {
        std::uint16_t index = 0;
        if (b.U16(0, index) && static_cast<std::int16_t>(index) >= fcb_.nNextFmt)
          fcb_.nNextFmt = static_cast<std::int16_t>(index) + 1;
        ok = Carry(fcb_.FormatList);
        break;
      }
      case kRecXf:
        if (!TakeXf()) return kNotTakenIn;
        break;
      case kRecStyle:
        ok = Carry(fcb_.StyleList);
        break;
      case kRecPalette:
      case kRecPalette2:
        ok = Carry(fcb_.PaletteList);
        break;
      case kRecExternSheet:
        if (biff8_) {
          fcb_.nExtSheet = 0;
          for (std::size_t at = 2; at + kXtiBytes <= b.size(); at += kXtiBytes)
            ok = ok && fcb_.XtiList.apd(kRecExternSheet, static_cast<int>(kXtiBytes), b.data() + at) == 0;
          join = Join::kXti;
        } else {
          toNames5();
          ++fcb_.nExtSheet;
        }
        break;
      case kRecName:
        if (biff8_) {
          ok = Carry(fcb_.NameList);
          joinList = &fcb_.NameList;
          join = Join::kList;
        } else {
          toNames5();
        }
        break;
      case kRecExternCount:
      case kRecExternName:
      case kRecXct:
      case kRecCrn:
      case kRecSupBook:
        if (biff8_) {
          if (id == kRecSupBook) {
            std::uint16_t marker = 0;
            if (b.U16(2, marker) && marker != kSupBookOwn && marker != kSupBookAddIn) book.fExtSupBook = 1;
          }
          ok = Carry(fcb_.SupBookList);
          joinList = &fcb_.SupBookList;
          join = Join::kList;
        } else {
          toNames5();
        }
        break;
      case kRecMsoDrawingGroup:
        ok = Carry(fcb_.DrawingGroupList);
        joinList = &fcb_.DrawingGroupList;
        join = Join::kList;
        break;
      case kRecSst:
        if (sst != nullptr && sstBlocks.empty()) {
          sstBlocks.emplace_back(b.data(), b.data() + b.size());
          join = Join::kSst;
        }
        break;
      case kRecExtSst:
        extSst.assign(b.data(), b.data() + b.size());
        break;
      default:
        if (id == kRecFnGroupCount) fnGroup = true;
        if (IsCarriedGlobal(id)) {
          ok = Carry(fcb_.GlobalList);
          joinList = &fcb_.GlobalList;
          join = Join::kList;
        }
        break;
    }
    if (!ok) return kNotTakenIn;
  }
  // A book without format records gets the default ones, so that its cells
  // (all of the default XF) and the formats added later have their records.
  const std::int16_t fmt = biff8_ ? 1 : 0;
  if (fcb_.FontList.count() == 0 && InitGlobalFnt(fmt, &fcb_.FontList) != 0) return kNotTakenIn;
  if (fcb_.XfList.count() == 0 && InitGlobalXF(fmt, &fcb_.XfList, biff8_ ? 97 : 95) != 0) return kNotTakenIn;
  if (fcb_.StyleList.count() == 0 && InitGlobalStl(fmt, &fcb_.StyleList) != 0) return kNotTakenIn;
  // A book of fewer than 21 XF records gets copies of its first one, so
  // that the XF records added later keep the indexes the registry gives.
  while (fcb_.XfList.count() < kFirstUserXf) {
    const ListNode* x0 = fcb_.XfList.headp();
    std::vector<std::uint8_t> body(x0->body(), x0->body() + x0->len());
    if (fcb_.XfList.apd(kRecXf, static_cast<int>(body.size()), body.data()) != 0) return kNotTakenIn;
  }
  if (fcb_.EofList.apd(kRecEof) != 0) return kNotTakenIn;
  book.FirstXf = tpl_.FirstXf;
  // The string table is written back record by record as the template had
  // it; decoding it serves reading the book's cells while it is written. A
  // table without strings is not taken over: the strings added later then
  // start in the SST record itself, where readers look for the first one.
  if (sst != nullptr && !sstBlocks.empty() && sstBlocks[0].size() >= 8 && Rd32(sstBlocks[0].data() + 4) != 0) {
    for (const std::vector<std::uint8_t>& block : sstBlocks)
      if (sst->BlockAreaCopy(std::span<const std::uint8_t>(block.data(), block.size())) != 0) return kNotTakenIn;
    if (!extSst.empty()) sst->FF_TableSet(std::span<const std::uint8_t>(extSst.data(), extSst.size()));
    if (sst->SetStringTable() != 0) {
      // A table that holds fewer strings than it declares, or ends inside
      // one, would give the strings added later indexes that readers place
      // elsewhere. Without a single readable string it is dropped (and no
      // cell may refer to it); otherwise the template is refused.
      if (sst->tmplDecoded() != 0) return kNotTakenIn;
      book.pStrBlock = std::make_unique<StrBlock>();
      sstDropped_ = true;
    }
  }
  return 0;
}

// ---- sheets ---------------------------------------------------------------------

std::int32_t Intake::CarrySubstream(CSCB& scb, std::int32_t pos) {
  int depth = 0;
  for (int r = rd_.ReadAt(pos);; r = rd_.Next()) {
    if (r != RecordReader::kRead) return kNotTakenIn;
    // What a sheet may embed is a chart; a sheet list entry belongs to the
    // globals only. A substream holding anything else is not a sheet that
    // can be carried.
    if (rd_.id() == kRecBoundSheet) return kNotTakenIn;
    if (rd_.id() == kRecBof && depth > 0) {
      std::uint16_t type = 0;
      if (!rd_.body().U16(2, type) || type != kBofChart) return kNotTakenIn;
    }
    if (!Carry(scb.substream)) return kNotTakenIn;
    if (rd_.id() == kRecBof) ++depth;
    if (rd_.id() == kRecEof && --depth == 0) break;
  }
  scb.substreamOrigin = pos;
  fcb_.fCarriedSheets = 1;
  return 0;
}

std::int32_t Intake::CollectSharedFormulas(std::int32_t pos) {
  shared_.clear();
  int depth = 0;
  // Only substream bounds and SHRFMLA matter here: the other records are
  // stepped over by their headers.
  auto wanted = [](std::uint16_t id) { return id == kRecBof || id == kRecEof || id == kRecShrFmla; };
  for (int r = rd_.ReadAt(pos);; r = rd_.NextWhere(wanted)) {
    if (r != RecordReader::kRead) return kNotTakenIn;
    const std::uint16_t id = rd_.id();
    if (id == kRecBof) ++depth;
    if (id == kRecEof && --depth == 0) break;
    if (id == kRecShrFmla && depth == 1) {
      const RecBody b = rd_.body();
      shared_.emplace_back(b.data(), b.data() + b.size());
    }
  }
  return 0;
}

std::int32_t Intake::Sheet(std::int32_t no) {
  const XLBOUNDSHEET_t& bs = tpl_.pSheetList[static_cast<std::size_t>(no)];
  CSCB* scb = fcb_.scbCtrl.GetSCB(no);
  if (scb == nullptr || bs.pos < 0) return kNotTakenIn;
  if (rd_.ReadAt(bs.pos) != RecordReader::kRead || rd_.id() != kRecBof) return kNotTakenIn;
  std::uint16_t type = 0;
  rd_.body().U16(2, type);
  // A sheet is a substream of a sheet's kind; a second globals substream,
  // or one of no kind, cannot be carried as a sheet.
  if (type != kBofWorksheet && type != kBofChart && type != kBofMacroSheet && type != kBofModule &&
      type != kBofWorkspace)
    return kNotTakenIn;
  // Chart, macro and module sheets are carried whole under their own type,
  // and so is a dialog sheet (a worksheet substream whose WSBOOL says so):
  // it holds controls, not cells, and readers show none written into it.
  if ((bs.option >> 8) != 0 || type != kBofWorksheet || !SheetHoldsCells(tpl_, no))
    return CarrySubstream(*scb, bs.pos);

  if (std::int32_t rc = CollectSharedFormulas(bs.pos); rc != 0) return rc;
  pending_ = Pending{};
  plsOpen_ = false;
  wsBoolDone_ = false;
  txo_ = Txo::kIdle;
  txoVars_.clear();
  ordinal_ = 0;
  continueTo_ = nullptr;
  depth_ = 0;
  bool ended = false;
  for (int r = rd_.ReadAt(bs.pos); r == RecordReader::kRead; r = rd_.Next()) {
    const std::uint16_t id = rd_.id();
    if (depth_ == 0) {
      if (id != kRecBof) return kNotTakenIn;
      depth_ = 1;
      continue;
    }
    if (depth_ == 1 && id == kRecEof) {
      if (std::int32_t rc = StorePending(*scb); rc != 0) return rc;
      ended = true;
      break;
    }
    if (std::int32_t rc = SheetRecord(*scb); rc != 0) return rc;
  }
  shared_.clear();
  if (!ended) return kNotTakenIn;
  const std::uint32_t bits = txoVars_.size() > kMinTxoBits ? static_cast<std::uint32_t>(txoVars_.size()) : kMinTxoBits;
  if (!scb->txoVarBits.SetBitSize(bits)) return kNotTakenIn;
  for (std::size_t i = 0; i < txoVars_.size(); ++i)
    if (txoVars_[i]) scb->txoVarBits.SetBit(static_cast<std::uint32_t>(i), 1);
  return 0;
}

std::int32_t Intake::PutCell(CSCB& scb, std::uint16_t id, const std::uint8_t* body, int len, int dlen, int row,
                             int sx, int ex) {
  // A record the cell list refuses as malformed is dropped; one it has no
  // memory for fails the intake.
  if (const int rc = scb.cellList.srtapd(id, len, body, row, sx, ex, 1, dlen); rc != 0)
    return rc == -40 ? kNotTakenIn : 0;
  ExtendKeys(scb, row, sx);
  if (ex != sx) ExtendKeys(scb, row, ex);
  return 0;
}

std::int32_t Intake::SheetRecord(CSCB& scb) {
  const std::uint16_t id = rd_.id();
  const RecBody b = rd_.body();

  // A sheet list entry belongs to the globals only: a sheet holding one is
  // not a sheet the intake can take in whole.
  if (id == kRecBoundSheet) return kNotTakenIn;

  // Inside an embedded substream (a chart on the sheet) every record is a
  // drawing record.
  // Every BOF id opens a substream, as for the book's readers, which step
  // over it whole.
  if (depth_ > 1) {
    if (IsBof(id)) ++depth_;
    if (id == kRecEof) --depth_;
    return Drawing(scb);
  }

  if (IsSingleCellRecord(id) || IsMulRecord(id)) wsBoolDone_ = true;

  // A formula waits for its ARRAY and STRING records; anything else stores
  // it as it stands.
  if (pending_.active) {
    if ((id == kRecArray || id == kRecTable) && pending_.waitArray) return Array(scb);
    if (id == kRecString && pending_.waitString) return String(scb);
    if (id == kRecShrFmla) return 0;  // between a shared formula's first cell and its STRING
    if (id == kRecContinue && pending_.afterString) {
      // The cached text runs on into CONTINUE records, which stay with it;
      // when they do not fit the cell's room, the formula keeps the empty
      // text as its answer and is calculated when the book is opened.
      if (pending_.stringAt == 0) return 0;  // dropped already
      if (pending_.data.size() + kRecordHeader + b.size() <= static_cast<std::size_t>(kMaxStoredCell)) {
        AppendFramed(pending_.data, kRecContinue, b);
        return 0;
      }
      pending_.data.resize(pending_.stringAt);
      pending_.stringAt = 0;
      SetEmptyTextAnswer(pending_.data.data());
      return 0;
    }
    if (std::int32_t rc = StorePending(scb); rc != 0) return rc;
  }

  if (id == kRecContinue) {
    if (plsOpen_) return AppendPls(scb);
    if (continueTo_ == &scb.drawList) return Drawing(scb);
    if (continueTo_ != nullptr && !Carry(*continueTo_)) return kNotTakenIn;
    return 0;
  }
  continueTo_ = nullptr;
  plsOpen_ = false;
  // The BOF of an older format inside the sheet opens a substream that is
  // no chart; readers step over it up to its EOF, so the sheet as they see
  // it is not the one the intake would take in.
  if (IsBof(id) && id != kRecBof) return kNotTakenIn;
  if (IsDrawingRecord(id) || id == kRecBof) {
    if (id == kRecBof) {
      // The substream a sheet embeds is a chart's; any other kind (a second
      // globals substream, say) cannot be carried with the drawings.
      std::uint16_t type = 0;
      if (!b.U16(2, type) || type != kBofChart) return kNotTakenIn;
      depth_ = 2;
    }
    return Drawing(scb);
  }

  auto u16 = [&b](std::size_t off, std::uint16_t def) {
    std::uint16_t v = def;
    b.U16(off, v);
    return v;
  };
  auto keep = [&](List& list) {
    continueTo_ = &list;
    return Carry(list) ? 0 : kNotTakenIn;
  };
  auto raw = [&](CBuffer& buf) {
    if (b.size() == 0) {
      buf.SetByteSize(0, false);
      return 0;
    }
    return buf.SizeCopy(b.data(), static_cast<std::int32_t>(b.size())) < 0 ? kNotTakenIn : 0;
  };
  switch (id) {
    case kRecBlank: case kRecNumber: case kRecBoolErr: case kRecRk: case kRecLabelSst: case kRecLabel:
    case kRecRString: case kRecMulRk: case kRecMulBlank:
      return Cell(scb);
    case kRecFormula:
    case kRecFormula4:  // the BIFF4 id, which some writers put into BIFF8 books
      return Formula(scb);
    case kRecString: case kRecArray: case kRecTable: case kRecShrFmla:
      return 0;  // without a formula waiting for it; SHRFMLA was collected
    case kRecRow: {
      if (b.size() < 16) return 0;
      const std::uint16_t row = u16(0, 0);
      if (row >= tpl_.nMaxRows) return 0;
      return scb.rowList.srtapd(kRecRow, 16, b.data(), row, 0, 16) == 0 ? 0 : kNotTakenIn;
    }
    case kRecColInfo: {
      // Some writers leave out the last reserved byte or both: the body is
      // made whole.
      if (b.size() < 10) return 0;
      std::uint8_t body[12] = {};
      std::memcpy(body, b.data(), std::min<std::size_t>(b.size(), 12));
      ListNodePtr n = List::CreateRec(kRecColInfo, 12, body, 0, u16(0, 0), u16(2, 0), 12);
      if (!n) return kNotTakenIn;
      scb.colInfoList.AddRec(scb.colInfoList.tailp(), std::move(n));
      return 0;
    }
    case kRecMergedCells: {
      const std::size_t count = u16(0, 0);
      for (std::size_t i = 0; i < count && b.Has(2 + 8 * i, 8); ++i)
        if (scb.mergeList.apd(kRecMergedCells, 8, b.data() + 2 + 8 * i) != 0) return kNotTakenIn;
      return 0;
    }
    case kRecProtect: case kRecPassword: case 0x0063: case kRecScenProtect:
      if (id != kRecPassword && u16(0, 0) != 0) fcb_.fProtected = 1;
      return keep(scb.keepList);
    case kRecExternCount: case kRecExternSheet: case kRecExternName:
      if (biff8_) return 0;
      if (id == kRecExternSheet) ++fcb_.nExtSheet;
      return keep(scb.keepList);
    case kRecHeader:
      return raw(scb.header);
    case kRecFooter:
      return raw(scb.footer);
    case kRecVerticalPageBreaks:
    case kRecHorizontalPageBreaks: {
      CPageBreak& breaks = id == kRecVerticalPageBreaks ? scb.colBreaks : scb.rowBreaks;
      const std::size_t step = biff8_ ? 6 : 2;
      const std::size_t count = u16(0, 0);
      for (std::size_t i = 0; i < count && b.Has(2 + step * i, step); ++i) breaks.Add(u16(2 + step * i, 0));
      return 0;
    }
    case kRecSelection:
      return raw(scb.selection);
    case kRecPls:
      plsOpen_ = true;  // its CONTINUE records join it
      return raw(scb.pls);
    case kRecCodeName:
      return raw(scb.codeName);
    case kRecLeftMargin: case kRecRightMargin: case kRecTopMargin: case kRecBottomMargin: {
      double* margins[4] = {&scb.marginLeft, &scb.marginRight, &scb.marginTop, &scb.marginBottom};
      if (b.F64(0, *margins[id - kRecLeftMargin]))
        scb.marginRecords = static_cast<std::uint8_t>(scb.marginRecords | (1u << (id - kRecLeftMargin)));
      return 0;
    }
    case kRecPrintHeaders: scb.printHeaders = u16(0, 0); return 0;
    case kRecPrintGridlines: scb.printGridlines = u16(0, 0); return 0;
    case kRecHCenter: scb.hCenter = u16(0, 0); return 0;
    case kRecVCenter: scb.vCenter = u16(0, 0); return 0;
    case kRecPane:
      if (b.size() >= 10)
        for (std::size_t i = 0; i < 5; ++i) scb.pane[i] = u16(2 * i, 0);
      return 0;
    case kRecDefColWidth: scb.defColWidth = u16(0, scb.defColWidth); return 0;
    case kRecWsBool:
      // The sheet's kind (a dialog sheet holds no cells) comes from its first
      // WSBOOL before the cells, as its readers take it; a later one is none
      // of the sheet's settings.
      if (wsBoolDone_) return 0;
      wsBoolDone_ = true;
      scb.wsBool = u16(0, scb.wsBool);
      scb.fitToPage = (scb.wsBool & 0x0100) ? 1 : 0;
      return 0;
    case kRecSort: case kRecAutoFilterInfo:
      return keep(scb.sortList);
    case kRecLhRecord: case kRecLabelRanges: case kRecCondFmt: case kRecCf: case kRecHlink:
      return keep(scb.tailList);
    case kRecDval: case kRecDv:
      return keep(scb.dvList);
    case kRecStandardWidth: scb.standardWidth = u16(0, 0); return 0;
    case kRecScl:
      if (b.size() >= 4) scb.scl = {u16(0, 0), u16(2, 0)};
      return 0;
    case kRecSetup: {
      if (b.size() < 34) return 0;
      std::memcpy(scb.setup.data(), b.data(), 34);
      const std::uint16_t o = u16(10, 0);
      SetupFlags& f = scb.setupFlags;
      f.leftToRight = o & 0x0001;
      f.orientation = o & 0x0002;
      f.noColour = (o >> 3) & 1;
      f.draft = (o >> 4) & 1;
      f.printNotes = (o >> 5) & 1;
      f.usePageNumber = (o >> 7) & 1;
      f.notesAtEnd = (o >> 9) & 1;
      Wr16(scb.setup.data() + 10, static_cast<std::uint16_t>(o & ~kSetupFlagBits));
      return 0;
    }
    case kRecGcw:
      if (b.size() >= 34) std::memcpy(scb.gcw.data(), b.data(), 34);
      return 0;
    case kRecDefaultRowHeight:
      if (b.size() >= 4) scb.defRowHeight = {u16(0, 0), u16(2, 0)};
      return 0;
    case kRecWindow2:
      scb.window2.options = u16(0, scb.window2.options);
      scb.window2.topRow = u16(2, 0);
      scb.window2.leftCol = u16(4, 0);
      if (biff8_) {
        scb.window2.pageBreakZoom = u16(10, 0);
        scb.window2.normalZoom = u16(12, 0);
      }
      scb.showGrid = (scb.window2.options & 0x0002) ? 1 : 0;
      return 0;
    default:
      return 0;  // dropped
  }
}

std::int32_t Intake::Drawing(CSCB& scb) {
  const std::uint16_t id = rd_.id();
  const RecBody b = rd_.body();
  int textFlag = 0;
  if (id == kRecTxo) {
    std::uint16_t cch = 0;
    b.U16(10, cch);
    txoChars_ = cch;
    txoVars_.push_back(false);
    txo_ = cch != 0 ? Txo::kWaitText : Txo::kIdle;
    textFlag = 1;
  } else if (id == kRecContinue && txo_ == Txo::kWaitText) {
    const std::u16string text = RecordText(b, 0, txoChars_, biff8_);
    txoVars_.back() = IsVariable(StrLFSpcCutW(text));
    txo_ = Txo::kWaitRuns;
    textFlag = 1;
  } else if (id == kRecContinue && txo_ == Txo::kWaitRuns) {
    txo_ = Txo::kIdle;
    textFlag = 1;
  } else if (id == kRecMsoDrawing && txo_ != Txo::kIdle) {
    txo_ = Txo::kIdle;  // a text box without its text
  }
  continueTo_ = &scb.drawList;
  ++ordinal_;
  return scb.drawList.Imgapd(id, static_cast<int>(b.size()), b.data(), ordinal_, textFlag, 1,
                             static_cast<int>(b.size())) == 0
             ? 0
             : kNotTakenIn;
}

std::int32_t Intake::Cell(CSCB& scb) {
  const std::uint16_t id = rd_.id();
  const RecBody b = rd_.body();
  std::uint16_t row = 0, col = 0, xf = 0;
  if (!b.U16(0, row) || !b.U16(2, col) || !b.U16(4, xf)) return 0;
  if (!CellPlace(row, col)) return 0;
  const int len = static_cast<int>(b.size());

  if (id == kRecMulRk || id == kRecMulBlank) {
    std::uint16_t last = 0;
    if (len < 6 || !b.U16(b.size() - 2, last)) return 0;
    return PutCell(scb, id, b.data(), len, len, row, col, last);
  }

  // Texts beginning with the keyword are variables: the cell becomes a blank
  // with its format.
  if (id == kRecLabelSst || id == kRecLabel || id == kRecRString) {
    std::u16string owned;
    std::u16string_view text;
    if (id == kRecLabelSst) {
      std::uint32_t isst = 0;
      if (!b.U32(6, isst)) return 0;
      if (sstDropped_) return kNotTakenIn;
      if (tpl_.pStrBlock == nullptr) return 0;
      if (!tpl_.pStrBlock->TemplateText(isst, text)) {
        if (tpl_.pStrBlock->GetString(isst, owned) == -40) return kNotTakenIn;
        text = owned;
      }
    } else {
      std::uint16_t count = 0;
      b.U16(6, count);
      owned = RecordText(b, 8, count, biff8_);
      text = owned;
    }
    if (IsVariable(text)) {
      if (scb.varName.AppendAddress(col, row, static_cast<std::int16_t>(xf), text) == nullptr) return kNotTakenIn;
      std::uint8_t blank[6];
      std::memcpy(blank, b.data(), 6);
      return PutCell(scb, kRecBlank, blank, 6, 6, row, col, col);
    }
  }
  return PutCell(scb, id, b.data(), len, len, row, col, col);
}

// ---- formulas -------------------------------------------------------------------

bool Intake::ExpandShared(std::vector<std::uint8_t>& f, int row, int col) {
  std::uint16_t anchorRow = Rd16(f.data() + 23);
  std::uint16_t anchorCol = biff8_ ? Rd16(f.data() + 25) : f[25];
  bool matched = false;
  for (const std::vector<std::uint8_t>& s : shared_) {
    if (s.size() < 10) continue;
    const std::uint16_t r0 = Rd16(s.data()), r1 = Rd16(s.data() + 2);
    const std::uint8_t c0 = s[4], c1 = s[5];
    if (anchorRow < r0 || anchorRow > r1 || anchorCol < c0 || anchorCol > c1) continue;
    const std::size_t cce = Rd16(s.data() + 8);
    // The tokens and the extra data of array constants after them.
    const std::size_t tail = s.size() - 10;
    if (cce > tail || kFormulaHead + tail > static_cast<std::size_t>(kMaxRecordBody)) continue;
    std::vector<std::uint8_t> g(f.begin(), f.begin() + kFormulaHead);
    g.insert(g.end(), s.begin() + 10, s.end());
    g[14] = 0x03;  // always calculate, calculate on load, not shared
    std::memset(g.data() + 16, 0, 4);
    Wr16(g.data() + 20, static_cast<std::uint16_t>(cce));
    if (z_cnv(col, row, g.data() + kFormulaHead, static_cast<std::int32_t>(cce), biff8_ ? 1 : 0) != 0) continue;
    f = std::move(g);
    matched = true;
    if (r0 == r1) break;
  }
  return matched;
}

std::int32_t Intake::Formula(CSCB& scb) {
  const RecBody b = rd_.body();
  if (b.size() < kFormulaHead) return 0;
  std::uint16_t row = 0, col = 0, cce = 0;
  b.U16(0, row);
  b.U16(2, col);
  b.U16(20, cce);
  if (!CellPlace(row, col)) return 0;
  Pending& p = pending_;
  p = Pending{};
  p.data.assign(b.data(), b.data() + b.size());
  p.row = row;
  p.col = col;
  std::uint8_t* f = p.data.data();
  const bool anchored = p.data.size() >= kFormulaHead + (biff8_ ? 5u : 4u) && cce >= 1;
  const bool exp = anchored && f[kFormulaHead] == kPtgExp;
  const bool table = anchored && f[kFormulaHead] == kPtgTbl;
  const bool shared = exp && (Rd16(f + 14) & kFormulaShared) != 0;
  if (shared) {
    if (!ExpandShared(p.data, row, col)) p.asValue = true;
    f = p.data.data();
  }
  Wr16(f + 14, static_cast<std::uint16_t>(Rd16(f + 14) | 0x0001));
  std::memset(f + 16, 0, 4);
  p.len = static_cast<int>(p.data.size());
  p.active = true;
  const bool stringResult = Rd16(f + 12) == 0xFFFF && f[6] == 0;
  p.waitArray = (exp && !shared) || table;
  p.waitString = stringResult;
  if (!p.waitArray && !p.waitString) return StorePending(scb);
  return 0;
}

std::int32_t Intake::Array(CSCB& scb) {
  Pending& p = pending_;
  const RecBody b = rd_.body();
  if (p.data.size() + kRecordHeader + b.size() <= static_cast<std::size_t>(kMaxStoredCell))
    AppendFramed(p.data, rd_.id(), b);
  p.waitArray = false;
  if (!p.waitString) return StorePending(scb);
  return 0;
}

std::int32_t Intake::String(CSCB& scb) {
  Pending& p = pending_;
  const RecBody b = rd_.body();
  p.waitArray = false;
  p.waitString = false;
  std::uint16_t count = 0;
  b.U16(0, count);
  const std::u16string text = RecordText(b, 2, count, biff8_);
  if (IsVariable(text)) {
    const std::uint16_t xf = Rd16(p.data.data() + 4);
    if (scb.varName.AppendAddress(p.col, p.row, static_cast<std::int16_t>(xf), text) == nullptr) return kNotTakenIn;
    if (p.asValue) {
      std::uint8_t blank[6];
      std::memcpy(blank, p.data.data(), 6);
      p = Pending{};
      return PutCell(scb, kRecBlank, blank, 6, 6, Rd16(blank), Rd16(blank + 2), Rd16(blank + 2));
    }
    std::memset(p.data.data() + 6, 0, 8);  // the cached answer becomes the number 0
    return StorePending(scb);
  }
  if (p.asValue) {
    // A shared formula without its tokens keeps its answer as a text cell.
    std::vector<std::uint8_t> label(p.data.begin(), p.data.begin() + 6);
    label.insert(label.end(), b.data(), b.data() + b.size());
    p = Pending{};
    if (label.size() > static_cast<std::size_t>(kMaxRecordBody)) return 0;
    return PutCell(scb, kRecLabel, label.data(), static_cast<int>(label.size()), static_cast<int>(label.size()),
                   Rd16(label.data()), Rd16(label.data() + 2), Rd16(label.data() + 2));
  }
  if (p.data.size() + kRecordHeader + b.size() <= static_cast<std::size_t>(kMaxStoredCell)) {
    p.stringAt = p.data.size();
    AppendFramed(p.data, kRecString, b);
    p.afterString = true;
    return 0;  // stored by the next record, which may continue the text
  }
  SetEmptyTextAnswer(p.data.data());  // too long to keep
  return StorePending(scb);
}

std::int32_t Intake::StorePending(CSCB& scb) {
  Pending& p = pending_;
  if (!p.active) return 0;
  std::vector<std::uint8_t> data = std::move(p.data);
  const int len = p.len;
  const bool asValue = p.asValue;
  const int row = p.row, col = p.col;
  p = Pending{};
  if (!asValue)
    return PutCell(scb, kRecFormula, data.data(), len, static_cast<int>(data.size()), row, col, col);
  // A shared formula whose tokens could not be had keeps its cached answer.
  const std::uint8_t* f = data.data();
  std::uint8_t cell[14];
  std::memcpy(cell, f, 6);
  if (Rd16(f + 12) != 0xFFFF) {
    std::memcpy(cell + 6, f + 6, 8);
    return PutCell(scb, kRecNumber, cell, 14, 14, row, col, col);
  }
  if (f[6] == 1 || f[6] == 2) {
    cell[6] = f[8];
    cell[7] = f[6] == 2 ? 1 : 0;
    return PutCell(scb, kRecBoolErr, cell, 8, 8, row, col, col);
  }
  return PutCell(scb, kRecBlank, cell, 6, 6, row, col, col);
}

}  // namespace

std::int32_t TempToNewFile(CFCB* pfcb, TBookFcb* pBook) {
  if (pfcb == nullptr || pBook == nullptr || !pfcb->pBookFcb) return kNotTakenIn;
  try {
    Intake intake(*pfcb, *pBook);
    return intake.Run();
  } catch (const std::bad_alloc&) {
    return kNotTakenIn;
  }
}

}  // namespace QorvexR
