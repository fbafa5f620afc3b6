// Column widths and row heights of a sheet being written (layouts in col_row.h).
#include "format/col_row.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "biff/record_ids.h"
#include "engine/fcb.h"
#include "format/xf_registry.h"
#include "model/cell_records.h"
#include "model/list.h"
#include "model/sheet_control.h"

namespace QorvexR {
namespace {

constexpr int kColInfoBytes = 12;
constexpr int kRowBytes = 16;
constexpr std::uint16_t kColHidden = 0x0001;
constexpr std::uint16_t kRowHidden = 0x0020;
constexpr std::uint16_t kRowCustomHeight = 0x0040;
constexpr std::uint16_t kRowAlways = 0x0100;

// Steps of the fraction of a width: hundredths f up to `upTo` snap to `to`
// (100 meaning the next whole character).
struct Step {
  int upTo, to;
};
constexpr Step kFirstCharSteps[] = {{3, 0},   {11, 8},  {19, 15}, {26, 23}, {34, 31}, {42, 38}, {49, 46},
                                    {57, 54}, {65, 62}, {73, 69}, {80, 77}, {88, 85}, {96, 92}, {99, 100}};
constexpr Step kCharSteps[] = {{6, 0},   {18, 13}, {31, 25}, {43, 38}, {56, 50},
                               {68, 63}, {81, 75}, {93, 88}, {99, 100}};
// Steps of the fraction of a height, by the whole points mod 3.
constexpr Step kRowSteps[3][5] = {
    {{7, 0}, {27, 25}, {67, 50}, {82, 75}, {99, 100}},
    {{2, 0}, {42, 25}, {57, 50}, {77, 75}, {99, 100}},
    {{17, 0}, {32, 25}, {52, 50}, {92, 75}, {99, 100}},
};

template <std::size_t N>
int Snap(const Step (&steps)[N], int f) {
  for (const Step& s : steps)
    if (f <= s.upTo) return s.to;
  return 100;
}

// One COLINFO record while the list is rebuilt.
struct ColRec {
  int first, last;
  std::vector<std::uint8_t> body;
};

// The default format of a column that had no COLINFO record: the cell
// default 15 unless the registry knows a format for the column.
int ColumnDefaultXf(CFCB& fcb, int sheetNo, int column) {
  const int xf = XM_GetXfno(&fcb, sheetNo, 15, column, -1);
  return xf < 0 ? 15 : xf;
}

bool GcwPresent(const CSCB& scb) { return static_cast<std::int16_t>(scb.gcw[0] | (scb.gcw[1] << 8)) > 0; }

}  // namespace

int ColReVal(int wid) {
  if (wid < 0) return wid;
  const int i = wid / 100;
  const int f = wid % 100;
  return i * 100 + (i == 0 ? Snap(kFirstCharSteps, f) : Snap(kCharSteps, f));
}

int GetColVal(double defPoint, int wid) {
  static constexpr int mtbl[6] = {1, 0, 1, 1, 2, 3};
  if (wid <= 0) return 0;
  if (!(defPoint >= 6.0)) defPoint = 6.0;  // smaller sizes (and NaN) measure as 6 points
  if (defPoint > 409.0) defPoint = 409.0;
  const int a = static_cast<int>((defPoint + 1.0) * 2.0 / 3.0);
  const int k = static_cast<int>(defPoint - 6.0);
  const int b = (k / 6) * 2 + mtbl[k % 6];
  // trunc(wid / 100 x 256 + 255 - trunc(b x 256 / a)) in whole numbers.
  return static_cast<int>((static_cast<std::int64_t>(wid) * 256) / 100) + 255 - (b * 256) / a;
}

double RowReVal(double points) {
  if (!std::isfinite(points) || points < 0.0 || points > 100000.0) return points;
  const int whole = static_cast<int>(points * 100.0);
  int i = whole / 100;
  int f = Snap(kRowSteps[i % 3], whole % 100);
  if (f == 100) {
    ++i;
    f = 0;
  }
  return i + f / 100.0;
}

void SetColWidthBody(const CFCB& fcb, CSCB& scb, int sx, int ex, int wid, std::uint8_t* body) {
  std::uint16_t options = Rd16(body + 8);
  if (wid == 0) {
    options |= kColHidden;
  } else {
    Wr16(body + 4, static_cast<std::uint32_t>(GetColVal(fcb.dDefPoint, wid)));
    options &= static_cast<std::uint16_t>(~kColHidden);
  }
  Wr16(body + 8, options);
  if (!GcwPresent(scb)) return;
  for (int c = sx; c <= ex && c < 256; ++c) {
    std::uint8_t& byte = scb.gcw[2 + static_cast<std::size_t>(c) / 8];
    const std::uint8_t bit = static_cast<std::uint8_t>(1u << (c % 8));
    byte = wid == 0 ? static_cast<std::uint8_t>(byte & ~bit) : static_cast<std::uint8_t>(byte | bit);
  }
}

int XP_SetColWidthEx(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t sx, std::int32_t ex, std::int32_t wid) {
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr) return -3;
  if (int rc = CheckFS(dwID, SheetNo); rc != 0) return rc;
  if (fcb->fReadMode) return -6;
  if (sx < 0 || sx > 255 || ex < 0 || ex > 255) return -32;
  if (sx > ex) std::swap(sx, ex);
  wid = ColReVal(wid);
  if (wid < 0 || wid > kMaxColWidth) return -34;
  CSCB* scb = fcb->scbCtrl.Get(SheetNo);
  if (scb == nullptr) return -4;

  // Take the records apart: parts outside sx..ex keep everything, parts
  // inside keep their XF and options and get the new width; columns of the
  // range that no record covered get new records.
  std::vector<ColRec> before, inside, after, untouched;
  std::vector<std::pair<int, int>> covered;
  for (const ListNode* n = scb->colInfoList.headp(); n != nullptr; n = n->nextp) {
    const int len = n->len() <= n->dlen ? n->len() : n->dlen;
    ColRec r{0, 0, std::vector<std::uint8_t>(n->body(), n->body() + len)};
    if (n->id() != kRecColInfo || len < 10) {
      untouched.push_back(std::move(r));  // not a record we can read: kept as it is
      continue;
    }
    r.first = Rd16(n->body());
    r.last = Rd16(n->body() + 2);
    if (r.last < sx || r.first > ex || r.last < r.first) {
      untouched.push_back(std::move(r));
      continue;
    }
    if (r.first < sx) {
      ColRec left = r;
      left.last = sx - 1;
      before.push_back(std::move(left));
    }
    if (r.last > ex) {
      ColRec right = r;
      right.first = ex + 1;
      after.push_back(std::move(right));
    }
    ColRec mid = r;
    mid.first = std::max(r.first, sx);
    mid.last = std::min(r.last, ex);
    const bool gcwBitSet = GcwPresent(*scb) && (scb->gcw[2 + static_cast<std::size_t>(mid.first) / 8] >> (mid.first % 8)) & 1;
    SetColWidthBody(*fcb, *scb, mid.first, mid.last, wid, mid.body.data());
    if (wid == 0 && gcwBitSet) Wr16(mid.body.data() + 4, 0);
    covered.emplace_back(mid.first, mid.last);
    inside.push_back(std::move(mid));
  }
  std::sort(covered.begin(), covered.end());
  int next = sx;
  auto addNew = [&](int first, int last) {
    ColRec r{first, last, std::vector<std::uint8_t>(kColInfoBytes, 0)};
    Wr16(r.body.data() + 6, static_cast<std::uint32_t>(ColumnDefaultXf(*fcb, SheetNo, first)));
    SetColWidthBody(*fcb, *scb, first, last, wid, r.body.data());
    inside.push_back(std::move(r));
  };
  for (const auto& [first, last] : covered) {
    if (first > next) addNew(next, first - 1);
    next = std::max(next, last + 1);
  }
  if (next <= ex) addNew(next, ex);

  // Neighbouring parts of the range that now hold the same values become one.
  auto byFirst = [](const ColRec& a, const ColRec& b) { return a.first < b.first; };
  std::stable_sort(inside.begin(), inside.end(), byFirst);
  std::vector<ColRec> joined;
  for (ColRec& r : inside) {
    if (!joined.empty()) {
      ColRec& p = joined.back();
      if (p.last + 1 == r.first && p.body.size() == r.body.size() &&
          std::equal(p.body.begin() + 4, p.body.end(), r.body.begin() + 4)) {
        p.last = r.last;
        continue;
      }
    }
    joined.push_back(std::move(r));
  }

  std::vector<ColRec> all;
  for (auto* part : {&untouched, &before, &joined, &after})
    for (ColRec& r : *part) all.push_back(std::move(r));
  std::stable_sort(all.begin(), all.end(), byFirst);

  // Build every node before the list is touched, so that a failure changes nothing.
  std::vector<ListNodePtr> nodes;
  nodes.reserve(all.size());
  for (ColRec& r : all) {
    if (r.body.size() >= 4) {
      Wr16(r.body.data(), static_cast<std::uint32_t>(r.first));
      Wr16(r.body.data() + 2, static_cast<std::uint32_t>(r.last));
    }
    const int len = static_cast<int>(r.body.size());
    ListNodePtr n = List::CreateRec(kRecColInfo, len, r.body.data(), 0, r.first, r.last, len);
    if (!n) return -40;
    nodes.push_back(std::move(n));
  }
  List& list = scb->colInfoList;
  list.Release();
  for (ListNodePtr& n : nodes) list.AddRec(list.tailp(), std::move(n));
  list.ResetRead();
  return 0;
}

int XP_SetRowHeight(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t y, double points) {
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr) return -3;
  if (y < 0 || y >= MaxRowCountTable[fcb->IsBiff8() ? 1 : 0]) return -32;
  if (int rc = CheckFS(dwID, SheetNo); rc != 0) return rc;
  if (fcb->fReadMode) return -6;
  if (!std::isfinite(points)) return -34;
  points = RowReVal(points);
  if (points < 0.0 || points > kMaxRowHeight) return -34;
  CSCB* scb = fcb->scbCtrl.Get(SheetNo);
  if (scb == nullptr) return -4;

  const std::uint16_t twips = static_cast<std::uint16_t>(static_cast<int>(points * 20.0));
  std::uint8_t body[kRowBytes] = {};
  Wr16(body + 0, static_cast<std::uint32_t>(y));
  // A hidden row keeps a height (the row's own, else the sheet's default):
  // the hidden bit hides it, and readers refuse a row of height 0.
  std::uint16_t stored = twips == 0 ? scb->defRowHeight[1] : twips;
  std::uint16_t options = twips == 0 ? (kRowHidden | kRowAlways) : (kRowCustomHeight | kRowAlways);
  std::uint32_t ix = 0;
  ListEs& rows = scb->rowList;
  if (rows.Search(static_cast<std::uint32_t>(y), &ix) == 1) {
    const ListEsRec* old = rows.at(ix);
    if (old != nullptr && old->size >= 4 + kRowBytes) {
      options = static_cast<std::uint16_t>(Rd16(old->body() + 12) | kRowCustomHeight);
      options = twips == 0 ? static_cast<std::uint16_t>(options | kRowHidden)
                           : static_cast<std::uint16_t>(options & ~kRowHidden);
      std::memcpy(body + 14, old->body() + 14, 2);
      if (twips == 0 && (Rd16(old->body() + 6) & 0x7FFF) != 0) stored = Rd16(old->body() + 6);
    }
  }
  Wr16(body + 6, stored);
  Wr16(body + 12, options);
  return rows.srtapd(kRecRow, kRowBytes, body, static_cast<std::uint32_t>(y), 0, kRowBytes) == 0 ? 0 : -40;
}

}  // namespace QorvexR
