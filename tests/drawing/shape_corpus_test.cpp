// Every book of the corpus with drawing records is walked shape by shape on
// every sheet: each step's data, text box and text are read without an
// error, the walk meets as many objects as the count announced, and the
// objects met, by object type, are the OBJ records the corpus manifest
// lists for the book (less the ones it names as not on a sheet's drawing
// layer, such as the objects of an embedded chart).
#include <gtest/gtest.h>

#include <qorvex/qorvex.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "drawing/shape_walk.h"
#include "support/test_support.h"

namespace QorvexR {
namespace {

struct Row {
  std::string file;
  std::string types;      // "comment:6,picture:2"
  std::string notWalked;  // "textbox:1 inside ..." or "-"
};

std::vector<Row> Rows() {
  std::vector<Row> out;
  std::ifstream in(qtest::DataPath("corpus/drawings.tsv"));
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#' || line.rfind("path\t", 0) == 0) continue;
    const std::vector<std::string> f = qtest::SplitTabs(line);
    if (f.size() >= 4) out.push_back({f[0], f[2], f[3]});
  }
  return out;
}

// Object types by the manifest's names.
int ObjType(const std::string& name) {
  static const std::map<std::string, int> kTypes = {
      {"group", 0},     {"line", 1},     {"rect", 2},      {"oval", 3},      {"arc", 4},
      {"chart", 5},     {"textbox", 6},  {"button", 7},    {"picture", 8},   {"polygon", 9},
      {"checkbox", 11}, {"radio", 12},   {"label", 14},    {"dialog", 15},   {"spinner", 16},
      {"scrollbar", 17}, {"listbox", 18}, {"groupbox", 19}, {"dropdown", 20}, {"comment", 25},
      {"officeart", 30}};
  const auto it = kTypes.find(name);
  return it == kTypes.end() ? -1 : it->second;
}

// "a:1,b:2" (or "a:1 reason") added into counts with the given sign.
void AddTypes(const std::string& list, int sign, std::map<int, int>& counts) {
  if (list == "-") return;
  std::stringstream items(list.substr(0, list.find(' ')));
  for (std::string item; std::getline(items, item, ',');) {
    const std::size_t colon = item.find(':');
    ASSERT_NE(colon, std::string::npos) << item;
    const int type = ObjType(item.substr(0, colon));
    ASSERT_GE(type, 0) << item;
    counts[type] += sign * std::stoi(item.substr(colon + 1));
    if (counts[type] == 0) counts.erase(type);
  }
}

class ShapeCorpus : public testing::TestWithParam<Row> {};

TEST_P(ShapeCorpus, EveryObjectIsWalked) {
  const Row& row = GetParam();
  Qorvex xl;
  ASSERT_EQ(xl.ReadBook(qtest::DataPath("corpus/open/" + row.file)), 0);
  std::map<int, int> want, met;
  AddTypes(row.types, 1, want);
  AddTypes(row.notWalked, -1, want);
  for (std::int32_t s = 0; s < xl.SheetCount(); ++s) {
    std::int32_t count = -1;
    const std::vector<WalkedShape> shapes = WalkSheet(xl, s, count);
    EXPECT_EQ(xl.ErrorNo(), errNoError) << "sheet " << s;
    EXPECT_EQ(static_cast<std::size_t>(count), shapes.size()) << "sheet " << s;
    for (const WalkedShape& w : shapes) {
      ++met[w.type];
      // The anchor of a shape that is not a group lies on the sheet.
      if (w.type != 0) {
        EXPECT_LE(w.pos.Sx, 255);
        EXPECT_LE(w.pos.Ex, 255);
      }
      if (w.hasText) { EXPECT_LE(w.text.strText.size(), w.box.cchTxt / 2 * 3u); }
    }
  }
  EXPECT_EQ(met, want);
}

INSTANTIATE_TEST_SUITE_P(Books, ShapeCorpus, testing::ValuesIn(Rows()),
                         [](const auto& info) { return qtest::TestNameOf(info.param.file); });

}  // namespace
}  // namespace QorvexR
