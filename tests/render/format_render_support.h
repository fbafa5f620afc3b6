// Helpers of the display-text tests.
#ifndef QORVEX_TESTS_RENDER_FORMAT_RENDER_SUPPORT_H
#define QORVEX_TESTS_RENDER_FORMAT_RENDER_SUPPORT_H

#include <string>

namespace qtest {

// A display text with its markers as a cell shows them: colour switches and
// fill characters leave nothing, a space code and a separator among "?"
// placeholders leave a space.
inline std::string Shown(const std::string& r) {
  std::string s;
  for (std::size_t i = 0; i < r.size(); ++i) {
    const char c = r[i];
    if ((c == '\x0B' || c == '\x04') && i + 1 < r.size()) {
      ++i;
    } else if ((c == '\x03' || c == '\x02') && i + 1 < r.size()) {
      s += ' ';
      ++i;
    } else {
      s += c;
    }
  }
  return s;
}

}  // namespace qtest

#endif  // QORVEX_TESTS_RENDER_FORMAT_RENDER_SUPPORT_H
