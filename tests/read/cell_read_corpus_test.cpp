// Real-world books (tests/data/corpus): the open ones read with the values
// xlrd finds, the refused ones are refused, the broken ones are read to
// their end.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "qorvex/qorvex.h"
#include "read/cell_read_support.h"

namespace QorvexR {
namespace {

std::vector<std::string> Files(const std::string& sub) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(qtest::DataPath("corpus/" + sub)))
    out.push_back(e.path().string());
  std::sort(out.begin(), out.end());
  return out;
}

std::string FromHex(const std::string& hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
    out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

// Iterates every sheet and reads each cell returned by position as well.
void ReadEverything(std::uint32_t id, const std::string& path) {
  for (std::int32_t s = 0; s < XP_GetSheetCount(id); ++s) {
    std::int32_t last = 0;
    const auto cells = qtest::IterateSheet(id, s, &last);
    EXPECT_TRUE(last == 0 || last == -1) << path << " sheet " << s << ": " << last;
    std::vector<char16_t> buf(32769);
    for (const auto& c : cells) {
      std::int32_t type = 0, lng = 0;
      double dbl = 0;
      EXPECT_EQ(XP_ReadW(id, s, c.x, c.y, type, lng, dbl, buf), 0) << path << " " << c.x << "," << c.y;
    }
  }
}

double ErrorNumber(int code) {
  const int codes[] = {0x00, 0x07, 0x0F, 0x17, 0x1D, 0x24, 0x2A};
  for (int i = 0; i < 7; ++i)
    if (codes[i] == code) return i + 1.0;
  return 8.0;
}

// Compares every cell xlrd lists with the positional reader; returns the
// number of cells compared.
int CompareWithXlrd(std::uint32_t id, const std::string& path) {
  std::string out;
  if (qtest::RunPython("xlrd_cells.py", {path}, out) != 0) return 0;  // xlrd cannot read it
  std::map<std::string, int> sheetByName;
  std::vector<int> worksheets;  // xlrd lists only these, in book order
  CFCB* fcb = FcbFromId(id);
  for (std::int32_t s = 0; s < fcb->nSheetMax; ++s) {
    sheetByName[platform::Utf16ToUtf8(fcb->scbCtrl.Get(s)->sheetName)] = s;
    if ((fcb->pBookFcb->pSheetList[static_cast<std::size_t>(s)].option >> 8) == 0) worksheets.push_back(s);
  }
  int xlrdSheet = -1;
  std::istringstream in(out);
  std::string line, encoding;
  int sheet = -1;
  std::vector<char16_t> buf(32769);
  int compared = 0;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::istringstream ls(line);
    for (std::string x; std::getline(ls, x, '\t');) f.push_back(x);
    f.resize(5);
    if (f[0] == "B") {
      encoding = f[1];
    } else if (f[0] == "S") {
      ++xlrdSheet;
      auto it = sheetByName.find(FromHex(f[1]));
      // A name the open did not read as xlrd does: the sheet by its place.
      sheet = it != sheetByName.end() ? it->second
              : xlrdSheet < static_cast<int>(worksheets.size()) ? worksheets[static_cast<std::size_t>(xlrdSheet)]
                                                                : -1;
      EXPECT_GE(sheet, 0) << path << " sheet " << FromHex(f[1]);
    } else if (f[0] == "C" && sheet >= 0) {
      const int y = std::stoi(f[1]), x = std::stoi(f[2]);
      std::int32_t lng = 0, xf = 0;
      double dbl = 0;
      const std::int32_t type = XP_GetCellDataW(id, sheet, x, y, lng, dbl, buf, xf);
      const std::string at = path + " sheet " + std::to_string(sheet) + " " + std::to_string(x) + "," +
                             std::to_string(y);
      ++compared;
      switch (f[3][0]) {
        case 'T':
          EXPECT_EQ(type, kCellText) << at;
          // Texts of BIFF5 books in other code pages are read as code page 932.
          if (encoding == "cp932" || encoding == "utf_16_le" || encoding == "ascii") {
            EXPECT_EQ(platform::Utf16ToUtf8(buf.data()), FromHex(f[4])) << at;
          }
          break;
        case 'N':
          EXPECT_TRUE(type == kCellNumber || type == kCellInteger) << at << " type " << type;
          EXPECT_EQ(dbl, std::strtod(f[4].c_str(), nullptr)) << at;
          break;
        case 'B':
          EXPECT_EQ(type, kCellBoolErr) << at;
          EXPECT_EQ(dbl, f[4] == "1" ? -1.0 : 0.0) << at;
          break;
        case 'E':
          EXPECT_EQ(type, kCellBoolErr) << at;
          EXPECT_EQ(dbl, ErrorNumber(std::stoi(f[4]))) << at;
          break;
      }
    }
  }
  return compared;
}

TEST(CellReadCorpus, OpenBooksReadWithTheValuesXlrdFinds) {
  std::map<std::string, int> refused;
  std::ifstream tsv(qtest::DataPath("corpus/open-refused.tsv"));
  std::string line;
  std::getline(tsv, line);
  while (std::getline(tsv, line)) {
    std::istringstream ls(line);
    std::string name, rc;
    std::getline(ls, name, '\t');
    std::getline(ls, rc, '\t');
    refused[name] = std::stoi(rc);
  }
  for (const std::string& path : Files("open")) {
    SCOPED_TRACE(path);
    std::uint32_t id = 0;
    const std::int32_t rc = XP_ReadOpenW(path, &id);
    auto it = refused.find(std::filesystem::path(path).filename().string());
    if (it != refused.end()) {
      EXPECT_EQ(rc, it->second);
      continue;
    }
    ASSERT_EQ(rc, 0);
    ReadEverything(id, path);
    CompareWithXlrd(id, path);
    EXPECT_EQ(XP_ReadClose(id), 0);
  }
}

// The books of refuse/ that the desktop program stored with the format's
// default password (a locked structure); they open.
const std::set<std::string> kDefaultPasswordBooks = {"pe-pers-protected.xls", "phpss-pwtest3.xls",
                                                     "poi-50833.xls", "poi-60284.xls"};

TEST(CellReadCorpus, EncryptedAndForeignFilesAreRefused) {
  for (const std::string& path : Files("refuse")) {
    const std::string name = std::filesystem::path(path).filename().string();
    if (kDefaultPasswordBooks.count(name) != 0) continue;
    std::uint32_t id = 0;
    const std::int32_t rc = XP_ReadOpenW(path, &id);
    EXPECT_NE(rc, 0) << path;
    // An encrypted book is refused as password-protected.
    bool filePass = false;
    for (const auto& r : qtest::ReadWorkbookRecords(path)) filePass = filePass || r.id == kRecFilePass;
    if (filePass) {
      EXPECT_EQ(rc, -errPassword) << path;
    }
  }
}

// Books of the default password read with the values xlrd finds in the book
// as msoffcrypto-tool decrypts it (RC4 and RC4 CryptoAPI).
TEST(CellReadCorpus, DefaultPasswordBooksReadAsTheDecryptedBook) {
  for (const char* file : {"pe-pers-protected.xls", "phpss-pwtest3.xls", "poi-50833.xls"}) {
    SCOPED_TRACE(file);
    const std::string path = qtest::DataPath(std::string("corpus/refuse/") + file);
    qtest::ScratchDir dir;
    const std::string plain = dir.File("plain.xls");
    std::string out;
    const int rc = qtest::RunPython("decrypt_book.py", {path, plain, qtest::DefaultOpenPassword()}, out);
    if (rc == 3) GTEST_SKIP() << "msoffcrypto-tool is not installed";
    ASSERT_EQ(rc, 0);
    std::uint32_t id = 0;
    ASSERT_EQ(XP_ReadOpenW(path, &id), 0);
    ReadEverything(id, path);
    EXPECT_GT(CompareWithXlrd(id, plain), 0);
    EXPECT_EQ(XP_ReadClose(id), 0);
  }
}

// The BIFF5 book of the default password (XOR obfuscation) reads as
// LibreOffice reads it (msoffcrypto-tool does not take BIFF5).
TEST(CellReadCorpus, DefaultPasswordBiff5BookReadsAsLibreOfficeReadsIt) {
  const std::string path = qtest::DataPath("corpus/refuse/poi-60284.xls");
  std::string out;
  const int rc = qtest::RunPython("lo_values.py", {path}, out);
  if (rc == 3) GTEST_SKIP() << "LibreOffice is not installed";
  ASSERT_EQ(rc, 0);
  std::uint32_t id = 0;
  ASSERT_EQ(XP_ReadOpenW(path, &id), 0);
  std::istringstream in(out);
  std::vector<char16_t> buf(32769);
  int compared = 0;
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string> f = qtest::SplitTabs(line);
    ASSERT_EQ(f.size(), 3u) << line;
    const int y = std::stoi(f[0]), x = std::stoi(f[1]);
    std::int32_t lng = 0, xf = 0;
    double dbl = 0;
    const std::int32_t type = XP_GetCellDataW(id, 0, x, y, lng, dbl, buf, xf);
    char* end = nullptr;
    const double number = std::strtod(f[2].c_str(), &end);
    if (type == kCellText) {
      EXPECT_EQ(platform::Utf16ToUtf8(buf.data()), f[2]) << line;
    } else {
      ASSERT_TRUE(type == kCellNumber || type == kCellInteger) << line << " type " << type;
      ASSERT_EQ(*end, '\0') << line;
      EXPECT_NEAR(dbl, number, std::fabs(number) * 1e-14) << line;
    }
    ++compared;
  }
  EXPECT_GT(compared, 50);
  EXPECT_EQ(XP_ReadClose(id), 0);
}

TEST(CellReadCorpus, BrokenFilesAreOpenedOrRefusedAndReadToTheirEnd) {
  for (const std::string& path : Files("survive")) {
    std::uint32_t id = 0;
    if (XP_ReadOpenW(path, &id) != 0) continue;
    ReadEverything(id, path);
    XP_ReadClose(id);
  }
}

}  // namespace
}  // namespace QorvexR
