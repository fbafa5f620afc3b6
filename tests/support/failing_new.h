// A replaced global operator new (and the library's own malloc point, through
// the platform fault hook) that counts the allocations of the calling thread
// while a sweep is armed and makes the N-th of them fail: operator new throws
// std::bad_alloc, the nothrow forms and the library's point return nullptr.
// Only the executable that links failing_new.cpp has it.
#ifndef QORVEX_TESTS_SUPPORT_FAILING_NEW_H
#define QORVEX_TESTS_SUPPORT_FAILING_NEW_H

namespace qtest::alloc {

// Starts counting on this thread; fail_at 0 only counts.
void Arm(long fail_at);
// Stops counting; returns the number of allocations counted.
long Disarm();
// True when the armed allocation failed.
bool Fired();

// Stops (true) and resumes (false) counting: the test's own allocations
// inside a job are not the library's.
void Pause(bool on);

}  // namespace qtest::alloc

#endif  // QORVEX_TESTS_SUPPORT_FAILING_NEW_H
