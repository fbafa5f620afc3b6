// Fault points of the platform layer: the places where the library asks the
// system for something that can fail (a write, a flush to disk, a close, a
// rename, a block of memory). Each such place asks Inject first; with no
// hook installed that is one atomic load and the call goes ahead.
//
// Tests install a hook to make the N-th write, sync, close, rename or
// allocation fail with the errno they choose, and so check that every
// failure is reported and that nothing is lost or left behind.
#ifndef QORVEX_PLATFORM_FAULT_H
#define QORVEX_PLATFORM_FAULT_H

namespace QorvexR::platform {

enum class FaultPoint {
  kWrite,   // a write to a file (every positional or sequential transfer)
  kSync,    // fsync of a file
  kClose,   // close of a descriptor open for writing
  kRename,  // the rename that puts a finished file at its name
  kAlloc,   // a block of memory the library takes from malloc itself
};

// Returns 0 to let the operation run, or the errno it is to fail with.
using FaultHook = int (*)(FaultPoint point);

// Installs hook (nullptr removes it); returns the hook it replaces.
FaultHook SetFaultHook(FaultHook hook) noexcept;

// True while a hook is installed.
bool FaultHookInstalled() noexcept;

// 0, or the errno the operation at point is to fail with. errno is set to it.
int InjectFault(FaultPoint point) noexcept;

}  // namespace QorvexR::platform

#endif  // QORVEX_PLATFORM_FAULT_H
