#include "read/format_read.h"

#include <span>

#include "biff/biff_string.h"
#include "biff/record_ids.h"
#include "engine/fcb.h"
#include "format/number_format.h"
#include "format/xf_registry.h"
#include "model/sheet_control.h"
#include "platform/codepage.h"
#include "read/record_reader.h"
#include "read/sheet_scan.h"
#include "render/format_render.h"

namespace QorvexR {
namespace {

// The records the format queries read from a stored book's globals (FONT,
// FORMAT, XF and STYLE, in file order up to the globals' EOF), copied once
// at the first query: the queries are asked cell by cell, and walking the
// globals from the file each time would read them anew per cell.
//
//   recs    id, offset in bytes and length of each record
//   xfs     the XF records before the first STYLE (the ones an XF number names)
//   fonts   the FONT records before the first FORMAT (the ones a font number names)
class FormatRecords final : public TBookReadState {
 public:
  struct Rec {
    std::uint16_t id;
    std::uint16_t len;
    std::uint32_t at;
  };
  std::vector<Rec> recs;
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint32_t> xfs, fonts;

  RecBody Body(std::uint32_t i) const { return RecBody(bytes.data() + recs[i].at, recs[i].len); }
};

bool IsFormatRecord(std::uint16_t id) { return id == kRecFont || id == kRecFormat || id == kRecXf || id == kRecStyle; }

// The copied records of a stored book, made at the first call; null when
// the book is not read from a file or the copy cannot be had (the queries
// then walk the file).
const FormatRecords* FormatRecordsOf(CFCB& fcb) {
  TBookFcb* book = fcb.pBookFcb.get();
  if (!fcb.fReadMode || book == nullptr || !book->pStream) return nullptr;
  if (book->pFormatRead) return static_cast<const FormatRecords*>(book->pFormatRead.get());
  try {
    auto f = std::make_unique<FormatRecords>();
    bool style = false, format = false;
    RecordReader rd(*book);
    for (int r = rd.ReadAt(0); r == RecordReader::kRead && rd.id() != kRecEof; r = rd.Next()) {
      const std::uint16_t id = rd.id();
      if (!IsFormatRecord(id)) continue;
      const auto i = static_cast<std::uint32_t>(f->recs.size());
      if (id == kRecXf && !style) f->xfs.push_back(i);
      if (id == kRecFont && !format) f->fonts.push_back(i);
      style = style || id == kRecStyle;
      format = format || id == kRecFormat;
      f->recs.push_back({id, rd.len(), static_cast<std::uint32_t>(f->bytes.size())});
      const RecBody b = rd.body();
      f->bytes.insert(f->bytes.end(), b.data(), b.data() + b.size());
    }
    book->pFormatRead = std::move(f);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return static_cast<const FormatRecords*>(book->pFormatRead.get());
}

// Calls visit(id, body) for each record of the book's globals in order, up
// to their EOF, until visit returns false. A book opened for reading gives
// its stored records (the format records only: every visitor passes over
// the others); a book being written the records its close will write in the
// same order (FONT, FORMAT, XF, STYLE).
template <class Visit>
void ForEachGlobalRecord(CFCB& fcb, Visit visit) {
  TBookFcb* book = fcb.pBookFcb.get();
  if (fcb.fReadMode) {
    if (book == nullptr || !book->pStream) return;
    if (const FormatRecords* f = FormatRecordsOf(fcb)) {
      for (std::uint32_t i = 0; i < f->recs.size(); ++i)
        if (!visit(f->recs[i].id, f->Body(i))) return;
      return;
    }
    RecordReader rd(*book);
    for (int r = rd.ReadAt(0); r == RecordReader::kRead && rd.id() != kRecEof; r = rd.Next())
      if (IsFormatRecord(rd.id()) && !visit(rd.id(), rd.body())) return;
    return;
  }
  for (const List* list : {&fcb.FontList, &fcb.FormatList, &fcb.XfList, &fcb.StyleList})
    for (const ListNode* n = list->headp(); n; n = n->nextp)
      if (!visit(n->id(), RecBody(n->body(), n->len()))) return;
}

// A FORMAT or FONT text: BIFF8 length then option byte and characters;
// BIFF5 length then code page 932 bytes. lengthWidth is 1 or 2.
std::u16string TextAt(const RecBody& b, std::size_t at, int lengthWidth, bool biff8) {
  std::uint16_t count = 0;
  if (lengthWidth == 2) {
    if (!b.U16(at, count)) return {};
  } else {
    std::uint8_t c8 = 0;
    if (!b.U8(at, c8)) return {};
    count = c8;
  }
  CBiffString s;
  s.GetUniString(b.From(at + static_cast<std::size_t>(lengthWidth)), count, biff8);
  return std::u16string(s.Unicode());
}

}  // namespace

int XP_GetAttrCnt(std::uint32_t dwID, std::int32_t* xfCnt, std::int32_t* FmtCnt, std::int32_t* FontCnt) {
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr) return -3;
  std::int32_t xf = 0, fmt = 0, font = 0;
  ForEachGlobalRecord(*fcb, [&](std::uint16_t id, const RecBody&) {
    xf += id == kRecXf;
    fmt += id == kRecFormat;
    font += id == kRecFont;
    return true;
  });
  if (xfCnt) *xfCnt = xf;
  if (FmtCnt) *FmtCnt = fmt;
  if (FontCnt) *FontCnt = font;
  return 0;
}

std::int32_t XP_GetAttr(std::uint32_t dwID, std::int32_t xfno, CELLATTR_t* pCell) {
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr) return -3;
  if (xfno < 0 || pCell == nullptr) return -1;
  const bool biff8 = fcb->IsBiff8();
  if (const FormatRecords* f = FormatRecordsOf(*fcb)) {
    if (static_cast<std::size_t>(xfno) >= f->xfs.size()) return -1;
    const RecBody b = f->Body(f->xfs[static_cast<std::size_t>(xfno)]);
    SetXfToAttr(static_cast<int>(b.size()), b.data(), pCell, biff8 ? 1 : 0);
    return 0;
  }
  std::int32_t n = 0;
  std::int32_t rc = -1;
  ForEachGlobalRecord(*fcb, [&](std::uint16_t id, const RecBody& b) {
    if (id == kRecStyle) return false;
    if (id != kRecXf) return true;
    if (n++ != xfno) return true;
    SetXfToAttr(static_cast<int>(b.size()), b.data(), pCell, biff8 ? 1 : 0);
    rc = 0;
    return false;
  });
  return rc;
}

std::int32_t XP_GetFmt(std::uint32_t dwID, std::int32_t Fmtno, std::u16string& text) {
  text.clear();
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr) return -3;
  if (std::string builtIn; FindBuiltInFormat(Fmtno, builtIn)) {
    text = platform::AnsiToUtf16(builtIn);
    return 0;
  }
  const bool biff8 = fcb->IsBiff8();
  std::int32_t rc = -1;
  ForEachGlobalRecord(*fcb, [&](std::uint16_t id, const RecBody& b) {
    if (id == kRecXf) return false;
    std::uint16_t index = 0;
    if (id != kRecFormat || !b.U16(0, index) || index != Fmtno) return true;
    text = TextAt(b, 2, biff8 ? 2 : 1, biff8);
    rc = 0;
    return false;
  });
  // The Japanese locale's built-in formats that books use without a FORMAT
  // record of their own (index 0, General, stays empty as the table has it).
  if (std::string builtIn; rc != 0 && Fmtno != 0 && JapaneseBuiltInFormat(Fmtno, builtIn)) {
    text = platform::Utf8ToUtf16(builtIn);
    rc = 0;
  }
  return rc;
}

namespace {
// The fields of a FONT body; false for one too short to hold them (font
// is then left as it was).
bool DecodeFont(const RecBody& b, bool biff8, BookFont& font) {
  std::uint16_t height = 0, options = 0, color = 0, weight = 0, escapement = 0;
  std::uint8_t underline = 0;
  if (!b.U16(0, height) || !b.U16(2, options) || !b.U16(4, color) || !b.U16(6, weight) || !b.U16(8, escapement) ||
      !b.U8(10, underline))
    return false;
  font.point = height / 20.0;
  font.color = color == 0x7FFF ? 0 : static_cast<std::int16_t>(color);
  font.underline = underline;
  font.style = (weight != 400 ? kFontBold : 0) | ((options & 0x0002) ? kFontItalic : 0) |
               ((options & 0x0008) ? kFontStrike : 0) | ((escapement & 1) ? kFontSuper : 0) |
               ((escapement & 2) ? kFontSub : 0);
  font.name = TextAt(b, 14, 1, biff8);
  return true;
}
}  // namespace

std::int32_t XP_GetFont(std::uint32_t dwID, std::int32_t FontNo, BookFont& font) {
  font = BookFont{};
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr) return -3;
  if (FontNo < 0 || FontNo == 4) return -1;
  const bool biff8 = fcb->IsBiff8();
  // Font numbers skip 4: the fifth FONT record is font 5.
  const std::int32_t record = FontNo > 4 ? FontNo - 1 : FontNo;
  if (const FormatRecords* f = FormatRecordsOf(*fcb)) {
    if (static_cast<std::size_t>(record) >= f->fonts.size()) return -1;
    return DecodeFont(f->Body(f->fonts[static_cast<std::size_t>(record)]), biff8, font) ? 0 : -1;
  }
  std::int32_t n = 0;
  std::int32_t rc = -1;
  ForEachGlobalRecord(*fcb, [&](std::uint16_t id, const RecBody& b) {
    if (id == kRecFormat) return false;
    if (id != kRecFont) return true;
    if (n++ != record) return true;
    if (DecodeFont(b, biff8, font)) rc = 0;
    return false;  // a font too short to hold its fields is no font
  });
  return rc;
}

std::int32_t XP_GetfMCells(std::uint32_t dwID, std::int32_t SheetNo, std::vector<MergedRange>& ranges) {
  ranges.clear();
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr) return -3;
  auto add = [&](const RecBody& b, std::size_t from, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
      std::uint16_t r1 = 0, r2 = 0, c1 = 0, c2 = 0;
      const std::size_t at = from + 8 * i;
      if (!b.U16(at, r1) || !b.U16(at + 2, r2) || !b.U16(at + 4, c1) || !b.U16(at + 6, c2)) return;
      ranges.push_back({c1, r1, c2, r2});
    }
  };
  if (!fcb->fReadMode) {
    const CSCB* scb = fcb->scbCtrl.Get(SheetNo);
    if (scb == nullptr || !fcb->IsBiff8()) return 0;  // a BIFF5 book is written without them
    for (const ListNode* n = scb->mergeList.headp(); n; n = n->nextp) add(RecBody(n->body(), n->len()), 0, 1);
    return 0;
  }
  if (fcb->pBookFcb == nullptr) return 0;
  ScanSheetRecords(*fcb->pBookFcb, SheetNo, [&](const RecordReader& rd) {
    std::uint16_t count = 0;
    if (rd.id() == kRecMergedCells && rd.body().U16(0, count)) add(rd.body(), 2, count);
    return true;
  });
  return 0;
}

}  // namespace QorvexR
