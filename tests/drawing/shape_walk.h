// The walk over a sheet's drawings as a caller makes it: count, then for
// each object its type and the next position, its data at the position the
// step started from, and for a text its box and text with runs.
#ifndef QORVEX_TESTS_DRAWING_SHAPE_WALK_H
#define QORVEX_TESTS_DRAWING_SHAPE_WALK_H

#include <qorvex/qorvex.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace QorvexR {

struct WalkedShape {
  std::int32_t at = -1;  // where the step started
  std::int32_t type = -1;
  ShapeData data;
  ShapePos pos;
  bool hasText = false;
  TextBox box;
  TextData text;
};

// The objects of sheet sheet of a read book (a step that finds no object,
// type -1, ends the walk); count receives GetShapeCnt's count.
inline std::vector<WalkedShape> WalkSheet(Qorvex& xl, std::int32_t sheet, std::int32_t& count) {
  std::vector<WalkedShape> out;
  xl.SheetNo(sheet);
  std::int32_t pos = -1;
  xl.GetShapeCnt(count, pos);
  for (int guard = 0; pos >= 0 && guard < 100000; ++guard) {
    WalkedShape w;
    w.at = pos;
    xl.GetShapeType(w.type, pos);
    if (w.type < 0) break;
    std::array<ShapeData, 1> d;
    std::array<ShapePos, 1> p;
    xl.GetShapeData(w.at, 1, d, p);
    w.data = d[0];
    w.pos = p[0];
    w.hasText = xl.GetTextBox(w.at, pos, w.box);
    if (w.hasText) xl.GetTextData(w.at, w.text, w.box.cchTxt / 2, w.box.cbRuns);
    out.push_back(w);
  }
  return out;
}

// The objects of sheet sheet of the book at path, opened for reading (none
// when it does not open).
inline std::vector<WalkedShape> WalkBookSheet(const std::string& path, std::int32_t sheet) {
  Qorvex xl;
  if (xl.ReadBook(path) != 0) return {};
  std::int32_t count = 0;
  return WalkSheet(xl, sheet, count);
}

}  // namespace QorvexR

#endif  // QORVEX_TESTS_DRAWING_SHAPE_WALK_H
