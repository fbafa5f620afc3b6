// Prints the BIFF8 tokens our formula compiler gives for each formula read
// from standard input, in the form of PoiFormulaTokens.java:
//   formula<TAB>hex bytes (tokens, then array-constant data), or ERROR status
// The book has the sheets Sheet1, Sheet2, Sheet3 and "My Sheet", all declared
// as referenced sheets; each formula starts with an empty XTI list.
// With --functions it prints the function table: NAME<TAB>number<TAB>fewest<TAB>most.
#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include "formula/func_table.h"
#include "formula/siki_cnv.h"

int main(int argc, char** argv) {
  using namespace QorvexR;
  if (argc > 1 && std::string(argv[1]) == "--functions") {
    for (const tagFUNCLIST* f = func; f->name; ++f)
      std::printf("%s\t%d\t%d\t%d\n", f->name, f->number == kFuncNoCount ? 0 : f->number, f->minArgs,
                  f->maxArgs);
    return 0;
  }
  const std::vector<std::string> sheets{"Sheet1", "Sheet2", "Sheet3", "My Sheet"};
  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    TSikiCnv cnv;
    XtiTable xti;
    CRefSheet tbl;
    std::vector<std::uint8_t> dat(10240);
    const int n = cnv.STRtoSIKI(line, dat, u"Sheet1/Sheet2/Sheet3/My Sheet", sheets, true, xti, &tbl);
    std::printf("%s\t", line.c_str());
    if (n < 0) std::printf("ERROR %d", cnv.nStatus);
    for (int i = 0; i < n; ++i) std::printf(i ? " %02X" : "%02X", dat[static_cast<std::size_t>(i)]);
    std::printf("\n");
  }
  return 0;
}
