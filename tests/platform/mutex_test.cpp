/*
 * Checks the name, ownership, time limit and recursion of OpenMutex, whose state is shared by all
 * threads through static calls.
 */
#include "platform/mutex.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <unistd.h>

namespace QorvexR::platform {
namespace {

// Tries the lock from a new thread, since the holder itself would get it again. A successful try
// is undone on that same thread, because no other could release it.
bool LockFromAnotherThread(unsigned ms) {
  bool taken = false;
  std::thread t([&] {
    taken = OpenMutex::Lock(ms);
    if (taken) OpenMutex::Unlock();
  });
  t.join();
  return taken;
}

TEST(OpenMutex, NameCarriesTheProcessId) {
  EXPECT_EQ(OpenMutex::Name(), "QorvexNetR5" + std::to_string(::getpid()));
}

TEST(OpenMutex, SerialisesThreadsAndTimesOut) {
  ASSERT_TRUE(OpenMutex::Lock(5000));
  EXPECT_FALSE(LockFromAnotherThread(30));  // held here: the wait runs out
  // Starts as true, so the false expected below must come from Unlock.
  bool released_elsewhere = true;
  std::thread([&] { released_elsewhere = OpenMutex::Unlock(); }).join();
  EXPECT_FALSE(released_elsewhere);  // only the holder releases
  EXPECT_TRUE(OpenMutex::Unlock());
  EXPECT_TRUE(LockFromAnotherThread(30));
  EXPECT_FALSE(OpenMutex::Unlock());  // not held any more
}

TEST(OpenMutex, HolderMayTakeItAgain) {
  ASSERT_TRUE(OpenMutex::Lock(0));
  ASSERT_TRUE(OpenMutex::Lock(0));
  EXPECT_TRUE(OpenMutex::Unlock());
  EXPECT_FALSE(LockFromAnotherThread(10));  // one Lock still outstanding
  EXPECT_TRUE(OpenMutex::Unlock());
  EXPECT_TRUE(LockFromAnotherThread(OpenMutex::kInfinite));
}

}  // namespace
}  // namespace QorvexR::platform
