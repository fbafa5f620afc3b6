/*
 * Exercises File on one path in the temporary directory: positioned writes and reads, size, and
 * opening.
 */
#include "platform/file.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

namespace QorvexR::platform {
namespace {

TEST(File, WritesReadsAndReportsSize) {
  auto path = (std::filesystem::temp_directory_path() / "qorvex_file_test.bin").string();
  File f;
  ASSERT_TRUE(f.Open(path, OpenHow::kOpenAlways));
  // Writing past the end extends the file: offset 10 plus 3 bytes gives the size 13, and a read of
  // 8 from there returns 3.
  ASSERT_EQ(f.WriteAt(10, "abc", 3), 3);
  EXPECT_EQ(f.Size(), 13);
  char buf[8] = {};
  EXPECT_EQ(f.ReadAt(10, buf, 8), 3);
  EXPECT_EQ(std::string(buf, 3), "abc");
  EXPECT_EQ(f.ReadAt(-1, buf, 1), -1);
  f.Close();
  std::remove(path.c_str());
  File missing;
  EXPECT_FALSE(missing.Open(path, OpenHow::kOpenExisting));
}

}  // namespace
}  // namespace QorvexR::platform
