/*
 * Turns a "/"-separated sheet declaration into names, searches a sheet's name table, and gives XTI
 * indexes to the sheet pairs of one formula. A declaration is split and checked in full before the
 * first name is appended to the table. Name searches go through the comparisons here, which fold
 * only a-z.
 */
#include "formula/ref_sheet.h"

#include "platform/codepage.h"

namespace QorvexR {
namespace {

template <class Ch>
Ch FoldAscii(Ch c) noexcept {
  return (c >= 'a' && c <= 'z') ? static_cast<Ch>(c - 'a' + 'A') : c;
}

}  // namespace

int SplitRefSheetList(std::u16string_view list, std::size_t maxEntries,
                      std::vector<std::u16string_view>& entries) {
  entries.clear();
  std::size_t start = 0;
  // The limit ends the loop before later text is checked: with maxEntries 2, "A/B//" gives A and B
  // and returns 0.
  while (entries.size() < maxEntries) {
    const std::size_t slash = list.find(u'/', start);
    const std::u16string_view entry =
        list.substr(start, slash == std::u16string_view::npos ? std::u16string_view::npos : slash - start);
    // A trailing slash leaves start at the end of list, so "A/" fails on its empty second entry if
    // the limit allows one.
    if (entry.empty() || entry.size() > kRefSheetNameMax) {
      entries.clear();
      return -34;
    }
    // The entries are views into list, so its text must outlive them.
    entries.push_back(entry);
    if (slash == std::u16string_view::npos) break;
    start = slash + 1;
  }
  return entries.empty() ? -34 : 0;
}

int AppendRefSheetNames(CRefSheet& tbl, std::u16string_view list, std::size_t maxEntries) {
  std::vector<std::u16string_view> entries;
  const int rc = SplitRefSheetList(list, maxEntries, entries);
  if (rc != 0) return rc;
  for (std::u16string_view e : entries) tbl.push_back(platform::Utf16ToAnsi(e));
  return 0;
}

int RefSheetFind(const CRefSheet& tbl, std::string_view name) {
  for (std::size_t i = 0; i < tbl.size(); ++i)
    if (AnsiEqualNoCase(tbl[i], name)) return static_cast<int>(i + 1);
  return 0;
}

bool AnsiEqualNoCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto ca = static_cast<std::uint8_t>(a[i]);
    const auto cb = static_cast<std::uint8_t>(b[i]);
    // A trail byte can have a letter's value: 83 41 and 83 61 are different characters, so both
    // bytes must match unfolded.
    if (platform::IsLeadByte(ca) && i + 1 < a.size()) {
      if (ca != cb || a[i + 1] != b[i + 1]) return false;
      ++i;
      continue;
    }
    if (FoldAscii(ca) != FoldAscii(cb)) return false;
  }
  return true;
}

bool Utf16EqualNoCase(std::u16string_view a, std::u16string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

int XtiTable::Lookup(std::uint16_t first, std::uint16_t last) {
  const XtiEntry want{iSupBook, first, last};
  for (std::size_t i = 0; i < book.size(); ++i)
    if (book[i] == want) return static_cast<int>(i);
  for (std::size_t i = 0; i < added.size(); ++i)
    if (added[i] == want) return static_cast<int>(book.size() + i);
  // Only growth is refused here; entries already present are still found. A new index is at most
  // 65534.
  if (added.size() >= kXtiMaxNew || book.size() + added.size() >= kXtiMaxEntries) return -1;
  added.push_back(want);
  return static_cast<int>(book.size() + added.size() - 1);
}

}  // namespace QorvexR
