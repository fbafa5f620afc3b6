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

#include <cstddef>
#include <cstdint>
#include <istream>
#include <memory>
#include <span>
#include <string>
#include <string_view>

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

  xlErrorNo ErrorNo() const;
  // The Japanese message of ErrorNo(); empty for errNoError.
  std::string ErrorMessage() const;

 private:
  struct State;
  std::unique_ptr<State> m_;
};

}  // namespace QorvexR

#endif  // QORVEX_QORVEX_H
