#include "platform/DocumentLock.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

// Beyond the largest file SQLite can make (2^32 pages of 64 KiB), so neither
// its data nor its lock bytes (at 1 GiB) ever meet this one.
constexpr std::uint64_t kLockOffset = std::uint64_t(1) << 50;

} // namespace

#ifdef Q_OS_WIN

namespace {

bool identify(HANDLE handle, std::uint64_t& device, std::uint64_t& node)
{
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info))
        return false;
    device = info.dwVolumeSerialNumber;
    node = (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
    return true;
}

HANDLE openShared(const QString& file, DWORD access)
{
    return CreateFileW(reinterpret_cast<LPCWSTR>(file.utf16()), access,
                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
}

OVERLAPPED lockRange()
{
    OVERLAPPED range = {};
    range.Offset = static_cast<DWORD>(kLockOffset & 0xFFFFFFFFu);
    range.OffsetHigh = static_cast<DWORD>(kLockOffset >> 32);
    return range;
}

} // namespace

DocumentLock::DocumentLock(const QString& file)
    : mPath(file)
{
    HANDLE handle = openShared(file, GENERIC_READ | GENERIC_WRITE);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        mOutcome = error == ERROR_ACCESS_DENIED || error == ERROR_WRITE_PROTECT ? Outcome::NotWritable
                                                                                : Outcome::Unsupported;
        if (HANDLE query = openShared(file, 0); query != INVALID_HANDLE_VALUE) {
            mIdentified = identify(query, mDevice, mNode);
            CloseHandle(query);
        }
        return;
    }
    mHandle = handle;
    mIdentified = identify(handle, mDevice, mNode);
    OVERLAPPED range = lockRange();
    if (LockFileEx(handle, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range)) {
        mOutcome = Outcome::Held;
        return;
    }
    mOutcome = GetLastError() == ERROR_LOCK_VIOLATION ? Outcome::HeldElsewhere : Outcome::Unsupported;
    // A program that only reads keeps no handle that could write.
    CloseHandle(handle);
    mHandle = nullptr;
}

DocumentLock::~DocumentLock()
{
    release();
    if (mHandle)
        CloseHandle(static_cast<HANDLE>(mHandle));
}

void DocumentLock::release()
{
    if (mOutcome != Outcome::Held)
        return;
    OVERLAPPED range = lockRange();
    UnlockFileEx(static_cast<HANDLE>(mHandle), 0, 1, 0, &range);
    mOutcome = Outcome::Released;
}

bool DocumentLock::isHeldElsewhere() const
{
    if (mOutcome == Outcome::Held || mOutcome == Outcome::Released)
        return false;
    if (!mIdentified || mPath.isEmpty())
        return true;
    // Windows drops no lock when another handle closes: a shared try tells.
    HANDLE query = openShared(mPath, GENERIC_READ);
    if (query == INVALID_HANDLE_VALUE)
        return true;
    std::uint64_t device = 0;
    std::uint64_t node = 0;
    bool held = true;
    OVERLAPPED range = lockRange();
    if (identify(query, device, node) && device == mDevice && node == mNode
        && LockFileEx(query, LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &range)) {
        UnlockFileEx(query, 0, 1, 0, &range);
        held = false;
    }
    CloseHandle(query);
    return held;
}

bool DocumentLock::isOn(const QString& file) const
{
    if (!mIdentified)
        return false;
    HANDLE query = openShared(file, 0);
    if (query == INVALID_HANDLE_VALUE)
        return false;
    std::uint64_t device = 0;
    std::uint64_t node = 0;
    const bool same = identify(query, device, node) && device == mDevice && node == mNode;
    CloseHandle(query);
    return same;
}

#else

namespace {

struct flock lockRange(short type)
{
    struct flock range = {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = static_cast<off_t>(kLockOffset);
    range.l_len = 1;
    range.l_pid = 0; // must be 0 for an open-file-description lock
    return range;
}

// The holder of a lock that would keep `fd` from the byte, asked without taking it.
int askLock(int fd, struct flock* range)
{
#ifdef F_OFD_GETLK
    const struct flock asked = *range;
    const int rc = fcntl(fd, F_OFD_GETLK, range);
    if (rc == 0 || errno != EINVAL)
        return rc;
    *range = asked;
#endif
    return fcntl(fd, F_GETLK, range);
}

int setLock(int fd, short type)
{
    struct flock range = lockRange(type);
#ifdef F_OFD_SETLK
    const int rc = fcntl(fd, F_OFD_SETLK, &range);
    if (rc == 0 || errno != EINVAL)
        return rc;
    // A kernel without open-file-description locks.
    range = lockRange(type);
#endif
    return fcntl(fd, F_SETLK, &range);
}

} // namespace

DocumentLock::DocumentLock(const QString& file)
{
    const QByteArray path = QFile::encodeName(file);
    // Non-blocking, so a FIFO put in the document's place cannot hang the open.
    const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        mOutcome = errno == EACCES || errno == EPERM || errno == EROFS || errno == ETXTBSY ? Outcome::NotWritable
                                                                                           : Outcome::Unsupported;
        struct stat info = {};
        if (::stat(path.constData(), &info) == 0) {
            mDevice = static_cast<std::uint64_t>(info.st_dev);
            mNode = static_cast<std::uint64_t>(info.st_ino);
            mIdentified = true;
        }
        return;
    }
    mFd = fd;
    struct stat info = {};
    if (::fstat(fd, &info) == 0) {
        mDevice = static_cast<std::uint64_t>(info.st_dev);
        mNode = static_cast<std::uint64_t>(info.st_ino);
        mIdentified = true;
    }
    if (setLock(fd, F_WRLCK) == 0) {
        mOutcome = Outcome::Held;
        return;
    }
    mOutcome = errno == EAGAIN || errno == EACCES ? Outcome::HeldElsewhere : Outcome::Unsupported;
    // Closed at once, before the caller connects: a program that only reads
    // keeps no descriptor that could write.
    ::close(fd);
    mFd = -1;
}

DocumentLock::~DocumentLock()
{
    release();
    if (mFd >= 0)
        ::close(mFd);
}

void DocumentLock::release()
{
    if (mOutcome != Outcome::Held)
        return;
    setLock(mFd, F_UNLCK);
    mOutcome = Outcome::Released;
}

bool DocumentLock::isHeldElsewhere() const
{
    if (mOutcome == Outcome::Held || mOutcome == Outcome::Released)
        return false;
    if (!mIdentified)
        return true;
    // Asked through a descriptor this process has on the file already (the
    // document's connection's): one opened here for the question would drop
    // SQLite's locks on the file when closed (see the header).
    DIR* descriptors = opendir("/proc/self/fd");
    if (!descriptors)
        return true;
    bool asked = false;
    bool held = false;
    while (const dirent* entry = readdir(descriptors)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || fd == dirfd(descriptors))
            continue;
        struct stat info = {};
        if (::fstat(static_cast<int>(fd), &info) != 0 || static_cast<std::uint64_t>(info.st_dev) != mDevice
            || static_cast<std::uint64_t>(info.st_ino) != mNode)
            continue;
        struct flock range = lockRange(F_WRLCK);
        if (askLock(static_cast<int>(fd), &range) != 0)
            continue;
        asked = true;
        // A lock this descriptor holds itself is no conflict; another one's is.
        if (range.l_type != F_UNLCK) {
            held = true;
            break;
        }
    }
    closedir(descriptors);
    return held || !asked;
}

bool DocumentLock::isOn(const QString& file) const
{
    struct stat info = {};
    return mIdentified && ::stat(QFile::encodeName(file).constData(), &info) == 0
        && static_cast<std::uint64_t>(info.st_dev) == mDevice && static_cast<std::uint64_t>(info.st_ino) == mNode;
}

#endif
