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

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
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
struct DateTime {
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

class Qorvex {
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
