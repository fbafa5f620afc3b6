// Header and directory entry of a compound file.
//
// Header (first 512 bytes; a version 4 file pads its header sector to 4096):
//   OFFSET SIZE DESCRIPTION
//        0    8 signature D0 CF 11 E0 A1 B1 1A E1
//        8   16 header class id, zero
//       24    2 minor version, 0x003E
//       26    2 major version, 3 or 4
//       28    2 byte order, 0xFFFE
//       30    2 sector shift: 9 (version 3) or 12 (version 4)
//       32    2 mini sector shift, 6
//       34    6 reserved, zero
//       40    4 number of directory sectors (0 in version 3)
//       44    4 number of FAT sectors
//       48    4 first directory sector
//       52    4 transaction signature, 0
//       56    4 mini stream cutoff, 4096
//       60    4 first mini FAT sector
//       64    4 number of mini FAT sectors
//       68    4 first DIFAT sector
//       72    4 number of DIFAT sectors
//       76  436 first 109 FAT sector numbers (the header's DIFAT)
//
// Directory entry (128 bytes, 4 in a 512-byte sector):
//   OFFSET SIZE DESCRIPTION
//        0   64 name, UTF-16LE with a NUL terminator
//       64    2 name length in bytes, terminator included (even, <= 64)
//       66    1 object type: 0 unused, 1 storage, 2 stream, 5 root
//       67    1 colour: 0 red, 1 black
//       68    4 left sibling id
//       72    4 right sibling id
//       76    4 child id (storages)
//       80   16 class id
//       96    4 state bits
//      100    8 creation time (FILETIME)
//      108    8 modification time (FILETIME)
//      116    4 first sector of the stream (root: of the mini stream)
//      120    8 stream size (version 3: only the low 32 bits count)
#include "storage/cfb_format.h"

namespace QorvexR::cfb {

namespace {
constexpr std::uint8_t kSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
}  // namespace

int ParseHeader(const std::uint8_t (&raw)[kHeaderSize], Header& h) {
  if (std::memcmp(raw, kSignature, sizeof kSignature) != 0) return kNotCompound;
  h.major = Load16(raw + 26);
  if (Load16(raw + 28) != 0xFFFE) return kNotCompound;
  h.sectorShift = Load16(raw + 30);
  if (!((h.major == 3 && h.sectorShift == 9) || (h.major == 4 && h.sectorShift == 12)))
    return kNotCompound;
  if (Load16(raw + 32) != kMiniSectorShift) return kNotCompound;
  if (Load32(raw + 56) != kMiniCutoff) return kNotCompound;
  h.dirSectors = Load32(raw + 40);
  h.fatSectors = Load32(raw + 44);
  h.firstDirSector = Load32(raw + 48);
  h.firstMiniFatSector = Load32(raw + 60);
  h.miniFatSectors = Load32(raw + 64);
  h.firstDifatSector = Load32(raw + 68);
  h.difatSectors = Load32(raw + 72);
  for (std::uint32_t i = 0; i < kHeaderDifatCount; ++i) h.difat[i] = Load32(raw + 76 + 4 * i);
  return kOk;
}

void SerializeHeader(const Header& h, std::uint8_t (&raw)[kHeaderSize]) {
  std::memset(raw, 0, sizeof raw);
  std::memcpy(raw, kSignature, sizeof kSignature);
  Store16(raw + 24, 0x003E);
  Store16(raw + 26, 3);
  Store16(raw + 28, 0xFFFE);
  Store16(raw + 30, 9);
  Store16(raw + 32, kMiniSectorShift);
  Store32(raw + 40, 0);
  Store32(raw + 44, h.fatSectors);
  Store32(raw + 48, h.firstDirSector);
  Store32(raw + 52, 0);
  Store32(raw + 56, kMiniCutoff);
  Store32(raw + 60, h.firstMiniFatSector);
  Store32(raw + 64, h.miniFatSectors);
  Store32(raw + 68, h.firstDifatSector);
  Store32(raw + 72, h.difatSectors);
  for (std::uint32_t i = 0; i < kHeaderDifatCount; ++i) Store32(raw + 76 + 4 * i, h.difat[i]);
}

int ParseDirEntry(const std::uint8_t* raw, std::uint16_t major, DirEntry& e) {
  e.type = raw[66];
  if (e.type == kTypeUnused) return kOk;
  if (e.type != kTypeStorage && e.type != kTypeStream && e.type != kTypeRoot) return kCorrupt;
  const std::uint16_t nameBytes = Load16(raw + 64);
  if (nameBytes < 2 || nameBytes > 64 || (nameBytes & 1) != 0) return kCorrupt;
  const std::size_t units = nameBytes / 2 - 1;
  e.name.resize(units);
  for (std::size_t i = 0; i < units; ++i) e.name[i] = static_cast<char16_t>(Load16(raw + 2 * i));
  // A NUL inside the name would make it a different name to every reader.
  if (e.name.find(u'\0') != std::u16string::npos) return kCorrupt;
  e.color = raw[67];
  e.left = Load32(raw + 68);
  e.right = Load32(raw + 72);
  e.child = Load32(raw + 76);
  std::memcpy(e.clsid.bytes.data(), raw + 80, 16);
  e.state = Load32(raw + 96);
  e.ctime = Load64(raw + 100);
  e.mtime = Load64(raw + 108);
  e.start = Load32(raw + 116);
  e.size = major == 3 ? Load32(raw + 120) : Load64(raw + 120);
  return kOk;
}

void SerializeDirEntry(const DirEntry& e, std::uint8_t* raw) {
  std::memset(raw, 0, kDirEntrySize);
  Store32(raw + 68, kNoStream);
  Store32(raw + 72, kNoStream);
  Store32(raw + 76, kNoStream);
  if (e.type == kTypeUnused) return;
  for (std::size_t i = 0; i < e.name.size(); ++i) Store16(raw + 2 * i, e.name[i]);
  Store16(raw + 64, static_cast<std::uint16_t>(2 * (e.name.size() + 1)));
  raw[66] = e.type;
  raw[67] = e.color;
  Store32(raw + 68, e.left);
  Store32(raw + 72, e.right);
  Store32(raw + 76, e.child);
  std::memcpy(raw + 80, e.clsid.bytes.data(), 16);
  Store32(raw + 96, e.state);
  Store64(raw + 100, e.ctime);
  Store64(raw + 108, e.mtime);
  Store32(raw + 116, e.start);
  Store64(raw + 120, e.size);
}

}  // namespace QorvexR::cfb
