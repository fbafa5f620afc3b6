// The part of the close that turns the model into the workbook stream.
#ifndef QORVEX_ENGINE_BOOK_CLOSE_H
#define QORVEX_ENGINE_BOOK_CLOSE_H

namespace QorvexR {

class CFCB;

// Completes the string table, builds every sheet's row index, head and tail
// records, the book-wide records (BOUNDSHEET, USESELFS, COUNTRY, RECALCID,
// EXTERNSHEET, EXTSST), computes every stream position from the running byte
// totals, and writes the stream in one sequential pass. 0, -40 (memory) or
// -5 (write failure).
int WriteBookStream(CFCB& fcb);

}  // namespace QorvexR

#endif  // QORVEX_ENGINE_BOOK_CLOSE_H
