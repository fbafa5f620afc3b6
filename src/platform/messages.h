// The message texts of the error numbers (xlErrorNo), in UTF-8.
#ifndef QORVEX_PLATFORM_MESSAGES_H
#define QORVEX_PLATFORM_MESSAGES_H

namespace QorvexR::platform {

// nullptr for 0 (no error); the text of the error number; for a number that
// has no name of its own, the text kept under the key "errError".
const char* ErrorMessageText(int error_number) noexcept;

}  // namespace QorvexR::platform

#endif  // QORVEX_PLATFORM_MESSAGES_H
