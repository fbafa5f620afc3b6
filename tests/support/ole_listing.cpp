/*
 * Runs a Python script on a file and sorts its tab-separated output into class id, storages and
 * streams.
 */
#include "support/ole_listing.h"

#include <sstream>
#include <vector>

#include "support/test_support.h"

namespace qtest {

OleListing ListOle(const std::string& path) {
  OleListing l;
  l.ok = RunPython("ole_streams.py", {path}, l.output) == 0;
  std::istringstream in(l.output);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::size_t start = 0;
    for (;;) {
      std::size_t tab = line.find('\t', start);
      // An empty line still gives one empty field, so f[0] below exists; adjacent tabs give an
      // empty field between them.
      f.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    if (f[0] == "clsid" && f.size() == 2) l.clsid = f[1];
    if (f[0] == "storage" && f.size() == 2) l.storages.insert(f[1]);
    if (f[0] == "stream" && f.size() == 4) l.streams[f[1]] = {std::stoll(f[2]), f[3]};
  }
  return l;
}

}  // namespace qtest
