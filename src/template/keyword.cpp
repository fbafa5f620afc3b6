#include "template/keyword.h"

namespace QorvexR {
namespace {
std::u16string& Keyword() {
  static std::u16string keyword = u"**";
  return keyword;
}
}  // namespace

const std::u16string& TemplateKeyword() { return Keyword(); }
void SetTemplateKeyword(std::u16string_view keyword) { Keyword() = std::u16string(keyword); }
bool StartsWithKeyword(std::u16string_view text) {
  const std::u16string& k = Keyword();
  return !k.empty() && text.substr(0, k.size()) == k;
}

}  // namespace QorvexR
