// Records of the component: one per book session, and the control object.
#ifndef QORVEX_API_BOOK_INFO_H
#define QORVEX_API_BOOK_INFO_H

#include <cstdint>
#include <string>

namespace QorvexR {

// One book of a component.
struct tagBOOKINFO {
  std::uint32_t dwID = 0;       // engine handle; 0 = no session
  std::int32_t nResult = -1;    // result of the last open
  std::int32_t nOpenMode = -1;  // -1 none, 1 created, 2 read, 3 in place, 4 from a template
  std::int32_t nSheetNo = 0;    // current sheet of this book
  std::string pszFileName;      // the name given to the open
  std::string pszEmbedFile;     // temporary file holding an embedded template
};

// The control object of a component.
struct CExcelCtrl {
  std::string szCell;              // last cell reference built by the cursor
  std::string szKeyWord = "**";    // template keyword prefix, at most 64 characters
  std::string defaultFontName = "ＭＳ Ｐゴシック";
  double maxTablePoint = 39.9;     // largest point size the height table covers
};

}  // namespace QorvexR

#endif  // QORVEX_API_BOOK_INFO_H
