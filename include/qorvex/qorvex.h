// Qorvex: writer and reader of BIFF5 / BIFF8 .xls workbooks.
//
// One object of QorvexR::Qorvex is one component. It holds a work book of
// its own and any number of further books opened with the ...Ex members; every
// other member works on the current book and reports failures through
// ErrorNo() / ErrorMessage().
//
// Conventions of this interface:
// - Strings are UTF-8 (std::string_view in, std::string out). Plain string
//   literals are UTF-8 with g++ and clang, so xl.CreateBook("表.xls", ...)
//   works; u8"" literals (char8_t) are not accepted. An empty string stands for
//   the "null" string.
// - Lengths counted in UTF-16 units (for instance the 516-unit limit of file
//   names) are counted in UTF-16 units of the converted text.
// - No exception leaves the library: every member catches what it must and
//   reports an error number.
// - Enumerations are unscoped and have std::int32_t as underlying type, so that
//   a line style and a colour add (lsThick + xcRed); members take std::int32_t
//   where such sums are allowed.
// - The xlAttr enumerators share their names with members of Qorvex
//   (Format, Box, Fit, ...): inside code that uses the class, write
//   xlAttr::Format to name the enumerator.
// - Qorvex is neither copyable nor movable: book identifiers handed out by the
//   ...Ex members refer to the component that made them.
#ifndef QORVEX_QORVEX_H
#define QORVEX_QORVEX_H

#include <qorvex/export.h>
#include <qorvex/version.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

namespace QorvexR {

enum xlVersion : std::int32_t {
  ver95 = 95,
  ver97 = 97,
  ver2000 = 2000,
  ver2002 = 2002,
  ver2003 = 2003,
};

// Error numbers. ErrorNo() may also hold numbers without an enumerator; their
// message is "存在しないエラーです。".
enum xlErrorNo : std::int32_t {
  errNoError = 0,
  errDontOpen = 1,
  errFileHandle = 2,
  errNotOpen = 3,
  errSheetNo = 4,
  errWrite = 5,
  errAction = 6,
  errDataCat = 7,
  errErrorValue = 8,
  errComboFile = 9,
  errClear = 20,
  errCopy = 21,
  errPaste = 22,
  errInsert = 23,
  errDelete = 24,
  errLength = 31,
  errLocate = 32,
  errAttr = 33,
  errParam = 34,
  errNoData = 35,
  errEndOfData = 36,
  errVarPoint = 37,
  errBreakCount = 38,
  errMemory1 = 40,
  errMemory2 = 41,
  errOther = 50,
  errFunction = 100,
  errCreate = 300,
  errTempCreate = 301,
  errTempOpen = 302,
  errStream = 303,
  errProtect = 304,
  errDoubleOpen = 305,
  errPassword = 306,  // the book is encrypted with a password (only the format's default one opens)
  errMutex = 400,
  errMaxFileName = 401,
  errInvalidFileName = 402,
  errEmbedFile = 403,
};

enum xlColor : std::int32_t {
  xcDefault = 0,
  xcBlack = 8,
  xcWhite = 9,
  xcRed = 10,
  xcGreen = 11,
  xcBlue = 12,
  xcYellow = 13,
  xcPink = 14,
  xcCyan = 15,
};

enum xlFontStyle : std::int32_t {
  xsDefault = 0,
  xsNormal = 0,
  xsBold = 1,
  xsItalic = 2,
  xsStrike = 4,
  xsUp = 8,
  xsDown = 16,
};

enum xlFontULine : std::int32_t {
  fuDefault = 0,
  fuNone = 0,
  fuNormal = 1,
  fuDouble = 2,
};

enum xlLineStyle : std::int32_t {
  lsDefault = 0,
  lsNone = 0,
  lsNormal = 1 << 24,
  lsThick = 2 << 24,
  lsBroken = 3 << 24,
  lsDot = 4 << 24,
  lsThick2 = 5 << 24,
  lsDouble = 6 << 24,
  lsSlender = 7 << 24,
  lsMidBroken = 8 << 24,
  lsSlnChain1 = 9 << 24,
  lsMidChain1 = 10 << 24,
  lsSlnChain2 = 11 << 24,
  lsMidChain2 = 12 << 24,
  lsMidChains = 13 << 24,
};

enum xlPattern : std::int32_t {
  pn01 = 1 << 24, pn02 = 2 << 24, pn03 = 3 << 24, pn04 = 4 << 24,
  pn05 = 5 << 24, pn06 = 6 << 24, pn07 = 7 << 24, pn08 = 8 << 24,
  pn09 = 9 << 24, pn10 = 10 << 24, pn11 = 11 << 24, pn12 = 12 << 24,
  pn13 = 13 << 24, pn14 = 14 << 24, pn15 = 15 << 24, pn16 = 16 << 24,
  pn17 = 17 << 24, pn18 = 18 << 24,
};

enum xlBoxType : std::int32_t {
  btBox = 0, btLtc = 1, btOver = 2, btUnder = 3, btLeft = 4, btRight = 5,
};

enum xlPosHorz : std::int32_t {
  phNormal = 20, phLeft = 21, phCenter = 22, phRight = 23,
  phLoop = 24, phBothEven = 25, phSelCenter = 26, phEven = 27,
};

enum xlPosVert : std::int32_t {
  pvUp = 0, pvCenter = 1, pvDown = 2, pvBothEven = 3, pvEven = 4,
};

enum xlPosTurn : std::int32_t {
  ptHorz = 100, ptVert = 101, ptRvTurn90 = 102, ptTurn90 = 103,
};

// Attribute numbers. The names are also member names of Qorvex: write
// xlAttr::Format where the enumerator is meant.
enum xlAttr : std::int32_t {
  Format = 0, FontName = 1, FontPoint = 2, FontColor = 3, FontStyle = 4,
  FontULine = 5, LineRight = 6, LineLeft = 7, LineTop = 8, LineBottom = 9,
  LineRightUp = 10, LineLeftUp = 11, Box = 12, Pattern = 13, BackColor = 14,
  PosHorz = 15, PosVert = 16, PosTurn = 17, OverReturn = 18, Fit = 19,
  Joint = 20, Break = 21,
};

enum xlPoint : std::int32_t { ptMaxPoint = 0, ptEndPoint = 1 };

enum xlPaperSize : std::int32_t {
  psLetter = 1, psRejoer = 3, psRegal = 5, psExecutive = 7,
  psA3 = 8, psA4 = 9, psA5 = 11, psB4 = 12, psB5 = 13,
};

enum xlOrient : std::int32_t { orLandscape = 0, orPortrait = 2 };

enum xlVarInsertMode : std::int32_t {
  vmAll = 0, vmInvalidAnswer = 1, vmInvalidTextBox = 2, vmInvalidCellText = 4,
};

// A line style or pattern combined with a colour: the two occupy disjoint
// bits, so + and | give the same value. These overloads keep such sums free
// of C++20's deprecated arithmetic between different enumerations.
constexpr std::int32_t operator+(xlLineStyle a, xlColor b) noexcept { return std::int32_t(a) + std::int32_t(b); }
constexpr std::int32_t operator+(xlColor a, xlLineStyle b) noexcept { return std::int32_t(a) + std::int32_t(b); }
constexpr std::int32_t operator+(xlPattern a, xlColor b) noexcept { return std::int32_t(a) + std::int32_t(b); }
constexpr std::int32_t operator+(xlColor a, xlPattern b) noexcept { return std::int32_t(a) + std::int32_t(b); }
constexpr std::int32_t operator|(xlLineStyle a, xlColor b) noexcept { return std::int32_t(a) | std::int32_t(b); }
constexpr std::int32_t operator|(xlColor a, xlLineStyle b) noexcept { return std::int32_t(a) | std::int32_t(b); }
constexpr std::int32_t operator|(xlPattern a, xlColor b) noexcept { return std::int32_t(a) | std::int32_t(b); }
constexpr std::int32_t operator|(xlColor a, xlPattern b) noexcept { return std::int32_t(a) | std::int32_t(b); }

// ---- Value types -----------------------------------------------------------

struct Size {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct Rect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// The attributes of a cell format: 26 fields, -1 for "not set" (999 for
// alcO97). Field meanings follow the XF record: font and format numbers,
// alignment, wrap, orientation, the four edges (style, colour), fill,
// shrink, merge, diagonals, indent, rotation, protection.
struct CellAttr {
  std::int16_t FntNo = -1;
  std::int16_t FmtNo = -1;
  std::int16_t alcH = -1;
  std::int16_t alcK = -1;
  std::int16_t alcV = -1;
  std::int16_t alcO = -1;
  std::int16_t sTop = -1;
  std::int16_t sBtm = -1;
  std::int16_t sLft = -1;
  std::int16_t sRit = -1;
  std::int16_t pTop = -1;
  std::int16_t pBtm = -1;
  std::int16_t pLft = -1;
  std::int16_t pRit = -1;
  std::int16_t fPat = -1;
  std::int16_t fPatFG = -1;
  std::int16_t fPatBG = -1;
  std::int16_t fSFit = -1;
  std::int16_t fMCell = -1;
  std::int16_t sgDiag = -1;
  std::int16_t sDiag = -1;
  std::int16_t pDiag = -1;
  std::int16_t sIdnt = -1;
  std::int16_t alcO97 = 999;
  std::int16_t Locked = -1;
  std::int16_t Hidden = -1;
};

// A device context: the resolution that screen fonts are made and text is
// measured for.
struct DeviceContext {
  std::int32_t dpiX = 96;
  std::int32_t dpiY = 96;
};

// The description of a screen font: height in pixels (negative: the
// character height), average width (0: the face's own), escapement and
// orientation in tenths of a degree, weight (400 normal, 700 bold), the
// character set (1 default, 128 Shift-JIS) and the face name.
struct FontDescription {
  std::int32_t height = 0;
  std::int32_t width = 0;
  std::int32_t escapement = 0;
  std::int32_t orientation = 0;
  std::int32_t weight = 0;
  bool italic = false;
  bool underline = false;
  bool strikeOut = false;
  std::uint8_t charSet = 0;
  std::string faceName;
};

// A screen font made by GetFont. Copies share the font; it lives as long as
// a handle holds it, and DeleteFont releases the handle it is given. An
// empty handle holds no font.
class FontHandle {
 public:
  FontHandle() = default;
  explicit operator bool() const { return font_ != nullptr; }
  // The font's description; only for a handle that holds a font.
  const FontDescription& description() const { return *font_; }

 private:
  friend class Qorvex;
  std::shared_ptr<const FontDescription> font_;
};

// One run of a rendered header or footer section (FormatHeaderFooter): its
// font and attributes and its text. nType is not set by the renderer.
// nFontStyle holds xlFontStyle bits, nFontULine an xlFontULine value.
// clrText is a colour as 0xAARRGGBB; no value is the empty colour.
struct TextInfo {
  std::int32_t nType = 0;
  std::string strFontName;
  double dblFontPoint = 0.0;
  std::int32_t nFontColor = 0;
  std::int32_t nFontStyle = 0;
  std::optional<std::uint32_t> clrText;
  std::int32_t nFontULine = 0;
  std::string strText;
};

// One paper a printer offers: its paper code (1 Letter, 9 A4, ...; codes
// from 257 on for papers without a standard code), name and size in tenths
// of a millimetre.
struct PaperInfo {
  std::int32_t Kind = 0;
  std::string PaperName;
  std::int32_t Width = 0;
  std::int32_t Height = 0;
};

// A printer's settings in the fields of the published DEVMODE structure that
// this library uses (the 8-bit form: dmSize 156 without driver bytes). A
// field the printer does not state is 0 and its dmFields bit is clear:
// 0x1 orientation, 0x2 paper size, 0x4 paper length, 0x8 paper width,
// 0x10 scale, 0x100 copies, 0x400 print quality, 0x800 colour, 0x1000
// duplex, 0x2000 y resolution, 0x8000 collate, 0x10000 form name.
struct DevMode {
  std::string dmDeviceName;  // the printer's name (at most 31 bytes in code page 932)
  std::uint16_t dmSpecVersion = 0x0401;
  std::uint16_t dmDriverVersion = 0;
  std::uint16_t dmSize = 156;
  std::uint16_t dmDriverExtra = 0;
  std::uint32_t dmFields = 0;
  std::int16_t dmOrientation = 0;  // 1 portrait, 2 landscape
  std::int16_t dmPaperSize = 0;    // paper code
  std::int16_t dmPaperLength = 0;  // tenths of a millimetre
  std::int16_t dmPaperWidth = 0;
  std::int16_t dmScale = 0;        // percent
  std::int16_t dmCopies = 0;
  std::int16_t dmDefaultSource = 0;
  std::int16_t dmPrintQuality = 0;  // dots per inch across
  std::int16_t dmColor = 0;         // 1 monochrome, 2 colour
  std::int16_t dmDuplex = 0;        // 1 one-sided, 2 long edge, 3 short edge
  std::int16_t dmYResolution = 0;   // dots per inch down
  std::int16_t dmTTOption = 0;
  std::int16_t dmCollate = 0;
  std::string dmFormName;  // the paper's name (at most 31 bytes in code page 932)
  std::uint16_t dmLogPixels = 0;
};

// The settings GetDevMode fetched. The component that returned the handle
// owns the settings: they stay valid until ReleaseDevMode(handle), the next
// GetDevMode of that component, or its destruction, whichever comes first;
// a handle kept longer must not be dereferenced. Releasing a handle twice,
// a null handle or one of another component changes nothing (errParam); a
// handle never released is freed by the component.
class DevModeHandle {
 public:
  DevModeHandle() = default;
  explicit operator bool() const { return p_ != nullptr; }
  const DevMode* get() const { return p_; }
  const DevMode& operator*() const { return *p_; }
  const DevMode* operator->() const { return p_; }

 private:
  friend class Qorvex;
  DevModeHandle(const DevMode* p, std::uint64_t serial) : p_(p), serial_(serial) {}
  const DevMode* p_ = nullptr;
  std::uint64_t serial_ = 0;
};

// A colour as 32-bit ARGB (alpha in the top byte); 0 is the empty colour.
struct Color {
  std::uint32_t argb = 0;
  bool operator==(const Color&) const = default;
};

// A raster picture: width x height pixels as ARGB, rows from the top.
struct Image {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint32_t> pixels;
};

// An enhanced metafile (EMF). A null metafile holds nothing; copies share
// the bytes, which are checked as a whole metafile when it is made.
class QORVEX_API Metafile {
 public:
  Metafile() = default;
  // A metafile of these bytes, or a null one when they are not a valid
  // enhanced metafile (sizes, records and EOF checked).
  static Metafile FromBytes(std::span<const std::uint8_t> bytes);
  // The image drawn at (0, 0) with its own size in pixels; a null metafile
  // for an image without pixels (or fewer pixels than its size).
  static Metafile FromImage(const Image& img);
  explicit operator bool() const { return data_ != nullptr; }
  // The metafile's bytes; empty for a null metafile.
  std::span<const std::uint8_t> Bytes() const;
  // The bounds of the header in device pixels (width and height counted
  // from the inclusive right and bottom edges); zeros for a null metafile.
  Rect Bounds() const;

 private:
  std::shared_ptr<const std::vector<std::uint8_t>> data_;
};

// A drawing surface that metafiles are played onto: a viewport origin
// (where logical (0, 0) lands), a clip rectangle in surface pixels, and
// the drawing of a picture into a rectangle of logical units, clipped.
class QORVEX_API Graphics {
 public:
  virtual ~Graphics() = default;
  virtual Point ViewportOrigin() const = 0;
  virtual void ViewportOrigin(Point origin) = 0;
  // x, y, width, height in surface pixels.
  virtual Rect Clip() const = 0;
  virtual void Clip(Rect clip) = 0;
  // Draws img stretched to dest (logical units), inside the clip.
  virtual void DrawImage(Rect dest, const Image& img) = 0;
};

// A Graphics over an image in memory, cleared to clear: its clip starts as
// the whole image, its origin at (0, 0).
class QORVEX_API ImageSurface : public Graphics {
 public:
  ImageSurface(std::int32_t width, std::int32_t height, Color clear = Color{0xFFFFFFFFu});
  const Image& image() const { return image_; }
  Point ViewportOrigin() const override { return origin_; }
  void ViewportOrigin(Point origin) override { origin_ = origin; }
  Rect Clip() const override { return clip_; }
  void Clip(Rect clip) override { clip_ = clip; }
  void DrawImage(Rect dest, const Image& img) override;

 private:
  Image image_;
  Point origin_;
  Rect clip_;
};

// A window of the platform; there are none on a server.
struct WindowHandle {
  std::uintptr_t value = 0;
};

// ---- Drawing objects (value types) -----------------------------------------

// One shape's attributes as GetShapeData reads them; colours are colour
// references (0x01000000 + n for palette entry n, else red | green << 8 |
// blue << 16).
struct ShapeData {
  std::int16_t FigureNo = 0;  // shape type x 16 + 2
  std::int32_t YelowPoint = 0;
  std::int32_t YelowPoint2 = 0;
  std::int32_t LineColor = 0;  // -1: no line
  std::int32_t LineDash = 0;
  std::int32_t LineStyle = 0;
  std::int32_t LineWidth = 0;  // EMU
  std::int32_t LinePattern = 0;
  std::int32_t LineFcolor = 0;
  std::int32_t LineBcolor = 0;
  std::int32_t Angle = 0;        // whole degrees
  std::int32_t ArrowDirect = 0;  // 1 flipped horizontally, 2 vertically
  std::int32_t SArrowStyl = 0;
  std::int32_t SArrowSize = 0;
  std::int32_t EArrowStyl = 0;
  std::int32_t EArrowSize = 0;
  bool NoFillFlg = false;
  bool HalfClsFlg = false;
  std::int32_t FillColor = 0;
  std::int32_t FillEffect = 0;  // 0 solid, 1 pattern, 2 texture, 3 picture, 4 gradient
  std::int32_t TextureNo = 0;
  std::int32_t PatternNo = 0;
  std::string BitMapFile;  // picture name of a picture fill
  std::int32_t ColorType = 0;
  std::int32_t PatFcolor = 0;
  std::int32_t PatBcolor = 0;
  std::int32_t GradFcolor = 0;
  std::int32_t GradBcolor = 0;
  std::int32_t FixedType = 0;
  std::int32_t Gradation = 0;
  std::int32_t Variation = 0;
  Rect TxtBoxMrg;  // text margins in 0.1 mm: x left, y top, width right - left, height bottom - top
  bool OleFlg = false;
};

// A shape's cell anchor: first column and its offset in 1/1024 of the
// column, first row and its offset in 1/256 of the row, then the last
// corner; nSx = Sx | Sxh << 16 and so on. All 65535 for a group.
struct ShapePos {
  std::uint16_t Sx = 0;
  std::uint16_t Sxh = 0;
  std::uint16_t Sy = 0;
  std::uint16_t Syv = 0;
  std::uint16_t Ex = 0;
  std::uint16_t Exh = 0;
  std::uint16_t Ey = 0;
  std::uint16_t Eyv = 0;
  std::int32_t nSx = 0;
  std::int32_t nSy = 0;
  std::int32_t nEx = 0;
  std::int32_t nEy = 0;
};

// The state of a group being read (no member fills it).
struct ShapeGrp {
  std::int32_t GrpFlg = 0;
  std::int32_t GrpFirstFlg = 0;
  std::int32_t dwSx = 0;
  std::int32_t dwSy = 0;
  std::int32_t dwEx = 0;
  std::int32_t dwEy = 0;
  std::int32_t dwWrkSx = 0;
  std::int32_t dwWrkSy = 0;
  std::int32_t dwWrkEx = 0;
  std::int32_t dwWrkEy = 0;
  std::int32_t dwGrpLen = 0;
  std::int32_t nType = 0;
  std::int32_t CopyFlg = 0;
  std::int32_t dwWid = 0;
  std::int32_t dwHei = 0;
  std::int16_t shYMax = 0;
  std::int16_t shXMax = 0;
};

// A text box's alignment (TXO codes), rotation, lock flag, characters x 2
// and number of formatting runs.
struct TextBox {
  std::int16_t alcH = 1;
  std::int16_t alcV = 1;
  std::int16_t rot = 0;
  bool SpaceFlg = false;
  std::uint16_t cchTxt = 0;
  std::uint16_t cbRuns = 0;
};

// A text box's text and its runs: the first character and the font of each.
struct TextData {
  std::string strText;
  std::vector<std::int16_t> StrFirst;
  std::vector<std::int16_t> FntNo;
};

// A date and time of day as a spreadsheet keeps it: written as its serial
// day number (days since 30 December 1899, the time as the fraction).
struct QORVEX_API DateTime {
  std::int32_t year = 1899;
  std::int32_t month = 12;
  std::int32_t day = 30;
  std::int32_t hour = 0;
  std::int32_t minute = 0;
  std::int32_t second = 0;
  std::int32_t millisecond = 0;

  double ToSerial() const;
  static DateTime FromSerial(double serial);
  std::chrono::sys_time<std::chrono::milliseconds> ToSysTime() const;
  static DateTime FromSysTime(std::chrono::sys_time<std::chrono::milliseconds> t);
};

// A cell value: nothing, an integer, a double or a text.
using Variant = std::variant<std::monostate, std::int32_t, double, std::string>;

struct CExcelCtrl;
struct tagBOOKINFO;

// Threads: one component and the books it holds are used by one thread at a
// time (a component may move between threads, handed over with the usual
// synchronisation). Separate components may be used on separate threads at
// the same time, also on the same template or the same book opened for
// reading. Shared by all components of the process: the template keyword
// (KeyWord; read and set under a lock, so setting it while another thread
// opens a template changes which cells that template's variables are), the
// open lock around the opening calls, and the font system behind the screen
// fonts. Values returned (texts, FontHandle, Variant) belong to the caller.
// Nothing in the library needs a global start-up or shutdown.
//
// Failures: every member reports through ErrorNo; a failed allocation is
// errMemory1 and leaves no file at the target. Only the constructor can
// throw (std::bad_alloc), having no error number to give.
class QORVEX_API Qorvex {
 public:
  Qorvex();
  ~Qorvex();
  Qorvex(const Qorvex&) = delete;
  Qorvex& operator=(const Qorvex&) = delete;
  Qorvex(Qorvex&&) = delete;
  Qorvex& operator=(Qorvex&&) = delete;

  // Kept for callers of the original interface; does nothing.
  void Dispose();

  // ---- Book sessions on the work book -----------------------------------
  // Results: 0 on success, negative on failure (-1 for the component's own
  // checks, otherwise minus the engine's error number); ErrorNo() tells why.
  //
  // A book stored encrypted with the format's default password (as the
  // desktop program stores a book whose structure is locked) is read and
  // opened as a template like any other; a template of that kind is saved
  // unencrypted. A book encrypted with any other password is refused with
  // errPassword.
  //
  // sheetmax of 0 or less gives 3 sheets; an unknown version gives 2003.
  std::int32_t CreateBook(std::string_view strFileName, std::int32_t sheetmax,
                          std::int32_t version);
  std::int32_t ReadBook(std::string_view strFileName);
  // strOverlay empty: strFileName is its own template and is rewritten when
  // the book is closed with saving. Otherwise strOverlay is the template and
  // strFileName the new file.
  std::int32_t OpenBook(std::string_view strFileName, std::string_view strOverlay);
  // Template supplied as bytes. The nullptr form stands for a missing array
  // (errEmbedFile); an empty span, even one with a null data pointer, is an
  // empty template. OpenBookEmbed(name, {}) picks the nullptr form.
  std::int32_t OpenBookEmbed(std::string_view strFileName, std::span<const std::uint8_t> bytes);
  std::int32_t OpenBookEmbed(std::string_view strFileName, std::nullptr_t);
  // The stream is read from its current position to its end.
  std::int32_t OpenBookEmbed(std::string_view strFileName, std::istream& stream);
  // mode true writes the book; false discards it.
  void CloseBook(bool mode);

  // ---- Further books ------------------------------------------------------
  // Each call makes a fresh book record and stores its identifier in pID
  // (also when the open fails; 0 when no record could be made).
  std::int32_t CreateBookEx(std::string_view strFileName, std::int32_t sheetmax,
                            std::int32_t version, std::uint32_t& pID);
  std::int32_t ReadBookEx(std::string_view strFileName, std::uint32_t& pID);
  std::int32_t OpenBookEx(std::string_view strFileName, std::string_view strOverlay,
                          std::uint32_t& pID);
  std::int32_t OpenBookEmbedEx(std::string_view strFileName,
                               std::span<const std::uint8_t> bytes, std::uint32_t& pID);
  std::int32_t OpenBookEmbedEx(std::string_view strFileName, std::nullptr_t,
                               std::uint32_t& pID);
  std::int32_t OpenBookEmbedEx(std::string_view strFileName, std::istream& stream,
                               std::uint32_t& pID);
  // Closes and frees the record uiID. An identifier that names no record of
  // this component gives errFileHandle. Closing the current book leaves no
  // current book: the next member reports errDontOpen until SelectBook.
  void CloseBookEx(bool mode, std::uint32_t uiID);
  // 0 selects the work book. An unknown identifier gives errFileHandle and
  // keeps the current book.
  void SelectBook(std::uint32_t uiID);

  // ---- Queries on the current book ---------------------------------------
  std::string GetFileName() const;
  // -1 no session, 1 created, 2 read, 3 opened in place, 4 from a template.
  std::int32_t GetOpenMode() const;
  // 1 for a BIFF8 book, 0 for BIFF5; unchanged when there is no book.
  void GetVersion(std::int32_t& version) const;
  // 95, 97, 2000, 2002, 2003; -1 for a book read or opened from a template.
  void GetVersionExA(std::int32_t& version) const;

  // ---- Sheets of the current book ------------------------------------------
  // The sheet the cursor and the value and attribute members work on.
  void SheetNo(std::int32_t sheetno);
  std::string SheetName() const;
  // Renames the current sheet (1 to 31 characters, none of \ / : [ ] ? *).
  void SheetName(std::string_view name);
  // -1 without a book.
  std::int32_t SheetCount() const;
  // The sheet selected when the book is opened in a spreadsheet; -1 without
  // a book.
  std::int32_t ActiveSheet() const;
  void ActiveSheet(std::int32_t sheetno);
  std::string SheetName2(std::int32_t sheetno);
  // The first sheet of that name (ignoring letter case), or -1.
  std::int32_t SheetNo2(std::string_view sheetname);
  // Appends count empty sheets with default names (errParam below 1).
  void AddSheet(std::int32_t count);
  // Deletes count sheets from sheetno on (cut at the last sheet); the last
  // sheet, chart and module sheets cannot go. Names local to them go too,
  // and references to them become #REF!. The current sheet number is not
  // moved.
  void DelSheet(std::int32_t sheetno, std::int32_t count);
  // Inserts a copy of sheet sheetno at insertpos (0..SheetCount) named
  // sheetname, or when it is empty the source's name with " (2)", " (3)" ...
  // The copy keeps cells, formats, page setup, variables and drawings (with
  // ids of its own); the source's names are copied as the copy's names.
  // errParam for a bad position or name, errCopy for a name in use.
  void CopySheet(std::int32_t sheetno, std::int32_t insertpos, std::string_view sheetname);

  // ---- Cell cursor ---------------------------------------------------------
  // A cursor text: "B3", "B3:D7", "A1,B3:C4", "B3_[2:1]" (shifted by
  // 2 columns and 1 row), a defined name, or a template variable ("**name").
  // Each returns the component so that a value or attribute member can
  // follow: xl.Cell("B3").Str("Total").
  Qorvex& Cell(std::string_view cell);
  Qorvex& Cell(std::string_view cell, std::int32_t cx, std::int32_t cy);
  Qorvex& CellOff(std::string_view cell, std::int32_t cx, std::int32_t cy);
  // 0-based column and row; ex -1 gives the single cell (sx, sy).
  Qorvex& Pos(std::int32_t sx, std::int32_t sy);
  Qorvex& Pos(std::int32_t sx, std::int32_t sy, std::int32_t ex, std::int32_t ey);
  Qorvex& PosOff(std::int32_t sx, std::int32_t sy, std::int32_t ex, std::int32_t ey);
  // The position of cell (width = column, height = row) without a book:
  // names and variables give (-1, -1).
  Size GetCellPos(std::string_view cell) const;
  // The top-left cell of the cursor's first element in the current sheet.
  void GetCurrentPos(std::int32_t& px, std::int32_t& py);
  // The used area of the current sheet (width = column, height = row):
  // MaxData counts cells with values, MaxArea blank cells as well. pt
  // ptEndPoint gives the last column of the last row, ptMaxPoint the largest
  // column of any row. (0, 0) for an empty sheet, (-1, -1) without a book.
  Size MaxData(std::int32_t pt);
  Size MaxArea(std::int32_t pt);

  // ---- Work file and devices ------------------------------------------------
  // The work file: a scratch file of the caller's drawing commands, cell
  // attributes and font descriptions, stored as fixed records and read back
  // in the same order. Type and next of the canvas records are the caller's.
  // Transfers return the bytes moved: 0 when the work file is not open or a
  // write failed; a read at the end of the file moves fewer bytes and leaves
  // the missing fields zero. The transfers set no ErrorNo().
  //
  // Opens or creates the file (kept as it is) at position 0; false when it
  // cannot be opened. An open work file is written back and closed first.
  bool OpenWorkFile(std::string_view strFileName);
  void CloseWorkFile();
  // Modes: 0 from the start, 1 from the current position, 2 backwards from
  // the end. The new position; 0 when it would fall outside 0 .. 2^31 - 1.
  std::int32_t Seek(std::int32_t off, std::uint32_t mode);
  std::int32_t Write(std::int32_t nData);
  std::int32_t Read(std::int32_t& pData);
  std::int32_t WriteCanvasBase(std::int32_t nType, std::int32_t nNext, std::int32_t nLast);
  std::int32_t ReadCanvasBase(std::int32_t& nType, std::int32_t& nNext, std::int32_t& nLast);
  std::int32_t WriteCanvasMoveTo(std::int32_t nType, std::int32_t nNext, Point point, std::int32_t nArrow);
  std::int32_t ReadCanvasMoveTo(std::int32_t& nType, std::int32_t& nNext, Point& point, std::int32_t& nArrow);
  std::int32_t WriteCanvasLineTo(std::int32_t nType, std::int32_t nNext, Point point, std::int32_t nArrow,
                                 std::int32_t nStyle, std::int32_t nWeight, Color clrFore, Color clrBack);
  std::int32_t ReadCanvasLineTo(std::int32_t& nType, std::int32_t& nNext, Point& point, std::int32_t& nArrow,
                                std::int32_t& nStyle, std::int32_t& nWeight, Color& clrFore, Color& clrBack);
  // A stored translucence other than 1 reads back as false.
  std::int32_t WriteCanvasFillColor(std::int32_t nType, std::int32_t nNext, Color color, bool bTranslucence);
  std::int32_t ReadCanvasFillColor(std::int32_t& nType, std::int32_t& nNext, Color& color, bool& bTranslucence);
  std::int32_t WriteCanvasFillPattern(std::int32_t nType, std::int32_t nNext, std::int32_t nPattern, Color clrFore,
                                      Color clrBack);
  std::int32_t ReadCanvasFillPattern(std::int32_t& nType, std::int32_t& nNext, std::int32_t& nPattern, Color& clrFore,
                                     Color& clrBack);
  std::int32_t WriteCanvasFillTexture(std::int32_t nType, std::int32_t nNext, std::int32_t nTexture);
  std::int32_t ReadCanvasFillTexture(std::int32_t& nType, std::int32_t& nNext, std::int32_t& nTexture);
  std::int32_t WriteCanvasFillGradation(std::int32_t nType, std::int32_t nNext, std::int32_t nType2, Color clr1,
                                        Color clr2);
  std::int32_t ReadCanvasFillGradation(std::int32_t& nType, std::int32_t& nNext, std::int32_t& nType2, Color& clr1,
                                       Color& clr2);
  std::int32_t WriteCanvasTextRect(std::int32_t nType, std::int32_t nNext, Point point, Size size, std::int32_t nHorz,
                                   std::int32_t nVert, std::int32_t nOrientation, std::int32_t nFit);
  std::int32_t ReadCanvasTextRect(std::int32_t& nType, std::int32_t& nNext, Point& point, Size& size,
                                  std::int32_t& nHorz, std::int32_t& nVert, std::int32_t& nOrientation,
                                  std::int32_t& nFit);
  std::int32_t WriteCanvasShape(std::int32_t nType, std::int32_t nNext, Point point, Size size,
                                std::int32_t nShapeType, std::int32_t nLineStyle, std::int32_t nLineWeight,
                                Color clrLineFore, Color clrLineBack, std::int32_t nAngle, std::int32_t nPoint);
  std::int32_t ReadCanvasShape(std::int32_t& nType, std::int32_t& nNext, Point& point, Size& size,
                               std::int32_t& nShapeType, std::int32_t& nLineStyle, std::int32_t& nLineWeight,
                               Color& clrLineFore, Color& clrLineBack, std::int32_t& nAngle, std::int32_t& nPoint);
  // Record and text: the bytes of both. Font names hold at most 32 UTF-16
  // units (cut before a character that does not fit).
  std::int32_t WriteCanvasTextOut(std::int32_t nType, std::int32_t nNext, Point point, std::string_view strFontName,
                                  double dblFontPoint, std::int32_t nFontStyle, std::int32_t nUnderLine, Color color,
                                  std::string_view strText);
  std::int32_t ReadCanvasTextOut(std::int32_t& nType, std::int32_t& nNext, Point& point, std::string& strFontName,
                                 double& dblFontPoint, std::int32_t& nFontStyle, std::int32_t& nUnderLine,
                                 Color& color, std::string& strText);
  std::int32_t WriteCanvasTextOut2(std::int32_t nType, std::int32_t nNext, std::string_view strFontName,
                                   double dblFontPoint, std::int32_t nFontStyle, std::int32_t nUnderLine, Color color,
                                   std::string_view strText);
  std::int32_t ReadCanvasTextOut2(std::int32_t& nType, std::int32_t& nNext, std::string& strFontName,
                                  double& dblFontPoint, std::int32_t& nFontStyle, std::int32_t& nUnderLine,
                                  Color& color, std::string& strText);
  // The picture as an enhanced metafile after the record: the bytes of
  // both; 0 and nothing written for an image without pixels or a null
  // metafile.
  std::int32_t WriteCanvasImage(std::int32_t nType, std::int32_t nNext, Point point, Size size, std::int32_t nPos,
                                bool bBottom, std::int32_t nRepeatX, std::int32_t nRepeatY, const Image& imgDraw);
  std::int32_t WriteCanvasMetafile(std::int32_t nType, std::int32_t nNext, Point point, Size size, std::int32_t nPos,
                                   bool bBottom, std::int32_t nRepeatX, std::int32_t nRepeatY,
                                   const Metafile& mfDraw);
  // The picture after the record; a null metafile when its bytes are not a
  // valid enhanced metafile. The component keeps the picture read last.
  Metafile ReadCanvasImage(std::int32_t& nType, std::int32_t& nNext, Point& point, Size& size, std::int32_t& nPos,
                           bool& bBottom, std::int32_t& nRepeatX, std::int32_t& nRepeatY);
  std::int32_t WriteCellAttr(const CellAttr& attr);
  std::int32_t ReadCellAttr(CellAttr& attr);
  // 1 when the whole record moved, else 0. Names hold at most 64 UTF-16
  // units; a stored name count above 130 bytes or past the file's end is
  // refused (0, the fields unchanged).
  std::int32_t WriteFontInfo(std::string_view fontname, double point, std::int32_t color, std::int32_t style,
                             std::int32_t uline);
  std::int32_t ReadFontInfo(std::string& fontname, double& point, std::int32_t& color, std::int32_t& style,
                            std::int32_t& uline);
  // Text info blocks: the count, then per item its type, font name (at most
  // 64 UTF-16 units), size, colour, style, underline and text. clrText is
  // not stored and reads back as the empty colour. A count below 0 or
  // larger than the span gives errParam and moves nothing; 1 when the whole
  // block (every item asked for) moved, else 0. GetTextInfoCount reads the
  // count (0 when it cannot).
  std::int32_t WriteTextInfo(std::span<const TextInfo> textinfo, std::int32_t count);
  std::int32_t GetTextInfoCount();
  std::int32_t ReadTextInfo(std::span<TextInfo> textinfo, std::int32_t count);
  // The embedded object at stream position pos of the current sheet of a
  // book opened for reading (pos < 0: from the sheet's start), drawn from
  // its cached presentation into an enhanced metafile of width x height
  // pixels appended to the work file as a picture record (32-bit byte count,
  // then the bytes); pOffset receives the record's position. Only an object
  // (oleflg true) is drawn; nothing is ever run for it. When nothing is
  // written pOffset is unchanged and ErrorNo() tells why: errNoData for no
  // object, storage or cached presentation that can be drawn, errWrite when
  // the work file took no picture.
  void WriteObjectData(std::int32_t pos, std::int32_t width, std::int32_t height, bool oleflg, std::int32_t& pOffset);
  // The picture record at the work file's position, or a null metafile.
  Metafile ReadObjectData();

  // The font-height table's entry for point in tenths of a point (below 1.0
  // and above 39.9 points: the entry of 1.0 point); the name is not used.
  void FontHeight(std::string_view fontname, std::int32_t point, std::int32_t& height);
  // The advance width in pixels of hDC of the character "9" in the face
  // (an empty name: "ＭＳ ゴシック") at point; cyDpi is not used.
  void CharWidth(DeviceContext& hDC, std::int32_t cyDpi, std::string_view fontname, double point,
                 std::int32_t& width);
  // The extent of the first count characters of str in the font hobj
  // (count cut to the text; a surrogate pair is never split); 0 x 0 for an
  // empty handle or a font that cannot be measured.
  Size GetTextSize(DeviceContext& hDC, FontHandle hobj, std::string_view str, std::int32_t count);
  // Releases hfont (it holds no font afterwards).
  void DeleteFont(FontHandle& hfont);
  // There is no clipboard on a server: false, nothing changes.
  bool SetClipboard(WindowHandle hWnd, const Image& img);
  // Plays mf into rcDraw on g with the viewport origin at ptWindowOrg, the
  // clip narrowed to the rectangle from (rcRegion.x + org.x, rcRegion.y +
  // org.y) to (rcRegion.width + org.x, rcRegion.height + org.y) (width and
  // height act as the right and bottom edges); origin and clip are restored.
  void DrawMetafile(Graphics& g, const Metafile& mf, Rect rcDraw, Point ptWindowOrg, Rect rcRegion);

  // ---- Cell values -----------------------------------------------------------
  // The getters read the first cell of the cursor, from a book opened for
  // reading or from a book being written: Str gives numbers as text (up to 15
  // significant digits), Booleans as "TRUE"/"FALSE" and errors as "#DIV/0!"
  // and the like; Long truncates toward zero; Long and Double parse texts. A
  // value that does not convert gives errDataCat and 0. A cell without a
  // value reads as the empty text, 0 or 0.0.
  std::string Str() const;
  std::int32_t Long() const;
  double Double() const;
  // An integer, a double or a text (Booleans and errors as their text).
  Variant Value() const;
  // Walks the cells of the current sheet of a book opened for reading in
  // stream order: start with offset 0 and pass back nextoffset until it is 0
  // (end of sheet) or -1 (a drawing or the end of the data). type: 0 blank,
  // 1 text (Booleans and errors as text), 2 number.
  void GetReadBin(std::int32_t& column, std::int32_t& row, std::int32_t& xfno, std::string& text,
                  std::int32_t& type, double& number, std::int32_t& integer, std::int32_t offset,
                  std::int32_t& nextoffset);

  // Each setter writes every cell of the cursor. The ...2 forms take the XF index to
  // give the cells (AttrNo); a negative one gives exactly XF -attr.
  void Str(std::string_view value);
  void Str2(std::string_view value, std::int32_t attr);
  void Long(std::int32_t value);
  void Long2(std::int32_t value, std::int32_t attr);
  void Double(double value);
  void Double2(double value, std::int32_t attr);
  // Integers up to 32 bits (except unsigned 32-bit) are written as Long,
  // wider integers and floating point as Double, DateTime as its serial day
  // number, everything else as its text (bool as "TRUE"/"FALSE"). Value
  // writes a text beginning with "=" as a formula; Value2 writes it as text.
  void Value(const Variant& value);
  template <class T>
  void Value(const T& value) { Value(ToVariant(value)); }
  void Value2(const Variant& value, std::int32_t attr);
  template <class T>
  void Value2(const T& value, std::int32_t attr) { Value2(ToVariant(value), attr); }

  // ---- Drawing objects ---------------------------------------------------------
  // The shapes, text boxes and pictures of the current sheet of a book opened
  // for reading, walked in stream order (a book being written has its
  // drawings in its stream only once it is written: count 0, position -1,
  // errAction). GetShapeCnt gives the number of shapes (a group and each of
  // its members count) and the position of the first, -1 when there is none.
  void GetShapeCnt(std::int32_t& count, std::int32_t& pos);
  // From pos: the object type of the next object (-1 when none) and, in pos,
  // the position of the one after it (-1 at the end of the sheet and when
  // the call fails).
  void GetShapeType(std::int32_t& typeshape, std::int32_t& pos);
  // The attributes and anchor of the shape at pos (the position GetShapeType
  // started from), into the first element of each span; count must be 1 to
  // the spans' sizes (errParam otherwise). errNoData when pos holds no shape.
  void GetShapeData(std::int32_t pos, std::int32_t count, std::span<ShapeData> shapedata,
                    std::span<ShapePos> shapepos);
  // True and the fields when a text stands between pos1 and pos2 (pos2 -1:
  // the end of the sheet).
  bool GetTextBox(std::int32_t pos1, std::int32_t pos2, TextBox& textbox);
  // At most textcount UTF-16 units of the text at pos (never half a
  // character) and the first count runs; the run tables are made at least
  // count entries long. A negative textcount or count gives errParam.
  void GetTextData(std::int32_t pos, TextData& textdata, std::int32_t textcount, std::int32_t count);

  // ---- Formulas --------------------------------------------------------------
  // Compiles formula ("=A1*2", "=SUM(Sheet2!B1:B9)") into every cell of the
  // cursor; the same text for every cell (references are not shifted). With
  // an answer, the cell shows it until the spreadsheet recalculates: numbers
  // and DateTime as numbers, anything else as its text.
  void Func(std::string_view formula);
  void Func2(std::string_view formula);
  void Func2(std::string_view formula, const Variant& answer);
  template <class T>
  void Func2(std::string_view formula, const T& answer) { Func2(formula, ToVariant(answer)); }
  // Declares the sheets ("Sheet2/Sheet3") the formulas of the current sheet
  // may refer to; a formula naming another sheet needs it.
  void RefSheet(std::string_view sheets);

  // ---- Read-back queries -----------------------------------------------------
  // The formatting a book holds: of a book opened for reading as it is
  // stored, of a book being written (new or from a template) as its close
  // will write it. Nothing found gives zeros and empty texts, no error.
  //
  // XF record xfno (a negative number reads XF 15, the default cell
  // format); fields the book's XF layout does not carry read 0.
  void GetAttr(std::int32_t xfno, CellAttr& attr) const;
  // The numbers of XF, FORMAT and FONT records.
  void GetAttrCnt(std::int32_t& attr, std::int32_t& format, std::int32_t& font) const;
  // Font fontno (numbered 0, 1, 2, 3, 5, ...: 4 is never a font): name (cut
  // to 64 bytes in code page 932), size in points, palette colour (0 for
  // automatic), style (xsBold 1 for any weight but 400, xsItalic 2, xsStrike
  // 4, xsUp 8, xsDown 16) and the underline byte.
  void GetFont(std::int32_t fontno, std::string& fontname, double& point, std::int32_t& color,
               std::int32_t& style, std::int32_t& uline) const;
  // The format string of format index formatno: the built-in strings
  // first, then the book's FORMAT records (cut to 255 bytes in code page
  // 932); empty when there is none.
  std::string GetFormat(std::int32_t formatno) const;
  // The merged ranges of the current sheet: their number, and the first
  // count of them in stream order (x first column, y first row, width last
  // column, height last row); entries past the ranges found are zero. A
  // count below 0 or above scope's size gives errParam and fills nothing.
  std::int32_t GetfMCellCnt() const;
  void GetfMCellScope(std::span<Rect> scope, std::int32_t count) const;
  // A screen font for a cell's font settings: the face looked up among the
  // installed fonts of hDC (an empty name gives "ＭＳ ゴシック"), the height
  // -(dpi x zoom / 100) x point / 72 pixels (a character height; at least
  // 1), escapement -alcO97 x 10, style bits 1 bold, 2 italic, 4 strikeout,
  // under for underlined, bJapanese for the Shift-JIS character set.
  void GetFont(DeviceContext& hDC, std::string_view fontname, double point, std::int32_t style,
               std::int32_t under, std::int32_t alcO97, std::int32_t zoom, std::int32_t dpi, bool bJapanese,
               FontHandle& hfont);

  // ---- Defined names ---------------------------------------------------------
  // The print area of the current sheet: columns sx..ex, rows sy..ey
  // (zero-based; ex or ey of -1 repeat sx or sy); all four -1 remove it.
  // A second call replaces the sheet's print area. BIFF8 books only
  // (errParam in a BIFF5 book); errLocate for a column past 255 or a row
  // past 65535.
  void PrintArea(std::int32_t sx, std::int32_t sy, std::int32_t ex, std::int32_t ey);

  // ---- Headers and footers ---------------------------------------------------
  // A header or footer text has a left, centre and right section, each
  // started by "&L", "&C" or "&R" (text before the first of them is the
  // centre), with codes such as &P (page), &N (pages), &D, &T, &A (sheet),
  // &F, &B, &I, &U, &"font,style", &12 (size) and && (one '&').
  //
  // Sets sections of the current sheet's header (footer); an empty text
  // keeps its section, so a section cannot be cleared. The others keep
  // their text. errParam when the whole text would pass 255 characters
  // (bytes in code page 932 in a BIFF5 book): nothing changes then;
  // errAction for a book opened for reading.
  void Header(std::string_view left, std::string_view center, std::string_view right);
  void Footer(std::string_view left, std::string_view center, std::string_view right);
  // The current sheet's header and footer texts with their codes: from the
  // file of a book opened for reading, otherwise what the book will write
  // (a template's own texts, as changed since). Empty when the sheet cannot
  // be read; the error number is not changed then.
  void GetHeaderFooter2(std::string& header, std::string& footer) const;
  // The same split into sections, with &N replaced by nAllPage and &F by
  // "(FileName)"; other codes stay. Each text at most 512 UTF-16 units.
  void GetHeaderFooter(std::string& leftheader, std::string& centerheader, std::string& rightheader,
                       std::string& leftfooter, std::string& centerfooter, std::string& rightfooter,
                       std::int32_t nAllPage) const;
  // Renders section mode (0 left, 1 centre, 2 right) of the text
  // headerfooter for page page of allpage on sheet sheet (date and time from
  // the local clock) into runs, one TextInfo each: nFontStyle, nFontULine,
  // strFontName and dblFontPoint where the run sets them (other fields keep
  // what the array held), nFontColor 8, clrText empty, strText. At most 199
  // runs and 512 units; size receives the rendered units' byte size with a
  // final 0 unit. Returns the number of runs; when textinfo holds fewer,
  // only those are filled and the error is errParam. No book is needed.
  std::int32_t FormatHeaderFooter(std::string_view headerfooter, std::span<TextInfo> textinfo,
                                  std::int32_t mode, std::int32_t page, std::int32_t allpage,
                                  std::string_view sheet, std::int32_t& size);

  // ---- Rows and columns ------------------------------------------------------
  // Insert or delete count rows (columns) of the current sheet at row sy
  // (column sx), zero-based. Cells, formulas and names that refer to them,
  // merged ranges, template variables, widths and heights follow; page
  // breaks, drawings, conditional formats, validations and hyperlinks stay
  // where they are. A refused edit changes nothing: errParam for sy outside
  // 0..65535 (sx outside 0..256); errLocate for a count below 1 (for
  // ColumnDelete: errDelete), for rows past the last row, or when a formula
  // reference would be pushed off the sheet; error 3 (2) when a cell would
  // be pushed past the last row (column); error 4 when a formula of the
  // book cannot be adjusted (for RowDelete: errOther).
  void RowInsert(std::int32_t sy, std::int32_t count);
  void RowDelete(std::int32_t sy, std::int32_t count);
  void ColumnInsert(std::int32_t sx, std::int32_t count);
  void ColumnDelete(std::int32_t sx, std::int32_t count);

  // ---- Blocks: clear, copy, clip and paste -----------------------------------
  // Each sheet keeps one clip: Copy and the row and column copies take the
  // cells of an area (with their merged ranges; rows with their heights)
  // into it, and a paste writes them at a new place after clearing it, any
  // number of times. A pasted formula's relative references move with it,
  // absolute ones stay; a reference pushed off the sheet becomes #REF!.
  // BIFF8 books only (errAction), except ColumnClear. A refused call
  // changes nothing: errParam for a position outside the sheet; errLocate
  // for a negative position; error 2 (3) when a pasted cell would pass the
  // last column (row), error 4 for a formula that cannot be moved; else the
  // member's own error.
  //
  // Clear clears the block of the cursor's first element (errClear); Copy
  // clips it and, unless cell is empty, pastes it at the top-left cell of
  // cell (errCopy); Paste pastes the sheet's clip at the cursor's top-left
  // cell (errPaste).
  void Clear();
  void Copy(std::string_view cell);
  void Paste();
  // Rows sy .. sy + count - 1 (cut at the last row); a negative dy only clips.
  void RowClear(std::int32_t sy, std::int32_t count);
  void RowCopy(std::int32_t sy, std::int32_t dy);
  void RowPaste(std::int32_t dy);
  // Copies count rows from row sy of the current sheet to row dy of sheet
  // sheetno (a negative dy only clips).
  void RowCopyEx(std::int32_t sheetno, std::int32_t sy, std::int32_t dy, std::int32_t count);
  // Columns sx .. sx + count - 1 (cut at the last column); a negative dx
  // only clips. Column widths are not copied.
  void ColumnClear(std::int32_t sx, std::int32_t count);
  void ColumnCopy(std::int32_t sx, std::int32_t dx);
  void ColumnPaste(std::int32_t dx);

  // ---- Paper sizes and printers -------------------------------------------
  // Printers are those of the system's print server (CUPS); without one,
  // every printer counts as missing.
  //
  // A user paper size for the current sheet, in millimetres (0.1 to 6553.5,
  // else errParam), stored with the printer's settings: papername is looked
  // up in the printer's papers (its code replaces the user code 256) and
  // stored as the form name; printername empty or unknown takes the default
  // printer. errParam when no printer can be found, errAction for a book
  // opened for reading.
  void SetPaperSize(double height, double width, std::string_view papername,
                    std::string_view printername);
  // The paper length and width (tenths of a millimetre) and form name stored
  // with the current sheet of a book opened for reading; 0, 0 and "" when the
  // sheet has none.
  void GetPaperSize(std::int32_t& length, std::int32_t& width, std::string& papername) const;
  // The size of a paper code (width, height in tenths of a millimetre);
  // (0, 0) for a code without one.
  Size GetPaperSize(std::int32_t lPaperType) const;
  // The settings of the named printer; a null handle (errParam) when it
  // cannot be found. See DevModeHandle for who owns them.
  DevModeHandle GetDevMode(std::string_view strPrinterName);
  void ReleaseDevMode(DevModeHandle hDevMode);
  // The number of papers the named printer offers; -1 (errParam) when it
  // cannot be found.
  std::int32_t GetPaperCount(std::string_view strPrinterName);
  // Fills paperinfo[0 .. GetPaperCount - 1] with the printer's papers in its
  // order. errParam, and nothing written, when the printer cannot be found
  // or the span is shorter than its paper list.
  void GetPaperInfo(std::string_view strPrinterName, std::span<PaperInfo> paperinfo);

  // ---- Cell formats ----------------------------------------------------------
  // Each changes one attribute of every cell of the cursor and keeps the rest.
  void Format(std::string_view format);
  void FontName(std::string_view name);
  void FontPoint(double point);
  void FontColor(std::int32_t color);
  void FontStyle(std::int32_t style);
  void FontULine(std::int32_t uline);
  void LineTop(std::int32_t line);
  void LineBottom(std::int32_t line);
  void LineLeft(std::int32_t line);
  void LineRight(std::int32_t line);
  void LineRightUp(std::int32_t line);
  void LineLeftUp(std::int32_t line);
  void Pattern(std::int32_t pattern);
  void BackColor(std::int32_t color);
  void PosHorz(std::int32_t pos);
  void PosVert(std::int32_t pos);
  void PosTurn(std::int32_t turn);
  void OverReturn(bool wrap);
  void Fit(bool shrink);
  // A range only; true merges it.
  void Joint(bool merge);
  void Box(std::int32_t line, std::int32_t box);
  // XF index of the cursor's first cell: 0 for a cell without a record or a
  // book opened for reading, -1 without a book.
  std::int32_t AttrNo() const;
  void DefFontName(std::string_view name);
  void DefFontPoint(double point);

  // ---- Display text ------------------------------------------------------------
  // The text a spreadsheet shows for a value under a number format (needs no
  // book). typedata 2 or 3 renders the number dbl, any other value the text
  // data. mode false shows numbers with 12 significant digits, true with 15.
  // Inside the text, U+000B and a colour index (8..15) switches colour,
  // U+0003 and a character leaves a space as wide as it, U+0004 and a
  // character fills the cell with it, U+0002 stands before a "," among "?"
  // placeholders. A format of more than 255 UTF-16 units does not apply: a
  // number gives the empty string, a text comes back unchanged. data is
  // taken up to 32768 units; the result holds at most 32767.
  std::string FormatCellData(std::int32_t typedata, std::string_view data, double dbl,
                             std::string_view format, bool mode) const;

  // ---- Column widths and row heights ----------------------------------------
  // Widths in characters of the default font, heights in points, snapped to
  // the steps a spreadsheet shows; 0 hides the column or row.
  void ColWidth(std::int32_t width);
  void ColWidthEx(double width);
  double ColWidthEx() const;
  void RowHeight(double height);
  double RowHeight() const;
  // Width in 1/256 of a character, height in points, the column's XF index.
  std::int32_t GetColWidth(std::int32_t column);
  double GetRowHeight(std::int32_t row);
  std::int32_t GetColXfNo(std::int32_t column);

  // ---- Page layout -----------------------------------------------------------
  // The page settings of the current sheet; lengths in millimetres. Values
  // out of range are corrected silently unless a member says otherwise.
  //
  // Paper (xlPaperSize; negative: A4), scale 10..400 (negative: 100),
  // orientation (xlOrient), header and footer distance (negative: 13 mm);
  // fit to pages becomes 1 x 1.
  void PageMode(std::int32_t pagemode, std::int32_t scale, std::int32_t orientation, double headermargin,
                double footermargin);
  // Each value -2 is left unchanged; papersize is any paper code.
  void SetPageMode2(std::int32_t orientation, std::int32_t scale, std::int32_t papersize, std::int32_t pagestart);
  // Negative margins become 20, 20, 25, 25; any above 1000 gives errParam
  // and nothing changes.
  void SetMargin(std::int32_t left, std::int32_t right, std::int32_t top, std::int32_t bottom);
  // -1 is the default (20, 20, 25, 25, 13, 13), another negative value keeps
  // that distance; any above 1000 gives errParam.
  void SetMargin2(std::int32_t left, std::int32_t right, std::int32_t top, std::int32_t bottom,
                  std::int32_t header, std::int32_t footer);
  // 1 horizontally, 2 vertically, 3 both; centring is never cleared.
  void SetPrintCenter(std::int32_t center);
  // Printed grid lines, black and white, draft, printed row and column
  // headings; comment 0 none, 1 at the end, 2 as displayed; order 0 down
  // then over, 1 over then down.
  void SetSheetMode(bool gridline, bool blackwhite, bool draft, bool headno, std::int32_t comment,
                    std::int32_t order);
  // Zoom in percent, 10..400 (errParam otherwise).
  void Zoom(std::int32_t value);
  // Grid lines shown on screen.
  void ModeGrid(bool value);
  // Sets (true) or removes (false) a page break above the cursor's row and
  // one left of its column (none on a side where the cursor is in row 1 or
  // column A); any failure gives errBreakCount.
  void Break(bool value);
  // Read back from the stored book (a book opened for reading) or from the
  // settings made (a book being written). margin: left in x, top in y,
  // right in width, bottom in height; whole millimetres, truncated. A sheet
  // without page settings gives zeros and no error.
  void GetMargin(Rect& margin, std::int32_t& header, std::int32_t& footer) const;
  // resolution is the stored value: dots per inch, or -1 .. -3 for the
  // quality levels draft, low, medium.
  void GetPageMode2(std::int32_t& pagesize, std::int32_t& scale, std::int32_t& orientation,
                    std::int32_t& resolution) const;
  void GetSheetMode(std::int32_t& order, std::int32_t& center) const;
  void GetBreakCnt(std::int32_t& vcount, std::int32_t& hcount) const;
  // The columns (rows) with a break before them: the first vcount (hcount)
  // entries of the array are filled, 0 past the last break. A count below 0
  // or above the array's size gives errParam, 0 gives errNoData.
  void GetVBreak(std::span<std::int32_t> vbreak, std::int32_t vcount) const;
  void GetHBreak(std::span<std::int32_t> hbreak, std::int32_t hcount) const;

  // ---- Template variables ----------------------------------------------------
  // A template marks the places to fill by texts beginning with a keyword
  // ("**" until changed): a cell or text box holding "**Customer" holds the
  // variable "**Customer". Put the name where a cell goes (Cell("**Customer"),
  // with an offset Cell("**Customer", 1, 0)) and a value written there goes
  // to every cell of the variable; Str and Str2 also replace the text of the
  // text boxes that show it.
  //
  // The keyword of this component's cursor texts and of templates opened
  // afterwards by any component. An empty keyword gives errParam; one longer
  // than 64 bytes in code page 932 is ignored.
  void KeyWord(std::string_view keyword);
  // An xlVarInsertMode value, kept for the process.
  void VarInsertMode(std::int32_t mode);
  // True when the current sheet holds the variable (letter case ignored);
  // false with errVarPoint when it does not.
  bool VarCheck(std::string_view strVarName) const;

  xlErrorNo ErrorNo() const;
  // The Japanese message of ErrorNo(); empty for errNoError.
  std::string ErrorMessage() const;

 private:
  template <class T>
  static Variant ToVariant(const T& value) {
    using U = std::remove_cvref_t<T>;
    if constexpr (std::is_same_v<U, Variant>) {
      return value;
    } else if constexpr (std::is_same_v<U, bool>) {
      return std::string(value ? "TRUE" : "FALSE");
    } else if constexpr (std::is_same_v<U, char>) {
      return std::string(1, value);
    } else if constexpr (std::is_integral_v<U>) {
      if constexpr (sizeof(U) <= 2 || (sizeof(U) == 4 && std::is_signed_v<U>)) {
        return static_cast<std::int32_t>(value);
      } else {
        return static_cast<double>(value);
      }
    } else if constexpr (std::is_floating_point_v<U>) {
      return static_cast<double>(value);
    } else if constexpr (std::is_same_v<U, DateTime>) {
      return value.ToSerial();
    } else if constexpr (std::is_convertible_v<const U&, std::string_view>) {
      return std::string(std::string_view(value));
    } else {
      static_assert(std::is_same_v<U, void>, "Value takes integers, floating point, DateTime, bool and texts");
    }
  }

  struct State;
  std::unique_ptr<State> m_;
};

}  // namespace QorvexR

#endif  // QORVEX_QORVEX_H
