// A new book of the engine for one test, cancelled at its end.
#ifndef QORVEX_TESTS_FORMAT_NEW_BOOK_H
#define QORVEX_TESTS_FORMAT_NEW_BOOK_H

#include <gtest/gtest.h>

#include "engine/fcb.h"
#include "engine/session.h"
#include "support/test_support.h"

namespace QorvexR {

class NewBook : public ::testing::Test {
 protected:
  void Open(std::int32_t version, std::int32_t sheets = 1) {
    if (FcbFromId(id) != nullptr) XP_Cancel(id);
    ASSERT_EQ(XP_CreateVW(dir.File("book.xls"), sheets, version, &id), 0);
    fcb = FcbFromId(id);
    scb = fcb->scbCtrl.Get(0);
  }
  void TearDown() override {
    if (FcbFromId(id) != nullptr) XP_Cancel(id);
  }
  qtest::ScratchDir dir;
  std::uint32_t id = 0;
  CFCB* fcb = nullptr;
  CSCB* scb = nullptr;
};

}  // namespace QorvexR

#endif  // QORVEX_TESTS_FORMAT_NEW_BOOK_H
