/*
 * Replaces the global operator new and delete of the test program so that one chosen allocation of
 * a thread fails. Arm resets the thread's count and installs a hook for the library's kAlloc fault
 * point; from then on both routes pass through Fails and share one count. Disarm ends the counting
 * and returns the total, and Fired tells whether the failure happened. Memory comes from malloc
 * and aligned_alloc, so each delete form can end in free.
 */
#include "support/failing_new.h"

#include <cerrno>
#include <cstdlib>
#include <execinfo.h>
#include <new>
#include <unistd.h>

#include "platform/fault.h"

namespace qtest::alloc {
namespace {

// Per thread, so allocations made on other threads neither advance nor use up a count armed here.
thread_local bool t_counting = false;
thread_local long t_count = 0;
thread_local long t_failAt = 0;
thread_local bool t_fired = false;

// Counts one allocation; true when it is the one to fail.
bool Fails() noexcept {
  if (!t_counting) return false;
  // Exact match, so one allocation fails per Arm and later ones succeed. The count is raised
  // first: a fail_at of 0 never matches and just counts.
  if (++t_count != t_failAt) return false;
  t_fired = true;
  // QORVEX_ALLOC_BACKTRACE=1 shows where each failing allocation is made.
  static const bool trace = [] {
    const char* v = std::getenv("QORVEX_ALLOC_BACKTRACE");
    return v != nullptr && v[0] == '1';
  }();
  if (trace) {
    void* frames[48];
    const int n = ::backtrace(frames, 48);
    ::backtrace_symbols_fd(frames, n, 2);
    ::write(2, "----\n", 5);
  }
  return true;
}

int LibraryAllocation(QorvexR::platform::FaultPoint point) {
  return point == QorvexR::platform::FaultPoint::kAlloc && Fails() ? ENOMEM : 0;
}

// malloc(0) may return null, which the operators would take for a failure.
void* Take(std::size_t n) noexcept { return std::malloc(n == 0 ? 1 : n); }

void* TakeAligned(std::size_t n, std::align_val_t al) noexcept {
  const std::size_t a = static_cast<std::size_t>(al);
  // aligned_alloc wants a multiple of the alignment: 20 bytes at 16 become 35 / 16 * 16 = 32.
  const std::size_t size = (n + a - 1) / a * a;
  return std::aligned_alloc(a, size == 0 ? a : size);
}

}  // namespace

void Arm(long fail_at) {
  QorvexR::platform::SetFaultHook(&LibraryAllocation);
  t_count = 0;
  t_failAt = fail_at;
  t_fired = false;
  // Switched on last, so that nothing Arm itself does is counted.
  t_counting = true;
}

long Disarm() {
  t_counting = false;
  QorvexR::platform::SetFaultHook(nullptr);
  return t_count;
}

bool Fired() { return t_fired; }

// One level deep: a second Pause(true) would save false, and Pause(false) would then leave
// counting off.
void Pause(bool on) {
  thread_local bool t_was = false;
  if (on) {
    t_was = t_counting;
    t_counting = false;
  } else {
    t_counting = t_was;
  }
}

}  // namespace qtest::alloc

using qtest::alloc::Fails;

void* operator new(std::size_t n) {
  void* p = Fails() ? nullptr : qtest::alloc::Take(n);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
// Forwards, so Fails is asked once.
void* operator new[](std::size_t n) { return ::operator new(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return Fails() ? nullptr : qtest::alloc::Take(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return Fails() ? nullptr : qtest::alloc::Take(n); }
void* operator new(std::size_t n, std::align_val_t al) {
  void* p = Fails() ? nullptr : qtest::alloc::TakeAligned(n, al);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}
void* operator new[](std::size_t n, std::align_val_t al) { return ::operator new(n, al); }
void* operator new(std::size_t n, std::align_val_t al, const std::nothrow_t&) noexcept {
  return Fails() ? nullptr : qtest::alloc::TakeAligned(n, al);
}
void* operator new[](std::size_t n, std::align_val_t al, const std::nothrow_t&) noexcept {
  return Fails() ? nullptr : qtest::alloc::TakeAligned(n, al);
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
