// What python3-olefile sees in a compound file.
#ifndef QORVEX_TESTS_SUPPORT_OLE_LISTING_H
#define QORVEX_TESTS_SUPPORT_OLE_LISTING_H

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace qtest {

struct OleListing {
  bool ok = false;         // olefile accepted the file
  std::string output;      // the tool's output, for failure messages
  std::string clsid;       // root CLSID as olefile prints it
  std::set<std::string> storages;
  std::map<std::string, std::pair<std::int64_t, std::string>> streams;  // path -> size, sha256
};

OleListing ListOle(const std::string& path);

}  // namespace qtest

#endif
