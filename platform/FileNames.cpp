#include "platform/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace Platform {

namespace {
constexpr int kUsualLongest = 255;
// As the system gives up on a path (Linux: 40 links).
constexpr int kMostLinks = 40;

namespace fs = std::filesystem;

// The bytes the system is given for `path`, and back.
fs::path native(const QString& path)
{
#ifdef Q_OS_WIN
    return fs::path(QDir::toNativeSeparators(path).toStdWString());
#else
    return fs::path(QFile::encodeName(path).toStdString());
#endif
}

QString fromNative(const fs::path& path)
{
#ifdef Q_OS_WIN
    return QDir::fromNativeSeparators(QString::fromStdWString(path.native()));
#else
    return QFile::decodeName(QByteArray::fromStdString(path.native()));
#endif
}

LinkedFile reached(const fs::path& path)
{
    LinkedFile file;
    file.path = fromNative(path);
    return file;
}

LinkedFile unreachable(const std::error_code& error)
{
    LinkedFile failed;
    failed.goesRound = error == std::errc::too_many_symbolic_link_levels;
    failed.reason = QString::fromLocal8Bit(error.message());
    return failed;
}

} // namespace

int longestFileName(const QString& folder)
{
#ifdef Q_OS_WIN
    Q_UNUSED(folder);
    return kUsualLongest;
#else
    const long longest = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return longest > 0 && longest < (1 << 20) ? static_cast<int>(longest) : kUsualLongest;
#endif
}

int fileNameBytes(const QString& name)
{
#ifdef Q_OS_WIN
    return static_cast<int>(name.size());
#else
    return static_cast<int>(QFile::encodeName(name).size());
#endif
}

LinkedFile linkedFile(const QString& path)
{
    std::error_code error;
    // Made absolute without cleaning: "a/../b" is the system's to read.
    fs::path current = fs::absolute(native(path), error);
    if (error)
        return unreachable(error);
    const fs::path whole = fs::canonical(current, error);
    if (!error)
        return reached(whole);
    if (error != std::errc::no_such_file_or_directory)
        return unreachable(error);
    const std::error_code missing = error;
    // A file that is not there yet: where the system would make it.
    for (int hops = 0; hops <= kMostLinks; ++hops) {
        const fs::path name = current.filename();
        if (name.empty() || name == "." || name == "..")
            return unreachable(missing); // a folder that is not there
        const fs::path folder = fs::canonical(current.parent_path(), error);
        if (error)
            return unreachable(error);
        const fs::path entry = folder / name;
        const fs::file_status status = fs::symlink_status(entry, error);
        if (status.type() == fs::file_type::none)
            return unreachable(error);
        if (status.type() != fs::file_type::symlink)
            return reached(entry);
        const fs::path text = fs::read_symlink(entry, error);
        if (error)
            return unreachable(error);
        // Relative to the folder the link is really in.
        current = text.is_absolute() ? text : folder / text;
    }
    return unreachable(std::make_error_code(std::errc::too_many_symbolic_link_levels));
}

std::error_code createNewFile(const QString& path)
{
#ifdef Q_OS_WIN
    const HANDLE handle = CreateFileW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(path).utf16()), GENERIC_WRITE,
                                      0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::error_code(static_cast<int>(GetLastError()), std::system_category());
    CloseHandle(handle);
    return {};
#else
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return std::error_code(errno, std::system_category());
    ::close(fd);
    return {};
#endif
}

std::error_code replaceFile(const QString& from, const QString& to)
{
    std::error_code error;
    fs::rename(native(from), native(to), error);
    return error;
}

std::error_code syncToDisk(const QString& path)
{
#ifdef Q_OS_WIN
    // Windows keeps a folder's entries itself; only a file is flushed.
    if (QFileInfo(path).isDir())
        return {};
    const HANDLE handle = CreateFileW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(path).utf16()),
                                      GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE || !FlushFileBuffers(handle)) {
        const std::error_code error(static_cast<int>(GetLastError()), std::system_category());
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
        return error;
    }
    CloseHandle(handle);
    return {};
#else
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    int failure = fd < 0 ? errno : 0;
    if (fd >= 0) {
        if (::fsync(fd) != 0)
            failure = errno;
        ::close(fd);
    }
    // Some file systems take no sync of a folder: nothing more can be done there.
    if (failure == EINVAL || failure == ENOTSUP)
        failure = 0;
    return std::error_code(failure, std::system_category());
#endif
}

bool isSharedFolder(const QString& folder)
{
    std::error_code error;
    const fs::file_status status = fs::status(native(folder), error);
    return !error && (status.permissions() & fs::perms::sticky_bit) != fs::perms::none;
}

} // namespace Platform
