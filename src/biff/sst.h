// The shared string table of a BIFF8 book: the strings of all text cells,
// deduplicated, packed into an SST record and its CONTINUE records while the
// cells are written, and the EXTSST index built from it at close.
//
// Output form. Records() is one contiguous buffer of framed records (4-byte
// header: id, body length; then the body), the SST record (0x00FC) first and
// its CONTINUE records (0x003C) after it, in stream order; RecordsSize() is
// its length, the running total of the list including the headers. After
// Close() the buffer is final and can be written in one transfer. The record
// being filled is not part of it until Flush() or Close().
//
// SST body:
//   OFFSET SIZE DESCRIPTION
//   0      4    cstTotal: total string count
//   4      4    cstUnique: number of strings in the table
//   8      ...  strings (see biff_string.h); a string's 3-byte header never
//               crosses a record end, its characters may: the continuing
//               record then starts with one byte holding the width (bit 0)
// EXTSST body:
//   0      2    strings per bucket
//   2      8n   per bucket: stream position of its first string (4), offset
//               of that string in its record counting the 4-byte header (2),
//               reserved 0 (2)
#ifndef QORVEX_BIFF_SST_H
#define QORVEX_BIFF_SST_H

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "biff/biff_string.h"
#include "biff/record_ids.h"

namespace QorvexR {


// Decoding errors of a taken-over table (SetStringTable, GetString).
inline constexpr int kSstNoOptionByte = -1;   // option byte missing: no record left
inline constexpr int kSstBadHeader = -2;      // count or header fields not inside a record
inline constexpr int kSstBadCount = -3;       // count negative as a signed 16-bit value
inline constexpr int kSstCharsCut = -12;      // records end inside the characters
inline constexpr int kSstTailCut = -13;       // records end inside the runs or extended data

class StrBlock {
 public:
  // Bucket size and EXTSST body length chosen for the close.
  struct ExtSstPlan {
    int bucket;    // strings per bucket
    int bodySize;  // bytes of the EXTSST body
  };

  StrBlock();
  StrBlock(const StrBlock&) = delete;
  StrBlock& operator=(const StrBlock&) = delete;

  // ---- writing ----
  // Adds a string (cut at its first NUL and to 32,767 characters) and sets
  // isstLast() to its index; an equal string added before (same characters,
  // same source width) is found instead. Result 0, -1 when out of memory.
  int WrtStr(std::u16string_view text);
  // The same for 8-bit text in code page 932.
  int WrtStr(std::string_view ansi);
  // Finishes the record being filled: SST when it is the first record, else
  // CONTINUE. 0, or -1.
  int Flush();
  // Once at book close: flushes and writes cstTotal and cstUnique into the
  // first 8 bytes of the SST body. 0, or -1.
  int Close();
  // Appends a finished body (at most 8224 bytes) as SST or CONTINUE. 0, -1
  // (too long) or -40 (out of memory).
  int AppendArea(std::span<const std::uint8_t> body);

  // ---- a template's table ----
  // Takes over one SST or CONTINUE body of a template unchanged, in stream
  // order (the first becomes the SST record and gives the counts). An SST
  // that holds only the 8 count bytes is passed on its own, like any other.
  // 0, -1 (body too long, strings already added) or -40 (out of memory).
  int BlockAreaCopy(std::span<const std::uint8_t> body);
  // Decodes the taken-over strings for reading by index, and cuts off what
  // follows the last string the table counts (bytes of its record, further
  // CONTINUE records). 0, or one of the kSst... codes; strings decoded
  // before an error stay readable, and nothing is cut off.
  int SetStringTable();
  // Takes a template's EXTSST body as the starting bucket table. 0, or -1
  // for a body shorter than 2 bytes.
  int FF_TableSet(std::span<const std::uint8_t> body);

  // ---- reading ----
  // String tno as UTF-16. With dst.data() null: its length in units. Else at
  // most dst.size() - 1 units (whole characters) and a terminator are copied
  // and the number copied is returned. -1 when tno is not in the table or
  // dst is empty.
  int GetString(std::uint32_t tno, std::span<char16_t> dst) const;
  // The same as code page 932 text, counted in bytes.
  int GetString(std::uint32_t tno, std::span<char> dst) const;
  // The whole string into out; its length, -1 (not in the table) or -40 (out
  // of memory).
  int GetString(std::uint32_t tno, std::u16string& out) const;
  // A taken-over string decoded by SetStringTable, in place; false when tno
  // is not one of them.
  bool TemplateText(std::uint32_t tno, std::u16string_view& out) const {
    if (tno >= tmplDecoded()) return false;
    out = std::u16string_view(tmplText_).substr(tmplStart_[tno], tmplStart_[tno + 1] - tmplStart_[tno]);
    return true;
  }

  // ---- EXTSST ----
  // Strings per bucket start at bucketSize() and grow by it while
  // 8 x (cstTotal / bucket + 40) + 2 >= 2036; the body has that many bytes.
  ExtSstPlan PlanExtSst() const;
  // Fills an EXTSST body (zeroed first) for buckets of bkt strings; lOffset
  // is the stream position of the SST record's body. Returns the number of
  // filled entries, -1 for a dst shorter than 2 bytes or bkt below 1.
  int FF_Create(std::span<std::uint8_t> dst, int bkt, std::uint32_t lOffset) const;

  // ---- state ----
  std::span<const std::uint8_t> Records() const { return framed_; }
  std::uint32_t RecordsSize() const { return static_cast<std::uint32_t>(framed_.size()); }
  std::uint32_t cstTotal() const { return cstTotal_; }
  std::uint32_t cstUnique() const { return cstUnique_; }
  std::uint32_t isstLast() const { return isstLast_; }
  std::uint32_t tmplCount() const { return tmplCount_; }
  std::uint32_t tmplDecoded() const { return static_cast<std::uint32_t>(tmplStart_.size() - 1); }
  int bucketSize() const { return bucketSize_; }
  std::size_t BucketCount() const { return buckets_.size(); }

 private:
  class Cursor;
  friend class Cursor;

  // First string of a bucket: offset of its record from the SST record's
  // header, and its position in that record's body.
  struct Bucket {
    std::uint32_t recOffset;
    std::uint16_t pos;
  };

  int AddEncoded(bool fromAnsi);
  bool Reserve(std::size_t records);
  std::uint32_t Find(std::uint32_t hash, bool fromAnsi) const;
  bool SameAt(std::uint64_t loc, bool fromAnsi) const;
  void InsertSlot(std::uint32_t hash, std::uint32_t value);
  void Grow();
  std::size_t RecordCount() const;
  std::span<const std::uint8_t> Body(std::size_t rec) const;
  int ReadAt(std::uint32_t tno, std::u16string& out) const;

  std::uint32_t cstTotal_ = 0;
  std::uint32_t cstUnique_ = 0;
  std::uint32_t isstLast_ = 0;
  std::uint32_t tmplCount_ = 0;
  bool bFirst_ = true;
  int bucketSize_ = 8;

  std::vector<std::uint8_t> framed_;    // finished records, framed
  std::vector<std::uint32_t> recStart_; // offset of each finished record in framed_
  std::array<std::uint8_t, kMaxRecordBody> recBuf_{};
  std::size_t recPos_ = 0;
  std::vector<Bucket> buckets_;

  // Deduplication: open addressing over (hash << 32 | value); value n >= 1
  // is the n-th string added, located by loc_[n - 1] = record << 16 |
  // fromAnsi << 15 | header position.
  std::vector<std::uint64_t> slots_;
  std::size_t used_ = 0;
  std::vector<std::uint64_t> loc_;
  std::vector<std::uint8_t> scratch_;   // header + characters of the string being added
  // Texts added through WrtStr(u16string_view) and their indexes, for up to
  // kRecentMax texts (kRecentUnitsMax units in all): a repeated text is found
  // without encoding it again. Open addressing over 2 x kRecentMax slots; a
  // slot holds the high half of the text's hash, its index and where its
  // units lie in recentText_ (lenPlus1 0: free).
  struct RecentSlot {
    std::uint32_t hash = 0;
    std::uint32_t isst = 0;
    std::uint32_t at = 0;
    std::uint32_t lenPlus1 = 0;
  };
  static constexpr std::size_t kRecentMax = 4096;
  static constexpr std::size_t kRecentUnitsMax = std::size_t{1} << 20;
  const RecentSlot* FindRecent(std::u16string_view text, std::uint64_t hash) const;
  void AddRecent(std::u16string_view text, std::uint64_t hash, std::uint32_t isst);
  void ClearRecent();
  std::vector<RecentSlot> recentSlots_;
  std::u16string recentText_;
  std::size_t recentCount_ = 0;

  // Decoded template strings: string i is tmplText_[tmplStart_[i] .. tmplStart_[i + 1]).
  std::u16string tmplText_;
  std::vector<std::size_t> tmplStart_{0};
};

}  // namespace QorvexR

#endif  // QORVEX_BIFF_SST_H
