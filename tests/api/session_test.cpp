// Book sessions through the public class: opens, closes, errors, the fate of
// output files, and what independent readers find in the files written.
#include <qorvex/qorvex.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "platform/tempfile.h"
#include "support/ole_listing.h"
#include "support/test_support.h"

namespace {

using namespace QorvexR;
using qtest::ScratchDir;

// Temporary files of the component ("XLC", "XLE") left in the system
// temporary directory.
std::set<std::string> ComponentTempFiles() {
  // Returning a set makes snapshots independent of directory iteration order, so callers can
  // compare two of them whole or just compare their sizes.
  std::set<std::string> out;
  for (auto& e : std::filesystem::directory_iterator(platform::TempDirectory())) {
    std::string n = e.path().filename().string();
    // rfind with position 0 can only match at the start, which makes this a prefix test: "XLC1"
    // counts, "aXLC1" does not.
    if (n.rfind("XLC", 0) == 0 || n.rfind("XLE", 0) == 0) out.insert(n);
  }
  return out;
}

// One row per file format. The version is both what CreateBook is given and what GetVersionExA
// must give back; the other two fields are looked up in the written file.
struct CreatedFormat {
  std::int32_t version;
  const char* stream;
  const char* clsid;
};

class CreateAndClose : public ::testing::TestWithParam<CreatedFormat> {};

TEST_P(CreateAndClose, WritesCompoundFileWithClassAndStreamOfItsFormat) {
  ScratchDir dir;
  const std::string out = dir.File("new.xls");
  Qorvex xl;
  ASSERT_EQ(xl.CreateBook(out, 3, GetParam().version), 0) << xl.ErrorMessage();
  // None of the parameter rows uses -7, so a getter that left its argument untouched would fail
  // the next check.
  std::int32_t v = -7;
  xl.GetVersionExA(v);
  EXPECT_EQ(v, GetParam().version);
  // The compound file is inspected only after this saving close, which also ends the session and
  // turns the open mode to -1.
  xl.CloseBook(true);
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  EXPECT_EQ(xl.GetOpenMode(), -1);

  qtest::OleListing ole = qtest::ListOle(out);
  // Stops here if the listing failed, since the checks below depend on its fields.
  ASSERT_TRUE(ole.ok) << ole.output;
  EXPECT_EQ(ole.clsid, GetParam().clsid);
  EXPECT_EQ(ole.streams.count(GetParam().stream), 1u) << ole.output;
  // Only the book's own file is left in the directory.
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"new.xls"});
}

INSTANTIATE_TEST_SUITE_P(
    Formats, CreateAndClose,
    ::testing::Values(CreatedFormat{95, "Book", "00020810-0000-0000-C000-000000000046"},
                      CreatedFormat{97, "Workbook", "00020820-0000-0000-C000-000000000046"},
                      CreatedFormat{2003, "Workbook", "00020820-0000-0000-C000-000000000046"}),
    [](const auto& info) {
      // gtest accepts only letters, digits and underscores in parameter names and needs them to be
      // unique; this gives v95, v97 and v2003.
      std::string n = "v";
      n += std::to_string(info.param.version);
      return n;
    });

TEST(Session, CreateDefaultsAndUnknownVersion) {
  ScratchDir dir;
  Qorvex xl;
  // A sheet count of 0 is accepted, and the unlisted version 98 is taken as 2003 instead of being
  // refused.
  ASSERT_EQ(xl.CreateBook(dir.File("a.xls"), 0, 98), 0);
  std::int32_t v = 0;
  xl.GetVersionExA(v);
  EXPECT_EQ(v, 2003);
  // The variable still holds 2003 from the previous call, so reading 1 proves that GetVersion
  // wrote it. The two getters answer differently for the same book.
  xl.GetVersion(v);
  EXPECT_EQ(v, 1);
  EXPECT_EQ(xl.GetFileName(), dir.File("a.xls"));
  // The modes seen in these tests are 1 for a created book, 2 for one opened by ReadBook, 3 for
  // editing in place, 4 for a book made from a template, and -1 when none is open.
  EXPECT_EQ(xl.GetOpenMode(), 1);
  xl.CloseBook(false);
}

TEST(Session, CancelledBookLeavesNoFileAndKeepsAnExistingOne) {
  ScratchDir dir;
  Qorvex xl;
  ASSERT_EQ(xl.CreateBook(dir.File("gone.xls"), 3, ver2003), 0);
  xl.CloseBook(false);
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  EXPECT_TRUE(dir.Entries().empty());

  // A book opened onto the name of an existing file and cancelled leaves the
  // file as it was.
  const std::string report = dir.File("report.xls");
  // Three bytes are no compound file, so the same content serves twice: it shows any early write
  // to the target, and the listing that succeeds at the end can only come from the saved book.
  qtest::WriteBytes(report, {1, 2, 3});
  ASSERT_EQ(xl.CreateBook(report, 3, ver2003), 0);
  // Checked while the book is still open, because opening must not truncate or replace the target
  // either.
  EXPECT_EQ(qtest::ReadBytes(report), (std::vector<std::uint8_t>{1, 2, 3}));
  xl.CloseBook(false);
  EXPECT_EQ(qtest::ReadBytes(report), (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"report.xls"});
  // Saving replaces it with the complete book.
  ASSERT_EQ(xl.CreateBook(report, 3, ver2003), 0);
  xl.CloseBook(true);
  EXPECT_TRUE(qtest::ListOle(report).ok);
}

TEST(Session, DestroyingTheComponentDiscardsItsBooks) {
  ScratchDir dir;
  {
    // The component lives in an inner scope so that its destructor runs, with both books still
    // open, before the directory is examined.
    Qorvex xl;
    std::uint32_t id = 0;
    ASSERT_EQ(xl.CreateBook(dir.File("w.xls"), 3, ver2003), 0);
    // This second book has its own identifier and sits beside the one from CreateBook; the
    // destructor has to discard both kinds.
    ASSERT_EQ(xl.CreateBookEx(dir.File("x.xls"), 3, ver2003, id), 0);
  }
  EXPECT_TRUE(dir.Entries().empty());
}

TEST(Session, SecondOpenOfTheWorkBookIsRefused) {
  ScratchDir dir;
  Qorvex xl;
  ASSERT_EQ(xl.CreateBook(dir.File("a.xls"), 3, ver2003), 0);
  // While the book without an identifier is open, both CreateBook and ReadBook are turned away
  // with the same error, whatever file they name.
  EXPECT_EQ(xl.CreateBook(dir.File("b.xls"), 3, ver2003), -1);
  EXPECT_EQ(xl.ErrorNo(), errDoubleOpen);
  EXPECT_EQ(xl.ReadBook(qtest::DataPath("lo97_values.xls")), -1);
  EXPECT_EQ(xl.ErrorNo(), errDoubleOpen);
  EXPECT_EQ(xl.GetFileName(), dir.File("a.xls"));  // the first book is untouched

  std::uint32_t id = 0;
  // The Ex call is not bound by the one-book limit. It adds a book under a new identifier and
  // makes it the current one.
  ASSERT_EQ(xl.CreateBookEx(dir.File("b.xls"), 3, ver95, id), 0);
  EXPECT_NE(id, 0u);
  std::int32_t v = 0;
  xl.GetVersionExA(v);
  EXPECT_EQ(v, 95);  // the Ex book is current
  // Identifier 0 stands for the book opened without an Ex call, which is why an Ex book must never
  // receive 0.
  xl.SelectBook(0);
  xl.GetVersionExA(v);
  EXPECT_EQ(v, 2003);
  // Closes the Ex book by its identifier although book 0 is current at this point; the other book
  // stays open and is saved separately.
  xl.CloseBookEx(true, id);
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  xl.CloseBook(true);
  EXPECT_TRUE(qtest::Exists(dir.File("a.xls")));
  EXPECT_TRUE(qtest::Exists(dir.File("b.xls")));
}

TEST(Session, FileNameChecks) {
  ScratchDir dir;
  Qorvex xl;
  EXPECT_EQ(xl.CreateBook("", 3, ver2003), -1);
  EXPECT_EQ(xl.ErrorNo(), errInvalidFileName);
  // 517 units is one over the limit, so this name fails on length alone, before any question of
  // whether the file exists.
  EXPECT_EQ(xl.ReadBook(std::string(517, 'a')), -1);
  EXPECT_EQ(xl.ErrorNo(), errMaxFileName);
  // 516 units pass the length check (the system then fails to open it);
  // the limit counts UTF-16 units, not bytes.
  EXPECT_EQ(xl.ReadBook(std::string(516, 'a')), -1);
  EXPECT_NE(xl.ErrorNo(), errMaxFileName);
  std::string kanji;
  for (int i = 0; i < 200; ++i) kanji += "表";  // 600 bytes, 200 units
  EXPECT_EQ(xl.ReadBook(kanji), -1);
  // If bytes were counted, 600 would exceed 516 and the error would be errMaxFileName. Getting
  // errDontOpen shows that the name passed the length check and the open itself failed.
  EXPECT_EQ(xl.ErrorNo(), errDontOpen);
  // The template name is held to the same limit as the output name, which is valid here.
  EXPECT_EQ(xl.OpenBook(dir.File("o.xls"), std::string(517, 'b')), -1);
  EXPECT_EQ(xl.ErrorNo(), errMaxFileName);
}

TEST(Session, SheetCountsTheComponentRefuses) {
  ScratchDir dir;
  Qorvex xl;
  // The engine's "do not seed" flag is not reachable from the interface.
  EXPECT_EQ(xl.CreateBook(dir.File("a.xls"), 0x40000003, ver2003), -1);
  // The low bits of 0x40000003 are an ordinary count of 3, so accepting it after masking off the
  // high bit would be wrong; the value is refused whole.
  EXPECT_EQ(xl.ErrorNo(), errParam);
  // 65536 is the first count that no longer fits in 16 bits; cut to 16 bits it would become 0,
  // which CreateBook accepts.
  EXPECT_EQ(xl.CreateBook(dir.File("a.xls"), 65536, ver2003), -1);
  EXPECT_EQ(xl.ErrorNo(), errParam);
  EXPECT_TRUE(dir.Entries().empty());
}

TEST(Session, CloseWithoutBookAndQueriesWithoutBook) {
  Qorvex xl;
  xl.CloseBook(true);
  EXPECT_EQ(xl.ErrorNo(), errDontOpen);
  // The 42 is a marker: without a book the getter reports an error and leaves the caller's
  // variable as it was.
  std::int32_t v = 42;
  xl.GetVersion(v);
  EXPECT_EQ(v, 42);
  EXPECT_EQ(xl.ErrorNo(), errDontOpen);
  EXPECT_EQ(xl.GetOpenMode(), -1);
  EXPECT_EQ(xl.GetFileName(), "");
}

TEST(Session, FailedOpenKeepsTheAttemptedModeAndTheEngineError) {
  ScratchDir dir;
  Qorvex xl;
  EXPECT_EQ(xl.ReadBook(dir.File("missing.xls")), -1);
  EXPECT_EQ(xl.ErrorNo(), errDontOpen);
  // A failed open leaves the attempted mode behind, unlike a completed close, which sets -1. The
  // mode alone therefore does not tell whether a book is open.
  EXPECT_EQ(xl.GetOpenMode(), 2);
  xl.CloseBook(false);  // no session: error 1, nothing else
  EXPECT_EQ(xl.ErrorNo(), errDontOpen);

  // A missing template has its own return code and error number, distinct from the plain -1 and
  // errDontOpen of a missing book to read.
  EXPECT_EQ(xl.OpenBook(dir.File("out.xls"), dir.File("missing.xls")), -301);
  EXPECT_EQ(xl.ErrorNo(), errTempCreate);
  EXPECT_EQ(xl.GetOpenMode(), 4);
  EXPECT_TRUE(dir.Entries().empty());
}

TEST(Session, ReadBookAlwaysClosesWithoutError) {
  Qorvex xl;
  ASSERT_EQ(xl.ReadBook(qtest::DataPath("lo97_values.xls")), 0);
  EXPECT_EQ(xl.GetOpenMode(), 2);
  std::int32_t v = 0;
  xl.GetVersionExA(v);
  // A book opened for reading has no creation version to report; starting from 0 shows that the -1
  // was really written.
  EXPECT_EQ(v, -1);
  // Asking to save a book that was opened for reading is not an error.
  xl.CloseBook(true);
  EXPECT_EQ(xl.ErrorNo(), errNoError);
}

TEST(Session, ErrorMessages) {
  Qorvex xl;
  EXPECT_EQ(xl.ErrorMessage(), "");
  xl.CloseBook(true);
  EXPECT_EQ(xl.ErrorMessage(), "ファイルがオープンできませんでした。");
  // No book was ever given identifier 77. The message changes with the error number, so the text
  // of the earlier failure does not linger.
  xl.SelectBook(77);
  EXPECT_EQ(xl.ErrorNo(), errFileHandle);
  EXPECT_EQ(xl.ErrorMessage(), "無効なファイルハンドルです。");
}

// A book stored with the format's default password opens in both modes; one
// of any other password is refused in both, as password-protected.
TEST(Session, EncryptedBooks) {
  ScratchDir dir;
  Qorvex xl;
  ASSERT_EQ(xl.ReadBook(qtest::DataPath("corpus/refuse/poi-50833.xls")), 0) << xl.ErrorMessage();
  EXPECT_EQ(xl.Cell("A1").Str(), "test cell value");
  // The book has to be closed before the loop, since a second open without an identifier is
  // refused while one is active.
  xl.CloseBook(false);
  // Saved unencrypted; a locked structure (poi-50833) stays locked, and the
  // saved book reads.
  for (const char* tpl : {"phpss-pwtest3.xls", "poi-50833.xls"}) {
    // Each output keeps its template's file name, and the directory listing at the end of the test
    // relies on that.
    ASSERT_EQ(xl.OpenBook(dir.File(tpl), qtest::DataPath(std::string("corpus/refuse/") + tpl)), 0)
        << tpl << ": " << xl.ErrorMessage();
    xl.Cell("B2").Str("saved");
    xl.CloseBook(true);
    EXPECT_EQ(xl.ErrorNo(), errNoError) << tpl;
    ASSERT_EQ(xl.ReadBook(dir.File(tpl)), 0) << tpl << ": " << xl.ErrorMessage();
    EXPECT_EQ(xl.Cell("B2").Str(), "saved") << tpl;
    xl.CloseBook(false);
  }

  const std::string other = qtest::DataPath("corpus/refuse/pe-pers-encrypted-RC4-pass-11.xls");
  EXPECT_EQ(xl.ReadBook(other), -306);
  EXPECT_EQ(xl.ErrorNo(), errPassword);
  EXPECT_EQ(xl.ErrorMessage(), "パスワードで保護されたファイルです。");
  EXPECT_EQ(xl.OpenBook(dir.File("out.xls"), other), -306);
  EXPECT_EQ(xl.ErrorNo(), errPassword);
  std::vector<std::string> left = dir.Entries();
  // Sorted because the order of the entries is not relied on. The two names are the outputs of the
  // loop; the refused OpenBook must not have left an out.xls.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"phpss-pwtest3.xls", "poi-50833.xls"}));
}

TEST(Session, StaleBookIdentifiersAreRefused) {
  ScratchDir dir;
  Qorvex xl;
  std::uint32_t id = 0;
  ASSERT_EQ(xl.ReadBookEx(qtest::DataPath("lo97_values.xls"), id), 0);
  xl.CloseBookEx(false, id);
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  // The closed book was current: there is no current book now.
  std::int32_t v = 5;
  xl.GetVersion(v);
  EXPECT_EQ(xl.ErrorNo(), errDontOpen);
  EXPECT_EQ(v, 5);
  // Closing makes the identifier invalid for good: selecting it and closing it again both fail
  // with errFileHandle.
  xl.SelectBook(id);
  EXPECT_EQ(xl.ErrorNo(), errFileHandle);
  xl.CloseBookEx(true, id);
  EXPECT_EQ(xl.ErrorNo(), errFileHandle);
  // After the stale identifier, selecting 0 leads back to the book without an identifier; none is
  // open, so the mode is -1.
  xl.SelectBook(0);
  EXPECT_EQ(xl.GetOpenMode(), -1);
}

TEST(Session, EmbeddedTemplates) {
  ScratchDir dir;
  ScratchDir tmp;
  // Set before the first snapshot, so that this one and the later ones look at the same temporary
  // directory, kept apart from the output directory.
  qtest::TmpDirEnv env(tmp.path().c_str());
  const auto before = ComponentTempFiles();
  Qorvex xl;
  EXPECT_EQ(xl.OpenBookEmbed(dir.File("o.xls"), nullptr), -1);
  EXPECT_EQ(xl.ErrorNo(), errEmbedFile);
  EXPECT_EQ(xl.OpenBookEmbed(dir.File("o.xls"), {}), -1);  // {} is the missing array
  EXPECT_EQ(xl.ErrorNo(), errEmbedFile);

  // An empty array is an empty template, which is no compound file.
  std::vector<std::uint8_t> none;
  // The explicit span marks the array as present but empty. It therefore gets as far as being
  // opened as a template and fails with -302, not with the errEmbedFile of a missing array.
  EXPECT_EQ(xl.OpenBookEmbed(dir.File("o.xls"), std::span<const std::uint8_t>(none)), -302);
  EXPECT_EQ(xl.ErrorNo(), errTempOpen);
  EXPECT_EQ(xl.GetOpenMode(), 4);
  // Mode 4 is only the attempted mode; there is no session to close, hence errDontOpen.
  xl.CloseBook(true);
  EXPECT_EQ(xl.ErrorNo(), errDontOpen);

  // A real template given as bytes and as a stream.
  auto bytes = qtest::ReadBytes(qtest::DataPath("lo97_template.xls"));
  ASSERT_EQ(xl.OpenBookEmbed(dir.File("a.xls"), std::span<const std::uint8_t>(bytes)), 0)
      << xl.ErrorMessage();
  EXPECT_EQ(ComponentTempFiles().size(), before.size() + 1);  // the XLE copy lives with the book
  xl.CloseBook(true);
  EXPECT_TRUE(qtest::Exists(dir.File("a.xls")));
  // Building the string from iterators keeps the zero bytes of the template; a string made from a
  // char pointer would end at the first one.
  std::istringstream in(std::string(bytes.begin(), bytes.end()));
  std::uint32_t id = 0;
  ASSERT_EQ(xl.OpenBookEmbedEx(dir.File("b.xls"), in, id), 0);
  EXPECT_NE(id, 0u);
  xl.CloseBookEx(false, id);
  EXPECT_FALSE(qtest::Exists(dir.File("b.xls")));
  // Equal sets mean that the temporary copies of both sessions are gone, the saved one and the
  // cancelled one.
  EXPECT_EQ(ComponentTempFiles(), before);
}

// Streams of a file other than the workbook stream.
std::map<std::string, std::pair<std::int64_t, std::string>> OtherStreams(const qtest::OleListing& l) {
  // Works on a copy. Erasing a name that is absent does nothing, so one function serves both the
  // "Book" and the "Workbook" format.
  auto s = l.streams;
  s.erase("Workbook");
  s.erase("Book");
  return s;
}

TEST(Session, TemplateCopyKeepsEveryOtherStreamAndStorage) {
  ScratchDir dir;
  const std::string tpl = qtest::DataPath("poi_drawings.xls");
  const std::string out = dir.File("out.xls");
  Qorvex xl;
  ASSERT_EQ(xl.OpenBook(out, tpl), 0) << xl.ErrorMessage();
  EXPECT_EQ(xl.GetOpenMode(), 4);
  xl.CloseBook(true);
  ASSERT_EQ(xl.ErrorNo(), errNoError);
  qtest::OleListing a = qtest::ListOle(tpl), b = qtest::ListOle(out);
  ASSERT_TRUE(b.ok) << b.output;
  EXPECT_EQ(OtherStreams(a), OtherStreams(b));
  EXPECT_EQ(a.storages, b.storages);
  EXPECT_EQ(a.clsid, b.clsid);
  // OtherStreams leaves the workbook stream out of the comparison, so its presence in the output
  // is checked on its own.
  EXPECT_EQ(b.streams.count("Workbook"), 1u);
}

TEST(Session, TemplateAndOutputNamingOneFileAreRefused) {
  ScratchDir dir;
  const std::string f = dir.File("same.xls");
  // The template is copied into the scratch directory because it is also named as the output here;
  // the shared fixture is never at risk.
  std::filesystem::copy_file(qtest::DataPath("lo97_template.xls"), f);
  const auto original = qtest::ReadBytes(f);
  Qorvex xl;
  EXPECT_EQ(xl.OpenBook(f, f), -301);
  EXPECT_EQ(qtest::ReadBytes(f), original);
}

TEST(Session, ReadOnlyTemplateGivesWritableOutput) {
  ScratchDir dir;
  const std::string tpl = dir.File("ro.xls");
  std::filesystem::copy_file(qtest::DataPath("lo97_template.xls"), tpl);
  // Leaves the owner with read permission only, which a plain file copy could carry over to the
  // output.
  std::filesystem::permissions(tpl, std::filesystem::perms::owner_read);
  Qorvex xl;
  ASSERT_EQ(xl.OpenBook(dir.File("out.xls"), tpl), 0);
  xl.CloseBook(true);
  auto perms = std::filesystem::status(dir.File("out.xls")).permissions();
  EXPECT_NE(perms & std::filesystem::perms::owner_write, std::filesystem::perms::none);
}

TEST(Session, EditingInPlaceReplacesTheFileOnlyWhenSaving) {
  ScratchDir dir;
  const std::string f = dir.File("edit.xls");
  std::filesystem::copy_file(qtest::DataPath("poi_drawings.xls"), f);
  // 0640 differs from the 0644 a new file gets under the common umask 022, so a save that lost the
  // permissions would show.
  std::filesystem::permissions(f, std::filesystem::perms(0640));
  const auto original = qtest::ReadBytes(f);
  ScratchDir tmp;
  qtest::TmpDirEnv env(tmp.path().c_str());
  const auto before = ComponentTempFiles();
  Qorvex xl;

  // An empty template name means editing the named file in place, reported as mode 3.
  ASSERT_EQ(xl.OpenBook(f, ""), 0) << xl.ErrorMessage();
  EXPECT_EQ(xl.GetOpenMode(), 3);
  EXPECT_EQ(ComponentTempFiles().size(), before.size() + 1);  // the work copy
  xl.CloseBook(false);
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  EXPECT_EQ(qtest::ReadBytes(f), original);
  EXPECT_EQ(ComponentTempFiles(), before);

  ASSERT_EQ(xl.OpenBook(f, ""), 0);
  xl.CloseBook(true);
  EXPECT_EQ(xl.ErrorNo(), errNoError);
  EXPECT_EQ(ComponentTempFiles(), before);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"edit.xls"});
  EXPECT_EQ(std::filesystem::status(f).permissions() & std::filesystem::perms::all,
            std::filesystem::perms(0640));
  // ListOle needs a path, so the bytes kept in memory are written out again. This comes after the
  // check of the directory entries, which it would otherwise upset.
  qtest::WriteBytes(dir.File("orig.xls"), original);
  EXPECT_EQ(OtherStreams(qtest::ListOle(dir.File("orig.xls"))), OtherStreams(qtest::ListOle(f)));
}

TEST(Session, CellChangesToABookOpenedForReadingAreRefused) {
  Qorvex xl;
  ASSERT_EQ(xl.ReadBook(qtest::DataPath("lo97_values.xls")), 0);
  xl.Cell("A1");
  const std::string before = xl.Str();
  struct Change {
    const char* what;
    void (*apply)(Qorvex&);
  } changes[] = {
      {"Str", [](Qorvex& b) { b.Cell("A1").Str("changed"); }},
      {"Long", [](Qorvex& b) { b.Cell("A1").Long(7); }},
      {"Double", [](Qorvex& b) { b.Cell("A1").Double(7.5); }},
      {"Func", [](Qorvex& b) { b.Cell("A1").Func("=1+1"); }},
      {"BackColor", [](Qorvex& b) { b.Cell("A1").BackColor(xcRed); }},
      {"BackColor of a range", [](Qorvex& b) { b.Cell("A1:B2").BackColor(xcRed); }},
  };
  for (const Change& c : changes) {
    c.apply(xl);
    // Read straight after the change, before the next calls can set the error number anew.
    EXPECT_EQ(xl.ErrorNo(), errAction) << c.what;
    // Selects the single cell again, because the last change leaves the range A1:B2 selected.
    xl.Cell("A1");
    EXPECT_EQ(xl.Str(), before) << c.what;
  }
  xl.CloseBook(false);
}

}  // namespace
