// The version of the library itself, as compiled into it (the headers a
// program was compiled with may be of another version).
#include <qorvex/version.h>

namespace QorvexR {

std::string_view RuntimeVersion() noexcept { return QORVEX_VERSION_STRING; }

std::int32_t RuntimeVersionNumber() noexcept { return QORVEX_VERSION_NUMBER; }

}  // namespace QorvexR
