// Worksheet substreams: row blocks, DBCELL, INDEX, DIMENSIONS, head and tail
// records, and the write order of the workbook stream.
//
// ROW body (16 bytes):
//   OFFSET SIZE DESCRIPTION
//   0      2    row
//   2      2    first column
//   4      2    last column + 1
//   6      2    height in twips
//   8      4    0
//   12     2    option word
//   14     2    XF index
//
// DBCELL body (4 + 2n): offset back to the block's first ROW record (32),
// then one 16-bit offset per ROW record of the block.
//
// INDEX body: BIFF8: 0 (32), rwMic (32), rwMac (32), 0 (32), one 32-bit
// position per block. BIFF5: 0 (32), rwMic (16), rwMac (16), 0 (32), positions.
//
// DIMENSIONS body: BIFF8 (14): rwMic (32), rwMac (32), first column (16),
// last column + 1 (16), 0 (16). BIFF5 (10): rwMic, rwMac, columns, 0 (16 each).
#include "biff/sheet_stream.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "biff/record_ids.h"
#include "biff/sst.h"
#include "engine/fcb.h"
#include "model/cell_records.h"
#include "model/sheet_control.h"
#include "page/page_layout.h"

namespace QorvexR {
namespace {

constexpr int kRowRecordBytes = 20;
constexpr int kRowsPerBlock = 32;

class Body {
 public:
  Body& u16(std::uint32_t v) {
    b_.push_back(std::uint8_t(v));
    b_.push_back(std::uint8_t(v >> 8));
    return *this;
  }
  Body& u32(std::uint32_t v) { return u16(v & 0xFFFF).u16(v >> 16); }
  Body& f64(double d) {
    std::uint8_t raw[8];
    std::memcpy(raw, &d, 8);
    b_.insert(b_.end(), raw, raw + 8);
    return *this;
  }
  Body& bytes(const void* p, std::size_t n) {
    auto* c = static_cast<const std::uint8_t*>(p);
    b_.insert(b_.end(), c, c + n);
    return *this;
  }
  int len() const { return static_cast<int>(b_.size()); }
  const std::uint8_t* data() const { return b_.data(); }
  std::uint8_t* data() { return b_.data(); }

 private:
  std::vector<std::uint8_t> b_;
};

int Add(List& list, std::uint16_t id, const Body& b) { return list.apd(id, b.len(), b.data()); }

constexpr std::uint8_t kSheetBof8[16] = {0x00, 0x06, 0x10, 0x00, 0xEC, 0x15, 0xCD, 0x07,
                                         0xC1, 0xC0, 0x00, 0x00, 0x06, 0x03, 0x00, 0x00};
constexpr std::uint8_t kSheetBof5[8] = {0x00, 0x05, 0x10, 0x00, 0x31, 0x0C, 0xCA, 0x07};

struct RowOut {
  int row;
  std::uint8_t body[16];
  std::uint32_t cellBytes;  // bytes of the row's cell images
};

int SetIndex(CSCB* scb, bool biff8) {
  const std::uint16_t H = scb->defRowHeight[1];
  const std::uint16_t newOptions = H > 270 ? 0x0140 : 0x0100;
  const std::uint16_t newXf = biff8 ? 15 : 0;

  // 1. One ROW record per row that holds cells or has a stored body, in
  // row order: the rows with cells merged with the stored ROW records.
  ListEs& stored = scb->rowList;
  // At most the rows from the first to the last with cells, and the stored
  // ones: the row records get their room at once (room not used is never
  // touched).
  const int firstRow = scb->cellList.NextRow(0);
  const CMXTbl* matrix = scb->cellList.matrix();
  const std::size_t rowBound = static_cast<std::size_t>(stored.count()) +
                               (firstRow >= 0 && matrix ? static_cast<std::size_t>(matrix->LastRow() - firstRow + 1) : 0);

  // 2-4. Blocks of 32 rows, their DBCELL records and the INDEX entries, each
  // block made as soon as its rows are known.
  scb->rowOutList.Release();
  scb->dbCellList.Release();
  if (!scb->rowOutList.Reserve(rowBound * kRowRecordBytes)) return -1;
  std::vector<std::uint32_t> index;
  index.reserve((rowBound + kRowsPerBlock - 1) / kRowsPerBlock);
  std::uint32_t pos = 0;  // from the sheet's first ROW record
  RowOut block[kRowsPerBlock];
  std::size_t n = 0;
  auto emitBlock = [&]() -> bool {
    std::uint32_t cellBytes = 0;
    for (std::size_t i = 0; i < n; ++i) {
      if (!scb->rowOutList.apd(kRecRow, 16, block[i].body)) return false;
      cellBytes += block[i].cellBytes;
    }
    Body db;
    db.u32(static_cast<std::uint32_t>(kRowRecordBytes * n) + cellBytes);
    db.u16(static_cast<std::uint32_t>(kRowRecordBytes * (n - 1)));
    std::uint32_t sinceHolder = 0;  // bytes from the first image of the last row with cells
    bool holder = block[0].cellBytes > 0;
    sinceHolder = block[0].cellBytes;
    for (std::size_t i = 1; i < n; ++i) {
      const RowOut& r = block[i];
      std::uint32_t entry = 0;
      if (r.cellBytes > 0 && holder) entry = sinceHolder;
      db.u16(entry > 0xFFFF ? 0 : entry);
      if (r.cellBytes > 0) {
        holder = true;
        sinceHolder = r.cellBytes;
      } else if (holder) {
        sinceHolder += r.cellBytes;
      }
    }
    pos += static_cast<std::uint32_t>(kRowRecordBytes * n) + cellBytes;
    index.push_back(pos);
    Add(scb->dbCellList, kRecDbCell, db);
    pos += static_cast<std::uint32_t>(4 + db.len());
    n = 0;
    return true;
  };

  std::uint32_t si = 0;
  int y = firstRow;
  bool anyCells = y >= 0;
  int firstCellRow = y;
  int minCol = 256, maxColPlus1 = 0;
  std::size_t rowsOut = 0;
  int lastRow = -1;
  while (y >= 0 || si < static_cast<std::uint32_t>(stored.count())) {
    const ListEsRec* rec = stored.at(si);
    const int storedRow = rec ? static_cast<int>(rec->dwKey) : -1;
    RowOut r{};
    ListEx::RowSummary sum;
    bool cells = false;
    if (y >= 0 && (storedRow < 0 || y <= storedRow)) {
      r.row = y;
      cells = scb->cellList.RowInfo(y, sum);
      y = scb->cellList.NextRow(y + 1);
    } else {
      r.row = storedRow;
    }
    const bool hasStored = storedRow == r.row && rec != nullptr;
    if (hasStored) {
      const std::size_t len = rec->size - 4 < 16 ? rec->size - 4 : 16;
      std::memcpy(r.body, rec->body(), len);
      ++si;
    }
    if (cells) {
      r.cellBytes = sum.bytes;
      if (sum.firstCol < minCol) minCol = sum.firstCol;
      if (sum.lastColPlus1 > maxColPlus1) maxColPlus1 = sum.lastColPlus1;
      if (hasStored) {
        const std::uint16_t f = Rd16(r.body + 2), l = Rd16(r.body + 4);
        Wr16(r.body + 2, f > sum.firstCol ? f : sum.firstCol);
        Wr16(r.body + 4, l > sum.lastColPlus1 ? l : sum.lastColPlus1);
      } else {
        Wr16(r.body + 0, static_cast<std::uint32_t>(r.row));
        Wr16(r.body + 2, static_cast<std::uint32_t>(sum.firstCol));
        Wr16(r.body + 4, static_cast<std::uint32_t>(sum.lastColPlus1));
        Wr16(r.body + 6, H);
        Wr16(r.body + 12, newOptions);
        Wr16(r.body + 14, newXf);
      }
    }
    lastRow = r.row;
    ++rowsOut;
    block[n++] = r;
    if (n == kRowsPerBlock && !emitBlock()) return -1;
  }
  if (n > 0 && !emitBlock()) return -1;
  // The book is discarded after the close: the stored ROW records, now in
  // the row records, give their memory back.
  stored.Release();

  // 5-7. Used range and counts.
  std::uint32_t rwMic = 0, rwMac = 0;
  if (anyCells) {
    rwMic = static_cast<std::uint32_t>(firstCellRow);
    rwMac = static_cast<std::uint32_t>(lastRow + 1);
    scb->firstCol = static_cast<std::uint16_t>(minCol);
    scb->lastColPlus1 = static_cast<std::uint16_t>(maxColPlus1);
  } else {
    rwMac = static_cast<std::uint32_t>(rowsOut);
    scb->firstCol = 0;
    scb->lastColPlus1 = rowsOut == 0 ? 0 : 1;
  }
  scb->rowCount = static_cast<std::int32_t>(rowsOut);
  scb->rowBlockCount = (scb->rowCount + kRowsPerBlock - 1) / kRowsPerBlock;

  Body indexBody;
  if (biff8) {
    indexBody.u32(0).u32(rwMic).u32(rwMac).u32(0);
  } else {
    indexBody.u32(0).u16(rwMic).u16(rwMac).u32(0);
  }
  for (std::uint32_t e : index) indexBody.u32(e);

  // 8. The head block.
  List& h = scb->headList;
  h.Release();
  if (biff8) {
    h.apd(kRecBof, 16, kSheetBof8);
  } else {
    h.apd(kRecBof, 8, kSheetBof5);
  }
  // The INDEX entries are patched through pIndexRec at close: it must be
  // the INDEX record itself, never the record before one that was lost.
  if (Add(h, kRecIndex, indexBody) != 0 || h.Lost() || scb->dbCellList.Lost()) {
    scb->pIndexRec = nullptr;
    return -1;
  }
  scb->pIndexRec = h.curp();
  h.apd(kRecCalcMode, 1);
  h.apd(kRecCalcCount, 100);
  h.apd(kRecRefMode, 1);
  h.apd(kRecIteration, 0);
  Body delta;
  delta.f64(0.001);
  Add(h, kRecDelta, delta);
  h.apd(kRecSaveRecalc, 1);
  h.apd(kRecPrintHeaders, scb->printHeaders);
  h.apd(kRecPrintGridlines, scb->printGridlines);
  h.apd(kRecGridSet, 1);
  const std::uint8_t guts[8] = {};
  h.apd(kRecGuts, 8, guts);
  Body drh;
  drh.u16(scb->defRowHeight[0]).u16(scb->defRowHeight[1]);
  Add(h, kRecDefaultRowHeight, drh);
  if (!biff8) {
    Body country;
    country.u16(81).u16(81);
    Add(h, kRecCountry, country);
  }
  if (scb->fitToPage == 1) scb->wsBool = static_cast<std::uint16_t>(scb->wsBool | 0x0100);
  h.apd(kRecWsBool, scb->wsBool);
  if (!scb->rowBreaks.empty()) {
    Body b;
    const auto& items = scb->rowBreaks.items();
    const std::size_t n = std::min(items.size(), kMaxRowBreaks);
    b.u16(static_cast<std::uint32_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
      b.u16(items[i]);
      if (biff8) b.u16(0).u16(255);
    }
    Add(h, kRecHorizontalPageBreaks, b);
  }
  if (!scb->colBreaks.empty()) {
    Body b;
    const auto& items = scb->colBreaks.items();
    const std::size_t n = std::min(items.size(), kMaxColBreaks);
    b.u16(static_cast<std::uint32_t>(n));
    for (std::size_t i = 0; i < n; ++i) {
      b.u16(items[i]);
      if (biff8) b.u16(0).u16(65535);
    }
    Add(h, kRecVerticalPageBreaks, b);
  }
  h.apd(kRecHeader, scb->header.size(), scb->header.data());
  h.apd(kRecFooter, scb->footer.size(), scb->footer.data());
  h.apd(kRecHCenter, scb->hCenter);
  h.apd(kRecVCenter, scb->vCenter);
  auto margin = [&h, scb](std::uint16_t id, double inches, double defMm) {
    if (inches * 25.4 != defMm || (scb->marginRecords & (1u << (id - kRecLeftMargin))) != 0) {
      Body b;
      b.f64(inches);
      Add(h, id, b);
    }
  };
  margin(kRecLeftMargin, scb->marginLeft, 20.0);
  margin(kRecRightMargin, scb->marginRight, 20.0);
  margin(kRecTopMargin, scb->marginTop, 25.0);
  margin(kRecBottomMargin, scb->marginBottom, 25.0);
  // PLS, and CONTINUE records for what passes one record.
  for (std::int32_t at = 0; at < scb->pls.size(); at += kMaxRecordBody) {
    const std::int32_t n = std::min<std::int32_t>(kMaxRecordBody, scb->pls.size() - at);
    h.apd(at == 0 ? kRecPls : kRecContinue, n, scb->pls.data() + at);
  }
  {
    const auto setup = SetupRecordBody(*scb);
    h.apd(kRecSetup, static_cast<int>(setup.size()), setup.data());
  }
  h.apd(kRecDefColWidth, scb->defColWidth);
  scb->colInfoList.ForEachImage([&h](std::span<const std::uint8_t> img) {
    h.apd(Rd16(img.data()), static_cast<int>(Rd16(img.data() + 2)), img.data() + 4);
  });
  scb->sortList.ForEachImage([&h](std::span<const std::uint8_t> img) {
    h.apd(Rd16(img.data()), static_cast<int>(img.size() - 4), img.data() + 4);
  });
  Body dim;
  if (biff8) {
    dim.u32(rwMic).u32(rwMac).u16(scb->firstCol).u16(scb->lastColPlus1).u16(0);
  } else {
    dim.u16(rwMic).u16(rwMac).u16(scb->firstCol).u16(scb->lastColPlus1).u16(0);
  }
  Add(h, kRecDimensions, dim);
  return 0;
}

}  // namespace

int SetIndex97(CSCB* scb) { return SetIndex(scb, true); }
int SetIndex95(CSCB* scb) { return SetIndex(scb, false); }

int AppendSheetTail(CFCB* pfcb, CSCB* scb, bool active) {
  const bool biff8 = pfcb->IsBiff8();
  List& t = scb->tailList;
  // The records a template left in the list follow the window and merge
  // records, where readers look for them.
  List carried(std::move(t));
  t.Release();
  std::uint32_t options = scb->window2.options;
  options = scb->showGrid ? (options | 0x0002) : (options & ~0x0002u);
  options = active ? (options | 0x0600) : (options & 0x00FF);
  Body w2;
  w2.u16(options).u16(scb->window2.topRow).u16(scb->window2.leftCol);
  if (biff8) {
    w2.u16(64).u16(0).u16(scb->window2.pageBreakZoom).u16(scb->window2.normalZoom).u32(0);
  } else {
    w2.u32(0);
  }
  Add(t, kRecWindow2, w2);
  if (scb->pane[0] != 0 || scb->pane[1] != 0) {
    Body p;
    for (std::uint16_t v : scb->pane) p.u16(v);
    Add(t, kRecPane, p);
  }
  if (!scb->selection.empty()) {
    t.apd(kRecSelection, scb->selection.size(), scb->selection.data());
  } else {
    static constexpr std::uint8_t kSel[15] = {3, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    t.apd(kRecSelection, 15, kSel);
  }
  if (biff8) {
    // Merged ranges, at most 1024 to a record.
    std::vector<std::uint8_t> ranges;
    scb->mergeList.ForEachImage([&ranges](std::span<const std::uint8_t> img) {
      if (img.size() >= 12) ranges.insert(ranges.end(), img.data() + 4, img.data() + 12);
    });
    const std::size_t total = ranges.size() / 8;
    for (std::size_t first = 0; first < total; first += 1024) {
      const std::size_t n = total - first < 1024 ? total - first : 1024;
      Body m;
      m.u16(static_cast<std::uint32_t>(n)).bytes(ranges.data() + first * 8, n * 8);
      Add(t, kRecMergedCells, m);
    }
    static constexpr std::uint8_t kPhonetic[6] = {0x05, 0x00, 0x35, 0x00, 0x00, 0x00};
    t.apd(kRecPhoneticInfo, 6, kPhonetic);
  }
  // A template's label ranges, conditional formats and hyperlinks.
  for (ListNode* n = carried.headp(); n != nullptr; n = n->nextp)
    t.apd(n->id(), static_cast<int>(n->len()), n->body());
  carried.Release();
  scb->dvList.ForEachImage([&t](std::span<const std::uint8_t> img) {
    t.apd(Rd16(img.data()), static_cast<int>(img.size() - 4), img.data() + 4);
  });
  if (scb->codeName.size() >= 2 && Rd16(scb->codeName.data()) != 0) {
    int n = Rd16(scb->codeName.data()) + 3;
    if (n > scb->codeName.size()) n = scb->codeName.size();
    t.apd(kRecCodeName, n, scb->codeName.data());
  }
  if (static_cast<std::int16_t>(scb->gcw[0] | (scb->gcw[1] << 8)) > 0) t.apd(kRecGcw, 34, scb->gcw.data());
  if (scb->standardWidth != 0) t.apd(kRecStandardWidth, scb->standardWidth);
  if (scb->scl[0] != 0 || scb->scl[1] != 0) {
    Body s;
    s.u16(scb->scl[0]).u16(scb->scl[1]);
    Add(t, kRecScl, s);
  }
  t.apd(kRecEof);
  return 0;
}

std::int32_t GetChartLstSiz(CSCB* scb, List* list) {
  std::int32_t total = list->totalSize();
  int txo = 0;
  int skip = 0;
  list->ForEachImage([&](std::span<const std::uint8_t> img) {
    const std::uint16_t id = Rd16(img.data());
    if (skip > 0 && id == kRecContinue) {
      total -= static_cast<std::int32_t>(img.size());
      --skip;
      return;
    }
    skip = 0;
    if (id == kRecTxo) {
      if (scb->txoVarBits.GetBit(static_cast<std::uint32_t>(txo))) skip = 2;
      ++txo;
    }
  });
  return total;
}

int RecApd(List* list, int id, const void* pRec, int reclen, int reccnt) {
  auto* p = static_cast<const std::uint8_t*>(pRec);
  for (int i = 0; i < reccnt; ++i) {
    if (list->apd(static_cast<std::uint16_t>(id), reclen, p + static_cast<std::size_t>(i) * reclen) != 0)
      return -40;
  }
  return 0;
}

namespace {

bool WriteImage(TBookFcb& book, std::span<const std::uint8_t> img) {
  return book.WriteStrm(img.data(), static_cast<std::uint32_t>(img.size())) == img.size();
}

}  // namespace

int ListToBook(List* list, CFCB* pfcb) {
  if (list->Lost()) return -1;
  TBookFcb& book = *pfcb->pBookFcb;
  const bool biff8 = pfcb->IsBiff8();
  bool ok = true;
  for (ListNode* n = list->headp(); n != nullptr && ok; n = n->nextp) {
    const std::uint16_t id = n->id();
    if (id == kRecWindow1 && n->len() >= 14) {
      Wr16(n->body() + 10, pfcb->nActiveSheet);
      Wr16(n->body() + 12, pfcb->nActiveSheet);
    }
    ok = WriteImage(book, std::span<const std::uint8_t>(n->image(), n->size()));
    if (ok && id == kRecFnGroupCount && !biff8) {
      pfcb->NameList.ForEachImage([&](std::span<const std::uint8_t> img) { ok = ok && WriteImage(book, img); });
    }
  }
  return ok ? 0 : -1;
}

int SLstToBook(CFCB* pfcb, int SheetNo) {
  CSCB* scb = pfcb->scbCtrl.Get(SheetNo);
  if (scb == nullptr) return -1;
  TBookFcb& book = *pfcb->pBookFcb;
  const std::uint8_t* rows = scb->rowOutList.data();
  const std::size_t rowBytes = static_cast<std::size_t>(scb->rowOutList.totalSize());
  std::size_t rowOff = 0;
  ListNode* db = scb->dbCellList.headp();
  int y = scb->cellList.NextRow(0);
  for (int b = 0; b < scb->rowBlockCount; ++b) {
    // The block's ROW records in one write.
    int lastRow = -1;
    const std::size_t start = rowOff;
    for (int i = 0; i < kRowsPerBlock && rowOff + 4 <= rowBytes; ++i) {
      const std::size_t size = 4 + static_cast<std::size_t>(Rd16(rows + rowOff + 2));
      if (size < 6 || rowOff + size > rowBytes) return -1;
      lastRow = Rd16(rows + rowOff + 4);
      rowOff += size;
    }
    if (rowOff == start) return -1;
    if (!WriteImage(book, std::span<const std::uint8_t>(rows + start, rowOff - start))) return -1;
    // The block's cell images; rows that lie back to back in memory (rows
    // written in order) in one write.
    std::span<const std::uint8_t> run;
    while (y >= 0 && y <= lastRow) {
      const std::span<const std::uint8_t> images = scb->cellList.RowImages(y);
      if (!run.empty() && run.data() + run.size() == images.data()) {
        run = std::span<const std::uint8_t>(run.data(), run.size() + images.size());
      } else {
        if (!run.empty() && !WriteImage(book, run)) return -1;
        run = images;
      }
      y = scb->cellList.NextRow(y + 1);
    }
    if (!run.empty() && !WriteImage(book, run)) return -1;
    // The closing book is discarded after this pass: the memory of rows
    // already written goes back while the stream grows.
    scb->cellList.ReleaseWrittenRows(lastRow);
    if (db == nullptr) return -1;
    if (!WriteImage(book, std::span<const std::uint8_t>(db->image(), db->size()))) return -1;
    db = db->nextp;
  }
  // Drawings; a text box holding a template keyword loses its text.
  int txo = 0;
  int skip = 0;
  for (ListNode* n = scb->drawList.headp(); n != nullptr; n = n->nextp) {
    const std::uint16_t id = n->id();
    if (skip > 0 && id == kRecContinue) {
      --skip;
      continue;
    }
    skip = 0;
    if (id == kRecTxo) {
      if (scb->txoVarBits.GetBit(static_cast<std::uint32_t>(txo)) && n->len() >= 14) {
        Wr16(n->body() + 10, 0);
        Wr16(n->body() + 12, 0);
        skip = 2;
      }
      ++txo;
    }
    if (!WriteImage(book, std::span<const std::uint8_t>(n->image(), n->size()))) return -1;
  }
  return 0;
}

int TmpToBook(CFCB* pfcb) {
  const bool biff8 = pfcb->IsBiff8();
  auto list = [pfcb](List& l) { return ListToBook(&l, pfcb) == 0; };
  bool ok = list(pfcb->GlobalList) && list(pfcb->FontList) && list(pfcb->FormatList) &&
            list(pfcb->XfList) && list(pfcb->StyleList) && list(pfcb->PaletteList);
  if (ok && biff8) ok = list(pfcb->UseSelfsList);
  ok = ok && list(pfcb->BoundSheetList) && list(pfcb->CountryList);
  if (ok && biff8) {
    ok = list(pfcb->SupBookList) && list(pfcb->ExternSheetList) && list(pfcb->NameList) &&
         list(pfcb->DrawingGroupList);
    if (ok && pfcb->pBookFcb->pStrBlock) ok = WriteImage(*pfcb->pBookFcb, pfcb->pBookFcb->pStrBlock->Records());
    ok = ok && list(pfcb->ExtSstList);
  }
  ok = ok && !pfcb->XtiList.Lost() && !pfcb->UserXfList.Lost() && list(pfcb->EofList);
  for (std::int32_t no = 0; ok && no < pfcb->nSheetMax; ++no) {
    CSCB* scb = pfcb->scbCtrl.Get(no);
    if (scb != nullptr && scb->IsCarried()) {
      for (const ListNode* n = scb->substream.headp(); ok && n != nullptr; n = n->nextp)
        ok = WriteImage(*pfcb->pBookFcb, std::span<const std::uint8_t>(n->image(), n->size()));
      continue;
    }
    // Lists that reach the stream through others (merged ranges, validations,
    // drawings, the row index) must be whole too.
    ok = scb != nullptr && !scb->colInfoList.Lost() && !scb->mergeList.Lost() && !scb->dbCellList.Lost() &&
         !scb->drawList.Lost() && !scb->sortList.Lost() && !scb->dvList.Lost() && !scb->substream.Lost() &&
         list(scb->headList) && list(scb->keepList) && SLstToBook(pfcb, no) == 0 && list(scb->tailList);
  }
  return ok ? 0 : -5;
}

}  // namespace QorvexR
