/*
 * Keeps a list of named cell records sorted by folded name, then row, then column, so that lookups
 * can use binary search. Search supplies the position for both AppendAddress and Start, and all of
 * them depend on the order that VarNameCmp defines. The keyword calls at the end pass through to
 * the template keyword functions and don't touch the list.
 */
#include "template/var_name.h"

#include "template/keyword.h"

namespace QorvexR {
namespace {

constexpr std::size_t kMaxKeywordUnits = 64;

// Folds ASCII letters and the full-width Latin letters to upper case.
char16_t Fold(char16_t c) {
  if (c >= u'a' && c <= u'z') return static_cast<char16_t>(c - 0x20);
  // The offset is the same as for ASCII: U+FF41 becomes U+FF21. Full-width and ASCII letters still
  // compare as different.
  if (c >= 0xFF41 && c <= 0xFF5A) return static_cast<char16_t>(c - 0x20);
  return c;
}

int CompareNames(std::u16string_view a, std::u16string_view b) {
  const std::size_t n = a.size() < b.size() ? a.size() : b.size();
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t x = Fold(a[i]), y = Fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  // With an equal common part the shorter name sorts first, so "AB" comes before "abc".
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

}  // namespace

int VarNameCmp(const XLRec_VarName& rec, std::u16string_view szName, std::int32_t sx, std::int32_t sy) {
  if (int c = CompareNames(rec.name, szName); c != 0) return c;
  // Row outranks column: under one name, row 2 column 9 sorts before row 3 column 1.
  if (rec.row != sy) return static_cast<std::int32_t>(rec.row) < sy ? -1 : 1;
  if (rec.col != sx) return static_cast<std::int32_t>(rec.col) < sx ? -1 : 1;
  return 0;
}

bool SameVarName(std::u16string_view a, std::u16string_view b) { return CompareNames(a, b) == 0; }

CVarName& CVarName::operator=(const CVarName& o) {
  if (this == &o) return *this;
  // The deep copy is finished before recs_ is replaced, so a failed allocation leaves the target
  // unchanged.
  std::vector<std::unique_ptr<XLRec_VarName>> copy;
  copy.reserve(o.recs_.size());
  for (const auto& r : o.recs_) copy.push_back(std::make_unique<XLRec_VarName>(*r));
  recs_ = std::move(copy);
  return *this;
}

std::unique_ptr<XLRec_VarName> CVarName::CreateAddress(std::int32_t sx, std::int32_t sy, std::int32_t ixfe,
                                                       std::u16string_view szName) {
  auto r = std::make_unique<XLRec_VarName>();
  r->col = static_cast<std::uint16_t>(sx);
  r->row = static_cast<std::uint16_t>(sy);
  r->ixfe = static_cast<std::int16_t>(ixfe);
  r->name.assign(szName);
  return r;
}

XLRec_VarName* CVarName::AppendAddress(std::int32_t sx, std::int32_t sy, std::int32_t ixfe,
                                       std::u16string_view szName) {
  try {
    std::uint32_t ix = 0;
    auto rec = CreateAddress(sx, sy, ixfe, szName);
    // Taken before the move empties rec. The record stays at this heap address when later inserts
    // shift the vector, until it is deleted or replaced.
    XLRec_VarName* raw = rec.get();
    if (Search(szName, sx, sy, &ix) == 1) {
      // The same name and cell replaces the old record, which is destroyed, so pointers to it
      // become invalid.
      recs_[ix] = std::move(rec);
    } else {
      recs_.insert(recs_.begin() + ix, std::move(rec));
    }
    return raw;
  } catch (...) {
    return nullptr;
  }
}

int CVarName::Search(std::u16string_view szName, std::int32_t sx, std::int32_t sy, std::uint32_t* pix) const {
  std::uint32_t lo = 0, hi = count();
  while (lo < hi) {
    const std::uint32_t mid = lo + (hi - lo) / 2;
    const int c = VarNameCmp(*recs_[mid], szName, sx, sy);
    if (c == 0) {
      if (pix) *pix = mid;
      return 1;
    }
    if (c < 0) {
      lo = mid + 1;
    } else {
      hi = mid;
    }
  }
  // On a miss, lo is the index where the key would keep the list sorted, from 0 up to count().
  if (pix) *pix = lo;
  return 0;
}

int CVarName::Start(std::u16string_view szName, std::uint32_t* pix) const {
  std::uint32_t ix = 0;
  // No stored row is negative, so -1, -1 sorts before each record of this name and the search
  // stops at the first one.
  Search(szName, -1, -1, &ix);
  if (ix >= count() || !SameVarName(recs_[ix]->name, szName)) return 0;
  if (pix) *pix = ix;
  return 1;
}

void CVarName::Delete(std::uint32_t ix) {
  if (ix < recs_.size()) recs_.erase(recs_.begin() + ix);
}

int CVarName::IsKeyWord(std::u16string_view text) { return StartsWithKeyword(text) ? 1 : 0; }

void CVarName::SetKeyWord(std::u16string_view keyword) {
  // A rejected keyword leaves the current one in force.
  if (keyword.empty() || keyword.size() > kMaxKeywordUnits) return;
  SetTemplateKeyword(keyword);
}

std::u16string CVarName::GetKeyWord() { return TemplateKeyword(); }

}  // namespace QorvexR
