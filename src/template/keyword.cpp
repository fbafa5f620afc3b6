#include "template/keyword.h"

#include <mutex>
#include <shared_mutex>

#include "platform/codepage.h"

namespace QorvexR {
namespace {

// The keyword is the one setting shared by every book of the process: a
// reader-writer lock lets books read it from any thread while one sets it.
struct KeywordState {
  std::shared_mutex lock;
  std::u16string keyword = u"**";
  std::string utf8 = "**";
};

KeywordState& State() {
  static KeywordState state;
  return state;
}

}  // namespace

std::u16string TemplateKeyword() {
  KeywordState& s = State();
  std::shared_lock lock(s.lock);
  return s.keyword;
}

std::string TemplateKeywordUtf8() {
  KeywordState& s = State();
  std::shared_lock lock(s.lock);
  return s.utf8;
}

void SetTemplateKeyword(std::u16string_view keyword) {
  std::u16string k(keyword);
  std::string utf8 = platform::Utf16ToUtf8(keyword);
  KeywordState& s = State();
  std::unique_lock lock(s.lock);
  s.keyword = std::move(k);
  s.utf8 = std::move(utf8);
}

bool StartsWithKeyword(std::u16string_view text) {
  KeywordState& s = State();
  std::shared_lock lock(s.lock);
  return !s.keyword.empty() && text.substr(0, s.keyword.size()) == s.keyword;
}

}  // namespace QorvexR
