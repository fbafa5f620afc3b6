// Beginning and ending book sessions.
//
// File names are UTF-8. A new book and a book written from a template are
// written into a temporary file in the target's directory, which replaces the
// target only once the close has written it completely; a cancelled or failed
// session removes only that temporary file, so no session ever destroys a file
// the caller already had.
#ifndef QORVEX_ENGINE_SESSION_H
#define QORVEX_ENGINE_SESSION_H

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file.h"

namespace QorvexR {

// New book. SheetMax below 1 becomes 16 for version 95 and 3 otherwise.
std::int32_t XP_CreateVW(std::string_view szFileName, std::int32_t SheetMax, std::int32_t nVersion,
                         std::uint32_t* pID);
// New book: version 95 gives BIFF5, any later version BIFF8 with that year.
std::int32_t XP_Create9597W(std::string_view szFileName, std::int32_t SheetMax,
                            std::int32_t ExcelVerNo, std::uint32_t* pID);
// Book written from the template szFileName into szTFileName, or, with
// szTFileName empty, the file edited in place.
std::int32_t XP_OpenW(std::string_view szFileName, std::string_view szTFileName, std::uint32_t* pID);
// New book szFileName from the template szTFileName.
std::int32_t XP_CreateTW(std::string_view szFileName, std::string_view szTFileName, std::uint32_t* pID);
// Book opened for reading.
std::int32_t XP_ReadOpenW(std::string_view szFileName, std::uint32_t* pID);
std::int32_t XP_Open2W(std::string_view szFileName, std::uint32_t* pID);

std::int32_t XP_StartSheet(std::uint32_t dwID, std::int32_t SheetNo);
std::int32_t XP_SelSheetNo(std::uint32_t dwID, std::int32_t SheetNo);

std::int32_t XP_Close(std::uint32_t dwID);
std::int32_t XP_Cancel(std::uint32_t dwID);
std::int32_t XP_OpenClose(std::uint32_t dwID, std::int32_t Flg);
std::int32_t XP_ReadClose(std::uint32_t dwID);

// Copies the file src into dst, an open writable file, from its start.
// Returns 1 on success and 0 when src cannot be opened or read or dst cannot
// be written; dst is left alone when src cannot be opened.
int CopyFile2(const std::string& src, platform::File& dst);

}  // namespace QorvexR

#endif  // QORVEX_ENGINE_SESSION_H
