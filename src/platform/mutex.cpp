#include "platform/mutex.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace QorvexR::platform {
namespace {

struct MutexState {
  std::timed_mutex mutex;
  std::atomic<std::thread::id> owner{};
  unsigned depth = 0;  // touched only by the owner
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
  if (s.owner.load(std::memory_order_relaxed) == self) {
    ++s.depth;
    return true;
  }
  bool taken;
  if (ms == kInfinite) {
    s.mutex.lock();
    taken = true;
  } else {
    taken = s.mutex.try_lock_for(std::chrono::milliseconds(ms));
  }
  if (!taken) return false;
  s.owner.store(self, std::memory_order_relaxed);
  s.depth = 1;
  return true;
}

bool OpenMutex::Unlock() {
  if (!g_created.load(std::memory_order_acquire)) return false;
  MutexState& s = State();
  if (s.owner.load(std::memory_order_relaxed) != std::this_thread::get_id()) return false;
  if (--s.depth == 0) {
    s.owner.store(std::thread::id{}, std::memory_order_relaxed);
    s.mutex.unlock();
  }
  return true;
}

std::string OpenMutex::Name() {
  char name[32];
  std::snprintf(name, sizeof name, "QorvexNetR5%d", static_cast<int>(::getpid()));
  return name;
}

}  // namespace QorvexR::platform
