// On-disk structures of a compound file: the header, a directory entry and
// the special sector numbers. cfb_format.cpp reads and writes them; the
// layout tables are kept there, beside the code.
#ifndef QORVEX_STORAGE_CFB_FORMAT_H
#define QORVEX_STORAGE_CFB_FORMAT_H

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <string>

#include "storage/compound_file.h"

namespace QorvexR::cfb {

inline constexpr std::uint32_t kMaxRegSect = 0xFFFFFFFAu;
inline constexpr std::uint32_t kDifSect = 0xFFFFFFFCu;
inline constexpr std::uint32_t kFatSect = 0xFFFFFFFDu;
inline constexpr std::uint32_t kEndOfChain = 0xFFFFFFFEu;
inline constexpr std::uint32_t kFreeSect = 0xFFFFFFFFu;
inline constexpr std::uint32_t kNoStream = 0xFFFFFFFFu;

inline constexpr std::uint32_t kHeaderSize = 512;
inline constexpr std::uint32_t kDirEntrySize = 128;
inline constexpr std::uint32_t kHeaderDifatCount = 109;
inline constexpr std::uint32_t kMiniSectorShift = 6;
inline constexpr std::uint32_t kMiniSectorSize = 64;
inline constexpr std::uint32_t kMiniCutoff = 4096;
inline constexpr std::uint32_t kMaxNameUnits = 31;  // 32 with the terminator

// Object types of a directory entry.
inline constexpr std::uint8_t kTypeUnused = 0;
inline constexpr std::uint8_t kTypeStorage = 1;
inline constexpr std::uint8_t kTypeStream = 2;
inline constexpr std::uint8_t kTypeRoot = 5;

inline constexpr std::uint8_t kRed = 0;
inline constexpr std::uint8_t kBlack = 1;

inline std::uint16_t Load16(const std::uint8_t* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
inline std::uint32_t Load32(const std::uint8_t* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  return v;
}
inline std::uint64_t Load64(const std::uint8_t* p) {
  return Load32(p) | (static_cast<std::uint64_t>(Load32(p + 4)) << 32);
}
inline void Store16(std::uint8_t* p, std::uint16_t v) {
  p[0] = static_cast<std::uint8_t>(v);
  p[1] = static_cast<std::uint8_t>(v >> 8);
}
inline void Store32(std::uint8_t* p, std::uint32_t v) {
  if constexpr (std::endian::native == std::endian::big) v = __builtin_bswap32(v);
  std::memcpy(p, &v, 4);
}
inline void Store64(std::uint8_t* p, std::uint64_t v) {
  Store32(p, static_cast<std::uint32_t>(v));
  Store32(p + 4, static_cast<std::uint32_t>(v >> 32));
}

struct Header {
  std::uint16_t major = 3;
  std::uint16_t sectorShift = 9;
  std::uint32_t dirSectors = 0;  // version 4 only
  std::uint32_t fatSectors = 0;
  std::uint32_t firstDirSector = kEndOfChain;
  std::uint32_t firstMiniFatSector = kEndOfChain;
  std::uint32_t miniFatSectors = 0;
  std::uint32_t firstDifatSector = kEndOfChain;
  std::uint32_t difatSectors = 0;
  std::array<std::uint32_t, kHeaderDifatCount> difat{};
};

// Checks the fixed fields of a header (signature, byte order, versions,
// shifts, cutoff) and fills h; 0 or kNotCompound.
int ParseHeader(const std::uint8_t (&raw)[kHeaderSize], Header& h);
// The 512 header bytes of a version 3 file.
void SerializeHeader(const Header& h, std::uint8_t (&raw)[kHeaderSize]);

struct DirEntry {
  std::u16string name;  // without the terminator
  std::uint8_t type = kTypeUnused;
  std::uint8_t color = kBlack;
  std::uint32_t left = kNoStream;
  std::uint32_t right = kNoStream;
  std::uint32_t child = kNoStream;
  Clsid clsid;
  std::uint32_t state = 0;
  std::uint64_t ctime = 0;
  std::uint64_t mtime = 0;
  std::uint32_t start = kEndOfChain;
  std::uint64_t size = 0;
};

// Reads one 128-byte entry. The name length must be even and at most 64;
// in version 3 files only the low 32 bits of the size count. 0 or kCorrupt.
int ParseDirEntry(const std::uint8_t* raw, std::uint16_t major, DirEntry& e);
// Writes one entry; an entry of type kTypeUnused is written in the cleared
// form (zeros, links kNoStream).
void SerializeDirEntry(const DirEntry& e, std::uint8_t* raw);

}  // namespace QorvexR::cfb

#endif  // QORVEX_STORAGE_CFB_FORMAT_H
