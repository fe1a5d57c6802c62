/*
 * Wraps the thread's system error code; clear it before a system call and read it straight after,
 * since calls in between may overwrite it.
 */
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

void clearLastErrorCode()
{
#ifdef Q_OS_WIN
    ::SetLastError(0);
#else
    errno = 0;
#endif
}

} // namespace Platform
