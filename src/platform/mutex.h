// The process-wide open mutex that serialises the opening of books across all
// component objects of a process.
#ifndef QORVEX_PLATFORM_MUTEX_H
#define QORVEX_PLATFORM_MUTEX_H

#include <string>

namespace QorvexR::platform {

class OpenMutex {
 public:
  static constexpr unsigned kInfinite = 0xFFFFFFFFu;

  // Waits up to ms milliseconds (kInfinite: without limit) and takes the
  // mutex; the first call creates it. A thread that holds it may take it
  // again (each Lock needs its Unlock). False on timeout.
  static bool Lock(unsigned ms);
  // Releases one Lock of the calling thread; false when the mutex was never
  // created or the calling thread does not hold it.
  static bool Unlock();
  // "QorvexNetR5" followed by the process id in decimal.
  static std::string Name();
};

}  // namespace QorvexR::platform

#endif  // QORVEX_PLATFORM_MUTEX_H
