/*
 * Gives each distinct set of cell attributes of a book a number and formats cells by it: staged
 * attributes are merged onto the cell's current XF, normalised, and registered unless an equal
 * record exists. SetXf, SetXfExt and the line functions all go through GetXforIndex, which
 * remembers merge results, and cells without a record get a BLANK or MULBLANK. UserXfList holds
 * the plain attribute records, XfList the encoded bodies, and Register appends to both. The index
 * over UserXfList is checked by length and tail before use and rebuilt when they differ.
 */
#include "format/xf_registry.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <unordered_map>
#include <vector>

#include "biff/record_ids.h"
#include "engine/fcb.h"
#include "format/memo_table.h"
#include "model/cell_records.h"

// XF record bodies as the registry writes them (little-endian):
//
//   BIFF8 (20 bytes)
//   OFFSET SIZE DESCRIPTION
//   0      2    font number
//   2      2    number format index
//   4      2    bit 0 locked, bit 1 hidden (cell XF, parent style XF 0)
//   6      2    bits 0-2 horizontal, 3 wrap, 4-6 vertical, 7 justify last
//               line, 8-15 rotation
//   8      2    bits 0-3 indent, 4 shrink, 5 merged, 10-15 used attributes
//   10     1    bits 0-3 left style, 4-7 right style
//   11     1    bits 0-3 top style, 4-7 bottom style
//   12     2    bits 0-6 left colour, 7-13 right colour, 14-15 diagonals
//   14     4    bits 0-6 top colour, 7-13 bottom colour, 14-20 diagonal
//               colour, 21-24 diagonal style, 26-31 fill pattern
//   18     2    bits 0-6 pattern colour, 7-13 pattern background
//
//   BIFF5 (16 bytes)
//   0      2    font number
//   2      2    number format index
//   4      2    bit 0 locked, bit 1 hidden
//   6      2    bits 0-2 horizontal, 3 wrap, 4-6 vertical, 7 justify last
//               line, 8-9 orientation, 10-15 used attributes
//   8      2    bits 0-6 pattern colour, 7-13 pattern background
//   10     2    bits 0-5 fill pattern, 6-8 bottom style, 9-15 bottom colour
//   12     2    bits 0-2 top, 3-5 left, 6-8 right style, 9-15 top colour
//   14     2    bits 0-6 left colour, 7-13 right colour
//
// A solid fill (pattern 1) shows the pattern colour, so the background
// colour the caller asked for is stored there and the two are exchanged.

namespace QorvexR {

// The lookup side of UserXfList. The node pointers are borrowed from that list, and the numbers in
// both maps are positions in it, so all members have to be refreshed together.
struct XfIndex::Impl {
  std::vector<const ListNode*> entries;           // entry k describes XF 21 + k
  std::unordered_map<std::string, int> byBytes;   // 52 bytes -> entry
  const ListNode* tail = nullptr;
  // Results of staging a record onto an XF index: base XF and the staged
  // record -> resulting XF. Registered XFs never change, so a result holds as
  // long as the list does.
  struct MergeKey {
    std::int32_t base;
    CELLATTR_t staged;
    bool operator==(const MergeKey& o) const {
      return base == o.base && std::memcmp(&staged, &o.staged, sizeof staged) == 0;
    }
  };
  // The key is hashed and compared as raw bytes; padding would hold arbitrary values and make
  // equal keys differ.
  static_assert(sizeof(MergeKey) == 56, "a merge key is seven words, without padding");
  MemoTable<MergeKey> merged;
};

XfIndex::XfIndex() : impl(std::make_unique<Impl>()) {}
// Defined here because destroying the unique_ptr needs the complete Impl.
XfIndex::~XfIndex() = default;

void InitCellAttr(CELLATTR_t* attr) { *attr = kUnsetCellAttr; }

int XM_InitAttr(CELLATTR_t* attr) {
  InitCellAttr(attr);
  return 0;
}

namespace {

constexpr std::uint16_t kAttrRecordId = 0x00E0;
constexpr int kAttrRecordLen = static_cast<int>(sizeof(CELLATTR_t));

// Every byte of the record counts, so two records that look alike but differ in an ignored field
// would get separate XFs. Merge therefore normalises through MdfCellAttr before a record comes
// here.
std::string Key(const CELLATTR_t& a) { return std::string(reinterpret_cast<const char*>(&a), sizeof a); }

// A node of another length still takes up an entry, so that entry k stays the k-th node, but it
// cannot be found by its bytes. Of equal records emplace keeps the first, so the lowest number is
// handed out. The merge results go too, as they were numbered for the former list.
[[gnu::noinline]] void Rebuild(CFCB& fcb, XfIndex::Impl& ix) {
  ix.entries.clear();
  ix.byBytes.clear();
  ix.merged.Clear();
  for (const ListNode* n = fcb.UserXfList.headp(); n; n = n->nextp) {
    const int k = static_cast<int>(ix.entries.size());
    ix.entries.push_back(n);
    if (n->len() == kAttrRecordLen) ix.byBytes.emplace(std::string(reinterpret_cast<const char*>(n->body()), kAttrRecordLen), k);
  }
  ix.tail = fcb.UserXfList.tailp();
}

// Every access to the index goes through here. A record edited in place changes neither the length
// nor the tail and would go unnoticed, so registered records must not be altered.
XfIndex::Impl& Index(CFCB& fcb) {
  if (!fcb.xfIndex) fcb.xfIndex = std::make_unique<XfIndex>();
  XfIndex::Impl& ix = *fcb.xfIndex->impl;
  if (static_cast<std::int32_t>(ix.entries.size()) != fcb.UserXfList.count() || ix.tail != fcb.UserXfList.tailp())
    Rebuild(fcb, ix);
  return ix;
}

bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

int RowLimit(const CFCB& fcb) { return fcb.IsBiff8() ? 65536 : 16384; }

// Positions of the XF fields of a row's records, by column.
struct RowXf {
  int col;
  std::uint8_t* xf;
};

// Calls f(column, XF field, offset of the record in the row's images) for
// each cell of row y, in column order, from the record at offset from on.
template <class F>
void ForEachCellXf(CSCB& scb, int y, std::size_t from, F&& f) {
  // f receives pointers into these images and may write an XF through them, but it must not insert
  // or delete cell records while the walk runs.
  std::span<std::uint8_t> run = scb.cellList.MutableRowImages(y);
  std::size_t off = from;
  while (off + 4 <= run.size()) {
    std::uint8_t* img = run.data() + off;
    const std::size_t n = StoredImageSize(img, run.size() - off);
    // A size of 0 would keep off where it is and loop for ever.
    if (n == 0) break;
    const std::uint16_t id = Rd16(img);
    const std::uint16_t len = Rd16(img + 2);
    std::uint8_t* body = img + 4;
    if (IsSingleCellRecord(id) && len >= 6) {
      if (!f(static_cast<int>(Rd16(body + 2)), body + 4, off)) return;
    } else if (IsMulRecord(id) && len >= 6) {
      const int step = MulEntrySize(id);
      const int first = Rd16(body + 2);
      // The 6 bytes are the row, the first column and the last column. A MULBLANK over three
      // columns has len 12 and entries of 2 bytes, and (12 - 6) / 2 gives 3.
      const int count = (len - 6) / step;
      for (int i = 0; i < count; ++i)
        if (!f(first + i, body + 4 + step * i, off)) return;
    }
    off += n;
  }
}

// Where in row y's images a search for column x may start. The records of a
// row are in column order and do not overlap, so a search may start at the
// record of the cell found last when that cell lies in the row at or left of
// x; otherwise at the first record.
std::size_t SearchStart(const CSCB& scb, int x, int y) {
  // With column 5 found last, a search for column 9 in that row starts at the record of column 5,
  // and one for column 3 starts at offset 0. A changed layout version makes the remembered offset
  // meaningless.
  const ListEx::FoundCell& last = scb.cellList.lastFound;
  return last.version == scb.cellList.layoutVersion() && last.y == y && last.x <= x ? last.offset : 0;
}

// The key puts the row above the 8 bits of the column, so keys sort by row first: row 2, column 3
// gives 515. A column above 255 would run into the row bits, so callers pass checked columns. The
// range is only ever widened here.
void WidenKeys(CSCB& scb, int x, int y) {
  const std::int32_t k = (y << 8) | x;
  if (k < scb.lMinKey) scb.lMinKey = k;
  if (k > scb.lMaxKey) scb.lMaxKey = k;
}

// The merged-range entry of a rectangle: first row, last row, first column,
// last column.
struct MergeRange {
  std::uint16_t r1, r2, c1, c2;
  // The bounds are inclusive, so ranges that share a single cell intersect.
  bool Intersects(const MergeRange& o) const { return r1 <= o.r2 && o.r1 <= r2 && c1 <= o.c2 && o.c1 <= c2; }
  bool operator==(const MergeRange& o) const { return r1 == o.r1 && r2 == o.r2 && c1 == o.c1 && c2 == o.c2; }
};

// Reads 8 bytes, so the caller checks the length of the node first.
MergeRange ReadMerge(const ListNode* n) {
  const std::uint8_t* b = n->body();
  return {Rd16(b), Rd16(b + 2), Rd16(b + 4), Rd16(b + 6)};
}

// Adding a range removes the ranges it overlaps: with rows 0-1, columns 0-1 in the list, adding
// rows 1-2, columns 1-2 deletes the older range because both hold the cell at row 1, column 1. An
// equal range already present ends the search without a second entry.
int AddMerge(CSCB& scb, const MergeRange& m) {
  const std::array<std::uint16_t, 4> last{m.r1, m.r2, m.c1, m.c2};
  if (scb.lastMerge == last) return 0;
  ListNode* prev = nullptr;
  for (ListNode* n = scb.mergeList.headp(); n;) {
    ListNode* next = n->nextp;
    if (n->len() >= 8) {
      const MergeRange e = ReadMerge(n);
      if (e == m) {
        scb.lastMerge = last;
        return 0;
      }
      if (e.Intersects(m)) {
        // next was read before the node is deleted, and prev stays as it is because it now
        // precedes next.
        scb.mergeList.DelRec(n, prev);
        n = next;
        continue;
      }
    }
    prev = n;
    n = next;
  }
  std::uint8_t body[8];
  Wr16(body, m.r1);
  Wr16(body + 2, m.r2);
  Wr16(body + 4, m.c1);
  Wr16(body + 6, m.c2);
  if (scb.mergeList.apd(kRecMergedCells, 8, body) != 0) return -40;
  // Set only after the append has worked; otherwise a repeat of a failed request would return 0
  // without storing the range.
  scb.lastMerge = last;
  return 0;
}

}  // namespace

int AddMergeRange(CSCB& scb, std::uint16_t r1, std::uint16_t r2, std::uint16_t c1, std::uint16_t c2) {
  return AddMerge(scb, {r1, r2, c1, c2});
}

// With pOverFile the answer comes from the alignment word of FirstXf: 0x0010 is vertical alignment
// 1 with every other bit of the word clear. If any other bit is set, the answer is 2 even when the
// vertical field holds 1.
int DefaultVerticalAlignment(const CFCB& fcb) {
  if (fcb.pOverFile) return Rd16(fcb.pBookFcb->FirstXf.data() + 6) == 0x0010 ? 1 : 2;
  return fcb.pBookFcb && fcb.pBookFcb->nVerYear >= 2002 ? 1 : 2;
}

CELLATTR_t DefXfUsr(const CFCB& fcb) {
  CELLATTR_t a;
  InitCellAttr(&a);
  a.FntNo = 0;
  a.FmtNo = 0;
  a.alcH = 0;
  a.alcV = static_cast<std::int16_t>(DefaultVerticalAlignment(fcb));
  a.alcO = 0;
  a.Locked = 1;
  a.Hidden = 0;
  return a;
}

// Returns a copy, which stays good when a later registration grows the list. XF 25 is entry 4;
// numbers below 21, numbers past the end and records of another length give the default
// attributes.
CELLATTR_t GetXfPtr(CFCB& fcb, int xfno) {
  if (xfno >= kFirstUserXf) {
    const auto& ix = Index(fcb);
    const std::size_t k = static_cast<std::size_t>(xfno - kFirstUserXf);
    if (k < ix.entries.size() && ix.entries[k]->len() == kAttrRecordLen) {
      CELLATTR_t a;
      std::memcpy(&a, ix.entries[k]->body(), sizeof a);
      return a;
    }
  }
  return DefXfUsr(fcb);
}

namespace {

// Cells come in column order, so the first column at or beyond x settles the search: equal means
// found, greater means the cell has no record.
[[gnu::noinline]] std::uint8_t* FindXf(CSCB& scb, int x, int y) {
  ListEx::FoundCell& last = scb.cellList.lastFound;
  std::uint8_t* found = nullptr;
  std::size_t at = 0;
  ForEachCellXf(scb, y, SearchStart(scb, x, y), [&](int col, std::uint8_t* xf, std::size_t off) {
    if (col < x) return true;
    if (col == x) found = xf, at = off;
    return false;
  });
  // Only a found cell is remembered: a cell appended later must be seen.
  if (found) last = {scb.cellList.layoutVersion(), x, y, found, at};
  return found;
}

}  // namespace

// Repeated access to one cell is answered from lastFound without a walk. The address points into
// the stored record and holds only while the layout version stays the same, so callers use it
// before they insert anything. Null means that the cell has no record.
std::uint8_t* GetXfAddr(CSCB& scb, int x, int y) {
  const ListEx::FoundCell& last = scb.cellList.lastFound;
  if (last.version == scb.cellList.layoutVersion() && last.x == x && last.y == y) return last.xf;
  return FindXf(scb, x, y);
}

// A missing book is the only error; without the sheet xfno comes back unchanged.
int XM_GetXfno(CFCB* fcb, int sheet, int xfno, int x, int y) {
  if (fcb == nullptr) return -2;
  CSCB* scb = fcb->scbCtrl.Get(sheet);
  if (scb == nullptr) return xfno;
  return DefaultCellXf(*scb, xfno, x, y);
}

// Looks for the format of a cell that has no XF of its own: first its row, then its column, then
// xfno itself. An xfno other than kDefaultCellXf is returned at once, and a negative y or x skips
// the row or the column step.
int DefaultCellXfOf(CSCB& sheet, int xfno, int x, int y) {
  CSCB* scb = &sheet;
  if (xfno != kDefaultCellXf || (scb->rowList.count() == 0 && scb->colInfoList.headp() == nullptr)) return xfno;
  std::uint32_t ix = 0;
  if (y >= 0 && scb->rowList.Search(static_cast<std::uint32_t>(y), &ix) == 1) {
    const ListEsRec* r = scb->rowList.at(ix);
    // The row's XF occupies the low 12 bits of its last word.
    if (r && r->len() >= 16 && (Rd16(r->body() + 12) & 0x0080) != 0) {
      const int rowXf = Rd16(r->body() + 14) & 0x0FFF;
      // A row that carries the default XF does not decide the matter, and the column formats are
      // still tried.
      if (rowXf != kDefaultCellXf) return rowXf;
    }
  }
  if (x >= 0) {
    for (const ListNode* n = scb->colInfoList.headp(); n; n = n->nextp) {
      if (n->len() < 8) continue;
      const std::uint8_t* b = n->body();
      // Both column bounds are inclusive. Of several entries covering x, the first with an XF
      // other than the default wins.
      if (x >= Rd16(b) && x <= Rd16(b + 2) && Rd16(b + 6) != kDefaultCellXf) return Rd16(b + 6);
    }
  }
  return xfno;
}

// Brings a record into one normal form, so that equal formatting gives equal bytes for the lookup
// in Register and the values fit the bit fields of the encoders. The order of the steps matters,
// since later ones rely on ranges set by earlier ones.
int MdfCellAttr(CELLATTR_t* a, const CFCB* fcb) {
  if (fcb == nullptr) return -3;
  if (a->FntNo < 0) a->FntNo = 0;
  if (a->FmtNo < 0) a->FmtNo = 0;
  if (!InRange(a->alcH, 0, 8)) a->alcH = 0;
  if (!InRange(a->alcV, 0, 4)) a->alcV = static_cast<std::int16_t>(DefaultVerticalAlignment(*fcb));
  if (!InRange(a->alcK, 0, 1)) a->alcK = -1;
  if (!InRange(a->Locked, 0, 1)) a->Locked = 1;
  if (!InRange(a->Hidden, 0, 1)) a->Hidden = 0;
  // The same order as colours further down, because the last loop pairs style i with colour i.
  std::int16_t* edges[] = {&a->sTop, &a->sBtm, &a->sLft, &a->sRit};
  if (fcb->IsBiff8()) {
    // Downward rotations are stored above 90: -45 becomes 135 and -90 becomes 180. This has to
    // come before the range check, which would reset a negative value to 0. The value 255 lies
    // outside the range and is kept.
    if (a->alcO97 < 0) a->alcO97 = static_cast<std::int16_t>(90 - a->alcO97);
    if (a->alcO97 != 255 && !InRange(a->alcO97, 0, 180)) a->alcO97 = 0;
    if (a->alcH == 6 && a->alcO97 != 0) a->alcO97 = 0;
    for (std::int16_t* s : edges)
      if (!InRange(*s, 0, 13) && *s != 255) *s = -1;
    if (!InRange(a->sDiag, 0, 13) && a->sDiag != 255) a->sDiag = -1;
    if (!InRange(a->fSFit, 0, 1)) a->fSFit = -1;
    if (!InRange(a->fMCell, 0, 1)) a->fMCell = 0;
    if (!InRange(a->sgDiag, 0, 3)) a->sgDiag = 0;
    if (!InRange(a->pDiag, 8, 63)) a->pDiag = 64;
    // An indent survives only with horizontal alignment 1, and only up to 15, the largest value of
    // its 4-bit field.
    if (!(a->alcH == 1 && InRange(a->sIdnt, 0, 15))) a->sIdnt = 0;
    // A diagonal without direction or style first loses its colour. The next line then gives any
    // styled diagonal a colour again, so style 1 with direction 0 ends with colour 64.
    if (a->sgDiag == 0 || a->sDiag <= 0) a->pDiag = 0;
    if (a->sDiag > 0 && a->pDiag == 0) a->pDiag = 64;
  } else {
    if (a->sIdnt > 0) {
      a->sIdnt = 0;
      a->alcH = 0;
    }
    if (!InRange(a->alcO, 0, 3)) a->alcO = 0;
    // BIFF5 has 3 bits for an edge style, hence the limit of 7 against 13 in BIFF8.
    for (std::int16_t* s : edges)
      if (!InRange(*s, 0, 7) && *s != 255) *s = -1;
  }
  std::int16_t* colours[] = {&a->pTop, &a->pBtm, &a->pLft, &a->pRit};
  for (std::int16_t* c : colours)
    if (!InRange(*c, 8, 63)) *c = 64;
  if (a->fPat < 0) a->fPat = 0;
  if (!InRange(a->fPatFG, 8, 63)) a->fPatFG = 64;
  if (!InRange(a->fPatBG, 8, 63)) a->fPatBG = 65;
  // A background colour without a pattern would not show, so it becomes a solid fill: fPat 0 with
  // fPatBG 13 turns into fPat 1. This relies on the line above having set an absent background to
  // 65.
  if (a->fPat == 0 && a->fPatBG != 65) a->fPat = 1;
  // An edge that is not drawn has colour 0, so records that differ only in the colour of a missing
  // edge become equal.
  for (int i = 0; i < 4; ++i) {
    if (*edges[i] <= 0) *colours[i] = 0;
    else if (*colours[i] == 0) *colours[i] = 64;
  }
  return 0;
}

namespace {

// Merge of a staged record onto a copy of base (first half of GetXfor).
CELLATTR_t Merge(const CFCB& fcb, const CELLATTR_t& base, const CELLATTR_t& s) {
  // Fields of s that fail their test below keep the value of base. The tests differ on zero: a
  // staged alcH of 0 replaces the base, while a staged FntNo or FmtNo of 0 changes nothing.
  CELLATTR_t r = base;
  if (s.FntNo > 0) r.FntNo = s.FntNo;
  if (s.FmtNo > 0) r.FmtNo = s.FmtNo;
  if (s.alcH >= 0) r.alcH = s.alcH;
  if (s.alcV >= 0) r.alcV = s.alcV;
  if (r.alcK < 0) r.alcK = 0;
  if (s.alcK == 0 || s.alcK == 1) r.alcK = s.alcK;
  if (s.alcO > 0) r.alcO = s.alcO;
  std::int16_t* re[] = {&r.sTop, &r.sBtm, &r.sLft, &r.sRit};
  const std::int16_t se[] = {s.sTop, s.sBtm, s.sLft, s.sRit};
  for (int i = 0; i < 4; ++i)
    if (se[i] >= 0) *re[i] = se[i];
  // Both 0 and 255 staged for an edge end up as no line, since 255 was copied above and is turned
  // into 0 here.
  for (std::int16_t* e : re)
    if (*e < 0 || *e == 255) *e = 0;
  std::int16_t* rc[] = {&r.pTop, &r.pBtm, &r.pLft, &r.pRit};
  const std::int16_t sc[] = {s.pTop, s.pBtm, s.pLft, s.pRit};
  // Only colours 1 to 63 are taken over, so a staged 64 leaves the colour of the base.
  for (int i = 0; i < 4; ++i)
    if (sc[i] > 0 && sc[i] < 64) *rc[i] = sc[i];
  if (s.fPat >= 0) r.fPat = s.fPat;
  if (s.fPatFG >= 0) r.fPatFG = s.fPatFG;
  if (s.fPatBG >= 0) r.fPatBG = s.fPatBG;
  // A staged background of 0 removes the fill. MdfCellAttr then turns the colours 0 and 0 into 64
  // and 65, and with 65 as background the pattern stays 0.
  if (s.fPatBG == 0) {
    r.fPat = 0;
    r.fPatFG = 0;
  }
  // A staged 1 counts as nothing staged. The default record of GetXfPtr has Locked 1, and
  // combining it with an unlocked XF leaves that one unlocked.
  if (s.Locked != 1 && s.Locked != -1) r.Locked = s.Locked;
  if (s.Hidden > 0) r.Hidden = s.Hidden;
  // An indent is taken in both formats: BIFF5 has none, and its
  // normalisation turns a staged indent into general alignment.
  if (!fcb.IsBiff8() && s.sIdnt > 0) r.sIdnt = s.sIdnt;
  if (fcb.IsBiff8()) {
    if (r.fSFit < 0) r.fSFit = 0;
    if (s.fSFit == 0 || s.fSFit == 1) r.fSFit = s.fSFit;
    if (r.fMCell < 0) r.fMCell = 0;
    if (s.sDiag >= 0) r.sDiag = s.sDiag;
    if (s.pDiag >= 0) r.pDiag = s.pDiag;
    if (r.sDiag < 0 || r.sDiag == 255) r.sDiag = 0;
    if (r.pDiag < 0) r.pDiag = 0;
    if (r.sIdnt < 0) r.sIdnt = 0;
    if (s.fSFit >= 0) r.fSFit = s.fSFit;
    if (s.fMCell > 0) r.fMCell = s.fMCell;
    // Two different directions add up: base 1 with staged 2 gives 3, which is both diagonals. A
    // staged 0 clears them, and a base without any takes the staged value as it is.
    if (s.sgDiag >= 0 && s.sgDiag != r.sgDiag) {
      if (r.sgDiag <= 0) r.sgDiag = s.sgDiag;
      else r.sgDiag = s.sgDiag != 0 ? 3 : 0;
    }
    if (s.sIdnt > 0) r.sIdnt = s.sIdnt;
    // Here -1 is a real rotation, stored as 91 after normalisation, and not a mark for an unset
    // field. Values outside -90 to 180 leave the rotation of the base, except 255.
    if ((s.alcO97 >= -90 && s.alcO97 <= 180 && s.alcO97 != r.alcO97) || s.alcO97 == 255) {
      r.alcO97 = s.alcO97;
      if (r.alcH == 4 || r.alcH == 6) r.alcO97 = 0;
    }
  }
  MdfCellAttr(&r, &fcb);
  return r;
}

// Registration (second half of GetXfor).
int Register(CFCB& fcb, const CELLATTR_t& r) {
  // Looks for an equal record first and appends only when there is none, so equal attributes share
  // one number. r must already be normalised, as the lookup goes by its bytes.
  auto& ix = Index(fcb);
  const std::string key = Key(r);
  if (auto it = ix.byBytes.find(key); it != ix.byBytes.end()) return kFirstUserXf + it->second;
  const int k = static_cast<int>(ix.entries.size());
  // Checked before either list is touched, so running out of numbers changes nothing.
  if (kFirstUserXf + k > kMaxXfIndex) return -41;
  if (fcb.UserXfList.apd(kAttrRecordId, kAttrRecordLen, &r) != 0) return -40;
  // The index is brought up to date by hand, tail included. Otherwise the next call of Index would
  // see another length and rebuild everything, losing the remembered merges with it.
  ix.entries.push_back(fcb.UserXfList.tailp());
  ix.byBytes.emplace(key, k);
  ix.tail = fcb.UserXfList.tailp();
  const int rc = fcb.IsBiff8() ? XfApd97(&fcb, &fcb.XfList, &r) : XfApd95(&fcb, &fcb.XfList, &r);
  if (rc != 0) return -41;
  return kFirstUserXf + k;
}

}  // namespace

// The way in for a base given as a record and not as a number; nothing is remembered, as the memo
// is keyed by the base number.
int GetXfor(CFCB* fcb, const CELLATTR_t& base, const CELLATTR_t& staged) {
  if (fcb == nullptr) return -3;
  return Register(*fcb, Merge(*fcb, base, staged));
}

// Formatting a range asks for the same base and staged record again and again, and from the second
// time on this costs one table lookup. The number found is final, because neither the base nor the
// result changes once registered.
int GetXforIndex(CFCB* fcb, int baseXf, const CELLATTR_t& staged) {
  if (fcb == nullptr) return -3;
  XfIndex::Impl& ix = Index(*fcb);
  const XfIndex::Impl::MergeKey key{baseXf, staged};
  if (const int* known = ix.merged.Find(key)) return *known;
  const int xf = GetXfor(fcb, GetXfPtr(*fcb, baseXf), staged);
  // An error is passed on but not remembered, so a later call tries again.
  if (xf >= 0) {
    try {
      // GetXfor may have appended a record, so the index is fetched again and checked against the
      // list before the result goes in.
      Index(*fcb).merged.Add(key, xf);
    } catch (const std::bad_alloc&) {
      // a shortcut only
    }
  }
  return xf;
}

// The added XF plays the part of the staged record. If it came out of GetXfor, its alignments and
// edges are all set, so they replace those of the stored XF even where they are 0.
int CombineXf(CFCB* fcb, int stored, int added) {
  if (fcb == nullptr) return -3;
  return GetXfor(fcb, GetXfPtr(*fcb, stored), GetXfPtr(*fcb, added));
}

// Formats one cell. The checks on book, sheet and position come first, because the key arithmetic
// and the unchecked sheet pointer below depend on them.
int SetXf(std::uint32_t dwID, int sheet, int x, int y, const CELLATTR_t& staged) {
  CFCB* fcb = FcbFromId(dwID);
  if (int rc = CheckFSM(fcb, sheet, x, y); rc != 0) return rc;
  if (fcb->fReadMode) return -6;
  CSCB& scb = *fcb->scbCtrl.GetSCB(sheet);
  // The cell is looked up even outside the used-range keys: a record there
  // must keep its value.
  WidenKeys(scb, x, y);
  // An existing record keeps its value and place; only the two bytes of its XF number are
  // overwritten. In a record for several columns this is the entry of column x alone.
  if (std::uint8_t* xf = GetXfAddr(scb, x, y)) {
    const int n = GetXforIndex(fcb, Rd16(xf), staged);
    if (n < 0) return n;
    Wr16(xf, static_cast<std::uint32_t>(n));
    return 0;
  }
  // The cell has no record, so the staged attributes go onto the format of its row or column.
  // Taking the plain default here would lose that format, since the new BLANK hides it.
  const int d = XM_GetXfno(fcb, sheet, kDefaultCellXf, x, y);
  const int n = GetXforIndex(fcb, d, staged);
  if (n < 0) return n;
  std::uint8_t body[6];
  Wr16(body, static_cast<std::uint32_t>(y));
  Wr16(body + 2, static_cast<std::uint32_t>(x));
  Wr16(body + 4, static_cast<std::uint32_t>(n));
  return scb.cellList.srtapd(kRecBlank, 6, body, y, x, x, 0, 6);
}

namespace {

// Inserts one BLANK (one column) or MULBLANK for columns c1..c2 of row y with
// the XF indexes xf[0..].
int InsertBlankRun(CSCB& scb, int y, int c1, int c2, const int* xf) {
  // One column has its own record type, without the last-column field of a MULBLANK.
  if (c1 == c2) {
    std::uint8_t body[6];
    Wr16(body, static_cast<std::uint32_t>(y));
    Wr16(body + 2, static_cast<std::uint32_t>(c1));
    Wr16(body + 4, static_cast<std::uint32_t>(xf[0]));
    return scb.cellList.srtapd(kRecBlank, 6, body, y, c1, c1, 0, 6);
  }
  const int n = c2 - c1 + 1;
  // Row, first column, n XF numbers and last column, 2 bytes each. Columns 2 to 4 give n = 3 and
  // 12 bytes, with the last column at offset 10.
  std::vector<std::uint8_t> body(static_cast<std::size_t>(2 * n + 6));
  Wr16(body.data(), static_cast<std::uint32_t>(y));
  Wr16(body.data() + 2, static_cast<std::uint32_t>(c1));
  for (int i = 0; i < n; ++i) Wr16(body.data() + 4 + 2 * i, static_cast<std::uint32_t>(xf[i]));
  Wr16(body.data() + 4 + 2 * n, static_cast<std::uint32_t>(c2));
  const int len = static_cast<int>(body.size());
  return scb.cellList.srtapd(kRecMulBlank, len, body.data(), y, c1, c2, 0, len);
}

}  // namespace

// Formats a rectangle row by row: existing cells get a new XF number in place, then the gaps
// between them are filled with blanks. The corners may come in any order. Errors end the work
// where it stands, and cells already done keep their new XF.
int SetXfExt(std::uint32_t dwID, int sheet, int sx, int sy, int ex, int ey, const CELLATTR_t& staged) {
  if (!InRange(sx, 0, 255) || !InRange(ex, 0, 255)) return -32;
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr) return -3;
  const int rows = RowLimit(*fcb);
  if (!InRange(sy, 0, rows - 1) || !InRange(ey, 0, rows - 1)) return -32;
  if (sx > ex) std::swap(sx, ex);
  if (sy > ey) std::swap(sy, ey);
  if (int rc = CheckFS(fcb, sheet); rc != 0) return rc;
  if (fcb->fReadMode) return -6;
  CSCB& scb = *fcb->scbCtrl.GetSCB(sheet);

  // XF indexes below 21 stand for the default attributes.
  if (int rc = GetXforIndex(fcb, 0, staged); rc < 0) return -5;
  // Only a range of more than one cell is entered as merged; a single cell just carries the flag
  // in its XF.
  if (staged.fMCell == 1 && (sx != ex || sy != ey)) {
    if (AddMergeRange(scb, static_cast<std::uint16_t>(sy), static_cast<std::uint16_t>(ey),
                      static_cast<std::uint16_t>(sx), static_cast<std::uint16_t>(ex)) != 0)
      return -40;
  }
  const int width = ex - sx + 1;  // at most 256
  std::array<int, 256> xf;
  std::array<char, 256> present;
  // Each row is handled in three steps: the XF every column would need as a blank, the update of
  // the cells that exist, and the insertion of the rest.
  for (int y = sy; y <= ey; ++y) {
    for (int c = sx; c <= ex; ++c) {
      const int d = XM_GetXfno(fcb, sheet, kDefaultCellXf, c, y);
      const int n = GetXforIndex(fcb, d, staged);
      if (n < 0) return -5;
      xf[static_cast<std::size_t>(c - sx)] = n;
    }
    // Cleared for every row, or the gaps of this row would be judged by the cells of the one
    // before. Only the first width places are used.
    std::fill(present.begin(), present.begin() + width, 0);
    if (!scb.cellList.RowImages(y).empty()) {
      int failed = 0;
      // The walk only overwrites XF numbers and notes the columns it met. Inserting has to wait
      // until it is over, because the images it points into may move.
      ForEachCellXf(scb, y, SearchStart(scb, sx, y), [&](int col, std::uint8_t* field, std::size_t) {
        if (col < sx) return true;
        if (col > ex) return false;
        const int n = GetXforIndex(fcb, Rd16(field), staged);
        if (n < 0) {
          failed = n;
          return false;
        }
        Wr16(field, static_cast<std::uint32_t>(n));
        present[static_cast<std::size_t>(col - sx)] = 1;
        return true;
      });
      if (failed < 0) return -5;
    }
    // Each stretch of missing columns becomes one record: for columns 2 to 6 with a cell at 4, the
    // runs are 2-3 and 5-6.
    for (int c = sx; c <= ex;) {
      if (present[static_cast<std::size_t>(c - sx)]) {
        ++c;
        continue;
      }
      int e = c;
      while (e < ex && !present[static_cast<std::size_t>(e + 1 - sx)]) ++e;
      if (InsertBlankRun(scb, y, c, e, &xf[static_cast<std::size_t>(c - sx)]) != 0) return -5;
      c = e + 1;
    }
  }
  // The first corner has the smallest key of the rectangle and the second the largest, so these
  // two calls cover all cells between them.
  WidenKeys(scb, sx, sy);
  WidenKeys(scb, ex, ey);
  return 0;
}

int XP_SetAttr2(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t x, std::int32_t y, const CELLATTR_t* attr) {
  if (attr == nullptr) return -34;
  return SetXf(dwID, SheetNo, x, y, *attr);
}

int XP_SetAttrExt2(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t sx, std::int32_t sy, std::int32_t ex,
                   std::int32_t ey, const CELLATTR_t* attr) {
  if (attr == nullptr) return -34;
  return SetXfExt(dwID, SheetNo, sx, sy, ex, ey, *attr);
}

namespace {

// Bits that can be combined, so that EdgeLines can set several edges in one pass.
enum Edge { kTop = 1, kBottom = 2, kLeft = 4, kRight = 8 };

// LStyl holds the style in bits 0-3 and the colour in bits 8-15: 0x0A02 is style 2 in colour 10.
// All other fields stay unset, so the fill, the font and the remaining edges of each cell survive
// the merge.
int EdgeLines(std::uint32_t dwID, std::int32_t sheet, std::int32_t sx, std::int32_t sy, std::int32_t ex,
              std::int32_t ey, std::int32_t LStyl, int edges) {
  CELLATTR_t a = UnsetCellAttr();
  const auto style = static_cast<std::int16_t>(LStyl & 15);
  const auto colour = static_cast<std::int16_t>((LStyl >> 8) & 255);
  if (edges & kTop) a.sTop = style, a.pTop = colour;
  if (edges & kBottom) a.sBtm = style, a.pBtm = colour;
  if (edges & kLeft) a.sLft = style, a.pLft = colour;
  if (edges & kRight) a.sRit = style, a.pRit = colour;
  return SetXfExt(dwID, sheet, sx, sy, ex, ey, a);
}

}  // namespace

int XP_OverLine(std::uint32_t d, std::int32_t s, std::int32_t sx, std::int32_t sy, std::int32_t ex, std::int32_t ey,
                std::int32_t l) {
  return EdgeLines(d, s, sx, sy, ex, ey, l, kTop);
}
int XP_UnderLine(std::uint32_t d, std::int32_t s, std::int32_t sx, std::int32_t sy, std::int32_t ex, std::int32_t ey,
                 std::int32_t l) {
  return EdgeLines(d, s, sx, sy, ex, ey, l, kBottom);
}
int XP_LeftLine(std::uint32_t d, std::int32_t s, std::int32_t sx, std::int32_t sy, std::int32_t ex, std::int32_t ey,
                std::int32_t l) {
  return EdgeLines(d, s, sx, sy, ex, ey, l, kLeft);
}
int XP_RightLine(std::uint32_t d, std::int32_t s, std::int32_t sx, std::int32_t sy, std::int32_t ex, std::int32_t ey,
                 std::int32_t l) {
  return EdgeLines(d, s, sx, sy, ex, ey, l, kRight);
}
// Every cell of the range gets all four edges, which draws a grid; XP_BoxLine draws only the
// outline.
int XP_LtcLine(std::uint32_t d, std::int32_t s, std::int32_t sx, std::int32_t sy, std::int32_t ex, std::int32_t ey,
               std::int32_t l) {
  return EdgeLines(d, s, sx, sy, ex, ey, l, kTop | kBottom | kLeft | kRight);
}

// Draws the outline with four ranges one cell thick, each setting one edge. A corner cell is in
// two of them, and the merge keeps the edge set first. An error stops the sequence and leaves the
// sides drawn before it.
int XP_BoxLine(std::uint32_t d, std::int32_t s, std::int32_t sx, std::int32_t sy, std::int32_t ex, std::int32_t ey,
               std::int32_t l) {
  if (!InRange(sx, 0, 255) || !InRange(ex, 0, 255)) return -32;
  CFCB* fcb = FcbFromId(d);
  if (fcb == nullptr) return -3;
  const int rows = RowLimit(*fcb);
  if (!InRange(sy, 0, rows - 1) || !InRange(ey, 0, rows - 1)) return -32;
  // The corners are ordered here because the calls below take sy as the top row and sx as the left
  // column; SetXfExt would sort each strip but could not tell which side it belongs to.
  if (sx > ex) std::swap(sx, ex);
  if (sy > ey) std::swap(sy, ey);
  if (int rc = XP_OverLine(d, s, sx, sy, ex, sy, l); rc != 0) return rc;
  if (int rc = XP_LeftLine(d, s, sx, sy, sx, ey, l); rc != 0) return rc;
  if (int rc = XP_RightLine(d, s, ex, sy, ex, ey, l); rc != 0) return rc;
  return XP_UnderLine(d, s, sx, ey, ex, ey, l);
}

// Reports only what is stored for a cell of the current sheet. Without a record the result is -1,
// even if the row or column has a format. xfno may be null when only the existence matters.
int XP_GetCellAttr(std::uint32_t dwID, std::int32_t x, std::int32_t y, std::int32_t* xfno) {
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr) return -3;
  if (fcb->fReadMode) return -6;
  CSCB* scb = fcb->scbCtrl.Get(fcb->nCurSheet);
  if (scb == nullptr || x < 0 || x > 255 || y < 0) return -1;
  const std::uint8_t* xf = GetXfAddr(*scb, x, y);
  if (xf == nullptr) return -1;
  if (xfno) *xfno = Rd16(xf);
  return 0;
}

// Decodes an XF body into attributes, the reverse of XfApd97 and XfApd95. The result is 0 even for
// a null pointer or a short body, and a is then left untouched. Fields the chosen format lacks,
// such as alcO in BIFF8 or the diagonals in BIFF5, are not written either, so the caller should
// fill a beforehand.
int SetXfToAttr(int nLen, const std::uint8_t* b, CELLATTR_t* a, int X97flg) {
  if (b == nullptr || a == nullptr) return 0;
  if (X97flg ? nLen < 20 : nLen < 16) return 0;
  auto bits = [](std::uint32_t v, int from, int count) {
    return static_cast<std::int16_t>((v >> from) & ((1u << count) - 1));
  };
  a->FntNo = static_cast<std::int16_t>(Rd16(b));
  a->FmtNo = static_cast<std::int16_t>(Rd16(b + 2));
  a->Locked = bits(Rd16(b + 4), 0, 1);
  a->Hidden = bits(Rd16(b + 4), 1, 1);
  const std::uint32_t al = Rd16(b + 6);
  a->alcH = bits(al, 0, 3);
  a->alcK = bits(al, 3, 1);
  a->alcV = bits(al, 4, 3);
  if (X97flg) {
    // The field has 3 bits, so alignment 8 is stored as 7 with bit 7 set: the word 0x00A7 gives
    // horizontal 8 and vertical 2.
    if (a->alcH == 7 && (al & 0x80)) a->alcH = 8;
    a->alcO97 = bits(al, 8, 8);
    const std::uint32_t w8 = Rd16(b + 8);
    a->sIdnt = bits(w8, 0, 4);
    a->fSFit = bits(w8, 4, 1);
    a->fMCell = bits(w8, 5, 1);
    // Bytes 10 and 11 are read as one little-endian word, which puts the top and bottom styles at
    // bits 8 and 12.
    const std::uint32_t w10 = Rd16(b + 10);
    a->sLft = bits(w10, 0, 4);
    a->sRit = bits(w10, 4, 4);
    a->sTop = bits(w10, 8, 4);
    a->sBtm = bits(w10, 12, 4);
    const std::uint32_t w12 = Rd16(b + 12);
    a->pLft = bits(w12, 0, 7);
    a->pRit = bits(w12, 7, 7);
    a->sgDiag = bits(w12, 14, 2);
    const std::uint32_t w14 = Rd32(b + 14);
    a->pTop = bits(w14, 0, 7);
    a->pBtm = bits(w14, 7, 7);
    a->pDiag = bits(w14, 14, 7);
    a->sDiag = bits(w14, 21, 4);
    a->fPat = bits(w14, 26, 6);
    const std::uint32_t w18 = Rd16(b + 18);
    a->fPatFG = bits(w18, 0, 7);
    a->fPatBG = bits(w18, 7, 7);
  } else {
    a->alcH = static_cast<std::int16_t>(a->alcH + ((al >> 7) & 1));
    a->alcO = bits(al, 8, 2);
    const std::uint32_t w8 = Rd16(b + 8);
    a->fPatFG = bits(w8, 0, 7);
    a->fPatBG = bits(w8, 7, 7);
    const std::uint32_t w10 = Rd16(b + 10);
    a->fPat = bits(w10, 0, 6);
    a->sBtm = bits(w10, 6, 3);
    a->pBtm = bits(w10, 9, 7);
    const std::uint32_t w12 = Rd16(b + 12);
    a->sTop = bits(w12, 0, 3);
    a->sLft = bits(w12, 3, 3);
    a->sRit = bits(w12, 6, 3);
    a->pTop = bits(w12, 9, 7);
    const std::uint32_t w14 = Rd16(b + 14);
    a->pLft = bits(w14, 0, 7);
    a->pRit = bits(w14, 7, 7);
  }
  // A solid fill is stored with its colours exchanged, and this undoes what PatternWord did.
  if (a->fPat == 1) std::swap(a->fPatFG, a->fPatBG);
  return 0;
}

namespace {

// The scratch copy an XF record is encoded from.
CELLATTR_t EncodingCopy(const CELLATTR_t& in, bool biff8, bool& justifyLast) {
  // Unset fields are replaced on a copy, because -1 cut to a bit field becomes all ones: an unset
  // edge would be written as style 15 in BIFF8. The caller's record stays as it is.
  CELLATTR_t a = in;
  std::int16_t* zeroed[] = {&a.sTop, &a.sBtm, &a.sLft, &a.sRit};
  for (std::int16_t* f : zeroed)
    if (*f == -1) *f = 0;
  if (biff8) {
    if (a.sDiag == -1) a.sDiag = 0;
    if (a.fSFit == -1) a.fSFit = 0;
    if (a.alcK == -1) a.alcK = 0;
  }
  if (a.Locked == -1) a.Locked = 1;
  if (a.Hidden == -1) a.Hidden = 0;
  // Alignment 8 does not fit in 3 bits, so it is written as 7 and the caller sets bit 7 from
  // justifyLast.
  justifyLast = a.alcH == 8;
  if (justifyLast) a.alcH = 7;
  return a;
}

// Cuts v to width bits so that no value can spill into the neighbouring field. The width must stay
// below 32 for the shift to be defined.
std::uint32_t Field(int v, int width) { return static_cast<std::uint32_t>(v) & ((1u << width) - 1); }

// A colour without a style counts as well. The diagonal line is not considered.
bool AnyEdge(const CELLATTR_t& a) {
  return a.sTop > 0 || a.sBtm > 0 || a.sLft > 0 || a.sRit > 0 || a.pTop > 0 || a.pBtm > 0 || a.pLft > 0 ||
         a.pRit > 0;
}
// 64 and 65 are the colours MdfCellAttr puts in when none is chosen, so they do not count as a
// fill.
bool AnyFill(const CELLATTR_t& a) { return a.fPat != 0 || a.fPatFG != 64 || a.fPatBG != 65; }

// Pattern colour and background as stored (exchanged for a solid fill).
std::uint32_t PatternWord(const CELLATTR_t& a) {
  // For a solid fill with fPatBG 13 and fPatFG 64 the word is 13 | 64 << 7 = 0x200D, so the colour
  // asked for lands in the pattern colour field.
  const int fg = a.fPat == 1 ? a.fPatBG : a.fPatFG;
  const int bg = a.fPat == 1 ? a.fPatFG : a.fPatBG;
  return Field(fg, 7) | Field(bg, 7) << 7;
}

}  // namespace

int XfApd97(const CFCB* fcb, List* list, const CELLATTR_t* attr) {
  (void)fcb;
  bool justify = false;
  const CELLATTR_t a = EncodingCopy(*attr, true, justify);
  std::uint8_t b[20] = {};
  Wr16(b, static_cast<std::uint16_t>(a.FntNo));
  Wr16(b + 2, static_cast<std::uint16_t>(a.FmtNo));
  Wr16(b + 4, Field(a.Locked, 1) | Field(a.Hidden, 1) << 1);
  Wr16(b + 6, Field(a.alcH, 3) | Field(a.alcK, 1) << 3 | Field(a.alcV, 3) << 4 | (justify ? 0x80u : 0u) |
                  Field(a.alcO97, 8) << 8);
  // The bits from 0x0400 to 0x4000 tell which groups of attributes the XF sets itself. BIFF8 sets
  // the alignment bit 0x1000 in every case, while XfApd95 sets it only when the alignment differs
  // from the default.
  std::uint32_t used = 0x1000;
  if (a.FmtNo > 0) used |= 0x0400;
  if (a.FntNo > 0) used |= 0x0800;
  if (AnyEdge(a)) used |= 0x2000;
  if (AnyFill(a)) used |= 0x4000;
  Wr16(b + 8, Field(a.sIdnt, 4) | Field(a.fSFit, 1) << 4 | Field(a.fMCell, 1) << 5 | used);
  b[10] = static_cast<std::uint8_t>(Field(a.sLft, 4) | Field(a.sRit, 4) << 4);
  b[11] = static_cast<std::uint8_t>(Field(a.sTop, 4) | Field(a.sBtm, 4) << 4);
  Wr16(b + 12, Field(a.pLft, 7) | Field(a.pRit, 7) << 7 | Field(a.sgDiag, 2) << 14);
  Wr32(b + 14, Field(a.pTop, 7) | Field(a.pBtm, 7) << 7 | Field(a.pDiag, 7) << 14 | Field(a.sDiag, 4) << 21 |
                   Field(a.fPat, 6) << 26);
  Wr16(b + 18, PatternWord(a));
  return list->apd(kRecXf, 20, b) == 0 ? 0 : -40;
}

int XfApd95(const CFCB* fcb, List* list, const CELLATTR_t* attr) {
  bool justify = false;
  const CELLATTR_t a = EncodingCopy(*attr, false, justify);
  // Without a book the default vertical alignment is taken as 2. It only decides whether the
  // alignment bit 0x1000 is set below.
  const int defV = fcb ? DefaultVerticalAlignment(*fcb) : 2;
  std::uint8_t b[16] = {};
  Wr16(b, static_cast<std::uint16_t>(a.FntNo));
  Wr16(b + 2, static_cast<std::uint16_t>(a.FmtNo));
  Wr16(b + 4, Field(a.Locked, 1) | Field(a.Hidden, 1) << 1);
  std::uint32_t used = 0;
  if (a.FmtNo > 0) used |= 0x0400;
  if (a.FntNo > 0) used |= 0x0800;
  if (a.alcH != 0 || a.alcV != defV || a.alcK > 0 || a.alcO != 0) used |= 0x1000;
  if (AnyEdge(a)) used |= 0x2000;
  if (AnyFill(a)) used |= 0x4000;
  // EncodingCopy leaves an unset alcK at -1 for BIFF5, so the test for a positive value is needed
  // here; masking alone would turn -1 into a set wrap bit.
  Wr16(b + 6, Field(a.alcH, 3) | Field(a.alcK > 0 ? 1 : 0, 1) << 3 | Field(a.alcV, 3) << 4 |
                  (justify ? 0x80u : 0u) | Field(a.alcO, 2) << 8 | used);
  Wr16(b + 8, PatternWord(a));
  Wr16(b + 10, Field(a.fPat, 6) | Field(a.sBtm, 3) << 6 | Field(a.pBtm, 7) << 9);
  Wr16(b + 12, Field(a.sTop, 3) | Field(a.sLft, 3) << 3 | Field(a.sRit, 3) << 6 | Field(a.pTop, 7) << 9);
  Wr16(b + 14, Field(a.pLft, 7) | Field(a.pRit, 7) << 7);
  return list->apd(kRecXf, 16, b) == 0 ? 0 : -40;
}

}  // namespace QorvexR
