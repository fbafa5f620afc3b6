// The memo table: lookups after growth, with colliding hashes, and after
// clearing.
#include "format/memo_table.h"

#include <gtest/gtest.h>

#include <map>

namespace QorvexR {
namespace {

struct Key {
  std::int32_t a;
  std::int32_t b;
};
struct Spread {
  std::size_t operator()(const Key& k) const noexcept { return static_cast<std::size_t>(k.a) * 31u + static_cast<std::size_t>(k.b); }
};
struct Same {  // every key on one slot: lookups must probe past the others
  std::size_t operator()(const Key&) const noexcept { return 7; }
};

template <class Hash>
void Exercise(int n) {
  MemoTable<Key, Hash> t;
  EXPECT_EQ(t.Find({1, 2}), nullptr);
  std::map<std::pair<int, int>, int> want;
  for (int i = 0; i < n; ++i) {
    const Key k{i % 17, i / 17};
    t.Add(k, 1000 + i);
    want[{k.a, k.b}] = 1000 + i;
    t.Add(k, -1);  // a key already present keeps its value
  }
  EXPECT_EQ(t.size(), want.size());
  for (const auto& [k, v] : want) {
    const int* got = t.Find({k.first, k.second});
    ASSERT_NE(got, nullptr) << k.first << "," << k.second;
    EXPECT_EQ(*got, v);
  }
  EXPECT_EQ(t.Find({17, 0}), nullptr);
  EXPECT_EQ(t.Find({-1, -1}), nullptr);
  t.Clear();
  EXPECT_EQ(t.size(), 0u);
  EXPECT_EQ(t.Find({0, 0}), nullptr);
  t.Add({0, 0}, 5);
  ASSERT_NE(t.Find({0, 0}), nullptr);
  EXPECT_EQ(*t.Find({0, 0}), 5);
}

TEST(MemoTable, FindsEveryKeyAcrossGrowth) { Exercise<Spread>(5000); }
TEST(MemoTable, FindsEveryKeyWhenAllHashesCollide) { Exercise<Same>(300); }

}  // namespace
}  // namespace QorvexR
