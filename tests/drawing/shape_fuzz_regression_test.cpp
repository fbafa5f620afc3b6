// Every input of tests/data/fuzz/drawing goes through the fuzz target's walk
// (WalkRulesBroken): the rules of the walk hold for each.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "drawing/shape_walk.h"
#include "support/test_support.h"

namespace QorvexR {
namespace {

TEST(ShapeFuzzRegression, StoredInputsWalkWithinTheRules) {
  int files = 0;
  for (const auto& e : std::filesystem::directory_iterator(qtest::DataPath("fuzz/drawing"))) {
    if (e.path().extension() != ".xls") continue;
    ++files;
    EXPECT_EQ(WalkRulesBroken(e.path().string(), static_cast<std::size_t>(e.file_size())), "") << e.path();
  }
  EXPECT_GE(files, 6);
}

}  // namespace
}  // namespace QorvexR
