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

#include "platform/codepage.h"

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

// Opens the book at path for reading (size bytes long) and walks every
// sheet's drawings: the count, then shape by shape the type, the data, the
// text box and its text with runs. Returns "" when the rules of the walk hold
// (or the book does not open), else the rule that broke: the count and the
// first position agree, each step moves forward and the walk ends within as
// many steps as the stream has records, the picture name fits 255 bytes of
// code page 932, texts and run tables stay within the text box's counts.
inline std::string WalkRulesBroken(const std::string& path, std::size_t size) {
  Qorvex xl;
  if (xl.ReadBook(path) != 0) return "";
  const std::int64_t stepLimit = static_cast<std::int64_t>(size) / 4 + 2;
  for (std::int32_t s = 0; s < xl.SheetCount(); ++s) {
    xl.SheetNo(s);
    std::int32_t count = 0, pos = -1;
    xl.GetShapeCnt(count, pos);
    if (count < 0 || (count == 0) != (pos < 0)) return "count and first position disagree";
    for (std::int64_t step = 0; pos >= 0; ++step) {
      if (step > stepLimit) return "the walk does not end";
      const std::int32_t at = pos;
      std::int32_t type = 0;
      xl.GetShapeType(type, pos);
      if (pos >= 0 && pos <= at) return "a step does not move forward";
      std::array<ShapeData, 1> shape;
      std::array<ShapePos, 1> anchor;
      xl.GetShapeData(at, 1, shape, anchor);
      if (platform::Utf8ToAnsi(shape[0].BitMapFile).size() > 255) return "picture name longer than its field";
      TextBox box;
      if (xl.GetTextBox(at, pos, box)) {
        TextData text;
        xl.GetTextData(at, text, box.cchTxt / 2, box.cbRuns);
        if (text.StrFirst.size() < box.cbRuns || text.strText.size() > box.cchTxt / 2 * 3u)
          return "text or runs beyond the text box's counts";
      }
    }
  }
  xl.CloseBook(false);
  return "";
}

}  // namespace QorvexR

#endif  // QORVEX_TESTS_DRAWING_SHAPE_WALK_H
