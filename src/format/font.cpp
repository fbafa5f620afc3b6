// Fonts of a book (record layout in font.h).
#include "format/font.h"

#include <cmath>
#include <cstring>
#include <new>

#include "biff/record_ids.h"
#include "engine/fcb.h"
#include "model/cell_records.h"
#include "model/list.h"
#include "platform/codepage.h"

namespace QorvexR {
namespace {

// Turns font requests into FONT record bodies, keeps those bodies unique in the book's FontList,
// and decodes them back into name, size, colour and style. A request goes through the book's memo
// first, then through building a body, searching the list for it and appending it if absent. The
// memo is trusted only while the list's count and tail are as recorded, so code that rewrites a
// font in place must drop the memo first, as the default-font change does. A second fingerprint,
// over the XF list, guards the remembered steps.
constexpr std::uint16_t kWeightNormal = 400;
constexpr std::uint16_t kWeightBold = 700;
constexpr std::uint16_t kColorAuto = 0x7FFF;
constexpr std::uint8_t kCharSetShiftJis = 128;
constexpr std::uint8_t kReservedByte = 0xA2;
constexpr std::size_t kDefNameStore = 64;  // default-name store, terminator included

// Name fields of a FONT body from byte 14 on.
struct FontName {
  // Counts bytes of the code-page name in BIFF5 but characters in BIFF8, so it equals bytes.size()
  // except for a wide name.
  std::uint8_t cch = 0;
  std::uint8_t option = 0;  // BIFF8 only
  std::vector<std::uint8_t> bytes;
};

// BIFF5 stores the code-page bytes as they are. BIFF8 keeps a pure ASCII name at one byte per
// character and turns any other into UTF-16, low byte first, with option 1. So 明朝 gives cch 4 with
// four bytes in BIFF5, and cch 2 with four bytes in BIFF8. The length is narrowed to one byte, so
// callers must bound the name beforehand.
FontName EncodeName(std::string_view name, bool biff8) {
  FontName n;
  if (!biff8) {
    n.cch = static_cast<std::uint8_t>(name.size());
    n.bytes.assign(name.begin(), name.end());
    return n;
  }
  bool ascii = true;
  for (char c : name) ascii = ascii && static_cast<std::uint8_t>(c) < 0x80;
  if (ascii) {
    n.cch = static_cast<std::uint8_t>(name.size());
    n.bytes.assign(name.begin(), name.end());
    return n;
  }
  const std::u16string w = platform::AnsiToUtf16(name);
  n.cch = static_cast<std::uint8_t>(w.size() < 255 ? w.size() : 255);
  n.option = 1;
  for (std::size_t i = 0; i < n.cch; ++i) {
    n.bytes.push_back(static_cast<std::uint8_t>(w[i]));
    n.bytes.push_back(static_cast<std::uint8_t>(w[i] >> 8));
  }
  return n;
}

// Bytes 0-13 followed by the name fields.
std::vector<std::uint8_t> Assemble(const std::uint8_t* head14, const FontName& n, bool biff8) {
  // The BIFF8 option byte at offset 15 pushes the name to offset 16.
  const std::size_t head = biff8 ? 16 : 15;
  std::vector<std::uint8_t> b(head + n.bytes.size(), 0);
  std::memcpy(b.data(), head14, 14);
  b[14] = n.cch;
  if (biff8) b[15] = n.option;
  if (!n.bytes.empty()) std::memcpy(b.data() + head, n.bytes.data(), n.bytes.size());
  return b;
}

// Zero, negative and NaN sizes become 11; the rest is clamped to 1..409, so 0.5 gives 1 and 500
// gives 409. A caller that reads -1 as the book's default must replace it before this call.
double LimitPoint(double point) {
  if (!(point > 0.0)) point = 11.0;  // also NaN
  if (point < 1.0) point = 1.0;
  if (point > 409.0) point = 409.0;
  return point;
}

// Truncates to twentieths of a point: 10.5 gives 210. The largest size LimitPoint lets through,
// 409, gives 8180 and fits the field.
std::uint16_t Twips(double point) { return static_cast<std::uint16_t>(static_cast<int>(point * 20.0) & 0xFFFF); }

std::vector<std::uint8_t> SetFontRec(std::string_view name, double point, int color, int style, int uline,
                                     bool biff8) {
  // An empty vector means the name was refused; FontNoUncached turns it into -31.
  if (name.size() > kMaxFontName) return {};
  // Owns the bytes that name points to after the next line, so it has to live until the body is
  // assembled.
  const std::string mincho = name.empty() ? platform::Utf8ToAnsi("明朝") : std::string();
  if (name.empty()) name = mincho;
  point = LimitPoint(point);
  // Zero and negative colours are stored as the automatic colour, which GetCellFont reports as 0
  // again.
  if (color <= 0) color = kColorAuto;
  if (style < 0) style = 0;
  if (uline < 0) uline = 0;
  std::uint8_t head[14] = {};
  Wr16(head + 0, Twips(point));
  Wr16(head + 2, ((style & kFontItalic) ? 0x0002u : 0u) | ((style & kFontStrike) ? 0x0008u : 0u));
  Wr16(head + 4, static_cast<std::uint32_t>(color) & 0xFFFF);
  Wr16(head + 6, (style & kFontBold) ? kWeightBold : kWeightNormal);
  // Subscript wins when a style asks for both.
  Wr16(head + 8, (style & kFontSub) ? 2u : (style & kFontSuper) ? 1u : 0u);
  head[10] = static_cast<std::uint8_t>(uline);
  head[11] = 0;
  head[12] = kCharSetShiftJis;
  head[13] = kReservedByte;
  return Assemble(head, EncodeName(name, biff8), biff8);
}

// Bytes of a body that take part in matching: the fixed fields, the name
// length (and BIFF8 option byte) and the stored name. 0 when the body is too
// short for what its length byte announces.
std::size_t MatchedLength(const std::uint8_t* body, std::size_t len, bool biff8) {
  if (len < (biff8 ? 16u : 15u)) return 0;
  const std::size_t cch = body[14];
  // A wide BIFF8 name of 2 characters needs 16 + 2 x 2 = 20 bytes, a narrow one 18. Bytes beyond
  // that are ignored in matching.
  const std::size_t need = biff8 ? 16 + cch * ((body[15] & 1) ? 2 : 1) : 15 + cch;
  return need <= len ? need : 0;
}

ListNode* NodeAt(const List& list, int pos) {
  if (pos < 0) return nullptr;
  ListNode* n = list.headp();
  for (int i = 0; n != nullptr && i < pos; ++i) n = n->nextp;
  return n;
}

// Outputs are written only after the last check, so a failure with -1 leaves the caller's
// variables as they were.
int GetCellFont(const List& fontList, int fontNo, std::string& name, int NameLen, double& point, int& color,
                int& style, int& uline, bool biff8) {
  const ListNode* n = NodeAt(fontList, FontPositionOf(fontNo));
  if (n == nullptr) return -1;
  const std::uint8_t* b = n->body();
  const std::size_t len = n->len() <= n->dlen ? n->len() : n->dlen;
  if (MatchedLength(b, len, biff8) == 0) return -1;
  const std::size_t cch = b[14];
  std::string text;
  if (!biff8) {
    text.assign(reinterpret_cast<const char*>(b + 15), cch);
  } else {
    std::u16string w;
    const bool wide = (b[15] & 1) != 0;
    for (std::size_t i = 0; i < cch; ++i)
      w.push_back(wide ? static_cast<char16_t>(Rd16(b + 16 + 2 * i)) : static_cast<char16_t>(b[16 + i]));
    text = platform::Utf16ToAnsi(w);
  }
  // NameLen includes room for a terminator: a name of 4 code-page bytes needs at least 5.
  if (NameLen < 0 || text.size() + 1 > static_cast<std::size_t>(NameLen)) return -1;
  const std::uint16_t icv = Rd16(b + 4);
  const std::uint16_t grbit = Rd16(b + 2);
  const std::uint16_t sss = Rd16(b + 8);
  // Every weight other than 400 reads as bold, so a record with weight 600 comes back as bold and
  // would be written anew with 700.
  int s = Rd16(b + 6) == kWeightNormal ? 0 : kFontBold;
  if (sss & 1) s += kFontSuper;
  if (sss & 2) s += kFontSub;
  if (grbit & 0x0002) s += kFontItalic;
  if (grbit & 0x0008) s += kFontStrike;
  name = std::move(text);
  point = Rd16(b) / 20.0;
  color = icv == kColorAuto ? 0 : icv;
  style = s;
  uline = b[10];
  return 0;
}

}  // namespace

std::vector<std::uint8_t> SetFontRec95(std::string_view name, double point, int color, int style, int uline) {
  return SetFontRec(name, point, color, style, uline, false);
}

std::vector<std::uint8_t> SetFontRec97(std::string_view name, double point, int color, int style, int uline) {
  return SetFontRec(name, point, color, style, uline, true);
}

// Returns the first match. pos advances over every node, whatever its record id, so that it agrees
// with the positions NodeAt walks to.
int FindFontRec(const List& fontList, const std::vector<std::uint8_t>& body, bool biff8) {
  const std::size_t want = MatchedLength(body.data(), body.size(), biff8);
  if (want == 0) return -1;
  int pos = 0;
  for (const ListNode* n = fontList.headp(); n != nullptr; n = n->nextp, ++pos) {
    const std::size_t len = n->len() <= n->dlen ? n->len() : n->dlen;
    // Equal matched lengths are required first, which keeps the memcmp inside both bodies.
    if (n->id() == kRecFont && MatchedLength(n->body(), len, biff8) == want &&
        std::memcmp(n->body(), body.data(), want) == 0)
      return FontNumberOf(pos);
  }
  return -1;
}

namespace {

// The book's memo, emptied when the font list changed behind it.
[[gnu::noinline]] void Forget(const CFCB& fcb, FontMemo& m) {
  m.numbers.clear();
  m.items.clear();
  m.steps.Clear();
  // These two values are what MemoOf compares to notice a changed list.
  m.count = fcb.FontList.count();
  m.tail = fcb.FontList.tailp();
}

// Creates the memo on first use. An append shows up as a new count, but a record rewritten in
// place can leave both count and tail as they were and go unnoticed.
FontMemo& MemoOf(CFCB& fcb) {
  if (!fcb.fontMemo) fcb.fontMemo = std::make_unique<FontMemo>();
  FontMemo& m = *fcb.fontMemo;
  if (m.count != fcb.FontList.count() || m.tail != fcb.FontList.tailp()) Forget(fcb, m);
  return m;
}

// The key holds the request before any limiting, so sizes 0 and 11 get separate entries even
// though both lead to the same font number.
FontMemo::Request RequestKey(std::string_view name, double point, int color, int style, int uline) {
  FontMemo::Request r;
  r.nameLen = static_cast<std::uint8_t>(std::min(name.size(), r.name.size()));
  std::memcpy(r.name.data(), name.data(), r.nameLen);
  r.point = point;
  r.color = color;
  r.style = style;
  r.uline = uline;
  return r;
}

int FontNoUncached(CFCB* fcb, std::string_view fontName, double point, int color, int style, int uline) {
  const bool biff8 = fcb->IsBiff8();
  const std::vector<std::uint8_t> body = biff8 ? SetFontRec97(fontName, point, color, style, uline)
                                               : SetFontRec95(fontName, point, color, style, uline);
  if (body.empty()) return -31;
  const int found = FindFontRec(fcb->FontList, body, biff8);
  if (found >= 0) return found;
  // Taken before the append: with 6 records in the list, the new one lands at position 6.
  const int pos = fcb->FontList.count();
  if (fcb->FontList.apd(kRecFont, static_cast<int>(body.size()), body.data()) != 0) return -40;
  return FontNumberOf(pos);
}

}  // namespace

int XP_FontNo(std::uint32_t dwID, std::string_view fontName, double point, int color, int style, int uline) {
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr) return -3;
  // Defaults are filled in before the key is built, so an empty name and the default name spelled
  // out share one memo entry.
  if (fontName.empty()) fontName = fcb->pszDefFont;
  if (point == -1.0) point = fcb->dDefPoint;
  if (fontName.size() > kMaxFontName) return -31;
  const FontMemo::Request key = RequestKey(fontName, point, color, style, uline);
  if (auto it = MemoOf(*fcb).numbers.find(key); it != MemoOf(*fcb).numbers.end()) return it->second;
  const int no = FontNoUncached(fcb, fontName, point, color, style, uline);
  if (no >= 0) {
    // After an append this call empties the memo, so the new number must be stored afterwards.
    // Earlier requests are then found again by searching the list.
    FontMemo& m = MemoOf(*fcb);  // an appended font renews the memo's bounds
    try {
      m.numbers.emplace(key, no);
    } catch (const std::bad_alloc&) {
      // a shortcut only
    }
  }
  return no;
}

namespace {

[[gnu::noinline]] void ForgetSteps(const CFCB& fcb, FontMemo& m) {
  m.steps.Clear();
  m.xfCount = fcb.UserXfList.count();
  m.xfTail = fcb.UserXfList.tailp();
}

// The memo with its steps emptied when the XF list changed since.
FontMemo& StepsOf(CFCB& fcb) {
  // Going through MemoOf first means a changed font list also empties the steps, while a changed
  // XF list leaves the font numbers and items alone.
  FontMemo& m = MemoOf(fcb);
  if (m.xfCount != fcb.UserXfList.count() || m.xfTail != fcb.UserXfList.tailp()) ForgetSteps(fcb, m);
  return m;
}

}  // namespace

int FontStepResult(CFCB& fcb, const FontMemo::Step& step) {
  const int* xf = StepsOf(fcb).steps.Find(step);
  return xf ? *xf : -1;
}

// Running out of memory is swallowed here; the step is then simply unknown and FontStepResult
// answers -1.
void RememberFontStep(CFCB& fcb, const FontMemo::Step& step, int xf) {
  try {
    StepsOf(fcb).steps.Add(step, xf);
  } catch (const std::bad_alloc&) {
    // a shortcut only
  }
}

int GetCellFontItems(CFCB& fcb, int fontNo, std::string& name, int NameLen, double& point, int& color, int& style,
                     int& uline) {
  FontMemo& m = MemoOf(fcb);
  if (auto it = m.items.find(fontNo); it != m.items.end()) {
    const FontMemo::Item& i = it->second;
    // The same size check as in GetCellFont, so a remembered font fails for a short buffer just as
    // a decoded one does.
    if (NameLen < 0 || i.name.size() + 1 > static_cast<std::size_t>(NameLen)) return -1;
    name = i.name;
    point = i.point;
    color = i.color;
    style = i.style;
    uline = i.uline;
    return 0;
  }
  const int rc = GetCellFont(fcb.FontList, fontNo, name, NameLen, point, color, style, uline, fcb.IsBiff8());
  // Failures are not remembered, since a larger NameLen may succeed for the same font.
  if (rc == 0) {
    try {
      m.items.emplace(fontNo, FontMemo::Item{name, point, color, style, uline});
    } catch (const std::bad_alloc&) {
    }
  }
  return rc;
}

// Works in three stages: plan the new bodies, check that all of them fit, then rewrite. A refusal
// with -31 therefore leaves the records and the stored defaults unchanged.
int XP_SetDefFont(std::uint32_t dwID, std::string_view fontName, double point) {
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr) return -3;
  fcb->fontMemo.reset();  // fonts 0 and 5 may be rewritten in place
  const std::string name = fontName.empty() ? fcb->pszDefFont : std::string(fontName);
  point = LimitPoint(point == -1.0 ? fcb->dDefPoint : point);
  if (name.size() + 1 > kDefNameStore) return -31;
  const bool biff8 = fcb->IsBiff8();
  const bool mincho = GetMinchoFlg(name) != 0;

  struct Change {
    ListNode* node;
    std::vector<std::uint8_t> body;
  };
  std::vector<Change> changes;
  // Keeps the first 14 bytes of the existing record apart from the height and, on request, byte
  // 11, so colour, weight and style survive the change of face.
  auto plan = [&](ListNode* n, std::uint16_t height, bool setFamily, std::string_view face) {
    if (n == nullptr || n->len() < 14 || n->dlen < 14) return;  // no such font, or not one we can rewrite
    std::uint8_t head[14];
    std::memcpy(head, n->body(), 14);
    Wr16(head, height);
    // Only set, not reset: a change to a face that is not 明朝 keeps the byte the record had.
    if (setFamily) head[11] = 1;
    changes.push_back({n, Assemble(head, EncodeName(face, biff8), biff8)});
  };
  plan(NodeAt(fcb->FontList, 0), Twips(point), biff8 && mincho, name);
  if (biff8) {
    const std::string face = platform::Utf8ToAnsi(mincho ? "ＭＳ Ｐ明朝" : "ＭＳ Ｐゴシック");
    // Font 5 does not follow the requested size: it gets 140 twips (7 points) for a 明朝 face and
    // 120 (6 points) otherwise.
    plan(NodeAt(fcb->FontList, FontPositionOf(5)), mincho ? 140 : 120, mincho, face);
  }
  for (const Change& c : changes)
    if (c.body.size() > c.node->room || c.node->dlen != c.node->len()) return -31;
  for (const Change& c : changes) fcb->FontList.Rewrite(c.node, static_cast<int>(c.body.size()), c.body.data());
  fcb->pszDefFont = name;
  fcb->dDefPoint = point;
  return 0;
}

int XM_GetCellFont95(const List& fontList, int fontNo, std::string& name, int NameLen, double& point, int& color,
                     int& style, int& uline) {
  return GetCellFont(fontList, fontNo, name, NameLen, point, color, style, uline, false);
}

int XM_GetCellFont97(const List& fontList, int fontNo, std::string& name, int NameLen, double& point, int& color,
                     int& style, int& uline) {
  return GetCellFont(fontList, fontNo, name, NameLen, point, color, style, uline, true);
}

// Gives 1 for names that end in 明朝, such as ＭＳ Ｐ明朝, and 0 for ＭＳ Ｐゴシック or a name under 4 bytes.
int GetMinchoFlg(std::string_view fontName) {
  static constexpr char kMincho[] = "\x96\xBE\x92\xA9";  // 明朝 in code page 932
  const std::size_t n = fontName.size();
  if (n < 4 || fontName.substr(n - 4) != std::string_view(kMincho, 4)) return 0;
  // 0x96 can also be the second byte of a double-byte character, so the four bytes count only when
  // they begin on a character boundary.
  return platform::IsLeadByteAt(fontName, n - 4) ? 1 : 0;
}

}  // namespace QorvexR
