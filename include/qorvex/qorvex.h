/// @file
/// @brief Qorvex: writer and reader of BIFF5 / BIFF8 .xls workbooks.
///
/// One object of QorvexR::Qorvex is one component. It holds a work book of
/// its own and any number of further books opened with the ...Ex members; every
/// other member works on the current book and reports failures through
/// Qorvex::ErrorNo() / Qorvex::ErrorMessage().
///
/// Conventions of this interface:
/// - Strings are UTF-8 (std::string_view in, std::string out). Plain string
///   literals are UTF-8 with g++ and clang, so `xl.CreateBook("表.xls", ...)`
///   works; u8"" literals (char8_t) are not accepted. An empty string stands for
///   the "null" string.
/// - Lengths counted in UTF-16 units (for instance the 516-unit limit of file
///   names) are counted in UTF-16 units of the converted text.
/// - No exception leaves the library: every member catches what it must and
///   reports an error number.
/// - Enumerations are unscoped and have std::int32_t as underlying type, so that
///   a line style and a colour add (`lsThick + xcRed`); members take std::int32_t
///   where such sums are allowed.
/// - The xlAttr enumerators share their names with members of Qorvex
///   (Format, Box, Fit, ...): inside code that uses the class, write
///   `xlAttr::Format` to name the enumerator.
/// - Qorvex is neither copyable nor movable: book identifiers handed out by the
///   ...Ex members refer to the component that made them.
///
/// The guide (@ref guide) shows the cursor, attribute staging, templates,
/// reading, error handling and the thread rules with examples.
///
/// @mainpage Qorvex
/// @copydetails qorvex.h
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

/// Everything of the library: the component Qorvex, its enumerations and
/// value types.
namespace QorvexR {

/// The file versions CreateBook writes: ver95 a BIFF5 book, the others a
/// BIFF8 book of the named program version.
enum xlVersion : std::int32_t {
  ver95 = 95,
  ver97 = 97,
  ver2000 = 2000,
  ver2002 = 2002,
  ver2003 = 2003,
};

/// Error numbers. Qorvex::ErrorNo() may also hold numbers without an
/// enumerator; their message is "存在しないエラーです。".
enum xlErrorNo : std::int32_t {
  errNoError = 0,  ///< no error (empty message)
  errDontOpen = 1,  ///< "ファイルがオープンできませんでした。": no book is open, or a file could not be opened
  errFileHandle = 2,  ///< "無効なファイルハンドルです。": a book identifier that names no book of this component
  errNotOpen = 3,  ///< "未オープンエラー。"
  errSheetNo = 4,  ///< "シートナンバーエラー。"
  errWrite = 5,  ///< "書き込みエラー。"
  errAction = 6,  ///< "動作モードエラー。": not possible for this kind of book (for instance one opened for reading)
  errDataCat = 7,  ///< "データ種別エラー。": a value that does not convert to the type asked for
  errErrorValue = 8,  ///< "エラー値。"
  errComboFile = 9,  ///< "複合形式のファイルです。"
  errClear = 20,  ///< "クリアエラー。"
  errCopy = 21,  ///< "コピーエラー。"
  errPaste = 22,  ///< "貼り付けエラー。"
  errInsert = 23,  ///< "挿入エラー。"
  errDelete = 24,  ///< "削除エラー。"
  errLength = 31,  ///< "長さエラー。": a text too long for a cell
  errLocate = 32,  ///< "座標エラー。": a position outside the sheet, or a cursor element without a position
  errAttr = 33,  ///< "属性番号エラー。"
  errParam = 34,  ///< "パラメータエラー。": a parameter out of range
  errNoData = 35,  ///< "データがありません。"
  errEndOfData = 36,  ///< "データの終端。"
  errVarPoint = 37,  ///< "指定した変数が存在しません。": the sheet holds no such template variable
  errBreakCount = 38,  ///< "改ページ数が制限を越えました。"
  errMemory1 = 40,  ///< "メモリエラー１。": an allocation failed
  errMemory2 = 41,  ///< "メモリエラー２。"
  errOther = 50,  ///< "内部エラー。": an internal failure
  errFunction = 100,  ///< "計算式エラー。"
  errCreate = 300,  ///< "ファイル作成エラー。"
  errTempCreate = 301,  ///< "Tempファイル作成エラー。"
  errTempOpen = 302,  ///< "Tempファイルオープンエラー。"
  errStream = 303,  ///< "ストリームエラー。"
  errProtect = 304,  ///< "保護されたファイルです。"
  errDoubleOpen = 305,  ///< "二重オープンです。": the work book is already open
  errPassword = 306,  ///< "パスワードで保護されたファイルです。": the book is encrypted with a password (only the format's default one opens)
  errMutex = 400,  ///< "ミューテックスエラー。": the open lock could not be taken within 5 seconds
  errMaxFileName = 401,  ///< "ファイル名が長すぎます。": a file name longer than 516 UTF-16 units
  errInvalidFileName = 402,  ///< "無効なファイル名。": an empty file name
  errEmbedFile = 403,  ///< "埋め込みバイナリエラーです。": a missing template array or a stream that cannot be read
};

/// Palette colours of cell fonts, lines and fills (the low bytes of a line
/// style or pattern sum).
enum xlColor : std::int32_t {
  xcDefault = 0,  ///< automatic
  xcBlack = 8,    ///< black
  xcWhite = 9,    ///< white
  xcRed = 10,     ///< red
  xcGreen = 11,   ///< green
  xcBlue = 12,    ///< blue
  xcYellow = 13,  ///< yellow
  xcPink = 14,    ///< pink
  xcCyan = 15,    ///< cyan
};

/// Font style bits for Qorvex::FontStyle; they add.
enum xlFontStyle : std::int32_t {
  xsDefault = 0,  ///< regular
  xsNormal = 0,   ///< regular
  xsBold = 1,     ///< bold
  xsItalic = 2,   ///< italic
  xsStrike = 4,   ///< struck out
  xsUp = 8,       ///< superscript
  xsDown = 16,    ///< subscript
};

/// Underlines for Qorvex::FontULine.
enum xlFontULine : std::int32_t {
  fuDefault = 0,  ///< none
  fuNone = 0,     ///< none
  fuNormal = 1,   ///< single
  fuDouble = 2,   ///< double
};

/// Line styles of cell edges, in the top byte; add an xlColor for the
/// line's colour (`lsThick + xcRed`).
enum xlLineStyle : std::int32_t {
  lsDefault = 0,           ///< no line
  lsNone = 0,              ///< no line
  lsNormal = 1 << 24,      ///< thin
  lsThick = 2 << 24,       ///< medium
  lsBroken = 3 << 24,      ///< dashed
  lsDot = 4 << 24,         ///< dotted
  lsThick2 = 5 << 24,      ///< thick
  lsDouble = 6 << 24,      ///< double
  lsSlender = 7 << 24,     ///< hair
  lsMidBroken = 8 << 24,   ///< medium dashed
  lsSlnChain1 = 9 << 24,   ///< thin dash-dot
  lsMidChain1 = 10 << 24,  ///< medium dash-dot
  lsSlnChain2 = 11 << 24,  ///< thin dash-dot-dot
  lsMidChain2 = 12 << 24,  ///< medium dash-dot-dot
  lsMidChains = 13 << 24,  ///< slanted dash-dot
};

/// Fill patterns 1 to 18 (1 solid), in the top byte; add an xlColor for
/// the pattern's colour (`pn01 + xcYellow`).
enum xlPattern : std::int32_t {
  pn01 = 1 << 24, pn02 = 2 << 24, pn03 = 3 << 24, pn04 = 4 << 24,
  pn05 = 5 << 24, pn06 = 6 << 24, pn07 = 7 << 24, pn08 = 8 << 24,
  pn09 = 9 << 24, pn10 = 10 << 24, pn11 = 11 << 24, pn12 = 12 << 24,
  pn13 = 13 << 24, pn14 = 14 << 24, pn15 = 15 << 24, pn16 = 16 << 24,
  pn17 = 17 << 24, pn18 = 18 << 24,
};

/// The edges Qorvex::Box draws: btBox the outline of each range, btLtc
/// every edge of every cell (outline and inner lines), btOver the top edge,
/// btUnder the bottom edge, btLeft the left edge, btRight the right edge.
enum xlBoxType : std::int32_t {
  btBox = 0, btLtc = 1, btOver = 2, btUnder = 3, btLeft = 4, btRight = 5,
};

/// Horizontal alignments for Qorvex::PosHorz: general, left, centre, right,
/// fill, justify, centre across the selection, distributed.
enum xlPosHorz : std::int32_t {
  phNormal = 20, phLeft = 21, phCenter = 22, phRight = 23,
  phLoop = 24, phBothEven = 25, phSelCenter = 26, phEven = 27,
};

/// Vertical alignments for Qorvex::PosVert: top, centre, bottom, justify,
/// distributed.
enum xlPosVert : std::int32_t {
  pvUp = 0, pvCenter = 1, pvDown = 2, pvBothEven = 3, pvEven = 4,
};

/// Text orientations for Qorvex::PosTurn: horizontal, stacked vertically,
/// rotated 90 degrees counterclockwise, rotated 90 degrees clockwise.
enum xlPosTurn : std::int32_t {
  ptHorz = 100, ptVert = 101, ptRvTurn90 = 102, ptTurn90 = 103,
};

/// Attribute numbers: one for each cell format member of Qorvex, and the
/// page break. The names are also member names of Qorvex: write
/// `xlAttr::Format` where the enumerator is meant.
enum xlAttr : std::int32_t {
  Format = 0, FontName = 1, FontPoint = 2, FontColor = 3, FontStyle = 4,
  FontULine = 5, LineRight = 6, LineLeft = 7, LineTop = 8, LineBottom = 9,
  LineRightUp = 10, LineLeftUp = 11, Box = 12, Pattern = 13, BackColor = 14,
  PosHorz = 15, PosVert = 16, PosTurn = 17, OverReturn = 18, Fit = 19,
  Joint = 20, Break = 21,
};

/// Which corner Qorvex::MaxData and Qorvex::MaxArea report: ptMaxPoint the
/// last row and the largest column of any row, ptEndPoint the last row and
/// the last column of that row.
enum xlPoint : std::int32_t { ptMaxPoint = 0, ptEndPoint = 1 };

/// Paper codes for Qorvex::PageMode: Letter, Ledger, Legal, Executive, A3,
/// A4, A5, B4, B5.
enum xlPaperSize : std::int32_t {
  psLetter = 1, psRejoer = 3, psRegal = 5, psExecutive = 7,
  psA3 = 8, psA4 = 9, psA5 = 11, psB4 = 12, psB5 = 13,
};

/// Page orientations for Qorvex::PageMode.
enum xlOrient : std::int32_t { orLandscape = 0, orPortrait = 2 };

/// Bits of Qorvex::VarInsertMode: which places a template variable's value
/// is not to be written to (vmAll: every place). The mode is stored but not
/// yet consulted.
enum xlVarInsertMode : std::int32_t {
  vmAll = 0, vmInvalidAnswer = 1, vmInvalidTextBox = 2, vmInvalidCellText = 4,
};

/// @name Sums of a line style or pattern and a colour
/// A line style or pattern combined with a colour: the two occupy disjoint
/// bits, so + and | give the same value. These overloads keep such sums free
/// of C++20's deprecated arithmetic between different enumerations.
/// @{

/// A line style + a colour.
/// @param a a line style
/// @param b a colour
/// @return the value of both
constexpr std::int32_t operator+(xlLineStyle a, xlColor b) noexcept { return std::int32_t(a) + std::int32_t(b); }
/// A colour + a line style.
/// @param a a colour
/// @param b a line style
/// @return the value of both
constexpr std::int32_t operator+(xlColor a, xlLineStyle b) noexcept { return std::int32_t(a) + std::int32_t(b); }
/// A pattern + a colour.
/// @param a a pattern
/// @param b a colour
/// @return the value of both
constexpr std::int32_t operator+(xlPattern a, xlColor b) noexcept { return std::int32_t(a) + std::int32_t(b); }
/// A colour + a pattern.
/// @param a a colour
/// @param b a pattern
/// @return the value of both
constexpr std::int32_t operator+(xlColor a, xlPattern b) noexcept { return std::int32_t(a) + std::int32_t(b); }
/// A line style | a colour.
/// @param a a line style
/// @param b a colour
/// @return the value of both
constexpr std::int32_t operator|(xlLineStyle a, xlColor b) noexcept { return std::int32_t(a) | std::int32_t(b); }
/// A colour | a line style.
/// @param a a colour
/// @param b a line style
/// @return the value of both
constexpr std::int32_t operator|(xlColor a, xlLineStyle b) noexcept { return std::int32_t(a) | std::int32_t(b); }
/// A pattern | a colour.
/// @param a a pattern
/// @param b a colour
/// @return the value of both
constexpr std::int32_t operator|(xlPattern a, xlColor b) noexcept { return std::int32_t(a) | std::int32_t(b); }
/// A colour | a pattern.
/// @param a a colour
/// @param b a pattern
/// @return the value of both
constexpr std::int32_t operator|(xlColor a, xlPattern b) noexcept { return std::int32_t(a) | std::int32_t(b); }
/// @}

// ---- Value types -----------------------------------------------------------

/// A size; Qorvex::GetCellPos, Qorvex::MaxData and Qorvex::MaxArea use it
/// for a column (width) and a row (height).
struct Size {
  std::int32_t width = 0;   ///< width, or column
  std::int32_t height = 0;  ///< height, or row
};

/// A point.
struct Point {
  std::int32_t x = 0;  ///< horizontal coordinate
  std::int32_t y = 0;  ///< vertical coordinate
};

/// A rectangle. Members that use it for other corners say so (merged
/// ranges, margins, text margins).
struct Rect {
  std::int32_t x = 0;       ///< left
  std::int32_t y = 0;       ///< top
  std::int32_t width = 0;   ///< width (or right edge where a member says so)
  std::int32_t height = 0;  ///< height (or bottom edge where a member says so)
};

/// The attributes of a cell format: 26 fields, -1 for "not set" (999 for
/// alcO97). Field meanings follow the XF record: font and format numbers,
/// alignment, wrap, orientation, the four edges (style, colour), fill,
/// shrink, merge, diagonals, indent, rotation, protection.
struct CellAttr {
  std::int16_t FntNo = -1;    ///< font number (Qorvex::GetFont)
  std::int16_t FmtNo = -1;    ///< format index (Qorvex::GetFormat)
  std::int16_t alcH = -1;     ///< horizontal alignment: 0 general, 1 left, 2 centre, 3 right, 4 fill, 5 justify, 6 centre across, 7 distributed
  std::int16_t alcK = -1;     ///< 1: text wraps
  std::int16_t alcV = -1;     ///< vertical alignment: 0 top, 1 centre, 2 bottom, 3 justify, 4 distributed
  std::int16_t alcO = -1;     ///< orientation: 0 horizontal, 1 stacked, 2 90 degrees counterclockwise, 3 clockwise
  std::int16_t sTop = -1;     ///< top edge's line style (the top byte of an xlLineStyle)
  std::int16_t sBtm = -1;     ///< bottom edge's line style
  std::int16_t sLft = -1;     ///< left edge's line style
  std::int16_t sRit = -1;     ///< right edge's line style
  std::int16_t pTop = -1;     ///< top edge's palette colour
  std::int16_t pBtm = -1;     ///< bottom edge's palette colour
  std::int16_t pLft = -1;     ///< left edge's palette colour
  std::int16_t pRit = -1;     ///< right edge's palette colour
  std::int16_t fPat = -1;     ///< fill pattern 0..18 (0 none, 1 solid)
  std::int16_t fPatFG = -1;   ///< pattern's palette colour
  std::int16_t fPatBG = -1;   ///< background's palette colour
  std::int16_t fSFit = -1;    ///< 1: text shrinks to fit
  std::int16_t fMCell = -1;   ///< 1: the cell is part of a merged range
  std::int16_t sgDiag = -1;   ///< diagonals drawn: 1 from top left down, 2 from bottom left up, 3 both
  std::int16_t sDiag = -1;    ///< diagonals' line style
  std::int16_t pDiag = -1;    ///< diagonals' palette colour
  std::int16_t sIdnt = -1;    ///< indent level
  std::int16_t alcO97 = 999;  ///< rotation in degrees (-90..90), 255 stacked
  std::int16_t Locked = -1;   ///< 1: locked when the sheet is protected
  std::int16_t Hidden = -1;   ///< 1: formula hidden when the sheet is protected
};

/// A device context: the resolution that screen fonts are made and text is
/// measured for.
struct DeviceContext {
  std::int32_t dpiX = 96;  ///< dots per inch across
  std::int32_t dpiY = 96;  ///< dots per inch down
};

/// The description of a screen font: height in pixels (negative: the
/// character height), average width (0: the face's own), escapement and
/// orientation in tenths of a degree, weight (400 normal, 700 bold), the
/// character set (1 default, 128 Shift-JIS) and the face name.
struct FontDescription {
  std::int32_t height = 0;       ///< pixels; negative: the character height
  std::int32_t width = 0;        ///< average width in pixels; 0: the face's own
  std::int32_t escapement = 0;   ///< tenths of a degree
  std::int32_t orientation = 0;  ///< tenths of a degree
  std::int32_t weight = 0;       ///< 400 normal, 700 bold
  bool italic = false;           ///< italic
  bool underline = false;        ///< underlined
  bool strikeOut = false;        ///< struck out
  std::uint8_t charSet = 0;      ///< 1 default, 128 Shift-JIS
  std::string faceName;          ///< the face name
};

/// A screen font made by Qorvex::GetFont. Copies share the font; it lives
/// as long as a handle holds it, and Qorvex::DeleteFont releases the handle
/// it is given. An empty handle holds no font.
class FontHandle {
 public:
  /// An empty handle.
  FontHandle() = default;
  /// True when the handle holds a font.
  explicit operator bool() const { return font_ != nullptr; }
  /// The font's description; only for a handle that holds a font.
  /// @return the description the font was made from
  const FontDescription& description() const { return *font_; }

 private:
  friend class Qorvex;
  std::shared_ptr<const FontDescription> font_;
};

/// One run of a rendered header or footer section
/// (Qorvex::FormatHeaderFooter): its font and attributes and its text.
/// nType is not set by the renderer. nFontStyle holds xlFontStyle bits,
/// nFontULine an xlFontULine value. clrText is a colour as 0xAARRGGBB; no
/// value is the empty colour.
struct TextInfo {
  std::int32_t nType = 0;               ///< the caller's type (not set by the renderer)
  std::string strFontName;              ///< font name
  double dblFontPoint = 0.0;            ///< font size in points
  std::int32_t nFontColor = 0;          ///< palette colour
  std::int32_t nFontStyle = 0;          ///< xlFontStyle bits
  std::optional<std::uint32_t> clrText; ///< colour as 0xAARRGGBB; no value: the empty colour
  std::int32_t nFontULine = 0;          ///< xlFontULine value
  std::string strText;                  ///< the run's text
};

/// One paper a printer offers: its paper code (1 Letter, 9 A4, ...; codes
/// from 257 on for papers without a standard code), name and size in tenths
/// of a millimetre.
struct PaperInfo {
  std::int32_t Kind = 0;   ///< paper code
  std::string PaperName;   ///< the paper's name
  std::int32_t Width = 0;  ///< tenths of a millimetre
  std::int32_t Height = 0; ///< tenths of a millimetre
};

/// A printer's settings in the fields of the published DEVMODE structure that
/// this library uses (the 8-bit form: dmSize 156 without driver bytes). A
/// field the printer does not state is 0 and its dmFields bit is clear:
/// 0x1 orientation, 0x2 paper size, 0x4 paper length, 0x8 paper width,
/// 0x10 scale, 0x100 copies, 0x400 print quality, 0x800 colour, 0x1000
/// duplex, 0x2000 y resolution, 0x8000 collate, 0x10000 form name.
struct DevMode {
  std::string dmDeviceName;  ///< the printer's name (at most 31 bytes in code page 932)
  std::uint16_t dmSpecVersion = 0x0401;  ///< structure version
  std::uint16_t dmDriverVersion = 0;     ///< driver version
  std::uint16_t dmSize = 156;            ///< structure size in bytes
  std::uint16_t dmDriverExtra = 0;       ///< driver bytes after the structure (none)
  std::uint32_t dmFields = 0;            ///< which fields are stated (bits above)
  std::int16_t dmOrientation = 0;  ///< 1 portrait, 2 landscape
  std::int16_t dmPaperSize = 0;    ///< paper code
  std::int16_t dmPaperLength = 0;  ///< tenths of a millimetre
  std::int16_t dmPaperWidth = 0;   ///< tenths of a millimetre
  std::int16_t dmScale = 0;        ///< percent
  std::int16_t dmCopies = 0;       ///< number of copies
  std::int16_t dmDefaultSource = 0;  ///< paper source
  std::int16_t dmPrintQuality = 0;  ///< dots per inch across
  std::int16_t dmColor = 0;         ///< 1 monochrome, 2 colour
  std::int16_t dmDuplex = 0;        ///< 1 one-sided, 2 long edge, 3 short edge
  std::int16_t dmYResolution = 0;   ///< dots per inch down
  std::int16_t dmTTOption = 0;      ///< TrueType option
  std::int16_t dmCollate = 0;       ///< 1: copies collated
  std::string dmFormName;  ///< the paper's name (at most 31 bytes in code page 932)
  std::uint16_t dmLogPixels = 0;    ///< pixels per inch
};

/// The settings Qorvex::GetDevMode fetched. The component that returned the
/// handle owns the settings: they stay valid until ReleaseDevMode(handle),
/// the next GetDevMode of that component, or its destruction, whichever
/// comes first; a handle kept longer must not be dereferenced. Releasing a
/// handle twice, a null handle or one of another component changes nothing
/// (errParam); a handle never released is freed by the component.
class DevModeHandle {
 public:
  /// A null handle.
  DevModeHandle() = default;
  /// True unless the handle is null.
  explicit operator bool() const { return p_ != nullptr; }
  /// The settings.
  /// @return the settings, or nullptr for a null handle
  const DevMode* get() const { return p_; }
  /// The settings.
  /// @return the settings (not for a null handle)
  const DevMode& operator*() const { return *p_; }
  /// Access to the settings' fields.
  /// @return the settings (not for a null handle)
  const DevMode* operator->() const { return p_; }

 private:
  friend class Qorvex;
  DevModeHandle(const DevMode* p, std::uint64_t serial) : p_(p), serial_(serial) {}
  const DevMode* p_ = nullptr;
  std::uint64_t serial_ = 0;
};

/// A colour as 32-bit ARGB (alpha in the top byte); 0 is the empty colour.
struct Color {
  std::uint32_t argb = 0;  ///< 0xAARRGGBB
  /// Compares two colours.
  /// @return true when the ARGB values are equal
  bool operator==(const Color&) const = default;
};

/// A raster picture: width x height pixels as ARGB, rows from the top.
struct Image {
  std::int32_t width = 0;             ///< pixels across
  std::int32_t height = 0;            ///< pixels down
  std::vector<std::uint32_t> pixels;  ///< width x height ARGB values, row by row from the top
};

/// An enhanced metafile (EMF). A null metafile holds nothing; copies share
/// the bytes, which are checked as a whole metafile when it is made.
class QORVEX_API Metafile {
 public:
  /// A null metafile.
  Metafile() = default;
  /// A metafile of these bytes, or a null one when they are not a valid
  /// enhanced metafile (sizes, records and EOF checked).
  /// @param bytes the whole metafile
  /// @return the metafile, a copy of the bytes, or a null metafile
  static Metafile FromBytes(std::span<const std::uint8_t> bytes);
  /// The image drawn at (0, 0) with its own size in pixels; a null metafile
  /// for an image without pixels (or fewer pixels than its size).
  /// @param img the picture
  /// @return a metafile that draws it
  static Metafile FromImage(const Image& img);
  /// True unless the metafile is null.
  explicit operator bool() const { return data_ != nullptr; }
  /// The metafile's bytes; empty for a null metafile.
  /// @return a view of the bytes, valid as long as a copy of this metafile lives
  std::span<const std::uint8_t> Bytes() const;
  /// The bounds of the header in device pixels (width and height counted
  /// from the inclusive right and bottom edges); zeros for a null metafile.
  /// @return left, top, width and height
  Rect Bounds() const;

 private:
  std::shared_ptr<const std::vector<std::uint8_t>> data_;
};

/// A drawing surface that metafiles are played onto: a viewport origin
/// (where logical (0, 0) lands), a clip rectangle in surface pixels, and
/// the drawing of a picture into a rectangle of logical units, clipped.
/// Qorvex::DrawMetafile draws on one; ImageSurface is the one the library
/// offers.
class QORVEX_API Graphics {
 public:
  virtual ~Graphics() = default;
  /// The viewport origin.
  /// @return where logical (0, 0) lands, in surface pixels
  virtual Point ViewportOrigin() const = 0;
  /// Moves the viewport origin.
  /// @param origin where logical (0, 0) lands, in surface pixels
  virtual void ViewportOrigin(Point origin) = 0;
  /// The clip rectangle.
  /// @return the clip: x, y, width, height in surface pixels
  virtual Rect Clip() const = 0;
  /// Sets the clip.
  /// @param clip x, y, width, height in surface pixels
  virtual void Clip(Rect clip) = 0;
  /// Draws img stretched to dest (logical units), inside the clip.
  /// @param dest the rectangle in logical units
  /// @param img the picture
  virtual void DrawImage(Rect dest, const Image& img) = 0;
};

/// A Graphics over an image in memory, cleared to clear: its clip starts as
/// the whole image, its origin at (0, 0).
class QORVEX_API ImageSurface : public Graphics {
 public:
  /// A surface of width x height pixels.
  /// @param width pixels across
  /// @param height pixels down
  /// @param clear the colour every pixel starts with (opaque white by default)
  ImageSurface(std::int32_t width, std::int32_t height, Color clear = Color{0xFFFFFFFFu});
  /// The surface's image.
  /// @return the pixels drawn so far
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

/// A window of the platform; there are none on a server.
struct WindowHandle {
  std::uintptr_t value = 0;  ///< the window's number (not used)
};

// ---- Drawing objects (value types) -----------------------------------------

/// One shape's attributes as Qorvex::GetShapeData reads them; colours are
/// colour references (0x01000000 + n for palette entry n, else red | green
/// << 8 | blue << 16).
struct ShapeData {
  std::int16_t FigureNo = 0;  ///< shape type x 16 + 2
  std::int32_t YelowPoint = 0;   ///< the shape's first adjustment value
  std::int32_t YelowPoint2 = 0;  ///< the shape's second adjustment value
  std::int32_t LineColor = 0;  ///< line colour; -1: no line
  std::int32_t LineDash = 0;     ///< line dash kind
  std::int32_t LineStyle = 0;    ///< line compound style
  std::int32_t LineWidth = 0;  ///< line width in EMU
  std::int32_t LinePattern = 0;  ///< the line's pattern picture number
  std::int32_t LineFcolor = 0;   ///< line foreground colour
  std::int32_t LineBcolor = 0;   ///< line background colour
  std::int32_t Angle = 0;        ///< rotation in whole degrees
  std::int32_t ArrowDirect = 0;  ///< 1 flipped horizontally, 2 vertically
  std::int32_t SArrowStyl = 0;   ///< arrowhead style at the start
  std::int32_t SArrowSize = 0;   ///< arrowhead size at the start: width x 3 + length
  std::int32_t EArrowStyl = 0;   ///< arrowhead style at the end
  std::int32_t EArrowSize = 0;   ///< arrowhead size at the end: width x 3 + length
  bool NoFillFlg = false;        ///< true: the shape is not filled
  bool HalfClsFlg = false;       ///< true: the fill is semi-transparent
  std::int32_t FillColor = 0;    ///< fill colour
  std::int32_t FillEffect = 0;  ///< 0 solid, 1 pattern, 2 texture, 3 picture, 4 gradient
  std::int32_t TextureNo = 0;    ///< texture number of a texture fill
  std::int32_t PatternNo = 0;    ///< pattern number of a pattern fill
  std::string BitMapFile;  ///< picture name of a picture fill
  std::int32_t ColorType = 0;    ///< gradient colour kind: 1 one colour, 2 two colours, 3 preset colours
  std::int32_t PatFcolor = 0;    ///< pattern foreground colour
  std::int32_t PatBcolor = 0;    ///< pattern background colour
  std::int32_t GradFcolor = 0;   ///< gradient first colour
  std::int32_t GradBcolor = 0;   ///< gradient second colour
  std::int32_t FixedType = 0;    ///< preset gradient number
  std::int32_t Gradation = 0;    ///< gradient shading style: 0 none, else 1 to 5 (5: from a corner or the centre)
  std::int32_t Variation = 0;    ///< gradient variant
  Rect TxtBoxMrg;  ///< text margins in 0.1 mm: x left, y top, width right - left, height bottom - top
  bool OleFlg = false;           ///< true: an embedded object
};

/// A shape's cell anchor: first column and its offset in 1/1024 of the
/// column, first row and its offset in 1/256 of the row, then the last
/// corner; nSx = Sx | Sxh << 16 and so on. All 65535 for a group.
struct ShapePos {
  std::uint16_t Sx = 0;   ///< first column
  std::uint16_t Sxh = 0;  ///< offset in the first column, 1/1024 of its width
  std::uint16_t Sy = 0;   ///< first row
  std::uint16_t Syv = 0;  ///< offset in the first row, 1/256 of its height
  std::uint16_t Ex = 0;   ///< last column
  std::uint16_t Exh = 0;  ///< offset in the last column, 1/1024 of its width
  std::uint16_t Ey = 0;   ///< last row
  std::uint16_t Eyv = 0;  ///< offset in the last row, 1/256 of its height
  std::int32_t nSx = 0;   ///< Sx | Sxh << 16
  std::int32_t nSy = 0;   ///< Sy | Syv << 16
  std::int32_t nEx = 0;   ///< Ex | Exh << 16
  std::int32_t nEy = 0;   ///< Ey | Eyv << 16
};

/// The state of a group being read, kept so that code declaring it still
/// compiles: no member fills it, and its fields have no meaning here.
struct ShapeGrp {
  std::int32_t GrpFlg = 0;       ///< not used
  std::int32_t GrpFirstFlg = 0;  ///< not used
  std::int32_t dwSx = 0;         ///< not used
  std::int32_t dwSy = 0;         ///< not used
  std::int32_t dwEx = 0;         ///< not used
  std::int32_t dwEy = 0;         ///< not used
  std::int32_t dwWrkSx = 0;      ///< not used
  std::int32_t dwWrkSy = 0;      ///< not used
  std::int32_t dwWrkEx = 0;      ///< not used
  std::int32_t dwWrkEy = 0;      ///< not used
  std::int32_t dwGrpLen = 0;     ///< not used
  std::int32_t nType = 0;        ///< not used
  std::int32_t CopyFlg = 0;      ///< not used
  std::int32_t dwWid = 0;        ///< not used
  std::int32_t dwHei = 0;        ///< not used
  std::int16_t shYMax = 0;       ///< not used
  std::int16_t shXMax = 0;       ///< not used
};

/// A text box's alignment (TXO codes), rotation, lock flag, characters x 2
/// and number of formatting runs (Qorvex::GetTextBox).
struct TextBox {
  std::int16_t alcH = 1;      ///< horizontal alignment: 1 left, 2 centre, 3 right, 4 justify
  std::int16_t alcV = 1;      ///< vertical alignment: 1 top, 2 centre, 3 bottom, 4 justify
  std::int16_t rot = 0;       ///< rotation: 0 none, 1 stacked, 2 90 degrees counterclockwise, 3 clockwise
  bool SpaceFlg = false;      ///< the text's lock flag
  std::uint16_t cchTxt = 0;   ///< the text's length in characters x 2
  std::uint16_t cbRuns = 0;   ///< the number of formatting runs
};

/// A text box's text and its runs: the first character and the font of
/// each (Qorvex::GetTextData).
struct TextData {
  std::string strText;               ///< the text
  std::vector<std::int16_t> StrFirst;  ///< per run: its first character
  std::vector<std::int16_t> FntNo;     ///< per run: its font number
};

/// A date and time of day as a spreadsheet keeps it: written as its serial
/// day number (days since 30 December 1899, the time as the fraction).
///
/// @code
/// QorvexR::DateTime d{2024, 4, 1};           // 1 April 2024, 00:00
/// double serial = d.ToSerial();              // 45383.0
/// QorvexR::DateTime back = QorvexR::DateTime::FromSerial(45383.5);  // 12:00
/// @endcode
struct QORVEX_API DateTime {
  std::int32_t year = 1899;      ///< year
  std::int32_t month = 12;       ///< month, 1..12
  std::int32_t day = 30;         ///< day of the month, 1..31
  std::int32_t hour = 0;         ///< hour, 0..23
  std::int32_t minute = 0;       ///< minute, 0..59
  std::int32_t second = 0;       ///< second, 0..59
  std::int32_t millisecond = 0;  ///< millisecond, 0..999

  /// The serial day number of this date and time.
  /// @return the serial day number: days since 30 December 1899, the time
  /// of day as the fraction
  double ToSerial() const;
  /// The date and time of a serial day number, rounded to the millisecond.
  /// @param serial days since 30 December 1899
  /// @return the date and time; 30 December 1899 00:00 for a serial that is
  /// not finite
  static DateTime FromSerial(double serial);
  /// This date and time as a time point.
  /// @return the same instant as a time point (the fields read as UTC)
  std::chrono::sys_time<std::chrono::milliseconds> ToSysTime() const;
  /// The fields of a time point, read as UTC.
  /// @param t the time point
  /// @return its date and time
  static DateTime FromSysTime(std::chrono::sys_time<std::chrono::milliseconds> t);
};

/// A cell value: nothing, an integer, a double or a text.
using Variant = std::variant<std::monostate, std::int32_t, double, std::string>;

struct CExcelCtrl;
struct tagBOOKINFO;

/// The component: one work book, any number of further books, a cell
/// cursor, and members that write values and formats at the cursor or read
/// them back.
///
/// @code
/// QorvexR::Qorvex xl;
/// if (xl.CreateBook("report.xls", 1, QorvexR::ver97) < 0) {
///   std::cerr << xl.ErrorNo() << " " << xl.ErrorMessage() << "\n";
///   return;
/// }
/// xl.Cell("A1").Str("Total");
/// xl.Cell("B1").Double(1234.5);
/// xl.Cell("B1").Format("#,##0.00");
/// xl.CloseBook(true);  // writes report.xls
/// @endcode
///
/// Threads: one component and the books it holds are used by one thread at a
/// time (a component may move between threads, handed over with the usual
/// synchronisation). Separate components may be used on separate threads at
/// the same time, also on the same template or the same book opened for
/// reading. Shared by all components of the process: the template keyword
/// (KeyWord; read and set under a lock, so setting it while another thread
/// opens a template changes which cells that template's variables are), the
/// open lock around the opening calls, and the font system behind the screen
/// fonts. Values returned (texts, FontHandle, Variant) belong to the caller.
/// Nothing in the library needs a global start-up or shutdown.
///
/// Failures: every member reports through ErrorNo; a failed allocation is
/// errMemory1 and leaves no file at the target. Only the constructor can
/// throw (std::bad_alloc), having no error number to give.
class QORVEX_API Qorvex {
 public:
  /// A component without a book; ErrorNo() is errNoError.
  /// @throws std::bad_alloc when the component cannot be made
  Qorvex();
  /// Discards every book still open (the work book and the Ex books) without
  /// writing it, as CloseBook(false) does.
  ~Qorvex();
  Qorvex(const Qorvex&) = delete;
  Qorvex& operator=(const Qorvex&) = delete;
  Qorvex(Qorvex&&) = delete;
  Qorvex& operator=(Qorvex&&) = delete;

  /// Kept for callers of the original interface; does nothing.
  void Dispose();

  // ---- Book sessions on the work book -----------------------------------
  /// @name Book sessions on the work book
  /// Results: 0 on success, negative on failure (-1 for the component's own
  /// checks, otherwise minus the engine's error number); ErrorNo() tells why.
  /// Every open first resets ErrorNo(), the cursor (to A1) and the default
  /// font. An open while the work book is open is refused with
  /// errDoubleOpen; an empty file name gives errInvalidFileName, one longer
  /// than 516 UTF-16 units errMaxFileName, and errMutex when the open lock
  /// of the process cannot be taken within 5 seconds.
  ///
  /// A book stored encrypted with the format's default password (as the
  /// desktop program stores a book whose structure is locked) is read and
  /// opened as a template like any other; a template of that kind is saved
  /// unencrypted. A book encrypted with any other password is refused with
  /// errPassword.
  /// @{

  /// Starts a new book, written to strFileName by CloseBook(true).
  /// @param strFileName the file to write (UTF-8 path)
  /// @param sheetmax the number of sheets; 0 or less gives 3, more than
  ///        65535 gives errParam
  /// @param version an xlVersion (ver95 writes BIFF5); an unknown version
  ///        gives 2003
  /// @return 0, or a negative number (errCreate when the file cannot be
  ///         created)
  std::int32_t CreateBook(std::string_view strFileName, std::int32_t sheetmax,
                          std::int32_t version);
  /// Opens a stored book for reading: the getters read it, the setters give
  /// errAction.
  /// @param strFileName the book to read
  /// @return 0, or a negative number (errDontOpen for a file that cannot be
  ///         opened)
  std::int32_t ReadBook(std::string_view strFileName);
  /// Opens a book to edit: with strOverlay empty, strFileName is its own
  /// template and is rewritten when the book is closed with saving.
  /// Otherwise strOverlay is the template and strFileName the new file.
  /// The template's variables (texts beginning with the keyword) become
  /// cursor targets.
  /// @param strFileName the file to write
  /// @param strOverlay the template, or empty
  /// @return 0, or a negative number
  std::int32_t OpenBook(std::string_view strFileName, std::string_view strOverlay);
  /// Opens a template supplied as bytes; strFileName is the new file. An
  /// empty span, even one with a null data pointer, is an empty template.
  /// The bytes are kept in a private temporary file until the book is
  /// closed. `OpenBookEmbed(name, {})` picks the nullptr form.
  /// @param strFileName the file to write
  /// @param bytes the template's bytes
  /// @return 0, or a negative number (errCreate when the temporary file
  ///         cannot be written)
  std::int32_t OpenBookEmbed(std::string_view strFileName, std::span<const std::uint8_t> bytes);
  /// The form for a missing array: refused with errEmbedFile (errDoubleOpen
  /// while the work book is open).
  /// @param strFileName not used
  /// @return -1
  std::int32_t OpenBookEmbed(std::string_view strFileName, std::nullptr_t);
  /// Opens a template read from the stream, from its current position to
  /// its end.
  /// @param strFileName the file to write
  /// @param stream the template's bytes
  /// @return 0, or a negative number (errEmbedFile when the stream cannot
  ///         be read)
  std::int32_t OpenBookEmbed(std::string_view strFileName, std::istream& stream);
  /// Ends the work book's session: mode true writes the book (a new book or
  /// a template's output file); false discards it. A book opened for
  /// reading is closed either way. ErrorNo() tells how the write went:
  /// errDontOpen when no book is open.
  /// @param mode true to write, false to discard
  void CloseBook(bool mode);
  /// @}

  // ---- Further books ------------------------------------------------------
  /// @name Further books
  /// The same opens on further books of the component. Each call makes a
  /// fresh book record, makes it the current book and stores its identifier
  /// in pID (also when the open fails; 0 when no record could be made, and
  /// for the nullptr form and a stream that cannot be read, which make
  /// none). Results and errors as for the work book; there is no
  /// errDoubleOpen.
  /// @{

  /// CreateBook on a further book.
  /// @param strFileName the file to write
  /// @param sheetmax the number of sheets (0 or less: 3)
  /// @param version an xlVersion
  /// @param[out] pID the book's identifier
  /// @return 0, or a negative number
  std::int32_t CreateBookEx(std::string_view strFileName, std::int32_t sheetmax,
                            std::int32_t version, std::uint32_t& pID);
  /// ReadBook on a further book.
  /// @param strFileName the book to read
  /// @param[out] pID the book's identifier
  /// @return 0, or a negative number
  std::int32_t ReadBookEx(std::string_view strFileName, std::uint32_t& pID);
  /// OpenBook on a further book.
  /// @param strFileName the file to write
  /// @param strOverlay the template, or empty to edit strFileName in place
  /// @param[out] pID the book's identifier
  /// @return 0, or a negative number
  std::int32_t OpenBookEx(std::string_view strFileName, std::string_view strOverlay,
                          std::uint32_t& pID);
  /// OpenBookEmbed from bytes on a further book.
  /// @param strFileName the file to write
  /// @param bytes the template's bytes
  /// @param[out] pID the book's identifier
  /// @return 0, or a negative number
  std::int32_t OpenBookEmbedEx(std::string_view strFileName,
                               std::span<const std::uint8_t> bytes, std::uint32_t& pID);
  /// The form for a missing array: errEmbedFile, no record.
  /// @param strFileName not used
  /// @param[out] pID set to 0
  /// @return -1
  std::int32_t OpenBookEmbedEx(std::string_view strFileName, std::nullptr_t,
                               std::uint32_t& pID);
  /// OpenBookEmbed from a stream on a further book.
  /// @param strFileName the file to write
  /// @param stream the template's bytes, from its current position to its end
  /// @param[out] pID the book's identifier
  /// @return 0, or a negative number
  std::int32_t OpenBookEmbedEx(std::string_view strFileName, std::istream& stream,
                               std::uint32_t& pID);
  /// Closes and frees the record uiID. An identifier that names no record of
  /// this component gives errFileHandle. Closing the current book leaves no
  /// current book: the next member reports errDontOpen until SelectBook.
  /// @param mode true to write the book, false to discard it
  /// @param uiID the identifier an ...Ex open gave
  void CloseBookEx(bool mode, std::uint32_t uiID);
  /// Makes a book the current one; the cursor is not changed. An unknown
  /// identifier gives errFileHandle and keeps the current book.
  /// @param uiID an identifier an ...Ex open gave, or 0 for the work book
  void SelectBook(std::uint32_t uiID);
  /// @}

  // ---- Queries on the current book ---------------------------------------
  /// The current book's file name.
  /// @return the file name of the current book's last open (also of one
  ///         that failed); empty once the book is closed
  std::string GetFileName() const;
  /// How the current book was opened (also by an open that failed, until
  /// the book is closed).
  /// @return -1 no session, 1 created, 2 read, 3 opened in place, 4 from a
  ///         template
  std::int32_t GetOpenMode() const;
  /// The current book's format; unchanged (and errDontOpen) when there is
  /// no book.
  /// @param[out] version 1 for a BIFF8 book, 0 for BIFF5
  void GetVersion(std::int32_t& version) const;
  /// The version a new book was created with; unchanged (and errDontOpen)
  /// when there is no book.
  /// @param[out] version 95, 97, 2000, 2002, 2003; -1 for a book read or
  ///        opened from a template
  void GetVersionExA(std::int32_t& version) const;

  // ---- Book inspection -------------------------------------------------------
  /// What the records of one sheet of a book opened for reading hold.
  struct SheetSummary {
    std::int32_t type = 0;        ///< 0 worksheet, 1 macro sheet, 2 chart, 6 module, 16 dialog sheet
    std::int32_t visibility = 0;  ///< 0 visible, 1 hidden, 2 very hidden
    std::int32_t cells = 0;       ///< cells of the cell records, blank ones included
    std::int32_t formulas = 0;    ///< formula cells
    std::int32_t drawings = 0;    ///< drawing objects (shapes, text boxes, charts, pictures, comments; a group's members one by one)
    std::int32_t pictures = 0;    ///< drawing objects that are pictures
    std::int32_t firstRow = -1;   ///< used range of the cell records, zero-based; -1 without cells
    std::int32_t lastRow = -1;    ///< last row of the used range, zero-based; -1 without cells
    std::int32_t firstCol = -1;   ///< first column of the used range, zero-based; -1 without cells
    std::int32_t lastCol = -1;    ///< last column of the used range, zero-based; -1 without cells
  };
  /// One defined name of a book opened for reading.
  struct DefinedName {
    std::string name;        ///< the name; a built-in name as its text ("Print_Area", ...)
    std::int32_t sheet = -1;  ///< the sheet it is local to, -1 for a name of the book
    bool builtIn = false;     ///< a built-in name (print area, print titles, ...)
    bool hidden = false;      ///< the name is hidden from the user
  };
  /// One fault CheckBook found.
  struct BookProblem {
    std::int32_t sheet = -1;   ///< sheet number, -1 for the book's globals
    std::int32_t offset = -1;  ///< stream position of the record in the workbook stream, -1 for none
    std::string what;          ///< what is wrong, in English
  };

  /// The code page that the texts of a book opened for reading are stored in.
  /// @return the value of its CODEPAGE record (1200 for UTF-16, 932 for
  ///   Shift_JIS, ...), 0 when it has none; -1 with errDontOpen without a
  ///   book, errAction for a book not opened with ReadBook.
  std::int32_t CodePage() const;
  /// Type, visibility, used range and counts of formulas, drawings and
  /// pictures of one sheet of a book opened for reading.
  /// @param sheetno zero-based sheet number
  /// @param summary receives what the sheet holds
  /// @return 0; -1 with errSheetNo for a sheet the book does not have,
  ///   errAction for a book not opened with ReadBook, errDontOpen without a book.
  std::int32_t GetSheetSummary(std::int32_t sheetno, SheetSummary& summary) const;
  /// The defined names of a book opened for reading, in stored order.
  /// @param names receives the names (replaced, not appended to)
  /// @return the number of names; -1 with errAction for a book not opened
  ///   with ReadBook, errDontOpen without a book.
  std::int32_t GetDefinedNames(std::vector<DefinedName>& names) const;
  /// Walks every record of a book opened for reading and lists what does not
  /// hold together: records cut short, sheets that do not start or end where
  /// they should, cell records too short for their values, cells outside
  /// the sheet or stored twice, formats and shared strings the book does not
  /// have, unknown Boolean and error values, formula text results without
  /// their text.
  /// @param problems receives the faults found (replaced, not appended to)
  /// @return the number of faults, 0 for a sound book; -1 with errAction for
  ///   a book not opened with ReadBook, errDontOpen without a book.
  std::int32_t CheckBook(std::vector<BookProblem>& problems) const;
  /// The number of cells of a template variable on the current sheet.
  /// @param name the variable with its keyword ("**Item")
  /// @return the count; -1 with errParam when name is no variable, errVarPoint
  ///   when the sheet holds none of that name, errDontOpen without a book.
  std::int32_t VarCount(std::string_view name) const;
  /// The cell of one occurrence of a template variable on the current sheet,
  /// occurrences counted in reading order (row by row, left to right).
  /// @param name the variable with its keyword
  /// @param index zero-based occurrence
  /// @param px receives the column, zero-based
  /// @param py receives the row, zero-based
  /// @return 0; -1 with errParam for an index outside 0 .. VarCount - 1 or a
  ///   name that is no variable, errVarPoint when the sheet holds none of that
  ///   name, errDontOpen without a book.
  std::int32_t GetVarPos(std::string_view name, std::int32_t index, std::int32_t& px, std::int32_t& py) const;

  // ---- Sheets of the current book ------------------------------------------
  /// Selects the sheet the cursor and the value and attribute members work
  /// on. errParam for a number outside the book (the sheet stays).
  /// @param sheetno zero-based sheet number
  void SheetNo(std::int32_t sheetno);
  /// The current sheet's name.
  /// @return the current sheet's name; empty without a book
  std::string SheetName() const;
  /// Renames the current sheet (1 to 31 characters, none of \ / : [ ] ? *),
  /// passing the name through code page 932. errParam for an empty or too
  /// long name, an invalid one or one another sheet carries (letter case
  /// ignored); errAction for a book opened for reading. Nothing changes on
  /// failure.
  /// @param name the new name
  void SheetName(std::string_view name);
  /// The number of sheets of the current book.
  /// @return the number of sheets; -1 without a book
  std::int32_t SheetCount() const;
  /// The sheet selected when the book is opened in a spreadsheet.
  /// @return its zero-based number; -1 without a book
  std::int32_t ActiveSheet() const;
  /// Sets the sheet selected when the book is opened in a spreadsheet.
  /// @param sheetno zero-based sheet number; errParam outside the book
  void ActiveSheet(std::int32_t sheetno);
  /// The name of any sheet.
  /// @param sheetno zero-based sheet number
  /// @return that sheet's name; empty (errParam) for a number outside the
  ///         book
  std::string SheetName2(std::int32_t sheetno);
  /// Finds a sheet by name.
  /// @param sheetname the name (letter case ignored)
  /// @return the first sheet of that name, or -1 (errParam; no error change
  ///         for an empty name)
  std::int32_t SheetNo2(std::string_view sheetname);
  /// Appends count empty sheets with default names (errParam below 1).
  /// @param count the number of sheets to add
  void AddSheet(std::int32_t count);
  /// Deletes count sheets from sheetno on (cut at the last sheet); the last
  /// sheet, chart and module sheets cannot go. Names local to them go too,
  /// and references to them become "#REF!". The current sheet number is not
  /// moved. errParam for a negative sheetno or a count below 1.
  /// @param sheetno the first sheet to delete
  /// @param count how many
  void DelSheet(std::int32_t sheetno, std::int32_t count);
  /// Inserts a copy of sheet sheetno at insertpos (0..SheetCount) named
  /// sheetname, or when it is empty the source's name with " (2)", " (3)" ...
  /// The copy keeps cells, formats, page setup, variables and drawings (with
  /// ids of its own); the source's names are copied as the copy's names.
  /// errParam for a bad position or name, errCopy for a name in use.
  /// @param sheetno the sheet to copy
  /// @param insertpos where the copy goes (0: before the first sheet)
  /// @param sheetname the copy's name (at most 31 characters), or empty
  void CopySheet(std::int32_t sheetno, std::int32_t insertpos, std::string_view sheetname);

  // ---- Cell cursor ---------------------------------------------------------
  /// @name Cell cursor
  /// A cursor text: "B3", "B3:D7", "A1,B3:C4", "B3_[2:1]" (shifted by
  /// 2 columns and 1 row), a defined name, or a template variable ("**name").
  /// Each returns the component so that a value or attribute member can
  /// follow: `xl.Cell("B3").Str("Total")`. A value setter writes every cell
  /// of every element; a getter reads the first cell of the first element.
  /// A cursor is only checked by the member that uses it (errLocate for an
  /// element without a position).
  /// @{

  /// Sets the cursor to a cursor text. errParam for an empty text, and
  /// errDontOpen without a book (the cursor stays).
  /// @param cell the cursor text
  /// @return this component
  Qorvex& Cell(std::string_view cell);
  /// Sets the cursor to a cursor text shifted by cx columns and cy rows
  /// (the text gets the suffix "_[cx:cy]").
  /// @param cell the cursor text
  /// @param cx columns to the right (negative: to the left)
  /// @param cy rows down (negative: up)
  /// @return this component
  Qorvex& Cell(std::string_view cell, std::int32_t cx, std::int32_t cy);
  /// The same as Cell(cell, cx, cy).
  /// @param cell the cursor text
  /// @param cx columns to the right
  /// @param cy rows down
  /// @return this component
  Qorvex& CellOff(std::string_view cell, std::int32_t cx, std::int32_t cy);
  /// Sets the cursor to one cell by position. Without a book the cursor is
  /// set all the same and ErrorNo() becomes errDontOpen.
  /// @param sx zero-based column (0..255)
  /// @param sy zero-based row (0..65535)
  /// @return this component
  Qorvex& Pos(std::int32_t sx, std::int32_t sy);
  /// Sets the cursor to the range from (sx, sy) to (ex, ey); ex -1 gives the
  /// single cell (sx, sy).
  /// @param sx zero-based first column
  /// @param sy zero-based first row
  /// @param ex zero-based last column, or -1
  /// @param ey zero-based last row
  /// @return this component
  Qorvex& Pos(std::int32_t sx, std::int32_t sy, std::int32_t ex, std::int32_t ey);
  /// The same as Pos(sx, sy, ex, ey).
  /// @param sx zero-based first column
  /// @param sy zero-based first row
  /// @param ex zero-based last column, or -1
  /// @param ey zero-based last row
  /// @return this component
  Qorvex& PosOff(std::int32_t sx, std::int32_t sy, std::int32_t ex, std::int32_t ey);
  /// The position of a cursor text's first cell without a book: names and
  /// variables give (-1, -1).
  /// @param cell a cursor text
  /// @return width = zero-based column, height = zero-based row
  Size GetCellPos(std::string_view cell) const;
  /// The top-left cell of the cursor's first element in the current sheet
  /// (a variable: its first cell, shifted). When it has no position px and
  /// py are unchanged (errVarPoint for a variable the sheet does not hold).
  /// @param[out] px zero-based column
  /// @param[out] py zero-based row
  void GetCurrentPos(std::int32_t& px, std::int32_t& py);
  /// The used area of the current sheet, cells with values only.
  /// @param pt ptEndPoint: the last row and the last column of that row;
  ///        ptMaxPoint: the last row and the largest column of any row
  /// @return width = zero-based column, height = zero-based row; (0, 0) for
  ///         an empty sheet, (-1, -1) without a book
  Size MaxData(std::int32_t pt);
  /// The used area of the current sheet, blank cells (formats without a
  /// value) counted as well.
  /// @param pt ptEndPoint or ptMaxPoint, as for MaxData
  /// @return width = zero-based column, height = zero-based row; (0, 0) for
  ///         an empty sheet, (-1, -1) without a book
  Size MaxArea(std::int32_t pt);
  /// @}

  // ---- Work file and devices ------------------------------------------------
  /// @name Work file
  /// The work file: a scratch file of the caller's drawing commands, cell
  /// attributes and font descriptions, stored as fixed records and read back
  /// in the same order. Type and next of the canvas records are the caller's;
  /// every field is stored as given (integers 32-bit little-endian, colours
  /// as 32-bit ARGB) and read back unchanged.
  /// Transfers return the bytes moved: 0 when the work file is not open or a
  /// write failed; a read at the end of the file moves fewer bytes and leaves
  /// the missing fields zero. The transfers set no ErrorNo().
  /// @{

  /// Opens or creates the file (kept as it is) at position 0. An open work
  /// file is written back and closed first.
  /// @param strFileName the file
  /// @return false when it cannot be opened
  bool OpenWorkFile(std::string_view strFileName);
  /// Writes back and closes the work file; nothing happens when none is open.
  void CloseWorkFile();
  /// Moves the work file's position.
  /// @param off the distance in bytes
  /// @param mode 0 from the start, 1 from the current position, 2 backwards
  ///        from the end
  /// @return the new position; 0 when it would fall outside 0 .. 2^31 - 1
  ///         or no work file is open
  std::int32_t Seek(std::int32_t off, std::uint32_t mode);
  /// Writes one 32-bit integer.
  /// @param nData the value
  /// @return the bytes moved (4, or 0)
  std::int32_t Write(std::int32_t nData);
  /// Reads one 32-bit integer.
  /// @param[out] pData the value
  /// @return the bytes moved
  std::int32_t Read(std::int32_t& pData);
  /// Writes a base record (16 bytes).
  /// @param nType the record's type
  /// @param nNext the caller's link to the next record
  /// @param nLast the caller's value
  /// @return the bytes moved
  std::int32_t WriteCanvasBase(std::int32_t nType, std::int32_t nNext, std::int32_t nLast);
  /// Reads a base record.
  /// @param[out] nType the record's type
  /// @param[out] nNext the link to the next record
  /// @param[out] nLast the value
  /// @return the bytes moved
  std::int32_t ReadCanvasBase(std::int32_t& nType, std::int32_t& nNext, std::int32_t& nLast);
  /// Writes a move-to record (24 bytes).
  /// @param nType the record's type
  /// @param nNext the link to the next record
  /// @param point the point
  /// @param nArrow the arrow kind
  /// @return the bytes moved
  std::int32_t WriteCanvasMoveTo(std::int32_t nType, std::int32_t nNext, Point point, std::int32_t nArrow);
  /// Reads a move-to record.
  /// @param[out] nType the record's type
  /// @param[out] nNext the link to the next record
  /// @param[out] point the point
  /// @param[out] nArrow the arrow kind
  /// @return the bytes moved
  std::int32_t ReadCanvasMoveTo(std::int32_t& nType, std::int32_t& nNext, Point& point, std::int32_t& nArrow);
  /// Writes a line-to record (40 bytes).
  /// @param nType the record's type
  /// @param nNext the link to the next record
  /// @param point the end point
  /// @param nArrow the arrow kind
  /// @param nStyle the line style
  /// @param nWeight the line weight
  /// @param clrFore the foreground colour
  /// @param clrBack the background colour
  /// @return the bytes moved
  std::int32_t WriteCanvasLineTo(std::int32_t nType, std::int32_t nNext, Point point, std::int32_t nArrow,
                                 std::int32_t nStyle, std::int32_t nWeight, Color clrFore, Color clrBack);
  /// Reads a line-to record.
  /// @param[out] nType the record's type
  /// @param[out] nNext the link to the next record
  /// @param[out] point the end point
  /// @param[out] nArrow the arrow kind
  /// @param[out] nStyle the line style
  /// @param[out] nWeight the line weight
  /// @param[out] clrFore the foreground colour
  /// @param[out] clrBack the background colour
  /// @return the bytes moved
  std::int32_t ReadCanvasLineTo(std::int32_t& nType, std::int32_t& nNext, Point& point, std::int32_t& nArrow,
                                std::int32_t& nStyle, std::int32_t& nWeight, Color& clrFore, Color& clrBack);
  /// Writes a fill-colour record (20 bytes).
  /// @param nType the record's type
  /// @param nNext the link to the next record
  /// @param color the fill colour
  /// @param bTranslucence stored as 1 (true) or 0
  /// @return the bytes moved
  std::int32_t WriteCanvasFillColor(std::int32_t nType, std::int32_t nNext, Color color, bool bTranslucence);
  /// Reads a fill-colour record. A stored translucence other than 1 reads
  /// back as false.
  /// @param[out] nType the record's type
  /// @param[out] nNext the link to the next record
  /// @param[out] color the fill colour
  /// @param[out] bTranslucence the translucence
  /// @return the bytes moved
  std::int32_t ReadCanvasFillColor(std::int32_t& nType, std::int32_t& nNext, Color& color, bool& bTranslucence);
  /// Writes a fill-pattern record (24 bytes).
  /// @param nType the record's type
  /// @param nNext the link to the next record
  /// @param nPattern the pattern
  /// @param clrFore the foreground colour
  /// @param clrBack the background colour
  /// @return the bytes moved
  std::int32_t WriteCanvasFillPattern(std::int32_t nType, std::int32_t nNext, std::int32_t nPattern, Color clrFore,
                                      Color clrBack);
  /// Reads a fill-pattern record.
  /// @param[out] nType the record's type
  /// @param[out] nNext the link to the next record
  /// @param[out] nPattern the pattern
  /// @param[out] clrFore the foreground colour
  /// @param[out] clrBack the background colour
  /// @return the bytes moved
  std::int32_t ReadCanvasFillPattern(std::int32_t& nType, std::int32_t& nNext, std::int32_t& nPattern, Color& clrFore,
                                     Color& clrBack);
  /// Writes a fill-texture record (16 bytes).
  /// @param nType the record's type
  /// @param nNext the link to the next record
  /// @param nTexture the texture
  /// @return the bytes moved
  std::int32_t WriteCanvasFillTexture(std::int32_t nType, std::int32_t nNext, std::int32_t nTexture);
  /// Reads a fill-texture record.
  /// @param[out] nType the record's type
  /// @param[out] nNext the link to the next record
  /// @param[out] nTexture the texture
  /// @return the bytes moved
  std::int32_t ReadCanvasFillTexture(std::int32_t& nType, std::int32_t& nNext, std::int32_t& nTexture);
  /// Writes a fill-gradation record (24 bytes).
  /// @param nType the record's type
  /// @param nNext the link to the next record
  /// @param nType2 the gradation type
  /// @param clr1 the first colour
  /// @param clr2 the second colour
  /// @return the bytes moved
  std::int32_t WriteCanvasFillGradation(std::int32_t nType, std::int32_t nNext, std::int32_t nType2, Color clr1,
                                        Color clr2);
  /// Reads a fill-gradation record.
  /// @param[out] nType the record's type
  /// @param[out] nNext the link to the next record
  /// @param[out] nType2 the gradation type
  /// @param[out] clr1 the first colour
  /// @param[out] clr2 the second colour
  /// @return the bytes moved
  std::int32_t ReadCanvasFillGradation(std::int32_t& nType, std::int32_t& nNext, std::int32_t& nType2, Color& clr1,
                                       Color& clr2);
  /// Writes a text-rectangle record (44 bytes).
  /// @param nType the record's type
  /// @param nNext the link to the next record
  /// @param point the top-left corner
  /// @param size the size
  /// @param nHorz the horizontal alignment
  /// @param nVert the vertical alignment
  /// @param nOrientation the orientation
  /// @param nFit the fit mode
  /// @return the bytes moved
  std::int32_t WriteCanvasTextRect(std::int32_t nType, std::int32_t nNext, Point point, Size size, std::int32_t nHorz,
                                   std::int32_t nVert, std::int32_t nOrientation, std::int32_t nFit);
  /// Reads a text-rectangle record.
  /// @param[out] nType the record's type
  /// @param[out] nNext the link to the next record
  /// @param[out] point the top-left corner
  /// @param[out] size the size
  /// @param[out] nHorz the horizontal alignment
  /// @param[out] nVert the vertical alignment
  /// @param[out] nOrientation the orientation
  /// @param[out] nFit the fit mode
  /// @return the bytes moved
  std::int32_t ReadCanvasTextRect(std::int32_t& nType, std::int32_t& nNext, Point& point, Size& size,
                                  std::int32_t& nHorz, std::int32_t& nVert, std::int32_t& nOrientation,
                                  std::int32_t& nFit);
  /// Writes a shape record (56 bytes).
  /// @param nType the record's type
  /// @param nNext the link to the next record
  /// @param point the top-left corner
  /// @param size the size
  /// @param nShapeType the shape type
  /// @param nLineStyle the line style
  /// @param nLineWeight the line weight
  /// @param clrLineFore the line's foreground colour
  /// @param clrLineBack the line's background colour
  /// @param nAngle the angle
  /// @param nPoint the caller's point value
  /// @return the bytes moved
  std::int32_t WriteCanvasShape(std::int32_t nType, std::int32_t nNext, Point point, Size size,
                                std::int32_t nShapeType, std::int32_t nLineStyle, std::int32_t nLineWeight,
                                Color clrLineFore, Color clrLineBack, std::int32_t nAngle, std::int32_t nPoint);
  /// Reads a shape record.
  /// @param[out] nType the record's type
  /// @param[out] nNext the link to the next record
  /// @param[out] point the top-left corner
  /// @param[out] size the size
  /// @param[out] nShapeType the shape type
  /// @param[out] nLineStyle the line style
  /// @param[out] nLineWeight the line weight
  /// @param[out] clrLineFore the line's foreground colour
  /// @param[out] clrLineBack the line's background colour
  /// @param[out] nAngle the angle
  /// @param[out] nPoint the point value
  /// @return the bytes moved
  std::int32_t ReadCanvasShape(std::int32_t& nType, std::int32_t& nNext, Point& point, Size& size,
                               std::int32_t& nShapeType, std::int32_t& nLineStyle, std::int32_t& nLineWeight,
                               Color& clrLineFore, Color& clrLineBack, std::int32_t& nAngle, std::int32_t& nPoint);
  /// Writes a text-out record at a point (110 bytes and the text as UTF-16
  /// with a final zero unit). Font names hold at most 32 UTF-16 units (cut
  /// before a character that does not fit).
  /// @param nType the record's type
  /// @param nNext the link to the next record
  /// @param point where the text starts
  /// @param strFontName the font name
  /// @param dblFontPoint the font size in points
  /// @param nFontStyle xlFontStyle bits
  /// @param nUnderLine an xlFontULine value
  /// @param color the text colour
  /// @param strText the text
  /// @return the bytes of record and text
  std::int32_t WriteCanvasTextOut(std::int32_t nType, std::int32_t nNext, Point point, std::string_view strFontName,
                                  double dblFontPoint, std::int32_t nFontStyle, std::int32_t nUnderLine, Color color,
                                  std::string_view strText);
  /// Reads a text-out record and its text.
  /// @param[out] nType the record's type
  /// @param[out] nNext the link to the next record
  /// @param[out] point where the text starts
  /// @param[out] strFontName the font name
  /// @param[out] dblFontPoint the font size in points
  /// @param[out] nFontStyle the style bits
  /// @param[out] nUnderLine the underline
  /// @param[out] color the text colour
  /// @param[out] strText the text
  /// @return the bytes of record and text
  std::int32_t ReadCanvasTextOut(std::int32_t& nType, std::int32_t& nNext, Point& point, std::string& strFontName,
                                 double& dblFontPoint, std::int32_t& nFontStyle, std::int32_t& nUnderLine,
                                 Color& color, std::string& strText);
  /// Writes a text-out record without a point (102 bytes and the text);
  /// font names as for WriteCanvasTextOut.
  /// @param nType the record's type
  /// @param nNext the link to the next record
  /// @param strFontName the font name
  /// @param dblFontPoint the font size in points
  /// @param nFontStyle xlFontStyle bits
  /// @param nUnderLine an xlFontULine value
  /// @param color the text colour
  /// @param strText the text
  /// @return the bytes of record and text
  std::int32_t WriteCanvasTextOut2(std::int32_t nType, std::int32_t nNext, std::string_view strFontName,
                                   double dblFontPoint, std::int32_t nFontStyle, std::int32_t nUnderLine, Color color,
                                   std::string_view strText);
  /// Reads a text-out record without a point and its text.
  /// @param[out] nType the record's type
  /// @param[out] nNext the link to the next record
  /// @param[out] strFontName the font name
  /// @param[out] dblFontPoint the font size in points
  /// @param[out] nFontStyle the style bits
  /// @param[out] nUnderLine the underline
  /// @param[out] color the text colour
  /// @param[out] strText the text
  /// @return the bytes of record and text
  std::int32_t ReadCanvasTextOut2(std::int32_t& nType, std::int32_t& nNext, std::string& strFontName,
                                  double& dblFontPoint, std::int32_t& nFontStyle, std::int32_t& nUnderLine,
                                  Color& color, std::string& strText);
  /// Writes an image record (45 bytes) and the picture as an enhanced
  /// metafile after it.
  /// @param nType the record's type
  /// @param nNext the link to the next record
  /// @param point the top-left corner
  /// @param size the size
  /// @param nPos the position kind
  /// @param bBottom stored as one byte, 1 or 0
  /// @param nRepeatX repetitions across
  /// @param nRepeatY repetitions down
  /// @param imgDraw the picture
  /// @return the bytes of both; 0 and nothing written for an image without
  ///         pixels
  std::int32_t WriteCanvasImage(std::int32_t nType, std::int32_t nNext, Point point, Size size, std::int32_t nPos,
                                bool bBottom, std::int32_t nRepeatX, std::int32_t nRepeatY, const Image& imgDraw);
  /// Writes an image record with a metafile as its picture.
  /// @param nType the record's type
  /// @param nNext the link to the next record
  /// @param point the top-left corner
  /// @param size the size
  /// @param nPos the position kind
  /// @param bBottom stored as one byte, 1 or 0
  /// @param nRepeatX repetitions across
  /// @param nRepeatY repetitions down
  /// @param mfDraw the picture
  /// @return the bytes of both; 0 and nothing written for a null metafile
  std::int32_t WriteCanvasMetafile(std::int32_t nType, std::int32_t nNext, Point point, Size size, std::int32_t nPos,
                                   bool bBottom, std::int32_t nRepeatX, std::int32_t nRepeatY,
                                   const Metafile& mfDraw);
  /// Reads an image record and the picture after it. The component keeps
  /// the picture read last.
  /// @param[out] nType the record's type
  /// @param[out] nNext the link to the next record
  /// @param[out] point the top-left corner
  /// @param[out] size the size
  /// @param[out] nPos the position kind
  /// @param[out] bBottom the bottom flag
  /// @param[out] nRepeatX repetitions across
  /// @param[out] nRepeatY repetitions down
  /// @return the picture; a null metafile when its bytes are not a valid
  ///         enhanced metafile
  Metafile ReadCanvasImage(std::int32_t& nType, std::int32_t& nNext, Point& point, Size& size, std::int32_t& nPos,
                           bool& bBottom, std::int32_t& nRepeatX, std::int32_t& nRepeatY);
  /// Writes the 26 fields of a cell format (52 bytes).
  /// @param attr the fields
  /// @return the bytes moved
  std::int32_t WriteCellAttr(const CellAttr& attr);
  /// Reads the 26 fields of a cell format.
  /// @param[out] attr the fields
  /// @return the bytes moved
  std::int32_t ReadCellAttr(CellAttr& attr);
  /// Writes a font description. Names hold at most 64 UTF-16 units.
  /// @param fontname the font name
  /// @param point the size in points
  /// @param color the colour
  /// @param style xlFontStyle bits
  /// @param uline an xlFontULine value
  /// @return 1 when the whole record moved, else 0
  std::int32_t WriteFontInfo(std::string_view fontname, double point, std::int32_t color, std::int32_t style,
                             std::int32_t uline);
  /// Reads a font description. A stored name count above 130 bytes or past
  /// the file's end is refused (0, the fields unchanged).
  /// @param[out] fontname the font name
  /// @param[out] point the size in points
  /// @param[out] color the colour
  /// @param[out] style the style bits
  /// @param[out] uline the underline
  /// @return 1 when the whole record moved, else 0
  std::int32_t ReadFontInfo(std::string& fontname, double& point, std::int32_t& color, std::int32_t& style,
                            std::int32_t& uline);
  /// Writes a text info block: the count, then per item its type, font name
  /// (at most 64 UTF-16 units), size, colour, style, underline and text.
  /// clrText is not stored. A count below 0 or larger than the span gives
  /// errParam and moves nothing.
  /// @param textinfo the items
  /// @param count how many of them to write
  /// @return 1 when the whole block moved, else 0
  std::int32_t WriteTextInfo(std::span<const TextInfo> textinfo, std::int32_t count);
  /// Reads the count that starts a text info block; the position moves past
  /// it, so that ReadTextInfo reads the items next.
  /// @return the count; 0 when it cannot be read
  std::int32_t GetTextInfoCount();
  /// Reads the items of a text info block (after GetTextInfoCount) into the
  /// first count entries of textinfo; clrText reads back
  /// as the empty colour. A count below 0 or larger than the span gives
  /// errParam and moves nothing.
  /// @param[out] textinfo the items
  /// @param count how many items to read
  /// @return 1 when every item asked for moved, else 0
  std::int32_t ReadTextInfo(std::span<TextInfo> textinfo, std::int32_t count);
  /// The embedded object at stream position pos of the current sheet of a
  /// book opened for reading (pos < 0: from the sheet's start), drawn from
  /// its cached presentation into an enhanced metafile of width x height
  /// pixels appended to the work file as a picture record (32-bit byte count,
  /// then the bytes). Only an object (oleflg true) is drawn; nothing is ever
  /// run for it. When nothing is written pOffset is unchanged and ErrorNo()
  /// tells why: errNoData for no object, storage or cached presentation that
  /// can be drawn, errWrite when the work file took no picture.
  /// @param pos the object's stream position (GetShapeType), or negative
  /// @param width the picture's width in pixels
  /// @param height the picture's height in pixels
  /// @param oleflg true to draw an embedded object
  /// @param[out] pOffset the picture record's position in the work file
  void WriteObjectData(std::int32_t pos, std::int32_t width, std::int32_t height, bool oleflg, std::int32_t& pOffset);
  /// Reads the picture record at the work file's position.
  /// @return the picture, or a null metafile
  Metafile ReadObjectData();
  /// @}

  /// @name Devices and fonts
  /// @{

  /// The font-height table's entry for a point size.
  /// @param fontname not used
  /// @param point the size in tenths of a point (below 1.0 and above 39.9
  ///        points: the entry of 1.0 point)
  /// @param[out] height the table's entry
  void FontHeight(std::string_view fontname, std::int32_t point, std::int32_t& height);
  /// The advance width in pixels of hDC of the character "9" in a face.
  /// @param hDC the device (its resolution)
  /// @param cyDpi not used
  /// @param fontname the face; empty: "ＭＳ ゴシック"
  /// @param point the size in points
  /// @param[out] width the advance width in pixels; 0 when the size or the
  ///        face cannot be measured
  void CharWidth(DeviceContext& hDC, std::int32_t cyDpi, std::string_view fontname, double point,
                 std::int32_t& width);
  /// The extent of the first count characters of str in the font hobj
  /// (count cut to the text; a surrogate pair is never split).
  /// @param hDC the device
  /// @param hobj a font from GetFont
  /// @param str the text
  /// @param count how many UTF-16 units to measure
  /// @return width and height in pixels; 0 x 0 for an empty handle, a count
  ///         below 1 or a font that cannot be measured
  Size GetTextSize(DeviceContext& hDC, FontHandle hobj, std::string_view str, std::int32_t count);
  /// Releases hfont (it holds no font afterwards).
  /// @param hfont the handle
  void DeleteFont(FontHandle& hfont);
  /// There is no clipboard on a server: nothing changes.
  /// @param hWnd not used
  /// @param img not used
  /// @return false
  bool SetClipboard(WindowHandle hWnd, const Image& img);
  /// Plays mf into rcDraw on g with the viewport origin at ptWindowOrg, the
  /// clip narrowed to the rectangle from (rcRegion.x + org.x, rcRegion.y +
  /// org.y) to (rcRegion.width + org.x, rcRegion.height + org.y) (width and
  /// height act as the right and bottom edges); origin and clip are restored.
  /// @param g the surface
  /// @param mf the metafile
  /// @param rcDraw where it is drawn, in logical units
  /// @param ptWindowOrg the viewport origin while drawing
  /// @param rcRegion the clip region (x, y, right, bottom)
  void DrawMetafile(Graphics& g, const Metafile& mf, Rect rcDraw, Point ptWindowOrg, Rect rcRegion);
  /// @}

  // ---- Cell values -----------------------------------------------------------
  /// @name Cell values
  /// The getters read the first cell of the cursor (a variable: its first
  /// cell), from a book opened for reading or from a book being written: Str
  /// gives numbers as text (up to 15 significant digits), Booleans as
  /// "TRUE"/"FALSE" and errors as "#DIV/0!" and the like; Long truncates
  /// toward zero; Long and Double parse texts (blanks around them and a
  /// leading "+" allowed). A value that does not convert gives errDataCat
  /// and 0. A cell without a value reads as the empty text, 0 or 0.0. A
  /// formula cell reads as its stored result. Each getter that reaches the
  /// cell sets ErrorNo() to errNoError first.
  ///
  /// Each setter writes every cell of the cursor (of a variable: every cell
  /// that holds it, shifted by the cursor's offset). The cell keeps its
  /// format; the ...2 forms take the XF index to give the cells (AttrNo), 15
  /// keeping the cell's format, another positive index merged onto it, and
  /// a negative one giving exactly XF -attr. A text holding a line break
  /// turns wrapping on in its cell; a leading apostrophe is dropped. In a
  /// book opened from a template (and in any book once one of its variables
  /// was written), a text that begins with the keyword leaves the cell blank
  /// with its format. The first cell that fails ends the walk (the cells
  /// before it keep their new value). Errors: errLocate for a cell outside
  /// the sheet
  /// or an element without a position, errLength for a text longer than a
  /// cell takes (32767 characters in BIFF8, 255 bytes in BIFF5; nothing is
  /// written), errVarPoint for a variable the sheet does not hold, errAction
  /// for a book opened for reading.
  /// @{

  /// Reads the first cell as text.
  /// @return the first cell's value as text
  std::string Str() const;
  /// Reads the first cell as an integer.
  /// @return the first cell's value as an integer, truncated toward zero
  std::int32_t Long() const;
  /// Reads the first cell as a double.
  /// @return the first cell's value as a double
  double Double() const;
  /// Reads the first cell as the value it holds.
  /// @return an integer, a double or a text (Booleans and errors as their
  ///         text); the empty text for a cell without a value
  Variant Value() const;
  /// Walks the cells of the current sheet of a book opened for reading in
  /// stream order: start with offset 0 and pass back nextoffset until it is 0
  /// (end of sheet) or -1 (a drawing or the end of the data).
  /// @param[out] column the cell's zero-based column
  /// @param[out] row the cell's zero-based row
  /// @param[out] xfno the cell's XF index
  /// @param[out] text the cell's text (Booleans and errors as text); empty
  ///        for numbers and blanks
  /// @param[out] type 0 blank, 1 text, 2 number
  /// @param[out] number the cell's number (set for numbers only)
  /// @param integer not written
  /// @param offset 0 for the first cell, else the last nextoffset
  /// @param[out] nextoffset where the next call starts; 0 or -1 at the end
  ///        (column, row and the rest are then unchanged, text empty)
  void GetReadBin(std::int32_t& column, std::int32_t& row, std::int32_t& xfno, std::string& text,
                  std::int32_t& type, double& number, std::int32_t& integer, std::int32_t offset,
                  std::int32_t& nextoffset);

  /// Writes a text into every cell of the cursor; a variable's text boxes
  /// show it too.
  /// @param value the text
  void Str(std::string_view value);
  /// Str with an XF index.
  /// @param value the text
  /// @param attr the XF index (see above)
  void Str2(std::string_view value, std::int32_t attr);
  /// Writes an integer into every cell of the cursor.
  /// @param value the number
  void Long(std::int32_t value);
  /// Long with an XF index.
  /// @param value the number
  /// @param attr the XF index (see above)
  void Long2(std::int32_t value, std::int32_t attr);
  /// Writes a double into every cell of the cursor.
  /// @param value the number
  void Double(double value);
  /// Double with an XF index.
  /// @param value the number
  /// @param attr the XF index (see above)
  void Double2(double value, std::int32_t attr);
  /// Writes a value as its type says: an integer as Long, a double as
  /// Double, a text as Str, except that a text beginning with "=" is
  /// written as a formula (Func). An empty Variant writes nothing.
  /// @param value the value
  void Value(const Variant& value);
  /// Writes a C++ value: integers up to 32 bits (except unsigned 32-bit)
  /// are written as Long, wider integers and floating point as Double,
  /// DateTime as its serial day number, everything else as its text (bool
  /// as "TRUE"/"FALSE"); a text beginning with "=" as a formula.
  /// @tparam T the value's type
  /// @param value the value
  template <class T>
  void Value(const T& value) { Value(ToVariant(value)); }
  /// Value with an XF index; a text beginning with "=" is written as text.
  /// @param value the value
  /// @param attr the XF index (see above)
  void Value2(const Variant& value, std::int32_t attr);
  /// Value2 of a C++ value, converted as for Value.
  /// @tparam T the value's type
  /// @param value the value
  /// @param attr the XF index (see above)
  template <class T>
  void Value2(const T& value, std::int32_t attr) { Value2(ToVariant(value), attr); }
  /// @}

  // ---- Drawing objects ---------------------------------------------------------
  /// @name Drawing objects
  /// The shapes, text boxes and pictures of the current sheet of a book opened
  /// for reading, walked in stream order (a book being written has its
  /// drawings in its stream only once it is written: count 0, position -1,
  /// errAction).
  /// @{

  /// The number of shapes of the current sheet (a group and each of its
  /// members count) and the position of the first.
  /// @param[out] count the number of shapes
  /// @param[out] pos the first shape's position, -1 when there is none
  void GetShapeCnt(std::int32_t& count, std::int32_t& pos);
  /// The next object from a position.
  /// @param[out] typeshape the object type of the next object (-1 when none)
  /// @param[in,out] pos in: where to look; out: the position of the object
  ///        after it (-1 at the end of the sheet and when the call fails)
  void GetShapeType(std::int32_t& typeshape, std::int32_t& pos);
  /// The attributes and anchor of the shape at pos (the position GetShapeType
  /// started from), into the first element of each span; count must be 1 to
  /// the spans' sizes (errParam otherwise). errNoData when pos holds no shape.
  /// @param pos the shape's position
  /// @param count 1 .. the spans' sizes
  /// @param[out] shapedata receives the attributes in its first element
  /// @param[out] shapepos receives the anchor in its first element
  void GetShapeData(std::int32_t pos, std::int32_t count, std::span<ShapeData> shapedata,
                    std::span<ShapePos> shapepos);
  /// Whether a text stands between two positions.
  /// @param pos1 the start
  /// @param pos2 the end; -1: the end of the sheet
  /// @param[out] textbox the text's fields (set only when true)
  /// @return true when a text is found
  bool GetTextBox(std::int32_t pos1, std::int32_t pos2, TextBox& textbox);
  /// At most textcount UTF-16 units of the text at pos (never half a
  /// character) and the first count runs; the run tables are made at least
  /// count entries long. A negative textcount or count gives errParam.
  /// @param pos the text's position
  /// @param[out] textdata the text and its runs
  /// @param textcount the most UTF-16 units to take
  /// @param count the number of runs to take
  void GetTextData(std::int32_t pos, TextData& textdata, std::int32_t textcount, std::int32_t count);
  /// @}

  // ---- Formulas --------------------------------------------------------------
  /// @name Formulas
  /// Compiles formula ("=A1*2", "=SUM(Sheet2!B1:B9)") into every cell of the
  /// cursor; the same text for every cell (references are not shifted). With
  /// an answer, the cell shows it until the spreadsheet recalculates: numbers
  /// and DateTime as numbers, anything else as its text. errParam for an
  /// empty formula, errFunction for one that does not compile.
  /// @{

  /// Writes a formula without an answer.
  /// @param formula the formula text, beginning with "="
  void Func(std::string_view formula);
  /// The same as Func.
  /// @param formula the formula text
  void Func2(std::string_view formula);
  /// Writes a formula with the answer the cell shows until it is
  /// recalculated; an empty Variant gives no answer.
  /// @param formula the formula text
  /// @param answer the answer
  void Func2(std::string_view formula, const Variant& answer);
  /// Func2 with an answer of a C++ type, converted as for Value.
  /// @tparam T the answer's type
  /// @param formula the formula text
  /// @param answer the answer
  template <class T>
  void Func2(std::string_view formula, const T& answer) { Func2(formula, ToVariant(answer)); }
  /// Declares the sheets the formulas of the current sheet may refer to; a
  /// formula naming another sheet needs it.
  /// @param sheets the sheet names separated by "/" ("Sheet2/Sheet3")
  void RefSheet(std::string_view sheets);
  /// @}

  // ---- Read-back queries -----------------------------------------------------
  /// @name Read-back queries
  /// The formatting a book holds: of a book opened for reading as it is
  /// stored, of a book being written (new or from a template) as its close
  /// will write it. Nothing found gives zeros and empty texts, no error.
  /// @{

  /// XF record xfno; fields the book's XF layout does not carry read 0.
  /// @param xfno the XF index (a negative number reads XF 15, the default
  ///        cell format)
  /// @param[out] attr its fields
  void GetAttr(std::int32_t xfno, CellAttr& attr) const;
  /// The numbers of XF, FORMAT and FONT records.
  /// @param[out] attr the number of XF records
  /// @param[out] format the number of FORMAT records
  /// @param[out] font the number of FONT records
  void GetAttrCnt(std::int32_t& attr, std::int32_t& format, std::int32_t& font) const;
  /// Font fontno (numbered 0, 1, 2, 3, 5, ...: 4 is never a font).
  /// @param fontno the font number
  /// @param[out] fontname the name (cut to 64 bytes in code page 932)
  /// @param[out] point the size in points
  /// @param[out] color the palette colour (0 for automatic)
  /// @param[out] style xsBold 1 for any weight but 400, xsItalic 2,
  ///        xsStrike 4, xsUp 8, xsDown 16
  /// @param[out] uline the underline byte
  void GetFont(std::int32_t fontno, std::string& fontname, double& point, std::int32_t& color,
               std::int32_t& style, std::int32_t& uline) const;
  /// The format string of format index formatno: the built-in strings
  /// first, then the book's FORMAT records (cut to 255 bytes in code page
  /// 932).
  /// @param formatno the format index (CellAttr::FmtNo)
  /// @return the format string; empty when there is none
  std::string GetFormat(std::int32_t formatno) const;
  /// Counts the merged ranges of the current sheet.
  /// @return the number of merged ranges of the current sheet
  std::int32_t GetfMCellCnt() const;
  /// The first count merged ranges of the current sheet in stream order;
  /// entries past the ranges found are zero. A count below 0 or above
  /// scope's size gives errParam and fills nothing.
  /// @param[out] scope receives x first column, y first row, width last
  ///        column, height last row (zero-based)
  /// @param count how many entries to fill
  void GetfMCellScope(std::span<Rect> scope, std::int32_t count) const;
  /// A screen font for a cell's font settings: the face looked up among the
  /// installed fonts of hDC, the height -(dpi x zoom / 100) x point / 72
  /// pixels (a character height; at least 1), escapement -alcO97 x 10. No
  /// book is needed.
  /// @param hDC the device (the installed fonts are the same for every one)
  /// @param fontname the face; empty gives "ＭＳ ゴシック"
  /// @param point the size in points
  /// @param style bits 1 bold, 2 italic, 4 strikeout
  /// @param under non-zero for underlined
  /// @param alcO97 the cell's rotation in degrees (CellAttr::alcO97)
  /// @param zoom the zoom in percent
  /// @param dpi the resolution in dots per inch
  /// @param bJapanese true for the Shift-JIS character set
  /// @param[out] hfont the font
  void GetFont(DeviceContext& hDC, std::string_view fontname, double point, std::int32_t style,
               std::int32_t under, std::int32_t alcO97, std::int32_t zoom, std::int32_t dpi, bool bJapanese,
               FontHandle& hfont);
  /// @}

  // ---- Defined names ---------------------------------------------------------
  /// The print area of the current sheet: columns sx..ex, rows sy..ey
  /// (zero-based; ex or ey of -1 repeat sx or sy); all four -1 remove it.
  /// A second call replaces the sheet's print area. BIFF8 books only
  /// (errParam in a BIFF5 book); errLocate for a column past 255 or a row
  /// past 65535.
  /// @param sx first column
  /// @param sy first row
  /// @param ex last column, or -1
  /// @param ey last row, or -1
  void PrintArea(std::int32_t sx, std::int32_t sy, std::int32_t ex, std::int32_t ey);

  // ---- Headers and footers ---------------------------------------------------
  /// @name Headers and footers
  /// A header or footer text has a left, centre and right section, each
  /// started by "&L", "&C" or "&R" (text before the first of them is the
  /// centre), with codes such as &P (page), &N (pages), &D, &T, &A (sheet),
  /// &F, &B, &I, &U, &"font,style", &12 (size) and && (one '&').
  /// @{

  /// Sets sections of the current sheet's header; an empty text keeps its
  /// section, so a section cannot be cleared. The others keep their text.
  /// errParam when the whole text would pass 255 characters (bytes in code
  /// page 932 in a BIFF5 book): nothing changes then; errAction for a book
  /// opened for reading.
  /// @param left the left section, or empty
  /// @param center the centre section, or empty
  /// @param right the right section, or empty
  void Header(std::string_view left, std::string_view center, std::string_view right);
  /// Sets sections of the current sheet's footer, as Header does.
  /// @param left the left section, or empty
  /// @param center the centre section, or empty
  /// @param right the right section, or empty
  void Footer(std::string_view left, std::string_view center, std::string_view right);
  /// The current sheet's header and footer texts with their codes: from the
  /// file of a book opened for reading, otherwise what the book will write
  /// (a template's own texts, as changed since). Empty when the sheet cannot
  /// be read; the error number is not changed then.
  /// @param[out] header the header text
  /// @param[out] footer the footer text
  void GetHeaderFooter2(std::string& header, std::string& footer) const;
  /// The same split into sections, with &N replaced by nAllPage and &F by
  /// "(FileName)"; other codes stay. Each text at most 512 UTF-16 units.
  /// @param[out] leftheader the header's left section
  /// @param[out] centerheader the header's centre section
  /// @param[out] rightheader the header's right section
  /// @param[out] leftfooter the footer's left section
  /// @param[out] centerfooter the footer's centre section
  /// @param[out] rightfooter the footer's right section
  /// @param nAllPage the page count that replaces &N
  void GetHeaderFooter(std::string& leftheader, std::string& centerheader, std::string& rightheader,
                       std::string& leftfooter, std::string& centerfooter, std::string& rightfooter,
                       std::int32_t nAllPage) const;
  /// Renders one section of a header or footer text into runs, one TextInfo
  /// each (date and time from the local clock): nFontStyle, nFontULine,
  /// strFontName and dblFontPoint where the run sets them (other fields keep
  /// what the array held), nFontColor 8, clrText empty, strText. At most 199
  /// runs and 512 units. When textinfo holds fewer runs than the section,
  /// only those are filled and the error is errParam. No book is needed.
  /// @param headerfooter the text with its codes
  /// @param[out] textinfo receives the runs
  /// @param mode the section: 0 left, 1 centre, 2 right
  /// @param page the page number for &P
  /// @param allpage the page count for &N
  /// @param sheet the sheet name for &A
  /// @param[out] size the rendered units' byte size with a final 0 unit
  /// @return the number of runs
  std::int32_t FormatHeaderFooter(std::string_view headerfooter, std::span<TextInfo> textinfo,
                                  std::int32_t mode, std::int32_t page, std::int32_t allpage,
                                  std::string_view sheet, std::int32_t& size);
  /// @}

  // ---- Rows and columns ------------------------------------------------------
  /// @name Rows and columns
  /// Insert or delete count rows (columns) of the current sheet at row sy
  /// (column sx), zero-based. Cells, formulas and names that refer to them,
  /// merged ranges, template variables, widths and heights follow; page
  /// breaks, drawings, conditional formats, validations and hyperlinks stay
  /// where they are. A refused edit changes nothing: errParam for sy outside
  /// 0..65535 (sx outside 0..256); errLocate for a count below 1 (for
  /// ColumnDelete: errDelete), for rows past the last row, or when a formula
  /// reference would be pushed off the sheet; error 3 (2) when a cell would
  /// be pushed past the last row (column); error 4 when a formula of the
  /// book cannot be adjusted (for RowDelete: errOther).
  /// @{

  /// Inserts empty rows.
  /// @param sy the zero-based row the new rows start at
  /// @param count the number of rows
  void RowInsert(std::int32_t sy, std::int32_t count);
  /// Deletes rows (cut at the last row).
  /// @param sy the first zero-based row to delete
  /// @param count the number of rows
  void RowDelete(std::int32_t sy, std::int32_t count);
  /// Inserts empty columns (count cut at the last column).
  /// @param sx the zero-based column the new columns start at
  /// @param count the number of columns
  void ColumnInsert(std::int32_t sx, std::int32_t count);
  /// Deletes columns (cut at the last column).
  /// @param sx the first zero-based column to delete
  /// @param count the number of columns
  void ColumnDelete(std::int32_t sx, std::int32_t count);
  /// @}

  // ---- Blocks: clear, copy, clip and paste -----------------------------------
  /// @name Blocks: clear, copy, clip and paste
  /// Each sheet keeps one clip: Copy and the row and column copies take the
  /// cells of an area (with their merged ranges; rows with their heights)
  /// into it, and a paste writes them at a new place after clearing it, any
  /// number of times. A pasted formula's relative references move with it,
  /// absolute ones stay; a reference pushed off the sheet becomes "#REF!".
  /// BIFF8 books only (errAction), except ColumnClear. A refused call
  /// changes nothing: errParam for a position outside the sheet; errLocate
  /// for a negative position; error 2 (3) when a pasted cell would pass the
  /// last column (row), error 4 for a formula that cannot be moved; else the
  /// member's own error.
  /// @{

  /// Clears the block of the cursor's first element (errClear).
  void Clear();
  /// Clips the block of the cursor's first element and, unless cell is
  /// empty, pastes it at the top-left cell of cell (errCopy).
  /// @param cell a cursor text for the target, or empty to clip only
  void Copy(std::string_view cell);
  /// Pastes the sheet's clip at the cursor's top-left cell (errPaste).
  void Paste();
  /// Clears rows sy .. sy + count - 1 (cut at the last row).
  /// @param sy the first zero-based row
  /// @param count the number of rows
  void RowClear(std::int32_t sy, std::int32_t count);
  /// Clips row sy and pastes it at row dy; a negative dy only clips.
  /// @param sy the zero-based source row
  /// @param dy the zero-based target row, or negative
  void RowCopy(std::int32_t sy, std::int32_t dy);
  /// Pastes the clipped rows at row dy.
  /// @param dy the zero-based target row
  void RowPaste(std::int32_t dy);
  /// Copies count rows from row sy of the current sheet to row dy of sheet
  /// sheetno (a negative dy only clips).
  /// @param sheetno the target sheet
  /// @param sy the first zero-based source row
  /// @param dy the zero-based target row, or negative
  /// @param count the number of rows
  void RowCopyEx(std::int32_t sheetno, std::int32_t sy, std::int32_t dy, std::int32_t count);
  /// Clears columns sx .. sx + count - 1 (cut at the last column).
  /// @param sx the first zero-based column
  /// @param count the number of columns
  void ColumnClear(std::int32_t sx, std::int32_t count);
  /// Clips column sx and pastes it at column dx; a negative dx only clips.
  /// Column widths are not copied.
  /// @param sx the zero-based source column
  /// @param dx the zero-based target column, or negative
  void ColumnCopy(std::int32_t sx, std::int32_t dx);
  /// Pastes the clipped columns at column dx.
  /// @param dx the zero-based target column
  void ColumnPaste(std::int32_t dx);
  /// @}

  // ---- Paper sizes and printers -------------------------------------------
  /// @name Paper sizes and printers
  /// Printers are those of the system's print server (CUPS); without one,
  /// every printer counts as missing.
  /// @{

  /// A user paper size for the current sheet, stored with the printer's
  /// settings: papername is looked up in the printer's papers (its code
  /// replaces the user code 256) and stored as the form name; printername
  /// empty or unknown takes the default printer. errParam when no printer
  /// can be found, errAction for a book opened for reading.
  /// @param height the paper's height in millimetres (0.1 to 6553.5, else
  ///        errParam)
  /// @param width the paper's width in millimetres (0.1 to 6553.5, else
  ///        errParam)
  /// @param papername the paper's name
  /// @param printername the printer, or empty for the default one
  void SetPaperSize(double height, double width, std::string_view papername,
                    std::string_view printername);
  /// The paper stored with the current sheet of a book opened for reading;
  /// 0, 0 and "" when the sheet has none.
  /// @param[out] length the paper length in tenths of a millimetre
  /// @param[out] width the paper width in tenths of a millimetre
  /// @param[out] papername the form name
  void GetPaperSize(std::int32_t& length, std::int32_t& width, std::string& papername) const;
  /// The size of a paper code. No book is needed.
  /// @param lPaperType the paper code (xlPaperSize and the other standard
  ///        codes)
  /// @return width and height in tenths of a millimetre; (0, 0) for a code
  ///         without one
  Size GetPaperSize(std::int32_t lPaperType) const;
  /// The settings of a printer. See DevModeHandle for who owns them; the
  /// settings handed out before are freed.
  /// @param strPrinterName the printer's name
  /// @return the settings; a null handle (errParam) when the printer cannot
  ///         be found
  DevModeHandle GetDevMode(std::string_view strPrinterName);
  /// Frees the settings of the last GetDevMode; errParam for a handle that
  /// is not the one it gave or was released already.
  /// @param hDevMode the handle
  void ReleaseDevMode(DevModeHandle hDevMode);
  /// Counts a printer's papers.
  /// @param strPrinterName the printer's name
  /// @return the number of papers the printer offers; -1 (errParam) when it
  ///         cannot be found
  std::int32_t GetPaperCount(std::string_view strPrinterName);
  /// Fills paperinfo[0 .. GetPaperCount - 1] with the printer's papers in its
  /// order. errParam, and nothing written, when the printer cannot be found
  /// or the span is shorter than its paper list.
  /// @param strPrinterName the printer's name
  /// @param[out] paperinfo receives the papers
  void GetPaperInfo(std::string_view strPrinterName, std::span<PaperInfo> paperinfo);
  /// @}

  // ---- Cell formats ----------------------------------------------------------
  /// @name Cell formats
  /// Each changes one attribute of every cell of the cursor (of a variable:
  /// of every cell that holds it) and keeps the rest: the attribute is
  /// staged in an otherwise unset format and merged onto each cell's own,
  /// so that calls one after another add up. The first cell that fails
  /// ends the walk (the cells before it keep the change) and sets ErrorNo();
  /// errDontOpen without a book, errAction for a book opened for reading.
  /// @{

  /// The number format.
  /// @param format a format string ("#,##0", "yyyy/mm/dd"), 1 to 255 UTF-16
  ///        units (errParam otherwise)
  void Format(std::string_view format);
  /// The font's face.
  /// @param name the face name, 1 to 32 UTF-16 units (errParam otherwise)
  void FontName(std::string_view name);
  /// The font's size.
  /// @param point the size in points, 1.0 to 409.0 (errParam otherwise)
  void FontPoint(double point);
  /// The font's colour.
  /// @param color an xlColor
  void FontColor(std::int32_t color);
  /// The font's style.
  /// @param style xlFontStyle bits
  void FontStyle(std::int32_t style);
  /// The font's underline.
  /// @param uline an xlFontULine
  void FontULine(std::int32_t uline);
  /// The top edge.
  /// @param line an xlLineStyle plus an xlColor; lsNone removes the line
  void LineTop(std::int32_t line);
  /// The bottom edge.
  /// @param line an xlLineStyle plus an xlColor; lsNone removes the line
  void LineBottom(std::int32_t line);
  /// The left edge.
  /// @param line an xlLineStyle plus an xlColor; lsNone removes the line
  void LineLeft(std::int32_t line);
  /// The right edge.
  /// @param line an xlLineStyle plus an xlColor; lsNone removes the line
  void LineRight(std::int32_t line);
  /// The diagonal from the bottom left to the top right.
  /// @param line an xlLineStyle plus an xlColor; lsNone removes the
  ///        diagonals
  void LineRightUp(std::int32_t line);
  /// The diagonal from the top left to the bottom right.
  /// @param line an xlLineStyle plus an xlColor; lsNone removes the
  ///        diagonals
  void LineLeftUp(std::int32_t line);
  /// The fill pattern and its colour.
  /// @param pattern an xlPattern plus an xlColor (a pattern past pn18 gives
  ///        no pattern)
  void Pattern(std::int32_t pattern);
  /// The fill's background colour.
  /// @param color an xlColor
  void BackColor(std::int32_t color);
  /// The horizontal alignment, or an indent.
  /// @param pos an xlPosHorz; a value below 20 sets left alignment with that
  ///        indent level
  void PosHorz(std::int32_t pos);
  /// The vertical alignment.
  /// @param pos an xlPosVert
  void PosVert(std::int32_t pos);
  /// The text's orientation or rotation.
  /// @param turn an xlPosTurn, or a rotation in degrees from -90 to 90
  ///        (other values below 100: none)
  void PosTurn(std::int32_t turn);
  /// Wrapping of the text.
  /// @param wrap true: the text wraps
  void OverReturn(bool wrap);
  /// Shrinking of the text to the cell.
  /// @param shrink true: the text shrinks to fit
  void Fit(bool shrink);
  /// Merges (true) or unmerges each range of the cursor; a single cell or
  /// a variable gives errParam.
  /// @param merge true to merge
  void Joint(bool merge);
  /// Draws lines around or inside each range of the cursor.
  /// @param line an xlLineStyle plus an xlColor (a style past lsMidChains
  ///        gives errParam)
  /// @param box an xlBoxType (outside 0..5: errParam)
  void Box(std::int32_t line, std::int32_t box);
  /// The XF index of the cursor's first cell.
  /// @return 0 for a cell without a record or a book opened for reading,
  ///         -1 without a book
  std::int32_t AttrNo() const;
  /// Sets the book's default font to this face at the default size last
  /// set (11 points after each open unless DefFontPoint changed it).
  /// @param name the face name, 1 to 32 UTF-16 units (errParam otherwise)
  void DefFontName(std::string_view name);
  /// Sets the book's default font to this size with the default face last
  /// set ("ＭＳ Ｐゴシック" after each open unless DefFontName changed it).
  /// @param point the size in points, 1.0 to 409.0 (errParam otherwise)
  void DefFontPoint(double point);
  /// @}

  // ---- Display text ------------------------------------------------------------
  /// The text a spreadsheet shows for a value under a number format (needs no
  /// book). Inside the text, U+000B and a colour index (8..15) switches colour,
  /// U+0003 and a character leaves a space as wide as it, U+0004 and a
  /// character fills the cell with it, U+0002 stands before a "," among "?"
  /// placeholders. A format of more than 255 UTF-16 units does not apply: a
  /// number gives the empty string, a text comes back unchanged. data is
  /// taken up to 32768 units; the result holds at most 32767.
  ///
  /// @code
  /// xl.FormatCellData(2, "", 1234.5, "#,##0.00", false);  // "1,234.50"
  /// @endcode
  /// @param typedata 2 or 3 renders the number dbl, any other value the
  ///        text data
  /// @param data the text to render
  /// @param dbl the number to render
  /// @param format the number format
  /// @param mode false shows numbers with 12 significant digits, true with 15
  /// @return the display text
  std::string FormatCellData(std::int32_t typedata, std::string_view data, double dbl,
                             std::string_view format, bool mode) const;

  // ---- Column widths and row heights ----------------------------------------
  /// @name Column widths and row heights
  /// Widths in characters of the default font, heights in points, snapped to
  /// the steps a spreadsheet shows; 0 hides the column or row.
  /// @{

  /// Sets the width of the cursor's columns.
  /// @param width whole characters (negative: errParam)
  void ColWidth(std::int32_t width);
  /// Sets the width of the cursor's columns (a variable: of its first
  /// cell's column).
  /// @param width characters, 0 to 1e6 (errParam otherwise)
  void ColWidthEx(double width);
  /// The width of the cursor's first column.
  /// @return the width of the cursor's first column in characters; 0.0 for
  ///         a variable or without a book
  double ColWidthEx() const;
  /// Sets the height of the cursor's rows (a variable: of its first cell's
  /// row).
  /// @param height points (negative: errParam)
  void RowHeight(double height);
  /// The height of the cursor's first row.
  /// @return the height of the cursor's first row in points; 0.0 for a
  ///         variable or without a book
  double RowHeight() const;
  /// The width of a column of the current sheet.
  /// @param column a zero-based column
  /// @return its width in 1/256 of a character
  std::int32_t GetColWidth(std::int32_t column);
  /// The height of a row of the current sheet.
  /// @param row a zero-based row
  /// @return its height in points
  double GetRowHeight(std::int32_t row);
  /// The format of a column of the current sheet.
  /// @param column a zero-based column
  /// @return the column's XF index
  std::int32_t GetColXfNo(std::int32_t column);
  /// @}

  // ---- Page layout -----------------------------------------------------------
  /// @name Page layout
  /// The page settings of the current sheet; lengths in millimetres. Values
  /// out of range are corrected silently unless a member says otherwise.
  /// @{

  /// Paper, scale, orientation and the header and footer distances; fit to
  /// pages becomes 1 x 1.
  /// @param pagemode an xlPaperSize (negative, or a code it does not name:
  ///        A4)
  /// @param scale 10..400 percent (negative or outside: 100)
  /// @param orientation an xlOrient (another value: portrait)
  /// @param headermargin the header's distance (negative: 13 mm)
  /// @param footermargin the footer's distance (negative: 13 mm)
  void PageMode(std::int32_t pagemode, std::int32_t scale, std::int32_t orientation, double headermargin,
                double footermargin);
  /// Orientation, scale, paper and first page number; each value -2 is left
  /// unchanged.
  /// @param orientation an xlOrient
  /// @param scale 10..400 percent (outside: 100)
  /// @param papersize any paper code (outside 0..65535: A4)
  /// @param pagestart the first page's number, 0..32767 (outside: 1)
  void SetPageMode2(std::int32_t orientation, std::int32_t scale, std::int32_t papersize, std::int32_t pagestart);
  /// The page margins. Negative margins become 20, 20, 25, 25; any above
  /// 1000 gives errParam and nothing changes.
  /// @param left millimetres
  /// @param right millimetres
  /// @param top millimetres
  /// @param bottom millimetres
  void SetMargin(std::int32_t left, std::int32_t right, std::int32_t top, std::int32_t bottom);
  /// The margins and the header and footer distances. -1 is the default
  /// (20, 20, 25, 25, 13, 13), another negative value keeps that distance;
  /// any above 1000 gives errParam.
  /// @param left millimetres
  /// @param right millimetres
  /// @param top millimetres
  /// @param bottom millimetres
  /// @param header millimetres
  /// @param footer millimetres
  void SetMargin2(std::int32_t left, std::int32_t right, std::int32_t top, std::int32_t bottom,
                  std::int32_t header, std::int32_t footer);
  /// Centres the printout on the page; centring is never cleared.
  /// @param center 1 horizontally, 2 vertically, 3 both
  void SetPrintCenter(std::int32_t center);
  /// Print options.
  /// @param gridline grid lines printed
  /// @param blackwhite printed in black and white
  /// @param draft draft quality
  /// @param headno row and column headings printed
  /// @param comment comments: 0 none, 1 at the end of the sheet, 2 as
  ///        displayed
  /// @param order page order: 0 down then over, 1 over then down
  void SetSheetMode(bool gridline, bool blackwhite, bool draft, bool headno, std::int32_t comment,
                    std::int32_t order);
  /// The sheet's zoom on screen.
  /// @param value percent, 10..400 (errParam otherwise)
  void Zoom(std::int32_t value);
  /// Grid lines shown on screen.
  /// @param value true to show them
  void ModeGrid(bool value);
  /// Sets or removes a page break above the cursor's row and one left of
  /// its column (none on a side where the cursor is in row 1 or column A);
  /// any failure gives errBreakCount.
  /// @param value true to set, false to remove
  void Break(bool value);
  /// The margins, read back from the stored book (a book opened for
  /// reading) or from the settings made (a book being written); whole
  /// millimetres, truncated. A sheet without page settings gives zeros and
  /// no error.
  /// @param[out] margin left in x, top in y, right in width, bottom in height
  /// @param[out] header the header's distance
  /// @param[out] footer the footer's distance
  void GetMargin(Rect& margin, std::int32_t& header, std::int32_t& footer) const;
  /// Paper, scale, orientation and resolution, read back as GetMargin is.
  /// @param[out] pagesize the paper code
  /// @param[out] scale percent
  /// @param[out] orientation an xlOrient
  /// @param[out] resolution the stored value: dots per inch, or -1 .. -3 for
  ///        the quality levels draft, low, medium
  void GetPageMode2(std::int32_t& pagesize, std::int32_t& scale, std::int32_t& orientation,
                    std::int32_t& resolution) const;
  /// Page order and centring, read back as GetMargin is.
  /// @param[out] order 0 down then over, 1 over then down
  /// @param[out] center 0 none, 1 horizontally, 2 vertically, 3 both
  void GetSheetMode(std::int32_t& order, std::int32_t& center) const;
  /// The number of manual page breaks, read back as GetMargin is.
  /// @param[out] vcount breaks between columns
  /// @param[out] hcount breaks between rows
  void GetBreakCnt(std::int32_t& vcount, std::int32_t& hcount) const;
  /// The columns with a break before them: the first vcount entries of the
  /// array are filled, 0 past the last break. A count below 0 or above the
  /// array's size gives errParam, 0 gives errNoData.
  /// @param[out] vbreak receives the zero-based columns
  /// @param vcount how many entries to fill
  void GetVBreak(std::span<std::int32_t> vbreak, std::int32_t vcount) const;
  /// The rows with a break before them, as GetVBreak.
  /// @param[out] hbreak receives the zero-based rows
  /// @param hcount how many entries to fill
  void GetHBreak(std::span<std::int32_t> hbreak, std::int32_t hcount) const;
  /// @}

  // ---- Template variables ----------------------------------------------------
  /// @name Template variables
  /// A template marks the places to fill by texts beginning with a keyword
  /// ("**" until changed): a cell or text box holding "**Customer" holds the
  /// variable "**Customer". Put the name where a cell goes (Cell("**Customer"),
  /// with an offset Cell("**Customer", 1, 0)) and a value written there goes
  /// to every cell of the variable; Str and Str2 also replace the text of the
  /// text boxes that show it.
  /// @{

  /// The keyword of this component's cursor texts and of templates opened
  /// afterwards by any component.
  /// @param keyword the keyword; empty gives errParam; one longer than 64
  ///        bytes in code page 932 is ignored
  void KeyWord(std::string_view keyword);
  /// Stores an insert mode for the whole process. No writer of this version
  /// consults it yet: variables are filled the same way whatever it holds.
  /// @param mode an xlVarInsertMode value
  void VarInsertMode(std::int32_t mode);
  /// Whether the current sheet holds a variable.
  /// @param strVarName the variable with its keyword ("**Customer"); letter
  ///        case ignored; empty gives errParam
  /// @return true, or false with errVarPoint when the sheet does not hold it
  bool VarCheck(std::string_view strVarName) const;
  /// @}

  /// The error of the last member that reported one. Members that change
  /// the book, and the value getters, set errNoError when they succeed; the
  /// plain queries (SheetName, SheetCount, MaxData, GetAttr, ...) leave it
  /// as it was when they succeed.
  /// @return an xlErrorNo, or a number without an enumerator
  xlErrorNo ErrorNo() const;
  /// Sets the error number to errNoError, so that the number a later
  /// query leaves is its own (the plain queries keep the number when they
  /// succeed). Changes nothing else.
  void ClearError();
  /// The Japanese message of ErrorNo().
  /// @return the message, for example "パラメータエラー。" for errParam;
  ///         empty for errNoError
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
