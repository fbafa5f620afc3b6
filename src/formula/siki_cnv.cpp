// The scanner and the parser of the formula compiler. The scanner cuts the
// text into tokens (CheckData); the parser reads them by recursive descent
// with operator priorities and appends the output tokens (tagSIKIDAT) in
// reverse Polish order; siki_emit.cpp encodes them.
//
// Scanner, byte by byte (code page 932: a lead byte takes the trail byte
// after it along, whatever class that byte has on its own):
//   space         separates tokens, never part of one (outside quotes)
//   "             string literal up to the next single "; "" stands for "
//   '             quoted text: every byte up to the next single ' is text,
//                 '' inside stands for ' (quoted sheet names)
//   #             error literal: #, !, / and text bytes continue it
//   ! % & ( ) * + , - / : ; < = > ^ { }   one token each; <= >= <> are one
//                 token even with spaces between their bytes; => is refused
//   other bytes   text; a "+" or "-" continues a text that is a number up to
//                 its exponent letter (1E+3)
//
// Grammar (priorities of CheckPri, tightest first):
//   expr     := operand { "%" } { binop operand { "%" } }
//   binop    := ^ (5) | * / (4) | + - (3) | & (2) | = < > <= >= <> (1)
//   operand  := { + | - } primary
//   primary  := number | string | TRUE | FALSE | error | ref | area | 3d
//             | name "(" [ arg { "," arg } ] ")" | "(" expr ")" | "{" array "}"
//   arg      := [ expr ]                  (an empty argument is ptgMissArg)
//   3d       := sheet [ ":" sheet ] "!" ref [ ":" ref ]
//
// Token classes: a cell reference inside a function's arguments takes the
// innermost function's reference class (0x44 or 0x64), an area its area class
// (0x25, 0x45 or 0x65); outside functions a reference is 0x44, an area 0x25.
// A signed reference is always 0x44. 3-D tokens keep 0x5A (one sheet), 0x3A
// (sheet range), 0x3B (area).
#include "formula/siki_cnv.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <new>
#include <utility>

#include "platform/codepage.h"

namespace QorvexR {

struct TSikiCnv::Lexeme {
  enum Kind : std::uint8_t {
    End, Text, String, Error, Op, Percent, Open, Close, Comma, Semi, ArrOpen, ArrClose, Colon, Bang
  };
  Kind kind = End;
  std::uint8_t ptg = 0;  // token id of an operator
  std::string text;
};

// Leading signs of an operand, as ptgUplus (0x12) or ptgUminus (0x13), in
// text order.
struct TSikiCnv::Signs {
  std::vector<std::uint8_t> ops;
};

struct TSikiCnv::CellPart {
  std::int32_t col = kSikiNoCol;
  std::int32_t row = kSikiNoRow;
  bool HasCol() const { return (col & kSikiNoCol) == 0; }
  bool HasRow() const { return (row & kSikiNoRow) == 0; }
  bool Full() const { return HasCol() && HasRow(); }
};

namespace {


constexpr std::uint8_t kPtgAdd = 0x03, kPtgSub = 0x04, kPtgMul = 0x05, kPtgDiv = 0x06,
                       kPtgPower = 0x07, kPtgConcat = 0x08, kPtgLT = 0x09, kPtgLE = 0x0A,
                       kPtgEQ = 0x0B, kPtgGE = 0x0C, kPtgGT = 0x0D, kPtgNE = 0x0E,
                       kPtgUplus = 0x12, kPtgUminus = 0x13, kPtgPercent = 0x14, kPtgParen = 0x15,
                       kPtgMissArg = 0x16, kPtgStr = 0x17, kPtgErr = 0x1C, kPtgBool = 0x1D,
                       kPtgInt = 0x1E, kPtgNum = 0x1F, kPtgArray = 0x60, kPtgRef = 0x24,
                       kPtgRefV = 0x44, kPtgArea = 0x25, kPtgRefErr = 0x4A, kPtgRef3d = 0x3A,
                       kPtgRef3dV = 0x5A, kPtgArea3d = 0x3B;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsAlpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Bytes that are tokens (or start one) of their own; everything else is text.
bool IsSpecialByte(char c) {
  switch (c) {
    case ' ': case '!': case '#': case '%': case '&': case '(': case ')': case '*': case '+':
    case ',': case '-': case '/': case ':': case ';': case '<': case '=': case '>': case '^':
    case '{': case '}': case '"': case '\'':
      return true;
    default:
      return false;
  }
}

// A text that is a number cut at its exponent sign: digits with an optional
// point, then E or e.
bool IsMantissaWithE(std::string_view t) {
  if (t.size() < 2 || (t.back() != 'E' && t.back() != 'e')) return false;
  bool digit = false, point = false;
  for (std::size_t i = 0; i + 1 < t.size(); ++i) {
    if (IsDigit(t[i])) digit = true;
    else if (t[i] == '.' && !point) point = true;
    else return false;
  }
  return digit;
}

// Reads an optionally signed number text. isInt when it is only digits (and
// a "+") and at most 65535; false when it is not a number.
bool ReadNumber(std::string_view t, bool& isInt, std::uint16_t& iv, double& dv) {
  std::size_t i = 0;
  const bool minus = !t.empty() && t[0] == '-';
  if (!t.empty() && (t[0] == '+' || t[0] == '-')) i = 1;
  const std::size_t start = i;
  std::size_t digits = 0;
  std::uint32_t value = 0;
  while (i < t.size() && IsDigit(t[i])) {
    value = value > 65535 ? value : value * 10 + static_cast<std::uint32_t>(t[i] - '0');
    ++i;
    ++digits;
  }
  if (i == t.size() && digits > 0 && !minus && value <= 65535) {
    isInt = true;
    iv = static_cast<std::uint16_t>(value);
    return true;
  }
  // digits [. digits] or . digits, then an optional exponent
  std::size_t frac = 0;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) ++i, ++frac;
  }
  if (digits + frac == 0) return false;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t exp = 0;
    while (i < t.size() && IsDigit(t[i])) ++i, ++exp;
    if (exp == 0) return false;
  }
  if (i != t.size()) return false;
  const char* first = t.data() + start;
  const auto res = std::from_chars(first, t.data() + t.size(), dv);
  if (res.ec != std::errc() || res.ptr != t.data() + t.size()) return false;
  if (minus) dv = -dv;
  isInt = false;
  return true;
}

std::string NumberBytes(double v) {
  std::string b(8, '\0');
  const auto u = std::bit_cast<std::uint64_t>(v);
  for (int i = 0; i < 8; ++i) b[static_cast<std::size_t>(i)] = static_cast<char>(u >> (8 * i));
  return b;
}

std::string Upper(std::string_view t) {
  std::string u(t);
  platform::CharUpperA(u);
  return u;
}

int Priority(std::uint32_t kind) {
  switch (kind) {
    case TSikiCnv::kSikiOpen: return 6;
    case kPtgPower: return 5;
    case kPtgMul: case kPtgDiv: return 4;
    case kPtgAdd: case kPtgSub: return 3;
    case kPtgConcat: return 2;
    case kPtgLT: case kPtgLE: case kPtgEQ: case kPtgGE: case kPtgGT: case kPtgNE: return 1;
    default: return 0;
  }
}

}  // namespace

int TSikiCnv::CheckPri(std::uint32_t kind1, std::uint32_t kind2) noexcept {
  return Priority(kind1) - Priority(kind2);
}

bool TSikiCnv::Fail(std::int32_t status) {
  if (nStatus == 0) nStatus = status;
  return false;
}

tagSIKIDAT* TSikiCnv::GetSikidat(std::size_t index) {
  if (index >= kMaxRecords) return nullptr;
  if (index >= pSiki.size()) {
    // Room for 256 records at a time (records handed out stay where they
    // are within it); only the records used are made.
    if (index >= pSiki.capacity()) pSiki.reserve((index / 256 + 1) * 256);
    pSiki.resize(index + 1);
  }
  return &pSiki[index];
}

// --- scanner ---------------------------------------------------------------

bool TSikiCnv::CheckData(Lexeme& lx) {
  const std::string_view s = text_;
  while (pos_ < s.size() && s[pos_] == ' ') ++pos_;
  lx = Lexeme{};
  if (pos_ >= s.size()) return true;
  const char c = s[pos_];
  // Appends the character at pos_ (both bytes of a double-byte one).
  auto take = [&](std::string& out) {
    const bool dbcs = platform::IsLeadByte(static_cast<std::uint8_t>(s[pos_])) && pos_ + 1 < s.size() &&
                      platform::IsTrailByte(static_cast<std::uint8_t>(s[pos_ + 1]));
    out.append(s.substr(pos_, dbcs ? 2 : 1));
    pos_ += dbcs ? 2 : 1;
  };
  auto nextNonSpace = [&]() {
    std::size_t p = pos_;
    while (p < s.size() && s[p] == ' ') ++p;
    return p;
  };
  auto op = [&](Lexeme::Kind kind, std::uint8_t ptg = 0) {
    lx.kind = kind;
    lx.ptg = ptg;
    ++pos_;
    return true;
  };
  switch (c) {
    case '"': {
      lx.kind = Lexeme::String;
      ++pos_;
      while (pos_ < s.size()) {
        if (s[pos_] == '"') {
          if (pos_ + 1 < s.size() && s[pos_ + 1] == '"') {
            lx.text.push_back('"');
            pos_ += 2;
            continue;
          }
          ++pos_;
          break;
        }
        take(lx.text);
      }
      if (lx.text.size() > kMaxStringLiteral) return Fail(kStString);
      return true;
    }
    case '#':
      lx.kind = Lexeme::Error;
      take(lx.text);
      while (pos_ < s.size() &&
             (s[pos_] == '#' || s[pos_] == '!' || s[pos_] == '/' || !IsSpecialByte(s[pos_])))
        take(lx.text);
      return true;
    case '!': return op(Lexeme::Bang);
    case '%': return op(Lexeme::Percent, kPtgPercent);
    case '&': return op(Lexeme::Op, kPtgConcat);
    case '(': return op(Lexeme::Open);
    case ')': return op(Lexeme::Close);
    case '*': return op(Lexeme::Op, kPtgMul);
    case '+': return op(Lexeme::Op, kPtgAdd);
    case ',': return op(Lexeme::Comma);
    case '-': return op(Lexeme::Op, kPtgSub);
    case '/': return op(Lexeme::Op, kPtgDiv);
    case ':': return op(Lexeme::Colon);
    case ';': return op(Lexeme::Semi);
    case '^': return op(Lexeme::Op, kPtgPower);
    case '{': return op(Lexeme::ArrOpen);
    case '}': return op(Lexeme::ArrClose);
    case '<':
    case '>':
    case '=': {
      ++pos_;
      const std::size_t p = nextNonSpace();
      const char n = p < s.size() ? s[p] : '\0';
      lx.kind = Lexeme::Op;
      if (c == '=') {
        if (n == '>') return Fail(kStSyntax);
        lx.ptg = kPtgEQ;
      } else if (c == '<' && (n == '=' || n == '>')) {
        lx.ptg = n == '=' ? kPtgLE : kPtgNE;
        pos_ = p + 1;
      } else if (c == '>' && n == '=') {
        lx.ptg = kPtgGE;
        pos_ = p + 1;
      } else {
        lx.ptg = c == '<' ? kPtgLT : kPtgGT;
      }
      return true;
    }
    default:
      break;
  }
  // Text, with quoted stretches.
  lx.kind = Lexeme::Text;
  bool quoted = false;
  while (pos_ < s.size()) {
    const char b = s[pos_];
    if (b == '\'') {
      if (quoted && pos_ + 1 < s.size() && s[pos_ + 1] == '\'') {
        lx.text.push_back('\'');
        pos_ += 2;
      } else {
        quoted = !quoted;
        ++pos_;
      }
      continue;
    }
    if (!quoted && IsSpecialByte(b)) {
      if (!((b == '+' || b == '-') && IsMantissaWithE(lx.text) && pos_ + 1 < s.size() &&
            IsDigit(s[pos_ + 1])))
        break;
      lx.text.push_back(b);
      ++pos_;
      continue;
    }
    take(lx.text);
  }
  return true;
}

bool TSikiCnv::Scan() {
  for (;;) {
    Lexeme lx;
    if (!CheckData(lx)) return false;
    const bool end = lx.kind == Lexeme::End;
    lex_->push_back(std::move(lx));
    if (end) return true;
  }
}

// --- parser ----------------------------------------------------------------

bool TSikiCnv::PushStack(std::size_t entries) {
  if (nOpCnt + entries > kMaxOpStack) return Fail(kStNoMemory);
  nOpCnt += entries;
  return true;
}

tagSIKIDAT* TSikiCnv::AddRecord(std::uint32_t type) {
  tagSIKIDAT* rec = GetSikidat(static_cast<std::size_t>(nSiki));
  if (!rec) {
    Fail(kStNoMemory);
    return nullptr;
  }
  ++nSiki;
  *rec = tagSIKIDAT{};
  rec->dwType = type;
  return rec;
}

// Signs apply from the innermost (last written) outwards; the innermost skip
// of them are already part of the operand.
bool TSikiCnv::AddSigns(const Signs& signs, std::size_t skip) {
  for (std::size_t i = signs.ops.size(); i > skip; --i)
    if (!AddRecord(signs.ops[i - 1 - skip])) return false;
  return true;
}

bool TSikiCnv::AddElement(std::uint8_t kind, std::string data) {
  if (pElemTbl.size() >= kMaxElements) return Fail(kStNoMemory);
  pElemTbl.push_back(tagTABLEDAT{kind, std::move(data)});
  ++nTblCnt;
  return true;
}

// A reference text: [$]letters[$]digits, or only one of the two parts, each
// within the sheet. False for any other text.
bool TSikiCnv::ReadCellPart(std::string_view t, CellPart& part) const {
  std::size_t i = 0;
  if (i < t.size() && t[i] == '$') ++i;
  const std::size_t letters0 = i;
  while (i < t.size() && IsAlpha(t[i])) ++i;
  const bool letters = i > letters0;
  bool rowDollar = false;
  if (letters && i < t.size() && t[i] == '$') ++i, rowDollar = true;
  const std::size_t digits0 = i;
  while (i < t.size() && IsDigit(t[i])) ++i;
  const bool digits = i > digits0;
  if (i != t.size() || (!letters && !digits) || (rowDollar && !digits)) return false;
  part.col = letters ? GetAreaX(t) : kSikiNoCol;
  part.row = digits ? GetAreaY(t) : kSikiNoRow;
  return (!letters || part.HasCol()) && (!digits || part.HasRow());
}

std::int32_t TSikiCnv::GetAreaX(std::string_view t) const noexcept {
  std::size_t i = 0;
  std::int32_t flags = 0;
  if (!t.empty() && t[0] == '$') {
    flags = kSikiColAbs;
    i = 1;
  }
  std::int32_t v = 0;
  const std::size_t first = i;
  for (; i < t.size() && IsAlpha(t[i]); ++i)
    if (v <= 256) v = v * 26 + ((t[i] & ~0x20) - 'A' + 1);  // stays above 255 once there
  if (i == first || v - 1 > 255) return kSikiNoCol;
  return (v - 1) | flags;
}

std::int32_t TSikiCnv::GetAreaY(std::string_view t) const noexcept {
  std::size_t i = 0;
  while (i < t.size() && !IsDigit(t[i])) ++i;
  if (i == t.size()) return kSikiNoRow;
  const std::int32_t flags = (i > 0 && t[i - 1] == '$') ? kSikiRowAbs : 0;
  const std::int32_t max = IsExcel97 ? 65536 : 16384;
  std::int32_t v = 0;
  for (; i < t.size() && IsDigit(t[i]); ++i)
    if (v <= max) v = v * 10 + (t[i] - '0');  // stays above max once there
  if (v == 0 || v > max) return kSikiNoRow;
  return (v - 1) | flags;
}

int TSikiCnv::GetSheetNo(std::string_view name) const {
  for (std::size_t i = 0; i < lpSheetName.size(); ++i)
    if (AnsiEqualNoCase(lpSheetName[i], name)) return static_cast<int>(i + 1);
  return 0;
}

int TSikiCnv::GetRefSheets(std::string_view name) {
  if (lpRefSheets.empty()) return 0;
  const std::u16string wide = platform::AnsiToUtf16(name);
  // Entries after the book's number of sheets have no EXTERNSHEET record.
  const std::size_t maxEntries = lpSheetName.empty() ? lpRefSheets.size() + 1 : lpSheetName.size();
  std::size_t start = 0;
  for (std::size_t n = 1; n <= maxEntries; ++n) {
    const std::size_t slash = lpRefSheets.find(u'/', start);
    const std::u16string_view entry = lpRefSheets.substr(
        start, slash == std::u16string_view::npos ? std::u16string_view::npos : slash - start);
    if (entry.empty() || entry.size() > kRefSheetNameMax) return 0;
    if (Utf16EqualNoCase(entry, wide)) {
      if (!pRefSheetTbl) return static_cast<int>(n);
      if (const int at = RefSheetFind(*pRefSheetTbl, name)) return at;
      pRefSheetTbl->push_back(platform::Utf16ToAnsi(entry));
      return static_cast<int>(pRefSheetTbl->size());
    }
    if (slash == std::u16string_view::npos) break;
    start = slash + 1;
  }
  return 0;
}

bool TSikiCnv::SheetOf(std::string_view name, int& sheet, int& refSheet) {
  const int no = GetSheetNo(Upper(name));
  if (no == 0) return false;
  refSheet = GetRefSheets(name);
  sheet = no - 1;
  return refSheet != 0;
}

bool TSikiCnv::ParseExpr(int minPri) {
  if (!ParseOperand()) return false;
  for (;;) {
    const Lexeme& lx = (*lex_)[at_];
    if (lx.kind == Lexeme::Percent) {
      ++at_;
      if (!AddRecord(kPtgPercent)) return false;
      continue;
    }
    if (lx.kind != Lexeme::Op) return true;
    const std::uint8_t ptg = lx.ptg;
    const int pri = Priority(ptg);
    if (pri < minPri) return true;
    ++at_;
    if (!PushStack(1) || !ParseExpr(pri + 1)) return false;
    nOpCnt -= 1;
    if (!AddRecord(ptg)) return false;
  }
}

bool TSikiCnv::ParseOperand() {
  Signs signs;
  while ((*lex_)[at_].kind == Lexeme::Op &&
         ((*lex_)[at_].ptg == kPtgAdd || (*lex_)[at_].ptg == kPtgSub)) {
    signs.ops.push_back((*lex_)[at_].ptg == kPtgAdd ? kPtgUplus : kPtgUminus);
    ++at_;
  }
  const Lexeme& lx = (*lex_)[at_];
  switch (lx.kind) {
    case Lexeme::Text:
      return ParseText(signs);
    case Lexeme::String: {
      ++at_;
      tagSIKIDAT* rec = AddRecord(kPtgStr);
      if (!rec) return false;
      rec->pText = lx.text;
      return AddSigns(signs, 0);
    }
    case Lexeme::Error: {
      ++at_;
      const tagERRLIST* e = FindErr(Upper(lx.text));
      if (!e) return Fail(kStSyntax);
      tagSIKIDAT* rec = AddRecord(e->code == 0x4A ? kPtgRefErr : kPtgErr);
      if (!rec) return false;
      rec->pText.assign(1, static_cast<char>(e->code));
      return AddSigns(signs, 0);
    }
    case Lexeme::Open:
      return ParseParen(signs);
    case Lexeme::ArrOpen:
      return ParseArray(signs);
    case Lexeme::End:
    case Lexeme::Close:
      // An operand is missing: at the end of an open group, or after a
      // closing parenthesis with no opening one, the parentheses do not
      // balance.
      if (lx.kind == Lexeme::End ? nDepth > 0 : nDepth == 0) return Fail(kStParen);
      return Fail(kStSyntax);
    case Lexeme::Comma:
      return Fail(funcs_.empty() ? kStComma : kStSyntax);
    default:
      return Fail(kStSyntax);
  }
}

bool TSikiCnv::ParseText(const Signs& signs) {
  const std::vector<Lexeme>& v = *lex_;
  const Lexeme& t = v[at_];
  const Lexeme::Kind k1 = v[at_ + 1].kind;
  if (k1 == Lexeme::Open) return ParseFunction(t.text, signs);
  if (k1 == Lexeme::Bang) {
    // A quoted name may hold the whole sheet range ('Sheet 1:Sheet 3').
    const std::string_view name = t.text;
    const std::size_t colon = name.find(':');
    at_ += 2;
    if (colon == std::string_view::npos) return Parse3D(name, false, name, signs);
    return Parse3D(name.substr(0, colon), true, name.substr(colon + 1), signs);
  }
  if (k1 == Lexeme::Colon && v[at_ + 2].kind == Lexeme::Text && v[at_ + 3].kind == Lexeme::Bang) {
    const std::string_view first = t.text, last = v[at_ + 2].text;
    at_ += 4;
    return Parse3D(first, true, last, signs);
  }
  const bool inFunc = !funcs_.empty();
  CellPart c1;
  if (k1 == Lexeme::Colon) {
    CellPart c2;
    if (!ReadCellPart(t.text, c1) || v[at_ + 2].kind != Lexeme::Text ||
        !ReadCellPart(v[at_ + 2].text, c2))
      return Fail(kStSyntax);
    at_ += 3;
    if (v[at_].kind == Lexeme::Colon || v[at_].kind == Lexeme::Bang) return Fail(kStSyntax);
    if (c1.HasCol() != c2.HasCol() || c1.HasRow() != c2.HasRow()) return Fail(kStSyntax);
    tagSIKIDAT* rec = AddRecord(inFunc ? kPtgArea + funcs_.back()->areaClass : kPtgArea);
    if (!rec) return false;
    rec->nCol1 = c1.col, rec->nRow1 = c1.row, rec->nCol2 = c2.col, rec->nRow2 = c2.row;
    return AddSigns(signs, 0);
  }
  ++at_;
  if (ReadCellPart(t.text, c1) && c1.Full()) {
    std::uint32_t id = kPtgRefV;
    if (inFunc && signs.ops.empty()) {
      const std::uint8_t cls = funcs_.back()->refClass;
      id = kPtgRef + (cls ? cls : kFuncClassValue);
    }
    tagSIKIDAT* rec = AddRecord(id);
    if (!rec) return false;
    rec->nCol1 = c1.col, rec->nRow1 = c1.row;
    return AddSigns(signs, 0);
  }
  // A number takes its innermost sign into its value: -5 is the number -5.0,
  // +5 the integer 5.
  std::string num;
  if (!signs.ops.empty()) num.push_back(signs.ops.back() == kPtgUplus ? '+' : '-');
  num += t.text;
  bool isInt = false;
  std::uint16_t iv = 0;
  double dv = 0;
  if (ReadNumber(num, isInt, iv, dv)) {
    tagSIKIDAT* rec = AddRecord(isInt ? kPtgInt : kPtgNum);
    if (!rec) return false;
    if (isInt) {
      rec->pText = {static_cast<char>(iv & 0xFF), static_cast<char>(iv >> 8)};
    } else {
      rec->pText = NumberBytes(dv);
    }
    return AddSigns(signs, signs.ops.empty() ? 0 : 1);
  }
  const std::string up = Upper(t.text);
  if (up == "TRUE" || up == "FALSE") {
    tagSIKIDAT* rec = AddRecord(kPtgBool);
    if (!rec) return false;
    rec->pText.assign(1, up == "TRUE" ? '\1' : '\0');
    return AddSigns(signs, 0);
  }
  return Fail(kStSyntax);  // defined names and anything else
}

bool TSikiCnv::Parse3D(std::string_view first, bool range, std::string_view last,
                       const Signs& signs) {
  int s1 = 0, s2 = 0, r1 = 0, r2 = 0;
  if (!SheetOf(first, s1, r1)) return Fail(kStSyntax);
  if (range) {
    if (!SheetOf(last, s2, r2)) return Fail(kStSyntax);
  } else {
    s2 = s1, r2 = r1;
  }
  if (s1 > s2) std::swap(s1, s2);
  const std::vector<Lexeme>& v = *lex_;
  CellPart c1, c2;
  if (v[at_].kind != Lexeme::Text || !ReadCellPart(v[at_].text, c1)) return Fail(kStSyntax);
  ++at_;
  std::uint32_t id = range ? kPtgRef3d : kPtgRef3dV;
  if (v[at_].kind == Lexeme::Colon) {
    if (v[at_ + 1].kind != Lexeme::Text || !ReadCellPart(v[at_ + 1].text, c2))
      return Fail(kStSyntax);
    at_ += 2;
    if (v[at_].kind == Lexeme::Colon || v[at_].kind == Lexeme::Bang) return Fail(kStSyntax);
    if (c1.HasCol() != c2.HasCol() || c1.HasRow() != c2.HasRow()) return Fail(kStSyntax);
    id = kPtgArea3d;
  } else if (!c1.Full()) {
    return Fail(kStSyntax);
  }
  tagSIKIDAT* rec = AddRecord(id);
  if (!rec) return false;
  rec->nCol1 = c1.col, rec->nRow1 = c1.row, rec->nCol2 = c2.col, rec->nRow2 = c2.row;
  rec->nSheet1 = s1, rec->nSheet2 = s2, rec->nRefSheet = r2;
  return AddSigns(signs, 0);
}

bool TSikiCnv::ParseFunction(const std::string& name, const Signs& signs) {
  std::string up = Upper(name);
  if (!up.empty() && up[0] == '@') up.erase(0, 1);
  const tagFUNCLIST* f = FindFunc(up);
  if (!f) return Fail(kStSyntax);
  at_ += 2;
  if (!PushStack(2)) return false;
  funcs_.push_back(f);
  ++nDepth;
  std::int32_t argc = 0;
  if ((*lex_)[at_].kind == Lexeme::Close) {
    ++at_;
  } else {
    for (;;) {
      const Lexeme::Kind k = (*lex_)[at_].kind;
      if (k == Lexeme::Comma || k == Lexeme::Close) {
        if (!AddRecord(kPtgMissArg)) return false;
      } else if (!ParseExpr(0)) {
        return false;
      }
      ++argc;
      const Lexeme::Kind next = (*lex_)[at_].kind;
      ++at_;
      if (next == Lexeme::Comma) continue;
      if (next == Lexeme::Close) break;
      return Fail(next == Lexeme::End ? kStParen : kStSyntax);
    }
  }
  --nDepth;
  funcs_.pop_back();
  nOpCnt -= 2;
  tagSIKIDAT* rec = AddRecord(kSikiFunc | f->number);
  if (!rec) return false;
  rec->nLen = argc;
  return AddSigns(signs, 0);
}

bool TSikiCnv::ParseParen(const Signs& signs) {
  ++at_;
  if ((*lex_)[at_].kind == Lexeme::Close) return Fail(kStSyntax);  // "()" without a function
  if (!PushStack(1)) return false;
  ++nDepth;
  if (!ParseExpr(0)) return false;
  const Lexeme::Kind k = (*lex_)[at_].kind;
  if (k != Lexeme::Close) {
    return Fail(k == Lexeme::Comma ? kStComma : k == Lexeme::End ? kStParen : kStSyntax);
  }
  ++at_;
  --nDepth;
  nOpCnt -= 1;
  return AddRecord(kPtgParen) && AddSigns(signs, 0);
}

bool TSikiCnv::ParseArrayElement() {
  const std::vector<Lexeme>& v = *lex_;
  char sign = 0;
  if (v[at_].kind == Lexeme::Op && (v[at_].ptg == kPtgAdd || v[at_].ptg == kPtgSub)) {
    sign = v[at_].ptg == kPtgAdd ? '+' : '-';
    ++at_;
  }
  const Lexeme& lx = v[at_];
  if (lx.kind == Lexeme::End) return Fail(kStParen);
  if (lx.kind == Lexeme::String && !sign) {
    ++at_;
    return AddElement(2, lx.text);
  }
  if (lx.kind != Lexeme::Text) return Fail(kStSyntax);
  ++at_;
  std::string num;
  if (sign) num.push_back(sign);
  num += lx.text;
  bool isInt = false;
  std::uint16_t iv = 0;
  double dv = 0;
  if (ReadNumber(num, isInt, iv, dv)) return AddElement(1, NumberBytes(isInt ? iv : dv));
  const std::string up = Upper(lx.text);
  if (!sign && (up == "TRUE" || up == "FALSE")) return AddElement(4, std::string(1, up == "TRUE"));
  return Fail(kStSyntax);
}

bool TSikiCnv::ParseArray(const Signs& signs) {
  ++at_;
  std::int32_t cols = 0, rows = 0, inRow = 0;
  for (;;) {
    if (!ParseArrayElement()) return false;
    ++inRow;
    const Lexeme::Kind k = (*lex_)[at_].kind;
    ++at_;
    if (k == Lexeme::Comma) continue;
    if (k == Lexeme::End) return Fail(kStParen);
    if (k != Lexeme::Semi && k != Lexeme::ArrClose) return Fail(kStSyntax);
    if (rows == 0) cols = inRow;
    if (inRow > cols) return Fail(kStSyntax);  // a row longer than the first
    for (; inRow < cols; ++inRow)
      if (!AddElement(0, std::string(8, '\0'))) return false;
    ++rows;
    inRow = 0;
    if (k == Lexeme::ArrClose) break;
  }
  tagSIKIDAT* rec = AddRecord(kPtgArray);
  if (!rec) return false;
  rec->nCol1 = cols, rec->nRow1 = rows;
  return AddSigns(signs, 0);
}

// --- conversion ------------------------------------------------------------

int TSikiCnv::STRtoSIKI(std::string_view str, std::span<std::uint8_t> dat,
                        std::u16string_view refSheets, std::span<const std::string> sheetNames,
                        bool excel97, XtiTable& xti, CRefSheet* refSheetTbl) {
  nStatus = 0;
  nOutLen = nTokenLen = nSiki = nTblCnt = 0;
  pSiki.clear();
  pElemTbl.clear();
  funcs_.clear();
  nOpCnt = 0;
  nDepth = 0;
  at_ = 0;
  pos_ = 0;
  IsExcel97 = excel97 ? 1 : 0;
  lpRefSheets = refSheets;
  lpSheetName = sheetNames;
  pRefSheetTbl = refSheetTbl;
  xti.added.clear();

  if (str.size() > kMaxText) {
    nStatus = kStTextLong;
    return -1;
  }
  std::size_t skip = 0;
  while (skip < str.size() && str[skip] == ' ') ++skip;
  if (skip < str.size() && str[skip] == '=') ++skip;
  text_ = str.substr(skip);

  const CRefSheet savedTbl = refSheetTbl ? *refSheetTbl : CRefSheet{};
  bool ok = false;
  std::vector<std::uint8_t> out;
  try {
    std::vector<Lexeme> lexemes;
    lexemes.reserve(text_.size() + 1);  // at most a lexeme a character, and the end
    out.reserve(std::min(kMaxStream, dat.size()));
    lex_ = &lexemes;
    ok = Scan();
    if (ok && lexemes.front().kind == Lexeme::End) ok = Fail(kStSyntax);  // no expression
    if (ok) ok = ParseExpr(0);
    if (ok) {
      const Lexeme::Kind k = lexemes[at_].kind;
      if (k == Lexeme::Close) ok = Fail(kStParen);
      else if (k == Lexeme::Comma) ok = Fail(kStComma);
      else if (k != Lexeme::End) ok = Fail(kStSyntax);
    }
    lex_ = nullptr;
    if (ok) ok = Emit(out, xti, std::min(kMaxStream, dat.size()));
  } catch (const std::bad_alloc&) {
    lex_ = nullptr;
    ok = Fail(kStNoMemory);
  }
  if (!ok) {
    if (nStatus == 0) nStatus = kStSyntax;
    xti.added.clear();
    if (refSheetTbl) *refSheetTbl = savedTbl;
    return -1;
  }
  std::copy(out.begin(), out.end(), dat.begin());
  nOutLen = static_cast<std::int32_t>(out.size());
  return nOutLen;
}

}  // namespace QorvexR
