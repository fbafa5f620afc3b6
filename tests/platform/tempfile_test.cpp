/*
 * Runs the temporary-file helpers against the real file system: choosing a directory, creating,
 * removing, replacing and comparing files. Each test works in its own ScratchDir, which gets its
 * name from CreateTempFile, so a failure there reaches all of them. Tests that depend on the
 * environment hold a TmpDirEnv while they call the helpers.
 */
#include "platform/tempfile.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace QorvexR::platform {
namespace {

namespace fs = std::filesystem;

// A fresh directory for one test, removed afterwards.
class ScratchDir {
 public:
  // Borrows a unique name from CreateTempFile, deletes that file and uses its path plus ".d" for
  // the directory. The check is an EXPECT because the ASSERT macros return from the function,
  // which a constructor does not allow.
  ScratchDir() {
    File f;
    std::string p;
    EXPECT_EQ(CreateTempFile("", "QTD", f, p), 0);
    f.Close();
    RemoveFile(p);
    path_ = p + ".d";
    fs::create_directory(path_);
  }
  ~ScratchDir() {
    // With an error code, a failed removal is ignored; an exception leaving the destructor would
    // end the process.
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using qtest::TmpDirEnv;

TEST(TempFile, TempDirectoryFollowsTmpdirOnlyWhenItIsADirectory) {
  ScratchDir dir;
  {
    TmpDirEnv env(dir.path().c_str());
    EXPECT_EQ(TempDirectory(), dir.path());
  }
  {
    // Trailing slashes are dropped from the result, so paths built from it have a single
    // separator.
    TmpDirEnv env((dir.path() + "//").c_str());
    EXPECT_EQ(TempDirectory(), dir.path());
  }
  {
    TmpDirEnv env((dir / "missing").c_str());
    EXPECT_EQ(TempDirectory(), "/tmp");
  }
  {
    // The unnamed stream is destroyed at the end of the statement, so the file exists and is
    // closed before the next line.
    std::ofstream(dir / "plain") << "x";
    TmpDirEnv env((dir / "plain").c_str());
    EXPECT_EQ(TempDirectory(), "/tmp");
  }
  {
    TmpDirEnv env("");
    EXPECT_EQ(TempDirectory(), "/tmp");
  }
  {
    TmpDirEnv env(nullptr);
    EXPECT_EQ(TempDirectory(), "/tmp");
  }
}

TEST(TempFile, CreatesUniquePrivateFilesWithThePrefix) {
  ScratchDir dir;
  std::set<std::string> names;
  const std::regex pattern(dir.path() + "/XLC[0-9A-F]{8}\\.tmp");
  for (int i = 0; i < 50; ++i) {
    File f;
    std::string path;
    ASSERT_EQ(CreateTempFile(dir.path(), "XLC", f, path), 0);
    EXPECT_TRUE(std::regex_match(path, pattern)) << path;
    EXPECT_TRUE(names.insert(path).second) << path;
    struct stat st;
    ASSERT_EQ(::fstat(f.fd(), &st), 0);
    // The mask keeps the permission bits and drops the file type; 0600 gives access to the owner
    // alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(st.st_size, 0);
    // Close-on-exec keeps the descriptor from passing to programs the process starts.
    EXPECT_TRUE(::fcntl(f.fd(), F_GETFD) & FD_CLOEXEC);
    EXPECT_EQ(f.WriteAt(0, "ab", 2), 2);  // opened for writing and reading
    char buf[2];
    EXPECT_EQ(f.ReadAt(0, buf, 2), 2);
  }
  // Files stay on disk after their File objects are gone, and nothing else is left beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 50);
}

TEST(TempFile, EmptyDirectoryMeansTheTemporaryDirectory) {
  ScratchDir dir;
  TmpDirEnv env(dir.path().c_str());
  File f;
  std::string path;
  ASSERT_EQ(CreateTempFile("", "XLE", f, path), 0);
  EXPECT_EQ(fs::path(path).parent_path().string(), dir.path());
  EXPECT_EQ(fs::path(path).filename().string().substr(0, 3), "XLE");
}

TEST(TempFile, CreationFailuresAreNegative) {
  ScratchDir dir;
  File f;
  // The marker text shows that a failed call leaves the output path as it was.
  std::string path = "unchanged";
  EXPECT_EQ(CreateTempFile(dir / "missing", "XLC", f, path), -ENOENT);
  // A prefix with a slash could place the file outside the given directory, so it is refused as an
  // invalid argument.
  EXPECT_EQ(CreateTempFile(dir.path(), "../XLC", f, path), -EINVAL);
  EXPECT_FALSE(f.IsOpen());
  EXPECT_EQ(path, "unchanged");
}

TEST(TempFile, RemoveFileDeletesTheExactName) {
  ScratchDir dir;
  // "?" is an ordinary character in a POSIX file name. The neighbour a_b would vanish if it were
  // taken as a wildcard.
  std::ofstream(dir / "a?b") << "x";
  std::ofstream(dir / "a_b") << "y";
  EXPECT_TRUE(RemoveFile(dir / "a?b"));
  EXPECT_TRUE(fs::exists(dir / "a_b"));
  EXPECT_FALSE(RemoveFile(dir / "a?b"));
  EXPECT_FALSE(RemoveFile(""));
}

TEST(TempFile, ReplaceFileKeepsTheTargetsPermissions) {
  ScratchDir dir;
  std::ofstream(dir / "book.xls") << "old";
  // 0640 differs from the 0600 of a new temporary file, so the final mode tells which of the two
  // was kept.
  ASSERT_EQ(::chmod((dir / "book.xls").c_str(), 0640), 0);
  File f;
  std::string tmp;
  ASSERT_EQ(CreateTempFile(dir.path(), "XLW", f, tmp), 0);
  ASSERT_EQ(f.Write("new", 3), 3);
  f.Close();
  ASSERT_TRUE(ReplaceFile(tmp, dir / "book.xls", true));
  EXPECT_EQ(Slurp(dir / "book.xls"), "new");
  EXPECT_FALSE(fs::exists(tmp));
  struct stat st;
  ASSERT_EQ(::stat((dir / "book.xls").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
}

TEST(TempFile, ReplaceFileWithoutKeepingModeOrTarget) {
  ScratchDir dir;
  File f;
  std::string tmp;
  ASSERT_EQ(CreateTempFile(dir.path(), "XLW", f, tmp), 0);
  f.Close();
  ASSERT_TRUE(ReplaceFile(tmp, dir / "new.xls", true));  // no target yet
  struct stat st;
  ASSERT_EQ(::stat((dir / "new.xls").c_str(), &st), 0);
  // With no target there is no mode to take over, and the temporary file's own remains.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(ReplaceFile(dir / "missing", dir / "new.xls", false));
  // A failed replacement must not cost the existing target.
  EXPECT_TRUE(fs::exists(dir / "new.xls"));
}

TEST(TempFile, SameFileSeesLinksAndNeverThrows) {
  ScratchDir dir;
  std::ofstream(dir / "a") << "x";
  // Same content as a, so only the identity of the file can tell them apart.
  std::ofstream(dir / "b") << "x";
  fs::create_hard_link(dir / "a", dir / "hard");
  fs::create_symlink(dir / "a", dir / "soft");
  EXPECT_TRUE(SameFile(dir / "a", dir / "a"));
  EXPECT_TRUE(SameFile(dir / "a", dir / "hard"));
  EXPECT_TRUE(SameFile(dir / "soft", dir / "a"));
  EXPECT_TRUE(SameFile(dir / "a", dir.path() + "/./a"));
  EXPECT_FALSE(SameFile(dir / "a", dir / "b"));
  EXPECT_FALSE(SameFile(dir / "a", dir / "missing"));
  // Names that lead to no file are never the same file, even when the strings are equal.
  EXPECT_FALSE(SameFile("", ""));
}

}  // namespace
}  // namespace QorvexR::platform
