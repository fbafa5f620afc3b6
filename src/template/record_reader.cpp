/*
 * Reads the record at a given stream position, from the book's in-memory stream image when there
 * is one, else from the file, with the same bounds checks either way.
 */
#include "template/record_reader.h"

#include "storage/book_fcb.h"

namespace QorvexR {

RecordReader::RecordReader(TBookFcb& book) : book_(book) {
  size_ = book.pFile ? book.pFile->Size() : 0;
}

int RecordReader::ReadAt(std::int32_t pos) {
  // Reset before any check, so kEnd leaves id and length 0 and next_ at pos.
  pos_ = pos;
  next_ = pos;
  id_ = 0;
  len_ = 0;
  // A record needs its 4-byte header inside the stream.
  if (pos < 0 || pos > size_ - kRecordHeader || !book_.pFile) return kEnd;
  // Asked for once per reader; an empty image is not asked for again.
  if (!imageTried_) {
    image_ = book_.StreamImage();
    imageTried_ = true;
  }
  if (!image_.empty()) {
    const std::uint8_t* h = image_.data() + pos;
    const std::uint16_t id = static_cast<std::uint16_t>(h[0] | (h[1] << 8));
    const std::uint16_t len = static_cast<std::uint16_t>(h[2] | (h[3] << 8));
    // With size_ 100 and pos 90, 6 body bytes remain, so len 7 gives kEnd.
    if (len > kMaxRecordBody || len > size_ - pos - kRecordHeader) return kEnd;
    id_ = id;
    len_ = len;
    body_ = h + kRecordHeader;
    next_ = pos + kRecordHeader + len;
    return kRead;
  }
  CFileIO& f = *book_.pFile;
  // Consecutive records need no seek.
  if (f.Tell() != pos && f.Seek(pos, 0) != pos) return kEnd;
  std::uint8_t head[kRecordHeader];
  if (f.Read(head, kRecordHeader) != kRecordHeader) return kEnd;
  const std::uint16_t id = static_cast<std::uint16_t>(head[0] | (head[1] << 8));
  const std::uint16_t len = static_cast<std::uint16_t>(head[2] | (head[3] << 8));
  if (len > kMaxRecordBody || len > size_ - pos - kRecordHeader) return kEnd;
  if (len > 0 && f.Read(buf_.data(), len) != len) return kEnd;
  // The next body read from the file overwrites this one.
  body_ = buf_.data();
  id_ = id;
  len_ = len;
  next_ = pos + kRecordHeader + len;
  return kRead;
}

}  // namespace QorvexR
