// A stored book opened for reading through the engine, without the
// session's protection scan, so that books with a protected sheet can be
// read too. Returns the book's handle (0 when the file cannot be opened);
// XP_Cancel ends it.
#ifndef QORVEX_TESTS_SUPPORT_READ_BOOK_H
#define QORVEX_TESTS_SUPPORT_READ_BOOK_H

#include <cstdint>
#include <memory>
#include <string>

#include "engine/fcb.h"

namespace qtest {

inline std::uint32_t OpenForReading(const std::string& path) {
  auto book = std::make_unique<QorvexR::TBookFcb>();
  if (book->OpenFile(path) != 0) return 0;
  const std::int32_t sheets = book->nSheetCnt;
  auto fcb = std::make_unique<QorvexR::CFCB>(std::move(book), path, sheets);
  for (std::int32_t no = 0; no < sheets; ++no) fcb->scbCtrl.GetSCB(no);
  fcb->fReadMode = 1;
  return QorvexR::RegisterFcb(std::move(fcb));
}

}  // namespace qtest

#endif  // QORVEX_TESTS_SUPPORT_READ_BOOK_H
