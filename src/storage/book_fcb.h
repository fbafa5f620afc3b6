// TCompoFil and TBookFcb: the compound file of a book and its workbook stream.
//
// Every book is a compound file holding one workbook stream, "Book" (BIFF5)
// or "Workbook" (BIFF8), with the class identifier of its format on the root
// storage. TBookFcb adds the block cache over that stream, the record
// primitives of the writer and the readers, the sheet list of an opened book
// and its shared string table.
//
// Record frame in the stream:
//   OFFSET SIZE DESCRIPTION
//   0      2    record identifier
//   2      2    body length (at most 8224)
//   4      n    body
//
// BOUNDSHEET body read by LoadSheetList:
//   OFFSET SIZE DESCRIPTION
//   0      4    stream position of the sheet's BOF
//   4      2    option word (visibility in the low byte, sheet type in the high byte)
//   6      1    name length in characters
//   7      1    BIFF8 only: option byte (bit 0 set: 16-bit characters)
//   7 / 8  n    name: BIFF5 code page bytes, BIFF8 8-bit or 16-bit characters
#ifndef QORVEX_STORAGE_BOOK_FCB_H
#define QORVEX_STORAGE_BOOK_FCB_H

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <span>
#include <vector>

#include "biff/record_ids.h"
#include "platform/file.h"
#include "storage/compound_file.h"
#include "storage/file_io.h"

namespace QorvexR {

class StrBlock;

inline constexpr const char* StreamID[2] = {"Book", "Workbook"};
inline constexpr const char* ClsID[2] = {"{00020810-0000-0000-C000-000000000046}",
                                         "{00020820-0000-0000-C000-000000000046}"};
inline constexpr std::int32_t MaxRowCountTable[2] = {16384, 65536};


// One sheet of an opened book, in BOUNDSHEET order.
struct XLBOUNDSHEET_t {
  std::int32_t pos = 0;        // stream position of the sheet's BOF
  std::uint16_t option = 0;    // BOUNDSHEET option word
  std::u16string name;         // the name as stored, converted to UTF-16
};

// State that a reader of the workbook stream keeps with the book (the cell
// value reader's iteration state and row tables); owned by the book.
class TBookReadState {
 public:
  virtual ~TBookReadState() = default;
};

// The root storage of a compound file.
class TCompoFil {
 public:
  TCompoFil() = default;
  virtual ~TCompoFil();
  TCompoFil(const TCompoFil&) = delete;
  TCompoFil& operator=(const TCompoFil&) = delete;

  // Opens an existing file for reading; 0 or -1.
  int OpenFile(const std::string& path);
  // Makes a new compound file in an open, writable file (taken over); 0 or -1.
  int CreateFileA(platform::File file);
  // Commits a writable file and releases the storage; -1 without a storage,
  // -5 when the commit failed.
  int CloseFile();

  std::int32_t hrLast = 0;
  std::unique_ptr<cfb::CompoundFile> pStg;

 protected:
  bool writable_ = false;
};

class TBookFcb : public TCompoFil {
 public:
  TBookFcb();
  ~TBookFcb() override;

  // New book in file: stamps the class identifier and creates the stream of
  // the format. 0, -1 (file or class) or -2 (stream).
  int CreateFileA(platform::File file, int Is97);
  // Existing book, read only. 0, -1 (not a compound file), -2 (no workbook
  // stream, no sheet), -4 (both streams), -5 (encrypted
  // with a password other than the format's default one). A book encrypted
  // with the default password is decrypted whole in memory and read as any
  // other (fDecrypted set).
  int OpenFile(const std::string& path);
  // Reopens a copied template held in file for writing, with a fresh
  // workbook stream of format shExcelNo. 0 or -2.
  int CopyStrm(platform::File file, std::int16_t shExcelNo);
  // Writes back and closes stream and file; -1 when no stream is open.
  int CloseFile();
  // Closes stream and file without writing anything to the file.
  void Abandon();

  // Writes a record header and len body bytes; 0 or -1.
  int WriteRec(std::uint16_t id, std::uint16_t len, const void* body);
  // Reads a record header and its body into pRecBody; 0, or -1 at the end,
  // on a short read or for a body longer than 8224 bytes.
  int ReadRec(std::uint16_t* id, std::uint16_t* len);
  std::uint32_t ReadStrm(void* buf, std::uint32_t n);
  std::uint32_t WriteStrm(const void* buf, std::uint32_t n);
  // Positions from the stream's start; returns the position, -1 when pos lies
  // outside [0, stream size].
  std::int32_t Lseek(std::int32_t pos);
  std::int32_t Tell() const;
  std::int32_t StreamSize() const;

  // Reads the globals of an opened book; returns the number of sheets (0 for
  // an encrypted book not yet decrypted, which sets fFilePass).
  int LoadSheetList();
  // Positions at the BOF of sheet SheetNo; returns SheetNo or -1.
  int SeekSheetTop(int SheetNo);

  // Decodes an RK value; *bCanConvertLong (when given) tells whether the
  // value is a whole number that fits 32 bits.
  static double RKtoDOUBLE(std::int32_t rk, int* bCanConvertLong);

  const std::uint8_t* RecBody() const { return pRecBody.data(); }

  cfb::Stream* pStream = nullptr;
  std::unique_ptr<CFileIO> pFile;
  std::vector<XLBOUNDSHEET_t> pSheetList;
  std::unique_ptr<StrBlock> pStrBlock;
  std::array<std::uint8_t, kMaxRecordBody> pRecBody{};
  std::int16_t nSheetCnt = 0;
  std::int16_t fBiff8 = 0;
  std::int16_t nVerYear = 97;
  std::int32_t nMaxRows = 0;
  std::optional<std::array<std::uint8_t, 8>> pRecalcId;
  std::array<std::uint8_t, 20> FirstXf{};
  std::int32_t fSheetDeleted = 0;
  std::int32_t fExtSupBook = 0;
  std::int16_t fFilePass = 0;   // the globals hold a FILEPASS
  std::int16_t fDecrypted = 0;  // the stream was decrypted at the open
  std::unique_ptr<TBookReadState> pCellRead;  // state of the cell value reader
  std::unique_ptr<TBookReadState> pFormatRead;  // the globals' format records, for the format queries

 private:
  class StreamAdapter;
  class MemoryStream;
  int AttachStream(cfb::Stream* stream);
  int AttachCache();
  int DecryptStream();
  void DetachStream();
  std::unique_ptr<RawStream> adapter_;
};

}  // namespace QorvexR

#endif  // QORVEX_STORAGE_BOOK_FCB_H
