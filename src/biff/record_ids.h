// BIFF record identifiers written or read by the library.
//
// Every record in a workbook stream is framed as
//
//   OFFSET SIZE DESCRIPTION
//   0      2    record identifier (one of the values below)
//   2      2    body length in bytes, at most kMaxRecordBody
//   4      n    body
//
// All multi-byte values are little-endian.
#ifndef QORVEX_BIFF_RECORD_IDS_H
#define QORVEX_BIFF_RECORD_IDS_H

#include <cstdint>

namespace QorvexR {

// Largest record body the library writes; readers refuse longer records.
inline constexpr int kMaxRecordBody = 8224;
// Bytes of the record frame header (identifier and length).
inline constexpr int kRecordHeader = 4;

enum RecId : std::uint16_t {
  kRecFormula = 0x0006,
  kRecEof = 0x000A,
  kRecCalcCount = 0x000C,
  kRecCalcMode = 0x000D,
  kRecPrecision = 0x000E,
  kRecRefMode = 0x000F,
  kRecDelta = 0x0010,
  kRecIteration = 0x0011,
  kRecProtect = 0x0012,
  kRecPassword = 0x0013,
  kRecHeader = 0x0014,
  kRecFooter = 0x0015,
  kRecExternCount = 0x0016,
  kRecExternSheet = 0x0017,
  kRecName = 0x0018,
  kRecWindowProtect = 0x0019,
  kRecVerticalPageBreaks = 0x001A,
  kRecHorizontalPageBreaks = 0x001B,
  kRecNote = 0x001C,
  kRecSelection = 0x001D,
  kRec1904 = 0x0022,
  kRecExternName = 0x0023,
  kRecLeftMargin = 0x0026,
  kRecRightMargin = 0x0027,
  kRecTopMargin = 0x0028,
  kRecBottomMargin = 0x0029,
  kRecPrintHeaders = 0x002A,
  kRecPrintGridlines = 0x002B,
  kRecFilePass = 0x002F,
  kRecFont = 0x0031,
  kRecContinue = 0x003C,
  kRecWindow1 = 0x003D,
  kRecBackup = 0x0040,
  kRecPane = 0x0041,
  kRecCodePage = 0x0042,
  kRecPls = 0x004D,
  kRecDefColWidth = 0x0055,
  kRecWriteAccess = 0x005C,
  kRecObj = 0x005D,
  kRecSaveRecalc = 0x005F,
  kRecObjProtect = 0x0063,
  kRecColInfo = 0x007D,
  kRecImData = 0x007F,
  kRecGuts = 0x0080,
  kRecWsBool = 0x0081,
  kRecGridSet = 0x0082,
  kRecHCenter = 0x0083,
  kRecVCenter = 0x0084,
  kRecBoundSheet = 0x0085,
  kRecCountry = 0x008C,
  kRecHideObj = 0x008D,
  kRecSort = 0x0090,
  kRecPalette = 0x0092,
  kRecStandardWidth = 0x0099,
  kRecFnGroupCount = 0x009C,
  kRecAutoFilterInfo = 0x009D,
  kRecScl = 0x00A0,
  kRecSetup = 0x00A1,
  kRec00A4 = 0x00A4,  // BIFF5 only, fixed body between TOOLBARHDR and TOOLBAREND
  kRecCoordList = 0x00A9,
  kRecGcw = 0x00AB,
  kRecScenProtect = 0x00DD,
  kRecMulRk = 0x00BD,
  kRecMulBlank = 0x00BE,
  kRecToolbarHdr = 0x00BF,
  kRecToolbarEnd = 0x00C0,
  kRecMms = 0x00C1,
  kRecRString = 0x00D6,
  kRecDbCell = 0x00D7,
  kRecBookBool = 0x00DA,
  kRecXf = 0x00E0,
  kRecInterfaceHdr = 0x00E1,
  kRecInterfaceEnd = 0x00E2,
  kRecMergedCells = 0x00E5,
  kRecBitmap = 0x00E9,
  kRecTabIdConf = 0x00EA,
  kRecMsoDrawingGroup = 0x00EB,
  kRecMsoDrawing = 0x00EC,
  kRecMsoDrawingSelection = 0x00ED,
  kRecPhoneticInfo = 0x00EF,
  kRecSst = 0x00FC,
  kRecLabelSst = 0x00FD,
  kRecExtSst = 0x00FF,
  kRecLabelRanges = 0x015F,
  kRecRrdHead = 0x0138,
  kRecTabId = 0x013D,
  kRecUseSelfs = 0x0160,
  kRecDsf = 0x0161,
  kRecUsrExcl = 0x0194,
  kRecFileLock = 0x0195,
  kRecRrdInfo = 0x0196,
  kRecSupBook = 0x01AE,
  kRecProt4Rev = 0x01AF,
  kRecCondFmt = 0x01B0,
  kRecCf = 0x01B1,
  kRecDval = 0x01B2,
  kRecTxo = 0x01B6,
  kRecRefreshAll = 0x01B7,
  kRecHlink = 0x01B8,
  kRecCodeName = 0x01BA,
  kRecProt4RevPass = 0x01BC,
  kRecDv = 0x01BE,
  kRecExcel9File = 0x01C0,
  kRecRecalcId = 0x01C1,
  kRecDimensions = 0x0200,
  kRecBlank = 0x0201,
  kRecNumber = 0x0203,
  kRecLabel = 0x0204,
  kRecBoolErr = 0x0205,
  kRecString = 0x0207,
  kRecRow = 0x0208,
  kRecIndex = 0x020B,
  kRecArray = 0x0221,
  kRecTable = 0x0236,
  kRecDefaultRowHeight = 0x0225,
  kRecWindow2 = 0x023E,
  kRecRk = 0x027E,
  kRecStyle = 0x0293,
  kRecFormat = 0x041E,
  kRecShrFmla = 0x04BC,
  kRecBof = 0x0809,
};

// A BOF record of any BIFF version (BIFF2 0x0009, BIFF3 0x0209, BIFF4
// 0x0409, BIFF5 and BIFF8 0x0809).
inline constexpr bool IsBof(std::uint16_t id) {
  return id == kRecBof || id == 0x0409 || id == 0x0209 || id == 0x0009;
}

}  // namespace QorvexR

#endif  // QORVEX_BIFF_RECORD_IDS_H
