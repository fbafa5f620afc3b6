// Commit: lays the whole compound file out anew and writes it (version 3,
// 512-byte sectors).
//
// File written (S = 512-byte sector, numbered from 0 after the header):
//   OFFSET        SIZE            DESCRIPTION
//   0             512             header (cfb_format.cpp); DIFAT of the first 109 FAT sectors
//   512           big  x S        streams of 4096 bytes or more, each on consecutive sectors
//   ...           mini x S        the mini stream: streams below 4096 bytes, 64-byte units
//   ...           mfat x S        the mini FAT, 128 entries a sector
//   ...           dir  x S        the directory, 4 entries a sector, padded with unused entries
//   ...           fat  x S        the FAT, 128 entries a sector, covering every sector
//   ...           difat x S       DIFAT sectors (127 FAT sector numbers and the next DIFAT sector)
//
// Each storage's children form a balanced binary tree in directory order;
// the nodes of an incomplete bottom level are red and all others black, which
// is a valid red-black tree. Stream bytes go out in large writes straight from
// the chunks that hold them; the tables are built in one buffer and written
// in one transfer, the header last.
#include <algorithm>
#include <cstring>

#include "storage/cfb_internal.h"

namespace QorvexR::cfb {

namespace {

constexpr std::uint32_t kSector = 512;
constexpr std::uint32_t kPerSector = kSector / 4;  // FAT or mini FAT entries
constexpr std::uint32_t kEntriesPerSector = kSector / kDirEntrySize;

std::uint32_t CeilDiv(std::uint64_t a, std::uint64_t b) { return static_cast<std::uint32_t>((a + b - 1) / b); }

// Marks count consecutive units from first as one chain.
void LinkRun(std::uint32_t* table, std::uint32_t first, std::uint32_t count) {
  for (std::uint32_t i = 0; i + 1 < count; ++i) table[first + i] = first + i + 1;
  if (count != 0) table[first + count - 1] = kEndOfChain;
}

int FloorLog2(std::size_t v) {
  int k = 0;
  while (v > 1) v >>= 1, ++k;
  return k;
}

// Builds the tree over ids[lo, hi) (the children in directory order) and
// returns the id of its top; nodes at depth redDepth are red.
std::uint32_t BuildTree(std::vector<DirEntry>& out, const std::vector<std::uint32_t>& ids, std::size_t lo,
                        std::size_t hi, int depth, int redDepth) {
  if (lo >= hi) return kNoStream;
  const std::size_t mid = lo + (hi - lo) / 2;
  DirEntry& node = out[ids[mid]];
  node.color = depth == redDepth ? kRed : kBlack;
  const std::uint32_t left = BuildTree(out, ids, lo, mid, depth + 1, redDepth);
  const std::uint32_t right = BuildTree(out, ids, mid + 1, hi, depth + 1, redDepth);
  out[ids[mid]].left = left;
  out[ids[mid]].right = right;
  return ids[mid];
}

}  // namespace

int CompoundFile::Impl::Commit() {
  // Live entries, breadth first; an entry's id is its place here.
  std::vector<Entry*> order{root};
  for (std::size_t i = 0; i < order.size(); ++i) {
    for (Entry* c : order[i]->children) order.push_back(c);
  }
  if (order.size() > kMaxRegSect) return kTooLarge;

  // The bytes of unchanged streams are still in this file, which is about
  // to be overwritten: take them into memory first.
  for (Entry* e : order) {
    if (e->dir.type != kTypeStream) continue;
    if (const int rc = MakeResident(*e); rc != kOk) return rc;
  }

  // Places: big streams on sectors, small ones in the mini stream.
  std::vector<DirEntry> dir(order.size());
  std::uint64_t bigSectors = 0;
  std::uint64_t miniUnits = 0;
  for (std::size_t i = 0; i < order.size(); ++i) {
    Entry* e = order[i];
    DirEntry& d = dir[i];
    d = e->dir;
    d.left = d.right = d.child = kNoStream;
    d.start = d.type == kTypeStream ? kEndOfChain : 0;
    d.size = 0;
    if (d.type != kTypeStream || e->size == 0) continue;
    d.size = e->size;
    if (e->size < kMiniCutoff) {
      d.start = static_cast<std::uint32_t>(miniUnits);
      miniUnits += CeilDiv(e->size, kMiniSectorSize);
    } else {
      d.start = static_cast<std::uint32_t>(bigSectors);
      bigSectors += CeilDiv(e->size, kSector);
    }
  }
  const std::uint64_t miniBytes = miniUnits * kMiniSectorSize;
  const std::uint64_t miniSectors = CeilDiv(miniBytes, kSector);
  const std::uint64_t miniFatSectors = CeilDiv(miniUnits, kPerSector);
  const std::uint64_t dirSectors = CeilDiv(order.size(), kEntriesPerSector);
  const std::uint64_t base = bigSectors + miniSectors + miniFatSectors + dirSectors;
  std::uint64_t fatSectors = 0, difatSectors = 0;
  for (;;) {
    const std::uint64_t f = CeilDiv(base + fatSectors + difatSectors, kPerSector);
    const std::uint64_t x = f > kHeaderDifatCount ? CeilDiv(f - kHeaderDifatCount, kPerSector - 1) : 0;
    if (f == fatSectors && x == difatSectors) break;
    fatSectors = f;
    difatSectors = x;
  }
  const std::uint64_t total = base + fatSectors + difatSectors;
  if (total > kMaxRegSect) return kTooLarge;

  const auto miniStart = static_cast<std::uint32_t>(bigSectors);
  const auto miniFatStart = static_cast<std::uint32_t>(miniStart + miniSectors);
  const auto dirStart = static_cast<std::uint32_t>(miniFatStart + miniFatSectors);
  const auto fatStart = static_cast<std::uint32_t>(dirStart + dirSectors);
  const auto difatStart = static_cast<std::uint32_t>(fatStart + fatSectors);

  // The tables after the streams, in one buffer laid out as in the file
  // (words, so that the tables can be filled as words and the rest as bytes).
  std::vector<std::uint32_t> tail(static_cast<std::size_t>((total - bigSectors) * kPerSector), 0);
  auto* const tailBytes = reinterpret_cast<std::uint8_t*>(tail.data());
  std::uint8_t* const miniArea = tailBytes;
  std::uint32_t* const miniFatArea = tail.data() + miniSectors * kPerSector;
  std::uint8_t* const dirArea = tailBytes + (miniSectors + miniFatSectors) * kSector;
  std::uint32_t* const fatArea = tail.data() + (miniSectors + miniFatSectors + dirSectors) * kPerSector;
  std::uint32_t* const difatArea = fatArea + fatSectors * kPerSector;

  std::fill_n(miniFatArea, miniFatSectors * kPerSector, kFreeSect);
  std::fill_n(fatArea, fatSectors * kPerSector, kFreeSect);
  std::fill_n(difatArea, difatSectors * kPerSector, kFreeSect);

  // Stream chains and the mini stream's content.
  for (std::size_t i = 0; i < order.size(); ++i) {
    const DirEntry& d = dir[i];
    if (d.type != kTypeStream || d.size == 0) continue;
    if (d.size < kMiniCutoff) {
      LinkRun(miniFatArea, d.start, CeilDiv(d.size, kMiniSectorSize));
      order[i]->data.Read(0, miniArea + std::uint64_t{d.start} * kMiniSectorSize, static_cast<std::size_t>(d.size));
    } else {
      LinkRun(fatArea, d.start, CeilDiv(d.size, kSector));
    }
  }
  LinkRun(fatArea, miniStart, static_cast<std::uint32_t>(miniSectors));
  LinkRun(fatArea, miniFatStart, static_cast<std::uint32_t>(miniFatSectors));
  LinkRun(fatArea, dirStart, static_cast<std::uint32_t>(dirSectors));
  std::fill_n(fatArea + fatStart, fatSectors, kFatSect);
  std::fill_n(fatArea + difatStart, difatSectors, kDifSect);

  Header h;
  h.fatSectors = static_cast<std::uint32_t>(fatSectors);
  h.firstDirSector = dirStart;
  h.firstMiniFatSector = miniFatSectors != 0 ? miniFatStart : kEndOfChain;
  h.miniFatSectors = static_cast<std::uint32_t>(miniFatSectors);
  h.firstDifatSector = difatSectors != 0 ? difatStart : kEndOfChain;
  h.difatSectors = static_cast<std::uint32_t>(difatSectors);
  h.difat.fill(kFreeSect);
  for (std::uint32_t i = 0; i < fatSectors; ++i) {
    const std::uint32_t sector = fatStart + i;
    if (i < kHeaderDifatCount) {
      h.difat[i] = sector;
    } else {
      const std::uint32_t k = i - kHeaderDifatCount;
      difatArea[(k / (kPerSector - 1)) * kPerSector + k % (kPerSector - 1)] = sector;
    }
  }
  for (std::uint32_t k = 0; k < difatSectors; ++k) {
    difatArea[k * kPerSector + kPerSector - 1] = k + 1 < difatSectors ? difatStart + k + 1 : kEndOfChain;
  }
  if constexpr (std::endian::native == std::endian::big) {
    for (std::uint32_t* w = miniFatArea; w != miniFatArea + miniFatSectors * kPerSector; ++w) *w = __builtin_bswap32(*w);
    for (std::uint32_t* w = fatArea; w != tail.data() + tail.size(); ++w) *w = __builtin_bswap32(*w);
  }

  // The directory: root, then every storage's tree.
  {
    std::vector<std::uint32_t> ids;
    std::size_t next = 1;  // children of order[i] follow in breadth-first order
    for (std::size_t i = 0; i < order.size(); ++i) {
      const auto n = order[i]->children.size();
      ids.resize(n);
      for (std::size_t j = 0; j < n; ++j) ids[j] = static_cast<std::uint32_t>(next + j);
      next += n;
      dir[i].child = BuildTree(dir, ids, 0, n, 0, FloorLog2(n + 1));
    }
    dir[0].name = u"Root Entry";
    dir[0].color = kBlack;
    dir[0].start = miniSectors != 0 ? miniStart : kEndOfChain;
    dir[0].size = miniBytes;
    for (std::size_t i = 0; i < order.size(); ++i) SerializeDirEntry(dir[i], dirArea + i * kDirEntrySize);
    for (std::size_t i = order.size(); i < dirSectors * kEntriesPerSector; ++i)
      SerializeDirEntry(DirEntry{}, dirArea + i * kDirEntrySize);
  }

  // Write: streams, tables, header; then cut the file to its new length.
  static constexpr std::uint8_t kZeros[kSector] = {};
  for (std::size_t i = 0; i < order.size(); ++i) {
    const DirEntry& d = dir[i];
    if (d.type != kTypeStream || d.size < kMiniCutoff) continue;
    std::uint64_t at = (std::uint64_t{d.start} + 1) * kSector;
    const bool ok = order[i]->data.ForEachSpan([&](const std::uint8_t* p, std::size_t n) {
      if (file.WriteAt(static_cast<std::int64_t>(at), p, n) < 0) return false;
      at += n;
      return true;
    });
    if (!ok) return kIo;
    const std::size_t pad = static_cast<std::size_t>(-d.size & (kSector - 1));
    if (pad != 0 && file.WriteAt(static_cast<std::int64_t>(at), kZeros, pad) < 0) return kIo;
  }
  if (!tail.empty() &&
      file.WriteAt(static_cast<std::int64_t>((bigSectors + 1) * kSector), tailBytes, tail.size() * 4) < 0)
    return kIo;
  std::uint8_t raw[kHeaderSize];
  SerializeHeader(h, raw);
  if (file.WriteAt(0, raw, sizeof raw) < 0) return kIo;
  if (!file.Truncate(static_cast<std::int64_t>((total + 1) * kSector))) return kIo;
  // No flush here: a book reaches its name only through ReplaceFile, which
  // flushes the finished file before the rename.
  return kOk;
}

}  // namespace QorvexR::cfb
