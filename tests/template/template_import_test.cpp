// The template intake on small books built record by record: what each
// record becomes in the model, and what the saved book then holds.
#include <gtest/gtest.h>
#include <qorvex/qorvex.h>

#include <string>
#include <vector>

#include "engine/fcb.h"
#include "engine/session.h"
#include "read/cell_read_support.h"
#include "support/test_support.h"

namespace {

using qtest::Bytes;
using qtest::Put16;
using qtest::Put32;
using qtest::Rec;
using qtest::ScratchDir;
using qtest::StreamRec;

// Builds a 20-byte BIFF8 XF body. The style flag changes just the third word: 0xFFF5 marks a style
// XF, which has no parent, and 0x0001 a locked cell XF whose parent is XF 0. Font and format are
// indexes, so the records they point to must suit the book under test.
Bytes Xf8(std::uint16_t font, std::uint16_t format, bool style) {
  Bytes b;
  Put16(b, font);
  Put16(b, format);
  Put16(b, style ? 0xFFF5 : 0x0001);
  Put16(b, 0x0020);
  Put16(b, 0);
  for (int i = 0; i < 8; ++i) b.push_back(0);
  Put16(b, 0x20C0);
  return b;
}

// The height is in twentieths of a point, so 200 is 10 points and 180 is 9. The name is stored one
// byte per character behind a one-byte count and a zero option byte, so it has to be Latin text
// shorter than 256 characters.
Bytes Font8(std::uint16_t height, const std::string& name) {
  Bytes b;
  Put16(b, height);
  Put16(b, 0);
  Put16(b, 0x7FFF);
  Put16(b, 400);
  Put16(b, 0);
  b.insert(b.end(), {0, 0, 0, 0});
  b.push_back(static_cast<std::uint8_t>(name.size()));
  b.push_back(0);
  b.insert(b.end(), name.begin(), name.end());
  return b;
}

// Unlike the font name, the format text has a 16-bit character count; the zero option byte after
// it again means one byte per character.
Bytes Format8(std::uint16_t index, const std::string& text) {
  Bytes b;
  Put16(b, index);
  Put16(b, static_cast<std::uint16_t>(text.size()));
  b.push_back(0);
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

// Fonts, xfCount XF records (the first 16 style XFs) and extra records.
std::vector<Rec> Globals(int xfCount, std::vector<Rec> extra = {}) {
  // Order matters here: a cell refers to an XF by its position among the XF records, and the extra
  // records follow in the order given, so a CONTINUE among them belongs to the record listed just
  // before it.
  std::vector<Rec> g;
  for (int i = 0; i < 5; ++i) g.push_back({0x0031, Font8(200, "Arial")});
  // Indexes 0 to 14 are style XFs and 15 is the first cell XF, which is why the test cells use 15.
  // Index 21 alone gets number format 10, so that a test can recognise it; it exists only when
  // xfCount is at least 22.
  for (int i = 0; i < xfCount; ++i) g.push_back({0x00E0, Xf8(0, i == 21 ? 10 : 0, i < 15)});
  g.insert(g.end(), extra.begin(), extra.end());
  return g;
}

// A FORMULA body with the given result bytes, options and tokens.
Bytes Formula(unsigned row, unsigned col, unsigned xf, const Bytes& result, std::uint16_t options,
              const Bytes& tokens) {
  // The tests below read the saved body by these offsets: row, column and XF fill bytes 0 to 5,
  // the result 6 to 13, the options 14 and 15, four zero bytes 16 to 19, the token length 20 and
  // 21, and the tokens start at 22.
  Bytes b = qtest::CellBody(row, col, xf);
  b.insert(b.end(), result.begin(), result.end());
  Put16(b, options);
  Put32(b, 0);
  Put16(b, static_cast<std::uint16_t>(tokens.size()));
  b.insert(b.end(), tokens.begin(), tokens.end());
  return b;
}
// 0xFFFF in the last two bytes says that the result is no number, and the first byte 0 that it is
// text. The text itself comes in a STRING record after the formula.
const Bytes kStringResult{0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
Bytes NumberResult(double v) {
  Bytes b;
  qtest::PutDouble(b, v);
  return b;
}
// The five-byte token of a cell that takes part in an array or shared formula. Row and column name
// the cell the formula is anchored at, not the cell that holds the token.
Bytes PtgExp(unsigned row, unsigned col) {
  Bytes t{0x01};
  Put16(t, static_cast<std::uint16_t>(row));
  Put16(t, static_cast<std::uint16_t>(col));
  return t;
}

// The character count sits in bytes 10 and 11, and byte 12 gives the size of the formatting runs,
// 16, which must match kRuns. Two CONTINUE records have to follow when chars is not 0: first the
// text, then the runs.
Bytes TxoBody(std::uint16_t chars) {
  Bytes b(18, 0);
  b[0] = 0x12;
  b[1] = 0x02;
  b[10] = static_cast<std::uint8_t>(chars);
  b[11] = static_cast<std::uint8_t>(chars >> 8);
  b[12] = 16;
  return b;
}
// The text part of a TXO: one zero option byte, then one byte per character. The option byte is
// not part of the count passed to TxoBody.
Bytes TextBody(const std::string& text) {
  Bytes b{0};
  b.insert(b.end(), text.begin(), text.end());
  return b;
}
const Bytes kRuns(16, 0);

// Opens in as a template into out (engine level); the handle, or 0.
std::uint32_t OpenTemplate(const std::string& in, const std::string& out, std::int32_t* rc = nullptr) {
  // A failed open yields 0, which the tests take as no handle; rc is for those that also check the
  // error code. The caller has to end each open book with XP_OpenClose, passing 1 where the saved
  // book is read afterwards and 0 where only the model matters.
  std::uint32_t id = 0;
  const std::int32_t r = QorvexR::XP_OpenW(in, out, &id);
  if (rc) *rc = r;
  return r == 0 ? id : 0;
}

// The records of sheet n (0-based) of a saved book, BOF to EOF.
std::vector<StreamRec> SheetRecords(const std::string& path, std::size_t n) {
  // Substream 0 holds the workbook globals, so sheet n is part n + 1. A sheet that is not there
  // gives an empty list, in which FindCell then finds nothing.
  const auto parts = qtest::SplitSubstreams(qtest::ReadWorkbookRecords(path));
  return n + 1 < parts.size() ? parts[n + 1] : std::vector<StreamRec>{};
}
// Gives the first single-cell record at the position, or null. The pointer leads into recs, so the
// caller must keep that vector alive and unchanged. Records that cover several cells, such as
// MULBLANK, are not searched.
const StreamRec* FindCell(const std::vector<StreamRec>& recs, int row, int col) {
  for (const StreamRec& r : recs) {
    // In order: BLANK, NUMBER, LABELSST, FORMULA, LABEL, BOOLERR and RK. All begin with a 16-bit
    // row and a 16-bit column, which lets one comparison serve them.
    const bool cell = r.id == 0x0201 || r.id == 0x0203 || r.id == 0x00FD || r.id == 0x0006 || r.id == 0x0204 ||
                      r.id == 0x0205 || r.id == 0x027E;
    if (cell && r.body.size() >= 4 && (r.body[0] | (r.body[1] << 8)) == row && (r.body[2] | (r.body[3] << 8)) == col)
      return &r;
  }
  return nullptr;
}
// The ids of the records that follow rec in recs (up to n of them).
std::vector<std::uint16_t> IdsAfter(const std::vector<StreamRec>& recs, const StreamRec* rec, std::size_t n) {
  // The index comes from pointer subtraction, so rec must be a non-null pointer into this very
  // vector, as FindCell returns it. Near the end of the sheet the list is shorter than n.
  std::vector<std::uint16_t> ids;
  for (std::size_t i = static_cast<std::size_t>(rec - recs.data()) + 1; i < recs.size() && ids.size() < n; ++i)
    ids.push_back(recs[i].id);
  return ids;
}

// Feeds the same kind of keyword through three record types, LABELSST, LABEL and FORMULA with
// STRING, next to texts that must not count as variables. The model is checked while the book is
// open, the records after it is saved.
TEST(TemplateIntake, KeywordCellsBecomeBlanksWithTheirFormatAndEnterTheVariableTable) {
  ScratchDir dir;
  const std::string in = dir.File("in.xls"), out = dir.File("out.xls");
  // 23 XFs are needed because the formula in A4 uses XF 22, the last one. The four shared strings
  // are reached by index: 0 and 3 begin with two asterisks, 1 has them at the end and 2 has just
  // one.
  qtest::WriteBook(in, Globals(23, {{0x00FC, qtest::SstBody({"**Total", "Total**", "*Single", "**"})}}),
                   {[](std::int32_t) {
                     return std::vector<Rec>{
                         {0x00FD, qtest::LabelSstBody(0, 0, 0)},
                         {0x00FD, qtest::LabelSstBody(0, 1, 1)},
                         {0x00FD, qtest::LabelSstBody(0, 2, 2)},
                         {0x00FD, qtest::LabelSstBody(1, 0, 3)},
                         {0x0204, qtest::LabelBody(2, 0, "**Label")},
                         {0x0006, Formula(3, 0, 22, kStringResult, 0, {0x17, 1, 0, 0, 'x'})},
                         {0x0207, qtest::StringBody("**Calc")},
                         {0x0006, Formula(4, 0, 15, kStringResult, 0, {0x17, 1, 0, 0, 'y'})},
                         {0x0207, qtest::StringBody("plain")},
                     };
                   }});
  const std::uint32_t id = OpenTemplate(in, out);
  ASSERT_NE(id, 0u);
  QorvexR::CSCB* scb = QorvexR::FcbFromId(id)->scbCtrl.GetSCB(0);
  std::vector<std::string> vars;
  for (std::uint32_t i = 0; i < scb->varName.count(); ++i) {
    const auto* v = scb->varName.at(i);
    vars.push_back(QorvexR::platform::Utf16ToUtf8(v->name) + "@" + std::to_string(v->row) + "," +
                   std::to_string(v->col));
  }
  // Sorted by name without regard to case, then row, then column.
  EXPECT_EQ(vars, (std::vector<std::string>{"**@1,0", "**Calc@3,0", "**Label@2,0", "**Total@0,0"}));
  ASSERT_EQ(QorvexR::XP_OpenClose(id, 1), 0);

  const auto recs = SheetRecords(out, 0);
  const StreamRec* a1 = FindCell(recs, 0, 0);
  ASSERT_NE(a1, nullptr);
  EXPECT_EQ(a1->id, 0x0201);
  // The whole body is row, column and XF 15: the string index is gone while the format stays for
  // the value that is filled in later.
  EXPECT_EQ(a1->body, qtest::CellBody(0, 0, 15));
  EXPECT_EQ(FindCell(recs, 0, 1)->id, 0x00FD);  // the keyword behind the text: no variable
  EXPECT_EQ(FindCell(recs, 0, 2)->id, 0x00FD);  // one asterisk: no variable
  EXPECT_EQ(FindCell(recs, 2, 0)->id, 0x0201);
  // A formula whose cached text is a variable keeps its tokens, caches the
  // number 0 and loses its STRING.
  const StreamRec* a4 = FindCell(recs, 3, 0);
  ASSERT_NE(a4, nullptr);
  ASSERT_EQ(a4->id, 0x0006);
  // Eight zero bytes are the double 0. The text marker 0xFFFF has to go together with the STRING
  // record, since it promises a text that would no longer follow.
  EXPECT_EQ(Bytes(a4->body.begin() + 6, a4->body.begin() + 14), Bytes(8, 0));
  EXPECT_EQ(Bytes(a4->body.begin() + 22, a4->body.end()), (Bytes{0x17, 1, 0, 0, 'x'}));
  // The record right after A4 is the formula of A5, which shows that no STRING stands between
  // them. A5 itself caches ordinary text and keeps its STRING.
  EXPECT_EQ(IdsAfter(recs, a4, 1), std::vector<std::uint16_t>{0x0006});
  const StreamRec* a5 = FindCell(recs, 4, 0);
  EXPECT_EQ(IdsAfter(recs, a5, 1), std::vector<std::uint16_t>{0x0207});

  const auto lines = qtest::XlrdDump(out);
  ASSERT_FALSE(lines.empty());
  // The dump's first line starts with "refused" when xlrd rejects the book; rfind with position 0
  // tests just that prefix.
  EXPECT_NE(lines[0].rfind("refused", 0), 0u) << lines[0];
}

TEST(TemplateIntake, FormatIndexesAndUserXfs) {
  // The next format index is one above the template's highest, but not below 176: 200 gives 201
  // and 176 gives 177, while 170 would give 171 and becomes 176. The first 21 XFs are not user
  // XFs, so 25 records leave 4.
  struct Case {
    int xfCount;
    std::uint16_t format;
    std::int32_t nextFormat;
    std::int32_t userXfs;
  } cases[] = {{21, 200, 201, 0}, {22, 170, 176, 1}, {25, 176, 177, 4}};
  for (const Case& c : cases) {
    ScratchDir dir;
    const std::string in = dir.File("in.xls");
    qtest::WriteBook(in, Globals(c.xfCount, {{0x041E, Format8(c.format, "0.0")}}),
                     {[](std::int32_t) { return std::vector<Rec>{}; }});
    const std::uint32_t id = OpenTemplate(in, dir.File("out.xls"));
    ASSERT_NE(id, 0u) << c.xfCount;
    QorvexR::CFCB* fcb = QorvexR::FcbFromId(id);
    EXPECT_EQ(fcb->nNextFmt, c.nextFormat) << c.format;
    EXPECT_EQ(fcb->UserXfList.count(), c.userXfs) << c.xfCount;
    EXPECT_EQ(fcb->XfList.count(), c.xfCount);
    // With 21 XFs the user list is empty and has no head entry to read.
    if (c.userXfs > 0) {
      // The 22nd XF record (format 10 in Globals) is the first entry.
      QorvexR::CELLATTR_t first;
      std::memcpy(&first, fcb->UserXfList.headp()->body(), sizeof first);
      EXPECT_EQ(first.FmtNo, 10);
    }
    EXPECT_EQ(QorvexR::XP_OpenClose(id, 0), 0);
  }
}

// An EXTERNSHEET may run on in a CONTINUE, but a CONTINUE belongs to the record directly before
// it. The same twelve bytes therefore add two entries in the first case and none in the second.
TEST(TemplateIntake, ExternSheetEntriesAndWhatTheirContinueRecordsJoin) {
  Bytes ext;
  // The count field says 2 and is not raised for the CONTINUE, so the total of 4 can come only
  // from counting the entries in the joined bytes, six for each.
  Put16(ext, 2);
  for (int i = 0; i < 2; ++i) {
    Put16(ext, 0);
    Put16(ext, static_cast<std::uint16_t>(i));
    Put16(ext, static_cast<std::uint16_t>(i));
  }
  const Bytes more{0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0, 0};
  Bytes supbook;
  // A SUPBOOK of the own book: two sheets, then the marker 0x0401 in place of a file name. The two
  // sheet builders given to WriteBook match that count.
  Put16(supbook, 2);
  Put16(supbook, 0x0401);
  Bytes name{0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'N'};
  struct Case {
    const char* what;
    std::vector<Rec> globals;
    std::int32_t xti;
  } cases[] = {
      {"EXTERNSHEET with its CONTINUE", {{0x01AE, supbook}, {0x0017, ext}, {0x003C, more}}, 4},
      {"CONTINUE after a NAME", {{0x01AE, supbook}, {0x0017, ext}, {0x0018, name}, {0x003C, more}}, 2},
  };
  for (const Case& c : cases) {
    ScratchDir dir;
    const std::string in = dir.File("in.xls");
    qtest::WriteBook(in, Globals(21, c.globals), {[](std::int32_t) { return std::vector<Rec>{}; },
                                                  [](std::int32_t) { return std::vector<Rec>{}; }});
    const std::uint32_t id = OpenTemplate(in, dir.File("out.xls"));
    ASSERT_NE(id, 0u) << c.what;
    EXPECT_EQ(QorvexR::FcbFromId(id)->XtiList.count(), c.xti) << c.what;
    EXPECT_EQ(QorvexR::XP_OpenClose(id, 0), 0);
  }
}

TEST(TemplateIntake, ActiveSheetOutsideTheBookBecomesTheFirst) {
  ScratchDir dir;
  const std::string in = dir.File("in.xls");
  Bytes window1;
  // The sixth value is the active sheet, 5. The book has the sheets 0 and 1 only, so the index
  // cannot be kept.
  for (std::uint16_t v : {0, 0, 1000, 1000, 0x38, 5, 0, 1, 600}) Put16(window1, v);
  qtest::WriteBook(in, Globals(21, {{0x003D, window1}}), {[](std::int32_t) { return std::vector<Rec>{}; },
                                                          [](std::int32_t) { return std::vector<Rec>{}; }});
  const std::uint32_t id = OpenTemplate(in, dir.File("out.xls"));
  ASSERT_NE(id, 0u);
  EXPECT_EQ(QorvexR::FcbFromId(id)->nActiveSheet, 0);
  EXPECT_EQ(QorvexR::XP_OpenClose(id, 0), 0);
}

// The first box holds a keyword between blanks and a line break, the second plain text, so one
// book shows both the emptied and the untouched form.
TEST(TemplateIntake, TextBoxVariablesAreTrimmedAndWrittenWithoutText) {
  ScratchDir dir;
  const std::string in = dir.File("in.xls"), out = dir.File("out.xls");
  const Bytes drawing{0x0F, 0, 0x04, 0xF0, 0, 0, 0, 0};
  qtest::WriteBook(in, Globals(21), {[&](std::int32_t) {
                     return std::vector<Rec>{
                         {0x00EC, drawing},
                         {0x01B6, TxoBody(11)},
                         {0x003C, TextBody("  **Remark\n")},
                         {0x003C, kRuns},
                         {0x00EC, drawing},
                         {0x01B6, TxoBody(5)},
                         {0x003C, TextBody("plain")},
                         {0x003C, kRuns},
                     };
                   }});
  const std::uint32_t id = OpenTemplate(in, out);
  ASSERT_NE(id, 0u);
  QorvexR::CSCB* scb = QorvexR::FcbFromId(id)->scbCtrl.GetSCB(0);
  // The bits are numbered by the order of the text boxes in the sheet, starting at 0.
  EXPECT_EQ(scb->txoVarBits.GetBit(0), 1);
  EXPECT_EQ(scb->txoVarBits.GetBit(1), 0);
  EXPECT_EQ(scb->varName.count(), 0u);  // text boxes are not cells
  ASSERT_EQ(QorvexR::XP_OpenClose(id, 1), 0);

  std::vector<std::uint16_t> ids;
  std::vector<Bytes> txo;
  for (const StreamRec& r : SheetRecords(out, 0)) {
    if (r.id == 0x00EC || r.id == 0x01B6 || r.id == 0x003C) ids.push_back(r.id);
    if (r.id == 0x01B6) txo.push_back(r.body);
  }
  // The variable's TXO has lost both its CONTINUE records, the plain one still has text and runs.
  // A TXO with a count of 0 must not be followed by them, or a reader would take them for
  // something else.
  EXPECT_EQ(ids, (std::vector<std::uint16_t>{0x00EC, 0x01B6, 0x00EC, 0x01B6, 0x003C, 0x003C}));
  ASSERT_EQ(txo.size(), 2u);
  Bytes empty = TxoBody(0);
  // TxoBody sets a run size of 16 even for no characters; without a run record that size has to be
  // 0 as well.
  empty[12] = 0;
  EXPECT_EQ(txo[0], empty);
  EXPECT_EQ(txo[1], TxoBody(5));
}

TEST(TemplateIntake, ArrayFormulasKeepEveryCellAndTheirRecords) {
  ScratchDir dir;
  const std::string in = dir.File("in.xls"), out = dir.File("out.xls");
  // The array covers rows 0 to 1 of column 0. Its token length is 3, for the single token 0x1E,
  // the integer 1.
  const Bytes array{0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 0x1E, 1, 0};
  qtest::WriteBook(in, Globals(21), {[&](std::int32_t) {
                     return std::vector<Rec>{
                         {0x0006, Formula(0, 0, 15, kStringResult, 0, PtgExp(0, 0))},
                         {0x0221, array},
                         {0x0207, qtest::StringBody("ab")},
                         {0x0006, Formula(1, 0, 15, kStringResult, 0, PtgExp(0, 0))},
                         {0x0207, qtest::StringBody("cd")},
                         {0x0203, qtest::NumberBody(2, 0, 1.5)},
                     };
                   }});
  const std::uint32_t id = OpenTemplate(in, out);
  ASSERT_NE(id, 0u);
  ASSERT_EQ(QorvexR::XP_OpenClose(id, 1), 0);
  const auto recs = SheetRecords(out, 0);
  const StreamRec* a1 = FindCell(recs, 0, 0);
  const StreamRec* a2 = FindCell(recs, 1, 0);
  ASSERT_NE(a1, nullptr);
  ASSERT_NE(a2, nullptr);
  // ARRAY has to stay between the anchor's FORMULA and its STRING. The second cell has only its
  // STRING, as the array is stored once.
  EXPECT_EQ(IdsAfter(recs, a1, 2), (std::vector<std::uint16_t>{0x0221, 0x0207}));
  EXPECT_EQ(IdsAfter(recs, a2, 1), std::vector<std::uint16_t>{0x0207});
  // Unlike a shared formula, an array formula is not expanded: the cell still points to its
  // anchor.
  EXPECT_EQ(Bytes(a1->body.begin() + 22, a1->body.end()), PtgExp(0, 0));
}

TEST(TemplateIntake, SharedFormulasAreExpandedOrKeepTheirAnswer) {
  ScratchDir dir;
  const std::string in = dir.File("in.xls"), out = dir.File("out.xls");
  // SHRFMLA over B2:D2 with ptgRefN to A$1 for its first cell: column
  // offset -1 (relative), row 0 (absolute).
  Bytes shr{1, 0, 1, 0, 1, 3, 0, 0};
  // The token length, 5: one id byte, the row word and the column word.
  Put16(shr, 5);
  shr.insert(shr.end(), {0x2C, 0x00, 0x00, 0xFF, 0x40});
  qtest::WriteBook(in, Globals(21), {[&](std::int32_t) {
                     std::vector<Rec> r;
                     for (unsigned col = 1; col <= 3; ++col) {
                       // All three cells point to B2, the anchor, and option bit 0x0008 marks them
                       // as shared. The SHRFMLA comes right after the first of them, so the later
                       // cells refer back to a formula already read.
                       r.push_back({0x0006, Formula(1, col, 15, NumberResult(col), 0x0008, PtgExp(1, 1))});
                       if (col == 1) r.push_back({0x04BC, shr});
                     }
                     // A shared formula whose SHRFMLA is missing keeps its cached number.
                     r.push_back({0x0006, Formula(5, 0, 15, NumberResult(7.25), 0x0008, PtgExp(5, 0))});
                     return r;
                   }});
  const std::uint32_t id = OpenTemplate(in, out);
  ASSERT_NE(id, 0u);
  ASSERT_EQ(QorvexR::XP_OpenClose(id, 1), 0);
  const auto recs = SheetRecords(out, 0);
  for (unsigned col = 1; col <= 3; ++col) {
    const StreamRec* c = FindCell(recs, 1, col);
    ASSERT_NE(c, nullptr) << col;
    ASSERT_EQ(c->id, 0x0006);
    // The low byte of the options: bit 0x08 has to be cleared, or a reader would look for a
    // SHRFMLA although the cell now has its own tokens.
    EXPECT_EQ(c->body[14], 0x03);  // not shared any more
    // ptgRef to row 0, column col - 1, column relative, row absolute.
    EXPECT_EQ(Bytes(c->body.begin() + 20, c->body.end()),
              (Bytes{5, 0, 0x24, 0, 0, static_cast<std::uint8_t>(col - 1), 0x40}))
        << col;
  }
  // Without the shared tokens there is no formula to write for A6, so the cell turns into a NUMBER
  // record that holds the cached 7.25.
  const StreamRec* a6 = FindCell(recs, 5, 0);
  ASSERT_NE(a6, nullptr);
  EXPECT_EQ(a6->id, 0x0203);
  EXPECT_EQ(a6->body, qtest::NumberBody(5, 0, 7.25));
  // With each cell expanded or turned into a number, no SHRFMLA may be left, since no cell would
  // refer to it.
  for (const StreamRec& r : recs) EXPECT_NE(r.id, 0x04BC);
}

TEST(TemplateIntake, ATemplateCutShortIsRefusedAndWritesNothing) {
  ScratchDir dir;
  const std::string in = dir.File("in.xls"), out = dir.File("out.xls");
  // The only sheet ends without its EOF record, so the damage shows up only after its cell has
  // been read.
  qtest::WriteBook(in, Globals(21),
                   {[](std::int32_t) { return std::vector<Rec>{{0x0203, qtest::NumberBody(0, 0, 1.0)}}; }},
                   true, /*omitEof=*/true);
  // The output exists beforehand with known bytes, so that both overwriting and deleting it would
  // be noticed.
  const Bytes existing{'k', 'e', 'e', 'p'};
  qtest::WriteBytes(out, existing);
  std::int32_t rc = 0;
  EXPECT_EQ(OpenTemplate(in, out, &rc), 0u);
  EXPECT_EQ(rc, -302);
  EXPECT_EQ(qtest::ReadBytes(out), existing);
  // The two entries are the template and the existing output.
  EXPECT_EQ(dir.Entries().size(), 2u);  // no work file left

  // In place: the file stays as it was.
  const Bytes before = qtest::ReadBytes(in);
  EXPECT_EQ(OpenTemplate(in, "", &rc), 0u);
  EXPECT_EQ(rc, -302);
  EXPECT_EQ(qtest::ReadBytes(in), before);
}

TEST(TemplateIntake, TemplateFontIsTheDefaultOfLaterFontChanges) {
  ScratchDir dir;
  const std::string in = dir.File("in.xls");
  std::vector<Rec> g;
  // This font comes before the five of Globals and so becomes font 0. The others are 10 points
  // high, so a default taken from one of them would show as 10.0 instead of 180 / 20 = 9.0; the
  // name is the same in all and could not tell them apart.
  g.push_back({0x0031, Font8(180, "Arial")});
  for (Rec& r : Globals(21)) g.push_back(std::move(r));
  qtest::WriteBook(in, g, {[](std::int32_t) { return std::vector<Rec>{}; }});
  const std::uint32_t id = OpenTemplate(in, dir.File("out.xls"));
  ASSERT_NE(id, 0u);
  QorvexR::CFCB* fcb = QorvexR::FcbFromId(id);
  EXPECT_EQ(fcb->dDefPoint, 9.0);
  EXPECT_EQ(fcb->pszDefFont, "Arial");
  EXPECT_EQ(QorvexR::XP_OpenClose(id, 0), 0);
}

}  // namespace

namespace {

// The template's only SUPBOOK is another workbook. A new reference to Sheet2 must add a SUPBOOK
// for the own book behind it; using index 0 would make the formula point into "a.xls".
TEST(TemplateIntake, NewSheetReferencesGoThroughTheOwnBookEvenWhenAnotherBookComesFirst) {
  ScratchDir dir;
  const std::string in = dir.File("in.xls"), out = dir.File("out.xls");
  Bytes external;  // another book "a.xls" with one sheet "X"
  Put16(external, 1);
  Put16(external, 5);
  external.push_back(0);
  for (char c : std::string("a.xls")) external.push_back(static_cast<std::uint8_t>(c));
  Put16(external, 1);
  external.push_back(0);
  external.push_back('X');
  Bytes ext;
  Put16(ext, 1);
  Put16(ext, 0);
  Put16(ext, 0);
  Put16(ext, 0);
  qtest::WriteBook(in, Globals(21, {{0x01AE, external}, {0x0017, ext}}),
                   {[](std::int32_t) { return std::vector<Rec>{}; }, [](std::int32_t) { return std::vector<Rec>{}; }});
  QorvexR::Qorvex xl;
  // OpenBook takes the output first and the template second, the reverse of XP_OpenW in
  // OpenTemplate.
  ASSERT_EQ(xl.OpenBook(out, in), 0) << xl.ErrorMessage();
  // The sheet is announced before the formula that names it is parsed.
  xl.RefSheet("Sheet2");
  xl.Cell("A1").Func("=Sheet2!B3");
  EXPECT_EQ(xl.ErrorNo(), QorvexR::errNoError);
  xl.CloseBook(true);
  ASSERT_EQ(xl.ErrorNo(), QorvexR::errNoError);

  std::vector<Bytes> supbooks;
  Bytes externSheet;
  const auto parts = qtest::SplitSubstreams(qtest::ReadWorkbookRecords(out));
  ASSERT_FALSE(parts.empty());
  for (const StreamRec& r : parts[0]) {
    if (r.id == 0x01AE) supbooks.push_back(r.body);
    if (r.id == 0x0017) externSheet = r.body;
  }
  ASSERT_EQ(supbooks.size(), 2u);
  // The old SUPBOOK keeps both its bytes and its place, because the template's own entries refer
  // to it by index.
  EXPECT_EQ(supbooks[0], external);
  EXPECT_EQ(supbooks[1], (Bytes{2, 0, 0x01, 0x04}));
  // The template's entry, then sheet 1 of the own book (SUPBOOK 1).
  EXPECT_EQ(externSheet, (Bytes{2, 0, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 1, 0}));
}

}  // namespace

namespace {

// Records of other programs' books that the first intake lost or misplaced.
TEST(TemplateIntake, SheetRecordsKeepTheirContentAndPlace) {
  ScratchDir dir;
  const std::string in = dir.File("in.xls"), out = dir.File("out.xls");
  const Bytes colinfo11{0, 0, 0, 0, 0xB6, 0x1E, 0x0F, 0, 0, 0, 0};  // a writer's 11-byte COLINFO
  // 8224 bytes is the most a BIFF8 record body can hold, so the rest of the printer settings has
  // to stand in a CONTINUE, and the two must stay side by side.
  Bytes pls(8224, 0x11), plsMore(10, 0x22);
  Bytes margin;
  qtest::PutDouble(margin, 20.0 / 25.4);  // the model's own default, held by the template
  const Bytes labelRanges{0, 0, 0, 0};  // no row or column label ranges
  // The body is 3 + 8217 = 8220 bytes. The count 0x2021 is 8225 and covers the text of both
  // records, so it is larger than what this record alone holds.
  Bytes longText(8220, 0);  // STRING body: count, option byte, characters
  longText[0] = 0x21;
  longText[1] = 0x20;  // 8217 characters here and 8 in the CONTINUE: 8225
  std::fill(longText.begin() + 3, longText.end(), 'a');
  // A text that runs on in a CONTINUE repeats the option byte there. It is not a character and
  // must not end up in the joined text.
  const Bytes textMore{0, 'b', 'b', 'b', 'b', 'b', 'b', 'b', 'b'};  // option byte, characters
  qtest::WriteBook(in, Globals(21), {[&](std::int32_t) {
                     return std::vector<Rec>{
                         {0x004D, pls},
                         {0x003C, plsMore},
                         {0x0027, margin},
                         {0x007D, colinfo11},
                         {0x0006, Formula(0, 0, 15, kStringResult, 0, {0x17, 1, 0, 0, 'x'})},
                         {0x0207, longText},
                         {0x003C, textMore},
                         {0x015F, labelRanges},
                     };
                   }});
  const std::uint32_t id = OpenTemplate(in, out);
  ASSERT_NE(id, 0u);
  ASSERT_EQ(QorvexR::XP_OpenClose(id, 1), 0);
  const auto recs = SheetRecords(out, 0);
  std::vector<std::uint16_t> order;
  for (std::size_t i = 0; i < recs.size(); ++i) {
    const StreamRec& r = recs[i];
    if (r.id == 0x004D) {
      EXPECT_EQ(r.body, pls);
      ASSERT_LT(i + 1, recs.size());
      EXPECT_EQ(recs[i + 1].id, 0x003C);
      EXPECT_EQ(recs[i + 1].body, plsMore);
    }
    if (r.id == 0x0027) {
      EXPECT_EQ(r.body, margin);
    }
    if (r.id == 0x007D) {
      // The short record comes out with the usual 12 bytes, its eleven kept and a zero added.
      EXPECT_EQ(r.body, (Bytes{0, 0, 0, 0, 0xB6, 0x1E, 0x0F, 0, 0, 0, 0, 0}));
    }
    // Only these five ids are collected, so the check below fixes their relative order and leaves
    // open what stands between them.
    if (r.id == 0x023E || r.id == 0x00EF || r.id == 0x015F || r.id == 0x0027 || r.id == 0x007D) order.push_back(r.id);
  }
  // The records carried to the sheet's end (label ranges, conditional
  // formats, hyperlinks) come after the window and phonetic records.
  EXPECT_EQ(order, (std::vector<std::uint16_t>{0x0027, 0x007D, 0x023E, 0x00EF, 0x015F}));
  const StreamRec* a1 = FindCell(recs, 0, 0);
  ASSERT_NE(a1, nullptr);
  EXPECT_EQ(IdsAfter(recs, a1, 2), (std::vector<std::uint16_t>{0x0207, 0x003C}));
  const auto lines = qtest::XlrdDump(out);
  const auto cell = qtest::LinesStartingWith(lines, "cell\t0\t0\t0\t");
  ASSERT_EQ(cell.size(), 1u);
  // The a's are followed directly by the b's, 8225 characters in all: the second option byte was
  // skipped and nothing was lost at the record boundary.
  EXPECT_EQ(cell[0], "cell\t0\t0\t0\ttext\t\"" + std::string(8217, 'a') + std::string(8, 'b') + "\"");
}

}  // namespace
