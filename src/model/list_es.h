// ListEs: a sorted array of keyed records (the ROW records of a sheet).
//
// Each element is a record image kept with its key:
//
//   OFFSET SIZE     DESCRIPTION
//   0      2        record identifier
//   2      2        body length
//   4      size-4   stored bytes (the body)
//
// Keys are unique and ascending; the running total counts size (stored
// bytes + 4) per record.
#ifndef QORVEX_MODEL_LIST_ES_H
#define QORVEX_MODEL_LIST_ES_H

#include <cstdint>
#include <memory>
#include <vector>

namespace QorvexR {

struct ListEsRec {
  // Images up to this size (a ROW record's) live in the record itself, so
  // that a record is one allocation.
  static constexpr std::uint32_t kInline = 20;

  std::uint32_t dwKey = 0;
  std::uint32_t size = 0;  // stored bytes + 4
  std::uint16_t id() const;
  std::uint16_t len() const;
  std::uint8_t* data() { return large ? large.get() : small; }
  const std::uint8_t* data() const { return large ? large.get() : small; }
  std::uint8_t* body() { return data() + 4; }
  const std::uint8_t* body() const { return data() + 4; }
  // Room for an image of n bytes (n = size); may throw std::bad_alloc.
  void Allocate(std::uint32_t n) {
    if (n > kInline) large = std::make_unique_for_overwrite<std::uint8_t[]>(n);
  }

 private:
  std::unique_ptr<std::uint8_t[]> large;
  std::uint8_t small[kInline];
};
using ListEsRecPtr = std::unique_ptr<ListEsRec>;

class ListEs {
 public:
  ListEs() = default;
  ListEs(const ListEs& o) { *this = o; }
  // Deep copy of the records and totals; read positions are not copied.
  ListEs& operator=(const ListEs& o);

  // Makes a record with key dwKey holding dlen bytes from pRec (dlen is raised
  // to len); null when memory cannot be had.
  static ListEsRecPtr CreateAddress(std::uint32_t dwKey, std::uint16_t id, int len, const void* pRec, int dlen);
  // Opens slot ix (clamped to the count) and stores rec. Result 0 or -1.
  int InsertRec(std::uint32_t ix, ListEsRecPtr rec);
  int AppendRec(ListEsRecPtr rec) { return InsertRec(static_cast<std::uint32_t>(recs_.size()), std::move(rec)); }
  // Binary search: 1 with *pix = index of the equal key, or 0 with *pix = the
  // insertion index (the first larger key; 0 for an empty table).
  int Search(std::uint32_t Key, std::uint32_t* pix) const;
  // Sorted insertion; a record of the same key is replaced (with fLast the
  // record is appended). Result 0, -1 when memory cannot be had.
  int srtapd(std::uint16_t id, int len, const void* dt, std::uint32_t dwKey, int fLast, int dlen);
  // Returns the record at readIx (id, stored length, image when fdirect is
  // non-zero else body) and moves on; -1 at the end.
  int srtred(std::uint16_t& id, int& len, std::uint8_t*& dt, int fdirect);
  // Deletes the record at ix; -1 when there is none.
  int DeleteRec(std::uint32_t ix);
  // Deletes the record the last srtred returned; the pass goes on with the
  // record that followed it.
  int DeleteRec();
  void Release();

  std::int32_t totalSize() const { return totalSize_; }
  std::int32_t count() const { return static_cast<std::int32_t>(recs_.size()); }
  ListEsRec* at(std::uint32_t ix) const { return ix < recs_.size() ? recs_[ix].get() : nullptr; }
  ListEsRec* curRec() const { return curRec_; }

  std::uint32_t readIx = 0;  // next record of a sorted read
  std::uint32_t curIx = 0;   // record last read

 private:
  std::vector<ListEsRecPtr> recs_;
  std::int32_t totalSize_ = 0;
  ListEsRec* curRec_ = nullptr;
};

}  // namespace QorvexR

#endif  // QORVEX_MODEL_LIST_ES_H
