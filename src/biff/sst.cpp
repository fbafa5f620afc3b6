// Shared string table: SST and CONTINUE records, EXTSST.
//
// SST body (first record):
//   OFFSET SIZE DESCRIPTION
//   0      4    total string count
//   4      4    number of strings in the table
//   8      ...  strings, each:
//                 2  character count
//                 1  option byte (bit 0 16-bit, bit 2 extended data, bit 3 runs)
//                [2] run count, with bit 3
//                [4] extended data size, with bit 2
//                 .  characters; where they cross into the next CONTINUE body,
//                    that body starts with one option byte for the rest
//                [4r] runs, [e] extended data (these continue without an
//                    option byte)
//   A string that starts at a record boundary starts the next record with its
//   own header; no option byte precedes it.
// EXTSST body:
//   0      2    strings per bucket
//   2      4    per bucket: stream position of the bucket's first string
//   6      2              offset of that string in its record + 4
//   8      2              0
#include "biff/sst.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "biff/biff_string.h"
#include "platform/codepage.h"

namespace QorvexR {
namespace {

constexpr std::size_t kMaxChars = 32767;
// A string starts a new record when more than this is used, so that its
// 3-byte header never crosses the record end.
constexpr std::size_t kLastHeaderStart = 8208;
constexpr std::size_t kSlotsInitial = 1024;
// Stream positions are 32-bit: the table stays well below that.
constexpr std::size_t kMaxFramed = 0x7FFF0000u;

std::uint16_t Get16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Get32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
         (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}
void Put16(std::uint8_t* p, std::uint32_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
void Put32(std::uint8_t* p, std::uint32_t v) {
  Put16(p, v);
  Put16(p + 2, v >> 16);
}

// 32-bit hash of the encoded string, eight bytes at a time.
std::uint32_t HashBytes(std::span<const std::uint8_t> s, bool fromAnsi) {
  std::uint64_t h = 0x9E3779B97F4A7C15ULL ^ (s.size() * 0xFF51AFD7ED558CCDULL) ^ (fromAnsi ? 1 : 0);
  std::size_t i = 0;
  for (; i + 8 <= s.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, s.data() + i, 8);
    h = (h ^ w) * 0xC2B2AE3D27D4EB4FULL;
    h ^= h >> 29;
  }
  std::uint64_t w = 0;
  std::memcpy(&w, s.data() + i, s.size() - i);
  h = (h ^ w) * 0xC2B2AE3D27D4EB4FULL;
  h ^= h >> 32;
  h *= 0x165667B19E3779F9ULL;
  return static_cast<std::uint32_t>(h >> 32);
}

}  // namespace

// Walks strings through the record bodies of a table: the finished records,
// then the record being filled as if it were a CONTINUE record.
class StrBlock::Cursor {
 public:
  Cursor(const StrBlock& b, std::size_t rec, std::size_t pos)
      : b_(b), count_(b.RecordCount()), rec_(rec), pos_(pos) {
    body_ = rec_ < count_ ? b_.Body(rec_) : std::span<const std::uint8_t>{};
    pos_ = std::min(pos_, body_.size());
  }

  // Moves past a used-up record at a string boundary; false at the end.
  bool AtString() {
    while (pos_ == body_.size()) {
      if (!Next()) return false;
    }
    return true;
  }
  std::size_t rec() const { return rec_; }
  std::size_t pos() const { return pos_; }

  // Decodes one string, appending its characters to out (when given).
  int Read(std::u16string* out) {
    if (!AtString() || body_.size() - pos_ < 2) return kSstBadHeader;
    const std::uint16_t count = Get16(body_.data() + pos_);
    pos_ += 2;
    if (count & 0x8000) return kSstBadCount;
    if (pos_ == body_.size() && !Next()) return kSstNoOptionByte;
    if (pos_ == body_.size()) return kSstNoOptionByte;
    std::uint8_t options = body_[pos_++];
    std::uint32_t runs = 0, ext = 0;
    if (options & kUniRichText) {
      if (body_.size() - pos_ < 2) return kSstBadHeader;
      runs = Get16(body_.data() + pos_);
      pos_ += 2;
    }
    if (options & kUniExtData) {
      if (body_.size() - pos_ < 4) return kSstBadHeader;
      ext = Get32(body_.data() + pos_);
      pos_ += 4;
    }
    std::size_t left = count;
    if (out) out->reserve(out->size() + left);
    for (;;) {
      const std::size_t width = (options & kUniWide) ? 2 : 1;
      const std::size_t take = std::min(left, (body_.size() - pos_) / width);
      if (out) {
        const std::uint8_t* p = body_.data() + pos_;
        if (width == 2) {
          for (std::size_t i = 0; i < take; ++i) out->push_back(static_cast<char16_t>(Get16(p + 2 * i)));
        } else {
          out->append(p, p + take);
        }
      }
      pos_ += take * width;
      left -= take;
      if (left == 0) break;
      // The characters go on in the next record, after its own option byte
      // (a stray odd byte at the end of this one is passed over).
      do {
        if (!Next()) return kSstCharsCut;
      } while (body_.empty());
      options = body_[pos_++];
      if (options & kUniExtData) pos_ = std::min(body_.size(), pos_ + 4);
      if (options & kUniRichText) pos_ = std::min(body_.size(), pos_ + 2);
    }
    return Skip(std::uint64_t{runs} * 4 + ext) ? 0 : kSstTailCut;
  }

 private:
  bool Next() {
    if (rec_ + 1 >= count_) return false;
    body_ = b_.Body(++rec_);
    pos_ = 0;
    return true;
  }
  bool Skip(std::uint64_t n) {
    while (n > 0) {
      if (pos_ == body_.size() && !Next()) return false;
      const std::size_t d = static_cast<std::size_t>(std::min<std::uint64_t>(n, body_.size() - pos_));
      pos_ += d;
      n -= d;
    }
    return true;
  }

  const StrBlock& b_;
  std::size_t count_;
  std::size_t rec_;
  std::size_t pos_;
  std::span<const std::uint8_t> body_;
};

StrBlock::StrBlock() { scratch_.reserve(3 + 2 * kMaxChars); }

std::size_t StrBlock::RecordCount() const { return recStart_.size() + (recPos_ > 0 ? 1 : 0); }

std::span<const std::uint8_t> StrBlock::Body(std::size_t rec) const {
  if (rec < recStart_.size()) {
    const std::uint8_t* h = framed_.data() + recStart_[rec];
    return {h + 4, Get16(h + 2)};
  }
  return {recBuf_.data(), rec == recStart_.size() ? recPos_ : 0};
}

// ---- writing ------------------------------------------------------------------

int StrBlock::AppendArea(std::span<const std::uint8_t> body) {
  if (body.size() > kMaxRecordBody || framed_.size() + 4 + body.size() > kMaxFramed) return -1;
  try {
    const std::size_t at = framed_.size();
    framed_.resize(at + 4 + body.size());
    recStart_.push_back(static_cast<std::uint32_t>(at));
    std::uint8_t* h = framed_.data() + at;
    Put16(h, recStart_.size() == 1 ? kRecSst : kRecContinue);
    Put16(h + 2, static_cast<std::uint32_t>(body.size()));
    if (!body.empty()) std::memcpy(h + 4, body.data(), body.size());
  } catch (const std::bad_alloc&) {
    return -40;
  }
  return 0;
}

int StrBlock::Flush() {
  if (recPos_ == 0) return 0;
  if (AppendArea({recBuf_.data(), recPos_}) < 0) return -1;
  recPos_ = 0;
  return 0;
}

int StrBlock::Close() {
  if (Flush() < 0) return -1;
  if (!recStart_.empty() && Get16(framed_.data() + 2) >= 8) {
    Put32(framed_.data() + 4, cstTotal_);
    Put32(framed_.data() + 8, cstUnique_);
  }
  return 0;
}

namespace {

// Equal units, eight bytes at a time (texts here are mostly short).
bool SameUnits(const char16_t* a, const char16_t* b, std::size_t n) {
  const std::size_t bytes = 2 * n;
  const auto* p = reinterpret_cast<const unsigned char*>(a);
  const auto* q = reinterpret_cast<const unsigned char*>(b);
  std::size_t i = 0;
  for (; i + 8 <= bytes; i += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, p + i, 8);
    std::memcpy(&y, q + i, 8);
    if (x != y) return false;
  }
  for (; i < bytes; ++i)
    if (p[i] != q[i]) return false;
  return true;
}

}  // namespace

inline const StrBlock::RecentSlot* StrBlock::FindRecent(std::u16string_view text, std::uint64_t hash) const {
  if (recentSlots_.empty()) return nullptr;
  const std::size_t mask = recentSlots_.size() - 1;
  const auto high = static_cast<std::uint32_t>(hash >> 32);
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const RecentSlot& s = recentSlots_[i];
    if (s.lenPlus1 == 0) return nullptr;
    if (s.hash == high && s.lenPlus1 == text.size() + 1 &&
        SameUnits(recentText_.data() + s.at, text.data(), text.size()))
      return &s;
  }
}

int StrBlock::WrtStr(std::u16string_view text) {
  // The recent texts are stored cut (no NUL, whole characters, at most
  // kMaxChars): a text equal to one of them needs no cutting, so the index
  // is asked first with the text as given.
  std::uint64_t hash = HashUnits(text);
  if (const RecentSlot* hit = FindRecent(text, hash)) {
    isstLast_ = hit->isst;
    return 0;
  }
  const std::size_t given = text.size();
  text = text.substr(0, FindUnit(text, u'\0'));
  const std::size_t n = Utf16CutPoint(text, std::min(text.size(), kMaxChars));
  text = text.substr(0, n);
  if (n != given) {
    hash = HashUnits(text);
    if (const RecentSlot* hit = FindRecent(text, hash)) {
      isstLast_ = hit->isst;
      return 0;
    }
  }
  scratch_.resize(3 + 2 * n);
  UniHeader ush;
  const int bytes = SetUNI_STRINGW(ush, {scratch_.data() + 3, 2 * n}, text);
  std::copy(ush.begin(), ush.end(), scratch_.begin());
  scratch_.resize(3 + static_cast<std::size_t>(bytes));
  const int rc = AddEncoded(false);
  if (rc == 0) AddRecent(text, hash, isstLast_);
  return rc;
}

void StrBlock::AddRecent(std::u16string_view text, std::uint64_t hash, std::uint32_t isst) {
  // The table is never more than half full, so that every probe ends.
  if (recentCount_ >= kRecentMax || recentText_.size() + text.size() > kRecentUnitsMax) return;
  try {
    if (recentSlots_.empty()) recentSlots_.resize(2 * kRecentMax);
    const auto at = static_cast<std::uint32_t>(recentText_.size());
    recentText_.append(text);
    const std::size_t mask = recentSlots_.size() - 1;
    std::size_t i = hash & mask;
    while (recentSlots_[i].lenPlus1 != 0) i = (i + 1) & mask;
    recentSlots_[i] = {static_cast<std::uint32_t>(hash >> 32), isst, at, static_cast<std::uint32_t>(text.size() + 1)};
    ++recentCount_;
  } catch (const std::bad_alloc&) {
    // the index is only a shortcut
  }
}

void StrBlock::ClearRecent() {
  recentSlots_.clear();
  recentText_.clear();
  recentCount_ = 0;
}

int StrBlock::WrtStr(std::string_view ansi) {
  ansi = ansi.substr(0, ansi.find('\0'));
  const std::size_t n = AnsiCutPoint(ansi, std::min(ansi.size(), kMaxChars));
  scratch_.resize(3 + 2 * n);
  UniHeader ush;
  int bytes;
  try {
    bytes = SetUNI_STRING(ush, {scratch_.data() + 3, 2 * n}, ansi.substr(0, n));
  } catch (const std::bad_alloc&) {
    return -1;
  }
  std::copy(ush.begin(), ush.end(), scratch_.begin());
  scratch_.resize(3 + static_cast<std::size_t>(bytes));
  return AddEncoded(true);
}

bool StrBlock::SameAt(std::uint64_t loc, bool fromAnsi) const {
  if (((loc >> 15) & 1) != (fromAnsi ? 1u : 0u)) return false;
  std::size_t rec = static_cast<std::size_t>(loc >> 16);
  std::size_t pos = static_cast<std::size_t>(loc & 0x3FFF);
  std::span<const std::uint8_t> body = Body(rec);
  // Our own records: the header lies in one record, the characters run on
  // to the end of each record and continue after one option byte.
  if (body.size() - pos < 3 || std::memcmp(body.data() + pos, scratch_.data(), 3) != 0) return false;
  pos += 3;
  std::size_t done = 3;
  while (done < scratch_.size()) {
    if (pos == body.size()) {
      body = Body(++rec);
      if (body.empty()) return false;
      pos = 1;
    }
    const std::size_t take = std::min(scratch_.size() - done, body.size() - pos);
    if (std::memcmp(body.data() + pos, scratch_.data() + done, take) != 0) return false;
    pos += take;
    done += take;
  }
  return true;
}

std::uint32_t StrBlock::Find(std::uint32_t hash, bool fromAnsi) const {
  if (slots_.empty()) return 0;
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    const std::uint64_t s = slots_[i];
    if (s == 0) return 0;
    const auto value = static_cast<std::uint32_t>(s);
    if (static_cast<std::uint32_t>(s >> 32) == hash && SameAt(loc_[value - 1], fromAnsi)) return value;
  }
}

void StrBlock::InsertSlot(std::uint32_t hash, std::uint32_t value) {
  const std::size_t mask = slots_.size() - 1;
  std::size_t i = hash & mask;
  while (slots_[i] != 0) i = (i + 1) & mask;
  slots_[i] = (std::uint64_t{hash} << 32) | value;
  ++used_;
}

void StrBlock::Grow() {
  std::vector<std::uint64_t> old(std::max(kSlotsInitial, slots_.size() * 2), 0);
  old.swap(slots_);
  used_ = 0;
  for (std::uint64_t s : old)
    if (s != 0) InsertSlot(static_cast<std::uint32_t>(s >> 32), static_cast<std::uint32_t>(s));
}

template <class V>
static void ReserveMore(V& v, std::size_t extra) {
  const std::size_t need = v.size() + extra;
  if (need > v.capacity()) v.reserve(std::max(need, v.capacity() * 2));
}

bool StrBlock::Reserve(std::size_t records) {
  if (framed_.size() + records * (kMaxRecordBody + 4) > kMaxFramed) return false;
  try {
    ReserveMore(framed_, records * (kMaxRecordBody + 4));
    ReserveMore(recStart_, records);
    ReserveMore(loc_, 1);
    ReserveMore(buckets_, 1);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

int StrBlock::AddEncoded(bool fromAnsi) {
  try {
    if (bFirst_ && framed_.empty() && recPos_ == 0) {
      std::memset(recBuf_.data(), 0, 8);  // room for the two counts
      recPos_ = 8;
    }
    bFirst_ = false;

    const std::uint32_t hash = HashBytes(scratch_, fromAnsi);
    if (const std::uint32_t value = Find(hash, fromAnsi)) {
      isstLast_ = tmplCount_ + value - 1;
      return 0;
    }
    if (loc_.size() >= 0xFFFFFFFEu || cstUnique_ == 0xFFFFFFFFu) return -1;
    // Take all memory first, so that a failure leaves the table as it was.
    const std::size_t records = 2 + (recPos_ + scratch_.size()) / (kMaxRecordBody - 2);
    if (!Reserve(records)) return -1;
    if ((used_ + 1) * 10 > slots_.size() * 7) Grow();

    if (recPos_ > kLastHeaderStart && Flush() < 0) return -1;
    if (cstUnique_ % static_cast<std::uint32_t>(bucketSize_) == 0)
      buckets_.push_back({static_cast<std::uint32_t>(framed_.size()), static_cast<std::uint16_t>(recPos_)});
    loc_.push_back((std::uint64_t{recStart_.size()} << 16) | (fromAnsi ? 0x8000u : 0u) | recPos_);
    InsertSlot(hash, static_cast<std::uint32_t>(loc_.size()));

    std::memcpy(recBuf_.data() + recPos_, scratch_.data(), 3);
    recPos_ += 3;
    const bool wide = scratch_[2] & kUniWide;
    std::size_t done = 3;
    while (done < scratch_.size()) {
      std::size_t piece = std::min(scratch_.size() - done, kMaxRecordBody - recPos_);
      if (wide) piece &= ~std::size_t{1};
      std::memcpy(recBuf_.data() + recPos_, scratch_.data() + done, piece);
      recPos_ += piece;
      done += piece;
      if (done == scratch_.size()) break;
      if (Flush() < 0) return -1;
      recBuf_[0] = wide ? 1 : 0;
      recPos_ = 1;
    }
    isstLast_ = cstUnique_;
    ++cstUnique_;
    ++cstTotal_;
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return 0;
}

// ---- a template's table ----------------------------------------------------------

int StrBlock::BlockAreaCopy(std::span<const std::uint8_t> body) {
  ClearRecent();
  if (!bFirst_ || recPos_ != 0) return -1;
  const bool first = framed_.empty();
  if (const int rc = AppendArea(body); rc < 0) return rc;
  if (first && body.size() >= 8) {
    cstTotal_ = Get32(body.data());
    cstUnique_ = Get32(body.data() + 4);
    tmplCount_ = cstUnique_;
  }
  return 0;
}

int StrBlock::SetStringTable() {
  ClearRecent();
  tmplText_.clear();
  tmplStart_.assign(1, 0);
  if (RecordCount() == 0 || tmplCount_ == 0) return 0;
  try {
    // Every string takes at least 3 bytes: no more can be present.
    tmplStart_.reserve(std::min<std::size_t>(tmplCount_, framed_.size() / 3) + 1);
    std::vector<Bucket> exact;
    Cursor c(*this, 0, 8);
    for (std::uint32_t i = 0; i < tmplCount_; ++i) {
      if (i % static_cast<std::uint32_t>(bucketSize_) == 0 && c.AtString())
        exact.push_back({recStart_[c.rec()], static_cast<std::uint16_t>(c.pos())});
      const int r = c.Read(&tmplText_);
      if (r < 0) {
        tmplText_.resize(tmplStart_.back());
        return r;
      }
      tmplStart_.push_back(tmplText_.size());
    }
    // Bytes after the last string the table counts are no string of it, but
    // a reader walking the strings in order would take them for the strings
    // added later, and give those the wrong texts: they are cut off.
    if (c.rec() < recStart_.size()) {
      Put16(framed_.data() + recStart_[c.rec()] + 2, static_cast<std::uint32_t>(c.pos()));
      framed_.resize(recStart_[c.rec()] + 4 + c.pos());
      recStart_.resize(c.rec() + 1);
    }
    // The positions found in the records themselves replace a template's
    // EXTSST entries, which may be missing or stale.
    if (loc_.empty()) buckets_ = std::move(exact);
  } catch (const std::bad_alloc&) {
    tmplText_.resize(tmplStart_.back());
    return -40;
  }
  return 0;
}

int StrBlock::FF_TableSet(std::span<const std::uint8_t> body) {
  ClearRecent();
  if (body.size() < 2) return -1;
  const auto bs = static_cast<std::int16_t>(Get16(body.data()));
  bucketSize_ = bs < 1 ? 8 : bs;
  const std::size_t present = (body.size() - 2) / 8;
  auto entry = [&](std::size_t i, std::int64_t& streamPos, std::int64_t& ofs) {
    streamPos = ofs = 0;
    if (i < present) {
      streamPos = Get32(body.data() + 2 + 8 * i);
      ofs = Get16(body.data() + 6 + 8 * i);
    }
  };
  // Buckets of the strings that can be present at all (3 bytes at least each).
  const std::uint64_t strings = std::min<std::uint64_t>(cstUnique_, framed_.size() / 3);
  const std::uint64_t count = (strings + bucketSize_ - 1) / bucketSize_;
  std::int64_t pos0, ofs0, pos1, ofs1;
  entry(0, pos0, ofs0);
  entry(1, pos1, ofs1);
  const std::int64_t base = pos0 - 8;
  const std::int64_t p0 = ofs1 - 4;
  try {
    buckets_.clear();
    buckets_.reserve(static_cast<std::size_t>(count));
    std::int64_t recOffset = 0;
    for (std::uint64_t i = 0; i < count; ++i) {
      std::int64_t streamPos, ofs;
      entry(static_cast<std::size_t>(i), streamPos, ofs);
      const std::int64_t pos = ofs - 4;
      if (pos < p0) recOffset = streamPos - pos - base;
      buckets_.push_back({static_cast<std::uint32_t>(recOffset), static_cast<std::uint16_t>(pos)});
    }
  } catch (const std::bad_alloc&) {
    buckets_.clear();
    return -1;
  }
  return 0;
}

// ---- reading -------------------------------------------------------------------------

int StrBlock::ReadAt(std::uint32_t tno, std::u16string& out) const {
  out.clear();
  if (tno >= cstUnique_) return -1;
  if (tno < tmplCount_) {
    if (tno < tmplDecoded()) {
      out.assign(tmplText_, tmplStart_[tno], tmplStart_[tno + 1] - tmplStart_[tno]);
      return 0;
    }
    // Not decoded: walk the records from the first string.
    Cursor c(*this, 0, 8);
    for (std::uint32_t i = 0; i < tno; ++i)
      if (c.Read(nullptr) < 0) return -1;
    return c.Read(&out) < 0 ? (out.clear(), -1) : 0;
  }
  const std::uint64_t loc = loc_[tno - tmplCount_];
  Cursor c(*this, static_cast<std::size_t>(loc >> 16), static_cast<std::size_t>(loc & 0x3FFF));
  return c.Read(&out) < 0 ? (out.clear(), -1) : 0;
}

int StrBlock::GetString(std::uint32_t tno, std::u16string& out) const {
  try {
    return ReadAt(tno, out) < 0 ? -1 : static_cast<int>(out.size());
  } catch (const std::bad_alloc&) {
    out.clear();
    return -40;
  }
}

int StrBlock::GetString(std::uint32_t tno, std::span<char16_t> dst) const {
  if (dst.data() != nullptr && dst.empty()) return -1;
  std::u16string text;
  if (GetString(tno, text) < 0) return -1;
  if (dst.data() == nullptr) return static_cast<int>(text.size());
  const std::size_t n = Utf16CutPoint(text, std::min(text.size(), dst.size() - 1));
  std::copy_n(text.begin(), n, dst.begin());
  dst[n] = u'\0';
  return static_cast<int>(n);
}

int StrBlock::GetString(std::uint32_t tno, std::span<char> dst) const {
  if (dst.data() != nullptr && dst.empty()) return -1;
  std::u16string text;
  if (GetString(tno, text) < 0) return -1;
  try {
    const std::string ansi = platform::Utf16ToAnsi(text);
    if (dst.data() == nullptr) return static_cast<int>(ansi.size());
    const std::size_t n = AnsiCutPoint(ansi, std::min(ansi.size(), dst.size() - 1));
    std::memcpy(dst.data(), ansi.data(), n);
    dst[n] = '\0';
    return static_cast<int>(n);
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

// ---- EXTSST --------------------------------------------------------------------------

StrBlock::ExtSstPlan StrBlock::PlanExtSst() const {
  // 8 x (cstTotal / bkt + 40) + 2 < 2036 holds exactly when cstTotal / bkt
  // <= 214, i.e. bkt > cstTotal / 215: the smallest multiple of the bucket
  // size above that.
  const std::uint64_t minBkt = cstTotal_ / 215 + 1;
  const std::uint64_t bs = static_cast<std::uint64_t>(bucketSize_);
  const std::uint64_t bkt = std::max<std::uint64_t>(1, (minBkt + bs - 1) / bs) * bs;
  const std::uint64_t size = 8 * (cstTotal_ / bkt + 40) + 2;
  return {static_cast<int>(bkt), static_cast<int>(size)};
}

int StrBlock::FF_Create(std::span<std::uint8_t> dst, int bkt, std::uint32_t lOffset) const {
  if (dst.size() < 2 || bkt < 1) return -1;
  std::fill(dst.begin(), dst.end(), std::uint8_t{0});
  Put16(dst.data(), static_cast<std::uint32_t>(bkt));
  int filled = 0;
  const std::uint64_t step = static_cast<std::uint64_t>(bkt);
  for (std::uint64_t i = 0; i * step < cstUnique_ && 2 + 8 * (i + 1) <= dst.size(); ++i) {
    const std::uint64_t j = i * step / static_cast<std::uint64_t>(bucketSize_);
    if (j >= buckets_.size()) break;
    const Bucket& e = buckets_[static_cast<std::size_t>(j)];
    std::uint8_t* p = dst.data() + 2 + 8 * i;
    Put32(p, lOffset + e.recOffset + e.pos);
    Put16(p + 4, e.pos + 4u);
    ++filled;
  }
  return filled;
}

}  // namespace QorvexR
