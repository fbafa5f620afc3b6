#include "template/keyword.h"

#include "platform/codepage.h"

namespace QorvexR {
namespace {
std::u16string& Keyword() {
  static std::u16string keyword = u"**";
  return keyword;
}
std::string& KeywordUtf8() {
  static std::string keyword = "**";
  return keyword;
}
}  // namespace

const std::u16string& TemplateKeyword() { return Keyword(); }
const std::string& TemplateKeywordUtf8() { return KeywordUtf8(); }
void SetTemplateKeyword(std::u16string_view keyword) {
  Keyword() = std::u16string(keyword);
  KeywordUtf8() = platform::Utf16ToUtf8(keyword);
}
bool StartsWithKeyword(std::u16string_view text) {
  const std::u16string& k = Keyword();
  return !k.empty() && text.substr(0, k.size()) == k;
}

}  // namespace QorvexR
