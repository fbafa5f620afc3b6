#include "engine/session.h"

#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <new>
#include <utility>

#include "biff/globals.h"
#include "biff/record_ids.h"
#include "engine/book_close.h"
#include "engine/fcb.h"
#include "platform/codepage.h"
#include "platform/tempfile.h"
#include "read/record_reader.h"
#include "template/template_import.h"

namespace QorvexR {
namespace {

constexpr std::uint16_t kChartSheetBit = 0x0200;

// Prefix of the temporary file a new book is written into, in the target's
// own directory.
constexpr std::string_view kWorkPrefix = ".qorvex-";

// Runs an engine function's body so that no exception leaves the engine: a
// failed allocation gives -40, anything else -50.
template <class Body>
std::int32_t Contained(Body&& body) noexcept {
  try {
    return body();
  } catch (const std::bad_alloc&) {
    return -40;
  } catch (...) {
    return -50;
  }
}

// Removes a work file unless the session that it was made for keeps it.
class WorkFileGuard {
 public:
  explicit WorkFileGuard(const std::string& path) : path_(path) {}
  ~WorkFileGuard() {
    if (!kept_) platform::RemoveFile(path_);
  }
  WorkFileGuard(const WorkFileGuard&) = delete;
  WorkFileGuard& operator=(const WorkFileGuard&) = delete;
  void Keep() { kept_ = true; }

 private:
  const std::string& path_;
  bool kept_ = false;
};

std::string DirectoryOf(const std::string& path) {
  std::filesystem::path p(path);
  std::filesystem::path dir = p.parent_path();
  return dir.empty() ? std::string(".") : dir.string();
}

// Gives the finished work file the permissions a new file of the caller
// would have had (the temporary file is created private).
void GiveDefaultMode(const std::string& path) {
  mode_t mask = ::umask(0);
  ::umask(mask);
  ::chmod(path.c_str(), 0666 & ~mask);
}

// Ends the storage of a block: commits and closes it when commit is set,
// otherwise only closes it. Then the work file either replaces the target
// (written books) or is removed (books that were not written). Returns 0 or
// -5.
int EndStorage(CFCB& fcb, bool commit) {
  int rc = 0;
  TBookFcb& book = *fcb.pBookFcb;
  if (commit) {
    if (Contained([&] { return book.CloseFile(); }) != 0) rc = -5;
  } else {
    book.Abandon();
  }
  if (fcb.fReadMode) return rc;
  if (!fcb.workFile.empty()) {
    if (fcb.fWritten && rc == 0) {
      if (fcb.replaceOnClose) {
        struct stat st;
        const bool existed = ::stat(fcb.pszFileName.c_str(), &st) == 0;
        if (!existed) GiveDefaultMode(fcb.workFile);
        if (!platform::ReplaceFile(fcb.workFile, fcb.pszFileName, existed)) {
          platform::RemoveFile(fcb.workFile);
          rc = -5;
        }
      }
    } else {
      platform::RemoveFile(fcb.workFile);
    }
  }
  return rc;
}

// Creates the temporary file that a book for target is written into.
int CreateWorkFile(const std::string& target, platform::File& file, std::string& path) {
  return platform::CreateTempFile(DirectoryOf(target), kWorkPrefix, file, path);
}

// Scans every worksheet of an opened book for a PROTECT record whose first
// word is nonzero. Each scan ends at the sheet's own EOF; substreams nested
// in it (embedded charts) are skipped.
bool HasProtectedSheet(TBookFcb& book) {
  RecordReader rd(book);
  for (const XLBOUNDSHEET_t& sheet : book.pSheetList) {
    if (sheet.option & kChartSheetBit) continue;
    int depth = 0;
    auto marks = [](std::uint16_t id) { return id == kRecBof || id == kRecEof || id == kRecProtect; };
    for (int r = rd.ReadAt(sheet.pos); r == RecordReader::kRead; r = rd.NextWhere(marks)) {
      const std::uint16_t id = rd.id();
      if (id == kRecBof) {
        ++depth;
      } else if (id == kRecEof) {
        if (--depth <= 0) break;
      } else if (id == kRecProtect && depth == 1) {
        std::uint16_t on = 0;
        if (rd.body().U16(0, on) && on != 0) return true;
      }
      if (depth == 0) break;  // the sheet does not start with a BOF
    }
  }
  return false;
}

// Makes the block of a book written from the template tpl into the open
// file work (at workPath) and takes the template in. Nothing is registered
// and the work file is removed unless the whole template was taken in.
int MakeTemplateBlock(TBookFcb& tpl, platform::File work, const std::string& workPath,
                      std::string targetName, bool replaceOnClose, std::uint32_t* pID) {
  auto book = std::make_unique<TBookFcb>();
  if (book->CopyStrm(std::move(work), tpl.fBiff8) != 0) return -303;
  book->fBiff8 = tpl.fBiff8;
  book->nVerYear = -1;
  const std::int32_t sheets = tpl.nSheetCnt;
  auto fcb = std::make_unique<CFCB>(std::move(book), std::move(targetName), sheets);
  fcb->workFile = workPath;
  fcb->replaceOnClose = replaceOnClose;
  fcb->pszDefFont = platform::Utf8ToAnsi(fcb->IsBiff8() ? "ＭＳ Ｐゴシック" : "明朝");
  for (std::int32_t no = 0; no < sheets; ++no) {
    CSCB* sheet = fcb->scbCtrl.GetSCB(no);
    if (sheet == nullptr) return -40;
    const XLBOUNDSHEET_t& entry = tpl.pSheetList[std::size_t(no)];
    // The template's name, as long as it is; an empty one leaves the sheet
    // its default name.
    if (!entry.name.empty()) sheet->sheetName = entry.name;
    sheet->sheetState = entry.option;
  }
  int rc = TempToNewFile(fcb.get(), &tpl);
  if (rc == 0 && fcb->fProtected) rc = -304;
  if (rc != 0) {
    fcb->pBookFcb->Abandon();
    return rc;
  }
  std::uint32_t id = RegisterFcb(std::move(fcb));
  if (id == 0) return -40;
  *pID = id;
  return 0;
}

// New book from a template into the open file work. The caller removes the
// work file when this fails.
int CreateFromTemplate(const std::string& tplPath, platform::File work, const std::string& workPath,
                       std::string targetName, bool replaceOnClose, std::uint32_t* pID) {
  TBookFcb tpl;
  int rc = tpl.OpenFile(tplPath);
  if (rc != 0) return rc == -4 ? -9 : rc == -5 ? -306 : -302;
  if (HasProtectedSheet(tpl)) {
    tpl.CloseFile();
    return -304;
  }
  rc = MakeTemplateBlock(tpl, std::move(work), workPath, std::move(targetName), replaceOnClose, pID);
  tpl.CloseFile();
  return rc;
}

}  // namespace

std::int32_t XP_CreateVW(std::string_view szFileName, std::int32_t SheetMax, std::int32_t nVersion,
                         std::uint32_t* pID) {
  if (SheetMax < 1) SheetMax = nVersion < 97 ? 16 : 3;
  return XP_Create9597W(szFileName, SheetMax, nVersion, pID);
}

std::int32_t XP_Create9597W(std::string_view szFileName, std::int32_t SheetMax,
                            std::int32_t ExcelVerNo, std::uint32_t* pID) {
  return Contained([&]() -> std::int32_t {
    if (szFileName.empty() || pID == nullptr) return -9;
    bool seed = true;
    if (SheetMax > 0x40000000) {  // "do not seed" flag of the engine
      SheetMax -= 0x40000000;
      seed = false;
    }
    if (SheetMax < 1) SheetMax = 16;
    const std::string name(szFileName);

    platform::File work;
    std::string workPath;
    if (CreateWorkFile(name, work, workPath) != 0) return -300;
    WorkFileGuard guard(workPath);
    auto book = std::make_unique<TBookFcb>();
    const bool biff8 = ExcelVerNo > 95;
    if (book->CreateFileA(std::move(work), biff8 ? 1 : 0) != 0) return -300;
    book->nVerYear = static_cast<std::int16_t>(ExcelVerNo);
    auto fcb = std::make_unique<CFCB>(std::move(book), name, SheetMax);
    fcb->workFile = workPath;
    fcb->replaceOnClose = true;
    fcb->pszDefFont = platform::Utf8ToAnsi(biff8 ? "ＭＳ Ｐゴシック" : "明朝");
    // Globals of a new book, unless the engine's "do not seed" flag was given.
    const std::int16_t fmt = biff8 ? 1 : 0;
    if ((biff8 ? InitGlobalStart97(&fcb->GlobalList, SheetMax) : InitGlobalStart95(&fcb->GlobalList, SheetMax)) != 0)
      return -40;
    if (seed && (InitGlobalFnt(fmt, &fcb->FontList) != 0 || InitGlobalFmt(fmt, &fcb->FormatList) != 0 ||
                 InitGlobalStl(fmt, &fcb->StyleList) != 0 ||
                 InitGlobalXF(fmt, &fcb->XfList, static_cast<std::int16_t>(ExcelVerNo)) != 0))
      return -40;
    if (fcb->EofList.apd(0x000A) < 0) return -40;
    for (std::int32_t no = 0; no < SheetMax; ++no)
      if (fcb->scbCtrl.GetSCB(no) == nullptr) return -40;
    std::uint32_t id = RegisterFcb(std::move(fcb));
    if (id == 0) return -40;
    guard.Keep();
    *pID = id;
    return 0;
  });
}

std::int32_t XP_CreateTW(std::string_view szFileName, std::string_view szTFileName,
                         std::uint32_t* pID) {
  return Contained([&]() -> std::int32_t {
    if (szFileName.empty() || szTFileName.empty() || pID == nullptr) return -9;
    const std::string target(szFileName);
    const std::string tplPath(szTFileName);
    if (platform::SameFile(tplPath, target)) return -301;
    platform::File work;
    std::string workPath;
    if (CreateWorkFile(target, work, workPath) != 0) return -301;
    WorkFileGuard guard(workPath);
    if (CopyFile2(tplPath, work) != 1) return -301;
    const int rc = CreateFromTemplate(tplPath, std::move(work), workPath, target, true, pID);
    if (rc == 0) guard.Keep();
    return rc;
  });
}

std::int32_t XP_OpenW(std::string_view szFileName, std::string_view szTFileName, std::uint32_t* pID) {
  return Contained([&]() -> std::int32_t {
    if (pID == nullptr) return -9;
    if (szFileName.empty()) {
      *pID = 0;
      return -9;
    }
    *pID = 0;
    // Everything the session needs is made before the book is registered, so
    // that nothing after that can fail.
    auto over = std::make_unique<OVERFILE>();
    over->szTemplate = std::string(szFileName);
    if (szTFileName.empty()) {
      // In place: the session writes a copy in the temporary directory, which
      // replaces the file when the book is closed with saving.
      platform::File work;
      std::string workPath;
      if (platform::CreateTempFile(platform::TempDirectory(), "XLC", work, workPath) != 0) return -301;
      WorkFileGuard guard(workPath);
      if (CopyFile2(over->szTemplate, work) != 1) return -301;
      over->szWork = workPath;
      over->fTempCopy = 1;
      std::uint32_t id = 0;
      const int rc = CreateFromTemplate(over->szTemplate, std::move(work), workPath, workPath, false, &id);
      if (rc != 0) return rc;
      guard.Keep();
      FcbFromId(id)->pOverFile = std::move(over);
      *pID = id;
      return 0;
    }

    over->szWork = std::string(szTFileName);
    over->fTempCopy = 0;
    std::uint32_t id = 0;
    int rc = XP_CreateTW(szTFileName, szFileName, &id);
    if (rc != 0) return rc;
    std::uint32_t readId = 0;
    rc = XP_Open2W(szFileName, &readId);
    if (rc != 0) {
      XP_Cancel(id);
      return rc;
    }
    over->hReadBook = readId;
    CFCB* fcb = FcbFromId(id);
    fcb->pOverFile = std::move(over);
    fcb->fOverlay = 1;
    *pID = id;
    return 0;
  });
}

std::int32_t XP_ReadOpenW(std::string_view szFileName, std::uint32_t* pID) {
  return XP_Open2W(szFileName, pID);
}

std::int32_t XP_Open2W(std::string_view szFileName, std::uint32_t* pID) {
  return Contained([&]() -> std::int32_t {
    if (szFileName.empty() || pID == nullptr) return -9;
    auto book = std::make_unique<TBookFcb>();
    int rc = book->OpenFile(std::string(szFileName));
    if (rc != 0) return rc == -4 ? -9 : rc == -5 ? -306 : -1;
    // Sheet protection guards editing, not reading: a book opened for reading
    // is read whatever its sheets protect; a template with a protected sheet
    // is refused by the template opens, since it is to be edited.
    const std::int32_t sheets = book->nSheetCnt;
    std::vector<XLBOUNDSHEET_t> list = book->pSheetList;
    auto fcb = std::make_unique<CFCB>(std::move(book), std::string(szFileName), sheets);
    fcb->pszDefFont = platform::Utf8ToAnsi(fcb->IsBiff8() ? "ＭＳ Ｐゴシック" : "明朝");
    for (std::int32_t no = 0; no < sheets; ++no) {
      CSCB* sheet = fcb->scbCtrl.GetSCB(no);
      sheet->sheetName = list[std::size_t(no)].name;
      sheet->sheetState = list[std::size_t(no)].option;
    }
    fcb->fReadMode = 1;
    std::uint32_t id = RegisterFcb(std::move(fcb));
    if (id == 0) return -40;
    XP_StartSheet(id, 0);
    *pID = id;
    return 0;
  });
}

std::int32_t XP_StartSheet(std::uint32_t dwID, std::int32_t SheetNo) {
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr) return -3;
  if (!fcb->fReadMode) return -6;
  if (fcb->pBookFcb->SeekSheetTop(SheetNo) != SheetNo) return -35;
  return 0;
}

std::int32_t XP_SelSheetNo(std::uint32_t dwID, std::int32_t SheetNo) {
  CFCB* fcb = FcbFromId(dwID);
  if (fcb == nullptr) return -2;
  if (SheetNo < 0 || SheetNo >= fcb->nSheetMax) return -4;
  fcb->nCurSheet = SheetNo;
  return 0;
}

std::int32_t XP_Close(std::uint32_t dwID) {
  return Contained([&]() -> std::int32_t {
    CFCB* fcb = FcbFromId(dwID);
    if (fcb == nullptr) return -3;
    if (fcb->fReadMode) return XP_Cancel(dwID);

    // The active sheet must be visible: a hidden one gives way to the next
    // visible sheet, wrapping round; when no sheet is visible the active sheet
    // is made visible.
    if (CSCB* active = fcb->scbCtrl.Get(fcb->nActiveSheet); active == nullptr || active->IsHidden()) {
      const std::int32_t count = fcb->nSheetMax;
      std::int32_t start = active == nullptr ? 0 : fcb->nActiveSheet;
      bool found = false;
      for (std::int32_t step = 1; step <= count; ++step) {
        std::int32_t no = (start + step) % count;
        if (!fcb->scbCtrl.Get(no)->IsHidden()) {
          fcb->nActiveSheet = static_cast<std::uint16_t>(no);
          found = true;
          break;
        }
      }
      if (!found && count > 0) {
        fcb->nActiveSheet = static_cast<std::uint16_t>(start);
        CSCB* sheet = fcb->scbCtrl.Get(start);
        sheet->sheetState = static_cast<std::uint16_t>(sheet->sheetState & 0xFF00);
      }
    }

    std::unique_ptr<CFCB> owned = ReleaseFcb(dwID);
    const int written = Contained([&] { return WriteBookStream(*owned); });
    if (written != 0) {
      EndStorage(*owned, false);  // the unfinished work file is removed
      return written == -40 ? -40 : -5;
    }
    owned->fWritten = 1;
    return EndStorage(*owned, true);
  });
}

std::int32_t XP_Cancel(std::uint32_t dwID) {
  return Contained([&]() -> std::int32_t {
    std::unique_ptr<CFCB> fcb = ReleaseFcb(dwID);
    if (!fcb) return -3;
    const bool written = fcb->fWritten != 0;
    int rc = EndStorage(*fcb, written || fcb->fReadMode);
    return rc;
  });
}

std::int32_t XP_OpenClose(std::uint32_t dwID, std::int32_t Flg) {
  return Contained([&]() -> std::int32_t {
    CFCB* fcb = FcbFromId(dwID);
    if (fcb == nullptr) return -2;
    OVERFILE over;
    if (fcb->pOverFile) over = std::move(*fcb->pOverFile);
    const int rc = Flg ? XP_Close(dwID) : XP_Cancel(dwID);
    if (over.fTempCopy == 0) {
      const bool readClosed = over.hReadBook == 0 || XP_ReadClose(over.hReadBook) == 0;
      return rc != 0 || !readClosed ? -2 : 0;
    }
    if (rc != 0) {
      platform::RemoveFile(over.szWork);
      return -2;
    }
    if (!Flg) return 0;  // the cancel removed the work file; the original is untouched
    // Replace the original atomically: copy the work file next to it, then
    // rename the copy over it. A failure leaves the original as it was; the
    // work file goes either way, so that a failed save leaves nothing behind.
    WorkFileGuard work(over.szWork);
    platform::File copy;
    std::string copyPath;
    if (CreateWorkFile(over.szTemplate, copy, copyPath) != 0) return -2;
    WorkFileGuard copied(copyPath);
    bool ok = CopyFile2(over.szWork, copy) == 1 && copy.Sync();
    ok = copy.Close() && ok;
    if (!ok || !platform::ReplaceFile(copyPath, over.szTemplate, true)) return -2;
    copied.Keep();  // it carries the original's name now
    return 0;
  });
}

std::int32_t XP_ReadClose(std::uint32_t dwID) {
  return Contained([&]() -> std::int32_t {
    std::unique_ptr<CFCB> fcb = ReleaseFcb(dwID);
    if (!fcb) return -2;
    return fcb->pBookFcb->CloseFile() == 0 ? 0 : -2;
  });
}

int CopyFile2(const std::string& src, platform::File& dst) {
  platform::File in;
  if (!in.Open(src, platform::OpenHow::kOpenExisting)) return 0;
  if (!dst.IsOpen() || !dst.Truncate(0)) return 0;
  std::vector<std::uint8_t> buf(65536);
  std::int64_t offset = 0;
  for (;;) {
    std::int64_t n = in.ReadAt(offset, buf.data(), buf.size());
    if (n < 0) return 0;
    if (n == 0) break;
    if (dst.WriteAt(offset, buf.data(), static_cast<std::size_t>(n)) != n) return 0;
    offset += n;
  }
  return 1;
}

}  // namespace QorvexR
