// Building the book-wide records at close and placing every record.
//
// BOUNDSHEET body:
//   OFFSET SIZE DESCRIPTION
//   0      4    stream position of the sheet's BOF (patched once known)
//   4      2    option word (visibility, sheet type)
//   6      1    name length in characters
//   7      n    BIFF5: name in code page 932;
//               BIFF8: option byte (bit 0: 16-bit characters), then characters
//
// EXTERNSHEET body (BIFF8): entry count (2), then 6-byte XTI entries; at most
// 1368 entries in the first record, further groups in CONTINUE records.
#include "engine/book_close.h"

#include <vector>

#include "biff/record_ids.h"
#include "biff/sheet_stream.h"
#include "biff/sst.h"
#include "engine/fcb.h"
#include "model/cell_records.h"
#include "platform/codepage.h"

namespace QorvexR {
namespace {

// Turns the finished model into stream layout in two passes over the sheets. The first completes
// each sheet's records, stores its byte size and appends its BOUNDSHEET with a zero position; the
// book-wide lists are then totalled, which fixes where the first sheet starts. The second pass
// walks the same sheets in order, patching positions into BOUNDSHEET and INDEX bodies without
// changing any length, and TmpToBook then writes the result. The order matters: a record added or
// resized after its list was totalled would shift all the positions behind it.
constexpr std::size_t kXtiPerRecord = 1368;

// Leaves the position field zero and keeps the list node in pBoundSheetPos, through which
// WriteBookStream fills it in once the globals size is known. Returns -40 when the append fails.
int AppendBoundSheet(CFCB& fcb, CSCB& scb) {
  std::vector<std::uint8_t> b(6, 0);
  Wr16(b.data() + 4, scb.sheetState);
  if (fcb.IsBiff8()) {
    const std::u16string& name = scb.sheetName;
    // The length field is a single byte, so longer names are cut to 255 characters.
    const std::size_t n = name.size() < 255 ? name.size() : 255;
    bool wide = false;
    // One character above 0xFF switches the whole name to 16-bit storage: a three-character name
    // then gives a body of 14 bytes instead of 11.
    for (std::size_t i = 0; i < n; ++i) wide = wide || name[i] > 0xFF;
    b.push_back(static_cast<std::uint8_t>(n));
    b.push_back(wide ? 1 : 0);
    for (std::size_t i = 0; i < n; ++i) {
      b.push_back(static_cast<std::uint8_t>(name[i]));
      if (wide) b.push_back(static_cast<std::uint8_t>(name[i] >> 8));
    }
  } else {
    std::string name = platform::Utf16ToAnsi(scb.sheetName);
    if (name.size() > 255) name.resize(255);
    b.push_back(static_cast<std::uint8_t>(name.size()));
    b.insert(b.end(), name.begin(), name.end());
  }
  if (fcb.BoundSheetList.apd(kRecBoundSheet, static_cast<int>(b.size()), b.data()) != 0) return -40;
  scb.pBoundSheetPos = fcb.BoundSheetList.curp();
  return 0;
}

// A carried substream moves from its place in the template to pos: the
// stream positions its INDEX record holds (the DEFCOLWIDTH position and one
// per DBCELL) move with it. DBCELL offsets are relative and stay.
void MoveCarriedIndex(CSCB& scb, bool biff8, std::int32_t pos) {
  // Unsigned wraparound lets the sheet move towards the start too: from 5000 to 3000 the delta is
  // 2^32 - 2000, and adding it lowers each position by 2000.
  const std::uint32_t delta = static_cast<std::uint32_t>(pos) - static_cast<std::uint32_t>(scb.substreamOrigin);
  int depth = 0;
  for (ListNode* n = scb.substream.headp(); n != nullptr; n = n->nextp) {
    const std::uint16_t id = n->id();
    if (id == kRecBof) ++depth;
    if (id == kRecEof) --depth;
    // Depth 1 is the sheet's own substream. Substreams nested in it, each with its own BOF and
    // EOF, are passed over.
    if (id != kRecIndex || depth != 1) continue;
    // Size of the fixed part of INDEX. Its last four bytes are the DEFCOLWIDTH position, and the
    // DBCELL positions follow it.
    const std::size_t first = biff8 ? 16 : 12;
    const std::size_t len = n->len();
    if (len < first) return;
    std::uint8_t* body = n->body();
    // Zero means no position is recorded, so it stays zero instead of turning into a false offset.
    if (Rd32(body + first - 4) != 0) Wr32(body + first - 4, Rd32(body + first - 4) + delta);
    for (std::size_t at = first; at + 4 <= len; at += 4) Wr32(body + at, Rd32(body + at) + delta);
    return;
  }
}

int BuildExternSheet(CFCB& fcb) {
  std::vector<std::uint8_t> entries;
  fcb.XtiList.ForEachImage([&entries](std::span<const std::uint8_t> img) {
    // An image starts with the 4-byte record header, so the 6-byte XTI entry lies at bytes 4 to 9.
    // Shorter images are skipped.
    if (img.size() >= 10) entries.insert(entries.end(), img.data() + 4, img.data() + 10);
  });
  const std::size_t total = entries.size() / 6;
  if (total == 0) return 0;
  std::vector<std::uint8_t> body;
  // With 1400 entries, EXTERNSHEET takes 1368 (2 + 8208 = 8210 body bytes) and one CONTINUE takes
  // the other 32 (192 bytes).
  for (std::size_t first = 0; first < total; first += kXtiPerRecord) {
    const std::size_t n = total - first < kXtiPerRecord ? total - first : kXtiPerRecord;
    body.clear();
    // The count covers the entries of all the records together, so it is written once, low byte
    // first, and CONTINUE bodies hold entries alone.
    if (first == 0) {
      body.push_back(static_cast<std::uint8_t>(total));
      body.push_back(static_cast<std::uint8_t>(total >> 8));
    }
    body.insert(body.end(), entries.begin() + static_cast<long>(first * 6),
                entries.begin() + static_cast<long>((first + n) * 6));
    if (fcb.ExternSheetList.apd(first == 0 ? kRecExternSheet : kRecContinue,
                                static_cast<int>(body.size()), body.data()) != 0)
      return -40;
  }
  return 0;
}

}  // namespace

int WriteBookStream(CFCB& fcb) {
  const bool biff8 = fcb.IsBiff8();
  TBookFcb& book = *fcb.pBookFcb;
  StrBlock* sst = book.pStrBlock.get();
  // The string table has to be closed before its size is taken and EXTSST is planned further down.
  if (biff8 && sst != nullptr && sst->Close() != 0) return -40;

  // Sheets: row index, head and tail, BOUNDSHEET.
  for (std::int32_t no = 0; no < fcb.nSheetMax; ++no) {
    CSCB* scb = fcb.scbCtrl.GetSCB(no);
    if (scb == nullptr) return -40;
    // A carried sheet is already a complete substream, so no index or tail is built for it and its
    // size is that of the substream.
    if (scb->IsCarried()) {
      scb->otherSize = scb->substream.totalSize();
      if (AppendBoundSheet(fcb, *scb) != 0) return -40;
      continue;
    }
    if ((biff8 ? SetIndex97(scb) : SetIndex95(scb)) != 0) return -40;
    AppendSheetTail(&fcb, scb, no == fcb.nActiveSheet);  // a lost tail record fails the write
    const std::int32_t drawing = GetChartLstSiz(scb, &scb->drawList);
    // The row and DBCELL lists are left out here; the position loop adds them when it steps to the
    // next sheet.
    scb->otherSize = scb->headList.totalSize() + scb->keepList.totalSize() +
                     scb->cellList.totalSize() + scb->tailList.totalSize() + drawing;
    if (AppendBoundSheet(fcb, *scb) != 0) return -40;
  }

  // Every BOUNDSHEET must be in its list by now, since the name lengths decide how large the
  // globals are.
  std::int32_t globals = fcb.GlobalList.totalSize() + fcb.FontList.totalSize() +
                         fcb.BoundSheetList.totalSize() + fcb.FormatList.totalSize() +
                         fcb.XfList.totalSize() + fcb.StyleList.totalSize() +
                         fcb.EofList.totalSize() + fcb.PaletteList.totalSize() +
                         fcb.NameList.totalSize();
  if (biff8) {
    globals += fcb.DrawingGroupList.totalSize();
    fcb.UseSelfsList.apd(kRecUseSelfs, 1);
    globals += fcb.UseSelfsList.totalSize();
    static constexpr std::uint8_t kCountry[4] = {0x01, 0x00, 0x00, 0x00};
    fcb.CountryList.apd(kRecCountry, 4, kCountry);
    static constexpr std::uint8_t k2000[8] = {0xC1, 0x01, 0x00, 0x00, 0x60, 0x69, 0x01, 0x00};
    static constexpr std::uint8_t k2002[8] = {0xC1, 0x01, 0x00, 0x00, 0x54, 0x8D, 0x01, 0x00};
    static constexpr std::uint8_t k2003[8] = {0xC1, 0x01, 0x00, 0x00, 0x22, 0xBE, 0x01, 0x00};
    const std::uint8_t* recalc = nullptr;
    // A RECALCID held by the book wins over the one chosen by version year. With neither, no
    // record is written.
    if (book.pRecalcId) {
      recalc = book.pRecalcId->data();
    } else if (book.nVerYear == 2000) {
      recalc = k2000;
    } else if (book.nVerYear == 2002) {
      recalc = k2002;
    } else if (book.nVerYear == 2003) {
      recalc = k2003;
    }
    if (recalc != nullptr) fcb.CountryList.apd(kRecRecalcId, 8, recalc);
    globals += fcb.CountryList.totalSize();
    globals += fcb.SupBookList.totalSize();
    if (BuildExternSheet(fcb) != 0) return -40;
    globals += fcb.ExternSheetList.totalSize();
    // FF_Create gets this total as the base for the string table, so all globals counted up to
    // here must precede the table in the stream. EXTSST itself is counted afterwards.
    const std::uint32_t sstBase = static_cast<std::uint32_t>(globals);
    if (sst != nullptr) {
      globals += static_cast<std::int32_t>(sst->RecordsSize());
      const StrBlock::ExtSstPlan plan = sst->PlanExtSst();
      std::vector<std::uint8_t> ext(static_cast<std::size_t>(plan.bodySize), 0);
      if (sst->FF_Create(ext, plan.bucket, sstBase) < 0) return -40;
      if (fcb.ExtSstList.apd(kRecExtSst, plan.bodySize, ext.data()) != 0) return -40;
      globals += fcb.ExtSstList.totalSize();
    }
  }

  // Stream positions: each sheet's BOF, and its INDEX entries.
  std::int32_t pos = globals;
  for (std::int32_t no = 0; no < fcb.nSheetMax; ++no) {
    CSCB* scb = fcb.scbCtrl.Get(no);
    // With globals of 5000 bytes and a first sheet of 1200, the first two sheets get positions
    // 5000 and 6200.
    Wr32(scb->pBoundSheetPos->body(), static_cast<std::uint32_t>(pos));
    if (scb->IsCarried()) MoveCarriedIndex(*scb, biff8, pos);
    if (scb->pIndexRec != nullptr) {
      // Row block entries are still relative to the end of the head and keep lists. For a sheet at
      // 6200 with 400 bytes in those lists, an entry of 150 becomes 6750. The addition is done in
      // place, so it must run only once per entry.
      const std::uint32_t base =
          static_cast<std::uint32_t>(pos + scb->headList.totalSize() + scb->keepList.totalSize());
      const int first = biff8 ? 16 : 12;
      std::uint8_t* body = scb->pIndexRec->body();
      for (std::int32_t k = 0; k < scb->rowBlockCount; ++k) {
        std::uint8_t* e = body + first + 4 * k;
        Wr32(e, Rd32(e) + base);
      }
    }
    pos += scb->otherSize + scb->rowOutList.totalSize() + scb->dbCellList.totalSize();
  }
  return TmpToBook(&fcb);
}

}  // namespace QorvexR
