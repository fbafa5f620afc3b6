// Compound file reader and the element interface (storages and streams).
//
// What is read from an opened file, and how each part is bounded:
//   PART              WHERE                              CHECKS
//   header            offset 0, 512 bytes                signature, byte order, versions,
//                                                        shifts, cutoff (cfb_format.cpp)
//   DIFAT             header + DIFAT sector chain        each sector once, inside the file
//   FAT               sectors listed by the DIFAT        count <= sectors of the file
//   directory         FAT chain from the header          each sector once; 128-byte entries
//   mini FAT          FAT chain from the header          each sector once
//   mini stream       FAT chain of the root entry        covers the root's size
//   stream            FAT or mini FAT chain              covers the stream's size
//
// Every chain claims its sectors: a sector met a second time (a loop, or two
// chains sharing it) makes the file corrupt, so no walk is longer than the
// number of sectors. A stream whose chain ends (ENDOFCHAIN) before its size
// is covered is refused as corrupt rather than cut short: the size is the only
// length the caller sees, and a silently shorter stream would hide damage.
// Stream bytes are not copied at open: reads go to the file along the chain,
// merging runs of adjacent sectors into one transfer.
#include "storage/compound_file.h"

#include <algorithm>
#include <new>

#include "storage/cfb_internal.h"
#include "storage/cfb_names.h"

namespace QorvexR::cfb {

namespace {

// Sizes and positions stay below this limit, so they fit a signed 32-bit int. Stream::Write
// depends on that when it passes its byte count through Guard as an int.
constexpr std::uint64_t kStreamLimit = std::uint64_t{1} << 31;

// Follows a chain through table from start. With untilEnd the chain runs to
// ENDOFCHAIN; otherwise exactly need links are taken. claims holds one flag
// per valid id; an id met before is a loop or a shared sector.
int Follow(const std::vector<std::uint32_t>& table, std::vector<std::uint8_t>& claims,
           std::uint32_t start, std::uint64_t need, bool untilEnd, std::vector<std::uint32_t>& out) {
  out.clear();
  if (!untilEnd) {
    // A chain cannot hold more sectors than there are claims, so a larger need is refused here,
    // before reserve turns a damaged size into a huge allocation.
    if (need > claims.size()) return kCorrupt;
    out.reserve(static_cast<std::size_t>(need));
  }
  std::uint32_t cur = start;
  while (untilEnd || out.size() < need) {
    if (cur == kEndOfChain) return untilEnd ? kOk : kCorrupt;
    // Ids beyond the claims include the special markers such as FREESECT, so one range test
    // rejects both those and sectors outside the file.
    if (cur >= claims.size() || claims[cur] != 0) return kCorrupt;
    claims[cur] = 1;
    out.push_back(cur);
    // Leaving before the lookup means the link after the last needed sector is not examined.
    // Sectors chained behind it are neither claimed nor refused, and a last sector that has no
    // table entry still passes.
    if (!untilEnd && out.size() == need) break;
    if (cur >= table.size()) return kCorrupt;
    cur = table[cur];
  }
  return kOk;
}

// Little-endian words in place (the tables are read straight into memory).
void FixWords(std::vector<std::uint32_t>& v) {
  if constexpr (std::endian::native == std::endian::big) {
    for (auto& w : v) w = __builtin_bswap32(w);
  }
}

// Runs f and turns exceptions into result codes, so that a failed allocation inside the library
// reaches the caller as kNoMemory. The lambdas passed in return int{kOk} rather than kOk so that
// all their returns deduce the same type.
template <class F>
int Guard(F&& f) noexcept {
  try {
    return f();
  } catch (const std::bad_alloc&) {
    return kNoMemory;
  } catch (...) {
    return kIo;
  }
}

}  // namespace

// Binary search, so children must be sorted by CompareNames; LoadTree sorts them and CreateChild
// inserts in place to keep it so. When the name is absent, found is false and the result is the
// index where it belongs, which may be children.size().
std::size_t FindChild(const std::vector<Entry*>& children, std::u16string_view name, bool& found) {
  auto it = std::lower_bound(children.begin(), children.end(), name, [](const Entry* e, std::u16string_view n) {
    return CompareNames(e->dir.name, n) < 0;
  });
  found = it != children.end() && CompareNames((*it)->dir.name, name) == 0;
  return static_cast<std::size_t>(it - children.begin());
}

// --- reading the file's tables ------------------------------------------------

Entry* CompoundFile::Impl::NewEntry(DirEntry d) {
  // entries owns each element through a unique_ptr, so the raw Entry pointers kept in parent and
  // children stay valid when this vector grows.
  entries.push_back(std::make_unique<Entry>(self, std::move(d)));
  return entries.back().get();
}

// Reads whole sectors into out, which must have room for all of them. Sector s starts at (s + 1)
// << shift because the header takes the first sector's place. With 512-byte sectors, the list 5,
// 6, 7, 9 becomes one read of 1536 bytes at 3072 and one of 512 bytes at 5120.
int CompoundFile::Impl::ReadSectors(const std::vector<std::uint32_t>& sectors, std::uint8_t* out) const {
  std::size_t i = 0;
  while (i < sectors.size()) {
    std::size_t run = 1;
    while (i + run < sectors.size() && sectors[i + run] == sectors[i] + run) ++run;
    const std::size_t bytes = run * static_cast<std::size_t>(sectorSize);
    const std::int64_t got = file.ReadAt(static_cast<std::int64_t>((std::uint64_t{sectors[i]} + 1) << shift),
                                         out + i * sectorSize, bytes);
    if (got < 0) return kIo;
    if (static_cast<std::size_t>(got) != bytes) return kCorrupt;  // the file ends inside
    i += run;
  }
  return kOk;
}

// Collects the ids of the FAT sectors, first from the header and then along the DIFAT chain, and
// reads those sectors as one table. It runs before any Follow, so the DIFAT and FAT sectors are
// already claimed and a later chain that leads into them is found corrupt.
int CompoundFile::Impl::LoadFat(const Header& h) {
  if (h.fatSectors == 0 || h.fatSectors > sectorCount) return kCorrupt;
  std::vector<std::uint32_t> ids;
  ids.reserve(h.fatSectors);
  for (std::uint32_t i = 0; i < kHeaderDifatCount && ids.size() < h.fatSectors; ++i) ids.push_back(h.difat[i]);
  // The last word of a DIFAT sector is the link to the next one, which leaves 127 ids in a
  // 512-byte sector and 1023 in a 4096-byte one.
  const std::size_t perSector = static_cast<std::size_t>(sectorSize / 4) - 1;
  std::vector<std::uint8_t> buf(static_cast<std::size_t>(sectorSize));
  std::uint32_t cur = h.firstDifatSector;
  while (ids.size() < h.fatSectors) {
    if (cur >= sectorCount || claimed[cur] != 0) return kCorrupt;
    claimed[cur] = 1;
    const std::int64_t got = file.ReadAt(static_cast<std::int64_t>((std::uint64_t{cur} + 1) << shift), buf.data(), buf.size());
    if (got < 0) return kIo;
    if (static_cast<std::size_t>(got) != buf.size()) return kCorrupt;
    for (std::size_t j = 0; j < perSector && ids.size() < h.fatSectors; ++j) ids.push_back(Load32(buf.data() + 4 * j));
    cur = Load32(buf.data() + 4 * perSector);
  }
  for (std::uint32_t id : ids) {
    if (id >= sectorCount || claimed[id] != 0) return kCorrupt;
    claimed[id] = 1;
  }
  // Each FAT sector describes sectorSize / 4 sectors, 128 for 512 bytes. The table may therefore
  // be shorter or longer than the file has sectors, which is why Follow checks table.size() apart
  // from the claims.
  fat.resize(ids.size() * static_cast<std::size_t>(sectorSize / 4));
  const int rc = ReadSectors(ids, reinterpret_cast<std::uint8_t*>(fat.data()));
  FixWords(fat);
  return rc;
}

// Turns the raw directory into Entry objects. Storages wait in a growing list, and the sibling
// tree of each is walked with an explicit stack, so a very deep or one-sided tree cannot exhaust
// the call stack. Directory entries that no link reaches are ignored.
int CompoundFile::Impl::LoadTree(const std::vector<std::uint8_t>& dir) {
  const std::size_t count = dir.size() / kDirEntrySize;
  if (count == 0) return kCorrupt;
  DirEntry rootDir;
  if (ParseDirEntry(dir.data(), major, rootDir) != kOk || rootDir.type != kTypeRoot) return kCorrupt;
  // The child link and the size are copied out first because rootDir is moved into its Entry
  // below. The root's size is the length of the mini stream, which ResolveMini uses.
  const std::uint32_t top = rootDir.child;
  miniStreamSize = rootDir.size;
  root = NewEntry(std::move(rootDir));

  std::vector<std::uint8_t> visited(count, 0);
  visited[0] = 1;
  std::vector<std::pair<Entry*, std::uint32_t>> storages{{root, top}};
  std::vector<std::uint32_t> stack;
  // Indexed rather than iterated: emplace_back in the body may reallocate storages, which would
  // invalidate an iterator or a reference into it.
  for (std::size_t k = 0; k < storages.size(); ++k) {
    Entry* const storage = storages[k].first;
    stack.clear();
    if (storages[k].second != kNoStream) stack.push_back(storages[k].second);
    while (!stack.empty()) {
      const std::uint32_t id = stack.back();
      stack.pop_back();
      if (id >= count || visited[id] != 0) return kCorrupt;  // outside the table, or a cycle
      visited[id] = 1;
      DirEntry d;
      if (ParseDirEntry(dir.data() + std::size_t{id} * kDirEntrySize, major, d) != kOk) return kCorrupt;
      // Only storages and streams may hang below the root; a second root entry or an unused slot
      // reached through a link means damage.
      if (d.type != kTypeStorage && d.type != kTypeStream) return kCorrupt;
      const std::uint32_t left = d.left, right = d.right, child = d.child;
      Entry* e = NewEntry(std::move(d));
      e->parent = storage;
      storage->children.push_back(e);
      if (e->dir.type == kTypeStream) {
        e->source = Entry::Source::kFile;
        e->size = e->dir.size;
      } else {
        storages.emplace_back(e, child);
      }
      if (left != kNoStream) stack.push_back(left);
      if (right != kNoStream) stack.push_back(right);
    }
    auto& ch = storage->children;
    // The order of the links in the file is not relied on. FindChild needs this order for its
    // search, and sorting also brings equal names side by side for the duplicate test below.
    std::stable_sort(ch.begin(), ch.end(),
                     [](const Entry* a, const Entry* b) { return CompareNames(a->dir.name, b->dir.name) < 0; });
    for (std::size_t i = 1; i < ch.size(); ++i) {
      if (CompareNames(ch[i - 1]->dir.name, ch[i]->dir.name) == 0) return kCorrupt;  // duplicate name
    }
  }
  return kOk;
}

// Builds the tables in the order they depend on each other: the header gives the sector size, the
// file size gives the claims, the FAT is needed to follow the directory and mini FAT chains, and
// the tree comes last. Stream chains are left for ResolveStream, so damage in one stream does not
// stop the others from opening.
int CompoundFile::Impl::Load() {
  const std::int64_t fileSize = file.Size();
  if (fileSize < 0) return kIo;
  if (fileSize < static_cast<std::int64_t>(kHeaderSize)) return kNotCompound;
  std::uint8_t raw[kHeaderSize];
  if (file.ReadAt(0, raw, kHeaderSize) != static_cast<std::int64_t>(kHeaderSize)) return kIo;
  Header h;
  if (const int rc = ParseHeader(raw, h); rc != kOk) return rc;
  major = h.major;
  shift = h.sectorShift;
  sectorSize = std::uint64_t{1} << shift;
  // The header fills one whole sector, so a file with 4096-byte sectors needs at least 4096 bytes.
  // The test also keeps the subtraction below from wrapping.
  if (static_cast<std::uint64_t>(fileSize) < sectorSize) return kNotCompound;
  // Rounds up, so a partial last sector counts. A 2000-byte file with 512-byte sectors has 1488
  // bytes after the header and gives 3 sectors, the last holding 464 bytes. A stream that ends
  // within those bytes can be read, while a table that needs the full sector gets kCorrupt from
  // ReadSectors.
  const std::uint64_t sectors = (static_cast<std::uint64_t>(fileSize) - sectorSize + sectorSize - 1) >> shift;
  sectorCount = static_cast<std::uint32_t>(std::min<std::uint64_t>(sectors, std::uint64_t{kMaxRegSect} + 1));
  claimed.assign(sectorCount, 0);

  if (const int rc = LoadFat(h); rc != kOk) return rc;

  std::vector<std::uint32_t> chain;
  if (const int rc = Follow(fat, claimed, h.firstDirSector, 0, true, chain); rc != kOk) return rc;
  // Follow accepts a start of ENDOFCHAIN as an empty chain, but a directory must hold at least the
  // root entry.
  if (chain.empty()) return kCorrupt;
  std::vector<std::uint8_t> dir(chain.size() * static_cast<std::size_t>(sectorSize));
  if (const int rc = ReadSectors(chain, dir.data()); rc != kOk) return rc;

  // No mini FAT is written as ENDOFCHAIN, by some writers as FREESECT.
  if (h.firstMiniFatSector != kEndOfChain && !(h.firstMiniFatSector == kFreeSect && h.miniFatSectors == 0)) {
    if (const int rc = Follow(fat, claimed, h.firstMiniFatSector, 0, true, chain); rc != kOk) return rc;
    miniFat.resize(chain.size() * static_cast<std::size_t>(sectorSize / 4));
    if (const int rc = ReadSectors(chain, reinterpret_cast<std::uint8_t*>(miniFat.data())); rc != kOk) return rc;
    FixWords(miniFat);
  }
  return LoadTree(dir);
}

// Finds the sectors of the mini stream when the first small stream is opened. miniState is 0
// before that, 1 after success and the error code after a failure. Remembering the outcome is
// required, not just quicker: a second walk would meet its own claims and report corruption.
int CompoundFile::Impl::ResolveMini() {
  if (miniState != 0) return miniState < 0 ? miniState : kOk;
  const std::uint64_t need = (miniStreamSize + sectorSize - 1) >> shift;
  int rc = Follow(fat, claimed, root->dir.start, need, false, miniChain);
  if (rc == kOk) {
    const std::uint64_t units = (miniStreamSize + kMiniSectorSize - 1) / kMiniSectorSize;
    // A mini sector id is valid only if it lies inside the mini stream and has a mini FAT entry. A
    // mini stream of 1000 bytes gives 16 units over 2 sectors; the highest id, 15, starts at byte
    // 960, in the second sector. This bound lets ReadFromFile index miniChain without a check of
    // its own.
    miniClaimed.assign(static_cast<std::size_t>(std::min<std::uint64_t>(units, miniFat.size())), 0);
  }
  miniState = rc == kOk ? 1 : rc;
  return rc;
}

// Finds the chain of a file-backed stream once and keeps the result in chainState, for the same
// reason as miniState. Since claims are made on first use, of two streams that share a sector the
// one resolved first works and the other is corrupt.
int CompoundFile::Impl::ResolveStream(Entry& e) {
  if (e.source != Entry::Source::kFile) return kOk;
  if (e.chainState != 0) return e.chainState < 0 ? e.chainState : kOk;
  int rc = kOk;
  if (e.size >= kStreamLimit) {
    rc = kTooLarge;
  } else if (e.size == 0) {
    // An empty stream has no sectors, so whatever start sector its entry names is not looked at.
    rc = kOk;
  } else if (e.size < kMiniCutoff) {
    rc = ResolveMini();
    if (rc == kOk) {
      e.mini = true;
      // Rounds up to 64-byte units: a 100-byte stream takes 2 mini sectors. At the cutoff the
      // other branch applies, and 4096 bytes take 8 sectors of 512.
      rc = Follow(miniFat, miniClaimed, e.dir.start, (e.size + kMiniSectorSize - 1) / kMiniSectorSize, false,
                  e.chain);
    }
  } else {
    rc = Follow(fat, claimed, e.dir.start, (e.size + sectorSize - 1) >> shift, false, e.chain);
  }
  if (rc != kOk) {
    e.chain.clear();
    e.chain.shrink_to_fit();
  }
  e.chainState = rc == kOk ? 1 : rc;
  return rc;
}

// Reads exactly n bytes or returns an error. The caller must have resolved the chain and kept pos
// + n within e.size, because the chain is indexed without a range check.
std::int64_t CompoundFile::Impl::ReadFromFile(const Entry& e, std::uint64_t pos, void* buf, std::size_t n) const {
  // After Close, file-backed streams fail here, while streams already in memory can still be read.
  if (!file.IsOpen()) return kIo;
  const std::uint64_t unit = e.mini ? kMiniSectorSize : sectorSize;
  auto unitOffset = [&](std::uint64_t idx) -> std::uint64_t {
    const std::uint64_t u = e.chain[static_cast<std::size_t>(idx)];
    if (!e.mini) return (u + 1) << shift;
    const std::uint64_t inMini = u * kMiniSectorSize;  // inside miniChain's cover (ResolveMini)
    return ((std::uint64_t{miniChain[static_cast<std::size_t>(inMini >> shift)]} + 1) << shift) +
           (inMini & (sectorSize - 1));
  };
  auto* out = static_cast<std::uint8_t*>(buf);
  std::size_t done = 0;
  while (done < n) {
    const std::uint64_t p = pos + done;
    std::uint64_t idx = p / unit;
    const std::uint64_t start = unitOffset(idx) + p % unit;
    std::size_t len = static_cast<std::size_t>(std::min<std::uint64_t>(unit - p % unit, n - done));
    // Extends the transfer while the next unit follows directly in the file. With 512-byte sectors
    // and chain 4, 5, 9, reading 600 bytes at 500 starts at 3060 with 12 bytes; sector 5 begins at
    // 3072, so len grows to 524, and the last 76 bytes come from 5120 in a second read. The next
    // unit is looked up only while bytes are still wanted, so idx + 1 stays inside the chain.
    while (done + len < n && unitOffset(idx + 1) == start + len) {
      ++idx;
      len += static_cast<std::size_t>(std::min<std::uint64_t>(unit, n - done - len));
    }
    const std::int64_t got = file.ReadAt(static_cast<std::int64_t>(start), out + done, len);
    if (got < 0) return kIo;
    if (static_cast<std::size_t>(got) != len) return kCorrupt;  // the file ends inside the stream
    done += len;
  }
  return static_cast<std::int64_t>(done);
}

// Brings the whole stream into memory before its first change, since the file itself is rewritten
// only by Commit. An element with no content yet simply becomes an empty memory stream.
int CompoundFile::Impl::MakeResident(Entry& e) {
  if (e.source == Entry::Source::kMemory) return kOk;
  if (e.source == Entry::Source::kNone) {
    e.source = Entry::Source::kMemory;
    return kOk;
  }
  if (const int rc = ResolveStream(e); rc != kOk) return rc;
  e.data.AllocateForOverwrite(e.size);
  std::uint64_t pos = 0;
  std::int64_t failed = 0;
  e.data.ForEachSpan([&](std::uint8_t* p, std::size_t n) {
    const std::int64_t got = ReadFromFile(e, pos, p, n);
    if (got < 0) {
      failed = got;
      return false;
    }
    // ReadFromFile delivers all n bytes or a negative code, so pos can advance by n without
    // looking at a partial count.
    pos += n;
    return true;
  });
  if (failed < 0) {
    e.data.Clear();
    return static_cast<int>(failed);
  }
  // Switched only after every byte has arrived, so a failed load leaves the stream file-backed
  // with its chain intact.
  e.source = Entry::Source::kMemory;
  e.chain.clear();
  e.chain.shrink_to_fit();
  return kOk;
}

// --- CompoundFile -------------------------------------------------------------

CompoundFile::CompoundFile(Key) : impl_(std::make_unique<Impl>()) { impl_->self = this; }

// Defined here because unique_ptr needs the complete Impl to destroy it, and the public header
// only declares that type.
CompoundFile::~CompoundFile() = default;

// Sets up a lone root entry in memory and writes nothing to the file. out is assigned last, so it
// stays null on any failure.
int CompoundFile::Create(platform::File file, std::unique_ptr<CompoundFile>& out) {
  out.reset();
  if (!file.IsOpen()) return kInvalid;
  return Guard([&] {
    auto cf = std::make_unique<CompoundFile>(Key{});
    cf->impl_->file = std::move(file);
    cf->impl_->writable = true;
    DirEntry rootDir;
    rootDir.name = u"Root Entry";
    rootDir.type = kTypeRoot;
    cf->impl_->root = cf->impl_->NewEntry(std::move(rootDir));
    out = std::move(cf);
    return int{kOk};
  });
}

int CompoundFile::Open(platform::File file, bool writable, std::unique_ptr<CompoundFile>& out) {
  out.reset();
  if (!file.IsOpen()) return kInvalid;
  return Guard([&] {
    auto cf = std::make_unique<CompoundFile>(Key{});
    cf->impl_->file = std::move(file);
    cf->impl_->writable = writable;
    const int rc = cf->impl_->Load();
    if (rc == kOk) out = std::move(cf);
    return rc;
  });
}

// Every failure to open the path, a missing file included, is reported as kIo.
int CompoundFile::OpenPath(const std::string& path, std::unique_ptr<CompoundFile>& out) {
  out.reset();
  platform::File f;
  if (!f.Open(path, platform::OpenHow::kOpenExisting)) return kIo;
  return Open(std::move(f), false, out);
}

Storage& CompoundFile::Root() { return impl_->root->storage; }

int CompoundFile::Commit() {
  if (!impl_->writable) return kReadOnly;
  if (!impl_->file.IsOpen()) return kIo;
  return Guard([&] { return impl_->Commit(); });
}

// The tree stays usable after closing, but a later Commit returns kIo.
int CompoundFile::Close() { return impl_->file.Close() ? kOk : kIo; }

// --- Storage ------------------------------------------------------------------

namespace {

// The live child of storage called name, or an error.
int Lookup(const Entry* storage, std::string_view name, Entry*& child) {
  child = nullptr;
  // A destroyed storage object still exists for stale pointers, so it must be turned away before
  // its children are searched.
  if (!storage->alive) return kNotFound;
  std::u16string key;
  if (!NameFromUtf8(name, key)) return kInvalid;
  bool found = false;
  const std::size_t at = FindChild(storage->children, key, found);
  if (!found) return kNotFound;
  child = storage->children[at];
  return kOk;
}

}  // namespace

// Resolves the chain right away, so damage and oversize are reported here rather than at the first
// read.
int Storage::OpenStream(std::string_view name, Stream*& out) {
  out = nullptr;
  Entry* child = nullptr;
  if (const int rc = Lookup(entry_, name, child); rc != kOk) return rc;
  if (child->IsStorage()) return kInvalid;
  if (const int rc = Guard([&] { return file_->impl_->ResolveStream(*child); }); rc != kOk) return rc;
  // The element has a single Stream object, so opening it again also rewinds the position for
  // anyone already holding the pointer.
  child->stream.pos_ = 0;
  out = &child->stream;
  return kOk;
}

int Storage::OpenStorage(std::string_view name, Storage*& out) {
  out = nullptr;
  Entry* child = nullptr;
  if (const int rc = Lookup(entry_, name, child); rc != kOk) return rc;
  if (!child->IsStorage()) return kInvalid;
  out = &child->storage;
  return kOk;
}

namespace {

// Shared by CreateStream and CreateStorage. The checks run from access to liveness to name to
// duplicate, and nothing is changed until all have passed.
int CreateChild(CompoundFile::Impl& impl, Entry* storage, std::string_view name, std::uint8_t type,
                Entry*& out) {
  out = nullptr;
  if (!impl.writable) return kReadOnly;
  if (!storage->alive) return kNotFound;
  std::u16string key;
  if (!NameFromUtf8(name, key) || !IsValidNewName(key)) return kInvalid;
  bool found = false;
  // NewEntry does not touch the children, so this position is still right for the insert below and
  // the list stays sorted.
  const std::size_t at = FindChild(storage->children, key, found);
  if (found) return kExists;
  return Guard([&] {
    DirEntry d;
    d.name = std::move(key);
    d.type = type;
    Entry* e = impl.NewEntry(std::move(d));
    e->parent = storage;
    storage->children.insert(storage->children.begin() + static_cast<std::ptrdiff_t>(at), e);
    out = e;
    return int{kOk};
  });
}

}  // namespace

int Storage::CreateStream(std::string_view name, Stream*& out) {
  out = nullptr;
  Entry* e = nullptr;
  if (const int rc = CreateChild(*file_->impl_, entry_, name, kTypeStream, e); rc != kOk) return rc;
  out = &e->stream;
  return kOk;
}

int Storage::CreateStorage(std::string_view name, Storage*& out) {
  out = nullptr;
  Entry* e = nullptr;
  if (const int rc = CreateChild(*file_->impl_, entry_, name, kTypeStorage, e); rc != kOk) return rc;
  out = &e->storage;
  return kOk;
}

// Detaches the element from its parent first, so its name can be used again at once, then empties
// the subtree with a work list instead of recursion.
int Storage::DestroyElement(std::string_view name) {
  if (!file_->impl_->writable) return kReadOnly;
  Entry* child = nullptr;
  if (const int rc = Lookup(entry_, name, child); rc != kOk) return rc;
  auto& ch = entry_->children;
  ch.erase(std::find(ch.begin(), ch.end(), child));
  // Everything below goes too; the objects stay (dead) for stale pointers.
  std::vector<Entry*> work{child};
  while (!work.empty()) {
    Entry* e = work.back();
    work.pop_back();
    // Later calls through old pointers test this flag and mostly answer kNotFound.
    e->alive = false;
    e->data.Clear();
    e->chain.clear();
    e->chain.shrink_to_fit();
    e->size = 0;
    e->source = Entry::Source::kNone;
    work.insert(work.end(), e->children.begin(), e->children.end());
    e->children.clear();
  }
  return kOk;
}

// A name that cannot be converted counts as absent, as does any name in a destroyed storage.
bool Storage::HasElement(std::string_view name) const {
  Entry* child = nullptr;
  return Lookup(entry_, name, child) == kOk;
}

std::vector<std::string> Storage::ElementNames() const {
  std::vector<std::string> names;
  try {
    names.reserve(entry_->children.size());
    for (const Entry* e : entry_->children) names.push_back(NameToUtf8(e->dir.name));
  } catch (...) {
    // If memory runs out the list comes back empty rather than partly filled.
    names.clear();
  }
  return names;
}

const Clsid& Storage::GetClass() const { return entry_->dir.clsid; }

// Changes the entry in memory; the file keeps the old identifier until Commit.
int Storage::SetClass(const Clsid& clsid) {
  if (!file_->impl_->writable) return kReadOnly;
  if (!entry_->alive) return kNotFound;
  entry_->dir.clsid = clsid;
  return kOk;
}

// --- Stream -------------------------------------------------------------------

std::int64_t Stream::Size() const {
  if (!entry_->alive) return kNotFound;
  return static_cast<std::int64_t>(entry_->size);
}

// A position past the end is accepted, and Read returns 0 there. A refused position leaves the
// current one unchanged.
std::int64_t Stream::Seek(std::int64_t pos) {
  if (pos < 0 || static_cast<std::uint64_t>(pos) >= kStreamLimit) return -1;
  pos_ = pos;
  return pos_;
}

std::int64_t Stream::Read(void* buf, std::size_t n) {
  Entry& e = *entry_;
  if (!e.alive) return kNotFound;
  const auto pos = static_cast<std::uint64_t>(pos_);
  if (n == 0 || pos >= e.size) return 0;
  // Cuts the request to what remains, which is the range ReadFromFile requires.
  n = static_cast<std::size_t>(std::min<std::uint64_t>(n, e.size - pos));
  std::int64_t got = 0;
  switch (e.source) {
    case Entry::Source::kFile:
      // OpenStream has normally resolved the chain already, so this just returns the remembered
      // result.
      if (const int rc = file_->impl_->ResolveStream(e); rc != kOk) return rc;
      got = file_->impl_->ReadFromFile(e, pos, buf, n);
      break;
    case Entry::Source::kMemory:
      got = static_cast<std::int64_t>(e.data.Read(pos, buf, n));
      break;
    case Entry::Source::kNone:
      break;
  }
  // An error leaves the position where it was, so the same read can be repeated.
  if (got > 0) pos_ += got;
  return got;
}

std::int64_t Stream::Write(const void* buf, std::size_t n) {
  Entry& e = *entry_;
  if (!e.alive) return kNotFound;
  if (!file_->impl_->writable) return kReadOnly;
  if (n == 0) return 0;
  const auto pos = static_cast<std::uint64_t>(pos_);
  // n is tested alone first so that pos + n cannot wrap. At position 2^31 - 10 a write of 9 bytes
  // is accepted and one of 10 is refused.
  if (n >= kStreamLimit || pos + n >= kStreamLimit) return kTooLarge;
  return Guard([&] {
    // The first write loads the entire stream, even when only a few bytes change.
    if (const int rc = file_->impl_->MakeResident(e); rc != kOk) return rc;
    e.data.Write(pos, buf, n);
    e.size = e.data.size();
    pos_ += static_cast<std::int64_t>(n);
    return static_cast<int>(n);
  });
}

// Leaves the position alone: after a cut it may lie past the new end, where Read returns 0.
int Stream::SetSize(std::int64_t size) {
  Entry& e = *entry_;
  if (!e.alive) return kNotFound;
  if (!file_->impl_->writable) return kReadOnly;
  if (size < 0) return kInvalid;
  if (static_cast<std::uint64_t>(size) >= kStreamLimit) return kTooLarge;
  return Guard([&] {
    if (const int rc = file_->impl_->MakeResident(e); rc != kOk) return rc;
    e.data.Resize(static_cast<std::uint64_t>(size));
    e.size = e.data.size();
    return int{kOk};
  });
}

// --- Clsid --------------------------------------------------------------------

bool Clsid::FromString(std::string_view text, Clsid& out) {
  // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
  if (text.size() != 38 || text.front() != '{' || text.back() != '}') return false;
  // The 36 characters between the braces less 4 dashes give exactly 32 hex digits, so all 16 bytes
  // are filled.
  std::uint8_t digits[16];
  std::size_t k = 0;
  for (std::size_t i = 1; i < 37; ++i) {
    const char c = text[i];
    if (i == 9 || i == 14 || i == 19 || i == 24) {
      if (c != '-') return false;
      continue;
    }
    int v;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    else return false;
    // The first digit of a pair assigns the byte and the second is merged in, so digits needs no
    // initial value.
    if (k % 2 == 0) digits[k / 2] = static_cast<std::uint8_t>(v << 4);
    else digits[k / 2] = static_cast<std::uint8_t>(digits[k / 2] | v);
    ++k;
  }
  // The first three groups are stored little-endian.
  static constexpr std::uint8_t kOrder[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  // The text 00020820 is parsed as 00 02 08 20 and stored as 20 08 02 00. out is written only
  // here, so it is untouched when parsing fails.
  for (std::size_t i = 0; i < 16; ++i) out.bytes[i] = digits[kOrder[i]];
  return true;
}

}  // namespace QorvexR::cfb
