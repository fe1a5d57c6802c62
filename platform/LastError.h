#pragma once

#include <cstdint>

namespace Platform {

// The calling thread's last operating-system error code: GetLastError() on
// Windows, errno elsewhere. Read at the moment of the call, never cached.
std::uint32_t lastErrorCode();
// Sets it to 0, so that the code read after a failed call is that call's own.
void clearLastErrorCode();

} // namespace Platform
