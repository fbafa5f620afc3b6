/*
 * Tests the compiler that turns formula text into BIFF token bytes. Each table row pairs a formula
 * with its expected bytes in a small hex notation, and RunCases compiles it for BIFF8 and for
 * BIFF5 through Compile, which sets up the sheets, the declaration and the link tables. Compile
 * also checks that a failed formula leaves the output buffer untouched. Further tests cover
 * failure statuses, size limits, random text, and the two ways of referring to other sheets: a
 * list of link entries in BIFF8, and numbered sheet names in BIFF5.
 */
#include "formula/siki_cnv.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

#include "formula/formula_param.h"

namespace QorvexR {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Hex bytes separated by spaces; N(x) stands for the 8 bytes of the IEEE
// double x, Z(n) for n zero bytes.
Bytes Hex(std::string_view s) {
  // The position moves by one for a space, past the closing parenthesis for N and Z, and by two
  // for a byte. Neither letter is a hex digit, so they cannot be confused with data.
  Bytes b;
  std::size_t i = 0;
  while (i < s.size()) {
    if (s[i] == ' ') {
      ++i;
      continue;
    }
    if (s[i] == 'N' || s[i] == 'Z') {
      const std::size_t close = s.find(')', i);
      // The argument starts two characters on, after the letter and the parenthesis.
      const std::string arg(s.substr(i + 2, close - i - 2));
      if (s[i] == 'N') {
        const auto u = std::bit_cast<std::uint64_t>(std::strtod(arg.c_str(), nullptr));
        // Lowest byte first, as in the file: N(1) gives 00 00 00 00 00 00 F0 3F.
        for (int k = 0; k < 8; ++k) b.push_back(static_cast<std::uint8_t>(u >> (8 * k)));
      } else {
        b.insert(b.end(), static_cast<std::size_t>(std::stoi(arg)), 0);
      }
      i = close + 1;
      continue;
    }
    // Takes exactly two digits, so a byte below 0x10 needs its leading zero in the tables.
    b.push_back(static_cast<std::uint8_t>(std::stoi(std::string(s.substr(i, 2)), nullptr, 16)));
    i += 2;
  }
  return b;
}

// Expected and actual bytes both go through here before they are compared, so spacing in the
// tables does not matter and a failure prints readable hex.
std::string HexOf(const Bytes& b) {
  std::string s;
  for (std::uint8_t c : b) {
    static const char kDigits[] = "0123456789ABCDEF";
    if (!s.empty()) s.push_back(' ');
    s.push_back(kDigits[c >> 4]);
    s.push_back(kDigits[c & 15]);
  }
  return s;
}

// The parts one after the other (a text with long runs of one byte).
std::string Cat(std::initializer_list<std::string_view> parts) {
  std::string s;
  for (std::string_view p : parts) s.append(p);
  return s;
}

std::string Repeat(std::size_t n, char c) { return std::string(n, c); }

// "ボックス" in code page 932; the trail byte of its first character is "{".
const std::string kBox = "\x83\x7B\x83\x62\x83\x4E\x83\x58";

// A book of five sheets (Sheet1 0, Sheet2 1, Sheet3 2, My Sheet 3, ボックス 4)
// whose current sheet declares all of them.
struct Book {
  // Names are code page 932 bytes in book order, while the declaration below is UTF-16 in another
  // order. Sheet2 is sheet 1 but the first declared name, so an index taken from the wrong list
  // gives different bytes.
  std::vector<std::string> sheets{"Sheet1", "Sheet2", "Sheet3", "My Sheet", kBox};
  std::u16string decl = u"Sheet2/Sheet3/Sheet1/My Sheet/\u30DC\u30C3\u30AF\u30B9";
  // Link entries the book already has. Compile reads them but does not add the new ones, whereas
  // tbl is handed over by address and keeps the names added by a BIFF5 formula.
  std::vector<XtiEntry> xti;
  CRefSheet tbl;
};

struct Result {
  // Number of bytes written, or -1 on failure with the reason in status.
  int rc = 0;
  int status = 0;
  Bytes bytes;
  // Length of the tokens alone. It is less than rc when array data follows them.
  int tokenLen = 0;
  std::vector<XtiEntry> added;
};

// room is the size of the output buffer and so the caller's limit on the result. Pass the same
// Book again to see what an earlier formula left in it.
Result Compile(std::string_view text, bool biff8, Book& book, std::size_t room = 10240) {
  TSikiCnv cnv;
  // The 0 is the supporting book whose entries may be reused, and the empty list collects new
  // entries.
  XtiTable xti{book.xti, 0, {}};
  // The buffer is filled with a pattern so that a stray write by a failed formula can be seen.
  Bytes dat(room, 0xCC);
  Result r;
  r.rc = cnv.STRtoSIKI(text, dat, book.decl, book.sheets, biff8, xti, &book.tbl);
  r.status = cnv.nStatus;
  r.tokenLen = cnv.nTokenLen;
  r.added = xti.added;
  if (r.rc > 0) {
    r.bytes.assign(dat.begin(), dat.begin() + r.rc);
  } else {
    // Nothing written.
    EXPECT_EQ(dat, Bytes(room, 0xCC)) << text;
  }
  return r;
}

// Starts from a new Book, so the first sheet reference gets link entry 0 in BIFF8 and index -1 in
// BIFF5, as the tables expect.
Result Compile(std::string_view text, bool biff8) {
  Book book;
  return Compile(text, biff8, book);
}

// BIFF8 and BIFF5 bytes of one formula; biff5 null when both are the same.
struct Case {
  // Code page 932 bytes, so double-byte characters are written as escapes.
  const char* text;
  // In the notation read by Hex. The spacing only groups the tokens for the reader.
  const char* biff8;
  const char* biff5;
};

// Operators, priorities, signs, percent; numbers, strings, Booleans, errors.
const Case kValueCases[] = {
    {"=1+2", "1E 01 00  1E 02 00  03", nullptr},
    {"=5-3", "1E 05 00  1E 03 00  04", nullptr},
    {"=2*3", "1E 02 00  1E 03 00  05", nullptr},
    {"=6/3", "1E 06 00  1E 03 00  06", nullptr},
    {"=2^3", "1E 02 00  1E 03 00  07", nullptr},
    {"=\"a\"&\"b\"", "17 01 00 61  17 01 00 62  08", "17 01 61  17 01 62  08"},
    {"=1<2", "1E 01 00  1E 02 00  09", nullptr},
    {"=1<=2", "1E 01 00  1E 02 00  0A", nullptr},
    {"=1=2", "1E 01 00  1E 02 00  0B", nullptr},
    {"=1>=2", "1E 01 00  1E 02 00  0C", nullptr},
    {"=1>2", "1E 01 00  1E 02 00  0D", nullptr},
    {"=1<>2", "1E 01 00  1E 02 00  0E", nullptr},
    {"=1 < = 2", "1E 01 00  1E 02 00  0A", nullptr},          // spaces inside <=
    {"=1+2*3", "1E 01 00  1E 02 00  1E 03 00  05  03", nullptr},
    {"=1*2+3", "1E 01 00  1E 02 00  05  1E 03 00  03", nullptr},
    {"=2*3^2", "1E 02 00  1E 03 00  1E 02 00  07  05", nullptr},
    {"=2^3^2", "1E 02 00  1E 03 00  07  1E 02 00  07", nullptr},  // left to right
    {"=8/4/2", "1E 08 00  1E 04 00  06  1E 02 00  06", nullptr},
    {"=1-2-3", "1E 01 00  1E 02 00  04  1E 03 00  04", nullptr},
    {"=1+2&3", "1E 01 00  1E 02 00  03  1E 03 00  08", nullptr},  // + above &
    {"=\"a\"&1=\"a1\"", "17 01 00 61  1E 01 00  08  17 02 00 61 31  0B",
     "17 01 61  1E 01 00  08  17 02 61 31  0B"},                    // & above =
    {"=1<2=TRUE", "1E 01 00  1E 02 00  09  1D 01  0B", nullptr},
    {"=(1+2)*3", "1E 01 00  1E 02 00  03  15  1E 03 00  05", nullptr},
    {"=((1))", "1E 01 00  15  15", nullptr},
    {"=50%", "1E 32 00  14", nullptr},
    {"=50%+1", "1E 32 00  14  1E 01 00  03", nullptr},
    {"=2^50%", "1E 02 00  1E 32 00  14  07", nullptr},               // % above ^
    {"=50%%", "1E 32 00  14  14", nullptr},
    {"=-5", "1F N(-5)", nullptr},                                     // the sign is in the number
    {"=+5", "1E 05 00", nullptr},
    {"=-(1+2)", "1E 01 00  1E 02 00  03  15  13", nullptr},
    {"=2*-3", "1E 02 00  1F N(-3)  05", nullptr},
    {"=-2^2", "1F N(-2)  1E 02 00  07", nullptr},
    {"=1--1", "1E 01 00  1F N(-1)  04", nullptr},
    {"=1++1", "1E 01 00  1E 01 00  03", nullptr},
    {"=--5", "1F N(-5)  13", nullptr},
    {"=-SUM(1)", "1E 01 00  42 01 04 00  13", nullptr},
    {"=-\"a\"", "17 01 00 61  13", "17 01 61  13"},
    {"=-TRUE", "1D 01  13", nullptr},
    {"=-#N/A", "1C 2A  13", nullptr},
    {"=0", "1E 00 00", nullptr},
    {"=65535", "1E FF FF", nullptr},
    {"=65536", "1F N(65536)", nullptr},
    {"=+70000", "1F N(70000)", nullptr},
    {"=1.5", "1F N(1.5)", nullptr},
    {"=.5", "1F N(0.5)", nullptr},
    {"=1E3", "1F N(1000)", nullptr},
    {"=1E+3", "1F N(1000)", nullptr},
    {"=2.5e-3", "1F N(0.0025)", nullptr},
    {"=-0", "1F 00 00 00 00 00 00 00 80", nullptr},
    {"=\"\"", "17 00 00", "17 00"},
    {"=\"a\"\"b\"", "17 03 00 61 22 62", "17 03 61 22 62"},          // "" is one quote
    {"=\"\x93\xFA\x96\x7B\"", "17 02 01 E5 65 2C 67", "17 04 93 FA 96 7B"},  // 日本
    {"=\"\x83\x7B\"", "17 01 01 DC 30", "17 02 83 7B"},             // ボ, trail byte "{"
    {"=\"\xB1\"", "17 01 01 71 FF", "17 01 B1"},                     // half-width ｱ
    {"=\"a", "17 01 00 61", "17 01 61"},                             // closed by the end
    {"=\"\x83\"&1", "17 00 01  1E 01 00  08", "17 01 83  1E 01 00  08"},  // lone lead byte
    {"=TRUE", "1D 01", nullptr},
    {"=false", "1D 00", nullptr},
    {"=TRUE()", "42 00 22 00", nullptr},
    {"=#DIV/0!", "1C 07", nullptr},
    {"=#div/0!", "1C 07", nullptr},
    {"=#N/A", "1C 2A", nullptr},
    {"=#NAME?", "1C 1D", nullptr},
    {"=#NULL!", "1C 00", nullptr},
    {"=#NUM!", "1C 24", nullptr},
    {"=#VALUE!", "1C 0F", nullptr},
    {"=#REF!", "4A 00 00 00 00", "4A 00 00 00"},
    {" = 1 + 2 ", "1E 01 00  1E 02 00  03", nullptr},
    {"1+2", "1E 01 00  1E 02 00  03", nullptr},                      // "=" is optional
};

// References, areas, whole rows and columns.
const Case kRefCases[] = {
    // ptgRefV: row, column word (C000 = both relative) | row word, column
    {"=A1", "44 00 00 00 C0", "44 00 C0 00"},
    {"=$A$1", "44 00 00 00 00", "44 00 00 00"},
    {"=A$1", "44 00 00 00 40", "44 00 40 00"},
    {"=$A1", "44 00 00 00 80", "44 00 80 00"},
    {"=aa10", "44 09 00 1A C0", "44 09 C0 1A"},
    {"=IV16384", "44 FF 3F FF C0", "44 FF FF FF"},
    {"=A1+B1*2", "44 00 00 00 C0  44 00 00 01 C0  1E 02 00  05  03",
     "44 00 C0 00  44 00 C0 01  1E 02 00  05  03"},
    {"=-A1", "44 00 00 00 C0  13", "44 00 C0 00  13"},
    {"=+A1", "44 00 00 00 C0  12", "44 00 C0 00  12"},
    {"=--A1", "44 00 00 00 C0  13  13", "44 00 C0 00  13  13"},
    {"=A1%", "44 00 00 00 C0  14", "44 00 C0 00  14"},
    {"=A1&B1=C1", "44 00 00 00 C0  44 00 00 01 C0  08  44 00 00 02 C0  0B",
     "44 00 C0 00  44 00 C0 01  08  44 00 C0 02  0B"},
    // ptgArea: first row, last row, first column word, last column word |
    // first row word, last row word, first column, last column
    {"=A1:B2", "25 00 00 01 00 00 C0 01 C0", "25 00 C0 01 C0 00 01"},
    {"=B2:A1", "25 00 00 01 00 00 C0 01 C0", "25 00 C0 01 C0 00 01"},
    {"=$B$2:A1", "25 00 00 01 00 00 C0 01 00", "25 00 C0 01 00 00 01"},  // ends exchanged with flags
    {"=A1 : B2", "25 00 00 01 00 00 C0 01 C0", "25 00 C0 01 C0 00 01"},
    {"=A:A", "25 00 00 FF FF 00 40 00 40", "25 00 40 FF 7F 00 00"},      // rows 0..65535 | 0..16383
    {"=$A:$C", "25 00 00 FF FF 00 00 02 00", "25 00 00 FF 3F 00 02"},
    {"=C:A", "25 00 00 FF FF 00 40 02 40", "25 00 40 FF 7F 00 02"},
    {"=1:3", "25 00 00 02 00 00 80 FF 80", "25 00 80 02 80 00 FF"},      // columns 0..255
    {"=$1:$3", "25 00 00 02 00 00 00 FF 00", "25 00 00 02 00 00 FF"},
    {"=-A1:B2", "25 00 00 01 00 00 C0 01 C0  13", "25 00 C0 01 C0 00 01  13"},
};

// Function calls: fixed and variable forms, COUNT, ROW/COLUMN/COLUMNS,
// volatile functions, missing arguments, nesting, argument classes.
const Case kFuncCases[] = {
    {"=SUM(A1:B2)", "25 00 00 01 00 00 C0 01 C0  42 01 04 00", "25 00 C0 01 C0 00 01  42 01 04 00"},
    {"=SUM(A1,B1)", "44 00 00 00 C0  44 00 00 01 C0  42 02 04 00",
     "44 00 C0 00  44 00 C0 01  42 02 04 00"},
    {"=SUM(,A1)", "16  44 00 00 00 C0  42 02 04 00", "16  44 00 C0 00  42 02 04 00"},
    {"=SUM(A1,)", "44 00 00 00 C0  16  42 02 04 00", "44 00 C0 00  16  42 02 04 00"},
    {"=IF(A1,,)", "44 00 00 00 C0  16  16  42 03 01 00", "44 00 C0 00  16  16  42 03 01 00"},
    {"=ROUND(A1,2)", "44 00 00 00 C0  1E 02 00  42 02 1B 00", "44 00 C0 00  1E 02 00  42 02 1B 00"},
    {"=LEN(A1)", "44 00 00 00 C0  41 20 00", "44 00 C0 00  41 20 00"},   // fixed form
    {"=ABS(-1)", "1F N(-1)  41 18 00", nullptr},
    {"=NOW()", "42 00 4A 00", nullptr},
    {"=NOW( )", "42 00 4A 00", nullptr},
    {"=RAND()", "42 00 3F 00", nullptr},
    {"=TODAY()", "42 00 DD 00", nullptr},
    {"=PI()", "42 00 13 00", nullptr},
    {"=NA()", "42 00 0A 00", nullptr},
    {"=COUNT(A1:A3)", "25 00 00 02 00 00 C0 00 C0  42 01 00 00", "25 00 C0 02 C0 00 00  42 01 00 00"},
    {"=ROW(A1)", "44 00 00 00 C0  42 01 08 00", "44 00 C0 00  42 01 08 00"},
    {"=COLUMN(B1)", "44 00 00 01 C0  42 01 09 00", "44 00 C0 01  42 01 09 00"},
    {"=COLUMNS(A1:C1)", "25 00 00 00 00 00 C0 02 C0  42 01 4D 00", "25 00 C0 00 C0 00 02  42 01 4D 00"},
    {"=IF(A1>0,\"Y\",\"N\")",
     "44 00 00 00 C0  1E 00 00  0D  17 01 00 59  17 01 00 4E  42 03 01 00",
     "44 00 C0 00  1E 00 00  0D  17 01 59  17 01 4E  42 03 01 00"},
    {"=IF(A1,1)", "44 00 00 00 C0  1E 01 00  42 02 01 00", "44 00 C0 00  1E 01 00  42 02 01 00"},
    {"=MMULT(A1:B2,C1:D2)", "65 00 00 01 00 00 C0 01 C0  65 00 00 01 00 02 C0 03 C0  42 02 A5 00",
     "65 00 C0 01 C0 00 01  65 00 C0 01 C0 02 03  42 02 A5 00"},
    {"=MDETERM(A1)", "64 00 00 00 C0  41 A3 00", "64 00 C0 00  41 A3 00"},
    {"=MMULT(-A1,B1)", "44 00 00 00 C0  13  64 00 00 01 C0  42 02 A5 00",
     "44 00 C0 00  13  64 00 C0 01  42 02 A5 00"},                    // a signed reference keeps 0x44
    {"=SUMPRODUCT(A1:A3,B1:B3)", "65 00 00 02 00 00 C0 00 C0  65 00 00 02 00 01 C0 01 C0  42 02 E4 00",
     "65 00 C0 02 C0 00 00  65 00 C0 02 C0 01 01  42 02 E4 00"},
    {"=LEN(A1:B2)", "45 00 00 01 00 00 C0 01 C0  41 20 00", "45 00 C0 01 C0 00 01  41 20 00"},
    {"=INDEX(A1:B2,1,1)", "25 00 00 01 00 00 C0 01 C0  1E 01 00  1E 01 00  42 03 1D 00",
     "25 00 C0 01 C0 00 01  1E 01 00  1E 01 00  42 03 1D 00"},
    {"=SUM(A:A)", "25 00 00 FF FF 00 40 00 40  42 01 04 00", "25 00 40 FF 7F 00 00  42 01 04 00"},
    {"=SUM(ABS(A1),MAX(1,2))", "44 00 00 00 C0  41 18 00  1E 01 00  1E 02 00  42 02 07 00  42 02 04 00",
     "44 00 C0 00  41 18 00  1E 01 00  1E 02 00  42 02 07 00  42 02 04 00"},
    {"=MMULT((A1:B2),C1:D2)", "65 00 00 01 00 00 C0 01 C0  15  65 00 00 01 00 02 C0 03 C0  42 02 A5 00",
     "65 00 C0 01 C0 00 01  15  65 00 C0 01 C0 02 03  42 02 A5 00"},  // inner parenthesis
    {"=@SUM(1)", "1E 01 00  42 01 04 00", nullptr},
    {"=sum (1 , 2)", "1E 01 00  1E 02 00  42 02 04 00", nullptr},
    {"=CONCATENATE(\"a\",B1)", "17 01 00 61  44 00 00 01 C0  42 02 50 01",
     "17 01 61  44 00 C0 01  42 02 50 01"},
    {"=ERROR.TYPE(#N/A)", "1C 2A  41 05 01", nullptr},
    {"=DOLLAR(1)", "1E 01 00  42 01 CC 00", nullptr},
    {"=OFFSET(A1,1,1)", "44 00 00 00 C0  1E 01 00  1E 01 00  42 03 4E 00",
     "44 00 C0 00  1E 01 00  1E 01 00  42 03 4E 00"},
    {"=INDIRECT(\"A1\")", "17 02 00 41 31  42 01 94 00", "17 02 41 31  42 01 94 00"},
    {"=IF(ISERROR(A1),#N/A,A1*2)", "44 00 00 00 C0  41 03 00  1C 2A  44 00 00 00 C0  1E 02 00  05  42 03 01 00",
     "44 00 C0 00  41 03 00  1C 2A  44 00 C0 00  1E 02 00  05  42 03 01 00"},
};

// Array constants: the token, then the data after all tokens.
const Case kArrayCases[] = {
    {"={1,2;3,4}", "60 01 01 00 Z(4)  01 01 00  01 N(1) 01 N(2) 01 N(3) 01 N(4)",
     "60 02 02 00 Z(4)  02 02 00  01 N(1) 01 N(2) 01 N(3) 01 N(4)"},
    {"={\"a\",TRUE;-1.5,+2}",
     "60 01 01 00 Z(4)  01 01 00  02 01 00 00 61  04 01 Z(7)  01 N(-1.5)  01 N(2)",
     "60 02 02 00 Z(4)  02 02 00  02 01 61  04 01 Z(7)  01 N(-1.5)  01 N(2)"},
    {"={1,2;3}", "60 01 01 00 Z(4)  01 01 00  01 N(1) 01 N(2) 01 N(3) 00 Z(8)",  // padded
     "60 02 02 00 Z(4)  02 02 00  01 N(1) 01 N(2) 01 N(3) 00 Z(8)"},
    {"={1;2;3}", "60 00 02 00 Z(4)  00 02 00  01 N(1) 01 N(2) 01 N(3)",
     "60 01 03 00 Z(4)  01 03 00  01 N(1) 01 N(2) 01 N(3)"},
    {"=SUM({1,2,3})", "60 02 00 00 Z(4)  42 01 04 00  02 00 00  01 N(1) 01 N(2) 01 N(3)",
     "60 03 01 00 Z(4)  42 01 04 00  03 01 00  01 N(1) 01 N(2) 01 N(3)"},
    {"={1}+{\"b\"}", "60 00 00 00 Z(4)  60 00 00 00 Z(4)  03  00 00 00 01 N(1)  00 00 00 02 01 00 00 62",
     "60 01 01 00 Z(4)  60 01 01 00 Z(4)  03  01 01 00 01 N(1)  01 01 00 02 01 62"},
    {"=-{1}", "60 00 00 00 Z(4)  13  00 00 00 01 N(1)", "60 01 01 00 Z(4)  13  01 01 00 01 N(1)"},
};

// 3-D references, each in a new book: BIFF8 XTI index (0, the first new
// entry); BIFF5 -(EXTERNSHEET index), 8 zero bytes, first and last sheet.
const Case k3dCases[] = {
    {"=Sheet2!A1", "5A 00 00  00 00 00 C0", "5A FF FF Z(8) 01 00 01 00  00 C0 00"},
    {"=Sheet2!A1:B2", "3B 00 00  00 00 01 00 00 C0 01 C0", "3B FF FF Z(8) 01 00 01 00  00 C0 01 C0 00 01"},
    {"=Sheet1:Sheet3!A1", "3A 00 00  00 00 00 C0", "3A FE FF Z(8) 00 00 02 00  00 C0 00"},
    {"=Sheet1:Sheet3!A1:B2", "3B 00 00  00 00 01 00 00 C0 01 C0",
     "3B FE FF Z(8) 00 00 02 00  00 C0 01 C0 00 01"},
    {"=Sheet3:Sheet1!A1", "3A 00 00  00 00 00 C0", "3A FE FF Z(8) 00 00 02 00  00 C0 00"},
    {"='Sheet1:Sheet3'!A1", "3A 00 00  00 00 00 C0", "3A FE FF Z(8) 00 00 02 00  00 C0 00"},
    {"='My Sheet'!$A$1", "5A 00 00  00 00 00 00", "5A FF FF Z(8) 03 00 03 00  00 00 00"},
    {"=sheet2!a1", "5A 00 00  00 00 00 C0", "5A FF FF Z(8) 01 00 01 00  00 C0 00"},
    {"=Sheet2!A:A", "3B 00 00  00 00 FF FF 00 40 00 40", "3B FF FF Z(8) 01 00 01 00  00 40 FF 7F 00 00"},
    {"=Sheet2!1:2", "3B 00 00  00 00 01 00 00 80 FF 80", "3B FF FF Z(8) 01 00 01 00  00 80 01 80 00 FF"},
    {"=Sheet2!A1+Sheet2!B1", "5A 00 00 00 00 00 C0  5A 00 00 00 00 01 C0  03",
     "5A FF FF Z(8) 01 00 01 00 00 C0 00  5A FF FF Z(8) 01 00 01 00 00 C0 01  03"},
    {"=Sheet2!A1+Sheet3!A1", "5A 00 00 00 00 00 C0  5A 01 00 00 00 00 C0  03",
     "5A FF FF Z(8) 01 00 01 00 00 C0 00  5A FE FF Z(8) 02 00 02 00 00 C0 00  03"},
    {"=Sheet2!A1:A2+Sheet2!B1", "3B 00 00 00 00 01 00 00 C0 00 C0  5A 00 00 00 00 01 C0  03",
     "3B FF FF Z(8) 01 00 01 00 00 C0 01 C0 00 00  5A FF FF Z(8) 01 00 01 00 00 C0 01  03"},
    {"=SUM(Sheet2!A1:A3)", "3B 00 00  00 00 02 00 00 C0 00 C0  42 01 04 00",
     "3B FF FF Z(8) 01 00 01 00  00 C0 02 C0 00 00  42 01 04 00"},
    {"=\x83\x7B\x83\x62\x83\x4E\x83\x58!A1", "5A 00 00  00 00 00 C0", "5A FF FF Z(8) 04 00 04 00  00 C0 00"},
    {"=-Sheet2!A1", "5A 00 00  00 00 00 C0  13", "5A FF FF Z(8) 01 00 01 00  00 C0 00  13"},
};

void RunCases(std::span<const Case> cases) {
  for (const Case& c : cases) {
    for (const bool biff8 : {true, false}) {
      const Result r = Compile(c.text, biff8);
      // The BIFF8 bytes serve for BIFF5 as well when the row gives no separate ones.
      const Bytes want = Hex(biff8 || !c.biff5 ? c.biff8 : c.biff5);
      EXPECT_EQ(r.status, 0) << c.text << (biff8 ? " BIFF8" : " BIFF5");
      EXPECT_EQ(HexOf(r.bytes), HexOf(want)) << c.text << (biff8 ? " BIFF8" : " BIFF5");
      // The token length ends where the walk of the token-size table ends.
      if (biff8 && r.rc > 0) {
        std::size_t p = 0;
        while (p < static_cast<std::size_t>(r.tokenLen)) {
          // The span is cut at the token length because array data after it is not made of tokens.
          // A token reaching beyond that point gives -1.
          const int n = FormulaTokenSize(std::span<const std::uint8_t>(r.bytes).first(r.tokenLen), p);
          // Has to stop the walk: with a length of 0 or -1 the loop would not move forward.
          ASSERT_GT(n, 0) << c.text << " at " << p;
          p += static_cast<std::size_t>(n);
        }
        EXPECT_EQ(p, static_cast<std::size_t>(r.tokenLen)) << c.text;
      }
    }
  }
}

// A sign directly before a number goes into the number, so =-2^2 raises -2 and =--5 becomes -5
// followed by one minus token. Before anything else the sign is a token of its own, after its
// operand.
TEST(SikiCnv, OperatorsSignsAndConstantsGiveTheirTokens) { RunCases(kValueCases); }
// The relative bits sit in the column word in BIFF8 and in the row word in BIFF5. IV16384 is row
// 0x3FFF, so BIFF5 stores 0x3FFF + 0xC000 = 0xFFFF. Reversed corners are put in order for each
// axis, and each coordinate takes its flag along.
TEST(SikiCnv, ReferencesAreasRowsAndColumnsGiveTheirTokens) { RunCases(kRefCases); }
// LEN takes a fixed number of arguments and uses 0x41 with only the function number. SUM uses
// 0x42, which also stores the count: 42 01 04 00 is one argument, function 4. A missing argument
// is the token 0x16 and counts as an argument.
TEST(SikiCnv, FunctionCallsGiveTheirFormsAndArgumentClasses) { RunCases(kFuncCases); }
// BIFF8 stores each dimension less one and BIFF5 the count itself, so a 2 by 2 array starts 01 01
// 00 or 02 02 00. Short rows are filled with elements of type 0: {1,2;3} still has four.
TEST(SikiCnv, ArrayConstantsPutTheirDataAfterTheTokens) { RunCases(kArrayCases); }
// BIFF8 stores just a link index, while BIFF5 stores the negative name index, eight zero bytes and
// the first and last sheet. Sheets named in reverse are put in order, so Sheet3:Sheet1 gives the
// bytes of Sheet1:Sheet3.
TEST(SikiCnv, ThreeDReferencesUseXtiOrExternSheetForm) { RunCases(k3dCases); }

TEST(SikiCnv, TokenLengthLeavesOutTheArrayData) {
  const Result r = Compile("={1,2;3,4}", true);
  // The array token is 8 bytes, the shape 3, and each of the four elements 9: a type byte and an
  // 8-byte value, 47 in all.
  EXPECT_EQ(r.rc, 8 + 3 + 4 * 9);
  EXPECT_EQ(r.tokenLen, 8);
  const Result plain = Compile("=A1+1", true);
  EXPECT_EQ(plain.tokenLen, plain.rc);
}

struct BadCase {
  const char* text;
  // In this table -104 covers syntax and unknown names, -105 brackets that do not pair up, -106 a
  // wrong number of arguments and -107 a comma outside an argument list.
  int status;
};

// Each row must give the same status in both formats. Some name a valid sheet before they fail,
// such as =Sheet2!A1:B2:C3, and so test that no link entry or name is left behind.
const BadCase kBadCases[] = {
    {"=(1,2)", -107}, {"=1,2", -107}, {"=,1", -107}, {"=SUM((1,2))", -107}, {"=SUM(1,(2,3))", -107},
    {"=SUM(A1", -105}, {"=SUM(1,2", -105}, {"=(1", -105}, {"=((1)", -105}, {"=1)", -105},
    {"=SUM(1))", -105}, {"=1+(", -105}, {"={1,2", -105}, {"={", -105},
    {"=FOO(1)", -104}, {"=A1(1)", -104}, {"=PI", -104}, {"=MyName", -104},
    {"=ROUND(1)", -106}, {"=IF(1)", -106}, {"=ROW()", -106}, {"=ROW(A1,B1)", -106},
    {"=NOW(1)", -106}, {"=LEN()", -106}, {"=LEN(,)", -106},
    {"=*1", -104}, {"=/1", -104}, {"=^1", -104}, {"==1", -104}, {"=<1", -104}, {"=>1", -104},
    {"=%", -104}, {"=&1", -104}, {"=1=>2", -104}, {"=1><2", -104},
    {"=()", -104}, {"=1+()", -104}, {"=", -104}, {"=   ", -104}, {"", -104},
    {"=1+", -104}, {"=-", -104}, {"=SUM(1+,2)", -104}, {"=(1)(2)", -104},
    {"=A1 B1", -104}, {"=1 2", -104}, {"=A1xyz", -104}, {"=A1.5", -104},
    {"=IW1", -104}, {"=A0", -104}, {"=A65537", -104}, {"=$", -104}, {"=A$", -104}, {"=$A$", -104},
    {"=A1:B2:C3", -104}, {"=A1:", -104}, {"=:A1", -104}, {"=A1:B", -104}, {"=A:B2", -104},
    {"=1:B", -104}, {"=A1:IW2", -104}, {"=1;2", -104}, {"=1}", -104}, {"=!", -104},
    {"=#FOO!", -104}, {"=#N/A!", -104},
    {"=E", -104}, {"=.", -104}, {"=1.2.3", -104}, {"=1E", -104}, {"=1E999", -104},
    {"={1;2,3}", -104}, {"={}", -104}, {"={;1}", -104}, {"={1,}", -104}, {"={,1}", -104},
    {"={1,,2}", -104}, {"={1,{2}}", -104}, {"={A1}", -104}, {"={#N/A}", -104},
    {"={-\"a\"}", -104}, {"={1+2}", -104}, {"={--1}", -104}, {"={-TRUE}", -104},
    {"=Sheet9!A1", -104}, {"=Sheet2!A", -104}, {"=Sheet2!1", -104}, {"=Sheet2!", -104},
    {"=Sheet2!A1:B2:C3", -104}, {"=A1:Sheet2!B2", -104}, {"=Sheet2!SUM(1)", -104},
    {"=Sheet1:Sheet9!A1", -104}, {"='Sheet 2'!A1", -104}, {"=Sheet 2!A1", -104}, {"=''!A1", -104},
};

TEST(SikiCnv, InvalidFormulasGiveTheirStatusAndWriteNothing) {
  for (const BadCase& c : kBadCases) {
    for (const bool biff8 : {true, false}) {
      // Held here rather than inside Compile so that its name table can be examined after the
      // failure.
      Book book;
      const Result r = Compile(c.text, biff8, book);
      EXPECT_EQ(r.rc, -1) << c.text;
      EXPECT_EQ(r.status, c.status) << c.text << (biff8 ? " BIFF8" : " BIFF5");
      EXPECT_TRUE(r.added.empty()) << c.text;
      EXPECT_TRUE(book.tbl.empty()) << c.text;
    }
  }
}

TEST(SikiCnv, ArgumentCountsAreCheckedAgainstTheTable) {
  std::string sum30 = "=SUM(1", sum31;
  // Adds 29 to the first argument, making 30. The text with 31 is built before the closing
  // parenthesis goes on.
  for (int i = 1; i < 30; ++i) sum30 += ",1";
  sum31 = sum30 + ",1)";
  sum30 += ")";
  const Result ok = Compile(sum30, true);
  ASSERT_EQ(ok.status, 0);
  // The last four bytes are the call: 0x1E is the argument count, 30, and 4 the number of SUM.
  EXPECT_EQ(Bytes(ok.bytes.end() - 4, ok.bytes.end()), Hex("42 1E 04 00"));
  EXPECT_EQ(Compile(sum31, true).status, -106);
  EXPECT_EQ(Compile("=IF(1,2,3)", true).bytes, Hex("1E 01 00 1E 02 00 1E 03 00 42 03 01 00"));
}

TEST(SikiCnv, RowsBeyondTheFormatAreNotReferences) {
  EXPECT_EQ(Compile("=A65536", true).bytes, Hex("44 FF FF 00 C0"));
  EXPECT_EQ(Compile("=A16385", true).bytes, Hex("44 00 40 00 C0"));
  // BIFF5 has 14 bits for the row, since the upper two of the word are the relative flags. Row
  // 16385 has index 16384 and no longer fits, but BIFF8 uses all 16 bits.
  EXPECT_EQ(Compile("=A16385", false).status, -104);
  EXPECT_EQ(Compile("=A16384", false).bytes, Hex("44 FF FF 00"));
}

// --- bounds ------------------------------------------------------------------

TEST(SikiCnv, TextOf4096BytesIsReadAndOneMoreIsRefused) {
  // 4094 spaces and two characters make exactly 4096. Leading spaces are skipped, yet they count
  // towards the limit.
  const std::string text = std::string(4094, ' ') + "=1";
  EXPECT_EQ(Compile(text, true).bytes, Hex("1E 01 00"));
  EXPECT_EQ(Compile(" " + text, true).status, -102);
  EXPECT_EQ(Compile(std::string(100000, 'A'), true).status, -102);
}

TEST(SikiCnv, StringLiteralOf255BytesIsKeptAnd256IsRefused) {
  const Result ok = Compile(Cat({"=\"", Repeat(255, 'x'), "\""}), true);
  // Id, count and option byte come before the characters. The count is a single byte, here at its
  // largest value, FF.
  ASSERT_EQ(ok.rc, 3 + 255);
  EXPECT_EQ(Bytes(ok.bytes.begin(), ok.bytes.begin() + 3), Hex("17 FF 00"));
  EXPECT_EQ(Compile(Cat({"=\"", Repeat(256, 'x'), "\""}), true).status, -109);
  EXPECT_EQ(Compile(Cat({"=\"", Repeat(256, 'x'), "\""}), false).status, -109);
  // Bytes are counted, not characters: 128 double-byte characters.
  std::string wide;
  // 128 characters of two bytes are 256 bytes, one over the limit, although the BIFF8 count of 128
  // would fit its byte.
  for (int i = 0; i < 128; ++i) wide += "\x93\xFA";
  EXPECT_EQ(Compile("=\"" + wide + "\"", true).status, -109);
  // A doubled quote counts once.
  EXPECT_EQ(Compile(Cat({"=\"", Repeat(254, 'x'), "\"\"\""}), true).rc, 3 + 255);
}

TEST(SikiCnv, ResultOf1399BytesIsWrittenAndLongerIsRefused) {
  std::string text = "=1";
  for (int i = 1; i < 350; ++i) text += "+1";  // 350 x 3 + 349 = 1399 bytes
  EXPECT_EQ(Compile(text, true).rc, 1399);
  // The percent token is one byte and takes the result to 1400.
  EXPECT_EQ(Compile(text + "%", true).status, -108);
  std::string refs = "=A1";
  // 701 references and 700 operators come to 4205 bytes in BIFF8 and 3504 in BIFF5. The text
  // itself has 2103 bytes, so the result limit is what refuses it, not the text limit.
  for (int i = 0; i < 700; ++i) refs += "+A1";
  EXPECT_EQ(Compile(refs, true).status, -108);
  EXPECT_EQ(Compile(refs, false).status, -108);
  // Array data counts too: 8 + 3 bytes of token and shape, 9 for each element.
  std::string arr = "={1";
  for (int i = 1; i < 154; ++i) arr += ",1";
  // 8 + 3 + 154 x 9 = 1397 bytes, just within the limit. One more element makes 1406, still with
  // far fewer than the 256 elements allowed.
  EXPECT_EQ(Compile(arr + "}", true).rc, 8 + 3 + 154 * 9);
  arr += ",1";
  arr += "}";
  EXPECT_EQ(Compile(arr, true).status, -108);
}

TEST(SikiCnv, CallersBufferBoundsTheResult) {
  Book book;
  // The formula needs 5 + 5 + 3 + 1 + 1 = 15 bytes. With one byte less nothing may be written at
  // all, not even the tokens that would fit.
  EXPECT_EQ(Compile("=A1+B1*2", true, book, 14).status, -108);
  EXPECT_EQ(Compile("=A1+B1*2", true, book, 15).rc, 15);
  EXPECT_EQ(Compile("=A1+B1*2", true, book, 0).status, -108);
}

TEST(SikiCnv, TablesThatWouldOverflowFailWithNoMemory) {
  // 256 nested parentheses fill the operator stack; one more is refused.
  EXPECT_EQ(Compile(Cat({"=", Repeat(256, '('), "1", Repeat(256, ')')}), true).rc, 3 + 256);
  // Here the status is -101, for a full internal table. It differs from -108, which is for a
  // result that is too long.
  EXPECT_EQ(Compile(Cat({"=", Repeat(257, '('), "1", Repeat(257, ')')}), true).status, -101);
  // Functions take two entries each.
  std::string nested = "=";
  // 129 calls need 258 entries on a stack of 256.
  for (int i = 0; i < 129; ++i) nested += "ABS(";
  EXPECT_EQ(Compile(Cat({nested, "1", Repeat(129, ')')}), true).status, -101);
  // More than 1536 token records.
  EXPECT_EQ(Compile(Cat({"=1", Repeat(1600, '%')}), true).status, -101);
  // More than 256 array elements, padding included.
  std::string arr = "={1";
  for (int i = 1; i < 257; ++i) arr += ",1";
  // 257 elements would also exceed the result limit, but the element table fills first, so the
  // status is -101 and not -108.
  EXPECT_EQ(Compile(arr + "}", true).status, -101);
}

TEST(SikiCnv, LongLetterAndDigitRunsDoNotOverflow) {
  TSikiCnv cnv;
  // Called directly to see the value returned for "no such column". A column number accumulated
  // over 5000 letters would overflow an int unless the scan stops at the limit.
  EXPECT_EQ(cnv.GetAreaX(std::string(5000, 'Z')), kSikiNoCol);
  EXPECT_EQ(cnv.GetAreaY(Cat({"A", Repeat(5000, '9')})), kSikiNoRow);
  // The result is the zero-based column, with a flag added when a dollar sign comes before the
  // letters.
  EXPECT_EQ(cnv.GetAreaX("$IV1"), 255 | kSikiColAbs);
  EXPECT_EQ(cnv.GetAreaX("IW1"), kSikiNoCol);
  // The row reader passes over the column letters, so both readers can be given the same text.
  EXPECT_EQ(cnv.GetAreaY("A$65536"), 65535 | kSikiRowAbs);
  EXPECT_EQ(cnv.GetAreaY("A0"), kSikiNoRow);
  // These texts are shorter than 4096 bytes, so they reach the scanner and fail as unknown words
  // or numbers.
  EXPECT_EQ(Compile(Cat({"=", Repeat(3000, 'A'), "1"}), true).status, -104);
  EXPECT_EQ(Compile(Cat({"=A", Repeat(3000, '9')}), true).status, -104);
  EXPECT_EQ(Compile(Cat({"=", Repeat(3000, '9')}), true).status, -104);  // beyond a double
}

TEST(SikiCnv, ConverterIsResetForEachFormula) {
  // One converter and one link table serve three formulas in a row, so any state left by one would
  // show in the next.
  TSikiCnv cnv;
  Book book;
  XtiTable xti{book.xti, 0, {}};
  Bytes dat(64);
  EXPECT_EQ(cnv.STRtoSIKI("=SUM(1", dat, book.decl, book.sheets, true, xti, &book.tbl), -1);
  EXPECT_EQ(cnv.nStatus, -105);
  // Seven bytes: the id, the link index, the row and the column word. The status of the failed
  // formula before it must be cleared.
  EXPECT_EQ(cnv.STRtoSIKI("=Sheet2!A1", dat, book.decl, book.sheets, true, xti, &book.tbl), 7);
  EXPECT_EQ(cnv.nStatus, 0);
  EXPECT_EQ(cnv.STRtoSIKI("=1", dat, book.decl, book.sheets, true, xti, &book.tbl), 3);
  // The formula before this one added an entry for Sheet2. The list describes the latest formula
  // only, so the caller has to take new entries over before compiling again.
  EXPECT_TRUE(xti.added.empty());
}

// Random text from the bytes the scanner treats specially, letters, digits and
// double-byte characters: never a crash, and a result is a bounded stream
// whose tokens the token-size table walks to the token length.
TEST(SikiCnv, RandomTextGivesAStatusOrAWalkableStream) {
  // The lone lead byte \x93 matters here: it can join with the first byte of the next piece and
  // hide a quote or a bracket from the scanner.
  static const char* const kPieces[] = {
      "(", ")", ",", ";", ":", "!", "{", "}", "\"", "'", "#", "%", "&", "*", "+", "-", "/",
      "^", "<", ">", "=", " ", "$", ".", "A", "B", "1", "2", "E", "SUM", "IF", "MMULT", "Sheet2",
      "TRUE", "#N/A", "#REF!", "65536", "\x83\x7B", "\x93", "1E+"};
  // A fixed seed repeats the same texts on each run, so a failure can be reproduced. Adding or
  // moving a call of next changes all the texts after it.
  std::uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    // The upper half is used because the low bits of such a generator repeat after short periods.
    return seed >> 16;
  };
  int accepted = 0;
  for (int round = 0; round < 20000; ++round) {
    std::string text = "=";
    // From 0 to 23 pieces, so a bare equals sign occurs as well.
    const std::uint32_t len = next() % 24;
    for (std::uint32_t i = 0; i < len; ++i) text += kPieces[next() % std::size(kPieces)];
    for (const bool biff8 : {true, false}) {
      Book book;
      // Room for only 64 to 127 bytes, so that formulas can also run into the end of the buffer.
      const Result r = Compile(text, biff8, book, 64 + next() % 64);
      if (r.rc < 0) {
        // These are the statuses the converter may give. Anything else, including 0 with a
        // negative result, is an error.
        EXPECT_TRUE(r.status <= -101 && r.status >= -109) << text;
        continue;
      }
      ++accepted;
      ASSERT_GT(r.rc, 0) << text;
      ASSERT_LE(r.tokenLen, r.rc) << text;
      // The walk below uses the BIFF8 sizes, which do not fit BIFF5 tokens.
      if (!biff8) continue;
      std::size_t p = 0;
      while (p < static_cast<std::size_t>(r.tokenLen)) {
        const int n = FormulaTokenSize(std::span<const std::uint8_t>(r.bytes).first(r.tokenLen), p);
        ASSERT_GT(n, 0) << text;
        p += static_cast<std::size_t>(n);
      }
      EXPECT_EQ(p, static_cast<std::size_t>(r.tokenLen)) << text;
    }
  }
  // Keeps the test meaningful: if nearly every text were refused, the checks on accepted streams
  // would hardly run.
  EXPECT_GT(accepted, 100);
}

// --- other sheets ------------------------------------------------------------

TEST(SikiCnv, SheetMustExistAndBeDeclared) {
  Book book;
  book.decl = u"Sheet3";
  // Both conditions are needed: the name must be in the book and in the declaration of the current
  // sheet.
  EXPECT_EQ(Compile("=Sheet2!A1", true, book).status, -104);  // exists, not declared
  EXPECT_EQ(Compile("=Sheet3!A1", true, book).status, 0);
  book.decl = u"Sheet2/Sheet9";
  EXPECT_EQ(Compile("=Sheet9!A1", true, book).status, -104);  // declared, does not exist
  // Without sheet names (the sheet has no declaration) no other sheet is read.
  TSikiCnv cnv;
  // A null name table is accepted here with BIFF8, which refers to sheets through link entries.
  XtiTable xti;
  Bytes dat(64);
  EXPECT_EQ(cnv.STRtoSIKI("=Sheet2!A1", dat, u"Sheet2", {}, true, xti, nullptr), -1);
  EXPECT_EQ(cnv.nStatus, -104);
  // Entries after the book's number of sheets are not read.
  book.sheets = {"Sheet1", "Sheet2"};
  // With two sheets in the book only the first two entries count, and the repeated Sheet1 uses
  // them up before Sheet2 is reached.
  book.decl = u"Sheet1/Sheet1/Sheet2";
  EXPECT_EQ(Compile("=Sheet2!A1", true, book).status, -104);
  // An empty entry ends the declaration.
  book.decl = u"Sheet1//Sheet2";
  EXPECT_EQ(Compile("=Sheet2!A1", true, book).status, -104);
}

TEST(SikiCnv, XtiEntriesAreReusedAndNewOnesHandedOut) {
  Book book;
  // Each entry is supporting book, first sheet, last sheet, and its position in the list is the
  // index written into tokens.
  book.xti = {{0, 0, 0}, {0, 1, 1}, {0, 0, 2}};
  // Sheet3:Sheet2 is put in order before the lookup and so becomes sheets 1 to 2.
  const Result r = Compile("=Sheet2!A1+Sheet1:Sheet3!A1:B2+Sheet3!A1+Sheet3!B1+Sheet3:Sheet2!C1", true, book);
  ASSERT_EQ(r.status, 0);
  // Sheet2 is entry 1, Sheet1:Sheet3 entry 2 (areas look the list up too);
  // Sheet3 becomes entry 3 once; Sheet2:Sheet3 entry 4.
  EXPECT_EQ(r.bytes, Hex("5A 01 00 00 00 00 C0  3B 02 00 00 00 01 00 00 C0 01 C0  03"
                         "  5A 03 00 00 00 00 C0  03  5A 03 00 00 00 01 C0  03  3A 04 00 00 00 02 C0  03"));
  EXPECT_EQ(r.added, (std::vector<XtiEntry>{{0, 2, 2}, {0, 1, 2}}));
  // Entries of another supporting book do not count.
  XtiTable other{book.xti, 1, {}};
  // Entry 1 covers the same sheets but belongs to supporting book 0, so a new entry is handed out
  // at 3, the first index after the three existing ones.
  EXPECT_EQ(other.Lookup(1, 1), 3);
  EXPECT_EQ(other.added, (std::vector<XtiEntry>{{1, 1, 1}}));
}

TEST(SikiCnv, XtiListIsBoundedBy65535Entries) {
  Book book;
  // Entries of supporting book 7 cannot be reused, and the full list takes no new one, so the
  // formula has to fail.
  book.xti.assign(65535, XtiEntry{7, 0, 0});
  EXPECT_EQ(Compile("=Sheet2!A1", true, book).status, -101);
  book.xti.back() = XtiEntry{0, 1, 1};
  const Result r = Compile("=Sheet2!A1", true, book);
  // A full list can still be searched: the last entry has index 65534, 0xFFFE, stored as FE FF.
  EXPECT_EQ(r.bytes, Hex("5A FE FF 00 00 00 C0"));
  EXPECT_TRUE(r.added.empty());
  // At most 256 new entries for one formula.
  XtiTable xti;
  for (int i = 0; i < 256; ++i) ASSERT_EQ(xti.Lookup(static_cast<std::uint16_t>(i), 300), i);
  EXPECT_EQ(xti.Lookup(256, 300), -1);
  // After the limit is reached, entries added earlier are still found.
  EXPECT_EQ(xti.Lookup(5, 300), 5);
}

TEST(SikiCnv, Biff5ExternSheetIndexFollowsTheDeclaredRecords) {
  // The table mirrors the sheet's EXTERNSHEET records: Sheet2 is record 1,
  // Sheet3 record 2, whatever a formula names first.
  Book book;
  // Fills the table from the declaration, as is done for a sheet whose EXTERNSHEET records already
  // exist.
  ASSERT_EQ(AppendRefSheetNames(book.tbl, u"Sheet2/Sheet3", book.sheets.size()), 0);
  book.decl = u"Sheet2/Sheet3";
  // Sheet3 is the second name, so the index is -2 even though it is the only sheet this formula
  // uses.
  EXPECT_EQ(Compile("=Sheet3!A1", false, book).bytes, Hex("5A FE FF Z(8) 02 00 02 00 00 C0 00"));
  EXPECT_EQ(Compile("=Sheet2!A1", false, book).bytes, Hex("5A FF FF Z(8) 01 00 01 00 00 C0 00"));
  EXPECT_EQ(book.tbl, (CRefSheet{"Sheet2", "Sheet3"}));
  // Without mirrored records the names are numbered in order of first use.
  Book fresh;
  fresh.decl = u"Sheet2/Sheet3";
  // The table starts empty, so Sheet3 becomes name 1 and the index is -1. The sheet number stays 2
  // because it comes from the book.
  EXPECT_EQ(Compile("=Sheet3!A1", false, fresh).bytes, Hex("5A FF FF Z(8) 02 00 02 00 00 C0 00"));
  EXPECT_EQ(fresh.tbl, (CRefSheet{"Sheet3"}));
  // A failed formula leaves the table as it was.
  EXPECT_EQ(Compile("=Sheet2!A1+FOO(1)", false, fresh).status, -104);
  // Sheet2 was valid and came before the unknown function, so its name has to be held back until
  // the whole formula succeeds.
  EXPECT_EQ(fresh.tbl, (CRefSheet{"Sheet3"}));
}

TEST(SikiCnv, RefSheetDeclarationsAreSplitAtSlashes) {
  // The entries are views, not copies, so they can be read only while the text they point to
  // exists.
  std::vector<std::u16string_view> e;
  EXPECT_EQ(SplitRefSheetList(u"Sheet2/Sheet3", 5, e), 0);
  EXPECT_EQ(e, (std::vector<std::u16string_view>{u"Sheet2", u"Sheet3"}));
  EXPECT_EQ(SplitRefSheetList(u"A/B/C", 2, e), 0);  // entries after the sheet count ignored
  EXPECT_EQ(e.size(), 2u);
  EXPECT_EQ(SplitRefSheetList(u"Sheet2//Sheet3", 5, e), -34);
  EXPECT_EQ(SplitRefSheetList(u"", 5, e), -34);
  EXPECT_EQ(SplitRefSheetList(u"Sheet2/", 5, e), -34);
  // A name may have 31 characters and no more.
  EXPECT_EQ(SplitRefSheetList(std::u16string(31, u'x'), 5, e), 0);
  EXPECT_EQ(SplitRefSheetList(std::u16string(32, u'x'), 5, e), -34);
  CRefSheet tbl{"old"};
  EXPECT_EQ(AppendRefSheetNames(tbl, u"\u30DC/B", 5), 0);
  // New names go after the existing ones and are converted from UTF-16 to code page 932.
  EXPECT_EQ(tbl, (CRefSheet{"old", "\x83\x7B", "B"}));
  EXPECT_EQ(AppendRefSheetNames(tbl, u"C//D", 5), -34);
  // The bad list begins with a valid name, C, but nothing is added unless the whole list is valid.
  EXPECT_EQ(tbl.size(), 3u);
  // Positions count from 1, as in the BIFF5 index, and the name matches in either case.
  EXPECT_EQ(RefSheetFind(tbl, "b"), 3);
  // Case is folded for ASCII letters only, never in a trail byte ("ア" 83 41
  // is not "ツ" 83 61).
  EXPECT_TRUE(AnsiEqualNoCase("Sheet1", "SHEET1"));
  EXPECT_FALSE(AnsiEqualNoCase("\x83\x41", "\x83\x61"));
}

TEST(SikiCnv, PrioritiesRankOperators) {
  // CheckPri is positive when the first code ranks above the second and 0 when they are equal. The
  // open parenthesis ranks above the power operator.
  EXPECT_GT(TSikiCnv::CheckPri(TSikiCnv::kSikiOpen, 0x07), 0);
  EXPECT_GT(TSikiCnv::CheckPri(0x07, 0x05), 0);
  // Equal rank makes operators work from left to right: =8/4/2 writes the first division before
  // the operand 2, giving 1.
  EXPECT_EQ(TSikiCnv::CheckPri(0x05, 0x06), 0);
  EXPECT_GT(TSikiCnv::CheckPri(0x06, 0x03), 0);
  EXPECT_EQ(TSikiCnv::CheckPri(0x03, 0x04), 0);
  EXPECT_GT(TSikiCnv::CheckPri(0x04, 0x08), 0);
  EXPECT_GT(TSikiCnv::CheckPri(0x08, 0x0B), 0);
  // All six comparisons share one rank, so =1<2=TRUE first compares 1 with 2 and then that result
  // with TRUE.
  for (std::uint32_t cmp = 0x09; cmp <= 0x0E; ++cmp) EXPECT_EQ(TSikiCnv::CheckPri(cmp, 0x0B), 0);
  EXPECT_GT(TSikiCnv::CheckPri(0x0E, 0x14), 0);
}

}  // namespace
}  // namespace QorvexR
