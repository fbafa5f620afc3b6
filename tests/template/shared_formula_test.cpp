#include "template/shared_formula.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "formula/formula_param.h"
#include "formula/func_table.h"
#include "support/test_support.h"

namespace QorvexR {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

struct Case {
  const char* name;
  int ver;     // 1 BIFF8, 0 BIFF5
  int sx, sy;  // the cell
  Bytes in;
  Bytes out;  // the tokens afterwards (the input again when rc is -1)
  int rc;
};

// Tokens that stand before a relative reference and that a walk must step
// over by their whole size. Several hold bytes that read as ptgRefN or
// ptgAreaN ids (0x2C, 0x4C, 0x4D) if the walk lost its step.
const Bytes kMixed8 = Cat({
    {0x1D, 0x01},                                            // ptgBool TRUE
    {0x19, 0x04, 0x02, 0x00, 0x08, 0x00, 0x0D, 0x00, 0x12, 0x00},  // ptgAttr choose: 2 cases, 3 offsets
    {0x65, 0x2C, 0x00, 0x4C, 0x00, 0x00, 0x00, 0x02, 0x00},  // ptgArea (array class) $A$45:$C$77
    {0x39, 0x2C, 0x00, 0x4D, 0x00, 0x00, 0x00},              // ptgNameX: XTI 0x2C, name 0x4D
    {0x3A, 0x00, 0x00, 0x4C, 0x00, 0xFF, 0xC0},              // ptgRef3d: stays as it is
    {0x17, 0x02, 0x01, 0x2C, 0x00, 0x4C, 0x00},              // ptgStr of two UTF-16 characters ",L"
});
const Bytes kMixed5 = Cat({
    {0x1D, 0x00},                                            // ptgBool FALSE
    {0x17, 0x03, 0x2C, 0x4C, 0x4D},                          // ptgStr ",LM"
    {0x23, 0x2C, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},  // ptgName: name 0x2C, 12 unused bytes
    {0x39, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0x4C, 0x00,   // ptgNameX: sheet -1, 8 unused, name 0x4C,
     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},                    //   12 unused
    {0x3A, 0xFE, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0,               // ptgRef3d: sheet -2, 8 unused,
     0x00, 0x00, 0x00, 0x00, 0x4C, 0xC0, 0x01},              //   sheets 0-0, row word 0xC04C, column 1
    {0x19, 0x04, 0x01, 0x00, 0x04, 0x00, 0x07, 0x00},        // ptgAttr choose: 1 case, 2 offsets
    {0x65, 0x2C, 0x00, 0x4C, 0x00, 0x00, 0x02},              // ptgArea (array class) $A$45:$C$77
});

// 0x4C ptgRefN with both parts relative: one row down and one column right.
const Bytes kRefNPlus1 = {0x4C, 0x01, 0x00, 0x01, 0xC0};

const Case kCases[] = {
    // A$1 from B2 is column offset -1, row 0 absolute; in D2 it is C$1.
    {"SpecEdgeCaseColumnMovesRowStays", 1, 3, 1, {0x4C, 0x00, 0x00, 0xFF, 0x40}, {0x44, 0x00, 0x00, 0x02, 0x40}, 0},
    {"SpecEdgeCaseInTheFirstCell", 1, 1, 1, {0x4C, 0x00, 0x00, 0xFF, 0x40}, {0x44, 0x00, 0x00, 0x00, 0x40}, 0},
    // The offset -1 written over the column word's 14 bits: only the flags
    // stay above the column byte.
    {"ColumnWordKeepsOnlyItsFlags", 1, 3, 1, {0x4C, 0x00, 0x00, 0xFF, 0x7F}, {0x44, 0x00, 0x00, 0x02, 0x40}, 0},
    // The shared formula of lo97_values.xls (D2*2 in E2) in cell E5.
    {"BothPartsRelative", 1, 4, 4, {0x4C, 0x00, 0x00, 0xFF, 0xC0, 0x1E, 0x02, 0x00, 0x05},
     {0x44, 0x04, 0x00, 0x03, 0xC0, 0x1E, 0x02, 0x00, 0x05}, 0},
    {"RowRelativeColumnAbsolute", 1, 2, 10, {0x2C, 0xFF, 0xFF, 0x05, 0x80}, {0x24, 0x09, 0x00, 0x05, 0x80}, 0},
    {"AbsoluteReferenceKeepsItsPlace", 1, 9, 9, {0x6C, 0x07, 0x00, 0x03, 0x3F}, {0x64, 0x07, 0x00, 0x03, 0x00}, 0},
    {"RowWrapsAt16BitsDown", 1, 0, 1, {0x4C, 0xFE, 0xFF, 0x00, 0x80}, {0x44, 0xFF, 0xFF, 0x00, 0x80}, 0},
    {"RowWrapsAt16BitsUp", 1, 0, 0xFFFF, {0x4C, 0x02, 0x00, 0x00, 0x80}, {0x44, 0x01, 0x00, 0x00, 0x80}, 0},
    {"ColumnWrapsAt8Bits", 1, 0xFE, 0, {0x4C, 0x00, 0x00, 0x05, 0x40}, {0x44, 0x00, 0x00, 0x03, 0x40}, 0},
    // SUM over the four rows above, as a peer writes it.
    {"AreaBothCornersRelative", 1, 3, 10, {0x2D, 0xFC, 0xFF, 0xFF, 0xFF, 0x00, 0xC0, 0x00, 0xC0},
     {0x25, 0x06, 0x00, 0x09, 0x00, 0x03, 0xC0, 0x03, 0xC0}, 0},
    // First corner $C(row+1), last corner (column+1)$6.
    {"AreaCornersWithTheirOwnFlags", 1, 3, 7, {0x4D, 0x01, 0x00, 0x05, 0x00, 0x02, 0x80, 0x01, 0x40},
     {0x45, 0x08, 0x00, 0x05, 0x00, 0x02, 0x80, 0x04, 0x40}, 0},
    {"AreaOfArrayClass", 1, 1, 1, {0x6D, 0xFF, 0xFF, 0x00, 0x00, 0xFF, 0xC0, 0x01, 0x00},
     {0x65, 0x00, 0x00, 0x00, 0x00, 0x00, 0xC0, 0x01, 0x00}, 0},
    {"WalkStaysInStepBiff8", 1, 2, 3, Cat({kMixed8, kRefNPlus1, {0x42, 0x04, 0x64, 0x00}}),
     Cat({kMixed8, {0x44, 0x04, 0x00, 0x03, 0xC0}, {0x42, 0x04, 0x64, 0x00}}), 0},
    // ptgMemFunc and ptgMemArea are followed by their sub-expression, whose
    // references are ordinary tokens.
    {"SubExpressionReferencesConvert", 1, 2, 2,
     Cat({{0x29, 0x09, 0x00}, {0x2D, 0x00, 0x00, 0x01, 0x00, 0x00, 0xC0, 0x00, 0xC0},
          {0x26, 0, 0, 0, 0, 0x05, 0x00}, kRefNPlus1, {0x10}}),
     Cat({{0x29, 0x09, 0x00}, {0x25, 0x02, 0x00, 0x03, 0x00, 0x02, 0xC0, 0x02, 0xC0},
          {0x26, 0, 0, 0, 0, 0x05, 0x00}, {0x44, 0x03, 0x00, 0x03, 0xC0}, {0x10}}),
     0},

    // BIFF5: row words carry the flags, columns are bytes.
    // ISNA(A2) in I2 of sheetjs-biff5-ErrorTypes.xls.
    {"Biff5BothPartsRelative", 0, 8, 1, {0x4C, 0x00, 0xC0, 0xF8, 0x41, 0x02, 0x00},
     {0x44, 0x01, 0xC0, 0x00, 0x41, 0x02, 0x00}, 0},
    // A2 in D3 of sheetjs-biff5-comments_stress_test.xls: row -1 over 14 bits,
    // column -3 wrapping.
    {"Biff5RowAndColumnWrap", 0, 3, 2, {0x4C, 0xFF, 0xFF, 0xFD}, {0x44, 0x01, 0xC0, 0x00}, 0},
    {"Biff5RowWrapsAt14Bits", 0, 0, 0x3FFF, {0x2C, 0x02, 0x80, 0x07}, {0x24, 0x01, 0x80, 0x07}, 0},
    {"Biff5RowRelativeColumnAbsolute", 0, 0, 1, {0x2C, 0xFE, 0xBF, 0x07}, {0x24, 0xFF, 0xBF, 0x07}, 0},
    {"Biff5ColumnRelativeRowAbsolute", 0, 3, 9, {0x2C, 0x05, 0x40, 0xFF}, {0x24, 0x05, 0x40, 0x02}, 0},
    {"Biff5AreaCornersWithTheirOwnFlags", 0, 2, 3, {0x2D, 0xFF, 0xFF, 0x00, 0x80, 0x00, 0x05},
     {0x25, 0x02, 0xC0, 0x03, 0x80, 0x02, 0x05}, 0},
    {"WalkStaysInStepBiff5", 0, 2, 3, Cat({kMixed5, {0x4C, 0x01, 0xC0, 0x01}, {0x03}}),
     Cat({kMixed5, {0x44, 0x04, 0xC0, 0x03}, {0x03}}), 0},

    {"EmptyFormula", 1, 5, 5, {}, {}, 0},
    // Failures leave every byte as it was, the references before the fault
    // included.
    {"TruncatedReference", 1, 3, 1, {0x4C, 0x00, 0x00, 0xFF}, {0x4C, 0x00, 0x00, 0xFF}, -1},
    {"TruncatedAfterAReference", 1, 3, 1, Cat({kRefNPlus1, {0x1E, 0x02}}), Cat({kRefNPlus1, {0x1E, 0x02}}), -1},
    {"StringPassesTheEnd", 1, 3, 1, Cat({kRefNPlus1, {0x17, 0x05, 0x00, 'a', 'b'}}),
     Cat({kRefNPlus1, {0x17, 0x05, 0x00, 'a', 'b'}}), -1},
    {"ChooseTablePassesTheEnd", 1, 3, 1, Cat({kRefNPlus1, {0x19, 0x04, 0x03, 0x00, 0x02, 0x00}}),
     Cat({kRefNPlus1, {0x19, 0x04, 0x03, 0x00, 0x02, 0x00}}), -1},
    {"Biff5TruncatedArea", 0, 3, 1, {0x2D, 0xFF, 0xFF, 0x00, 0x80, 0x00},
     {0x2D, 0xFF, 0xFF, 0x00, 0x80, 0x00}, -1},
    {"UnknownToken", 1, 3, 1, Cat({kRefNPlus1, {0x30}}), Cat({kRefNPlus1, {0x30}}), -1},
    {"TokenIdAbove0x7F", 1, 3, 1, Cat({kRefNPlus1, {0x9E}}), Cat({kRefNPlus1, {0x9E}}), -1},
    {"ZeroToken", 1, 3, 1, Cat({kRefNPlus1, {0x00}}), Cat({kRefNPlus1, {0x00}}), -1},
    {"Biff5HasNoExtendedToken", 0, 3, 1, {0x4C, 0x01, 0xC0, 0x01, 0x18, 0x01, 0x00, 0x00, 0x00},
     {0x4C, 0x01, 0xC0, 0x01, 0x18, 0x01, 0x00, 0x00, 0x00}, -1},
    {"UnknownVersion", 2, 3, 1, kRefNPlus1, kRefNPlus1, -1},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ZCnv : public ::testing::TestWithParam<Case> {};

TEST_P(ZCnv, RewritesTheTokensForTheCell) {
  const Case& c = GetParam();
  // Bytes after len, which must stay untouched, read as a relative reference
  // if the walk ran on.
  const Bytes guard = {0x4C, 0x00, 0x00, 0xFF, 0xC0, 0x4C, 0x00, 0x00};
  Bytes buf = Cat({c.in, guard});
  EXPECT_EQ(z_cnv(c.sx, c.sy, buf.data(), static_cast<std::int32_t>(c.in.size()), c.ver), c.rc);
  EXPECT_EQ(Bytes(buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(c.in.size())), c.out);
  EXPECT_EQ(Bytes(buf.begin() + static_cast<std::ptrdiff_t>(c.in.size()), buf.end()), guard);
}

INSTANTIATE_TEST_SUITE_P(Cases, ZCnv, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

TEST(ZCnvArguments, NegativeLengthOrNoTokensIsRefused) {
  Bytes t = kRefNPlus1;
  EXPECT_EQ(z_cnv(1, 1, t.data(), -1, 1), -1);
  EXPECT_EQ(z_cnv(1, 1, nullptr, 5, 1), -1);
  EXPECT_EQ(z_cnv(1, 1, nullptr, 0, 1), 0);
  EXPECT_EQ(t, kRefNPlus1);
}

// ---- shared formulas of books written by other programs ---------------------

std::string ColName(unsigned c) {
  std::string s;
  if (c >= 26) s += static_cast<char>('A' + c / 26 - 1);
  s += static_cast<char>('A' + c % 26);
  return s;
}

std::string A1(unsigned row, unsigned col, bool rowRel, bool colRel) {
  std::string s = colRel ? "" : "$";
  s += ColName(col);
  if (!rowRel) s += '$';
  s += std::to_string(row + 1);
  return s;
}

// A small decompiler of the tokens these books use: references, areas,
// numbers, strings, binary operators, parentheses and function calls. The
// empty text for anything else, a relative reference left over included.
std::string Decompile(const Bytes& t, bool biff8) {
  static const std::map<std::uint8_t, const char*> ops = {
      {0x03, "+"}, {0x04, "-"}, {0x05, "*"},  {0x06, "/"}, {0x07, "^"},  {0x08, "&"},
      {0x09, "<"}, {0x0A, "<="}, {0x0B, "="}, {0x0C, ">="}, {0x0D, ">"}, {0x0E, "<>"}};
  const std::span<const std::uint8_t> s(t);
  std::vector<std::string> st;
  auto u16 = [&t](std::size_t p) { return static_cast<unsigned>(t[p] | (t[p + 1] << 8)); };
  auto ref = [&](std::size_t p) {
    if (biff8) {
      const unsigned w = u16(p + 2);
      return A1(u16(p), w & 0xFF, w & 0x8000, w & 0x4000);
    }
    const unsigned w = u16(p);
    return A1(w & 0x3FFF, t[p + 2], w & 0x8000, w & 0x4000);
  };
  auto call = [&st](const std::string& name, std::size_t argc) {
    if (st.size() < argc) return false;
    std::string text = name + "(";
    for (std::size_t i = st.size() - argc; i < st.size(); ++i) text += (i + argc == st.size() ? "" : ",") + st[i];
    st.resize(st.size() - argc);
    st.push_back(text + ")");
    return true;
  };
  for (std::size_t p = 0; p < t.size();) {
    const int n = biff8 ? FormulaTokenSize(s, p) : FormulaTokenSize5(s, p);
    if (n < 0) return "";
    const std::uint8_t id = t[p];
    const std::uint8_t row = FormulaParamRow(id);
    if (ops.count(id)) {
      if (st.size() < 2) return "";
      const std::string b = st.back();
      st.pop_back();
      st.back() += ops.at(id) + b;
    } else if (id == 0x15) {
      if (st.empty()) return "";
      std::string paren(1, '(');
      paren += st.back();
      paren += ')';
      st.back() = std::move(paren);
    } else if (id == 0x19) {
      if ((t[p + 1] & 0x10) && !call("SUM", 1)) return "";  // the one-argument SUM form
    } else if (id == 0x1E) {
      st.push_back(std::to_string(u16(p + 1)));
    } else if (id == 0x17) {
      std::string quoted(1, '"');
      quoted.append(t.begin() + static_cast<std::ptrdiff_t>(p) + (biff8 ? 3 : 2),
                    t.begin() + static_cast<std::ptrdiff_t>(p) + n);
      quoted += '"';
      st.push_back(std::move(quoted));
      if (biff8 && (t[p + 2] & 0x01)) return "";  // no 16-bit text in these books
    } else if (row == 0x24) {
      st.push_back(ref(p + 1));
    } else if (row == 0x25) {
      const std::size_t d = p + 1;
      if (biff8) {
        const unsigned w1 = u16(d + 4), w2 = u16(d + 6);
        st.push_back(A1(u16(d), w1 & 0xFF, w1 & 0x8000, w1 & 0x4000) + ":" +
                     A1(u16(d + 2), w2 & 0xFF, w2 & 0x8000, w2 & 0x4000));
      } else {
        const unsigned w1 = u16(d), w2 = u16(d + 2);
        st.push_back(A1(w1 & 0x3FFF, t[d + 4], w1 & 0x8000, w1 & 0x4000) + ":" +
                     A1(w2 & 0x3FFF, t[d + 5], w2 & 0x8000, w2 & 0x4000));
      }
    } else if (row == 0x21 || row == 0x22) {
      const bool var = row == 0x22;
      const unsigned number = u16(p + (var ? 2 : 1)) & 0x7FFF;
      const tagFUNCLIST* f = FindFuncNo(number == 0 ? kFuncNoCount : static_cast<std::uint16_t>(number));
      if (f == nullptr || !call(f->name, var ? (t[p + 1] & 0x7F) : f->maxArgs)) return "";
    } else {
      return "";
    }
    p += static_cast<std::size_t>(n);
  }
  return st.size() == 1 ? st[0] : "";
}

using CellKey = std::pair<int, std::pair<unsigned, unsigned>>;  // sheet, (column, row)

// The formula texts an expectation file states, by cell.
std::map<CellKey, std::string> ExpectedFormulas(const std::string& expect) {
  std::map<CellKey, std::string> out;
  std::string text;
  EXPECT_EQ(qtest::RunPython("expect_formulas.py", {expect}, text), 0) << text;
  std::istringstream lines(text);
  std::string l;
  while (std::getline(lines, l)) {
    const std::vector<std::string> f = qtest::SplitTabs(l);
    if (f.size() != 5 || f[0] != "F") continue;
    std::string formula;
    for (std::size_t i = 0; i + 1 < f[4].size(); i += 2)
      formula += static_cast<char>(std::stoi(f[4].substr(i, 2), nullptr, 16));
    out[{std::stoi(f[1]), {static_cast<unsigned>(std::stoul(f[2])), static_cast<unsigned>(std::stoul(f[3]))}}] =
        formula;
  }
  return out;
}

// Every formula cell of the book that stands for a shared formula, with the
// text of the shared formula's tokens after z_cnv for that cell.
std::map<CellKey, std::string> ConvertedSharedFormulas(const std::string& book) {
  std::map<CellKey, std::string> out;
  const auto subs = qtest::SplitSubstreams(qtest::ReadWorkbookRecords(book));
  EXPECT_FALSE(subs.empty()) << book;
  bool biff8 = false;
  for (std::size_t i = 0; i < subs.size(); ++i) {
    if (i == 0) {
      const Bytes& bof = subs[0].at(0).body;
      biff8 = bof.size() >= 2 && (bof[0] | (bof[1] << 8)) == 0x0600;
      continue;
    }
    std::vector<const Bytes*> shared;
    for (const auto& r : subs[i])
      if (r.id == 0x04BC && r.body.size() >= 10) shared.push_back(&r.body);
    for (const auto& r : subs[i]) {
      const Bytes& b = r.body;
      if (r.id != 0x0006 || b.size() < 27 || !(b[14] & 0x08) || b[22] != 0x01) continue;
      const unsigned row = b[0] | (b[1] << 8), col = b[2] | (b[3] << 8);
      const unsigned arow = b[23] | (b[24] << 8), acol = b[25];
      for (const Bytes* s : shared) {
        const Bytes& h = *s;
        if (arow < static_cast<unsigned>(h[0] | (h[1] << 8)) || arow > static_cast<unsigned>(h[2] | (h[3] << 8)) ||
            acol < h[4] || acol > h[5])
          continue;
        const std::size_t cce = static_cast<std::size_t>(h[8] | (h[9] << 8));
        if (10 + cce > h.size()) break;
        Bytes tokens(h.begin() + 10, h.begin() + 10 + static_cast<std::ptrdiff_t>(cce));
        EXPECT_EQ(z_cnv(static_cast<std::int32_t>(col), static_cast<std::int32_t>(row), tokens.data(),
                        static_cast<std::int32_t>(tokens.size()), biff8 ? 1 : 0),
                  0);
        out[{static_cast<int>(i - 1), {col, row}}] = Decompile(tokens, biff8);
        break;
      }
    }
  }
  return out;
}

struct Book {
  const char* name;
  const char* book;    // under tests/data
  const char* expect;  // the expectation file stating its formula texts
  std::size_t shared;  // shared-formula cells the book holds
};

// sheetjs-biff5-ErrorTypes.xls is the BIFF5 form of sheetjs-ErrorTypes.xls;
// LibreOffice reads the same formula texts from both.
const Book kBooks[] = {
    {"LibreOfficeBiff8", "lo97_values.xls", "lo97_values.expect.json", 7},
    {"SpreadsheetProgramBiff8", "corpus/open/sheetjs-ErrorTypes.xls", "corpus/expect/sheetjs-ErrorTypes.xls.json", 38},
    {"SpreadsheetProgramBiff5", "corpus/open/sheetjs-biff5-ErrorTypes.xls",
     "corpus/expect/sheetjs-ErrorTypes.xls.json", 38},
};

void PrintTo(const Book& b, std::ostream* os) { *os << b.book; }

class ZCnvBooks : public ::testing::TestWithParam<Book> {};

TEST_P(ZCnvBooks, SharedFormulaOfEachCellReadsAsTheBookStates) {
  const Book& b = GetParam();
  const auto expected = ExpectedFormulas(qtest::DataPath(b.expect));
  const auto converted = ConvertedSharedFormulas(qtest::DataPath(b.book));
  EXPECT_EQ(converted.size(), b.shared);
  for (const auto& [cell, text] : converted) {
    const std::string at = std::to_string(cell.first) + "!" + A1(cell.second.second, cell.second.first, 1, 1);
    const auto e = expected.find(cell);
    ASSERT_NE(e, expected.end()) << at;
    EXPECT_EQ(text, e->second) << at;
  }
}

INSTANTIATE_TEST_SUITE_P(Books, ZCnvBooks, ::testing::ValuesIn(kBooks),
                         [](const ::testing::TestParamInfo<Book>& i) { return std::string(i.param.name); });

// A BIFF5 book whose shared formulas reach up and left across the sheet's
// edge; the texts are those LibreOffice reads from the book.
TEST(ZCnvBooks, Biff5OffsetsWrapAtTheSheetEdges) {
  const auto converted = ConvertedSharedFormulas(qtest::DataPath("corpus/open/sheetjs-biff5-comments_stress_test.xls"));
  struct Cell {
    int sheet;
    const char* at;
    unsigned col, row;
    const char* text;
  } cells[] = {
      {1, "A3", 0, 2, "B2"},      {1, "C3", 2, 2, "D2"},      {1, "D3", 3, 2, "A2"},
      {1, "D33", 3, 32, "A32"},   {3, "A4", 0, 3, "A3+A2"},   {3, "B37", 1, 36, "B36+B35"},
  };
  for (const Cell& c : cells) {
    const auto e = converted.find({c.sheet, {c.col, c.row}});
    ASSERT_NE(e, converted.end()) << c.sheet << "!" << c.at;
    EXPECT_EQ(e->second, c.text) << c.sheet << "!" << c.at;
  }
}

}  // namespace
}  // namespace QorvexR
