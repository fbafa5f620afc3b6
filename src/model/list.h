// List: an in-memory sequence of BIFF records.
//
// Every node holds a ready-to-write record image:
//
//   OFFSET SIZE DESCRIPTION
//   0      2    record identifier
//   2      2    body length (len)
//   4      dlen stored bytes: the body, and for a FORMULA node the complete
//                 records stored with it (dlen >= len)
//
// Append mode (apd, red) keeps records in the order they will be written.
// Sorted mode (srtapd, srtred, Imgapd) keeps them in ascending key order;
// cell keys are (row << 16) | (first column << 8) | (last column & 0xFF),
// compared unsigned. The running total counts dlen + 4 per node: the bytes the
// list occupies when written. Results: 0 on success, -1 on failure (no
// memory, end of list, bad argument).
#ifndef QORVEX_MODEL_LIST_H
#define QORVEX_MODEL_LIST_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace QorvexR {

struct ListNode {
  ListNode* nextp = nullptr;
  std::uint64_t key = 0;   // sort key (drawing keys use the upper half)
  std::uint16_t dlen = 0;  // stored bytes after the image header
  std::uint16_t room = 0;  // bytes available for them (>= dlen)

  std::uint8_t* image() { return reinterpret_cast<std::uint8_t*>(this + 1); }
  const std::uint8_t* image() const { return reinterpret_cast<const std::uint8_t*>(this + 1); }
  std::uint8_t* body() { return image() + 4; }
  const std::uint8_t* body() const { return image() + 4; }
  std::uint16_t id() const;
  std::uint16_t len() const;
  // Bytes written for this node: header plus stored bytes.
  std::size_t size() const { return 4u + dlen; }
};

struct ListNodeFree {
  void operator()(ListNode* p) const;
};
using ListNodePtr = std::unique_ptr<ListNode, ListNodeFree>;

class List {
 public:
  List() = default;
  ~List() { Release(); }
  List(const List&) = delete;
  List& operator=(const List&) = delete;
  List(List&& o) noexcept;
  List& operator=(List&& o) noexcept;

  // --- append mode ---------------------------------------------------------
  // Appends a record with an empty body, a 2-byte body holding dt, or a copy
  // of len bytes at dt. An EXTERNSHEET shorter than 64 bytes gets room for 64.
  int apd(std::uint16_t id);
  int apd(std::uint16_t id, std::uint16_t dt);
  int apd(std::uint16_t id, int len, const void* dt);
  // As apd, with room for max(len, MaxLen) body bytes (rewritable in place).
  int fontapd(std::uint16_t id, int len, const void* dt, int MaxLen);
  // Returns the record at the read cursor and moves on; -1 at the end. id,
  // len and dt receive the identifier, the body length and the body.
  int red(std::uint16_t& id, int& len, std::uint8_t*& dt);
  // Starts a read pass at the head (clears curp and prevp).
  void ResetRead();
  // Replaces the body of plain node n in place by len bytes from dt when they
  // fit its room; the running total follows. 0, or -1 when they do not fit.
  int Rewrite(ListNode* n, int len, const void* dt);

  // --- sorted mode ---------------------------------------------------------
  // Makes an unlinked node with key (sy, sx, ex) holding dlen bytes from dt
  // (dlen is raised to len); null when memory cannot be had or dlen exceeds
  // the node's bound of 16,900 bytes.
  static ListNodePtr CreateRec(std::uint16_t id, int len, const void* dt, int sy, int sx, int ex, int dlen);
  // Links newp after prvp (at the head when prvp is null). Result 0.
  int AddRec(ListNode* prvp, ListNodePtr newp);
  // Links newp between prvp and redp (redp must follow prvp). Result 0.
  int InsRec(ListNode* prvp, ListNode* redp, ListNodePtr newp) { (void)redp; return AddRec(prvp, std::move(newp)); }
  // Unlinks and frees delp, whose predecessor is prvp (null for the head).
  int DelRec(ListNode* delp, ListNode* prvp);
  // Sorted insertion: splits a MULBLANK/MULRK of row sy covering sx, replaces
  // a ROW record of row sy, replaces an equal key (but keeps a COLINFO that
  // reaches column 256 or beyond, inserting before it), else inserts before
  // the first greater key. With fLast the node is appended at the tail.
  int srtapd(std::uint16_t id, int len, const void* dt, int sy, int sx, int ex, int fLast, int dlen);
  // As red for keyed nodes: len receives dlen; dt points at the image when
  // fdirect is non-zero, else at the body.
  int srtred(std::uint16_t& id, int& len, std::uint8_t*& dt, int fdirect);
  // Replaces the MULBLANK/MULRK redp (columns dsx..dex of row sy, predecessor
  // prvp) by its columns before sx, newp, and its columns after newp's last
  // column. Nothing changes when memory runs out (-1).
  int SepRec(ListNode* prvp, ListNode* redp, ListNodePtr newp, int sx, int sy, int dsx, int dex);
  // Sorted insertion into a drawing list: the key is the 32-bit ordinal dwcnt
  // and the text flag dno; an equal key is replaced.
  int Imgapd(std::uint16_t id, int len, const void* dt, std::uint32_t dwcnt, int dno, int fLast, int dlen);

  // --- whole list ----------------------------------------------------------
  // Frees every node; all fields become zero.
  void Release();
  // Unless bAppendMode, releases this list first. With bSortMode every node of
  // src is duplicated whole; otherwise each record is re-appended with apd.
  int Copy(List& src, int bSortMode, int bAppendMode);

  // Visits every record in order as its image (header and stored bytes).
  template <class F>
  void ForEachImage(F&& f) const {
    for (const ListNode* n = headp_; n; n = n->nextp) f(std::span<const std::uint8_t>(n->image(), n->size()));
  }

  ListNode* headp() const { return headp_; }
  ListNode* tailp() const { return tailp_; }
  ListNode* curp() const { return curp_; }
  ListNode* prevp() const { return prevp_; }
  ListNode*& readp() { return readp_; }
  std::int32_t totalSize() const { return totalSize_; }
  std::int32_t count() const { return count_; }
  // True once an append could not be made (no memory for the record): the
  // list lacks a record and must not be written. Release clears it.
  bool Lost() const { return lost_; }

 private:
  static ListNodePtr Alloc(std::uint16_t id, int len, const void* dt, int dlen, int room);
  int AppendNode(ListNodePtr n);
  void Link(ListNode* prvp, ListNode* n);

  ListNode* headp_ = nullptr;
  ListNode* tailp_ = nullptr;
  ListNode* readp_ = nullptr;
  ListNode* curp_ = nullptr;
  ListNode* prevp_ = nullptr;
  std::int32_t totalSize_ = 0;
  std::int32_t count_ = 0;
  bool lost_ = false;
};

}  // namespace QorvexR

#endif  // QORVEX_MODEL_LIST_H
