// CVarName: the template variables of one sheet.
//
// A template marks the places a program fills by text beginning with the
// keyword ("**" until changed): a cell or text box whose text is the keyword
// followed by a name holds the variable of that name (keyword included).
// The table holds one record per (name, row, column), sorted by name
// compared without regard to case, then row, then column; the same name may
// stand at many positions.
//
// XLRec_VarName:
//   FIELD  SIZE DESCRIPTION
//   row    2    row of the cell (unsigned)
//   col    2    column of the cell (unsigned)
//   ixfe   2    XF index of the cell (signed)
//   len    2    name length in UTF-16 units (signed)
//   name   2n   the name, UTF-16
#ifndef QORVEX_TEMPLATE_VAR_NAME_H
#define QORVEX_TEMPLATE_VAR_NAME_H

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace QorvexR {

struct XLRec_VarName {
  std::uint16_t row = 0;
  std::uint16_t col = 0;
  std::int16_t ixfe = 0;
  std::u16string name;
};

// Orders a record against the key (name, sx, sy): the names compared
// without regard to case decide, then the row, then the column. Negative,
// 0 or positive.
int VarNameCmp(const XLRec_VarName& rec, std::u16string_view szName, std::int32_t sx, std::int32_t sy);
// Case-insensitive equality of two variable names (ASCII and full-width
// Latin letters fold).
bool SameVarName(std::u16string_view a, std::u16string_view b);

class CVarName {
 public:
  CVarName() = default;
  CVarName(const CVarName& o) { *this = o; }
  // Deep copy: every record is duplicated.
  CVarName& operator=(const CVarName& o);

  // A new record for column sx, row sy, XF ixfe (not entered).
  static std::unique_ptr<XLRec_VarName> CreateAddress(std::int32_t sx, std::int32_t sy, std::int32_t ixfe,
                                                      std::u16string_view szName);
  // Enters (name, sx, sy) with XF ixfe, replacing a record of the same
  // triple. The record, or null when memory cannot be had.
  XLRec_VarName* AppendAddress(std::int32_t sx, std::int32_t sy, std::int32_t ixfe, std::u16string_view szName);
  // Bisection: 1 with *pix = the index of the triple, or 0 with *pix = the
  // index it would be inserted at (0 for an empty table).
  int Search(std::u16string_view szName, std::int32_t sx, std::int32_t sy, std::uint32_t* pix) const;
  // 1 with *pix = the index of the first record named szName, else 0.
  int Start(std::u16string_view szName, std::uint32_t* pix) const;
  // Frees record ix and closes the gap; an index beyond the count is ignored.
  void Delete(std::uint32_t ix);
  void Release() { recs_.clear(); }

  std::uint32_t count() const { return static_cast<std::uint32_t>(recs_.size()); }
  const XLRec_VarName* at(std::uint32_t ix) const { return ix < recs_.size() ? recs_[ix].get() : nullptr; }
  XLRec_VarName* at(std::uint32_t ix) { return ix < recs_.size() ? recs_[ix].get() : nullptr; }

  // ---- the process-wide keyword ----
  // 1 when text begins with the keyword (exactly, case matters), else 0.
  static int IsKeyWord(std::u16string_view text);
  // Ignored when empty or 65 units or longer.
  static void SetKeyWord(std::u16string_view keyword);
  static std::u16string GetKeyWord();

 private:
  std::vector<std::unique_ptr<XLRec_VarName>> recs_;
};

}  // namespace QorvexR

#endif  // QORVEX_TEMPLATE_VAR_NAME_H
