/*
 * Refills the reader's window when ReadAt finds no whole record in it, then decodes the record at
 * the window's start.
 */
#include "read/record_reader.h"

#include <algorithm>
#include <new>

#include "storage/book_fcb.h"

namespace QorvexR {

RecordReader::RecordReader(TBookFcb& book) : book_(book) {
  size_ = book.pFile ? book.pFile->Size() : 0;
}

int RecordReader::Fill(std::int32_t pos) {
  // Set before any check can fail, so that Next() after a failure tries this same position again.
  pos_ = pos;
  next_ = pos;
  id_ = 0;
  len_ = 0;
  // A record needs its 4-byte header inside the stream.
  if (pos < 0 || pos > size_ - kRecordHeader || !book_.pFile) return kEnd;
  // A record at the window's end or cut by it counts as onward: 16 KB is followed by 32 KB, then
  // 64 KB.
  const bool onward = winLen_ > 0 && pos >= winPos_ && pos <= winPos_ + winLen_;
  const std::int32_t want = onward ? std::min(kMaxWindow, std::max(kMinWindow, 2 * winLen_)) : kMinWindow;
  if (winCap_ < want) {
    try {
      win_ = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(want));
      winCap_ = want;
    } catch (const std::bad_alloc&) {
      // The old buffer is freed first; the minimum still holds the longest record, 4 + 8224 bytes.
      win_.reset();
      winCap_ = 0;
      try {
        win_ = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(kMinWindow));
        winCap_ = kMinWindow;
      } catch (const std::bad_alloc&) {
        winLen_ = 0;
        return kEnd;
      }
    }
  }
  std::int32_t n = std::min({want, winCap_, size_ - pos});
  // The buffer is about to be overwritten: if the read fails, ReadAt must find no window.
  winLen_ = 0;
  std::uint8_t* h = win_.get();
  CFileIO& f = *book_.pFile;
  if (!f.ReadDirect(pos, h, n)) {
    // The stream cannot be read that far (its sectors end before its
    // size): the record alone.
    if (!f.ReadDirect(pos, h, kRecordHeader)) return kEnd;
    const std::int32_t body = h[2] | (h[3] << 8);
    if (body > kMaxRecordBody || body > size_ - pos - kRecordHeader ||
        !f.ReadDirect(pos + kRecordHeader, h + kRecordHeader, body))
      return kEnd;
    // The window now ends with this record, so the next one comes through Fill again.
    n = kRecordHeader + body;
  }
  winPos_ = pos;
  winLen_ = n;
  const std::uint16_t len = static_cast<std::uint16_t>(h[2] | (h[3] << 8));
  if (len > kMaxRecordBody || len > size_ - pos - kRecordHeader) return kEnd;
  id_ = static_cast<std::uint16_t>(h[0] | (h[1] << 8));
  len_ = len;
  body_ = h + kRecordHeader;
  next_ = pos + kRecordHeader + len;
  return kRead;
}

}  // namespace QorvexR
