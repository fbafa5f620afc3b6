// Worksheet substreams and the assembly of the whole workbook stream.
#ifndef QORVEX_BIFF_SHEET_STREAM_H
#define QORVEX_BIFF_SHEET_STREAM_H

#include <cstdint>

namespace QorvexR {

class CFCB;
class CSCB;
class List;

// Builds a sheet's ROW records, DBCELL records, INDEX body, used range and
// head block. Returns 0.
int SetIndex97(CSCB* scb);
int SetIndex95(CSCB* scb);
// Appends the records written after the cells (window, pane, selection,
// merged ranges, ..., EOF) to the sheet's tailList.
int AppendSheetTail(CFCB* pfcb, CSCB* scb, bool active);
// Bytes the drawing list will occupy when written (text of keyword text
// boxes dropped); stored as the list's running total.
std::int32_t GetChartLstSiz(CSCB* scb, List* list);

// Writes the whole workbook stream; 0 or -5.
int TmpToBook(CFCB* pfcb);
int ListToBook(List* list, CFCB* pfcb);
int SLstToBook(CFCB* pfcb, int SheetNo);
// Appends reccnt records of reclen bytes each from consecutive memory.
int RecApd(List* list, int id, const void* pRec, int reclen, int reccnt);

}  // namespace QorvexR

#endif  // QORVEX_BIFF_SHEET_STREAM_H
