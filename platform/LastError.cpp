#include "platform/LastError.h"

#include <QtGlobal>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#endif

namespace Platform {

std::uint32_t lastErrorCode()
{
#ifdef Q_OS_WIN
    return static_cast<std::uint32_t>(::GetLastError());
#else
    return static_cast<std::uint32_t>(errno);
#endif
}

} // namespace Platform
