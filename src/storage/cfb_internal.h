// The in-memory directory tree of a compound file, shared by the reader
// (compound_file.cpp) and the writer (cfb_commit.cpp).
#ifndef QORVEX_STORAGE_CFB_INTERNAL_H
#define QORVEX_STORAGE_CFB_INTERNAL_H

#include <cstdint>
#include <memory>
#include <vector>

#include "storage/cfb_chunks.h"
#include "storage/cfb_format.h"
#include "storage/compound_file.h"

namespace QorvexR::cfb {

// One storage or stream. Entries are never freed before their CompoundFile,
// so that Stream and Storage objects handed out stay valid; a destroyed
// entry is only marked dead and loses its data.
struct Entry {
  Entry(CompoundFile* file, DirEntry d) : dir(std::move(d)), stream(file, this), storage(file, this) {}

  // Where the bytes of a stream are.
  enum class Source : std::uint8_t {
    kNone,    // storage, or empty new stream
    kFile,    // in the opened file, along chain
    kMemory,  // in data
  };

  DirEntry dir;  // name, type, class id, state, times; start and size in the opened file
  Entry* parent = nullptr;
  std::vector<Entry*> children;  // storages: in directory order
  bool alive = true;

  Source source = Source::kNone;
  std::uint64_t size = 0;       // current stream size
  int chainState = 0;           // kFile: 0 not resolved, 1 resolved, <0 the error
  bool mini = false;            // chain lists mini sectors
  std::vector<std::uint32_t> chain;
  ChunkBuffer data;

  Stream stream;
  Storage storage;

  bool IsStorage() const noexcept { return dir.type == kTypeStorage || dir.type == kTypeRoot; }
};

struct CompoundFile::Impl {
  CompoundFile* self = nullptr;
  platform::File file;
  bool writable = false;

  // Geometry and tables of the opened file (empty for a created one).
  std::uint16_t major = 3;
  std::uint32_t shift = 9;
  std::uint64_t sectorSize = 512;
  std::uint32_t sectorCount = 0;  // sectors after the header, a partial last one included
  std::vector<std::uint32_t> fat;
  std::vector<std::uint32_t> miniFat;
  std::vector<std::uint8_t> claimed;      // sector already in a chain
  std::vector<std::uint8_t> miniClaimed;  // mini sector already in a chain
  int miniState = 0;                      // 0 not resolved, 1 resolved, <0 the error
  std::uint64_t miniStreamSize = 0;
  std::vector<std::uint32_t> miniChain;   // sectors of the mini stream

  std::vector<std::unique_ptr<Entry>> entries;
  Entry* root = nullptr;

  // reader (compound_file.cpp)
  int Load();
  int LoadFat(const Header& h);
  int ReadSectors(const std::vector<std::uint32_t>& sectors, std::uint8_t* out) const;
  int LoadTree(const std::vector<std::uint8_t>& dir);
  int ResolveMini();
  int ResolveStream(Entry& e);
  std::int64_t ReadFromFile(const Entry& e, std::uint64_t pos, void* buf, std::size_t n) const;
  int MakeResident(Entry& e);
  Entry* NewEntry(DirEntry d);

  // writer (cfb_commit.cpp)
  int Commit();
};

// Directory order of a storage's children: the position of name, and
// whether it is present.
std::size_t FindChild(const std::vector<Entry*>& children, std::u16string_view name, bool& found);

}  // namespace QorvexR::cfb

#endif  // QORVEX_STORAGE_CFB_INTERNAL_H
