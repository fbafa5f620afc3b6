// The subcommands of the program; each returns its exit status.
#ifndef QORVEX_TOOLS_SUBCOMMANDS_H
#define QORVEX_TOOLS_SUBCOMMANDS_H

#include <string>
#include <vector>

namespace qorvex_cli {

struct InfoOptions {
  std::string book;
  bool json = false;
};
int RunInfo(const InfoOptions& o);

struct DumpOptions {
  std::string book;
  std::string sheet;  // empty: every sheet that holds cells
  std::string range;  // empty: the used range
  bool csv = false;
  bool json = false;
  bool text = false;  // display text under the cells' number formats
};
int RunDump(const DumpOptions& o);

struct NewOptions {
  std::string out;
  std::string csv;
  std::string sheet;
  bool biff5 = false;
  bool headerBold = false;
};
int RunNew(const NewOptions& o);

struct FillOptions {
  std::string templ;
  std::string out;                // one book
  std::vector<std::string> sets;  // NAME=VALUE
  std::string json;
  std::string records;            // one book per CSV record
  std::string outDir;
  std::string nameColumn;
  int jobs = 0;                   // 0: the number of cores
  std::string keyword = "**";
};
int RunFill(const FillOptions& o);

struct CheckOptions {
  std::string book;
  bool quiet = false;
};
int RunCheck(const CheckOptions& o);

}  // namespace qorvex_cli

#endif  // QORVEX_TOOLS_SUBCOMMANDS_H
