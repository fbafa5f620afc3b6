// Temporary files and whole-file operations: exclusive creation of uniquely
// named files, deletion by exact name, atomic replacement.
#ifndef QORVEX_PLATFORM_TEMPFILE_H
#define QORVEX_PLATFORM_TEMPFILE_H

#include <string>
#include <string_view>

#include "platform/file.h"

namespace QorvexR::platform {

// The system temporary directory: TMPDIR when it names a directory, else
// "/tmp". No trailing slash.
std::string TempDirectory();

// Creates a new empty file <dir>/<prefix><unique hex>.tmp exclusively
// (O_CREAT | O_EXCL, close-on-exec, mode 0600) and opens it for reading and
// writing in file; path receives its name. An empty dir stands for
// TempDirectory(). Returns 0, or minus an errno value (-EINVAL for a prefix
// holding '/').
int CreateTempFile(const std::string& dir, std::string_view prefix, File& file,
                   std::string& path);

// Deletes the file of exactly this name.
bool RemoveFile(const std::string& path);

// Renames from onto to (atomic on one file system). When to exists, from is
// flushed to disk first, so that a crash leaves the old or the new file. With
// keep_mode_of_target the permission bits of an existing to are given to the
// new file first. A symbolic link named to is itself replaced.
bool ReplaceFile(const std::string& from, const std::string& to, bool keep_mode_of_target);

// True when both names designate the same existing file; false on any error.
bool SameFile(const std::string& a, const std::string& b);

}  // namespace QorvexR::platform

#endif  // QORVEX_PLATFORM_TEMPFILE_H
