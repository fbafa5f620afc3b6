// TempToNewFile: takes a template workbook into the model of a new book.
#ifndef QORVEX_TEMPLATE_TEMPLATE_IMPORT_H
#define QORVEX_TEMPLATE_TEMPLATE_IMPORT_H

#include <cstdint>

namespace QorvexR {

class CFCB;
class TBookFcb;

// Fills the new book pfcb (its sheets made, one per template sheet) from
// the template pBook, whose sheet list and string table are loaded. 0 when
// the whole template was taken in; -1 for an encrypted template; -302 when
// the template cannot be taken in whole (a stream cut short before an EOF,
// a record running past the stream, memory).
std::int32_t TempToNewFile(CFCB* pfcb, TBookFcb* pBook);

}  // namespace QorvexR

#endif  // QORVEX_TEMPLATE_TEMPLATE_IMPORT_H
