/*
 * Opens, creates and closes the compound file of a workbook and moves records in and out of its
 * workbook stream. Record calls go through the block cache pFile to a RawStream: an adapter over
 * the stored stream or, after decryption, an image in memory. An open chooses the stream by name,
 * lets the first record settle the format and scans the globals; a scan stopped by FILEPASS leads
 * to decryption and a second scan. ReadRec reuses pRecBody, so a body must be used or copied
 * before the next call.
 */
#include "storage/book_fcb.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "biff/sst.h"
#include "platform/codepage.h"
#include "storage/decrypt.h"

namespace QorvexR {
namespace {


std::uint16_t Le16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | (p[1] << 8)); }
std::uint32_t Le32(const std::uint8_t* p) {
  // Each byte is widened before its shift; as an int, a top byte of 0x80 or more would not fit
  // after << 24.
  return std::uint32_t(p[0]) | (std::uint32_t(p[1]) << 8) | (std::uint32_t(p[2]) << 16) |
         (std::uint32_t(p[3]) << 24);
}

}  // namespace

// The workbook stream as the block cache sees it.
class TBookFcb::StreamAdapter final : public RawStream {
 public:
  explicit StreamAdapter(cfb::Stream* s) : s_(s) {}
  std::int64_t Size() const override { return s_->Size(); }
  std::int64_t Seek(std::int64_t pos) override { return s_->Seek(pos); }
  std::int64_t Read(void* buf, std::size_t n) override {
    std::int64_t r = s_->Read(buf, n);
    return r < 0 ? -1 : r;
  }
  std::int64_t Write(const void* buf, std::size_t n) override {
    std::int64_t r = s_->Write(buf, n);
    return r < 0 ? -1 : r;
  }

 private:
  cfb::Stream* s_;
};

// A workbook stream held in memory (the decrypted image of an encrypted
// stream); read only.
class TBookFcb::MemoryStream final : public RawStream {
 public:
  explicit MemoryStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
  std::int64_t Size() const override { return static_cast<std::int64_t>(bytes_.size()); }
  std::int64_t Seek(std::int64_t pos) override {
    // The end itself is a valid position. Keeping pos_ within the size is what stops the
    // subtraction in Read from wrapping.
    if (pos < 0 || pos > Size()) return -1;
    pos_ = static_cast<std::size_t>(pos);
    return pos;
  }
  std::int64_t Read(void* buf, std::size_t n) override {
    n = std::min(n, bytes_.size() - pos_);
    if (n > 0) std::memcpy(buf, bytes_.data() + pos_, n);
    pos_ += n;
    return static_cast<std::int64_t>(n);
  }
  std::int64_t Write(const void*, std::size_t) override { return -1; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// ---- TCompoFil --------------------------------------------------------------

TCompoFil::~TCompoFil() = default;

int TCompoFil::OpenFile(const std::string& path) {
  pStg.reset();
  writable_ = false;
  return cfb::CompoundFile::OpenPath(path, pStg) == cfb::kOk ? 0 : -1;
}

int TCompoFil::CreateFileA(platform::File file) {
  pStg.reset();
  writable_ = true;
  return cfb::CompoundFile::Create(std::move(file), pStg) == cfb::kOk ? 0 : -1;
}

int TCompoFil::CloseFile() {
  if (!pStg) return -1;
  int rc = 0;
  if (writable_ && pStg->Commit() != cfb::kOk) rc = -5;
  if (pStg->Close() != cfb::kOk) rc = -5;
  pStg.reset();
  writable_ = false;
  return rc;
}

// ---- TBookFcb ---------------------------------------------------------------

TBookFcb::TBookFcb() = default;

// Closes without committing: a book that was not closed is not written.
TBookFcb::~TBookFcb() { Abandon(); }

// Differs from CloseFile by leaving out Commit. Each pointer is tested, so the destructor can call
// it after a close or an open that failed.
void TBookFcb::Abandon() {
  DetachStream();
  if (pStg) pStg->Close();
  pStg.reset();
  writable_ = false;
}

int TBookFcb::AttachStream(cfb::Stream* stream) {
  pStream = stream;
  adapter_ = std::make_unique<StreamAdapter>(stream);
  return AttachCache();
}

int TBookFcb::AttachCache() {
  // The cache is given a plain pointer to the adapter, so adapter_ must be set before it and
  // outlive it.
  pFile = std::make_unique<CFileIO>(adapter_.get());
  if (!pFile->IsOpen()) {
    DetachStream();
    return -1;
  }
  pStrBlock = std::make_unique<StrBlock>();
  return 0;
}

void TBookFcb::DetachStream() {
  if (pFile) pFile->Close();
  pFile.reset();
  adapter_.reset();
  pStream = nullptr;
}

int TBookFcb::CreateFileA(platform::File file, int Is97) {
  if (TCompoFil::CreateFileA(std::move(file)) != 0) return -1;
  fBiff8 = Is97 ? 1 : 0;
  nMaxRows = MaxRowCountTable[fBiff8];
  cfb::Clsid clsid;
  if (!cfb::Clsid::FromString(ClsID[fBiff8], clsid)) return -1;
  hrLast = pStg->Root().SetClass(clsid);
  if (hrLast != cfb::kOk) return -1;
  cfb::Stream* s = nullptr;
  if (pStg->Root().CreateStream(StreamID[fBiff8], s) != cfb::kOk) return -2;
  return AttachStream(s) == 0 ? 0 : -2;
}

int TBookFcb::OpenFile(const std::string& path) {
  if (TCompoFil::OpenFile(path) != 0) return -1;
  cfb::Storage& root = pStg->Root();
  cfb::Stream* book = nullptr;
  cfb::Stream* workbook = nullptr;
  bool hasBook = root.OpenStream(StreamID[0], book) == cfb::kOk;
  bool hasWorkbook = root.OpenStream(StreamID[1], workbook) == cfb::kOk;
  if (hasBook && hasWorkbook) {
    // The base version is needed here: with no stream attached, TBookFcb::CloseFile would return
    // -1 and leave the storage open.
    TCompoFil::CloseFile();
    return -4;
  }
  if (!hasBook && !hasWorkbook) {
    TCompoFil::CloseFile();
    return -2;
  }
  fBiff8 = hasWorkbook ? 1 : 0;
  if (AttachStream(hasWorkbook ? workbook : book) != 0) {
    TCompoFil::CloseFile();
    return -2;
  }
  // The globals' BOF tells the format where the stream's name does not (a
  // BIFF8 book in a stream named "BOOK").
  std::uint16_t id = 0, len = 0;
  // A stream named Book whose BOF holds 0x0600 is read as BIFF8, with 65536 rows; a version other
  // than these two, or no BOF, leaves the choice made by name.
  if (ReadRec(&id, &len) == 0 && id == kRecBof && len >= 2) {
    const std::uint16_t version = Le16(pRecBody.data());
    if (version == 0x0600) fBiff8 = 1;
    if (version == 0x0500) fBiff8 = 0;
  }
  nMaxRows = MaxRowCountTable[fBiff8];
  nSheetCnt = static_cast<std::int16_t>(LoadSheetList());
  // A FILEPASS is the one cause of an empty list that a retry can cure; fDecrypted keeps a
  // decrypted image from being decrypted again.
  if (nSheetCnt <= 0 && fFilePass && !fDecrypted) {
    const int rc = DecryptStream();
    if (rc != 0) {
      CloseFile();
      return rc;
    }
    nSheetCnt = static_cast<std::int16_t>(LoadSheetList());
  }
  if (nSheetCnt <= 0) {
    CloseFile();
    return -2;
  }
  return 0;
}

// Reads the whole stream, decrypts it with the format's default password and
// puts the cache over the decrypted image. 0, -5 when the book needs another
// password (or a method not known), -2 when the stream cannot be read.
int TBookFcb::DecryptStream() {
  const std::int32_t size = StreamSize();
  std::vector<std::uint8_t> image;
  try {
    image.resize(static_cast<std::size_t>(size));
  } catch (const std::bad_alloc&) {
    return -2;
  }
  if (Lseek(0) != 0 || ReadStrm(image.data(), static_cast<std::uint32_t>(size)) != static_cast<std::uint32_t>(size))
    return -2;
  if (crypt::DecryptWorkbookStream(image, fBiff8 != 0) != crypt::StreamEncryption::kDecrypted) return -5;
  std::unique_ptr<RawStream> decrypted;
  try {
    decrypted = std::make_unique<MemoryStream>(std::move(image));
  } catch (const std::bad_alloc&) {
    return -2;
  }
  // The old cache points at the old adapter, so it goes before adapter_ is replaced. pStream stays
  // set, since CloseFile takes a null one for a closed book.
  pFile->Close();
  pFile.reset();
  adapter_ = std::move(decrypted);
  if (AttachCache() != 0) return -2;
  // Set before the second scan, which then steps over the FILEPASS instead of stopping there.
  fDecrypted = 1;
  return 0;
}

int TBookFcb::CopyStrm(platform::File file, std::int16_t shExcelNo) {
  if (shExcelNo != 0 && shExcelNo != 1) return -2;
  pStg.reset();
  if (cfb::CompoundFile::Open(std::move(file), true, pStg) != cfb::kOk) {
    pStg.reset();
    return -2;
  }
  writable_ = true;
  cfb::Storage& root = pStg->Root();
  // The template's workbook stream goes, whichever name it has.
  bool destroyed = false;
  // DestroyElement stands left of the || so that it runs for both names, even after the first has
  // succeeded.
  for (const char* name : StreamID) destroyed = root.DestroyElement(name) == cfb::kOk || destroyed;
  if (!destroyed) return -2;
  cfb::Stream* s = nullptr;
  if (root.CreateStream(StreamID[shExcelNo], s) != cfb::kOk) return -2;
  nMaxRows = MaxRowCountTable[shExcelNo];
  return AttachStream(s) == 0 ? 0 : -2;
}

int TBookFcb::CloseFile() {
  if (pStream == nullptr) return -1;
  // Cached blocks must reach the stream before the base class commits, or the file would lack
  // them. A failed flush still closes everything and is then reported as -5.
  bool flushed = pFile->Close();
  DetachStream();
  pSheetList.clear();
  nSheetCnt = 0;
  pStrBlock.reset();
  int rc = TCompoFil::CloseFile();
  if (!flushed && rc == 0) rc = -5;
  return rc;
}

// Callers keep len within kMaxRecordBody, as ReadRec refuses longer bodies. With len 0, body is
// not used and may be null.
int TBookFcb::WriteRec(std::uint16_t id, std::uint16_t len, const void* body) {
  std::uint8_t head[4] = {std::uint8_t(id), std::uint8_t(id >> 8), std::uint8_t(len),
                          std::uint8_t(len >> 8)};
  if (pFile->Write(head, 4) != 4) return -1;
  if (len > 0 && pFile->Write(body, len) != len) return -1;
  return 0;
}

int TBookFcb::ReadRec(std::uint16_t* id, std::uint16_t* len) {
  std::uint8_t head[4];
  if (pFile == nullptr || pFile->Read(head, 4) != 4) return -1;
  *id = Le16(head);
  *len = Le16(head + 2);
  // Checked before the read because pRecBody holds no more. After this failure the position stands
  // behind the header, with the body unread.
  if (*len > kMaxRecordBody) return -1;
  // Bytes past len are left from earlier records, so readers must test len before using a field.
  if (*len > 0 && pFile->Read(pRecBody.data(), *len) != *len) return -1;
  return 0;
}

std::uint32_t TBookFcb::ReadStrm(void* buf, std::uint32_t n) {
  if (pFile == nullptr || n > 0x7FFFFFFF) return 0;
  return static_cast<std::uint32_t>(pFile->Read(buf, static_cast<std::int32_t>(n)));
}

std::uint32_t TBookFcb::WriteStrm(const void* buf, std::uint32_t n) {
  if (pFile == nullptr || n > 0x7FFFFFFF) return 0;
  return static_cast<std::uint32_t>(pFile->Write(buf, static_cast<std::int32_t>(n)));
}

std::int32_t TBookFcb::Lseek(std::int32_t pos) {
  if (pFile == nullptr || pos < 0 || pos > pFile->Size()) return -1;
  pFile->Seek(pos, 0);
  return pFile->dwError() == 0 ? pos : -1;
}

std::int32_t TBookFcb::Tell() const { return pFile ? pFile->Tell() : 0; }
std::int32_t TBookFcb::StreamSize() const { return pFile ? pFile->Size() : 0; }

// Collects what the globals hold up to their EOF or the first failed read; sheets found before a
// failed read still count, unless the string table is unusable.
int TBookFcb::LoadSheetList() {
  pSheetList.clear();
  if (Lseek(0) != 0) return 0;
  nVerYear = -1;
  const std::int32_t streamSize = StreamSize();
  std::uint16_t lastId = 0;
  const std::uint8_t* body = pRecBody.data();
  for (;;) {
    std::uint16_t id, len;
    if (ReadRec(&id, &len) != 0) break;
    // Remembers the last record that was not a CONTINUE, so in SST, CONTINUE, CONTINUE both
    // continuations go to the string table, while one after another record is ignored.
    if (id != kRecContinue) lastId = id;
    if (id == kRecEof) break;
    switch (id) {
      case kRecFilePass:
        // A decrypted stream keeps its FILEPASS; any other is not read on.
        if (fDecrypted) break;
        fFilePass = 1;
        return 0;
      // A PROTECT of the globals locks the book's structure (its sheets),
      // which guards editing, not reading: the desktop program stores such a
      // book encrypted with the default password, and saved unencrypted from
      // a template it keeps the lock; both open.
      case kRecXf:
        // A zero word at offset 4 marks FirstXf as not yet filled, so an XF with 0 there is
        // replaced by the next one.
        if (Le16(FirstXf.data() + 4) == 0)
          std::memcpy(FirstXf.data(), body, len < FirstXf.size() ? len : FirstXf.size());
        break;
      case kRecSst:
      case kRecContinue:
        // A string table that cannot be kept whole makes the book unreadable:
        // its texts would read as empty.
        if ((id == kRecSst || lastId == kRecSst) &&
            pStrBlock->BlockAreaCopy(std::span<const std::uint8_t>(body, len)) == -40)
          return 0;
        break;
      case kRecExtSst:
        pStrBlock->FF_TableSet(std::span<const std::uint8_t>(body, len));
        break;
      case kRecRecalcId:
        if (!pRecalcId && len == 8) {
          pRecalcId.emplace();
          std::memcpy(pRecalcId->data(), body, 8);
        }
        break;
      case kRecBoundSheet: {
        if (len < 7) break;
        XLBOUNDSHEET_t sheet;
        sheet.pos = static_cast<std::int32_t>(Le32(body));
        sheet.option = Le16(body + 4);
        std::size_t count = body[6];
        if (fBiff8) {
          if (len < 8) break;
          bool wide = (body[7] & 0x01) != 0;
          std::size_t avail = len - 8u;
          if (wide) {
            // The stored length is held to the bytes present: with len 20, avail is 12, so a
            // claimed 10 wide characters become 6.
            count = std::min(count, avail / 2);
            sheet.name.resize(count);
            for (std::size_t i = 0; i < count; ++i) sheet.name[i] = char16_t(Le16(body + 8 + 2 * i));
          } else {
            count = std::min(count, avail);
            sheet.name.resize(count);
            // 8-bit characters are the low halves of UTF-16 units, so widening converts them
            // without a code page.
            for (std::size_t i = 0; i < count; ++i) sheet.name[i] = char16_t(body[8 + i]);
          }
        } else {
          count = std::min(count, std::size_t(len - 7u));
          sheet.name = platform::AnsiToUtf16(
              std::string_view(reinterpret_cast<const char*>(body + 7), count));
        }
        // A sheet whose BOF lies outside the stream cannot be read; it is kept
        // in the list (so that sheet numbers stay those of the book) but any
        // seek to it fails.
        if (sheet.pos < 0 || sheet.pos >= streamSize) sheet.pos = -1;
        // The limit keeps the count within the 16 bits of nSheetCnt.
        if (pSheetList.size() < 0x7FFF) pSheetList.push_back(std::move(sheet));
        break;
      }
      default:
        break;
    }
  }
  // Runs after the loop, since the table may extend over several CONTINUE records.
  if (pStrBlock->SetStringTable() == -40) return 0;  // texts would read as empty
  return static_cast<int>(pSheetList.size());
}

int TBookFcb::SeekSheetTop(int SheetNo) {
  if (SheetNo < 0 || SheetNo >= static_cast<int>(pSheetList.size())) return -1;
  std::int32_t pos = pSheetList[static_cast<std::size_t>(SheetNo)].pos;
  if (pos < 0 || Lseek(pos) != pos) return -1;
  return SheetNo;
}

double TBookFcb::RKtoDOUBLE(std::int32_t rk, int* bCanConvertLong) {
  double value;
  bool whole;
  const std::uint32_t u = static_cast<std::uint32_t>(rk);
  if (u & 0x02) {
    // Bit 1 marks an integer in the upper 30 bits, bit 0 a division by 100: 0xC0E7 gives 12345,
    // then 123.45.
    const std::int32_t n = rk >> 2;  // arithmetic shift keeps the sign
    value = static_cast<double>(n);
    whole = true;
  } else {
    // The upper 30 bits are the top of a double whose other 34 bits are 0: 0x3FF00000 gives 1.0.
    const std::uint64_t bits = static_cast<std::uint64_t>(u & 0xFFFFFFFCu) << 32;
    std::memcpy(&value, &bits, sizeof value);
    whole = false;
  }
  if (u & 0x01) value /= 100.0;
  if (bCanConvertLong != nullptr) {
    // An undivided 30-bit integer always fits. Other values are tested: 12300 / 100 is 123 and
    // gives 1, 123.45 gives 0; a NaN fails the range test and also gives 0.
    if (whole && !(u & 0x01)) {
      *bCanConvertLong = 1;
    } else {
      *bCanConvertLong = (value >= -2147483648.0 && value <= 2147483647.0 &&
                          std::floor(value) == value)
                             ? 1
                             : 0;
    }
  }
  return value;
}

}  // namespace QorvexR
