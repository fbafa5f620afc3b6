// Compound file (OLE structured storage) reader and writer.
//
// A CompoundFile holds the directory tree of one file in memory: storages,
// streams and their class identifiers. Stream bytes stay in the file and are
// read along their sector chains; a stream that is written (or every stream,
// at Commit of a file opened for writing) is held in memory. Commit() lays
// the whole file out anew (version 3, 512-byte sectors, mini stream below
// 4096 bytes, DIFAT when the FAT outgrows the header) and keeps each
// element's class identifier, state bits and timestamps. Files of version 3
// and 4 are read.
//
// Every value taken from the file (sector numbers, chains, directory links,
// sizes) is checked; a damaged file gives kCorrupt, never a read outside the
// file or a loop. A stream whose chain does not cover its size is corrupt
// (it is not cut short); a stream of 2^31 bytes or more gives kTooLarge when
// it is opened.
//
// Names are UTF-8 here and UTF-16 in the file; they compare without regard to
// case as the format defines. Opening an element again gives the same
// object (a stream positioned at 0).
#ifndef QORVEX_STORAGE_COMPOUND_FILE_H
#define QORVEX_STORAGE_COMPOUND_FILE_H

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file.h"

namespace QorvexR::cfb {

// Results: 0 on success, one of these on failure.
enum Result : int {
  kOk = 0,
  kNotCompound = -1,  // no compound file signature or unusable header
  kNotFound = -2,     // no element of that name
  kCorrupt = -3,      // damaged structure
  kIo = -4,           // read or write error of the file
  kExists = -5,       // an element of that name exists already
  kReadOnly = -6,     // change asked of a file opened for reading
  kInvalid = -7,      // bad argument (name too long, wrong element type)
  kTooLarge = -8,     // stream of 2^31 bytes or more
  kNoMemory = -9,     // memory for a stream or the file's tables ran out
};

struct Clsid {
  std::array<std::uint8_t, 16> bytes{};
  // Parses "{00020820-0000-0000-C000-000000000046}" into the on-disk byte
  // order (first three groups little-endian).
  static bool FromString(std::string_view text, Clsid& out);
  bool operator==(const Clsid&) const = default;
};

class CompoundFile;
struct Entry;

// A stream opened from a storage. The object stays valid while its
// CompoundFile lives and the element is not destroyed.
class Stream {
 public:
  std::int64_t Size() const;
  // Positions are absolute; Seek returns the new position or -1 when pos is
  // negative or not below 2^31.
  std::int64_t Seek(std::int64_t pos);
  std::int64_t Tell() const { return pos_; }
  // Bytes transferred, or a negative Result. A read at the end returns 0.
  std::int64_t Read(void* buf, std::size_t n);
  std::int64_t Write(const void* buf, std::size_t n);
  int SetSize(std::int64_t size);

 private:
  friend class CompoundFile;
  friend class Storage;
  friend struct Entry;
  Stream(CompoundFile* file, Entry* entry) : file_(file), entry_(entry) {}
  CompoundFile* file_;
  Entry* entry_;
  std::int64_t pos_ = 0;
};

class Storage {
 public:
  // Stream and storage objects are owned by the CompoundFile.
  int OpenStream(std::string_view name, Stream*& out);
  // Fails with kExists when an element of that name is present.
  int CreateStream(std::string_view name, Stream*& out);
  int OpenStorage(std::string_view name, Storage*& out);
  int CreateStorage(std::string_view name, Storage*& out);
  // Removes a stream, or a storage with everything below it.
  int DestroyElement(std::string_view name);
  bool HasElement(std::string_view name) const;
  // Names of the direct children, in directory order.
  std::vector<std::string> ElementNames() const;

  const Clsid& GetClass() const;
  int SetClass(const Clsid& clsid);

 private:
  friend class CompoundFile;
  friend struct Entry;
  Storage(CompoundFile* file, Entry* entry) : file_(file), entry_(entry) {}
  CompoundFile* file_;
  Entry* entry_;
};

class CompoundFile {
 public:
  ~CompoundFile();
  CompoundFile(const CompoundFile&) = delete;
  CompoundFile& operator=(const CompoundFile&) = delete;

  // A new, empty compound file written to `file` (an open, writable
  // descriptor, taken over) by Commit().
  static int Create(platform::File file, std::unique_ptr<CompoundFile>& out);
  // An existing compound file. With writable, Commit() rewrites it in place
  // through the same descriptor; otherwise the file is never written.
  static int Open(platform::File file, bool writable, std::unique_ptr<CompoundFile>& out);
  // Opens the file at path for reading.
  static int OpenPath(const std::string& path, std::unique_ptr<CompoundFile>& out);

  Storage& Root();
  // Writes the whole file (created or writable files only); flushing it to
  // the disk is left to the caller.
  int Commit();
  // Closes the descriptor without writing; Commit() first to keep changes.
  int Close();

 private:
  // Only the factories above make one (std::make_unique needs a public
  // constructor; the key keeps it private in effect).
  struct Key {
    explicit Key() = default;
  };

 public:
  explicit CompoundFile(Key);
  struct Impl;  // opaque; defined inside the library

 private:
  std::unique_ptr<Impl> impl_;
  friend class Stream;
  friend class Storage;
};

}  // namespace QorvexR::cfb

#endif  // QORVEX_STORAGE_COMPOUND_FILE_H
