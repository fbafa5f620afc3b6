// The template keyword: the text that marks a template variable in a cell
// ("**" until changed). One setting for the whole process.
#ifndef QORVEX_TEMPLATE_KEYWORD_H
#define QORVEX_TEMPLATE_KEYWORD_H

#include <string>
#include <string_view>

namespace QorvexR {

// Copies: another thread may set the keyword meanwhile.
std::u16string TemplateKeyword();
// The same as UTF-8.
std::string TemplateKeywordUtf8();
void SetTemplateKeyword(std::u16string_view keyword);
// True when text begins with the keyword.
bool StartsWithKeyword(std::u16string_view text);

}  // namespace QorvexR

#endif  // QORVEX_TEMPLATE_KEYWORD_H
