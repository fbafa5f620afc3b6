// Uses every public type of the installed library, so that a symbol the
// library fails to export stops the link, and writes a small book (given as
// the argument) that the test reads back with xlrd.
#include <qorvex/qorvex.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace QorvexR;

namespace {

// Counts failed checks instead of stopping at the first, so one run reports them all; main turns a
// nonzero count into exit status 1.
int failures = 0;

void Expect(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "consumer: %s\n", what);
    ++failures;
  }
}

// A drawing surface of the program's own, through the library's interface.
class CountingSurface : public Graphics {
 public:
  Point ViewportOrigin() const override { return origin_; }
  void ViewportOrigin(Point origin) override { origin_ = origin; }
  Rect Clip() const override { return clip_; }
  void Clip(Rect clip) override { clip_ = clip; }
  void DrawImage(Rect, const Image&) override { ++drawn; }
  int drawn = 0;

 private:
  Point origin_;
  // Starts as a non-empty 64 by 64 area, so the surface has a clip to report before anyone sets
  // one.
  Rect clip_{0, 0, 64, 64};
};

}  // namespace

int main(int argc, char** argv) {
  // Status 2 marks a wrong argument count, distinct from the 1 that failed checks give.
  if (argc != 2) return 2;
  Expect(RuntimeVersion() == QORVEX_VERSION_STRING, "runtime version differs from the header's");
  Expect(RuntimeVersionNumber() == QORVEX_VERSION_NUMBER, "runtime version number differs");

  Qorvex xl;
  Expect(xl.CreateBook(argv[1], 1, ver2003) == 0, "CreateBook");
  xl.Cell("A1").Str("outside");
  xl.Cell("B1").Long(42);
  xl.Cell("C1").Value(DateTime{2026, 12, 26});
  xl.Cell("C1").Format("yyyy/mm/dd");
  // The formula goes in with its result: B1 holds 42, so 42*2 = 84, the number D1 must give after
  // the book is reopened.
  xl.Cell("D1").Func2("=B1*2", 84);
  xl.Cell("A1:D1").LineBottom(lsThick + xcRed);
  CellAttr attr;
  xl.GetAttr(xl.Cell("B1").AttrNo(), attr);
  Expect(xl.Cell("B1").Long() == 42, "B1 read back");
  // std::get throws if the variant holds another type, so a wrong cell type ends the program here
  // rather than adding to failures.
  Expect(std::get<std::string>(xl.Cell("A1").Value()) == "outside", "A1 read back");
  Expect(xl.ErrorNo() == errNoError, xl.ErrorMessage().c_str());
  xl.CloseBook(true);
  Expect(xl.ErrorNo() == errNoError, "CloseBook");

  // The value types with code of their own in the library.
  const DateTime d = DateTime::FromSerial(46382.5);
  // Serial 46382 is 26 December 2026 and the fraction .5 is half a day, hence hour 12.
  Expect(d.year == 2026 && d.month == 12 && d.day == 26 && d.hour == 12, "DateTime::FromSerial");
  // Exact comparison works because .5 has an exact binary form; a fraction such as .1 could differ
  // after the round trip.
  Expect(DateTime::FromSysTime(d.ToSysTime()).ToSerial() == 46382.5, "DateTime round trip");
  Image img{2, 2, {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu}};
  const Metafile mf = Metafile::FromImage(img);
  Expect(static_cast<bool>(mf) && !mf.Bytes().empty(), "Metafile::FromImage");
  Expect(static_cast<bool>(Metafile::FromBytes(mf.Bytes())) && mf.Bounds().width > 0, "Metafile bytes");
  ImageSurface surface(8, 8);
  xl.DrawMetafile(surface, mf, Rect{0, 0, 8, 8}, Point{0, 0}, Rect{0, 0, 8, 8});
  // An 8 by 8 surface holds 64 pixels.
  Expect(surface.image().pixels.size() == 64, "ImageSurface");
  CountingSurface own;
  xl.DrawMetafile(own, mf, Rect{0, 0, 8, 8}, Point{0, 0}, Rect{0, 0, 8, 8});
  // The base pointer makes the cast below a run-time check, which relies on the type information
  // for ImageSurface.
  Graphics* g = &surface;
  Expect(dynamic_cast<ImageSurface*>(g) != nullptr, "dynamic_cast to ImageSurface");

  // The handle and record types of the devices and drawings.
  DeviceContext dc;
  FontHandle font;
  xl.GetFont(dc, "", 11.0, xsBold, 0, 0, 100, 96, true, font);
  // The weight is checked only when a font was obtained; an empty handle is not counted as a
  // failure.
  if (font) Expect(font.description().weight == 700, "bold screen font");
  xl.DeleteFont(font);
  DevModeHandle dev = xl.GetDevMode("no such printer");
  xl.ReleaseDevMode(dev);
  std::vector<PaperInfo> papers(1);
  xl.GetPaperInfo("no such printer", papers);
  std::vector<TextInfo> runs(8);
  std::int32_t size = 0;
  Expect(xl.FormatHeaderFooter("&LPage &P of &N", runs, 0, 1, 3, "Sheet1", size) > 0, "FormatHeaderFooter");
  Expect(!xl.SetClipboard(WindowHandle{}, img), "SetClipboard");

  // Reopens the file closed above, so this must stay after CloseBook(true).
  Expect(xl.ReadBook(argv[1]) == 0, "ReadBook");
  Expect(xl.Cell("A1").Str() == "outside" && xl.Cell("D1").Double() == 84.0, "values read back");
  std::int32_t count = 0, pos = 0;
  xl.GetShapeCnt(count, pos);
  std::vector<ShapeData> shapes(1);
  std::vector<ShapePos> anchors(1);
  TextBox box;
  TextData text;
  ShapeGrp group;
  (void)group;
  Expect(count == 0 && !xl.GetTextBox(0, -1, box), "a book without drawings");
  // Not entered when the count is 0 as expected, yet the calls still have to link, which is what
  // they are here for.
  if (count > 0) {
    xl.GetShapeData(pos, 1, shapes, anchors);
    xl.GetTextData(pos, text, 0, 0);
  }
  std::string fontname;
  double point = 0;
  std::int32_t color = 0, style = 0, uline = 0;
  xl.GetFont(0, fontname, point, color, style, uline);
  Expect(point > 0, "GetFont");
  const Size at = xl.GetCellPos("C5");
  // Positions count from zero: column C is 2 and row 5 is 4.
  Expect(at.width == 2 && at.height == 4, "GetCellPos");
  xl.CloseBook(false);

  std::printf("consumer: qorvex %s, %s\n", std::string(RuntimeVersion()).c_str(), failures == 0 ? "ok" : "FAILED");
  return failures == 0 ? 0 : 1;
}
