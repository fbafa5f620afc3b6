// The public class: the drawing work file (record layouts in
// drawing/work_file.h).
#include <qorvex/qorvex.h>

#include "api/state.h"
#include "drawing/embedded_object.h"
#include "drawing/work_file.h"
#include "platform/codepage.h"

namespace QorvexR {
namespace {

using workfile::Field;

// Colours are stored as their 32-bit ARGB value. Field gives a signed number, so opaque black,
// 0xFF000000, is negative in between; the cast back restores the same bits.
std::uint32_t Argb(Color c) { return c.argb; }
Color ColorAt(const RecBody& b, std::size_t off) { return Color{static_cast<std::uint32_t>(Field(b, off))}; }

// A canvas record read whole into buf: the bytes read; type and next taken
// from its start.
std::int32_t ReadCanvas(CFileIO* file, std::int32_t length, std::vector<std::uint8_t>& buf, std::int32_t& nType,
                        std::int32_t& nNext) {
  // Zeroed before the read, so that without a file the type, the next value and the fields the
  // callers pick out are 0.
  buf.assign(static_cast<std::size_t>(length), 0);
  const std::int32_t got = file ? workfile::Get(*file, buf, length) : 0;
  // The view is made after Get, which may resize buf. Callers make their own view for the same
  // reason, and buf must stay unchanged while it is in use.
  const RecBody b(buf.data(), buf.size());
  // A canvas record starts with 12 bytes: type at 0, next at 4, and four more bytes that are not
  // read back here. The fields of the record follow from offset 12.
  nType = Field(b, 0);
  nNext = Field(b, 4);
  return got;
}

// Returns the result of Put, or 0 without a control object. PutWithText and the info writers take
// 0 as nothing written.
std::int32_t PutAll(CFileIO* file, const ByteSink& s) { return file ? workfile::Put(*file, s.bytes()) : 0; }

// Canvas records holding a single field after their start (base, texture).
std::int32_t WriteSingle(CFileIO* file, std::int32_t length, std::int32_t nType, std::int32_t nNext, std::int32_t v) {
  // length is passed on to CanvasRecord; the value itself lands at offset 12, where ReadSingle
  // looks for it.
  ByteSink s = workfile::CanvasRecord(nType, nNext, length);
  s.I32(v);
  return PutAll(file, s);
}

// v is set whatever the read returned. A caller tells a stored 0 from a failed read by the byte
// count.
std::int32_t ReadSingle(CFileIO* file, std::int32_t length, std::int32_t& nType, std::int32_t& nNext, std::int32_t& v) {
  std::vector<std::uint8_t> buf;
  const std::int32_t got = ReadCanvas(file, length, buf, nType, nNext);
  v = Field(RecBody(buf.data(), buf.size()), 12);
  return got;
}

// Canvas records holding a value and two colours (pattern, gradation).
std::int32_t WriteValueColors(CFileIO* file, std::int32_t length, std::int32_t nType, std::int32_t nNext,
                              std::int32_t v, Color c1, Color c2) {
  // The value stands at offset 12 and the colours at 16 and 20. ReadValueColors uses the same
  // offsets, so a change here must be made there too.
  ByteSink s = workfile::CanvasRecord(nType, nNext, length);
  s.I32(v).U32(Argb(c1)).U32(Argb(c2));
  return PutAll(file, s);
}

// Counterpart of WriteValueColors. The outputs are replaced even when the read comes up short, so
// the returned byte count has to be looked at.
std::int32_t ReadValueColors(CFileIO* file, std::int32_t length, std::int32_t& nType, std::int32_t& nNext,
                             std::int32_t& v, Color& c1, Color& c2) {
  std::vector<std::uint8_t> buf;
  const std::int32_t got = ReadCanvas(file, length, buf, nType, nNext);
  const RecBody b(buf.data(), buf.size());
  v = Field(b, 12);
  c1 = ColorAt(b, 16);
  c2 = ColorAt(b, 20);
  return got;
}

// A record followed by its text: the bytes of both, the text only when the
// record was written whole.
std::int32_t PutWithText(CFileIO* file, const ByteSink& record, const ByteSink& text) {
  // A text without its record could not be found again, so the text is skipped when the record
  // gives 0. If the text itself gives 0, the result is the record's bytes alone.
  const std::int32_t n = PutAll(file, record);
  if (n == 0) return 0;
  return n + PutAll(file, text);
}

// The text after a text record whose byte count stands at countOff.
std::int32_t ReadText(CFileIO* file, const RecBody& rec, std::size_t countOff, std::string& strText) {
  // The count in the record is in bytes, not characters. The text is built from the bytes that
  // were really read, so a short read yields a shorter text, and the caller can compare the result
  // with the count.
  std::vector<std::uint8_t> text;
  const std::int32_t got = file ? workfile::GetPayload(*file, text, Field(rec, countOff)) : 0;
  strText = platform::Utf16ToUtf8(workfile::TextFromBytes(std::span(text).first(static_cast<std::size_t>(got))));
  return got;
}

// The text part of a text record; false when the text is too long for it.
bool TextPart(std::string_view strText, ByteSink& text) {
  // Callers run this before writing, so that a text that is too long leaves the file as it was.
  return workfile::TextBytes(platform::Utf8ToUtf16(strText), text);
}

// The canvas image record before a picture of n bytes.
ByteSink ImageRecord(std::int32_t nType, std::int32_t nNext, Point point, Size size, std::int32_t nPos, bool bBottom,
                     std::int32_t nRepeatX, std::int32_t nRepeatY, std::size_t n) {
  // bBottom takes a single byte at offset 32, so what follows is unaligned: nRepeatX at 33,
  // nRepeatY at 37 and the picture's byte count at 41. ReadCanvasImage depends on these offsets.
  ByteSink s = workfile::CanvasRecord(nType, nNext, workfile::kCanvasImage);
  s.I32(point.x).I32(point.y).I32(size.width).I32(size.height).I32(nPos).U8(bBottom ? 1 : 0);
  s.I32(nRepeatX).I32(nRepeatY).I32(static_cast<std::int32_t>(n));
  return s;
}

// The name of a font or text info record: its byte count, then the name
// with its terminator, cut to the field.
void InfoName(ByteSink& s, std::string_view name) {
  // The name goes through a scratch field and is read back from it, so the cut is the one PutName
  // makes for fixed fields, and the count below describes the name that was kept.
  ByteSink field;
  workfile::PutName(field, platform::Utf8ToUtf16(name), workfile::kInfoNameBytes);
  const std::u16string kept = workfile::GetName(RecBody(field.bytes().data(), field.size()), 0, workfile::kInfoNameBytes);
  // The count includes the two-byte terminator. "Arial" has 5 units, so (5 + 1) * 2 = 12 is
  // stored, then 10 bytes of name and 2 zero bytes.
  s.I32(static_cast<std::int32_t>((kept.size() + 1) * 2)).Units(kept).U16(0);
}

// Reads a stored name byte count and the name after it (at most the info
// field's 130 bytes, never past the file's end); false when it cannot.
bool ReadInfoName(CFileIO& file, std::string& name, std::int32_t tail) {
  // The name has no fixed length, so its count is read first. On failure the file position is not
  // put back.
  std::vector<std::uint8_t> count;
  if (workfile::Get(file, count, 4) != 4) return false;
  const std::int32_t n = Field(RecBody(count.data(), count.size()), 0);
  // A negative or oversized count is refused before it sizes a buffer. tail is the size of the
  // fields that must follow the name: with a count of 12 and a tail of 20, at least 32 bytes must
  // be left in the file.
  if (n < 0 || n > static_cast<std::int32_t>(workfile::kInfoNameBytes) || n + tail > file.Size() - file.Tell())
    return false;
  std::vector<std::uint8_t> buf;
  if (workfile::Get(file, buf, n) != n) return false;
  name = platform::Utf16ToUtf8(workfile::TextFromBytes(buf));
  return true;
}

}  // namespace

// The control object owns the file and hands out the same one on later calls, so the file position
// carries over from one public member to the next.
CFileIO* Qorvex::State::WorkFile() {
  if (!m_pExcelCtrl) return nullptr;
  if (!m_pExcelCtrl->pWorkFile) m_pExcelCtrl->pWorkFile = std::make_unique<CFileIO>();
  return m_pExcelCtrl->pWorkFile.get();
}

// Needs no open book. Failure shows in the result; unless an exception is caught, the error number
// is left alone.
bool Qorvex::OpenWorkFile(std::string_view strFileName) {
  return m_->Guard(bool{}, [&]() -> bool {
    CFileIO* file = m_->WorkFile();
    return file != nullptr && workfile::Open(*file, std::string(strFileName));
  });
}

// The file object itself stays with the control object, so OpenWorkFile can use it again.
void Qorvex::CloseWorkFile() {
  m_->Guard([&] {
    if (CFileIO* file = m_->WorkFile()) file->Close();
  });
}

// Mode 2 with offset 0 goes to the end of the file, as WriteObjectData uses it. Without a control
// object the result is 0, which is also the position of the file's start.
std::int32_t Qorvex::Seek(std::int32_t off, std::uint32_t mode) {
  return m_->Guard(std::int32_t{}, [&]() -> std::int32_t {
    CFileIO* file = m_->WorkFile();
    return file ? file->Seek(off, mode) : 0;
  });
}

// Writes a bare four-byte number with no record start before it. Read takes it back.
std::int32_t Qorvex::Write(std::int32_t nData) {
  return m_->Guard(std::int32_t{}, [&]() -> std::int32_t {
    ByteSink s;
    s.I32(nData);
    return PutAll(m_->WorkFile(), s);
  });
}

// pData becomes 0 on a short read. A stored 0 looks the same, so callers such as GetTextInfoCount
// test the result for 4.
std::int32_t Qorvex::Read(std::int32_t& pData) {
  return m_->Guard(std::int32_t{}, [&]() -> std::int32_t {
    std::vector<std::uint8_t> buf;
    CFileIO* file = m_->WorkFile();
    const std::int32_t got = file ? workfile::Get(*file, buf, 4) : 0;
    pData = got == 4 ? Field(RecBody(buf.data(), buf.size()), 0) : 0;
    return got;
  });
}

// nLast is the single field of this record, at offset 12.
std::int32_t Qorvex::WriteCanvasBase(std::int32_t nType, std::int32_t nNext, std::int32_t nLast) {
  return m_->Guard(std::int32_t{}, [&]() -> std::int32_t {
    return WriteSingle(m_->WorkFile(), workfile::kCanvasBase, nType, nNext, nLast);
  });
}

// Reads from the current file position, as the other canvas readers do; the caller must have
// placed it at the start of a record of this kind.
std::int32_t Qorvex::ReadCanvasBase(std::int32_t& nType, std::int32_t& nNext, std::int32_t& nLast) {
  return m_->Guard(std::int32_t{}, [&]() -> std::int32_t {
    return ReadSingle(m_->WorkFile(), workfile::kCanvasBase, nType, nNext, nLast);
  });
}

// After the record start come x at 12, y at 16 and nArrow at 20, the offsets ReadCanvasMoveTo
// uses.
std::int32_t Qorvex::WriteCanvasMoveTo(std::int32_t nType, std::int32_t nNext, Point point, std::int32_t nArrow) {
  return m_->Guard(std::int32_t{}, [&]() -> std::int32_t {
    ByteSink s = workfile::CanvasRecord(nType, nNext, workfile::kCanvasMoveTo);
    s.I32(point.x).I32(point.y).I32(nArrow);
    return PutAll(m_->WorkFile(), s);
  });
}

// The member called fixes how many bytes are read. nType is handed back as stored and not compared
// with an expected type, so telling record kinds apart is up to the caller.
std::int32_t Qorvex::ReadCanvasMoveTo(std::int32_t& nType, std::int32_t& nNext, Point& point, std::int32_t& nArrow) {
  return m_->Guard(std::int32_t{}, [&]() -> std::int32_t {
    std::vector<std::uint8_t> buf;
    const std::int32_t got = ReadCanvas(m_->WorkFile(), workfile::kCanvasMoveTo, buf, nType, nNext);
    const RecBody b(buf.data(), buf.size());
    point = {Field(b, 12), Field(b, 16)};
    nArrow = Field(b, 20);
    return got;
  });
}

// The first three fields stand where a move-to record has them. nStyle follows at 24, nWeight at
// 28 and the two colours at 32 and 36.
std::int32_t Qorvex::WriteCanvasLineTo(std::int32_t nType, std::int32_t nNext, Point point, std::int32_t nArrow,
                                       std::int32_t nStyle, std::int32_t nWeight, Color clrFore, Color clrBack) {
  return m_->Guard(std::int32_t{}, [&]() -> std::int32_t {
    ByteSink s = workfile::CanvasRecord(nType, nNext, workfile::kCanvasLineTo);
    s.I32(point.x).I32(point.y).I32(nArrow).I32(nStyle).I32(nWeight).U32(Argb(clrFore)).U32(Argb(clrBack));
    return PutAll(m_->WorkFile(), s);
  });
}

// The offsets mirror the order of writing in WriteCanvasLineTo: a field inserted there moves the
// ones behind it by its size here.
std::int32_t Qorvex::ReadCanvasLineTo(std::int32_t& nType, std::int32_t& nNext, Point& point, std::int32_t& nArrow,
                                      std::int32_t& nStyle, std::int32_t& nWeight, Color& clrFore, Color& clrBack) {
  return m_->Guard(std::int32_t{}, [&]() -> std::int32_t {
    std::vector<std::uint8_t> buf;
    const std::int32_t got = ReadCanvas(m_->WorkFile(), workfile::kCanvasLineTo, buf, nType, nNext);
    const RecBody b(buf.data(), buf.size());
    point = {Field(b, 12), Field(b, 16)};
    nArrow = Field(b, 20);
    nStyle = Field(b, 24);
    nWeight = Field(b, 28);
    clrFore = ColorAt(b, 32);
    clrBack = ColorAt(b, 36);
    return got;
  });
}

// The flag is stored as a full 32-bit 1 or 0, unlike the single byte of the image record.
std::int32_t Qorvex::WriteCanvasFillColor(std::int32_t nType, std::int32_t nNext, Color color, bool bTranslucence) {
  return m_->Guard(std::int32_t{}, [&]() -> std::int32_t {
    ByteSink s = workfile::CanvasRecord(nType, nNext, workfile::kCanvasFillColor);
    s.U32(Argb(color)).I32(bTranslucence ? 1 : 0);
    return PutAll(m_->WorkFile(), s);
  });
}

std::int32_t Qorvex::ReadCanvasFillColor(std::int32_t& nType, std::int32_t& nNext, Color& color, bool& bTranslucence) {
  return m_->Guard(std::int32_t{}, [&]() -> std::int32_t {
    std::vector<std::uint8_t> buf;
    const std::int32_t got = ReadCanvas(m_->WorkFile(), workfile::kCanvasFillColor, buf, nType, nNext);
    const RecBody b(buf.data(), buf.size());
    color = ColorAt(b, 12);
    // Exactly 1 counts as true; another stored value reads as false.
    bTranslucence = Field(b, 16) == 1;
    return got;
  });
}

// Shares its field layout with the gradation record. The two differ in the length constant and in
// what the caller passes as nType.
std::int32_t Qorvex::WriteCanvasFillPattern(std::int32_t nType, std::int32_t nNext, std::int32_t nPattern,
                                            Color clrFore, Color clrBack) {
  return m_->Guard(std::int32_t{}, [&]() -> std::int32_t {
    return WriteValueColors(m_->WorkFile(), workfile::kCanvasFillPattern, nType, nNext, nPattern, clrFore, clrBack);
  });
}

// nPattern comes from offset 12, clrFore from 16 and clrBack from 20, through the helper shared
// with the gradation reader.
std::int32_t Qorvex::ReadCanvasFillPattern(std::int32_t& nType, std::int32_t& nNext, std::int32_t& nPattern,
                                           Color& clrFore, Color& clrBack) {
  return m_->Guard(std::int32_t{}, [&]() -> std::int32_t {
    return ReadValueColors(m_->WorkFile(), workfile::kCanvasFillPattern, nType, nNext, nPattern, clrFore, clrBack);
  });
}

// Same shape as the base record: one number after the record start.
std::int32_t Qorvex::WriteCanvasFillTexture(std::int32_t nType, std::int32_t nNext, std::int32_t nTexture) {
  return m_->Guard(std::int32_t{}, [&]() -> std::int32_t {
    return WriteSingle(m_->WorkFile(), workfile::kCanvasFillTexture, nType, nNext, nTexture);
  });
}

// Gives nTexture 0 without a file; the byte count tells that apart from a stored 0.
std::int32_t Qorvex::ReadCanvasFillTexture(std::int32_t& nType, std::int32_t& nNext, std::int32_t& nTexture) {
  return m_->Guard(std::int32_t{}, [&]() -> std::int32_t {
    return ReadSingle(m_->WorkFile(), workfile::kCanvasFillTexture, nType, nNext, nTexture);
  });
}

// nType2 is a field of its own at offset 12, where a pattern record has nPattern. It is separate
// from nType in the record start.
std::int32_t Qorvex::WriteCanvasFillGradation(std::int32_t nType, std::int32_t nNext, std::int32_t nType2, Color clr1,
                                              Color clr2) {
  return m_->Guard(std::int32_t{}, [&]() -> std::int32_t {
    return WriteValueColors(m_->WorkFile(), workfile::kCanvasFillGradation, nType, nNext, nType2, clr1, clr2);
  });
}

// The colours return in the order they were written, clr1 from offset 16 and clr2 from 20.
std::int32_t Qorvex::ReadCanvasFillGradation(std::int32_t& nType, std::int32_t& nNext, std::int32_t& nType2,
                                             Color& clr1, Color& clr2) {
  return m_->Guard(std::int32_t{}, [&]() -> std::int32_t {
    return ReadValueColors(m_->WorkFile(), workfile::kCanvasFillGradation, nType, nNext, nType2, clr1, clr2);
  });
}

// Eight numbers of four bytes follow the record start, from x at offset 12 to nFit at 40. The
// order of this chain is the file format, so reordering it breaks files already written.
std::int32_t Qorvex::WriteCanvasTextRect(std::int32_t nType, std::int32_t nNext, Point point, Size size,
                                         std::int32_t nHorz, std::int32_t nVert, std::int32_t nOrientation,
                                         std::int32_t nFit) {
  return m_->Guard(std::int32_t{}, [&]() -> std::int32_t {
    ByteSink s = workfile::CanvasRecord(nType, nNext, workfile::kCanvasTextRect);
    s.I32(point.x).I32(point.y).I32(size.width).I32(size.height).I32(nHorz).I32(nVert).I32(nOrientation).I32(nFit);
    return PutAll(m_->WorkFile(), s);
  });
}

// The size is read as width and height, not as a second corner, just as it was written.
std::int32_t Qorvex::ReadCanvasTextRect(std::int32_t& nType, std::int32_t& nNext, Point& point, Size& size,
                                        std::int32_t& nHorz, std::int32_t& nVert, std::int32_t& nOrientation,
                                        std::int32_t& nFit) {
  return m_->Guard(std::int32_t{}, [&]() -> std::int32_t {
    std::vector<std::uint8_t> buf;
    const std::int32_t got = ReadCanvas(m_->WorkFile(), workfile::kCanvasTextRect, buf, nType, nNext);
    const RecBody b(buf.data(), buf.size());
    point = {Field(b, 12), Field(b, 16)};
    size = {Field(b, 20), Field(b, 24)};
    nHorz = Field(b, 28);
    nVert = Field(b, 32);
    nOrientation = Field(b, 36);
    nFit = Field(b, 40);
    return got;
  });
}

// The point and size stand at the same offsets as in a text rectangle record. The line fields
// start at 32 after nShapeType, and nPoint ends the record at 52.
std::int32_t Qorvex::WriteCanvasShape(std::int32_t nType, std::int32_t nNext, Point point, Size size,
                                      std::int32_t nShapeType, std::int32_t nLineStyle, std::int32_t nLineWeight,
                                      Color clrLineFore, Color clrLineBack, std::int32_t nAngle, std::int32_t nPoint) {
  return m_->Guard(std::int32_t{}, [&]() -> std::int32_t {
    ByteSink s = workfile::CanvasRecord(nType, nNext, workfile::kCanvasShape);
    s.I32(point.x).I32(point.y).I32(size.width).I32(size.height).I32(nShapeType).I32(nLineStyle).I32(nLineWeight);
    s.U32(Argb(clrLineFore)).U32(Argb(clrLineBack)).I32(nAngle).I32(nPoint);
    return PutAll(m_->WorkFile(), s);
  });
}

// The colours at 40 and 44 lie between plain numbers. They go through ColorAt so that their bits
// return unchanged.
std::int32_t Qorvex::ReadCanvasShape(std::int32_t& nType, std::int32_t& nNext, Point& point, Size& size,
                                     std::int32_t& nShapeType, std::int32_t& nLineStyle, std::int32_t& nLineWeight,
                                     Color& clrLineFore, Color& clrLineBack, std::int32_t& nAngle,
                                     std::int32_t& nPoint) {
  return m_->Guard(std::int32_t{}, [&]() -> std::int32_t {
    std::vector<std::uint8_t> buf;
    const std::int32_t got = ReadCanvas(m_->WorkFile(), workfile::kCanvasShape, buf, nType, nNext);
    const RecBody b(buf.data(), buf.size());
    point = {Field(b, 12), Field(b, 16)};
    size = {Field(b, 20), Field(b, 24)};
    nShapeType = Field(b, 28);
    nLineStyle = Field(b, 32);
    nLineWeight = Field(b, 36);
    clrLineFore = ColorAt(b, 40);
    clrLineBack = ColorAt(b, 44);
    nAngle = Field(b, 48);
    nPoint = Field(b, 52);
    return got;
  });
}

std::int32_t Qorvex::WriteCanvasTextOut(std::int32_t nType, std::int32_t nNext, Point point,
                                        std::string_view strFontName, double dblFontPoint, std::int32_t nFontStyle,
                                        std::int32_t nUnderLine, Color color, std::string_view strText) {
  return m_->Guard(std::int32_t{}, [&]() -> std::int32_t {
    ByteSink text;
    // Built first because the record carries the text's byte count, and because a text that is too
    // long must stop the call before a byte is written.
    if (!TextPart(strText, text)) return 0;
    ByteSink s = workfile::CanvasRecord(nType, nNext, workfile::kCanvasTextOut);
    s.I32(point.x).I32(point.y);
    // A field of fixed size, so the offsets behind it do not depend on the name's length. It
    // begins at 20 and the point size follows at 86, which leaves 66 bytes for the name.
    workfile::PutName(s, platform::Utf8ToUtf16(strFontName), workfile::kFontNameField);
    s.F64(dblFontPoint).I32(nFontStyle).I32(nUnderLine).U32(Argb(color)).I32(static_cast<std::int32_t>(text.size()));
    return PutWithText(m_->WorkFile(), s, text);
  });
}

// Reads the record first and then the text behind it. The result is the sum of both, so a full
// read gives the record length plus the count stored at 106.
std::int32_t Qorvex::ReadCanvasTextOut(std::int32_t& nType, std::int32_t& nNext, Point& point,
                                       std::string& strFontName, double& dblFontPoint, std::int32_t& nFontStyle,
                                       std::int32_t& nUnderLine, Color& color, std::string& strText) {
  return m_->Guard(std::int32_t{}, [&]() -> std::int32_t {
    std::vector<std::uint8_t> buf;
    CFileIO* file = m_->WorkFile();
    const std::int32_t got = ReadCanvas(file, workfile::kCanvasTextOut, buf, nType, nNext);
    const RecBody b(buf.data(), buf.size());
    point = {Field(b, 12), Field(b, 16)};
    strFontName = platform::Utf16ToUtf8(workfile::GetName(b, 20, workfile::kFontNameField));
    // Set before the read, so that a value F64 does not fill in is 0 and not the caller's old one.
    dblFontPoint = 0;
    b.F64(86, dblFontPoint);
    nFontStyle = Field(b, 94);
    nUnderLine = Field(b, 98);
    color = ColorAt(b, 102);
    strText.clear();
    // The byte count stands at the end of the record. After a short read it cannot be relied on,
    // so no text is read and strText stays empty.
    if (got < workfile::kCanvasTextOut) return got;
    return got + ReadText(file, b, 106, strText);
  });
}

// Like WriteCanvasTextOut but without a point, so each field stands 8 bytes earlier: the font name
// at 12 and not 20, the point size at 78 and not 86.
std::int32_t Qorvex::WriteCanvasTextOut2(std::int32_t nType, std::int32_t nNext, std::string_view strFontName,
                                         double dblFontPoint, std::int32_t nFontStyle, std::int32_t nUnderLine,
                                         Color color, std::string_view strText) {
  return m_->Guard(std::int32_t{}, [&]() -> std::int32_t {
    ByteSink text;
    if (!TextPart(strText, text)) return 0;
    ByteSink s = workfile::CanvasRecord(nType, nNext, workfile::kCanvasTextOut2);
    workfile::PutName(s, platform::Utf8ToUtf16(strFontName), workfile::kFontNameField);
    s.F64(dblFontPoint).I32(nFontStyle).I32(nUnderLine).U32(Argb(color)).I32(static_cast<std::int32_t>(text.size()));
    return PutWithText(m_->WorkFile(), s, text);
  });
}

std::int32_t Qorvex::ReadCanvasTextOut2(std::int32_t& nType, std::int32_t& nNext, std::string& strFontName,
                                        double& dblFontPoint, std::int32_t& nFontStyle, std::int32_t& nUnderLine,
                                        Color& color, std::string& strText) {
  return m_->Guard(std::int32_t{}, [&]() -> std::int32_t {
    std::vector<std::uint8_t> buf;
    CFileIO* file = m_->WorkFile();
    // The length constant here and in the test below must be the one for this record kind. The
    // plain text-out record is 8 bytes longer, and its length would swallow the beginning of the
    // text.
    const std::int32_t got = ReadCanvas(file, workfile::kCanvasTextOut2, buf, nType, nNext);
    const RecBody b(buf.data(), buf.size());
    strFontName = platform::Utf16ToUtf8(workfile::GetName(b, 12, workfile::kFontNameField));
    dblFontPoint = 0;
    b.F64(78, dblFontPoint);
    nFontStyle = Field(b, 86);
    nUnderLine = Field(b, 90);
    color = ColorAt(b, 94);
    strText.clear();
    // strText has been cleared by now, so a short record leaves it empty and not with the text of
    // an earlier call.
    if (got < workfile::kCanvasTextOut2) return got;
    return got + ReadText(file, b, 98, strText);
  });
}

// Converts the image and hands it on, so images and metafiles are stored alike and ReadCanvasImage
// reads both. An image that gives an empty metafile writes nothing and returns 0.
std::int32_t Qorvex::WriteCanvasImage(std::int32_t nType, std::int32_t nNext, Point point, Size size,
                                      std::int32_t nPos, bool bBottom, std::int32_t nRepeatX, std::int32_t nRepeatY,
                                      const Image& imgDraw) {
  return m_->Guard(std::int32_t{}, [&]() -> std::int32_t {
    const Metafile mf = Metafile::FromImage(imgDraw);
    return WriteCanvasMetafile(nType, nNext, point, size, nPos, bBottom, nRepeatX, nRepeatY, mf);
  });
}

std::int32_t Qorvex::WriteCanvasMetafile(std::int32_t nType, std::int32_t nNext, Point point, Size size,
                                         std::int32_t nPos, bool bBottom, std::int32_t nRepeatX, std::int32_t nRepeatY,
                                         const Metafile& mfDraw) {
  return m_->Guard(std::int32_t{}, [&]() -> std::int32_t {
    // Checked before the record is built, so that no image record is written without a picture
    // behind it.
    if (!mfDraw) return 0;
    const std::span<const std::uint8_t> bytes = mfDraw.Bytes();
    // A copy of the picture, made because PutWithText takes its second part as a ByteSink. For a
    // large picture this briefly doubles the memory used.
    ByteSink picture;
    picture.Bytes(bytes);
    return PutWithText(m_->WorkFile(), ImageRecord(nType, nNext, point, size, nPos, bBottom, nRepeatX, nRepeatY, bytes.size()),
                       picture);
  });
}

// Reads pictures written by WriteCanvasImage or WriteCanvasMetafile. The outputs are set even when
// the returned metafile is empty, so they do not show whether the read worked.
Metafile Qorvex::ReadCanvasImage(std::int32_t& nType, std::int32_t& nNext, Point& point, Size& size,
                                 std::int32_t& nPos, bool& bBottom, std::int32_t& nRepeatX, std::int32_t& nRepeatY) {
  return m_->Guard(Metafile{}, [&]() -> Metafile {
    std::vector<std::uint8_t> buf;
    CFileIO* file = m_->WorkFile();
    const std::int32_t got = ReadCanvas(file, workfile::kCanvasImage, buf, nType, nNext);
    const RecBody b(buf.data(), buf.size());
    point = {Field(b, 12), Field(b, 16)};
    size = {Field(b, 20), Field(b, 24)};
    nPos = Field(b, 28);
    // The flag is a single byte at 32, which is why the next numbers are read from the odd offsets
    // 33, 37 and 41.
    std::uint8_t bottom = 0;
    b.U8(32, bottom);
    bBottom = bottom == 1;
    nRepeatX = Field(b, 33);
    nRepeatY = Field(b, 37);
    // Emptied before the early return, so that a failed read does not leave the picture of an
    // earlier call as the last one read.
    m_->m_hEnhMetaFile = Metafile();
    if (file == nullptr || got < workfile::kCanvasImage) return {};
    std::vector<std::uint8_t> picture;
    const std::int32_t n = workfile::GetPayload(*file, picture, Field(b, 41));
    // Built from the bytes really read, n, which can be fewer than the count in the record. The
    // state keeps the metafile as well as returning it.
    m_->m_hEnhMetaFile = Metafile::FromBytes(std::span(picture).first(static_cast<std::size_t>(n)));
    return m_->m_hEnhMetaFile;
  });
}

// Writes 26 numbers of two bytes, 52 bytes in all, with no record start. The order of the list
// fixes the offsets: sTop is the seventh, so it stands at 12.
std::int32_t Qorvex::WriteCellAttr(const CellAttr& attr) {
  return m_->Guard(std::int32_t{}, [&]() -> std::int32_t {
    ByteSink s;
    for (std::int16_t v : {attr.FntNo, attr.FmtNo, attr.alcH, attr.alcK, attr.alcV, attr.alcO, attr.sTop, attr.sBtm,
                           attr.sLft, attr.sRit, attr.pTop, attr.pBtm, attr.pLft, attr.pRit, attr.fPat, attr.fPatFG,
                           attr.fPatBG, attr.fSFit, attr.fMCell, attr.sgDiag, attr.sDiag, attr.pDiag, attr.sIdnt,
                           attr.alcO97, attr.Locked, attr.Hidden})
      s.U16(static_cast<std::uint16_t>(v));
    return PutAll(m_->WorkFile(), s);
  });
}

std::int32_t Qorvex::ReadCellAttr(CellAttr& attr) {
  return m_->Guard(std::int32_t{}, [&]() -> std::int32_t {
    std::vector<std::uint8_t> buf;
    CFileIO* file = m_->WorkFile();
    // Zeroed so that without a file each member reads as 0 and does not keep the caller's value.
    buf.assign(workfile::kCellAttrBytes, 0);
    const std::int32_t got = file ? workfile::Get(*file, buf, workfile::kCellAttrBytes) : 0;
    const RecBody b(buf.data(), buf.size());
    std::size_t off = 0;
    // This list must name the members in the same order as the one in WriteCellAttr. A swap in one
    // of them exchanges two values and raises no error.
    for (std::int16_t* f : {&attr.FntNo, &attr.FmtNo, &attr.alcH, &attr.alcK, &attr.alcV, &attr.alcO, &attr.sTop,
                            &attr.sBtm, &attr.sLft, &attr.sRit, &attr.pTop, &attr.pBtm, &attr.pLft, &attr.pRit,
                            &attr.fPat, &attr.fPatFG, &attr.fPatBG, &attr.fSFit, &attr.fMCell, &attr.sgDiag,
                            &attr.sDiag, &attr.pDiag, &attr.sIdnt, &attr.alcO97, &attr.Locked, &attr.Hidden}) {
      std::uint16_t v = 0;
      b.U16(off, v);
      *f = static_cast<std::int16_t>(v);
      off += 2;
    }
    return got;
  });
}

// The result is 1 or 0, not a byte count as for the canvas records. With the name "Arial" the
// record takes 4 + 12 + 20 = 36 bytes.
std::int32_t Qorvex::WriteFontInfo(std::string_view fontname, double point, std::int32_t color, std::int32_t style,
                                   std::int32_t uline) {
  return m_->Guard(std::int32_t{}, [&]() -> std::int32_t {
    ByteSink s;
    InfoName(s, fontname);
    s.F64(point).I32(color).I32(style).I32(uline);
    return PutAll(m_->WorkFile(), s) != 0 ? 1 : 0;
  });
}

// The caller's variables are set after the last read has succeeded, so a result of 0 leaves them
// as they were.
std::int32_t Qorvex::ReadFontInfo(std::string& fontname, double& point, std::int32_t& color, std::int32_t& style,
                                  std::int32_t& uline) {
  return m_->Guard(std::int32_t{}, [&]() -> std::int32_t {
    CFileIO* file = m_->WorkFile();
    if (file == nullptr) return 0;
    constexpr std::int32_t kTail = 8 + 4 + 4 + 4;  // point, colour, style, underline
    std::string name;
    // Passing kTail makes the call fail when the name would fit in the file but the 20 bytes after
    // it would not.
    if (!ReadInfoName(*file, name, kTail)) return 0;
    std::vector<std::uint8_t> buf;
    if (workfile::Get(*file, buf, kTail) != kTail) return 0;
    const RecBody b(buf.data(), buf.size());
    fontname = std::move(name);
    b.F64(0, point);
    color = Field(b, 8);
    style = Field(b, 12);
    uline = Field(b, 16);
    return 1;
  });
}

// Draws an embedded object and appends the picture to the work file. pOffset is set on success
// alone; seeking to it prepares ReadObjectData. With oleflg false there is nothing to draw and
// errNoData is set.
void Qorvex::WriteObjectData(std::int32_t pos, std::int32_t width, std::int32_t height, bool oleflg,
                             std::int32_t& pOffset) {
  m_->Guard([&] {
    if (!m_->IsValid()) return;
    m_->SetError(errNoError);
    cfb::Storage* storage = nullptr;
    if (!oleflg || XP_GetObjectData(m_->Book(), m_->Sheet(), pos, &storage, 1) != 0 || storage == nullptr) {
      m_->SetError(errNoData);
      return;
    }
    std::vector<std::uint8_t> picture;
    if (RenderPresentation(*storage, width, height, picture) != kPresentationDrawn) {
      m_->SetError(errNoData);
      return;
    }
    CFileIO* file = m_->WorkFile();
    // WorkFile gives an object even when no file has been opened, so a null test alone is not
    // enough here.
    if (file == nullptr || !file->IsOpen()) {
      m_->SetError(errWrite);
      return;
    }
    // Taken before writing, because it becomes the record's offset. With 100 bytes in the file and
    // a picture of 40, the new record takes bytes 100 to 143 and pOffset is 100.
    const std::int32_t end = file->Size();
    ByteSink record;
    // Count and picture go into one buffer and out in a single Put, the layout ReadObjectData
    // expects.
    record.I32(static_cast<std::int32_t>(picture.size())).Bytes(picture);
    // The position may be anywhere after earlier reads, so it is moved first. The test that it
    // really is at the end keeps the picture from overwriting other records.
    if (file->Seek(0, 2) != end || workfile::Put(*file, record.bytes()) == 0) {
      m_->SetError(errWrite);
      return;
    }
    pOffset = end;
  });
}

// Reads at the current position, so the caller first seeks to the offset WriteObjectData gave. The
// position then stands behind the picture.
Metafile Qorvex::ReadObjectData() {
  return m_->Guard(Metafile{}, [&]() -> Metafile {
    CFileIO* file = m_->WorkFile();
    if (file == nullptr) return {};
    m_->m_hEnhMetaFile = Metafile();
    std::int32_t n = 0;
    // Read moves past the four-byte count, which leaves the position at the first byte of the
    // picture for GetPayload.
    if (Read(n) != 4) return {};
    std::vector<std::uint8_t> picture;
    const std::int32_t got = workfile::GetPayload(*file, picture, n);
    m_->m_hEnhMetaFile = Metafile::FromBytes(std::span(picture).first(static_cast<std::size_t>(got)));
    return m_->m_hEnhMetaFile;
  });
}

// Builds the whole list in memory and writes it at once, so a text that is too long in a later
// entry leaves the file unchanged. A count of 0 stores just the number 0.
std::int32_t Qorvex::WriteTextInfo(std::span<const TextInfo> textinfo, std::int32_t count) {
  return m_->Guard(std::int32_t{}, [&]() -> std::int32_t {
    if (count < 0 || static_cast<std::size_t>(count) > textinfo.size()) {
      m_->SetError(errParam);
      return 0;
    }
    ByteSink s;
    s.I32(count);
    for (const TextInfo& t : textinfo.first(static_cast<std::size_t>(count))) {
      s.I32(t.nType);
      InfoName(s, t.strFontName);
      s.F64(t.dblFontPoint).I32(t.nFontColor).I32(t.nFontStyle).I32(t.nFontULine);
      ByteSink text;
      if (!TextPart(t.strText, text)) return 0;
      // The count goes before the text and is in bytes. ReadTextInfo finds it at offset 20 of the
      // fixed fields that follow the name.
      s.I32(static_cast<std::int32_t>(text.size())).Bytes(text.bytes());
    }
    return PutAll(m_->WorkFile(), s) != 0 ? 1 : 0;
  });
}

// Reads the number WriteTextInfo put first and moves past it. It must be called before
// ReadTextInfo, which starts at the first entry and would otherwise take the count for a type.
std::int32_t Qorvex::GetTextInfoCount() {
  return m_->Guard(std::int32_t{}, [&]() -> std::int32_t {
    std::int32_t count = 0;
    return Read(count) == 4 ? count : 0;
  });
}

// Reads count entries from the current position. A result of 0 can leave the first entries of the
// span already replaced and the rest untouched.
std::int32_t Qorvex::ReadTextInfo(std::span<TextInfo> textinfo, std::int32_t count) {
  return m_->Guard(std::int32_t{}, [&]() -> std::int32_t {
    if (count < 0 || static_cast<std::size_t>(count) > textinfo.size()) {
      m_->SetError(errParam);
      return 0;
    }
    CFileIO* file = m_->WorkFile();
    if (file == nullptr) return 0;
    constexpr std::int32_t kFields = 8 + 4 + 4 + 4 + 4;  // point, colour, style, underline, text count
    for (TextInfo& t : textinfo.first(static_cast<std::size_t>(count))) {
      std::vector<std::uint8_t> buf;
      if (workfile::Get(*file, buf, 4) != 4) return 0;
      // Filled apart from the caller's entry and moved over at the end, so a failure halfway
      // through does not leave an entry half old and half new.
      TextInfo item;
      item.nType = Field(RecBody(buf.data(), buf.size()), 0);
      if (!ReadInfoName(*file, item.strFontName, kFields)) return 0;
      if (workfile::Get(*file, buf, kFields) != kFields) return 0;
      // buf is used again for the fixed fields, so a new view is needed: the earlier one was made
      // for the four bytes of the type.
      const RecBody b(buf.data(), buf.size());
      b.F64(0, item.dblFontPoint);
      item.nFontColor = Field(b, 8);
      item.nFontStyle = Field(b, 12);
      item.nFontULine = Field(b, 16);
      // A text shorter than its stored count means the file ends too early. The entry is then
      // dropped and the call gives 0.
      if (ReadText(file, b, 20, item.strText) != Field(b, 20)) return 0;
      t = std::move(item);  // clrText is not stored: it reads as the empty colour
    }
    return 1;
  });
}

}  // namespace QorvexR
