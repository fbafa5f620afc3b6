// List: record sequences in append and sorted mode (layout in list.h).
//
// Plain nodes of two kinds carry spare room so their body can later be
// rewritten in place with a longer one: EXTERNSHEET (64 bytes) and FONT
// records appended through fontapd.
#include "model/list.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

#include "model/cell_records.h"
#include "platform/fault.h"

namespace QorvexR {

// Keeps records as a singly linked chain in which each node and its record image share one heap
// block. Alloc builds a node, a ListNodePtr owns it until Link takes the raw pointer, and DelRec
// or Release frees it. Link and DelRec keep the head, tail, cursors, byte total and count in step,
// so sorted inserts and splits go through them. Nodes have no back pointer, so a deletion needs
// the predecessor; an undisturbed pass with red or srtred leaves it in prevp_.
std::uint16_t ListNode::id() const { return Rd16(image()); }
std::uint16_t ListNode::len() const { return Rd16(image() + 2); }

// Mirrors Alloc: the node is constructed inside a malloc block, so it is destroyed by hand and
// then freed; delete would not match.
void ListNodeFree::operator()(ListNode* p) const {
  if (!p) return;
  p->~ListNode();
  std::free(p);
}

// The member initializers have already made this list empty, so the Release inside the assignment
// finds nothing to free.
List::List(List&& o) noexcept { *this = std::move(o); }

List& List::operator=(List&& o) noexcept {
  if (this != &o) {
    Release();
    headp_ = std::exchange(o.headp_, nullptr);
    tailp_ = std::exchange(o.tailp_, nullptr);
    readp_ = std::exchange(o.readp_, nullptr);
    curp_ = std::exchange(o.curp_, nullptr);
    prevp_ = std::exchange(o.prevp_, nullptr);
    totalSize_ = std::exchange(o.totalSize_, 0);
    count_ = std::exchange(o.count_, 0);
    lost_ = std::exchange(o.lost_, false);
  }
  return *this;
}

// The header gets len while the node keeps dlen, so bytes stored beyond the body do not count in
// the record's own length. A null dt gives zero bytes, and spare room is zeroed too.
ListNodePtr List::Alloc(std::uint16_t id, int len, const void* dt, int dlen, int room) {
  if (len < 0 || len > 0xFFFF || dlen < len || dlen > kMaxStoredCell || room < dlen) return nullptr;
  // An injected fault skips malloc and takes the same path as real memory exhaustion.
  void* mem = platform::InjectFault(platform::FaultPoint::kAlloc) != 0
                  ? nullptr
                  : std::malloc(sizeof(ListNode) + 4 + static_cast<std::size_t>(room));
  if (!mem) return nullptr;
  ListNodePtr n(new (mem) ListNode);
  n->dlen = static_cast<std::uint16_t>(dlen);
  n->room = static_cast<std::uint16_t>(room);
  Wr16(n->image(), id);
  Wr16(n->image() + 2, static_cast<std::uint32_t>(len));
  std::uint8_t* data = n->body();
  if (dt && dlen > 0) {
    std::memcpy(data, dt, static_cast<std::size_t>(dlen));
  } else if (dlen > 0) {
    std::memset(data, 0, static_cast<std::size_t>(dlen));
  }
  if (room > dlen) std::memset(data + dlen, 0, static_cast<std::size_t>(room - dlen));
  return n;
}

// A null read cursor is set to the head, so a list filled from empty can be read without
// ResetRead; linking after a finished pass rewinds it as well.
void List::Link(ListNode* prvp, ListNode* n) {
  if (prvp) {
    n->nextp = prvp->nextp;
    prvp->nextp = n;
  } else {
    n->nextp = headp_;
    headp_ = n;
  }
  if (!n->nextp) tailp_ = n;
  if (!readp_) readp_ = headp_;
  curp_ = n;
  totalSize_ += static_cast<std::int32_t>(n->size());
  ++count_;
}

int List::AppendNode(ListNodePtr n) {
  if (!n) {
    lost_ = true;
    return -1;
  }
  Link(tailp_, n.release());
  return 0;
}

int List::apd(std::uint16_t id) { return apd(id, 0, nullptr); }

int List::apd(std::uint16_t id, std::uint16_t dt) {
  std::uint8_t b[2];
  Wr16(b, dt);
  return apd(id, 2, b);
}

int List::apd(std::uint16_t id, int len, const void* dt) {
  int room = len;
  if (id == kRecExternSheet && len < 64) room = 64;
  return AppendNode(Alloc(id, len, dt, len, room));
}

int List::fontapd(std::uint16_t id, int len, const void* dt, int MaxLen) {
  // The room never falls below the body: a long template FONT keeps its bytes.
  return AppendNode(Alloc(id, len, dt, len, len > MaxLen ? len : MaxLen));
}

// Nodes with bytes stored beyond the body (dlen above len) are refused, since one new length could
// not describe both parts. memmove allows dt to lie inside the same body. Going from 10 to 14
// bytes raises the total by 4.
int List::Rewrite(ListNode* n, int len, const void* dt) {
  if (n == nullptr || len < 0 || len > n->room || n->dlen != n->len()) return -1;
  if (len > 0) std::memmove(n->body(), dt, static_cast<std::size_t>(len));
  totalSize_ += len - static_cast<std::int32_t>(n->dlen);
  n->dlen = static_cast<std::uint16_t>(len);
  Wr16(n->image() + 2, static_cast<std::uint32_t>(len));
  return 0;
}

void List::ResetRead() {
  readp_ = headp_;
  curp_ = nullptr;
  prevp_ = nullptr;
}

// dt points into the node itself, so it is valid only while that node exists.
int List::red(std::uint16_t& id, int& len, std::uint8_t*& dt) {
  ListNode* n = readp_;
  if (!n) return -1;
  id = n->id();
  len = n->len();
  dt = n->body();
  prevp_ = curp_;
  curp_ = n;
  readp_ = n->nextp;
  return 0;
}

ListNodePtr List::CreateRec(std::uint16_t id, int len, const void* dt, int sy, int sx, int ex, int dlen) {
  if (dlen < len) dlen = len;
  ListNodePtr n = Alloc(id, len, len != 0 ? dt : nullptr, dlen, dlen);
  if (n) n->key = CellNodeKey(static_cast<std::uint32_t>(sy) & 0xFFFF, static_cast<std::uint32_t>(sx),
                              static_cast<std::uint32_t>(ex));
  return n;
}

int List::AddRec(ListNode* prvp, ListNodePtr newp) {
  if (!newp) return -1;
  Link(prvp, newp.release());
  return 0;
}

// prvp must be the true predecessor, or the chain breaks. Stepping curp_ back to it lets a read
// pass continue, with the next red setting prevp_ correctly.
int List::DelRec(ListNode* delp, ListNode* prvp) {
  if (!delp) return -1;
  if (prvp) prvp->nextp = delp->nextp;
  else headp_ = delp->nextp;
  if (tailp_ == delp) tailp_ = prvp;
  if (readp_ == delp) readp_ = delp->nextp;
  if (prevp_ == delp) prevp_ = nullptr;
  curp_ = prvp;
  totalSize_ -= static_cast<std::int32_t>(delp->size());
  --count_;
  ListNodeFree{}(delp);
  return 0;
}

int List::SepRec(ListNode* prvp, ListNode* redp, ListNodePtr newp, int sx, int sy, int dsx, int dex) {
  if (!redp || !newp) return -1;
  (void)sy;
  const std::uint16_t id = redp->id();
  // Last column taken by the new record, never less than sx.
  const int newLast = static_cast<int>(newp->key & 0xFF) > sx ? static_cast<int>(newp->key & 0xFF) : sx;
  std::uint8_t buf[kMaxRkRunImage];
  std::uint16_t plen = 0;
  ListNodePtr left, right;
  // Both remainders are built before anything is linked, so a failure leaves the list as it was.
  // For a run over columns 2..9 and a new cell at 5, the left part takes 3 columns from offset 0
  // (2..4) and the right part 4 columns from offset 4 (6..9).
  if (sx > dsx) {
    if (!MulToSgl(id, redp->body(), redp->len(), 0, sx - dsx, buf, &plen)) return -1;
    left = CreateRec(Rd16(buf), plen, buf + 4, Rd16(buf + 4), dsx, sx - 1, plen);
    if (!left) return -1;
  }
  if (dex > newLast) {
    if (!MulToSgl(id, redp->body(), redp->len(), newLast + 1 - dsx, dex - newLast, buf, &plen)) return -1;
    right = CreateRec(Rd16(buf), plen, buf + 4, Rd16(buf + 4), newLast + 1, dex, plen);
    if (!right) return -1;
  }
  ListNode* at = prvp;
  if (left) {
    ListNode* l = left.release();
    Link(at, l);
    at = l;
  }
  ListNode* nn = newp.release();
  Link(at, nn);
  at = nn;
  if (right) {
    ListNode* r = right.release();
    Link(at, r);
  }
  // redp now follows the inserted records; find its predecessor and drop it.
  ListNode* before = at;
  while (before->nextp != redp) before = before->nextp;
  DelRec(redp, before);
  // DelRec has moved curp_ to redp's predecessor, which may be the right remainder; it is put back
  // on the new record.
  curp_ = nn;
  return 0;
}

int List::srtapd(std::uint16_t id, int len, const void* dt, int sy, int sx, int ex, int fLast, int dlen) {
  if (dlen < len) dlen = len;
  ListNodePtr n = CreateRec(id, len, dt, sy, sx, ex, dlen);
  if (!n) return -1;
  // No search is made here, so the caller must know that the key belongs at the end.
  if (fLast) return AppendNode(std::move(n));
  const std::uint64_t key = n->key;
  ListNode* prv = nullptr;
  for (ListNode* p = headp_; p; prv = p, p = p->nextp) {
    const std::uint16_t pid = p->id();
    const bool sameRow = p->dlen >= 2 && Rd16(p->body()) == static_cast<std::uint32_t>(sy);
    // This test comes before the key comparison because a run sorts by its first column: a run
    // over 2..9 has a smaller key than a cell at 5 in the same row and would be passed over.
    if (sameRow && IsMulRecord(pid)) {
      const int first = static_cast<int>((p->key >> 8) & 0xFF);
      const int last = static_cast<int>(p->key & 0xFF);
      if (first <= sx && sx <= last) return SepRec(prv, p, std::move(n), sx, sy, first, last);
    }
    if (sameRow && pid == kRecRow) {
      DelRec(p, prv);
      return AddRec(prv, std::move(n));
    }
    if (key > p->key) continue;
    if (key == p->key) {
      // The key holds only the low eight bits of the last column, so 256 counts as 0 and equal
      // keys may stand for different column ranges.
      if (pid == kRecColInfo && p->dlen >= 4 && Rd16(p->body() + 2) >= 256) return AddRec(prv, std::move(n));
      DelRec(p, prv);
      return AddRec(prv, std::move(n));
    }
    return AddRec(prv, std::move(n));
  }
  return AppendNode(std::move(n));
}

// With fdirect, dt starts at the header but len still leaves out its 4 bytes, so the image spans
// len + 4.
int List::srtred(std::uint16_t& id, int& len, std::uint8_t*& dt, int fdirect) {
  ListNode* n = readp_;
  if (!n) return -1;
  id = n->id();
  len = n->dlen;
  dt = fdirect ? n->image() : n->body();
  prevp_ = curp_;
  curp_ = n;
  readp_ = n->nextp;
  return 0;
}

int List::Imgapd(std::uint16_t id, int len, const void* dt, std::uint32_t dwcnt, int dno, int fLast, int dlen) {
  if (dlen < len) dlen = len;
  ListNodePtr n = Alloc(id, len, len != 0 ? dt : nullptr, dlen, dlen);
  if (!n) return -1;
  // Widening before the shift keeps all 32 bits of dwcnt. Ordinal 3 with flag 1 gives 0x301, so
  // the ordinal decides the order and the flag only breaks ties.
  n->key = (static_cast<std::uint64_t>(dwcnt) << 8) | (static_cast<std::uint64_t>(dno) & 0xFF);
  if (fLast) return AppendNode(std::move(n));
  ListNode* prv = nullptr;
  for (ListNode* p = headp_; p; prv = p, p = p->nextp) {
    if (n->key > p->key) continue;
    if (n->key == p->key) DelRec(p, prv);
    return AddRec(prv, std::move(n));
  }
  return AppendNode(std::move(n));
}

void List::Release() {
  ListNode* p = headp_;
  while (p) {
    ListNode* next = p->nextp;
    ListNodeFree{}(p);
    p = next;
  }
  headp_ = tailp_ = readp_ = curp_ = prevp_ = nullptr;
  totalSize_ = 0;
  count_ = 0;
  lost_ = false;
}

// Copying onto itself is refused because Release would free the source first. The source's read
// cursor is moved in both modes.
int List::Copy(List& src, int bSortMode, int bAppendMode) {
  if (&src == this) return -1;
  if (!bAppendMode) Release();
  src.readp_ = src.headp_;
  if (bSortMode) {
    for (ListNode* p = src.headp_; p; p = p->nextp) {
      // Key, spare room and bytes beyond the body survive here; the red and apd path below carries
      // only the len bytes of the body.
      ListNodePtr n = Alloc(p->id(), p->len(), p->body(), p->dlen, p->room);
      if (!n) return -1;
      n->key = p->key;
      AppendNode(std::move(n));
      src.readp_ = p->nextp;
    }
    return 0;
  }
  std::uint16_t id;
  int len;
  std::uint8_t* dt;
  while (src.red(id, len, dt) == 0)
    if (apd(id, len, dt) != 0) return -1;
  return 0;
}

}  // namespace QorvexR
