// ListEs: sorted array of keyed records (layout in list_es.h).
#include "model/list_es.h"

#include <cstring>

#include "model/cell_records.h"

namespace QorvexR {

std::uint16_t ListEsRec::id() const { return Rd16(data()); }
// The length field in the image can be smaller than size - 4, since CreateAddress may store more
// bytes than len says: len 4 with dlen 6 gives size 10 and a len() of 4.
std::uint16_t ListEsRec::len() const { return Rd16(data() + 2); }

// Records are duplicated into a local vector first, so recs_ and totalSize_ change together only
// after every allocation has succeeded.
ListEs& ListEs::operator=(const ListEs& o) {
  if (this == &o) return *this;
  std::vector<ListEsRecPtr> copy;
  try {
    copy.reserve(o.recs_.size());
    for (const auto& r : o.recs_) {
      auto n = std::make_unique<ListEsRec>();
      n->dwKey = r->dwKey;
      n->size = r->size;
      n->Allocate(r->size);
      std::memcpy(n->data(), r->data(), r->size);
      copy.push_back(std::move(n));
    }
  } catch (...) {
    return *this;  // no memory: this table stays as it was
  }
  recs_ = std::move(copy);
  totalSize_ = o.totalSize_;
  // The old records are freed by the move above, so a kept curRec_ would dangle and the read
  // positions would refer to another table.
  readIx = curIx = 0;
  curRec_ = nullptr;
  return *this;
}

ListEsRecPtr ListEs::CreateAddress(std::uint32_t dwKey, std::uint16_t id, int len, const void* pRec, int dlen) {
  // After this raise pRec, when given, must hold dlen bytes, not just len. With len 16 and dlen 0,
  // 16 bytes are copied and size becomes 20, which still fits the inline buffer.
  if (dlen < len) dlen = len;
  if (len < 0 || len > 0xFFFF || dlen > kMaxStoredCell) return nullptr;
  try {
    auto r = std::make_unique<ListEsRec>();
    r->dwKey = dwKey;
    r->size = static_cast<std::uint32_t>(dlen) + 4;
    r->Allocate(r->size);
    std::uint8_t* image = r->data();
    // Allocate leaves the bytes uninitialised; clearing them gives a record made without pRec a
    // zero body.
    std::memset(image, 0, r->size);
    Wr16(image, id);
    Wr16(image + 2, static_cast<std::uint32_t>(len));
    if (pRec && dlen > 0) std::memcpy(image + 4, pRec, static_cast<std::size_t>(dlen));
    return r;
  } catch (...) {
    return nullptr;
  }
}

int ListEs::InsertRec(std::uint32_t ix, ListEsRecPtr rec) {
  if (!rec) return -1;
  if (ix > recs_.size()) ix = static_cast<std::uint32_t>(recs_.size());
  // Taken before the move below, which leaves rec null.
  const std::int32_t size = static_cast<std::int32_t>(rec->size);
  try {
    recs_.insert(recs_.begin() + ix, std::move(rec));
  } catch (...) {
    return -1;
  }
  totalSize_ += size;
  return 0;
}

int ListEs::Search(std::uint32_t Key, std::uint32_t* pix) const {
  const std::uint32_t count = static_cast<std::uint32_t>(recs_.size());
  if (count == 0) {  // nothing to compare with
    if (pix) *pix = 0;
    return 0;
  }
  // Equal keys return from inside the loop; otherwise it narrows until probe equals low. For keys
  // 10, 20, 30 and Key 25, probe goes 1, 2, 1; 20 is smaller than 25, so the final step gives
  // insertion index 2.
  std::uint32_t low = 0, high = count, probe = (low + high) / 2;
  while (probe != low) {
    const std::uint32_t k = recs_[probe]->dwKey;
    if (k == Key) {
      if (pix) *pix = probe;
      return 1;
    }
    if (k < Key) low = probe;
    else high = probe;
    probe = (low + high) / 2;
  }
  const std::uint32_t k = recs_[probe]->dwKey;
  if (k == Key) {
    if (pix) *pix = probe;
    return 1;
  }
  if (k < Key) ++probe;
  if (pix) *pix = probe;
  return 0;
}

int ListEs::srtapd(std::uint16_t id, int len, const void* dt, std::uint32_t dwKey, int fLast, int dlen) {
  if (dlen < len) dlen = len;
  ListEsRecPtr rec = CreateAddress(dwKey, id, len, dt, dlen);
  if (!rec) return -1;
  // The vector holds pointers, so this address stays valid after rec is moved into it.
  ListEsRec* raw = rec.get();
  if (fLast) {
    if (AppendRec(std::move(rec)) != 0) return -1;
    curRec_ = raw;
    return 0;
  }
  // Rows usually come in ascending order: a key past the last one appends.
  std::uint32_t ix = static_cast<std::uint32_t>(recs_.size());
  // When Search finds no equal key it still sets ix, and the insertion below uses it to keep the
  // order.
  if (!recs_.empty() && recs_.back()->dwKey >= dwKey && Search(dwKey, &ix) == 1) {
    totalSize_ -= static_cast<std::int32_t>(recs_[ix]->size);
    totalSize_ += static_cast<std::int32_t>(rec->size);
    recs_[ix] = std::move(rec);
  } else if (InsertRec(ix, std::move(rec)) != 0) {
    return -1;
  }
  curRec_ = raw;
  return 0;
}

int ListEs::srtred(std::uint16_t& id, int& len, std::uint8_t*& dt, int fdirect) {
  if (readIx >= recs_.size()) return -1;
  ListEsRec* r = recs_[readIx].get();
  id = r->id();
  len = static_cast<int>(r->size) - 4;
  dt = fdirect ? r->data() : r->body();
  curIx = readIx;
  curRec_ = r;
  ++readIx;
  return 0;
}

int ListEs::DeleteRec(std::uint32_t ix) {
  if (ix >= recs_.size()) return -1;
  // Cleared before the erase frees the record it points to.
  if (curRec_ == recs_[ix].get()) curRec_ = nullptr;
  totalSize_ -= static_cast<std::int32_t>(recs_[ix]->size);
  recs_.erase(recs_.begin() + ix);
  return 0;
}

int ListEs::DeleteRec() {
  if (readIx == 0) return -1;
  // Stepping back makes readIx name the deleted slot, into which the following record then moves,
  // so the next srtred returns that one.
  --readIx;
  return DeleteRec(readIx);
}

void ListEs::Release() {
  recs_.clear();
  recs_.shrink_to_fit();
  totalSize_ = 0;
  readIx = curIx = 0;
  curRec_ = nullptr;
}

}  // namespace QorvexR
