// TSikiCnv: the formula compiler. It turns the text of a worksheet formula
// (=SUM(A1:B2)*2, code page 932) into the parsed-expression tokens of a
// FORMULA record, in reverse Polish order, in the BIFF5 or the BIFF8 encoding.
//
// Operands: integers and numbers, strings, TRUE and FALSE, error literals,
// cell references (A1, $A$1), areas (A1:B2), whole columns (A:C) and rows
// (1:3), references to other sheets (Sheet2!A1, 'My Sheet'!A1:B2,
// Sheet1:Sheet3!A1), array constants ({1,2;3,4}), calls of the functions of
// the function table, and parenthesised expressions. Operators, tightest
// first: unary + and -, % (postfix), ^, * /, + -, &, the comparisons
// = < > <= >= <>; equal priorities associate to the left. Defined names are
// not operands.
//
// The converter knows nothing about cells: the caller supplies the names of
// the book's sheets, the sheet's referenced-sheet declaration and table, and
// the book's XTI list, and wraps the tokens into a record.
#ifndef QORVEX_FORMULA_SIKI_CNV_H
#define QORVEX_FORMULA_SIKI_CNV_H

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "formula/func_table.h"
#include "formula/ref_sheet.h"

namespace QorvexR {

// One token of the output, in output order. dwType is the token id (with its
// class) or, for a function call, kSikiFunc | function number (COUNT as
// 0xFFFF). Reference corners carry the kSikiCol*/kSikiRow* flags above the
// number.
struct tagSIKIDAT {
  std::uint32_t dwType = 0;
  std::string pText;        // value bytes: integer (2), number (8), string, Boolean (1), error code (1)
  std::int32_t nLen = 0;    // argument count of a function call
  std::int32_t nCol1 = 0;   // first corner; for an array constant its column count
  std::int32_t nRow1 = 0;   //                for an array constant its row count
  std::int32_t nCol2 = 0;   // second corner of an area
  std::int32_t nRow2 = 0;
  std::int32_t nSheet1 = 0;    // sheets of a 3-D reference, 0-based
  std::int32_t nSheet2 = 0;
  std::int32_t nRefSheet = 0;  // the last sheet's number in the sheet's CRefSheet table
};

// One element of an array constant: kind 0 empty, 1 number (8 bytes),
// 2 string (code page 932 text), 4 Boolean (1 byte).
struct tagTABLEDAT {
  std::uint8_t bKind = 0;
  std::string pData;
};

inline constexpr std::uint32_t kSikiFunc = 0x100000;       // dwType flag of a function call
inline constexpr std::int32_t kSikiColAbs = 0x100000;      // "$" before the column
inline constexpr std::int32_t kSikiRowAbs = 0x200000;      // "$" before the row
inline constexpr std::int32_t kSikiNoCol = 0x400000;       // no column part
inline constexpr std::int32_t kSikiNoRow = 0x800000;       // no row part
inline constexpr std::int32_t kSikiValueMask = 0x0FFFFF;

class TSikiCnv {
 public:
  // Failure statuses left in nStatus (the call itself returns -1).
  static constexpr std::int32_t kStNoMemory = -101;  // memory; more than 1536 tokens, 256 array
                                                     // elements, 256 stack entries, or XTI entries
  static constexpr std::int32_t kStTextLong = -102;  // text longer than 4096 bytes
  static constexpr std::int32_t kStSyntax = -104;
  static constexpr std::int32_t kStParen = -105;     // parentheses or braces do not balance
  static constexpr std::int32_t kStArgCount = -106;  // argument count outside the function's range
  static constexpr std::int32_t kStComma = -107;     // comma outside an argument list
  static constexpr std::int32_t kStStream = -108;    // result longer than 1399 bytes or the buffer
  static constexpr std::int32_t kStString = -109;    // string literal longer than 255 bytes

  static constexpr std::size_t kMaxText = 4096;
  static constexpr std::size_t kMaxStream = 1399;
  static constexpr std::size_t kMaxStringLiteral = 255;
  static constexpr std::size_t kMaxRecords = 1536;
  static constexpr std::size_t kMaxOpStack = 256;
  static constexpr std::size_t kMaxElements = 256;

  // Converts str into dat. Returns the number of bytes written to dat: the
  // tokens (nTokenLen of them, the token length of the record) followed by
  // the data of the array constants; or -1 with nStatus set, dat, xti.added
  // and *pRefSheetTbl left as they were.
  //   lpRefSheets   the sheet's referenced-sheet declaration ("Sheet2/Sheet3")
  //   lpSheetName   names of all sheets of the book in sheet order; empty when
  //                 the sheet has no declaration (no reference to another
  //                 sheet is then accepted)
  //   IsExcel97     true for the BIFF8 encoding, false for BIFF5
  //   xti           the book's XTI list as it stands (BIFF8); xti.added is
  //                 cleared, then receives the entries to append on success
  //   pRefSheetTbl  the sheet's CRefSheet table, or null
  // The views lpRefSheets, lpSheetName and pRefSheetTbl below keep the
  // arguments of the last call for GetSheetNo and GetRefSheets.
  int STRtoSIKI(std::string_view str, std::span<std::uint8_t> dat, std::u16string_view lpRefSheets,
                std::span<const std::string> lpSheetName, bool IsExcel97, XtiTable& xti,
                CRefSheet* pRefSheetTbl);

  // Priority of kind1 less priority of kind2 (token ids of operators; the
  // open parenthesis is kSikiOpen).
  static int CheckPri(std::uint32_t kind1, std::uint32_t kind2) noexcept;
  static constexpr std::uint32_t kSikiOpen = 0x010000;

  // The token record at index, growing the table by 256 records; null beyond
  // kMaxRecords records or without memory.
  tagSIKIDAT* GetSikidat(std::size_t index);

  // Column part of a reference text: an optional "$" as the first byte, then
  // letters (bijective base 26, A = 0, IV = 255) up to the first non-letter.
  // The column with kSikiColAbs, or kSikiNoCol when there are no letters or
  // the value passes 255.
  std::int32_t GetAreaX(std::string_view text) const noexcept;
  // Row part: the first run of digits, "$" before it for kSikiRowAbs; the
  // value less 1, or kSikiNoRow when there are no digits or the value is 0 or
  // above the format's row count.
  std::int32_t GetAreaY(std::string_view text) const noexcept;
  // 1-based position of the sheet named so in lpSheetName (no regard to
  // case), 0 when none.
  int GetSheetNo(std::string_view name) const;
  // The name's number in pRefSheetTbl when lpRefSheets declares it (no regard
  // to case; entries after the book's number of sheets are not read); 0 when
  // it is not declared. A declared name missing from the table is appended.
  // Without a table, the name's position in the declaration.
  int GetRefSheets(std::string_view name);

  std::int32_t nStatus = 0;
  std::int32_t nOutLen = 0;    // bytes of the last result
  std::int32_t nTokenLen = 0;  // of which tokens
  std::int32_t nSiki = 0;      // token records of the last conversion
  std::int32_t nTblCnt = 0;    // array elements of the last conversion
  std::int32_t IsExcel97 = 1;
  std::u16string_view lpRefSheets;
  std::span<const std::string> lpSheetName;
  CRefSheet* pRefSheetTbl = nullptr;

 private:
  struct Lexeme;
  struct Signs;
  struct CellPart;

  // Scanner: the next token of the text from the read position.
  bool CheckData(Lexeme& lx);
  bool Scan();
  // Parser.
  bool ParseExpr(int minPri);
  bool ParseOperand();
  bool ParseText(const Signs& signs);
  bool ParseFunction(const std::string& name, const Signs& signs);
  bool ParseParen(const Signs& signs);
  bool ParseArray(const Signs& signs);
  bool Parse3D(std::string_view sheets, bool range, std::string_view last, const Signs& signs);
  bool ParseArrayElement();
  bool ReadCellPart(std::string_view text, CellPart& part) const;
  bool SheetOf(std::string_view name, int& sheet, int& refSheet);
  bool PushStack(std::size_t entries);
  tagSIKIDAT* AddRecord(std::uint32_t type);
  bool AddSigns(const Signs& signs, std::size_t skip);
  bool AddElement(std::uint8_t kind, std::string data);
  bool Fail(std::int32_t status);
  // Encoder.
  bool Emit(std::vector<std::uint8_t>& out, XtiTable& xti, std::size_t limit);

  std::string_view text_;
  std::size_t pos_ = 0;
  std::vector<Lexeme>* lex_ = nullptr;
  std::size_t at_ = 0;
  std::vector<tagSIKIDAT> pSiki;
  std::vector<tagTABLEDAT> pElemTbl;
  std::vector<const tagFUNCLIST*> funcs_;  // functions whose argument lists are open
  std::size_t nOpCnt = 0;                  // operator stack entries in use
  std::size_t nDepth = 0;                  // open parentheses, function ones included
};

}  // namespace QorvexR

#endif  // QORVEX_FORMULA_SIKI_CNV_H
