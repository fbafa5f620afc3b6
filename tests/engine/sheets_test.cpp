// Sheet names and the active sheet through the engine: renaming rules, the
// BIFF5 EXTERNSHEET rewrite, and what an independent reader finds at close.
#include "engine/sheets.h"

#include <gtest/gtest.h>

#include "biff/record_ids.h"
#include "engine/fcb.h"
#include "engine/session.h"
#include "platform/codepage.h"
#include "support/test_support.h"

namespace QorvexR {
namespace {

using qtest::ScratchDir;

std::u16string U(const char* utf8) { return platform::Utf8ToUtf16(utf8); }

std::string NameOf(std::uint32_t id, std::int32_t no) {
  std::u16string n;
  EXPECT_EQ(XP_GetSheetNameW(id, no, n), 0);
  return platform::Utf16ToUtf8(n);
}

class SheetNames : public ::testing::Test {
 protected:
  void Open(std::int32_t version, std::int32_t sheets) {
    ASSERT_EQ(XP_CreateVW(dir.File("book.xls"), sheets, version, &id), 0);
  }
  void TearDown() override {
    if (FcbFromId(id) != nullptr) XP_Cancel(id);
  }
  ScratchDir dir;
  std::uint32_t id = 0;
};

TEST_F(SheetNames, RenameRules) {
  Open(2003, 3);
  struct Case {
    std::int32_t sheet;
    const char* name;
    int rc;
  } cases[] = {
      {0, "sheet2", -34},                              // another sheet's name, other case
      {1, "SHEET2", 0},                                // its own name in another case
      {1, "abcdefghijklmnopqrstuvwxyz01234", 0},       // 31 characters
      {1, "abcdefghijklmnopqrstuvwxyz012345", -31},    // 32
      {1, "", -31},
      {1, "a:b", -34},
      {1, "a*b", -34},
      {1, "[x]", -34},
      {3, "Other", -4},
      {-1, "Other", -4},
      {2, "売上 ２０２４年度", 0},                      // double-byte characters count once
      {2, "あいうえおかきくけこさしすせそたちつてとなにぬねのはひふへほまみ", -31},  // 32
  };
  for (const auto& c : cases) {
    EXPECT_EQ(XP_SheetName(id, c.sheet, U(c.name)), c.rc) << c.name;
  }
  EXPECT_EQ(NameOf(id, 0), "Sheet1");
  EXPECT_EQ(NameOf(id, 1), "abcdefghijklmnopqrstuvwxyz01234");
  EXPECT_EQ(NameOf(id, 2), "売上 ２０２４年度");
  std::string narrow;
  EXPECT_EQ(XP_GetSheetName(id, 2, narrow), 0);
  EXPECT_EQ(narrow, platform::Utf8ToAnsi("売上 ２０２４年度"));
  EXPECT_EQ(XP_GetSheetName(id, 3, narrow), 1);
  EXPECT_EQ(XP_SheetName(0, 0, u"x"), -2);
  EXPECT_EQ(XP_GetSheetName(0, 0, narrow), -3);
}

TEST_F(SheetNames, IntakeNamesSkipValidityAndDuplicates) {
  Open(2003, 2);
  CFCB* fcb = FcbFromId(id);
  EXPECT_EQ(Set_SheetName(fcb, 0, u"a:b"), 0);
  EXPECT_EQ(Set_SheetName(fcb, 1, u"a:b"), 0);
  EXPECT_EQ(Set_SheetName(fcb, 1, u""), -31);
  EXPECT_EQ(Set_SheetName(fcb, 2, u"x"), -4);
  EXPECT_EQ(Set_SheetName(nullptr, 0, u"x"), -3);
  EXPECT_EQ(NameOf(id, 1), "a:b");
}

TEST_F(SheetNames, Biff5RenameRewritesTheExternSheetsNamingTheSheet) {
  Open(95, 2);
  CFCB* fcb = FcbFromId(id);
  auto externSheet = [](const std::string& name) {
    std::vector<std::uint8_t> b{static_cast<std::uint8_t>(name.size()), 0x03};
    b.insert(b.end(), name.begin(), name.end());
    return b;
  };
  const auto ofSheet1 = externSheet("SHEET1");  // names are compared without case
  const auto ofSheet2 = externSheet("Sheet2");
  ASSERT_EQ(fcb->NameList.apd(kRecExternSheet, static_cast<int>(ofSheet1.size()), ofSheet1.data()), 0);
  CSCB* other = fcb->scbCtrl.GetSCB(1);
  ASSERT_EQ(other->keepList.apd(kRecExternSheet, static_cast<int>(ofSheet1.size()), ofSheet1.data()), 0);
  ASSERT_EQ(other->keepList.apd(kRecExternSheet, static_cast<int>(ofSheet2.size()), ofSheet2.data()), 0);
  const auto nameSize = fcb->NameList.totalSize();
  const auto keepSize = other->keepList.totalSize();

  const std::string renamed = "売上の集計";  // 10 bytes in code page 932
  ASSERT_EQ(XP_SheetName(id, 0, U(renamed.c_str())), 0);
  const auto expected = externSheet(platform::Utf8ToAnsi(renamed));
  auto body = [](const ListNode* n) { return std::vector<std::uint8_t>(n->body(), n->body() + n->len()); };
  EXPECT_EQ(body(fcb->NameList.headp()), expected);
  EXPECT_EQ(body(other->keepList.headp()), expected);
  EXPECT_EQ(body(other->keepList.headp()->nextp), ofSheet2);
  EXPECT_EQ(fcb->NameList.totalSize(), nameSize + 4);  // 10 bytes for 6
  EXPECT_EQ(other->keepList.totalSize(), keepSize + 4);
}

TEST_F(SheetNames, ActiveSheetAndNamesReachTheFile) {
  for (std::int32_t version : {95, 2003}) {
    SCOPED_TRACE(version);
    Open(version, 3);
    EXPECT_EQ(XP_SetActiveSheet(id, 3), -34);
    EXPECT_EQ(XP_SetActiveSheet(id, -1), -34);
    EXPECT_EQ(XP_SetActiveSheet(id, 2), 0);
    EXPECT_EQ(XP_GetActiveSheet(id), 2);
    ASSERT_EQ(XP_SheetName(id, 1, U("日本語の名前")), 0);
    ASSERT_EQ(XP_Close(id), 0);
    const auto sheets = qtest::LinesStartingWith(qtest::XlrdDump(dir.File("book.xls")), "sheet\t");
    EXPECT_EQ(sheets, (std::vector<std::string>{"sheet\t0\tSheet1\t0\t0\t0\t0",
                                                "sheet\t1\t日本語の名前\t0\t0\t0\t0",
                                                "sheet\t2\tSheet3\t0\t1\t0\t0"}));
  }
  EXPECT_EQ(XP_GetActiveSheet(0), -3);
}

}  // namespace
}  // namespace QorvexR
