// Embedded objects of a stored book: the storage an OBJ record names and the
// picture its cached presentation holds.
//
// OBJ record (0x005D) body: sub-records (type 16, length 16, body), ended by
// the end sub-record (0, 0). An embedded object's storage id stands in the
// four bytes before the end sub-record, at body offset length - 8; its
// storage is the root's child "MBD%08x" (lower-case hexadecimal).
//
// The storage is only read: the object's class is never looked at and
// nothing of the object is run. Its cached presentations are the streams
// "\002OlePres000", "\002OlePres001", ...:
//   OFFSET SIZE DESCRIPTION
//   0      4    clipboard format marker: 0 none; 0xFFFFFFFF or 0xFFFFFFFE:
//                a standard format follows; else the length of a format name
//   4      4 / n  the standard format (3 Windows metafile, 8 DIB, 14 enhanced
//                metafile) or the format name
//   ..     4    target device size (at least 4, its own 4 bytes included),
//                then the rest of the target device
//   ..     4    aspect (1 content, 4 icon); 4 lindex; 4 advise flags;
//                4 reserved; 4 width and 4 height (0.01 mm)
//   ..     4    data size n, then n bytes of data
//
// Windows metafiles are drawn as far as their bitmap records go (STRETCHDIB,
// DIBSTRETCHBLT, DIBBITBLT); one without any draws nothing of ours and is
// reported unreadable.
#ifndef QORVEX_DRAWING_EMBEDDED_OBJECT_H
#define QORVEX_DRAWING_EMBEDDED_OBJECT_H

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "storage/compound_file.h"

namespace QorvexR {

// "MBD" and id as eight lower-case hexadecimal digits.
std::string ObjectStorageName(std::uint32_t id);

// From stream position lOffset of sheet SheetNo (a negative one: the sheet's
// start) to the sheet's EOF, the first OBJ record. With nObjFlg 1 its
// storage is opened (read only) into *lpStorage: 0 when it opened; -1 with
// *lpStorage null when it did not, when no OBJ comes before the sheet's EOF,
// or with nObjFlg not 1; -3 without a book opened for reading.
std::int32_t XP_GetObjectData(std::uint32_t dwID, std::int32_t SheetNo, std::int32_t lOffset,
                              cfb::Storage** lpStorage, std::int32_t nObjFlg);

enum PresentationResult : int {
  kPresentationDrawn = 0,
  kNoPresentation = -1,    // no cached presentation stream
  kPresentationUnreadable = -2,  // presentations there, none in a form that can be drawn
};

// The first cached presentation of the object in storage that can be drawn
// (content before other aspects; enhanced metafile, DIB, Windows metafile),
// drawn into an enhanced metafile of bounds (0, 0, width, height); an
// object whose presentation draws nothing gives the bounds (0, 0, 1, 1).
int RenderPresentation(cfb::Storage& storage, std::int32_t width, std::int32_t height, std::vector<std::uint8_t>& emf);

// The same for the bytes of one presentation stream. aspect receives the
// stream's aspect when its header could be read.
int RenderPresentationStream(std::span<const std::uint8_t> stream, std::int32_t width, std::int32_t height,
                             std::vector<std::uint8_t>& emf, std::uint32_t* aspect = nullptr);

}  // namespace QorvexR

#endif  // QORVEX_DRAWING_EMBEDDED_OBJECT_H
