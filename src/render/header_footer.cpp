// Header and footer texts: sections, stored bodies, rendering (codes and
// records in header_footer.h).
#include "render/header_footer.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "biff/biff_string.h"
#include "biff/record_ids.h"
#include "engine/fcb.h"
#include "platform/codepage.h"
#include "read/record_reader.h"
#include "read/sheet_scan.h"

namespace QorvexR {
namespace {

// Stores header and footer texts in sheet bodies and turns one section into marked runs of text.
// Writing decodes the stored body, splits it into sections, replaces those given, joins them and
// encodes the result; reading decodes bodies from the buffers of a book being written or from a
// scan of the sheet's records. Rendering splits in the same way, then walks one section and feeds
// a SectionWriter, which holds codes back until text arrives. The order of this table is shared
// state: its index also selects the section in the split result and in the given texts.
constexpr char16_t kSectionCodes[3] = {u'L', u'C', u'R'};
constexpr std::u16string_view kFileName = u"(FileName)";
constexpr std::int32_t kErrNoData = -35;

// Matches capitals only, so "&l" is no section code. The -1 lets callers test for a section with
// >= 0.
int SectionOfCode(char16_t c) {
  for (int i = 0; i < 3; ++i)
    if (c == kSectionCodes[i]) return i;
  return -1;
}

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

std::u16string Ascii(const char* s) {
  std::u16string out;
  // The step through unsigned char keeps a negative char from being sign-extended into a wrong
  // unit.
  for (; *s != '\0'; ++s) out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*s)));
  return out;
}

std::u16string Decimal(std::int64_t v) { return Ascii(std::to_string(v).c_str()); }

// True when text ends with an '&' that begins no code, so that a code
// appended to it would be taken as text.
bool EndsWithLoneAmpersand(std::u16string_view text) {
  // Walks from the start because only pairing tells a lone '&' from an escaped one: "A&&" gives
  // false, "A&&&" gives true.
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == u'&') {
      if (i + 1 == text.size()) return true;
      i += 2;
    } else {
      ++i;
    }
  }
  return false;
}

// True when text contains word, ASCII letters compared without case.
bool ContainsNoCase(std::u16string_view text, std::u16string_view word) {
  auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
  return std::search(text.begin(), text.end(), word.begin(), word.end(),
                     [&](char16_t a, char16_t b) { return lower(a) == lower(b); }) != text.end();
}

// Builds a rendered section within its limits: text goes out in runs, the
// font codes met since the last text wait until text follows (codes that no
// text follows leave no trace), and a run that already holds text is closed
// when attributes or fonts change before more text.
class SectionWriter {
 public:
  // Opens the first run at once, so there is a run even when no text follows. runStarts and
  // textStarts grow together, one entry for each run.
  explicit SectionWriter(RenderLimits limits) : limits_(limits) {
    out_.runStarts.push_back(0);
    out_.textStarts.push_back(kNoText);
  }

  bool full() const { return full_; }

  void Attributes(unsigned style, unsigned underline) {
    style_ = static_cast<std::uint16_t>(style);
    underline_ = static_cast<std::uint16_t>(underline);
    // Set even when the values are the same as before, so the next text still gets an attribute
    // header and, after earlier text, a run of its own.
    changed_ = true;
  }
  std::uint16_t style() const { return style_; }
  std::uint16_t underline() const { return underline_; }

  // Queues the marker, the name and a closing zero. The name itself must hold no zero; FontCode
  // ends it at one.
  void FontName(std::u16string_view name) {
    pending_.push_back(kHfFontName);
    pending_.append(name);
    pending_.push_back(0);
  }
  void FontSize(double points) {
    std::uint64_t bits;
    std::memcpy(&bits, &points, sizeof bits);
    pending_.push_back(kHfFontSize);
    // The 64 bits of the double go out as four units, lowest first: 10.0 gives 0, 0, 0, 0x4024. A
    // reader has to count these units, since a zero among them is no terminator.
    for (int i = 0; i < 4; ++i) pending_.push_back(static_cast<char16_t>(bits >> (16 * i)));
  }

  // Writes text (cut at the limits, never inside a surrogate pair); false
  // once the limits are reached.
  bool Text(std::u16string_view text) {
    if (full_) return false;
    if (text.empty()) return true;
    // For "a&Bb" the bold change comes after text, so "b" opens a second run at offset 1; its four
    // attribute units put the text start at 5.
    const bool newRun = runHasText_ && (changed_ || !pending_.empty());
    if (newRun && out_.runStarts.size() >= limits_.runs) return Stop();
    // Units that must stand before the text: the queued font codes, plus four for style and
    // underline if they changed.
    const std::size_t head = pending_.size() + (changed_ ? 4 : 0);
    const std::size_t used = out_.units.size();
    // Needs room for the header and at least one unit of text. Testing used first keeps the
    // unsigned subtraction from wrapping. With a limit of 10 and a header of 4, used 5 leaves one
    // unit for text and used 6 stops.
    if (used >= limits_.units || limits_.units - used <= head) return Stop();
    const std::size_t take = Utf16CutPoint(text, std::min(text.size(), limits_.units - used - head));
    // Zero when only half a surrogate pair would fit. Stopping here, before anything is written,
    // avoids a run header without text.
    if (take == 0) return Stop();
    if (newRun) {
      out_.runStarts.push_back(used);
      out_.textStarts.push_back(kNoText);
    }
    out_.units += pending_;
    pending_.clear();
    if (changed_) {
      const char16_t pair[4] = {kHfStyle, style_, kHfUnderline, underline_};
      out_.units.append(pair, 4);
      changed_ = false;
    }
    // Only the first text of a run sets its start; later pieces with unchanged attributes extend
    // the same run.
    if (out_.textStarts.back() == kNoText) out_.textStarts.back() = out_.units.size();
    out_.units.append(text.substr(0, take));
    runHasText_ = true;
    return take == text.size() || Stop();
  }

  // Ends the writer's use, because the result is moved out. Codes still queued are dropped.
  RenderedHeadFoot Finish() {
    out_.units.push_back(0);
    // The extra entry marks the end of the last run, one past the closing zero. That zero is added
    // without a check against the unit limit.
    out_.runStarts.push_back(out_.units.size());
    // A run that got no text takes its own end as the text start, so no kNoText value reaches the
    // caller.
    for (std::size_t i = 0; i < out_.RunCount(); ++i)
      if (out_.textStarts[i] == kNoText) out_.textStarts[i] = out_.RunEnd(i);
    return std::move(out_);
  }

 private:
  static constexpr std::size_t kNoText = static_cast<std::size_t>(-1);
  bool Stop() {
    full_ = true;
    return false;
  }

  RenderLimits limits_;
  RenderedHeadFoot out_;
  std::u16string pending_;
  std::uint16_t style_ = 0;
  std::uint16_t underline_ = 0;
  bool changed_ = false;
  // Stays true after the first text, since later runs are opened only when text is about to go
  // into them.
  bool runHasText_ = false;
  bool full_ = false;
};

// The page number of "&P", "&P+n" or "&P-n" at text[i] (just after the
// code); i moves past the offset. The sum saturates at the 32-bit range.
std::int64_t PageNumber(std::u16string_view text, std::size_t& i, std::int32_t page) {
  std::int64_t v = page;
  // The sign is taken only if a digit follows; in "&P-" the '-' remains as text. On page 3, "&P+2"
  // gives 5 and "&P-5" gives -2.
  if (i + 1 < text.size() && (text[i] == u'+' || text[i] == u'-') && IsDigit(text[i + 1])) {
    const bool minus = text[i] == u'-';
    std::int64_t n = 0;
    // Capping at 2^40 keeps n * 10 from overflowing however many digits follow, while all of them
    // are still consumed. The cap lies far beyond the 32-bit range, so the clamp below gives the
    // same result as the exact sum.
    for (++i; i < text.size() && IsDigit(text[i]); ++i) n = std::min<std::int64_t>(n * 10 + (text[i] - u'0'), 1LL << 40);
    v += minus ? -n : n;
  }
  return std::clamp<std::int64_t>(v, INT32_MIN, INT32_MAX);
}

// The font code at text[i] (just after '&"'): the name up to the closing
// quote or the end of the section, cut at its first comma; a style text
// after the comma sets bold and italic anew.
void FontCode(std::u16string_view text, std::size_t& i, SectionWriter& w) {
  std::size_t end = i;
  while (end < text.size() && text[end] != u'"' && text[end] != 0) ++end;
  const std::u16string_view spec = text.substr(i, end - i);
  const std::size_t comma = spec.find(u',');
  // Without a comma the find gives npos and the whole text is the name. The style then stays as it
  // was.
  w.FontName(spec.substr(0, comma));
  if (comma != std::u16string_view::npos) {
    const std::u16string_view style = spec.substr(comma + 1);
    std::uint16_t bits = 0;
    // Both the Japanese and the English style words count, anywhere in the style text: "Bold
    // Italic" gives 3.
    if (style.find(u"太字") != std::u16string_view::npos || ContainsNoCase(style, u"bold")) bits |= 1;
    if (style.find(u"斜体") != std::u16string_view::npos || ContainsNoCase(style, u"italic")) bits |= 2;
    w.Attributes(bits, w.underline());
  }
  // Without a closing quote, i lands on a zero unit or the end, and either one ends the caller's
  // loop.
  i = end < text.size() && text[end] == u'"' ? end + 1 : end;
}

}  // namespace

HeadFootSections SplitHeadFoot(std::u16string_view text) {
  HeadFootSections s;
  // Text before the first section code belongs to the centre.
  int cur = kSectionCentre;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t n = 1;
    if (text[i] == u'&' && i + 1 < text.size()) {
      if (const int section = SectionOfCode(text[i + 1]); section >= 0) {
        cur = section;
        // A code alone marks its section as present, even with no text after it. A repeated code
        // appends: "&LA&RB&LC" gives "AC" on the left.
        s.present[cur] = true;
        i += 2;
        continue;
      }
      n = 2;  // a code stays whole, so that "&&L" is no section code
    }
    s.text[cur].append(text.substr(i, n));
    s.present[cur] = true;
    i += n;
  }
  return s;
}

std::u16string CutHeadFootText(std::u16string text) {
  // The cut may fall one unit short of the limit to keep a surrogate pair whole.
  if (text.size() > kHeadFootUnits) text.resize(Utf16CutPoint(text, kHeadFootUnits));
  return text;
}

std::u16string FillPageCountAndFileName(std::u16string_view section, std::int32_t nAllPage) {
  std::u16string out;
  out.reserve(section.size());
  std::size_t i = 0;
  while (i < section.size()) {
    // A final lone '&' has no code unit after it and is copied as it is.
    if (section[i] != u'&' || i + 1 == section.size()) {
      out.push_back(section[i++]);
      continue;
    }
    const char16_t c = section[i + 1];
    if (c == u'N' || c == u'n') {
      out += Decimal(nAllPage);
    } else if (c == u'F' || c == u'f') {
      out += kFileName;
    } else {
      // Copying both units keeps "&&N" intact: the pair passes through and the N after it is plain
      // text.
      out.append(section.substr(i, 2));
    }
    i += 2;
  }
  return out;
}

// BIFF8 bodies start with a two-byte count, older ones with a one-byte count. A body too short for
// its count, such as an empty one, gives the empty string.
std::u16string DecodeHeadFootBody(std::span<const std::uint8_t> body, bool biff8) {
  const RecBody b(body.data(), body.size());
  CBiffString decoder;
  if (biff8) {
    std::uint16_t count = 0;
    if (!b.U16(0, count)) return {};
    decoder.GetUniString(b.From(2), count, true);
  } else {
    std::uint8_t count = 0;
    if (!b.U8(0, count)) return {};
    decoder.GetUniString(b.From(1), count, false);
  }
  return std::u16string(decoder.Unicode());
}

// Empty text gives an empty body without a count. On -34 the caller's body is left untouched, as
// it is assigned only at the end.
int EncodeHeadFootBody(std::u16string_view text, bool biff8, std::vector<std::uint8_t>& body) {
  std::vector<std::uint8_t> b;
  if (biff8) {
    if (text.size() > kMaxHeadFootChars) return -34;
    if (!text.empty()) {
      // Reserves the largest size, two bytes for each unit after the three header bytes. The
      // resize below trims it to the n bytes used: for two units, 7 bytes shrink to 5 if n is 2.
      b.resize(3 + 2 * text.size());
      UniHeader ush{};
      const int n = SetUNI_STRINGW(ush, std::span<std::uint8_t>(b).subspan(3), text);
      std::copy(ush.begin(), ush.end(), b.begin());
      b.resize(3 + static_cast<std::size_t>(n));
    }
  } else {
    const std::string bytes = platform::Utf16ToAnsi(text);
    // The limit applies to bytes after the conversion, so a character that takes two bytes counts
    // twice.
    if (bytes.size() > kMaxHeadFootChars) return -34;
    if (!bytes.empty()) {
      b.push_back(static_cast<std::uint8_t>(bytes.size()));
      b.insert(b.end(), bytes.begin(), bytes.end());
    }
  }
  body = std::move(b);
  return 0;
}

int XP_PutHeadFooterW(std::uint32_t dwID, std::int32_t SheetNo, std::u16string_view Left,
                      std::u16string_view Center, std::u16string_view Right, std::int32_t nMode) {
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr) return -3;
  if (fcb->fReadMode) return -6;
  if (const int rc = CheckFS(fcb, SheetNo); rc != 0) return rc;
  CSCB* scb = fcb->scbCtrl.GetSCB(SheetNo);
  if (scb == nullptr) return -4;
  // An empty argument means "keep the stored section", so three empty ones leave nothing to do.
  // This call therefore cannot clear a section.
  if (Left.empty() && Center.empty() && Right.empty()) return 0;
  // Zero selects the header; any other value selects the footer.
  CBuffer& stored = nMode == 0 ? scb->header : scb->footer;
  const bool biff8 = fcb->IsBiff8();
  // The stored text is the base for the merge: with "&LA&RB" stored and "C" given as Center, the
  // result is "&LA&CC&RB".
  HeadFootSections s = SplitHeadFoot(DecodeHeadFootBody(
      std::span<const std::uint8_t>(stored.data(), static_cast<std::size_t>(stored.size())), biff8));
  const std::u16string_view given[3] = {Left, Center, Right};
  std::u16string joined;
  for (int i = 0; i < 3; ++i) {
    if (!given[i].empty()) {
      s.text[i] = given[i];
      s.present[i] = true;
    }
    if (!s.present[i]) continue;
    // An '&' left open at the end of the previous section would swallow
    // this section's code.
    if (EndsWithLoneAmpersand(joined)) joined.pop_back();
    joined += u'&';
    joined += kSectionCodes[i];
    joined += s.text[i];
  }
  std::vector<std::uint8_t> body;
  // Encoding goes into a separate buffer first, so a text that is too long leaves the stored body
  // as it was.
  if (const int rc = EncodeHeadFootBody(joined, biff8, body); rc != 0) return rc;
  if (stored.SizeCopy(body.data(), static_cast<std::int32_t>(body.size())) < 0) return -40;
  return 0;
}

int XP_GetHeadFootW(std::uint32_t dwID, std::int32_t SheetNo, std::u16string& szHeader,
                    std::u16string& szFooter) {
  // Cleared before any check, so the early error returns leave both texts empty.
  szHeader.clear();
  szFooter.clear();
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr) return -3;
  const bool biff8 = fcb->IsBiff8();
  auto decode = [biff8](std::span<const std::uint8_t> body) { return CutHeadFootText(DecodeHeadFootBody(body, biff8)); };
  if (!fcb->fReadMode) {
    // A book being written answers with what it will write.
    if (SheetNo < 0 || SheetNo >= fcb->nSheetMax) return -4;
    if (fcb->fCarriedSheets && IsCarriedSheet(*fcb, SheetNo)) return -6;
    const CSCB* scb = fcb->scbCtrl.Get(SheetNo);
    // A sheet without a control block has no header or footer set, which counts as success with
    // empty texts.
    if (scb == nullptr) return 0;
    szHeader = decode({scb->header.data(), static_cast<std::size_t>(scb->header.size())});
    szFooter = decode({scb->footer.data(), static_cast<std::size_t>(scb->footer.size())});
    return 0;
  }
  if (!fcb->pBookFcb) return -3;
  TBookFcb& book = *fcb->pBookFcb;
  if (SheetNo < 0 || static_cast<std::size_t>(SheetNo) >= book.pSheetList.size()) return -4;
  bool seen = false;
  const int rc = ScanSheetRecords(book, SheetNo, [&](const RecordReader& rd) {
    seen = true;
    switch (rd.id()) {
      case kRecHeader: szHeader = decode(rd.body().From(0)); return true;
      case kRecFooter: szFooter = decode(rd.body().From(0)); return true;
      case kRecSetup: return false;
      default: return true;
    }
  });
  // A scan error counts only if no record was seen. After that, the texts found so far are
  // returned with 0.
  return rc != 0 && !seen ? kErrNoData : 0;
}

RenderedHeadFoot FormatHeadFoot(std::int32_t mode, std::int32_t page, std::int32_t allpage,
                                std::u16string_view sheet, std::u16string_view format,
                                const platform::LocalTime& now, RenderLimits limits) {
  SectionWriter w(limits);
  // A mode outside the three sections gives an empty result with one run, not an error.
  if (mode < kSectionLeft || mode > kSectionRight) return w.Finish();
  // The section is kept in a local string because s below only views it.
  const std::u16string section = std::move(SplitHeadFoot(format).text[mode]);
  const std::u16string_view s = section;
  std::size_t i = 0;
  // A zero unit ends the section, and a full writer ends the loop early since further text would
  // be refused.
  while (i < s.size() && s[i] != 0 && !w.full()) {
    if (s[i] != u'&') {
      std::size_t end = i;
      while (end < s.size() && s[end] != u'&' && s[end] != 0) ++end;
      w.Text(s.substr(i, end - i));
      i = end;
      continue;
    }
    if (i + 1 == s.size()) break;  // a final lone '&'
    const char16_t c = s[i + 1];
    // Moves past the code before the switch, so FontCode and PageNumber start at the unit after it
    // and can advance i themselves.
    i += 2;
    const unsigned style = w.style(), underline = w.underline();
    char buf[32];
    switch (c) {
      case u'B': w.Attributes(style ^ 1u, underline); break;
      case u'I': w.Attributes(style ^ 2u, underline); break;
      case u'S': w.Attributes(style ^ 4u, underline); break;
      // X and Y exclude each other: with 16 set, "&X" clears it and sets 8, and a second "&X"
      // returns to 0.
      case u'X': w.Attributes((style & ~16u) ^ 8u, underline); break;
      case u'Y': w.Attributes((style & ~8u) ^ 16u, underline); break;
      // Underline is one value, not a set of bits: "&U" turns 2 into 1, and only a repeat of the
      // same code turns it off.
      case u'U': w.Attributes(style, underline == 1 ? 0u : 1u); break;
      case u'E': w.Attributes(style, underline == 2 ? 0u : 2u); break;
      case u'"': FontCode(s, i, w); break;
      case u'P': case u'p': w.Text(Decimal(PageNumber(s, i, page))); break;
      case u'N': case u'n': w.Text(Decimal(allpage)); break;
      case u'D': case u'd':
        // Month and day are padded with spaces, as in "2024/ 3/ 5", while the time below is padded
        // with zeros.
        std::snprintf(buf, sizeof buf, "%4d/%2d/%2d", now.year, now.month, now.day);
        w.Text(Ascii(buf));
        break;
      case u'T': case u't':
        std::snprintf(buf, sizeof buf, "%02d:%02d", now.hour, now.minute);
        w.Text(Ascii(buf));
        break;
      // The sheet name goes straight out as text, so an '&' in it is not read as a code.
      case u'A': case u'a': w.Text(sheet); break;
      case u'F': case u'f': w.Text(kFileName); break;
      case u'&': w.Text(u"&"); break;
      default:
        if (IsDigit(c)) {
          int points = c - u'0';
          // Takes two digits at most: "&123" sets size 12 and leaves "3" as text.
          if (i < s.size() && IsDigit(s[i])) points = points * 10 + (s[i++] - u'0');
          w.FontSize(points);
        } else {
          --i;  // the '&' goes, the character stays as text
        }
        break;
    }
  }
  return w.Finish();
}

}  // namespace QorvexR
