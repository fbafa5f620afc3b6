// The drawing object reader (records and OfficeArt layout in shape_reader.h).
#include "drawing/shape_reader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "biff/record_ids.h"
#include "engine/fcb.h"
#include "format/layout_read.h"
#include "format/palette.h"
#include "platform/codepage.h"
#include "read/record_reader.h"
#include "read/sheet_scan.h"

namespace QorvexR {
namespace {

constexpr std::uint16_t kDgContainer = 0xF002;
constexpr std::uint16_t kSpgrContainer = 0xF003;
constexpr std::uint16_t kSpContainer = 0xF004;
constexpr std::uint16_t kBStoreContainer = 0xF001;
constexpr std::uint16_t kBse = 0xF007;
constexpr std::uint16_t kSpgr = 0xF009;
constexpr std::uint16_t kSp = 0xF00A;
constexpr std::uint16_t kOpt = 0xF00B;
constexpr std::uint16_t kChildAnchor = 0xF00F;
constexpr std::uint16_t kClientAnchor = 0xF010;
constexpr std::uint32_t kSpPatriarch = 0x0004;
constexpr std::uint16_t kObjGroup = 0;
constexpr std::uint16_t kObjPicture = 8;
constexpr std::int32_t kPalette64 = 0x08000040;
constexpr std::int32_t kPalette65 = 0x08000041;

std::uint16_t Get16(std::span<const std::uint8_t> b, std::size_t off) {
  return off + 2 <= b.size() ? static_cast<std::uint16_t>(b[off] | (b[off + 1] << 8)) : 0;
}
std::uint32_t Get32(std::span<const std::uint8_t> b, std::size_t off) {
  return off + 4 <= b.size() ? static_cast<std::uint32_t>(Get16(b, off)) | (static_cast<std::uint32_t>(Get16(b, off + 2)) << 16)
                             : 0;
}

// A drawing record of the sheet (MSODRAWING with the CONTINUE records that
// carry on its data, OBJ, TXO, or a CONTINUE of a TXO's text and runs).
struct DrawRec {
  std::uint16_t id = 0;
  std::int32_t pos = 0;       // stream position of its (first) record
  std::int32_t next = 0;      // position after its last record
  std::int64_t artOffset = 0; // MSODRAWING: offset of its data in the sheet's OfficeArt data
  bool runs = false;          // CONTINUE: the runs of a TXO (else its text)
  std::vector<std::uint8_t> body;
};

// One shape container found in a drawing record.
struct ShapeBox {
  std::size_t offset = 0;
  bool hasSp = false;
  std::uint16_t spWord = 0;  // version/instance word of the shape atom
  std::uint32_t flags = 0;
  bool groupOwn = false;     // the first shape container of a group container
  std::span<const std::uint8_t> opt;  // property-table data
  std::uint16_t optCount = 0;
  int anchorKind = 0;  // 0 none, 1 client anchor, 2 child anchor
  std::array<std::uint16_t, 8> client{};
  std::array<std::int32_t, 4> child{};
  bool hasRect = false;
  std::array<std::int32_t, 4> rect{};
};

struct GroupBox {
  std::size_t offset = 0;
  std::uint32_t length = 0;
  bool root = false;  // the sheet's own top group
};

struct RecordLayout {
  std::vector<ShapeBox> shapes;
  std::vector<GroupBox> groups;
};

// Walks the OfficeArt records of one drawing record body: containers are
// entered, atoms passed over by their lengths; an atom cut short by the end
// of the body is taken as far as it goes.
RecordLayout ParseLayout(std::span<const std::uint8_t> b) {
  RecordLayout out;
  struct Open {
    std::uint16_t type;
    std::size_t end;
    std::size_t shape;   // index into out.shapes for a shape container
    bool sawShape;       // group container: a shape container was met in it
  };
  std::vector<Open> stack;
  std::size_t off = 0;
  while (off + 8 <= b.size() && stack.size() < 64) {
    while (!stack.empty() && off >= stack.back().end) stack.pop_back();
    const std::uint16_t word = Get16(b, off);
    const std::uint16_t type = Get16(b, off + 2);
    const std::uint32_t len = Get32(b, off + 4);
    const std::size_t dataEnd = std::min<std::size_t>(b.size(), off + 8 + static_cast<std::uint64_t>(len));
    const std::span<const std::uint8_t> data = b.subspan(off + 8, dataEnd - (off + 8));
    ShapeBox* cur = nullptr;
    for (auto it = stack.rbegin(); it != stack.rend(); ++it)
      if (it->type == kSpContainer) {
        cur = &out.shapes[it->shape];
        break;
      }
    if ((word & 0x000F) == 0x000F) {
      Open o{type, dataEnd, 0, false};
      if (type == kSpgrContainer) {
        out.groups.push_back({off, len, !stack.empty() && stack.back().type == kDgContainer});
      } else if (type == kSpContainer) {
        ShapeBox s;
        s.offset = off;
        if (!stack.empty() && stack.back().type == kSpgrContainer && !stack.back().sawShape) s.groupOwn = true;
        if (!stack.empty() && stack.back().type == kSpgrContainer) stack.back().sawShape = true;
        o.shape = out.shapes.size();
        out.shapes.push_back(s);
      }
      stack.push_back(o);
      off += 8;
      continue;
    }
    if (cur != nullptr) {
      switch (type) {
        case kSp:
          cur->hasSp = true;
          cur->spWord = word;
          cur->flags = Get32(data, 4);
          break;
        case kSpgr:
          if (data.size() >= 16) {
            cur->hasRect = true;
            for (int i = 0; i < 4; ++i) cur->rect[i] = static_cast<std::int32_t>(Get32(data, 4 * i));
          }
          break;
        case kOpt:
          cur->opt = data;
          cur->optCount = static_cast<std::uint16_t>(word >> 4);
          break;
        case kClientAnchor:
          if (data.size() >= 18) {
            cur->anchorKind = 1;
            for (int i = 0; i < 8; ++i) cur->client[i] = Get16(data, 2 + 2 * i);
          }
          break;
        case kChildAnchor:
          if (data.size() >= 16) {
            cur->anchorKind = 2;
            for (int i = 0; i < 4; ++i) cur->child[i] = static_cast<std::int32_t>(Get32(data, 4 * i));
          }
          break;
        default:
          break;
      }
    }
    if (dataEnd < off + 8 + static_cast<std::uint64_t>(len)) break;  // cut short
    off = dataEnd;
  }
  return out;
}

// The shape container that carries the object of a record: the first one
// that is not the sheet's own top group.
const ShapeBox* ObjectShape(const RecordLayout& l) {
  for (const ShapeBox& s : l.shapes)
    if (s.hasSp && !(s.flags & kSpPatriarch)) return &s;
  return nullptr;
}

// The group container a group's record opens.
const GroupBox* ObjectGroup(const RecordLayout& l) {
  for (const GroupBox& g : l.groups)
    if (!g.root) return &g;
  return nullptr;
}

// Default adjust values by the shape's version/instance word.
void DefaultAdjust(std::uint16_t figure, SHAPEDATA_t& s) {
  struct Def {
    std::uint16_t figure;
    std::int32_t first, second;
  };
  static constexpr Def kDefs[] = {
      {34, 3600, 0},    {82, 10800, 0},    {114, 5400, 0},    {130, 5400, 0},  {146, 5400, 0},
      {178, 5400, 0},   {258, 5400, 0},    {354, 5400, 0},    {370, 5400, 0},  {2930, 5400, 0},
      {162, 6326, 0},   {210, 16200, 5400}, {338, 3600, 0},   {2962, 3600, 0}, {914, 2700, 0},
      {1346, 2700, 0},  {1042, 18900, 0},  {1058, 5400, 5400}, {1090, 5400, 5400}, {1074, 18495, 5400},
      {1362, 1800, 0},  {1378, 1800, 0},   {2978, 1800, 0},   {1394, 1800, 10800}, {1410, 1800, 10800},
      {1538, 17520, 0}, {2946, 10800, 0},
  };
  for (const Def& d : kDefs)
    if (d.figure == figure) {
      s.YelowPoint = d.first;
      s.YelowPoint2 = d.second;
      return;
    }
}

std::int32_t Rgb(std::uint32_t v) { return static_cast<std::int32_t>(GetPaletteRGB(v)); }

std::int32_t EmuToTenthMm(std::uint32_t v) {
  return static_cast<std::int32_t>(static_cast<std::int64_t>(static_cast<std::int32_t>(v)) * 100 / 360000);
}

}  // namespace

struct ShapeReadState {
  // The blip tables, one entry per blip-store entry.
  bool blipsRead = false;
  std::vector<std::int16_t> pTextureId;
  std::vector<std::int16_t> pPatternId;
  // The records of the sheet last walked.
  std::int32_t sheet = -1;
  std::vector<DrawRec> recs;
  bool continueMode = false;
  // The open groups, innermost last: a group inside a group is placed in
  // its parent's coordinates and places its own members in its own.
  struct Group {
    std::int64_t end = 0;  // OfficeArt offset where its data ends
    std::int32_t dwSx = 0, dwSy = 0, dwEx = 0, dwEy = 0;  // origin, width and height of its coordinates
    std::int64_t dwWrkSx = 0, dwWrkSy = 0;  // its first cell (x 1024 or x 256) and offset
    std::int64_t dwWid = 0, dwHei = 0;      // its size in column-width units and twips
    std::vector<std::int32_t> colTable, rowTable;  // the cells it covers, sized from it
  };
  std::vector<Group> groups;
  std::int32_t nType = -1;  // object type of the last OBJ read

  void CloseGroup() { groups.clear(); }
  // Closes the groups whose data ends at or before offset.
  void CloseGroupsBefore(std::int64_t offset) {
    while (!groups.empty() && groups.back().end <= offset) groups.pop_back();
  }
  // Index of the first record at or after pos (a negative pos: the first).
  std::size_t From(std::int32_t pos) const {
    if (pos < 0) return 0;
    return static_cast<std::size_t>(
        std::lower_bound(recs.begin(), recs.end(), pos, [](const DrawRec& r, std::int32_t p) { return r.pos < p; }) -
        recs.begin());
  }
};

void DeleteShapeReadState(ShapeReadState* p) { delete p; }

namespace {

// Characters of a TXO's text CONTINUE record body.
std::size_t TextChars(std::span<const std::uint8_t> b) {
  if (b.empty()) return 0;
  return b[0] == 1 ? (b.size() - 1) / 2 : b.size() - 1;
}

// The drawing-group data of the globals: MSODRAWINGGROUP records and the
// CONTINUE records after them, joined (the globals end at SST or EOF).
std::vector<std::uint8_t> DrawingGroupData(TBookFcb& book) {
  std::vector<std::uint8_t> out;
  RecordReader rd(book);
  bool inGroup = false;
  for (int r = rd.ReadAt(0); r == RecordReader::kRead; r = rd.Next()) {
    const std::uint16_t id = rd.id();
    if (id == kRecSst || id == kRecEof) break;
    if (id == kRecMsoDrawingGroup || (inGroup && id == kRecContinue)) {
      const auto b = rd.body().From(0);
      out.insert(out.end(), b.begin(), b.end());
      inGroup = true;
    } else {
      inGroup = false;
    }
  }
  return out;
}

// Fills the blip tables from the blip store.
void ReadBlips(TBookFcb& book, ShapeReadState& st) {
  st.blipsRead = true;
  st.pTextureId.clear();
  st.pPatternId.clear();
  const std::vector<std::uint8_t> data = DrawingGroupData(book);
  const std::span<const std::uint8_t> b(data);
  // Drawing-group container header, then its first record (the drawing
  // group), then the blip store.
  if (b.size() < 16) return;
  const std::uint64_t l = Get32(b, 12);
  const std::uint64_t store = 16 + l;
  if (store + 8 > b.size()) return;
  const std::uint16_t word = Get16(b, store);
  if ((word & 0x000F) != 0x000F || Get16(b, store + 2) != kBStoreContainer) return;
  const std::size_t count = word >> 4;
  const std::uint64_t storeEnd = std::min<std::uint64_t>(b.size(), store + 8 + Get32(b, store + 4));
  st.pTextureId.assign(count, -1);
  st.pPatternId.assign(count, -1);
  std::uint64_t off = store + 8;
  for (std::size_t i = 0; i < count && off + 8 <= storeEnd; ++i) {
    const std::uint16_t w = Get16(b, off);
    const std::uint64_t len = Get32(b, off + 4);
    std::int16_t id = -1;
    const bool haveTag = off + 68 < storeEnd;
    if (Get16(b, off + 2) == kBse && haveTag) id = b[off + 68];
    if (w == 82) st.pTextureId[i] = id;
    if (w == 114) st.pPatternId[i] = id;
    if ((w == 82 || w == 98 || w == 114) && (st.pPatternId[i] < 196 || st.pPatternId[i] > 243)) st.pPatternId[i] = -1;
    off += len + 8;
  }
}

// The sheet's drawing records, read once per sheet walked. A CONTINUE
// belongs to the TXO before it while the TXO's characters last, and one more
// holds its runs; any other CONTINUE carries OfficeArt data: of the
// MSODRAWING it follows, or, when the sheet's drawing container is longer
// than one record can hold, of an object of its own (such sheets store the
// data of each object after the first in CONTINUE records).
bool LoadSheet(CFCB& fcb, std::int32_t sheet, ShapeReadState& st) {
  if (st.sheet == sheet) return true;
  st.sheet = -1;
  st.recs.clear();
  std::int64_t art = 0;
  bool continueMode = false, seenDrawing = false;
  bool afterDrawing = false;  // the record before was drawing data
  std::size_t textLeft = 0;   // characters of the TXO still to come
  bool runsDue = false;       // the TXO's run record is still to come
  ScanSheetRecords(*fcb.pBookFcb, sheet, [&](RecordReader& rd) {
    const std::uint16_t id = rd.id();
    const auto b = rd.body().From(0);
    auto add = [&](std::uint16_t kind, bool runs) {
      DrawRec r;
      r.id = kind;
      r.runs = runs;
      r.pos = rd.pos();
      r.next = rd.next();
      r.body.assign(b.begin(), b.end());
      if (kind == kRecMsoDrawing) {
        r.artOffset = art;
        art += static_cast<std::int64_t>(b.size());
      }
      st.recs.push_back(std::move(r));
    };
    if (id == kRecContinue && (textLeft > 0 || runsDue)) {
      if (textLeft > 0) {
        textLeft -= std::min(textLeft, TextChars(b));
        add(kRecContinue, false);
      } else {
        runsDue = false;
        add(kRecContinue, true);
      }
      afterDrawing = false;
      return true;
    }
    textLeft = 0;
    runsDue = false;
    if (id == kRecContinue && afterDrawing && !continueMode) {
      DrawRec& r = st.recs.back();
      r.body.insert(r.body.end(), b.begin(), b.end());
      r.next = rd.next();
      art += static_cast<std::int64_t>(b.size());
      return true;
    }
    if (id == kRecMsoDrawing || (id == kRecContinue && continueMode)) {
      if (!seenDrawing && b.size() >= 8 && Get16(b, 2) == kDgContainer && Get32(b, 4) > kMaxRecordBody)
        continueMode = true;
      seenDrawing = true;
      add(kRecMsoDrawing, false);
      afterDrawing = true;
      return true;
    }
    afterDrawing = false;
    if (id == kRecObj && b.size() >= 6) add(kRecObj, false);  // one without its type is no object
    if (id == kRecTxo) {
      add(kRecTxo, false);
      textLeft = Get16(b, 10);
      runsDue = textLeft > 0 && Get16(b, 12) > 0;
    }
    return true;
  });
  st.sheet = sheet;
  st.continueMode = continueMode;
  return true;
}

// The book and its walk state; rc the error when there is none.
ShapeReadState* StateOf(std::uint32_t dwID, std::int32_t sheet, CFCB*& fcb, std::int32_t& rc) {
  fcb = FcbFromId(dwID);
  if (fcb == nullptr) {
    rc = -3;
    return nullptr;
  }
  if (!fcb->fReadMode) {
    rc = -6;
    return nullptr;
  }
  if (sheet < 0 || sheet >= fcb->nSheetMax) {
    rc = -4;
    return nullptr;
  }
  if (!fcb->pShapeRead) fcb->pShapeRead.reset(new ShapeReadState);
  ShapeReadState& st = *fcb->pShapeRead;
  if (st.sheet != sheet) st.CloseGroup();
  LoadSheet(*fcb, sheet, st);
  rc = 0;
  return &st;
}

// Index of the record after the TXO at index i with its text and runs.
std::size_t AfterTxo(const ShapeReadState& st, std::size_t i) {
  for (++i; i < st.recs.size() && st.recs[i].id == kRecContinue;) ++i;
  return i;
}

// Width of a column (1/256 character) and height of a row (twips).
std::int32_t ColumnWidth(std::uint32_t dwID, std::int32_t sheet, std::int32_t c) {
  return std::max(0, XP_GetColWidth(dwID, sheet, std::min(c, 255)));
}
std::int32_t RowTwips(std::uint32_t dwID, std::int32_t sheet, std::int32_t r) {
  return std::max(0, static_cast<std::int32_t>(XP_GetRowHeight(dwID, sheet, r) * 20));
}

// Measures the cells a group covers into table (entries sized from the
// group) and returns the extent: first and last index with their offsets in
// 1/unit of a cell.
template <class Measure>
std::int64_t MeasureSpan(std::uint16_t s, std::uint16_t sOff, std::uint16_t e, std::uint16_t eOff, std::int32_t unit,
                         std::vector<std::int32_t>& table, Measure&& measure) {
  table.clear();
  std::int64_t total = 0;
  if (e < s) return 0;
  const std::int32_t last = (eOff > 0 || s == e) ? e : e - 1;
  for (std::int32_t i = s; i <= last; ++i) {
    const std::int32_t w = measure(i);
    table.push_back(w);
    if (i == e && eOff > 0) {
      total += static_cast<std::int64_t>(std::floor(w * static_cast<double>(eOff) / unit + 0.5));
    } else if (i == s && sOff > 0) {
      total += static_cast<std::int64_t>(std::floor(w * static_cast<double>(unit - sOff) / unit + 0.5));
    } else {
      total += w;
    }
  }
  return total;
}

// A coordinate of the group's space turned into a cell and offset.
void ToCell(std::int64_t coord, std::int64_t extent, std::int64_t origin, std::int32_t span,
            const std::vector<std::int32_t>& table, std::int32_t unit, std::int32_t maxCell, std::uint16_t& cell,
            std::uint16_t& offset) {
  coord = std::max<std::int64_t>(0, coord);
  std::int64_t d = span == 0 ? coord : static_cast<std::int64_t>(std::floor(static_cast<double>(extent) *
                                                                            (static_cast<double>(coord) / span)));
  std::int64_t i = 0;
  bool placed = false;
  for (std::int32_t entry : table) {
    if (entry >= d) {
      d = entry == 0 ? 0 : static_cast<std::int64_t>(static_cast<double>(d) / entry * unit);
      placed = true;
      break;
    }
    d -= entry;
    ++i;
  }
  if (!placed) d = 0;
  const std::int64_t w = origin + d + i * unit;
  const std::int64_t c = std::min<std::int64_t>(w / unit, maxCell);
  cell = static_cast<std::uint16_t>(c);
  offset = static_cast<std::uint16_t>(w / unit > maxCell ? unit - 1 : w % unit);
}

// The property table of a shape applied to its attributes.
void ReadProperties(const ShapeBox& box, const ShapeReadState& st, SHAPEDATA_t& s) {
  const std::span<const std::uint8_t> opt = box.opt;
  const std::size_t count = std::min<std::size_t>(box.optCount, opt.size() / 6);
  // Complex data follows the entries, in entry order.
  std::size_t complex = count * 6;
  std::span<const std::uint8_t> blipName;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint16_t id = Get16(opt, 6 * i);
    if (id & 0x8000) {
      const std::size_t n = Get32(opt, 6 * i + 2);
      const std::size_t take = complex < opt.size() ? std::min(n, opt.size() - complex) : 0;
      if (id == 0xC187) blipName = opt.subspan(complex, take);
      complex = complex + n < complex ? opt.size() : std::min(opt.size() + 1, complex + n);
    }
  }
  auto blip = [](const std::vector<std::int16_t>& table, std::uint16_t lo) -> std::int32_t {
    return lo >= 1 && lo <= table.size() ? table[lo - 1u] : 0;
  };
  std::int32_t corner = 0;
  std::int32_t sw = 1, sl = 1, ew = 1, el = 1;
  bool fillBools = false;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint16_t id = Get16(opt, 6 * i);
    const std::uint32_t v = Get32(opt, 6 * i + 2);
    const std::uint16_t lo = static_cast<std::uint16_t>(v & 0xFFFF), hi = static_cast<std::uint16_t>(v >> 16);
    bool stop = false;
    switch (id) {
      case 0x0004:
        if (lo != 8 && hi != 8) {
          s.Angle = hi;
          if (lo >= 32767) s.Angle += 1;
        }
        break;
      case 0x0081: s.MarginLeft = EmuToTenthMm(v); break;
      case 0x0082: s.MarginTop = EmuToTenthMm(v); break;
      case 0x0083: s.MarginRight = EmuToTenthMm(v); break;
      case 0x0084: s.MarginBottom = EmuToTenthMm(v); break;
      case 0x010B: s.OleFlg = 1; break;
      case 0x0147: s.YelowPoint = static_cast<std::int32_t>(v); break;
      case 0x0148: s.YelowPoint2 = static_cast<std::int32_t>(v); break;
      case 0x0180:
        s.FillEffect = lo;
        if (lo >= 5) {
          s.FillEffect = 4;
          s.ColorType = 2;
        }
        s.Gradation = lo;
        break;
      case 0x0181:
        if (s.FillEffect == 1) {
          s.PatFcolor = Rgb(v);
        } else if (s.FillEffect == 2 || s.FillEffect == 3) {
        } else if (s.FillEffect == 4) {
          s.GradFcolor = Rgb(v);
          if (s.GradFcolor != 0x01000041 && s.GradFcolor != 0x01000009 && s.GradFcolor != 0x00FFFFFF)
            s.GradBcolor = Rgb(kPalette65);
        } else {
          s.FillColor = Rgb(v);
        }
        break;
      case 0x0182:
        if (lo & 0x8000) s.HalfClsFlg = 1;
        break;
      case 0x0183:
        if (s.FillEffect == 1) s.PatBcolor = Rgb(v);
        if (s.FillEffect == 4) {
          s.GradBcolor = Rgb(v);
          if (hi == 0x0800) s.ColorType = 2;
        }
        break;
      case 0x018B:
        if (s.Gradation == 7) s.Gradation = hi;
        break;
      case 0x018C: s.Variation = static_cast<std::int32_t>(v); break;
      case 0x018D: corner |= hi; break;
      case 0x018E: corner |= (hi << 1) & 3; break;
      case 0x018F: corner |= (hi << 2) & 7; break;
      case 0x0190: corner |= (hi << 3) & 15; break;
      case 0x0196: s.FixedType = lo; break;
      case 0x019C:
        if (v != 0) s.ColorType = 1;
        break;
      case 0x01BF:
        if (!fillBools) {
          fillBools = true;
          if ((v & 0xFF) == 0) {
            if ((v >> 16) & 0x10) s.NoFillFlg = 1;
          } else if (!(v & 0x10)) {
            s.NoFillFlg = 1;
          }
        }
        break;
      case 0x01C0: s.LineColor = s.LineFcolor = Rgb(v); break;
      case 0x01C2: s.LineBcolor = Rgb(v); break;
      case 0x01CB: s.LineWidth = static_cast<std::int32_t>(v); break;
      case 0x01CD: s.LineStyle = lo; break;
      case 0x01CE: s.LineDash = lo; break;
      case 0x01D0: s.SArrowStyl = lo; break;
      case 0x01D1: s.EArrowStyl = lo; break;
      case 0x01D2: sw = lo; break;
      case 0x01D3: sl = lo; break;
      case 0x01D4: ew = lo; break;
      case 0x01D5: el = lo; break;
      case 0x01D7: s.LineDash = 3; break;
      case 0x01FF:
        if (lo != hi) s.LineColor = -1;
        break;
      case 0x03BF:
        stop = true;
        if (s.FillEffect == 3) {
          std::u16string name;
          for (std::size_t k = 0; k + 1 < blipName.size(); k += 2) {
            const char16_t c = static_cast<char16_t>(blipName[k] | (blipName[k + 1] << 8));
            if (c == 0) break;
            name.push_back(c);
          }
          name.resize(platform::AnsiPrefixUnits(name, 255));
          s.BitMapFile = name;
        }
        break;
      case 0x4186:
        if (s.FillEffect == 1) s.PatternNo = blip(st.pPatternId, lo);
        if (s.FillEffect == 2) s.TextureNo = blip(st.pTextureId, lo);
        break;
      case 0x41C5: s.LinePattern = blip(st.pPatternId, lo); break;
      case 0xC197: s.ColorType = 3; break;
      default: break;
    }
    if (stop) break;
  }
  switch (s.Gradation) {
    case 7: s.Gradation = 1; break;
    case 0xFFA6: s.Gradation = 2; break;
    case 0xFF79: s.Gradation = 3; break;
    case 0xFFD3: s.Gradation = 4; break;
    case 5: s.Variation = corner == 5 ? 0 : corner == 10 ? 50 : corner == 15 ? -50 : 100; break;
    case 6: break;
    default: s.Gradation = 0; break;
  }
  if (s.SArrowStyl > 0) s.SArrowSize = sw * 3 + sl;
  if (s.EArrowStyl > 0) s.EArrowSize = ew * 3 + el;
}

void DefaultShape(std::int32_t nType, SHAPEDATA_t& s) {
  s = SHAPEDATA_t{};
  s.LineColor = nType == kObjPicture ? -1 : Rgb(kPalette64);
  s.LineWidth = 9525;
  s.LineFcolor = Rgb(kPalette64);
  s.LineBcolor = Rgb(kPalette65);
  s.FillColor = Rgb(kPalette65);
  s.PatFcolor = Rgb(kPalette64);
  s.PatBcolor = Rgb(kPalette65);
  s.GradFcolor = Rgb(kPalette65);
  s.GradBcolor = Rgb(kPalette64);
  s.MarginLeft = 5;
  s.MarginRight = 5;
}

}  // namespace

std::int32_t XP_GetShapeCnt(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t* SCnt) {
  if (SCnt != nullptr) *SCnt = 0;
  CFCB* fcb = nullptr;
  std::int32_t rc = 0;
  ShapeReadState* st = StateOf(dwID, SheetNo, fcb, rc);
  if (st == nullptr) return rc;
  fcb->fShapeContinue = st->continueMode ? 1 : 0;
  st->CloseGroup();
  st->nType = -1;
  if (!st->blipsRead) ReadBlips(*fcb->pBookFcb, *st);
  std::int32_t count = 0, first = -1;
  for (const DrawRec& r : st->recs) {
    if (r.id != kRecMsoDrawing) continue;
    if (ObjectShape(ParseLayout(r.body)) == nullptr) continue;
    if (count++ == 0) first = r.pos;
  }
  if (SCnt != nullptr) *SCnt = count;
  return first;
}

std::int32_t XP_GetShapeType(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t* nType, std::int32_t lOffset) {
  if (nType != nullptr) *nType = -1;
  CFCB* fcb = nullptr;
  std::int32_t rc = 0;
  ShapeReadState* st = StateOf(dwID, SheetNo, fcb, rc);
  if (st == nullptr) return rc;
  std::size_t i = st->From(lOffset);
  while (i < st->recs.size() && st->recs[i].id != kRecObj) ++i;
  if (i == st->recs.size()) return -1;
  const std::int32_t type = Get16(st->recs[i].body, 4);
  if (nType != nullptr) *nType = type;
  st->nType = type;
  ++i;
  for (; i < st->recs.size(); ++i) {
    const DrawRec& r = st->recs[i];
    if (r.id == kRecTxo) {
      // The records after its text: the next object's, or the end.
      const std::size_t after = AfterTxo(*st, i);
      return after < st->recs.size() ? st->recs[after].pos : -1;
    }
    if (r.id == kRecMsoDrawing && r.body.size() != 8) return r.pos;
  }
  return -1;
}

std::int32_t XP_GetShapeData(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t lOffset, SHAPEDATA_t* pShape,
                             SHAPEPOS_t* pSpPos) {
  CFCB* fcb = nullptr;
  std::int32_t rc = 0;
  ShapeReadState* st = StateOf(dwID, SheetNo, fcb, rc);
  if (st == nullptr) return rc;
  SHAPEDATA_t s;
  SHAPEPOS_t p;
  DefaultShape(st->nType, s);
  std::size_t i = st->From(lOffset);
  while (i < st->recs.size() && st->recs[i].id != kRecMsoDrawing && st->recs[i].id != kRecObj) ++i;
  if (i == st->recs.size() || st->recs[i].id == kRecObj) {
    if (pShape != nullptr) *pShape = s;
    if (pSpPos != nullptr) *pSpPos = p;
    return -35;
  }
  const DrawRec& r = st->recs[i];
  const RecordLayout layout = ParseLayout(r.body);
  st->CloseGroupsBefore(r.artOffset + 1);
  const bool groupRecord = st->nType == kObjGroup;
  const ShapeBox* box = nullptr;
  const GroupBox* group = groupRecord ? ObjectGroup(layout) : nullptr;
  if (groupRecord) {
    for (const ShapeBox& b : layout.shapes)
      if (b.groupOwn && !(b.flags & kSpPatriarch) && b.offset > (group ? group->offset : 0)) {
        box = &b;
        break;
      }
  } else {
    box = ObjectShape(layout);
    if (box != nullptr) {
      s.FigureNo = box->spWord;
      DefaultAdjust(s.FigureNo, s);
      s.ArrowDirect = static_cast<std::int32_t>((box->flags >> 6) & 3);
      ReadProperties(*box, *st, s);
    }
  }
  if (box != nullptr && box->anchorKind == 1) {
    const auto& a = box->client;
    p = SHAPEPOS_t{a[0], std::min<std::uint16_t>(a[1], 1024), a[2], std::min<std::uint16_t>(a[3], 255),
                   a[4], std::min<std::uint16_t>(a[5], 1024), a[6], std::min<std::uint16_t>(a[7], 255)};
  } else if (box != nullptr && box->anchorKind == 2 && !st->groups.empty()) {
    // A member of the innermost group, anchored in the group's coordinates.
    const ShapeReadState::Group& g = st->groups.back();
    auto rel = [](std::int32_t v, std::int32_t origin) {
      return static_cast<std::int64_t>(v) - (origin > 0 ? origin : 0);
    };
    ToCell(rel(box->child[0], g.dwSx), g.dwWid, g.dwWrkSx, g.dwEx, g.colTable, 1024, 255, p.Sx, p.Sxh);
    ToCell(rel(box->child[2], g.dwSx), g.dwWid, g.dwWrkSx, g.dwEx, g.colTable, 1024, 255, p.Ex, p.Exh);
    ToCell(rel(box->child[1], g.dwSy), g.dwHei, g.dwWrkSy, g.dwEy, g.rowTable, 256, 65535, p.Sy, p.Syv);
    ToCell(rel(box->child[3], g.dwSy), g.dwHei, g.dwWrkSy, g.dwEy, g.rowTable, 256, 65535, p.Ey, p.Eyv);
  }
  if (groupRecord && group != nullptr && box != nullptr && st->groups.size() < 64) {
    // The group: its coordinate space and the cells it covers.
    ShapeReadState::Group g;
    g.end = r.artOffset + static_cast<std::int64_t>(group->offset) + 8 + group->length;
    if (box->hasRect) {
      g.dwSx = box->rect[0];
      g.dwSy = box->rect[1];
      g.dwEx = static_cast<std::int32_t>(std::clamp<std::int64_t>(
          static_cast<std::int64_t>(box->rect[2]) - std::max(0, box->rect[0]), INT32_MIN, INT32_MAX));
      g.dwEy = static_cast<std::int32_t>(std::clamp<std::int64_t>(
          static_cast<std::int64_t>(box->rect[3]) - std::max(0, box->rect[1]), INT32_MIN, INT32_MAX));
    }
    XP_GetColWidth(dwID, -1, 0);
    g.dwWid = MeasureSpan(p.Sx, p.Sxh, std::min<std::uint16_t>(p.Ex, 255), p.Exh, 1024, g.colTable,
                          [&](std::int32_t c) { return ColumnWidth(dwID, SheetNo, c); });
    g.dwHei = MeasureSpan(p.Sy, p.Syv, p.Ey, p.Eyv, 256, g.rowTable,
                          [&](std::int32_t y) { return RowTwips(dwID, SheetNo, y); });
    g.dwWrkSx = static_cast<std::int64_t>(p.Sx) * 1024 + p.Sxh;
    g.dwWrkSy = static_cast<std::int64_t>(p.Sy) * 256 + p.Syv;
    st->groups.push_back(std::move(g));
  }
  if (s.ArrowDirect & 1) {
    std::swap(p.Sx, p.Ex);
    std::swap(p.Sxh, p.Exh);
  }
  if (s.ArrowDirect & 2) {
    std::swap(p.Sy, p.Ey);
    std::swap(p.Syv, p.Eyv);
  }
  if (st->nType == kObjGroup) p = SHAPEPOS_t{65535, 65535, 65535, 65535, 65535, 65535, 65535, 65535};
  st->CloseGroupsBefore(r.artOffset + static_cast<std::int64_t>(r.body.size()));
  XP_GetRowHeight(dwID, -1, 0);
  XP_GetColWidth(dwID, -1, 0);
  if (pShape != nullptr) *pShape = s;
  if (pSpPos != nullptr) *pSpPos = p;
  return 0;
}

std::int32_t XP_GetTextBox(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t lOffset, std::int32_t lNextPos,
                           TEXTBOX_t* pTxtBox) {
  CFCB* fcb = nullptr;
  std::int32_t rc = 0;
  ShapeReadState* st = StateOf(dwID, SheetNo, fcb, rc);
  if (st == nullptr) return rc;
  for (std::size_t i = st->From(lOffset); i < st->recs.size(); ++i) {
    const DrawRec& r = st->recs[i];
    if (lNextPos >= 0 && r.pos >= lNextPos) break;
    if (r.id != kRecTxo) continue;
    const std::uint16_t w = Get16(r.body, 0);
    TEXTBOX_t t;
    t.alcH = static_cast<std::int16_t>((w >> 1) & 7);
    t.alcV = static_cast<std::int16_t>((w >> 4) & 7);
    t.SpaceFlg = (w >> 14) & 1;
    t.rot = static_cast<std::int16_t>(Get16(r.body, 2));
    t.cchTxt = static_cast<std::uint16_t>(std::min<std::uint32_t>(Get16(r.body, 10) * 2u, 0xFFFF));
    t.cbRuns = static_cast<std::uint16_t>(Get16(r.body, 12) / 8);
    if (pTxtBox != nullptr) *pTxtBox = t;
    return t.cchTxt == 0 ? -1 : 0;
  }
  return -1;
}

std::int32_t XP_GetTextData(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t lOffset, TEXTDATA_t* pTxtData) {
  CFCB* fcb = nullptr;
  std::int32_t rc = 0;
  ShapeReadState* st = StateOf(dwID, SheetNo, fcb, rc);
  if (st == nullptr || pTxtData == nullptr) return rc;
  TEXTDATA_t& d = *pTxtData;
  d.textLen = 0;
  d.runCount = 0;
  const std::size_t room = d.strText.empty() ? 0 : d.strText.size() - 1;
  auto finish = [&]() {
    if (!d.strText.empty()) d.strText[static_cast<std::size_t>(d.textLen)] = 0;
    return 0;
  };
  std::size_t i = st->From(lOffset);
  while (i < st->recs.size() && st->recs[i].id != kRecTxo) ++i;
  if (i == st->recs.size()) return finish();
  std::size_t left = Get16(st->recs[i].body, 10);
  std::size_t len = 0;
  for (++i; left > 0 && i < st->recs.size() && st->recs[i].id == kRecContinue && !st->recs[i].runs; ++i) {
    const std::vector<std::uint8_t>& b = st->recs[i].body;
    const bool wide = !b.empty() && b[0] == 1;
    const std::size_t n = std::min(left, TextChars(b));
    for (std::size_t k = 0; k < n; ++k) {
      const char16_t c = wide ? static_cast<char16_t>(b[1 + 2 * k] | (b[2 + 2 * k] << 8)) : b[1 + k];
      if (len < room) d.strText[len++] = c;
    }
    left -= n;
  }
  // A cut never leaves the first half of a surrogate pair at the end.
  if (len > 0 && len == room && (d.strText[len - 1] & 0xFC00) == 0xD800) --len;
  d.textLen = static_cast<std::int32_t>(len);
  while (i < st->recs.size() && st->recs[i].id == kRecContinue && !st->recs[i].runs) ++i;
  if (i < st->recs.size() && st->recs[i].runs) {
    const std::vector<std::uint8_t>& b = st->recs[i].body;
    const std::size_t runs = std::min({b.size() / 8, d.StrFirst.size(), d.FntNo.size()});
    for (std::size_t k = 0; k < runs; ++k) {
      d.StrFirst[k] = static_cast<std::int16_t>(Get16(b, 8 * k));
      d.FntNo[k] = static_cast<std::int16_t>(Get16(b, 8 * k + 2));
    }
    d.runCount = static_cast<std::int32_t>(runs);
  }
  return finish();
}

}  // namespace QorvexR
