// Header and footer texts set, stored and read: the exact HEADER and FOOTER
// bodies written for BIFF8 and BIFF5 (read back by LibreOffice), the
// 255-character limit, sections kept when others are set (stored in any
// order or without codes, in a template), and the texts of books written
// by other programs read with the values their descriptions state.
#include "render/header_footer.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <qorvex/qorvex.h>

#include "biff/record_ids.h"
#include "engine/fcb.h"
#include "engine/session.h"
#include "support/test_support.h"

namespace QorvexR {
namespace {

// Each 16-bit unit adds two bytes, so the result is twice as long as the text. The count in front
// of a BIFF8 body counts characters, not these bytes.
std::vector<std::uint8_t> Utf16Le(std::u16string_view s) {
  std::vector<std::uint8_t> b;
  for (char16_t c : s) qtest::Put16(b, c);
  return b;
}
std::vector<std::uint8_t> Cat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}
std::vector<std::uint8_t> Latin(std::string_view s) { return {s.begin(), s.end()}; }

// The HEADER and FOOTER records of sheet sheet of a written file.
struct StoredTexts {
  std::vector<std::vector<std::uint8_t>> headers, footers;
};
// Substream 0 holds the workbook globals, so sheet n is substream n + 1. Every HEADER and FOOTER
// of the sheet is collected, which lets a test notice a doubled record. A sheet that does not
// exist gives two empty lists, so callers check the size before they take element 0.
StoredTexts StoredRecords(const std::string& path, std::size_t sheet) {
  StoredTexts t;
  const auto subs = qtest::SplitSubstreams(qtest::ReadWorkbookRecords(path));
  if (subs.size() <= sheet + 1) return t;
  for (const auto& r : subs[sheet + 1]) {
    if (r.id == kRecHeader) t.headers.push_back(r.body);
    if (r.id == kRecFooter) t.footers.push_back(r.body);
  }
  return t;
}

// Reads a sheet's header and footer through the public reader, with sheets counted from 0. Both
// texts start as "unread", so a book that fails to open cannot pass for a sheet without a header,
// which gives empty strings.
std::pair<std::string, std::string> ReadTexts(const std::string& path, std::int32_t sheet) {
  Qorvex xl;
  std::pair<std::string, std::string> t{"unread", "unread"};
  if (xl.ReadBook(path) != 0) return t;
  xl.SheetNo(sheet);
  xl.GetHeaderFooter2(t.first, t.second);
  xl.CloseBook(false);
  return t;
}

// A copy of a fixture's workbook stream whose sheets are not protected, so
// that it opens for reading; path is returned.
std::string UnprotectedCopy(const std::string& fixture, const qtest::ScratchDir& dir) {
  // Records keep their order and only PROTECT gets a new body. That body is two bytes in the
  // format, so zeroing it moves nothing, and the stream positions held in the BOUNDSHEET records
  // still point at their sheets.
  std::vector<qtest::Rec> recs;
  for (const auto& r : qtest::ReadWorkbookRecords(qtest::DataPath(fixture + ".xls")))
    recs.push_back({r.id, r.id == kRecProtect ? std::vector<std::uint8_t>{0, 0} : r.body});
  const std::string path = dir.File(fixture + ".xls");
  qtest::WriteCompoundFile(path, {{"Workbook", qtest::Frame(recs)}});
  return path;
}

// The lines lo_headers.py prints for files; empty when LibreOffice is missing.
std::vector<std::string> LibreOfficeHeaders(const std::vector<std::string>& files, bool& skipped) {
  std::string out;
  const int rc = qtest::RunPython("lo_headers.py", files, out);
  // Exit code 3 alone means that LibreOffice is missing. Any other non-zero code is a test failure
  // reported with the script's output, and the empty list returned then makes the caller's
  // comparison fail too.
  skipped = rc == 3;
  std::vector<std::string> lines;
  if (rc != 0) {
    if (!skipped) ADD_FAILURE() << "lo_headers.py: " << rc << "\n" << out;
    return lines;
  }
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(HeaderFooterRecords, WritesTheBodiesOfBothVersions) {
  qtest::ScratchDir dir;
  // The two books are written in scopes of their own, so each component is gone before its file is
  // read back.
  const std::string b8 = dir.File("b8.xls"), b5 = dir.File("b5.xls");
  {
    Qorvex xl;
    // The second sheet is never given a text; it shows below what is written for an untouched
    // sheet.
    ASSERT_EQ(xl.CreateBook(b8, 2, ver2003), 0);
    xl.Header("Left", "", "Right");
    xl.Header("", "中央", "");  // the other sections stay
    xl.Footer("", "Page &P of &N", "");
    EXPECT_EQ(xl.ErrorNo(), errNoError);
    xl.CloseBook(true);
    ASSERT_EQ(xl.ErrorNo(), errNoError);
  }
  {
    Qorvex xl;
    ASSERT_EQ(xl.CreateBook(b5, 1, ver95), 0);
    xl.Header("", "見積", "");
    xl.Footer("ページ &P", "", "");
    EXPECT_EQ(xl.ErrorNo(), errNoError);
    xl.CloseBook(true);
    ASSERT_EQ(xl.ErrorNo(), errNoError);
  }

  // The sizes are asserted first because indexing an empty list would be undefined behaviour.
  // Exactly one record is expected although Header was called twice.
  const StoredTexts s8 = StoredRecords(b8, 0);
  ASSERT_EQ(s8.headers.size(), 1u);
  ASSERT_EQ(s8.footers.size(), 1u);
  // The count is 6 for "&LLeft", 4 for "&C中央" and 7 for "&RRight". The two Japanese characters
  // make the whole text 16-bit, the Latin sections included.
  EXPECT_EQ(s8.headers[0], Cat({0x11, 0x00,   // 17 characters
                                0x01},        // 16-bit characters
                               Utf16Le(u"&LLeft&C中央&RRight")));
  // "&C", "Page ", "&P", " of " and "&N" are 2 + 5 + 2 + 4 + 2 = 15 characters. All of them fit in
  // one byte, so the flag is 0.
  EXPECT_EQ(s8.footers[0], Cat({0x0F, 0x00,   // 15 characters
                                0x00},        // one byte each
                               Latin("&CPage &P of &N")));
  // The expected value is a list of one empty body, not an empty list: the record itself must be
  // there.
  const StoredTexts none = StoredRecords(b8, 1);
  EXPECT_EQ(none.headers, (std::vector<std::vector<std::uint8_t>>{{}}));  // an empty body: no header
  EXPECT_EQ(none.footers, (std::vector<std::vector<std::uint8_t>>{{}}));

  // BIFF5 has a one-byte count and no flag, and it counts bytes in code page 932, not characters.
  // "&C見積" is four characters but 2 + 2 * 2 = 6 bytes.
  const StoredTexts s5 = StoredRecords(b5, 0);
  ASSERT_EQ(s5.headers.size(), 1u);
  ASSERT_EQ(s5.footers.size(), 1u);
  EXPECT_EQ(s5.headers[0], (std::vector<std::uint8_t>{0x06,                     // 6 bytes
                                                      '&', 'C', 0x8C, 0xA9,     // 見
                                                      0x90, 0xCF}));            // 積
  EXPECT_EQ(s5.footers[0], (std::vector<std::uint8_t>{0x0B, '&', 'L',           // 11 bytes
                                                      0x83, 0x79, 0x81, 0x5B,   // ペー
                                                      0x83, 0x57, ' ', '&', 'P'}));  // ジ &P

  EXPECT_EQ(ReadTexts(b8, 0), std::make_pair(std::string("&LLeft&C中央&RRight"), std::string("&CPage &P of &N")));
  EXPECT_EQ(ReadTexts(b5, 0), std::make_pair(std::string("&C見積"), std::string("&Lページ &P")));

  bool skipped = false;
  // The first column of each line is the file's place in this list, the second the sheet, then the
  // kind and the left, centre and right texts. Swapping the files would swap the expected 0 and 1.
  const auto lines = LibreOfficeHeaders({b8, b5}, skipped);
  if (skipped) GTEST_SKIP() << "LibreOffice or its Python bridge is not installed";
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "0\t0\theader\t\"Left\"\t\"中央\"\t\"Right\"",
                       "0\t0\tfooter\t\"\"\t\"Page 1 of 99\"\t\"\"",
                       "0\t1\theader\t-\t-\t-",
                       "0\t1\tfooter\t-\t-\t-",
                       "1\t0\theader\t\"\"\t\"見積\"\t\"\"",
                       "1\t0\tfooter\t\"ページ 1\"\t\"\"\t\"\"",
                   }));
}

// The limit covers the whole stored text with its section codes, so "&C" leaves 253 for the
// centre. BIFF8 counts characters and BIFF5 counts bytes.
TEST(HeaderFooterRecords, TextsPastTheirLimitAreRefusedAndChangeNothing) {
  struct Case {
    std::int32_t version;
    std::string fits;     // a centre that makes the text exactly 255 characters (bytes)
    std::string tooLong;  // one more
  };
  std::string kana126, kana127, kana253;
  // The loop puts 126 kana in the first string and a single one in the second; the line after it
  // joins them to make 127.
  for (int i = 0; i < 127; ++i) (i < 126 ? kana126 : kana127) += "あ";
  kana127 = kana126 + kana127;
  for (int i = 0; i < 253; ++i) kana253 += "あ";
  // For BIFF8, 2 + 253 = 255 fits and 256 does not, whether the characters are Latin or kana; the
  // length in UTF-8 plays no part. For BIFF5, "&C", 126 kana and "a" are 2 + 252 + 1 = 255 bytes,
  // while 127 kana make 2 + 254 = 256.
  const Case cases[] = {
      {ver2003, std::string(253, 'x'), std::string(254, 'x')},
      {ver2003, kana253, kana253 + "x"},
      {ver95, kana126 + "a", kana127},  // two bytes per kana in code page 932
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    qtest::ScratchDir dir;
    Qorvex xl;
    ASSERT_EQ(xl.CreateBook(dir.File("b.xls"), 1, c.version), 0);
    xl.Footer("", c.fits, "");
    EXPECT_EQ(xl.ErrorNo(), errNoError);
    std::string header, footer;
    xl.GetHeaderFooter2(header, footer);
    EXPECT_EQ(footer, "&C" + c.fits);
    xl.Footer("", c.tooLong, "");
    EXPECT_EQ(xl.ErrorNo(), errParam);
    // One letter is short by itself, but "&Ll" joined to the stored 255 would make 258. The check
    // has to be made on the merged text, not on the arguments.
    xl.Footer("l", "", "");  // the sections together pass the limit
    EXPECT_EQ(xl.ErrorNo(), errParam);
    xl.GetHeaderFooter2(header, footer);
    EXPECT_EQ(footer, "&C" + c.fits);
    // The book must still save after two refusals, and the file must hold the last accepted
    // footer.
    xl.CloseBook(true);
    EXPECT_EQ(ReadTexts(dir.File("b.xls"), 0).second, "&C" + c.fits);
  }
}

// The stored text, the sections given, the text stored afterwards.
struct KeepCase {
  const char* name;
  std::u16string stored;
  std::u16string left, centre, right;
  std::u16string result;
};

// Adds nothing to the base class; it only gives the parameterised cases a suite name.
class HeaderFooterKeep : public ::testing::TestWithParam<KeepCase> {};

// The stored text is put straight into the sheet's buffer, because setting it through the library
// would already bring its sections into order. Each case runs for both versions, since the merge
// works on decoded text and the body is encoded differently.
TEST_P(HeaderFooterKeep, KeepsTheSectionsNotGiven) {
  const KeepCase& c = GetParam();
  for (const std::int32_t version : {ver2003, ver95}) {
    qtest::ScratchDir dir;
    std::uint32_t id = 0;
    ASSERT_EQ(XP_CreateVW(dir.File("b.xls"), 1, version, &id), 0);
    CFCB* fcb = FcbFromId(id);
    const bool biff8 = fcb->IsBiff8();
    std::vector<std::uint8_t> body;
    ASSERT_EQ(EncodeHeadFootBody(c.stored, biff8, body), 0);
    CSCB* scb = fcb->scbCtrl.Get(0);
    scb->header.SizeCopy(body.data(), static_cast<std::int32_t>(body.size()));
    // The last argument 0 selects the header; the check below that the footer is still empty
    // depends on it.
    EXPECT_EQ(XP_PutHeadFooterW(id, 0, c.left, c.centre, c.right, 0), 0);
    EXPECT_EQ(DecodeHeadFootBody({scb->header.data(), static_cast<std::size_t>(scb->header.size())}, biff8),
              c.result);
    EXPECT_TRUE(scb->footer.empty());
    XP_Cancel(id);
  }
}

// Setting a section rewrites the text in the order left, centre, right, while giving none leaves
// even an odd order alone. In "&La&Cb&Lc" the second "&L" continues the left section, giving
// "&Lac". In "&Cx&&Ly" the doubled ampersand is a literal one, so "Ly" is centre text. A given
// "a&" loses its open ampersand: "&La&" followed by "&Cb" would read as "&&" and plain "Cb", and
// the centre would be lost.
INSTANTIATE_TEST_SUITE_P(
    Sections, HeaderFooterKeep,
    ::testing::ValuesIn(std::vector<KeepCase>{
        {"LeftBeforeStoredCentreAndRight", u"&Ca&Rb", u"new", u"", u"", u"&Lnew&Ca&Rb"},
        {"TextWithoutCodesIsTheCentre", u"Confidential", u"X", u"", u"", u"&LX&CConfidential"},
        {"TextBeforeACodeIsTheCentre", u"Page &P&RDate", u"X", u"", u"", u"&LX&CPage &P&RDate"},
        {"StoredInAnyOrder", u"&C&12&A&L&\"Arial,Bold\"Left &D&RPage &P of &N", u"", u"", u"R2",
         u"&L&\"Arial,Bold\"Left &D&C&12&A&RR2"},
        {"RepeatedCodeJoinsItsSection", u"&La&Cb&Lc", u"", u"", u"r", u"&Lac&Cb&Rr"},
        {"EmptyCodeKept", u"&L&Cb", u"", u"", u"r", u"&L&Cb&Rr"},
        {"NothingGivenChangesNothing", u"&Cb&La", u"", u"", u"", u"&Cb&La"},
        {"NoStoredText", u"", u"", u"only", u"", u"&Conly"},
        {"DoubledAmpersandIsNoCode", u"&Cx&&Ly", u"n", u"", u"", u"&Ln&Cx&&Ly"},
        {"OpenAmpersandDoesNotSwallowTheNextCode", u"&Cb", u"a&", u"", u"", u"&La&Cb"},
        {"GivenSectionReplacesTheStoredOne", u"&Lold&Cb", u"new", u"", u"", u"&Lnew&Cb"},
    }),
    [](const ::testing::TestParamInfo<KeepCase>& i) { return std::string(i.param.name); });

// A template's header without section codes keeps its text as the centre
// when one section is set; the footer not touched is written as it was.
TEST(HeaderFooterTemplate, SettingOneSectionKeepsTheTemplatesText) {
  qtest::ScratchDir dir;
  const std::string tpl = dir.File("tpl.xls"), out = dir.File("out.xls");
  {
    std::uint32_t id = 0;
    ASSERT_EQ(XP_CreateVW(tpl, 1, ver2003, &id), 0);
    CSCB* scb = FcbFromId(id)->scbCtrl.Get(0);
    std::vector<std::uint8_t> body;
    ASSERT_EQ(EncodeHeadFootBody(u"Confidential", true, body), 0);
    // Written to the buffer directly, as Header would put "&C" in front of the text and the case
    // without codes would be gone.
    scb->header.SizeCopy(body.data(), static_cast<std::int32_t>(body.size()));
    // Stored with 16-bit characters, which a rewrite would make 8-bit.
    body = Cat({0x0B, 0x00, 0x01}, Utf16Le(u"&CPage &P&F"));
    scb->footer.SizeCopy(body.data(), static_cast<std::int32_t>(body.size()));
    ASSERT_EQ(XP_Close(id), 0);
  }
  Qorvex xl;
  ASSERT_EQ(xl.OpenBook(out, tpl), 0);
  std::string header, footer;
  xl.GetHeaderFooter2(header, footer);
  EXPECT_EQ(header, "Confidential");
  EXPECT_EQ(footer, "&CPage &P&F");
  std::string l, c, r, fl, fc, fr;
  // The 4 is the page count that would replace "&N". This text has none, so only "&F" changes, to
  // "(FileName)", and "&P" stays a code because the page number is not known here.
  xl.GetHeaderFooter(l, c, r, fl, fc, fr, 4);
  EXPECT_EQ(std::vector<std::string>({l, c, r, fl, fc, fr}),
            std::vector<std::string>({"", "Confidential", "", "", "Page &P(FileName)", ""}));
  xl.Header("Draft", "", "");
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  xl.CloseBook(true);
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  EXPECT_EQ(ReadTexts(out, 0), std::make_pair(std::string("&LDraft&CConfidential"), std::string("&CPage &P&F")));
  // The bodies are compared, not the texts: a footer rewritten with 8-bit characters would read
  // the same but differ in its flag and length.
  EXPECT_EQ(StoredRecords(out, 0).footers, StoredRecords(tpl, 0).footers);
}

// A BIFF5 template in code page 932 written by another program.
TEST(HeaderFooterTemplate, Biff5TemplateInCodePage932) {
  qtest::ScratchDir dir;
  const std::string out = dir.File("out.xls");
  Qorvex xl;
  ASSERT_EQ(xl.OpenBook(out, qtest::DataPath("gn95_cp932.xls")), 0);
  xl.Header("左", "", "");
  xl.Footer("", "", "&N");
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  xl.CloseBook(true);
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  EXPECT_EQ(ReadTexts(out, 0), std::make_pair(std::string("&L左&C&A 見積&R&P"), std::string("&Cページ &P&R&N")));
  const StoredTexts s = StoredRecords(out, 0);
  ASSERT_EQ(s.headers.size(), 1u);
  // The count 0x11 is 17 bytes: "&L" and 左 are 4, "&C&A " is 5, 見積 is 4 and "&R&P" is 4. In the
  // literal each hex escape ends at a backslash or an ampersand, neither of which is a hex digit.
  EXPECT_EQ(s.headers[0], Cat({0x11, '&', 'L', 0x8D, 0xB6}, Latin("&C&A \x8C\xA9\x90\xCF&R&P")));
}

// The headers and footers of books written by other programs, as their
// descriptions state them.
TEST(HeaderFooterFixtures, ReadAsTheDescriptionsStateThem) {
  for (const char* fixture :
       {"lo97_pagesetup", "poi_cells", "xlwt_layout", "swe_pagesetup", "gn95_cp932", "lo95_biff5"}) {
    SCOPED_TRACE(fixture);
    std::string out;
    // The script turns the description into one line per sheet: sheet number, header and footer,
    // separated by tabs. Empty texts must keep their tabs, since three fields are required below.
    ASSERT_EQ(qtest::RunPython("expect_headers.py", {qtest::DataPath(std::string(fixture) + ".expect.json")}, out), 0)
        << out;
    qtest::ScratchDir dir;
    Qorvex xl;
    ASSERT_EQ(xl.ReadBook(UnprotectedCopy(fixture, dir)), 0);
    std::istringstream in(out);
    int sheets = 0;
    for (std::string line; std::getline(in, line); ++sheets) {
      const auto f = qtest::SplitTabs(line);
      ASSERT_EQ(f.size(), 3u) << line;
      xl.SheetNo(std::stoi(f[0]));
      std::string header, footer;
      xl.GetHeaderFooter2(header, footer);
      EXPECT_EQ(header, f[1]) << "sheet " << f[0];
      EXPECT_EQ(footer, f[2]) << "sheet " << f[0];
    }
    // Without this, a description that yields no lines would pass with nothing compared.
    EXPECT_GT(sheets, 0);
    xl.CloseBook(false);
  }
}

TEST(HeaderFooterFixtures, SplitIntoSectionsWithThePageCountAndFileName) {
  qtest::ScratchDir dir;
  Qorvex xl;
  ASSERT_EQ(xl.ReadBook(UnprotectedCopy("poi_cells", dir)), 0);
  xl.SheetNo(4);  // Page: sections stored centre, left, right
  std::string l, c, r, fl, fc, fr;
  // The given 12 replaces "&N" and "&F" becomes "(FileName)". Font, size, date, time, sheet name
  // and page codes stay for the rendering step. The sections come back by name, whatever order
  // they were stored in.
  xl.GetHeaderFooter(l, c, r, fl, fc, fr, 12);
  EXPECT_EQ(std::vector<std::string>({l, c, r, fl, fc, fr}),
            std::vector<std::string>(
                {"&\"Arial,Bold\"Left &D", "&12&A", "Page &P of 12", "", "(FileName) &T", ""}));
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  xl.CloseBook(false);
}

// A sheet without header records or SETUP reports no header rather than the
// next sheet's.
TEST(HeaderFooterFixtures, ASheetWithoutItsRecordsDoesNotReportTheNextSheets) {
  qtest::ScratchDir dir;
  const std::string path = dir.File("bare.xls");
  const auto recs = qtest::ReadWorkbookRecords(qtest::DataPath("lo97_pagesetup.xls"));
  const auto subs = qtest::SplitSubstreams(recs);
  // Sheets 3 and 4 are used below, which are substreams 4 and 5, so at least six are needed.
  ASSERT_GT(subs.size(), 5u);
  std::set<std::uint32_t> drop;
  // Records are remembered by their stream position, because the same ids occur in the other
  // sheets too and those must stay.
  for (const auto& r : subs[4])  // LetterWide; LegalBreaks follows with "&Rp.&P"
    if (r.id == kRecHeader || r.id == kRecFooter || r.id == kRecSetup) drop.insert(r.pos);
  // One record of each kind must have been found; otherwise the sheet would not be bare and the
  // test would prove nothing.
  ASSERT_EQ(drop.size(), 3u);
  std::vector<qtest::Rec> out;
  // The records get another id instead of being removed. Their lengths stay, so the sheet
  // positions in the BOUNDSHEET records remain right.
  for (const auto& r : recs) out.push_back({drop.count(r.pos) ? std::uint16_t{0x0099} : r.id, r.body});
  qtest::WriteCompoundFile(path, {{"Workbook", qtest::Frame(out)}});
  EXPECT_EQ(ReadTexts(path, 3), std::make_pair(std::string(), std::string()));
  // The following sheet must still report its own text, which shows that the empty result above is
  // not a general failure to read.
  EXPECT_EQ(ReadTexts(path, 4), std::make_pair(std::string("&Rp.&P"), std::string()));
}

TEST(HeaderFooterErrors, WithoutBookOrOnABookOpenedForReading) {
  Qorvex xl;
  // The strings start filled to show that a failed call empties them and does not leave old text
  // behind.
  std::string header = "x", footer = "y";
  xl.GetHeaderFooter2(header, footer);
  EXPECT_EQ(xl.ErrorNo(), errDontOpen);
  EXPECT_EQ(header + footer, "");
  xl.Header("a", "", "");
  EXPECT_EQ(xl.ErrorNo(), errDontOpen);
  std::int32_t size = 0;
  TextInfo info[1];
  EXPECT_EQ(xl.FormatHeaderFooter("&Cx", info, 1, 1, 1, "", size), 1);  // needs no book
  EXPECT_EQ(info[0].strText, "x");

  ASSERT_EQ(xl.ReadBook(qtest::DataPath("swe_pagesetup.xls")), 0);
  // A book opened for reading refuses the change with errAction, not errDontOpen, and the texts
  // can still be read afterwards.
  xl.Header("a", "", "");
  EXPECT_EQ(xl.ErrorNo(), errAction);
  xl.SheetNo(1);
  xl.GetHeaderFooter2(header, footer);
  EXPECT_EQ(header, "&L&\"Arial,Bold\"Report&C&D &T&R&F");
  xl.CloseBook(false);

  // A chart sheet carried whole from a template has no header to set.
  qtest::ScratchDir dir;
  // The same component is used for its second book here, after the first was closed.
  ASSERT_EQ(xl.OpenBook(dir.File("out.xls"), qtest::DataPath("swe_objects.xls")), 0);
  xl.SheetNo(2);
  xl.Header("a", "", "");
  EXPECT_EQ(xl.ErrorNo(), errAction);
  header = footer = "x";
  xl.GetHeaderFooter2(header, footer);
  EXPECT_EQ(header + footer, "");
  xl.CloseBook(false);

  std::uint32_t id = 0;
  ASSERT_EQ(XP_ReadOpenW(qtest::DataPath("swe_pagesetup.xls"), &id), 0);
  std::u16string h, f;
  // The functions below the component report by return value: -4 for a sheet outside the book, on
  // either side of the range.
  EXPECT_EQ(XP_GetHeadFootW(id, 5, h, f), -4);
  EXPECT_EQ(XP_GetHeadFootW(id, -1, h, f), -4);
  XP_ReadClose(id);
  // Once closed, the id names no open book, so reading and setting both give -3 even though sheet
  // 0 was valid before.
  EXPECT_EQ(XP_GetHeadFootW(id, 0, h, f), -3);
  EXPECT_EQ(XP_PutHeadFooterW(id, 0, u"a", u"", u"", 0), -3);
}

}  // namespace
}  // namespace QorvexR
