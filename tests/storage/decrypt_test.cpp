// Books encrypted with the format's default password are decrypted at their
// open: the decrypted workbook stream equals, record for record, the one that
// an independent tool (msoffcrypto-tool) makes of the book. Books that need
// another password are refused.
#include "storage/decrypt.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/codepage.h"
#include "storage/book_fcb.h"
#include "support/test_support.h"

namespace QorvexR {
namespace {

// The decrypted stream of an opened book, framed into records.
std::vector<qtest::StreamRec> DecryptedRecords(TBookFcb& book) {
  std::vector<qtest::StreamRec> out;
  const std::int32_t size = book.StreamSize();
  std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
  if (book.Lseek(0) != 0 || book.ReadStrm(data.data(), static_cast<std::uint32_t>(size)) != data.size()) return out;
  std::size_t pos = 0;
  while (pos + 4 <= data.size()) {
    const std::size_t len = static_cast<std::size_t>(data[pos + 2] | data[pos + 3] << 8);
    if (pos + 4 + len > data.size()) break;
    out.push_back({static_cast<std::uint16_t>(data[pos] | data[pos + 1] << 8),
                   std::vector<std::uint8_t>(data.begin() + static_cast<std::ptrdiff_t>(pos + 4),
                                             data.begin() + static_cast<std::ptrdiff_t>(pos + 4 + len)),
                   static_cast<std::uint32_t>(pos)});
    pos += 4 + len;
  }
  return out;
}

struct Encrypted {
  const char* file;    // under tests/data/corpus/refuse
  const char* method;  // for the test's name
};

class DefaultPasswordBook : public ::testing::TestWithParam<Encrypted> {};

TEST_P(DefaultPasswordBook, DecryptsAsTheReferenceToolDoes) {
  const std::string path = qtest::DataPath(std::string("corpus/refuse/") + GetParam().file);
  qtest::ScratchDir dir;
  const std::string reference = dir.File("reference.xls");
  std::string out;
  const int rc = qtest::RunPython("decrypt_book.py", {path, reference, qtest::DefaultOpenPassword()}, out);
  if (rc == 3) GTEST_SKIP() << "msoffcrypto-tool is not installed";
  ASSERT_EQ(rc, 0) << out;

  TBookFcb book;
  ASSERT_EQ(book.OpenFile(path), 0);
  EXPECT_EQ(book.fDecrypted, 1);
  const auto ours = DecryptedRecords(book);
  const auto theirs = qtest::ReadWorkbookRecords(reference);
  ASSERT_GT(theirs.size(), 10u);
  ASSERT_EQ(ours.size(), theirs.size());
  std::size_t filePass = 0;
  for (std::size_t i = 0; i < ours.size(); ++i) {
    ASSERT_EQ(ours[i].pos, theirs[i].pos) << "record " << i;
    // The tool turns FILEPASS into a record 0 of zeros; ours keeps it.
    if (ours[i].id == kRecFilePass && theirs[i].id == 0) {
      ++filePass;
      continue;
    }
    ASSERT_EQ(ours[i].id, theirs[i].id) << "record " << i;
    ASSERT_EQ(ours[i].body, theirs[i].body) << "record " << i << " id " << ours[i].id;
  }
  EXPECT_EQ(filePass, 1u);
  EXPECT_EQ(book.CloseFile(), 0);
}

INSTANTIATE_TEST_SUITE_P(Books, DefaultPasswordBook,
                         ::testing::Values(Encrypted{"pe-pers-protected.xls", "Rc4"},
                                           Encrypted{"poi-50833.xls", "Rc4Second"},
                                           Encrypted{"phpss-pwtest3.xls", "CryptoApi"}),
                         [](const auto& info) { return std::string(info.param.method); });

// Books that need a password of the user's are refused as password-protected
// (-5), and so are FILEPASS bodies that are cut short or of methods not known.
TEST(DecryptWorkbookStream, OtherPasswordsAndBrokenFilePassAreRefused) {
  for (const char* file : {"pe-encrypted.xls", "pe-pers-encrypted-RC4-pass-11.xls", "poi-35897-type4.xls",
                           "poi-xor-encryption-abc.xls", "sheetjs-biff5-password_2002_40_xor.xls",
                           "sheetjs-password_2002_128_strong.xls", "sheetjs-password_2002_40_972000.xls",
                           "sheetjs-password_2002_40_xor.xls"}) {
    TBookFcb book;
    EXPECT_EQ(book.OpenFile(qtest::DataPath(std::string("corpus/refuse/") + file)), -5) << file;
  }
  const std::vector<std::vector<std::uint8_t>> bodies = {
      {},                                   // empty
      {0x00, 0x00, 0x01},                   // XOR cut short
      {0x02, 0x00, 0x00, 0x00, 0x00, 0x00}, // method 2 does not exist
      {0x01, 0x00, 0x01, 0x00, 0x01, 0x00}, // RC4 without salt and verifier
      {0x01, 0x00, 0x02, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0xFF, 0xFF, 0x7F},  // header too long
  };
  for (const auto& body : bodies) {
    std::vector<std::uint8_t> stream = qtest::Frame({{kRecBof, qtest::Bof8(0x0005)}, {kRecFilePass, body}, {kRecEof, {}}});
    const std::vector<std::uint8_t> before = stream;
    EXPECT_EQ(crypt::DecryptWorkbookStream(stream, true), crypt::StreamEncryption::kPassword) << body.size();
    EXPECT_EQ(stream, before);
  }
  std::vector<std::uint8_t> plain = qtest::Frame({{kRecBof, qtest::Bof8(0x0005)}, {kRecEof, {}}, {kRecFilePass, {}}});
  EXPECT_EQ(crypt::DecryptWorkbookStream(plain, true), crypt::StreamEncryption::kNone);
}

// A stream cut anywhere decrypts into the same bytes as the whole one up to
// the cut: a record cut short is decrypted as far as it goes, nothing is
// read past the end.
TEST(DecryptWorkbookStream, CutStreamsDecryptAsFarAsTheyGo) {
  std::vector<std::uint8_t> whole;
  for (const auto& r : qtest::ReadWorkbookRecords(qtest::DataPath("corpus/refuse/poi-50833.xls"))) {
    const std::vector<std::uint8_t> framed = qtest::Frame({{r.id, r.body}});
    whole.insert(whole.end(), framed.begin(), framed.end());
  }
  std::vector<std::uint8_t> plain = whole;
  ASSERT_EQ(crypt::DecryptWorkbookStream(plain, true), crypt::StreamEncryption::kDecrypted);
  std::size_t filePassEnd = 0;
  while (filePassEnd + 4 <= whole.size() && (whole[filePassEnd] | whole[filePassEnd + 1] << 8) != kRecFilePass)
    filePassEnd += 4 + static_cast<std::size_t>(whole[filePassEnd + 2] | whole[filePassEnd + 3] << 8);
  filePassEnd += 4 + 54;
  for (std::size_t cut = filePassEnd; cut < whole.size(); cut += 97) {
    std::vector<std::uint8_t> part(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut));
    ASSERT_EQ(crypt::DecryptWorkbookStream(part, true), crypt::StreamEncryption::kDecrypted) << cut;
    ASSERT_TRUE(std::equal(part.begin(), part.end(), plain.begin())) << cut;
  }
}

// Books of known passwords decrypt with them (and not with the default
// one): as the reference tool decrypts them where it can (RC4 CryptoAPI of
// 40 and 128 bits; it takes no XOR obfuscation and stops on the short last
// record of one RC4 book), and into records whose sheet names (encrypted
// after their first 4 bytes) come out as the desktop program names sheets.
TEST(DecryptWorkbookStream, KnownPasswords) {
  struct Case {
    const char* file;
    bool biff8;
    const char* password;
    const char* firstSheet;  // UTF-8
    bool reference;          // the tool decrypts it
  };
  for (const Case& c : {Case{"poi-xor-encryption-abc.xls", true, "abc", "Sheet1", false},
                        Case{"sheetjs-password_2002_40_xor.xls", true, "password", "Sheet1", false},
                        Case{"sheetjs-biff5-password_2002_40_xor.xls", false, "password", "Sheet1", false},
                        Case{"sheetjs-password_2002_40_972000.xls", true, "password", "Sheet1", false},
                        Case{"pe-pers-encrypted-RC4-pass-11.xls", true, "11", "Лист1", true},
                        Case{"sheetjs-password_2002_128_strong.xls", true, "password", "Sheet1", true},
                        Case{"poi-35897-type4.xls", true, "freedom", "Sheet1", true}}) {
    SCOPED_TRACE(c.file);
    const std::string path = qtest::DataPath(std::string("corpus/refuse/") + c.file);
    const auto recs = qtest::ReadWorkbookRecords(path);
    ASSERT_FALSE(recs.empty());
    std::vector<std::uint8_t> stream;
    for (const auto& r : recs) {
      const std::vector<std::uint8_t> framed = qtest::Frame({{r.id, r.body}});
      stream.insert(stream.end(), framed.begin(), framed.end());
    }
    std::vector<std::uint8_t> wrong = stream;
    EXPECT_EQ(crypt::DecryptWorkbookStream(wrong, c.biff8), crypt::StreamEncryption::kPassword);
    const std::u16string password(c.password, c.password + std::strlen(c.password));
    ASSERT_EQ(crypt::DecryptWorkbookStream(stream, c.biff8, password), crypt::StreamEncryption::kDecrypted);
    std::vector<qtest::StreamRec> ours;
    for (std::size_t pos = 0; pos + 4 <= stream.size();) {
      const std::size_t len = static_cast<std::size_t>(stream[pos + 2] | stream[pos + 3] << 8);
      ours.push_back({static_cast<std::uint16_t>(stream[pos] | stream[pos + 1] << 8),
                      std::vector<std::uint8_t>(stream.begin() + static_cast<std::ptrdiff_t>(pos + 4),
                                                stream.begin() + static_cast<std::ptrdiff_t>(pos + 4 + len)),
                      static_cast<std::uint32_t>(pos)});
      pos += 4 + len;
    }
    qtest::ScratchDir dir;
    const std::string reference = dir.File("reference.xls");
    std::string out;
    const int rc = qtest::RunPython("decrypt_book.py", {path, reference, c.password}, out);
    if (rc == 3) GTEST_SKIP() << "msoffcrypto-tool is not installed";
    if (c.reference) {
      ASSERT_EQ(rc, 0) << out;
      const auto theirs = qtest::ReadWorkbookRecords(reference);
      ASSERT_EQ(ours.size(), theirs.size());
      for (std::size_t i = 0; i < ours.size(); ++i) {
        if (ours[i].id == kRecFilePass) continue;
        ASSERT_EQ(ours[i].body, theirs[i].body) << "record " << i << " id " << ours[i].id;
      }
    }
    std::vector<std::string> names;
    for (const auto& r : ours) {
      if (r.id == kRecEof) break;
      if (r.id != kRecBoundSheet) continue;
      const std::size_t at = c.biff8 ? 8 : 7, width = c.biff8 && (r.body[7] & 1) ? 2 : 1;
      ASSERT_GE(r.body.size(), at + width * r.body[6]);
      std::u16string name;
      for (std::size_t i = 0; i < r.body[6]; ++i)
        name.push_back(static_cast<char16_t>(width == 1 ? r.body[at + i]
                                                        : r.body[at + 2 * i] | r.body[at + 2 * i + 1] << 8));
      names.push_back(platform::Utf16ToUtf8(name));
    }
    ASSERT_FALSE(names.empty());
    EXPECT_EQ(names[0], c.firstSheet);
  }
}

}  // namespace
}  // namespace QorvexR
