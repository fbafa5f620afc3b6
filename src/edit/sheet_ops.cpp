#include "edit/sheet_ops.h"

#include <algorithm>
#include <map>
#include <new>
#include <set>
#include <span>
#include <vector>

#include "biff/record_ids.h"
#include "engine/fcb.h"
#include "formula/formula_cell.h"
#include "formula/formula_param.h"
#include "formula/ref_sheet.h"
#include "model/cell_records.h"
#include "platform/codepage.h"
#include "template/defined_names.h"

// Records read or rewritten here:
//
// TABID (0x013D)            OFFSET SIZE DESCRIPTION
//                           0      2n   one 16-bit id per sheet, in sheet order
// SUPBOOK, own book (0x01AE)
//                           0      2    number of sheets
//                           2      2    0x0401
// XTI entry (EXTERNSHEET)   0      2    SUPBOOK index
//                           2      2    first sheet
//                           4      2    last sheet (0xFFFF: deleted)
// FORMULA (0x0006)          20     2    formula size (cce)
//                           22     cce  tokens
// ARRAY (0x0221)            12     2    formula size (cce)
//                           14     cce  tokens
// OBJ (0x005D, BIFF8)       0           sub-records: 2 ft, 2 cb, cb bytes
//                                       (ft 9: picture formula, ft 0: end)
// MSODRAWINGGROUP (0x00EB)  0      8    dggContainer header (type 0xF000)
//                           8      8    FDGG header (type 0xF006)
//                           16     4    spidMax
//                           20     4    cidcl (clusters + 1)
//                           24     4    cspSaved (shapes)
//                           28     4    cdgSaved (drawings)
//                           32     8k   FIDCL: 4 drawing id, 4 next shape
//                                       number of cluster k + 1
// MSODRAWING (0x00EC)       OfficeArt records: 2 ver/instance (version in
//                           bits 0-3, 0xF for a container), 2 type, 4 size
//   FDG (0xF008)            instance: drawing id; 0 4 shapes, 4 last spid
//   FSP (0xF00A)            0 4 spid, 4 4 flags
//   connector rule (0xF012) 0 4 rule id, 4 spidA, 8 spidB, 12 spidC
//   arc (0xF014), callout (0xF017) rules
//                           0 4 rule id, 4 4 spid
// Shape ids are cluster * 1024 + number within the cluster.

namespace QorvexR {
namespace {

constexpr std::uint16_t kOwnBook = 0x0401;
constexpr std::uint16_t kStateUndeletable = 0x0600;  // chart, module sheets
constexpr std::int32_t kMaxBody8 = 8224;
constexpr std::int32_t kMaxBody5 = 2080;
constexpr std::uint16_t kDeletedSheet = 0xFFFF;
constexpr std::uint8_t kRowRef3d = 0x3A;
constexpr std::uint8_t kRowArea3d = 0x3B;
constexpr std::uint8_t kRowName = 0x23;
constexpr std::uint8_t kErr3dStep = 2;    // ptgRef3d -> ptgRefErr3d, ptgArea3d -> ptgAreaErr3d
constexpr std::uint8_t kRefErrStep = 7;   // ptgName -> ptgRefErr (5 bytes each in BIFF8)
constexpr std::uint16_t kFtPictFmla = 9;
constexpr std::size_t kArtHeader = 8;
constexpr std::uint32_t kMaxShapeId = 0x03FFD7FF;
constexpr std::uint32_t kMaxDrawingId = 0x0FFF;  // the 12-bit instance of FDG

int MaxSheets(const CFCB& fcb) { return (fcb.IsBiff8() ? kMaxBody8 : kMaxBody5) / 2; }

CFCB* WritableBook(std::uint32_t dwID, int& rc) {
  CFCB* fcb = FcbFromId(dwID);
  rc = 0;
  if (fcb == nullptr || fcb->pBookFcb == nullptr) rc = -3;
  else if (fcb->fReadMode) rc = -6;
  return rc == 0 ? fcb : nullptr;
}

// Replaces node n (predecessor prev) of list by a new node with body.
int ReplaceBody(List& list, ListNode* n, ListNode* prev, std::span<const std::uint8_t> body) {
  const int len = static_cast<int>(body.size());
  if (list.Rewrite(n, len, body.data()) == 0) return 0;
  ListNodePtr fresh = List::CreateRec(n->id(), len, body.data(), 0, 0, 0, len);
  if (!fresh) return -40;
  fresh->key = n->key;
  ListNode* made = fresh.get();
  list.AddRec(prev, std::move(fresh));
  list.DelRec(n, made);
  return 0;
}

// ---- Sheet-count records --------------------------------------------------

// TABID after count sheets were inserted (insert) or deleted at at: the ids
// of the remaining sheets stay, new sheets get ids above every id in use.
// A TABID that did not match the sheet count is rebuilt in sheet order.
int UpdateTabId(CFCB& fcb, bool insert, int at, int count, int oldSheets) {
  ListNode* prev = nullptr;
  ListNode* n = fcb.GlobalList.headp();
  while (n != nullptr && n->id() != kRecTabId) {
    prev = n;
    n = n->nextp;
  }
  if (n == nullptr) return 0;
  std::vector<std::uint16_t> ids;
  for (std::size_t i = 0; i + 1 < n->len(); i += 2) ids.push_back(static_cast<std::uint16_t>(Rd16(n->body() + i)));
  if (static_cast<int>(ids.size()) == oldSheets) {
    if (insert) {
      std::uint16_t next = 0;
      for (std::uint16_t v : ids) next = std::max<std::uint16_t>(next, v);
      std::vector<std::uint16_t> made;
      for (int i = 0; i < count; ++i) made.push_back(static_cast<std::uint16_t>(next + 1 + i));
      ids.insert(ids.begin() + at, made.begin(), made.end());
    } else {
      ids.erase(ids.begin() + at, ids.begin() + at + count);
    }
  } else {
    const std::uint16_t first = fcb.IsBiff8() ? 1 : 0;
    ids.clear();
    for (int i = 0; i < fcb.nSheetMax; ++i) ids.push_back(static_cast<std::uint16_t>(first + i));
  }
  std::vector<std::uint8_t> body(ids.size() * 2);
  for (std::size_t i = 0; i < ids.size(); ++i) Wr16(body.data() + 2 * i, ids[i]);
  return ReplaceBody(fcb.GlobalList, n, prev, body);
}

void UpdateOwnSupBook(CFCB& fcb) {
  for (ListNode* n = fcb.SupBookList.headp(); n; n = n->nextp) {
    if (n->id() == kRecSupBook && n->len() >= 4 && Rd16(n->body() + 2) == kOwnBook) {
      Wr16(n->body(), static_cast<std::uint32_t>(fcb.nSheetMax));
      return;
    }
  }
}

// The sheet-number caches of the layout lookups name sheets by number.
void ForgetSheetCaches(CFCB& fcb) {
  fcb.colWidthCacheSheet = -1;
  fcb.colXfCacheSheet = -1;
  fcb.rowHeightCacheSheet = -1;
}

// ---- Formula walks ----------------------------------------------------------

// Calls f(tokens) for the token stream of every FORMULA (and of its ARRAY)
// of every worksheet of the book.
template <class F>
void ForEachCellTokens(CFCB& fcb, F&& f) {
  for (std::int32_t s = 0; s < fcb.nSheetMax; ++s) {
    CSCB* scb = fcb.scbCtrl.Get(s);
    if (scb == nullptr || scb->IsCarried()) continue;
    for (int y = scb->cellList.NextRow(0); y >= 0; y = scb->cellList.NextRow(y + 1)) {
      std::span<std::uint8_t> run = scb->cellList.MutableRowImages(y);
      std::size_t off = 0;
      while (off < run.size()) {
        std::uint8_t* p = run.data() + off;
        const std::size_t size = StoredImageSize(p, run.size() - off);
        if (size == 0) break;
        if (Rd16(p) == kRecFormula) {
          // The FORMULA, then the records stored with it.
          std::size_t at = 0;
          while (at + 4 <= size) {
            const std::uint16_t id = Rd16(p + at);
            const std::size_t len = Rd16(p + at + 2);
            if (at + 4 + len > size) break;
            const std::size_t cceAt = id == kRecFormula ? 20 : id == kRecArray ? 12 : 0;
            if (cceAt != 0 && len >= cceAt + 2) {
              const std::size_t cce = std::min<std::size_t>(Rd16(p + at + 4 + cceAt), len - cceAt - 2);
              f(std::span<std::uint8_t>(p + at + 4 + cceAt + 2, cce));
            }
            at += 4 + len;
          }
        }
        off += size;
      }
    }
  }
}

// The same, then the formula of every NAME record.
template <class F>
void ForEachTokenStream(CFCB& fcb, F&& f) {
  ForEachCellTokens(fcb, f);
  const bool biff8 = fcb.IsBiff8();
  for (ListNode* n = fcb.NameList.headp(); n; n = n->nextp) {
    NameView v;
    if (n->id() == kRecName && ReadName(std::span<const std::uint8_t>(n->body(), n->len()), biff8, v))
      f(std::span<std::uint8_t>(n->body() + v.formulaAt, v.formula.size()));
  }
}

int TokenSize(std::span<const std::uint8_t> t, std::size_t pos, bool biff8) {
  return biff8 ? FormulaTokenSize(t, pos) : FormulaTokenSize5(t, pos);
}

// Calls f(position) for every token of a stream; stops at a token it cannot
// step over.
template <class F>
void ForEachToken(std::span<std::uint8_t> t, bool biff8, F&& f) {
  std::size_t pos = 0;
  while (pos < t.size()) {
    const int size = TokenSize(t, pos, biff8);
    if (size <= 0) return;
    f(pos, static_cast<std::size_t>(size));
    pos += static_cast<std::size_t>(size);
  }
}

// Sheets (first, last) after count sheets were inserted at or deleted from
// at; false when none of them is left.
bool MoveSheetRange(int& f, int& l, bool insert, int at, int count) {
  if (insert) {
    if (f >= at) f += count;
    if (l >= at) l += count;
    return true;
  }
  if (f >= at) f = f < at + count ? at : f - count;
  if (l >= at) l = l < at + count ? at - 1 : l - count;
  return f <= l;
}

// The BIFF5 3-D tokens of this book in the worksheets' formulas (names are
// renumbered with the names): their sheets follow the edit; a reference that
// loses all its sheets becomes the error token of its kind.
void RenumberCellTokens5(CFCB& fcb, bool insert, int at, int count) {
  ForEachCellTokens(fcb, [&](std::span<std::uint8_t> t) {
    ForEachToken(t, false, [&](std::size_t pos, std::size_t n) {
      const std::uint8_t row = FormulaParamRow(t[pos]);
      if ((row != kRowRef3d && row != kRowArea3d) || n < 15 || (Rd16(&t[pos + 1]) & 0x8000) == 0) return;
      int f = static_cast<std::int16_t>(Rd16(&t[pos + 11]));
      int l = static_cast<std::int16_t>(Rd16(&t[pos + 13]));
      if (f < 0 || l < 0 || f > l) return;
      if (!MoveSheetRange(f, l, insert, at, count)) {
        f = l = kDeletedSheet;
        t[pos] = static_cast<std::uint8_t>(t[pos] + kErr3dStep);
      }
      Wr16(&t[pos + 11], static_cast<std::uint32_t>(f));
      Wr16(&t[pos + 13], static_cast<std::uint32_t>(l));
    });
  });
}

// ---- Drawings ---------------------------------------------------------------

// One MSODRAWING (or its CONTINUE) body of a drawing list: the OfficeArt
// stream of a sheet is their bodies back to back.
struct Segment {
  std::size_t node;   // ordinal in the list
  std::size_t start;  // offset in the stream
  std::size_t len;
};

struct ArtStream {
  std::vector<std::uint8_t> bytes;
  std::vector<Segment> segments;
  std::vector<std::size_t> spids;  // stream offsets of shape ids
  std::size_t fdg = 0;             // stream offset of the FDG record, 0: none
  bool ok = true;
};

// The OfficeArt stream of the sheet's own drawing (MSODRAWING records outside
// embedded chart substreams, and the CONTINUE records that follow them).
ArtStream CollectArt(const List& drawList) {
  ArtStream a;
  int depth = 0;
  bool inDrawing = false;
  std::size_t ordinal = 0;
  for (const ListNode* n = drawList.headp(); n; n = n->nextp, ++ordinal) {
    const std::uint16_t id = n->id();
    if (id == kRecBof) ++depth;
    if (id == kRecEof && depth > 0) --depth;
    const bool take = depth == 0 && (id == kRecMsoDrawing || (id == kRecContinue && inDrawing));
    inDrawing = depth == 0 && (id == kRecMsoDrawing || (id == kRecContinue && inDrawing));
    if (!take) continue;
    a.segments.push_back({ordinal, a.bytes.size(), n->len()});
    a.bytes.insert(a.bytes.end(), n->body(), n->body() + n->len());
  }
  return a;
}

// Finds the shape ids and the FDG of the records in [from, to).
void WalkArt(ArtStream& a, std::size_t from, std::size_t to, int depth) {
  std::size_t pos = from;
  while (a.ok && pos + kArtHeader <= to) {
    const std::uint8_t* p = a.bytes.data() + pos;
    const std::uint16_t ver = Rd16(p) & 0x000F;
    const std::uint16_t type = static_cast<std::uint16_t>(Rd16(p + 2));
    const std::size_t len = Rd32(p + 4);
    if (len > to - pos - kArtHeader || depth > 32) {
      a.ok = false;
      return;
    }
    const std::size_t body = pos + kArtHeader;
    if (ver == 0x000F) {
      WalkArt(a, body, body + len, depth + 1);
    } else if (type == 0xF008 && len >= 8) {
      if (a.fdg != 0 || pos == 0) a.ok = a.fdg == 0 && pos != 0;
      a.fdg = pos;
    } else if (type == 0xF00A && len >= 8) {
      a.spids.push_back(body);
    } else if (type == 0xF012 && len >= 16) {
      for (std::size_t k = 4; k <= 12; k += 4) a.spids.push_back(body + k);
    } else if ((type == 0xF014 || type == 0xF017) && len >= 8) {
      a.spids.push_back(body + 4);
    }
    pos = body + len;
  }
}

// Drawing id of a sheet's drawing: the FDG at the start of its first
// MSODRAWING; 0 when there is none.
std::uint32_t SheetDrawingId(const CSCB& scb) {
  for (const ListNode* n = scb.drawList.headp(); n; n = n->nextp) {
    if (n->id() != kRecMsoDrawing) continue;
    if (n->len() >= 16 && Rd16(n->body() + 10) == 0xF008) return Rd16(n->body() + 8) >> 4;
    return 0;
  }
  return 0;
}

// What a copy's drawing becomes: a new drawing id, each cluster of the
// source's shape ids a new cluster, and the drawing group with the new
// clusters.
struct DrawingPlan {
  bool needed = false;
  ArtStream art;
  std::uint32_t newDg = 0;
  std::map<std::uint32_t, std::uint32_t> clusters;  // source cluster -> new cluster
  List group;  // the drawing group's records with the new clusters
};

// 0, or -21 when the drawing cannot be given ids of its own.
int PlanDrawing(CFCB& fcb, const CSCB& src, DrawingPlan& plan) {
  plan.art = CollectArt(src.drawList);
  ArtStream& a = plan.art;
  if (a.bytes.empty()) return 0;
  plan.needed = true;
  WalkArt(a, 0, a.bytes.size(), 0);
  if (!a.ok || a.fdg == 0) return -21;

  // The drawing group: MSODRAWINGGROUP records and their CONTINUE records,
  // one stream; its FDGG is the first record of the dggContainer.
  std::vector<std::uint8_t> stream;
  std::vector<std::pair<std::uint16_t, std::size_t>> parts;  // id, length
  for (const ListNode* n = fcb.DrawingGroupList.headp(); n; n = n->nextp) {
    if (n->id() != kRecMsoDrawingGroup && (n->id() != kRecContinue || parts.empty())) return -21;
    parts.emplace_back(n->id(), n->len());
    stream.insert(stream.end(), n->body(), n->body() + n->len());
  }
  if (stream.size() < 32 || Rd16(stream.data() + 2) != 0xF000 || Rd16(stream.data() + 10) != 0xF006) return -21;
  const std::uint8_t* gb = stream.data();
  const std::uint32_t cidcl = Rd32(gb + 20);
  const std::size_t fdggLen = Rd32(gb + 12);
  if (cidcl == 0 || cidcl > 0x10000 || fdggLen != 16 + 8 * std::size_t(cidcl - 1) || 16 + fdggLen > stream.size())
    return -21;

  std::uint32_t maxDg = 0;
  for (std::uint32_t i = 0; i + 1 < cidcl; ++i) maxDg = std::max(maxDg, Rd32(gb + 32 + 8 * i));
  for (std::int32_t s = 0; s < fcb.nSheetMax; ++s)
    if (const CSCB* scb = fcb.scbCtrl.Get(s)) maxDg = std::max(maxDg, SheetDrawingId(*scb));
  plan.newDg = maxDg + 1;
  if (plan.newDg > kMaxDrawingId) return -21;

  std::uint32_t maxSpid = 0;
  std::map<std::uint32_t, std::uint32_t> nextInCluster;  // new cluster -> next shape number
  for (std::size_t at : a.spids) {
    const std::uint32_t spid = Rd32(a.bytes.data() + at);
    if (spid == 0) continue;
    const std::uint32_t c = spid >> 10;
    if (!plan.clusters.count(c)) plan.clusters.emplace(c, 0);
  }
  std::uint32_t next = cidcl;
  for (auto& [c, nc] : plan.clusters) nc = next++;
  for (std::size_t at : a.spids) {
    const std::uint32_t spid = Rd32(a.bytes.data() + at);
    if (spid == 0) continue;
    const std::uint32_t mapped = (plan.clusters[spid >> 10] << 10) | (spid & 0x3FF);
    if (mapped > kMaxShapeId) return -21;
    maxSpid = std::max(maxSpid, mapped);
    std::uint32_t& nx = nextInCluster[mapped >> 10];
    nx = std::max(nx, (spid & 0x3FF) + 1);
  }
  const std::size_t added = plan.clusters.size();
  std::vector<std::uint8_t>& b = stream;
  const std::size_t tableEnd = 16 + fdggLen;
  std::vector<std::uint8_t> entries;
  for (const auto& [c, nc] : plan.clusters) {
    std::uint8_t e[8];
    Wr32(e, plan.newDg);
    Wr32(e + 4, nextInCluster[nc]);
    entries.insert(entries.end(), e, e + 8);
  }
  b.insert(b.begin() + static_cast<long>(tableEnd), entries.begin(), entries.end());
  Wr32(b.data() + 4, Rd32(b.data() + 4) + static_cast<std::uint32_t>(8 * added));
  Wr32(b.data() + 12, Rd32(b.data() + 12) + static_cast<std::uint32_t>(8 * added));
  Wr32(b.data() + 16, std::max(Rd32(b.data() + 16), maxSpid + 1));
  Wr32(b.data() + 20, cidcl + static_cast<std::uint32_t>(added));
  Wr32(b.data() + 24, Rd32(b.data() + 24) + static_cast<std::uint32_t>(a.spids.size()));
  Wr32(b.data() + 28, Rd32(b.data() + 28) + 1);

  // The records keep their lengths; the last one takes the added bytes, and
  // CONTINUE records what no longer fits.
  std::size_t at = 0;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    std::size_t len = i + 1 < parts.size() ? parts[i].second : b.size() - at;
    bool first = true;
    do {
      const std::size_t piece = std::min<std::size_t>(len, kMaxBody8);
      const std::uint16_t id = first ? parts[i].first : static_cast<std::uint16_t>(kRecContinue);
      if (plan.group.apd(id, static_cast<int>(piece), b.data() + at) != 0) return -40;
      at += piece;
      len -= piece;
      first = false;
    } while (len > 0);
  }

  return 0;
}

// Writes v at stream offset at of the copy's drawing list.
void PutArt32(const std::vector<ListNode*>& nodes, const ArtStream& a, std::size_t at, std::uint32_t v) {
  for (std::size_t k = 0; k < 4; ++k, v >>= 8) {
    const std::size_t off = at + k;
    for (const Segment& s : a.segments) {
      if (off >= s.start && off < s.start + s.len) {
        nodes[s.node]->body()[off - s.start] = static_cast<std::uint8_t>(v & 0xFF);
        break;
      }
    }
  }
}

void PutArt16(const std::vector<ListNode*>& nodes, const ArtStream& a, std::size_t at, std::uint16_t v) {
  for (std::size_t k = 0; k < 2; ++k, v = static_cast<std::uint16_t>(v >> 8)) {
    const std::size_t off = at + k;
    for (const Segment& s : a.segments) {
      if (off >= s.start && off < s.start + s.len) {
        nodes[s.node]->body()[off - s.start] = static_cast<std::uint8_t>(v & 0xFF);
        break;
      }
    }
  }
}

// Gives the copy's drawing its planned ids (the copy's list holds the
// source's records node for node).
void ApplyDrawing(CSCB& copy, const DrawingPlan& plan) {
  std::vector<ListNode*> nodes;
  for (ListNode* n = copy.drawList.headp(); n; n = n->nextp) nodes.push_back(n);
  const ArtStream& a = plan.art;
  const std::uint8_t* fdg = a.bytes.data() + a.fdg;
  PutArt16(nodes, a, a.fdg, static_cast<std::uint16_t>((plan.newDg << 4) | (Rd16(fdg) & 0x000F)));
  const std::uint32_t last = Rd32(fdg + 12);
  auto map = [&](std::uint32_t spid) {
    auto it = plan.clusters.find(spid >> 10);
    return it == plan.clusters.end() ? spid : (it->second << 10) | (spid & 0x3FF);
  };
  PutArt32(nodes, a, a.fdg + 12, map(last));
  for (std::size_t at : a.spids) {
    const std::uint32_t spid = Rd32(a.bytes.data() + at);
    if (spid != 0) PutArt32(nodes, a, at, map(spid));
  }
}

// In a copied OBJ, the picture-formula sub-record (the link to an embedded
// object's storage, which stays the source's) becomes the end of the record.
void CutObjectLinks(CSCB& copy) {
  for (ListNode* n = copy.drawList.headp(); n; n = n->nextp) {
    if (n->id() != kRecObj) continue;
    std::size_t at = 0;
    const std::size_t len = n->len();
    while (at + 4 <= len) {
      const std::uint16_t ft = static_cast<std::uint16_t>(Rd16(n->body() + at));
      const std::size_t cb = Rd16(n->body() + at + 2);
      if (ft == 0) break;
      if (ft == kFtPictFmla) {
        std::vector<std::uint8_t> body(n->body(), n->body() + at + 4);
        Wr16(body.data() + at, 0);
        Wr16(body.data() + at + 2, 0);
        copy.drawList.Rewrite(n, static_cast<int>(body.size()), body.data());
        break;
      }
      at += 4 + cb;
    }
  }
}

// Removes the drawing selections of a copy: they name the source's shapes.
void DropSelections(CSCB& copy) {
  ListNode* prev = nullptr;
  for (ListNode* n = copy.drawList.headp(); n;) {
    ListNode* following = n->nextp;
    if (n->id() == kRecMsoDrawingSelection) {
      copy.drawList.DelRec(n, prev);
    } else {
      prev = n;
    }
    n = following;
  }
}

// ---- Names of a copied sheet --------------------------------------------------

// The own-book XTI entries as (first, last); (-1, -1) for others.
std::vector<std::pair<int, int>> OwnXti(const CFCB& fcb) {
  std::vector<std::pair<int, int>> out;
  const int own = FindOwnSupBook(fcb);
  for (const ListNode* n = fcb.XtiList.headp(); n; n = n->nextp) {
    if (n->len() >= 6 && own >= 0 && static_cast<int>(Rd16(n->body())) == own)
      out.emplace_back(static_cast<int>(Rd16(n->body() + 2)), static_cast<int>(Rd16(n->body() + 4)));
    else
      out.emplace_back(-1, -1);
  }
  return out;
}

bool NamesExactlySheet(const std::vector<std::pair<int, int>>& xti, std::size_t index, int sheet) {
  return index < xti.size() && xti[index].first == sheet && xti[index].second == sheet;
}

// The NAME bodies that belong to sheet src: its own names, and book-level
// names whose first token is a 3-D reference to exactly that sheet (unless
// the sheet has a name of the same text).
std::vector<std::vector<std::uint8_t>> SheetNames(const CFCB& fcb, int src) {
  std::vector<std::vector<std::uint8_t>> local;
  std::vector<std::u16string> localText;
  std::vector<std::vector<std::uint8_t>> book;
  std::vector<std::u16string> bookText;
  const auto xti = OwnXti(fcb);
  for (const ListNode* n = fcb.NameList.headp(); n; n = n->nextp) {
    NameView v;
    if (n->id() != kRecName || !ReadName(std::span<const std::uint8_t>(n->body(), n->len()), true, v)) continue;
    if (v.text.empty()) continue;
    std::vector<std::uint8_t> body(n->body(), n->body() + n->len());
    if (v.itab == src + 1) {
      local.push_back(std::move(body));
      localText.push_back(v.text);
    } else if (v.itab == 0 && v.formula.size() >= 3) {
      const std::uint8_t t = v.formula[0];
      if ((t == 0x3A || t == 0x3B) && NamesExactlySheet(xti, Rd16(v.formula.data() + 1), src)) {
        book.push_back(std::move(body));
        bookText.push_back(v.text);
      }
    }
  }
  for (std::size_t i = 0; i < book.size(); ++i) {
    const bool shadowed = std::any_of(localText.begin(), localText.end(), [&](const std::u16string& t) {
      return Utf16EqualNoCase(t, bookText[i]);
    });
    if (!shadowed) local.push_back(std::move(book[i]));
  }
  return local;
}

// Makes body a name of sheet at whose 3-D references to sheet from name
// XTI entry xti instead.
void RetargetName(std::vector<std::uint8_t>& body, const std::vector<std::pair<int, int>>& entries, int from,
                  int at, std::uint16_t xti) {
  NameView v;
  if (!ReadName(body, true, v)) return;
  Wr16(body.data() + 8, static_cast<std::uint32_t>(at + 1));
  std::span<std::uint8_t> t(body.data() + v.formulaAt, v.formula.size());
  ForEachToken(t, true, [&](std::size_t pos, std::size_t) {
    const std::uint8_t row = FormulaParamRow(t[pos]);
    if ((row == kRowRef3d || row == kRowArea3d) && NamesExactlySheet(entries, Rd16(&t[pos + 1]), from))
      Wr16(&t[pos + 1], xti);
  });
}

}  // namespace

// ---- Append -------------------------------------------------------------------

int XP_SetAddSheet(std::uint32_t dwID, std::int32_t nSheetCnt) {
  int rc = 0;
  CFCB* fcb = WritableBook(dwID, rc);
  if (fcb == nullptr) return rc;
  if (nSheetCnt < 1 || nSheetCnt > MaxSheets(*fcb) - fcb->nSheetMax) return -34;
  try {
    const int old = fcb->nSheetMax;
    if (static_cast<int>(fcb->scbCtrl.size()) > old) fcb->scbCtrl.Delete(static_cast<std::uint32_t>(old), 0xFFFFFFFFu);
    fcb->scbCtrl.Insert(static_cast<std::uint32_t>(old), static_cast<std::uint32_t>(nSheetCnt));
    fcb->nSheetMax += nSheetCnt;
    UpdateOwnSupBook(*fcb);
    return UpdateTabId(*fcb, true, old, nSheetCnt, old);
  } catch (const std::bad_alloc&) {
    return -40;
  }
}

// ---- Delete -------------------------------------------------------------------

int XP_SetDelSheet(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t nSheetCnt) {
  int rc = 0;
  CFCB* fcb = WritableBook(dwID, rc);
  if (fcb == nullptr) return rc;
  const int max = fcb->nSheetMax;
  if (nSheetNo < 0 || nSheetNo >= max) return -34;
  // The count is cut at the last sheet before it is checked: (2, 5) of three
  // sheets deletes sheet 2, (0, 3) is refused.
  if (nSheetCnt < 1) return -34;
  if (nSheetCnt > max - nSheetNo) nSheetCnt = max - nSheetNo;
  if (nSheetCnt >= max) return -34;
  const int d = nSheetNo;
  const int c = nSheetCnt;
  bool visibleLeft = false;
  for (int s = 0; s < max; ++s) {
    const CSCB* scb = fcb->scbCtrl.Get(s);
    const std::uint16_t state = scb ? scb->sheetState : 0;
    if (s >= d && s < d + c) {
      if (state & kStateUndeletable) return -4;
    } else if ((state & 0x0003) == 0) {
      visibleLeft = true;
    }
  }
  if (!visibleLeft) return -34;
  const bool biff8 = fcb->IsBiff8();

  try {
    // Names that go with the sheets (1-based among the NAME records), and the
    // XTI entries that name nothing but deleted sheets.
    std::vector<std::uint16_t> goneNames;
    std::uint16_t index = 0;
    for (ListNode* n = fcb->NameList.headp(); n; n = n->nextp) {
      if (n->id() != kRecName) continue;
      ++index;
      NameView v;
      if (ReadName(std::span<const std::uint8_t>(n->body(), n->len()), biff8, v) && v.itab >= d + 1 &&
          v.itab < d + c + 1)
        goneNames.push_back(index);
    }
    std::vector<std::uint8_t> goneXti;
    for (const auto& [f, l] : OwnXti(*fcb)) {
      int nf = static_cast<std::int16_t>(f), nl = static_cast<std::int16_t>(l);
      goneXti.push_back(f >= 0 && nf >= 0 && nl >= nf && !MoveSheetRange(nf, nl, false, d, c) ? 1 : 0);
    }
    auto isGone = [&](std::uint16_t i) { return std::binary_search(goneNames.begin(), goneNames.end(), i); };
    // A BIFF5 name token has no error token of its size.
    if (!biff8 && !goneNames.empty()) {
      bool named = false;
      ForEachTokenStream(*fcb, [&](std::span<std::uint8_t> t) {
        ForEachToken(t, false, [&](std::size_t pos, std::size_t n) {
          if (FormulaParamRow(t[pos]) == kRowName && n >= 3 && isGone(static_cast<std::uint16_t>(Rd16(&t[pos + 1]))))
            named = true;
        });
      });
      if (named) return -6;
    }

    fcb->scbCtrl.Delete(static_cast<std::uint32_t>(d), static_cast<std::uint32_t>(c));
    fcb->nSheetMax -= c;
    ForgetSheetCaches(*fcb);
    if (int r = Set_NameLst(dwID, 0, d, c); r != 0) return r;

    // References to what went: error tokens; later names move back.
    ForEachTokenStream(*fcb, [&](std::span<std::uint8_t> t) {
      ForEachToken(t, biff8, [&](std::size_t pos, std::size_t n) {
        const std::uint8_t row = FormulaParamRow(t[pos]);
        if (row == kRowName && n >= 3) {
          const std::uint16_t i = static_cast<std::uint16_t>(Rd16(&t[pos + 1]));
          if (isGone(i)) {
            if (biff8) t[pos] = static_cast<std::uint8_t>(t[pos] + kRefErrStep);
          } else {
            const auto before = std::lower_bound(goneNames.begin(), goneNames.end(), i) - goneNames.begin();
            Wr16(&t[pos + 1], static_cast<std::uint32_t>(i - before));
          }
        } else if (biff8 && (row == kRowRef3d || row == kRowArea3d) && n >= 3) {
          const std::uint16_t x = static_cast<std::uint16_t>(Rd16(&t[pos + 1]));
          if (x < goneXti.size() && goneXti[x]) t[pos] = static_cast<std::uint8_t>(t[pos] + kErr3dStep);
        }
      });
    });
    if (!biff8) RenumberCellTokens5(*fcb, false, d, c);

    int active = fcb->nActiveSheet;
    if (active >= d && active < d + c) active = d - 1;
    else if (active >= d + c) active -= c;
    fcb->nActiveSheet = static_cast<std::uint16_t>(std::max(active, 0));
    UpdateOwnSupBook(*fcb);
    return UpdateTabId(*fcb, false, d, c, max);
  } catch (const std::bad_alloc&) {
    return -40;
  }
}

// ---- Copy -----------------------------------------------------------------------

int XP_CopySheetW(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t nInsertPos,
                  std::u16string_view szSheetName) {
  int rc = 0;
  CFCB* fcb = WritableBook(dwID, rc);
  if (fcb == nullptr) return rc;
  const int max = fcb->nSheetMax;
  if (nSheetNo < 0 || nSheetNo >= max) return -34;
  if (nInsertPos < 0 || nInsertPos > max) return -34;
  if (fcb->pBookFcb->fExtSupBook) return -34;
  if (!szSheetName.empty() && !CSCB::IsValidSheetName(szSheetName)) return -34;
  if (max >= MaxSheets(*fcb)) return -34;
  CSCB* src = fcb->scbCtrl.Get(nSheetNo);
  if (src == nullptr) src = fcb->scbCtrl.GetSCB(nSheetNo);
  if (src == nullptr) return -40;
  if (src->IsCarried()) return -6;
  if (!szSheetName.empty() && fcb->scbCtrl.CheckSheetName(szSheetName)) return -21;
  const bool biff8 = fcb->IsBiff8();

  try {
    std::vector<std::vector<std::uint8_t>> names;
    DrawingPlan plan;
    if (biff8) {
      names = SheetNames(*fcb, nSheetNo);
      if (!names.empty() && static_cast<std::size_t>(fcb->XtiList.count()) >= kXtiMaxEntries) return -100;
      if (int r = PlanDrawing(*fcb, *src, plan); r != 0) return r;
    }
    if (static_cast<int>(fcb->scbCtrl.size()) > max) fcb->scbCtrl.Delete(static_cast<std::uint32_t>(max), 0xFFFFFFFFu);
    if (fcb->scbCtrl.Copy(static_cast<std::uint32_t>(nSheetNo), static_cast<std::uint32_t>(nInsertPos),
                          szSheetName) != 1)
      return szSheetName.empty() ? -40 : -21;
    fcb->nSheetMax += 1;
    ForgetSheetCaches(*fcb);
    CSCB& copy = *fcb->scbCtrl.Get(nInsertPos);
    // A code name names one sheet of the book's macros.
    copy.codeName = CBuffer();
    if (biff8) {
      DropSelections(copy);
      CutObjectLinks(copy);
      if (plan.needed) {
        ApplyDrawing(copy, plan);
        fcb->DrawingGroupList = std::move(plan.group);
      }
    }
    if (int r = Set_NameLst(dwID, 1, nInsertPos, 1); r != 0) return r;
    if (!biff8) RenumberCellTokens5(*fcb, true, nInsertPos, 1);

    if (!names.empty()) {
      const int from = nSheetNo >= nInsertPos ? nSheetNo + 1 : nSheetNo;
      const int xti = RefTableAccess(fcb, nInsertPos);
      if (xti < 0) return xti;
      const auto entries = OwnXti(*fcb);
      for (auto& body : names) {
        RetargetName(body, entries, from, nInsertPos, static_cast<std::uint16_t>(xti));
        if (fcb->NameList.apd(kRecName, static_cast<int>(body.size()), body.data()) != 0) return -40;
      }
    }
    if (fcb->nActiveSheet >= nInsertPos) fcb->nActiveSheet = static_cast<std::uint16_t>(fcb->nActiveSheet + 1);
    UpdateOwnSupBook(*fcb);
    return UpdateTabId(*fcb, true, nInsertPos, 1, max);
  } catch (const std::bad_alloc&) {
    return -40;
  }
}

int XP_CopySheet(std::uint32_t dwID, std::int32_t nSheetNo, std::int32_t nInsertPos, std::string_view szSheetName) {
  return XP_CopySheetW(dwID, nSheetNo, nInsertPos, platform::AnsiToUtf16(szSheetName));
}

}  // namespace QorvexR
