// The public class: book sessions, book selection, errors.
#include <qorvex/qorvex.h>

#include <map>
#include <new>
#include <vector>

#include "api/state.h"
#include "engine/fcb.h"
#include "engine/session.h"
#include "platform/codepage.h"
#include "platform/messages.h"
#include "platform/mutex.h"
#include "platform/tempfile.h"

namespace QorvexR {
namespace {

// Opens, selects and closes books and reports errors. A component has one work book and any number
// of further books, each described by a record; m_pBookInfo points at the record that other calls
// work on. The public open methods go through OpenWork or OpenEx, which prepare the record, and
// then OpenStep, which checks the arguments and calls the engine. CloseStep undoes this according
// to the open mode. Embedded templates take a detour through a temporary file that belongs to the
// record until it is closed.
constexpr std::size_t kMaxFileNameUnits = 516;
constexpr unsigned kOpenMutexWaitMs = 5000;
constexpr std::int32_t kMaxSheets = 65535;

// File name limits count UTF-16 units, not bytes: a character of four UTF-8 bytes counts as two
// units.
std::size_t Utf16Units(std::string_view s) { return platform::Utf8ToUtf16(s).size(); }

bool KnownVersion(std::int32_t v) {
  return v == 95 || v == 97 || v == 2000 || v == 2002 || v == 2003;
}

}  // namespace


std::int32_t Qorvex::State::OpenStep(tagBOOKINFO* r, OpenKind kind, std::string_view name,
                                     std::string_view tpl, std::int32_t sheetmax,
                                     std::int32_t version, std::string_view embedFile) {
  if (!m_pExcelCtrl || r == nullptr) return -1;
  // A mode other than -1 means the record was used before; what it still holds is closed without
  // saving.
  if (r->nOpenMode != -1) CloseStep(false, r);
  Initialize(true);
  if (name.empty()) {
    SetError(errInvalidFileName);
    return -1;
  }
  if (Utf16Units(name) > kMaxFileNameUnits ||
      (kind == OpenKind::kOpen && Utf16Units(tpl) > kMaxFileNameUnits)) {
    SetError(errMaxFileName);
    return -1;
  }
  if (kind == OpenKind::kCreate) {
    // A sheet count of 0 or less becomes 3, while one above the limit is an error. An unknown
    // version is no error: 2010, for example, becomes 2003.
    if (sheetmax <= 0) sheetmax = 3;
    if (sheetmax > kMaxSheets) {
      SetError(errParam);
      return -1;
    }
    if (!KnownVersion(version)) version = 2003;
  }
  r->pszFileName = std::string(name);
  // The record takes over the temporary file before the engine is called. OpenEmbed compares this
  // path to learn who has to remove the file.
  if (!embedFile.empty()) r->pszEmbedFile = std::string(embedFile);
  // The lock is shared by open calls and covers just the engine call below; after five seconds
  // without it the open is given up.
  if (!platform::OpenMutex::Lock(kOpenMutexWaitMs)) {
    SetError(errMutex);
    return -1;
  }
  std::int32_t rc;
  std::uint32_t id = 0;
  switch (kind) {
    case OpenKind::kCreate:
      rc = XP_CreateVW(name, sheetmax, version, &id);
      // The mode tells CloseStep how to end the session: 1 created, 2 reading, 3 opened in place,
      // 4 opened from a template.
      r->nOpenMode = 1;
      break;
    case OpenKind::kRead:
      rc = XP_ReadOpenW(name, &id);
      r->nOpenMode = 2;
      break;
    case OpenKind::kOpen:
    default:
      if (tpl.empty()) {
        rc = XP_OpenW(name, {}, &id);
        r->nOpenMode = 3;
      } else {
        // With a template the order changes: the template is the file to open and name becomes the
        // second argument.
        rc = XP_OpenW(tpl, name, &id);
        r->nOpenMode = 4;
      }
      break;
  }
  platform::OpenMutex::Unlock();
  // A failed open leaves identifier 0, which the other methods take as not open, so the work book
  // can be tried again.
  r->dwID = rc < 0 ? 0 : id;
  if (rc < 0) SetError(rc);
  return rc;
}

void Qorvex::State::CloseStep(bool mode, tagBOOKINFO* r) {
  if (!m_pExcelCtrl) {
    SetError(errOther);
    return;
  }
  if (r->dwID == 0) {
    SetError(errDontOpen);
    return;
  }
  std::int32_t rc = 0;
  switch (r->nOpenMode) {
    case 1:
      // With mode true the new book is closed normally; with false it is cancelled.
      rc = mode ? XP_Close(r->dwID) : XP_Cancel(r->dwID);
      break;
    case 2:
      // A book opened for reading has nothing to save, so mode plays no part.
      XP_ReadClose(r->dwID);
      rc = 0;
      break;
    case 3:
    case 4:
      rc = XP_OpenClose(r->dwID, mode ? 1 : 0);
      break;
    default:
      return;
  }
  // Cleared once the engine is done, so that a second close ends in errDontOpen and does not pass
  // an old identifier on.
  r->dwID = 0;
  // The temporary template may be needed while the book is open, so it is removed after the engine
  // has closed the book.
  if (!r->pszEmbedFile.empty()) {
    platform::RemoveFile(r->pszEmbedFile);
    r->pszEmbedFile.clear();
  }
  SetError(rc);
  Initialize(false);
}

// Writes an embedded template into a new private "XLE" file.
std::int32_t Qorvex::State::WriteEmbedFile(std::span<const std::uint8_t> bytes, std::string& path) {
  platform::File file;
  if (platform::CreateTempFile(platform::TempDirectory(), "XLE", file, path) != 0) return -1;
  // No bytes give an empty file without a write; a short write counts as a failure.
  bool ok = bytes.empty() || file.WriteAt(0, bytes.data(), bytes.size()) ==
                                 static_cast<std::int64_t>(bytes.size());
  // Close stands first so that it runs even after a failed write; a failing close also spoils the
  // result.
  ok = file.Close() && ok;
  if (!ok) {
    platform::RemoveFile(path);
    path.clear();
    return -1;
  }
  return 0;
}

std::int32_t Qorvex::State::OpenEmbed(std::string_view name, std::span<const std::uint8_t> bytes,
                                      tagBOOKINFO* r) {
  std::string tmp;
  if (WriteEmbedFile(bytes, tmp) != 0) {
    SetError(errCreate);
    return -1;
  }
  // The temporary file is passed twice, as the template to open and as the file the record must
  // remove later.
  std::int32_t rc = OpenStep(r, OpenKind::kOpen, name, tmp, 0, 0, tmp);
  if (r->pszEmbedFile != tmp) platform::RemoveFile(tmp);  // refused before the record took it
  // The record took the file but no book was opened. CloseStep would stop at identifier 0 before
  // removing it, so that is done here.
  if (rc < 0 && r->dwID == 0 && !r->pszEmbedFile.empty()) {
    platform::RemoveFile(r->pszEmbedFile);
    r->pszEmbedFile.clear();
  }
  r->nResult = rc;
  return rc;
}

namespace {

// Reads a stream from its current position to its end.
bool ReadAll(std::istream& stream, std::vector<std::uint8_t>& out) {
  try {
    std::istream::pos_type start = stream.tellg();
    // A stream that knows its position is measured and read in one go: from position 100 to end
    // 350 it takes 250 bytes. Other streams go on to the loop below.
    if (start != std::istream::pos_type(-1)) {
      stream.seekg(0, std::ios::end);
      std::istream::pos_type end = stream.tellg();
      stream.seekg(start);
      if (end != std::istream::pos_type(-1) && end >= start) {
        out.resize(static_cast<std::size_t>(end - start));
        stream.read(reinterpret_cast<char*>(out.data()), static_cast<std::streamsize>(out.size()));
        return true;
      }
    }
    // The failed position calls may have left error flags set, and with those the reads below
    // would return nothing.
    stream.clear();
    char buf[65536];
    // The last, partial block sets the fail state but still has bytes, hence the check of gcount.
    // 150000 bytes arrive as 65536, 65536 and 18928.
    while (stream.read(buf, sizeof buf) || stream.gcount() > 0) {
      out.insert(out.end(), buf, buf + stream.gcount());
    }
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

// ---- Construction ----------------------------------------------------------

Qorvex::Qorvex() : m_(std::make_unique<State>()) { m_->Initialize(true); }

// Closes the work book and then the further books without saving, so changes not yet closed with
// CloseBook(true) or CloseBookEx(true) are dropped. Exceptions are swallowed because a destructor
// must not let them out.
Qorvex::~Qorvex() {
  try {
    if (m_->m_WorkBook.nOpenMode != -1) m_->CloseStep(false, &m_->m_WorkBook);
    State::InitBookInfo(m_->m_WorkBook, true);
    // Ex books cannot be reached once the component is gone: they are
    // discarded like the work book.
    for (auto& [id, rec] : m_->exBooks) {
      if (rec->nOpenMode != -1) m_->CloseStep(false, rec.get());
      State::InitBookInfo(*rec, true);
    }
  } catch (...) {
  }
}

// Does nothing; books are closed by CloseBook, CloseBookEx or the destructor.
void Qorvex::Dispose() {}

// ---- Sessions on the work book ---------------------------------------------

// Opens the work book with open(record), refusing while it is open.
template <class Open>
std::int32_t Qorvex::State::OpenWork(Open&& open) {
  try {
    if (m_WorkBook.dwID != 0) {
      SetError(errDoubleOpen);
      return -1;
    }
    InitBookInfo(m_WorkBook, true);
    const std::int32_t rc = open(&m_WorkBook);
    // The work book becomes the current book even if opening failed, so a further book selected
    // before is no longer current.
    m_pBookInfo = &m_WorkBook;
    return rc;
  } catch (...) {
    SetError(errMemory1);
    return -1;
  }
}

std::int32_t Qorvex::CreateBook(std::string_view strFileName, std::int32_t sheetmax,
                                std::int32_t version) {
  return m_->OpenWork([&](tagBOOKINFO* r) {
    return r->nResult = m_->OpenStep(r, OpenKind::kCreate, strFileName, {}, sheetmax, version, {});
  });
}

std::int32_t Qorvex::ReadBook(std::string_view strFileName) {
  return m_->OpenWork([&](tagBOOKINFO* r) {
    return r->nResult = m_->OpenStep(r, OpenKind::kRead, strFileName, {}, 0, 0, {});
  });
}

std::int32_t Qorvex::OpenBook(std::string_view strFileName, std::string_view strOverlay) {
  return m_->OpenWork([&](tagBOOKINFO* r) {
    return r->nResult = m_->OpenStep(r, OpenKind::kOpen, strFileName, strOverlay, 0, 0, {});
  });
}

std::int32_t Qorvex::OpenBookEmbed(std::string_view strFileName,
                                   std::span<const std::uint8_t> bytes) {
  return m_->OpenWork([&](tagBOOKINFO* r) { return m_->OpenEmbed(strFileName, bytes, r); });
}

// A null template can't be opened, so this form just reports an error; an already open work book
// is reported first.
std::int32_t Qorvex::OpenBookEmbed(std::string_view, std::nullptr_t) {
  if (m_->m_WorkBook.dwID != 0) {
    m_->SetError(errDoubleOpen);
    return -1;
  }
  m_->SetError(errEmbedFile);
  return -1;
}

std::int32_t Qorvex::OpenBookEmbed(std::string_view strFileName, std::istream& stream) {
  try {
    // Tested before the stream is read, so a refused call does not use up the caller's data.
    if (m_->m_WorkBook.dwID != 0) {
      m_->SetError(errDoubleOpen);
      return -1;
    }
    std::vector<std::uint8_t> bytes;
    if (!ReadAll(stream, bytes)) {
      m_->SetError(errEmbedFile);
      return -1;
    }
    // The span points into the local vector, which is enough because OpenEmbed writes the bytes to
    // a file before returning.
    return OpenBookEmbed(strFileName, std::span<const std::uint8_t>(bytes));
  } catch (...) {
    m_->SetError(errMemory1);
    return -1;
  }
}

void Qorvex::CloseBook(bool mode) {
  try {
    m_->CloseStep(mode, &m_->m_WorkBook);
    // The record is reset whatever CloseStep reported, so a failed close does not block the next
    // open.
    State::InitBookInfo(m_->m_WorkBook, true);
  } catch (...) {
    m_->SetError(errMemory1);
  }
}

// ---- Further books ---------------------------------------------------------

// Makes a fresh book record, opens it with open(record) and makes it the
// current book; pID receives its identifier (0 when none could be made).
template <class Open>
std::int32_t Qorvex::State::OpenEx(std::uint32_t& pID, Open&& open) {
  pID = 0;
  try {
    const std::uint32_t id = NewEx();
    if (id == 0) {
      SetError(errMemory1);
      return -1;
    }
    tagBOOKINFO* r = FindEx(id);
    // Set before opening, so the caller holds an identifier even if the open fails and can drop
    // the record with CloseBookEx.
    pID = id;
    const std::int32_t rc = open(r);
    // The new book becomes current, also after a failed open; SelectBook switches back.
    m_pBookInfo = r;
    return rc;
  } catch (...) {
    SetError(errMemory1);
    return -1;
  }
}

std::int32_t Qorvex::CreateBookEx(std::string_view strFileName, std::int32_t sheetmax,
                                  std::int32_t version, std::uint32_t& pID) {
  return m_->OpenEx(pID, [&](tagBOOKINFO* r) {
    return r->nResult = m_->OpenStep(r, OpenKind::kCreate, strFileName, {}, sheetmax, version, {});
  });
}

std::int32_t Qorvex::ReadBookEx(std::string_view strFileName, std::uint32_t& pID) {
  return m_->OpenEx(pID, [&](tagBOOKINFO* r) {
    return r->nResult = m_->OpenStep(r, OpenKind::kRead, strFileName, {}, 0, 0, {});
  });
}

std::int32_t Qorvex::OpenBookEx(std::string_view strFileName, std::string_view strOverlay,
                                std::uint32_t& pID) {
  return m_->OpenEx(pID, [&](tagBOOKINFO* r) {
    return r->nResult = m_->OpenStep(r, OpenKind::kOpen, strFileName, strOverlay, 0, 0, {});
  });
}

std::int32_t Qorvex::OpenBookEmbedEx(std::string_view strFileName,
                                     std::span<const std::uint8_t> bytes, std::uint32_t& pID) {
  return m_->OpenEx(pID, [&](tagBOOKINFO* r) { return m_->OpenEmbed(strFileName, bytes, r); });
}

std::int32_t Qorvex::OpenBookEmbedEx(std::string_view, std::nullptr_t, std::uint32_t& pID) {
  pID = 0;
  m_->SetError(errEmbedFile);
  return -1;
}

std::int32_t Qorvex::OpenBookEmbedEx(std::string_view strFileName, std::istream& stream,
                                     std::uint32_t& pID) {
  // Cleared first so that a failed read does not leave an old identifier in the caller's variable.
  pID = 0;
  try {
    std::vector<std::uint8_t> bytes;
    if (!ReadAll(stream, bytes)) {
      m_->SetError(errEmbedFile);
      return -1;
    }
    return OpenBookEmbedEx(strFileName, std::span<const std::uint8_t>(bytes), pID);
  } catch (...) {
    m_->SetError(errMemory1);
    return -1;
  }
}

void Qorvex::CloseBookEx(bool mode, std::uint32_t uiID) {
  try {
    tagBOOKINFO* r = m_->FindEx(uiID);
    if (r == nullptr) {
      m_->SetError(errFileHandle);
      return;
    }
    m_->CloseStep(mode, r);
    State::InitBookInfo(*r, true);
    // The pointer must leave the record before the erase below destroys it. It moves to a blank
    // record, not to the work book, so the caller has to select a book next.
    if (m_->m_pBookInfo == r) {
      m_->m_NoBook = tagBOOKINFO{};
      m_->m_pBookInfo = &m_->m_NoBook;
    }
    m_->exBooks.erase(uiID);
  } catch (...) {
    m_->SetError(errMemory1);
  }
}

void Qorvex::SelectBook(std::uint32_t uiID) {
  // Identifier 0 stands for the work book, whether or not it is open.
  if (uiID == 0) {
    m_->m_pBookInfo = &m_->m_WorkBook;
    return;
  }
  tagBOOKINFO* r = m_->FindEx(uiID);
  // An unknown identifier sets the error and leaves the current book selected.
  if (r == nullptr) {
    m_->SetError(errFileHandle);
    return;
  }
  m_->m_pBookInfo = r;
}

// ---- Queries ---------------------------------------------------------------

std::string Qorvex::GetFileName() const { return m_->m_pBookInfo->pszFileName; }

std::int32_t Qorvex::GetOpenMode() const { return m_->m_pBookInfo->nOpenMode; }

void Qorvex::GetVersion(std::int32_t& version) const {
  if (!m_->IsValid()) return;
  std::int32_t v = XP_GetVersion(m_->m_pBookInfo->dwID);
  // A negative result is an error, so the caller's value is kept; GetVersionExA hands over
  // whatever it gets.
  if (v >= 0) version = v;
}

void Qorvex::GetVersionExA(std::int32_t& version) const {
  if (!m_->IsValid()) return;
  version = XP_GetVersionEx(m_->m_pBookInfo->dwID);
}

xlErrorNo Qorvex::ErrorNo() const { return m_->m_nErrorNo; }

void Qorvex::ClearError() { m_->m_nErrorNo = errNoError; }

std::string Qorvex::ErrorMessage() const {
  const char* text = platform::ErrorMessageText(m_->m_nErrorNo);
  // An error number without a text gives an empty string, since a std::string must not be built
  // from null.
  return text == nullptr ? std::string() : std::string(text);
}

}  // namespace QorvexR
