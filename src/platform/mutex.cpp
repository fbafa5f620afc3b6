#include "platform/mutex.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace QorvexR::platform {
namespace {

// The lock is a flag with its owner under a plain mutex; a timed wait is a
// wait on a condition variable (a mutex with a timed lock would do the same,
// but its clock-based lock is invisible to the race detectors).
struct MutexState {
  std::mutex guard;
  std::condition_variable freed;
  std::thread::id owner{};  // no thread while the lock is free
  unsigned depth = 0;
};

// Created on first use and never destroyed, so that a call made while static
// objects are torn down at exit still finds it.
union Holder {
  MutexState state;
  Holder() : state() {}
  ~Holder() {}
};

std::atomic<bool> g_created{false};

MutexState& State() {
  static Holder holder;
  g_created.store(true, std::memory_order_release);
  return holder.state;
}

}  // namespace

bool OpenMutex::Lock(unsigned ms) {
  MutexState& s = State();
  const std::thread::id self = std::this_thread::get_id();
  std::unique_lock<std::mutex> lock(s.guard);
  if (s.owner == self) {
    ++s.depth;
    return true;
  }
  auto isFree = [&s] { return s.owner == std::thread::id{}; };
  if (ms == kInfinite) {
    s.freed.wait(lock, isFree);
  } else if (!s.freed.wait_for(lock, std::chrono::milliseconds(ms), isFree)) {
    return false;
  }
  s.owner = self;
  s.depth = 1;
  return true;
}

bool OpenMutex::Unlock() {
  if (!g_created.load(std::memory_order_acquire)) return false;
  MutexState& s = State();
  std::unique_lock<std::mutex> lock(s.guard);
  if (s.owner != std::this_thread::get_id()) return false;
  if (--s.depth == 0) {
    s.owner = std::thread::id{};
    lock.unlock();
    s.freed.notify_one();
  }
  return true;
}

std::string OpenMutex::Name() {
  char name[32];
  std::snprintf(name, sizeof name, "QorvexNetR5%d", static_cast<int>(::getpid()));
  return name;
}

}  // namespace QorvexR::platform
