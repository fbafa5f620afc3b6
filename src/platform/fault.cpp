/*
 * Keeps one process-wide hook in an atomic pointer; InjectFault loads it once and calls that copy,
 * so a hook removed meanwhile by another thread cannot become a null call.
 */
#include "platform/fault.h"

#include <atomic>
#include <cerrno>

namespace QorvexR::platform {
namespace {
std::atomic<FaultHook> g_hook{nullptr};
}  // namespace

FaultHook SetFaultHook(FaultHook hook) noexcept { return g_hook.exchange(hook, std::memory_order_acq_rel); }

bool FaultHookInstalled() noexcept { return g_hook.load(std::memory_order_acquire) != nullptr; }

int InjectFault(FaultPoint point) noexcept {
  FaultHook hook = g_hook.load(std::memory_order_acquire);
  if (hook == nullptr) return 0;
  const int err = hook(point);
  if (err != 0) errno = err;
  return err;
}

}  // namespace QorvexR::platform
