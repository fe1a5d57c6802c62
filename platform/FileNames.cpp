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
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>
#endif

#ifdef Q_OS_LINUX
#include <linux/capability.h>
#include <sys/syscall.h>
#endif

#include <deque>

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

// Where the system's open of `whole` stops when a folder on its way is
// missing or is a file: the path walked name by name as the system walks it,
// each link's text in place of the link. Bounded as the system is, by the
// number of links; the names are those of the path and of the links' texts.
LinkedFile stoppedOnTheWay(const fs::path& whole, const std::error_code& error)
{
    LinkedFile failed = unreachable(error);
    const fs::path names = whole.relative_path();
    std::deque<fs::path> rest(names.begin(), names.end());
    fs::path at = whole.root_path(); // always a real folder
    int links = 0;
    while (!rest.empty()) {
        const fs::path name = rest.front();
        rest.pop_front();
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            at = at.parent_path();
            continue;
        }
        const fs::path entry = at / name;
        std::error_code asked;
        const fs::file_status status = fs::symlink_status(entry, asked);
        if (status.type() == fs::file_type::symlink) {
            if (++links > kMostLinks)
                return unreachable(std::make_error_code(std::errc::too_many_symbolic_link_levels));
            const fs::path text = fs::read_symlink(entry, asked);
            if (asked)
                return failed;
            if (text.is_absolute())
                at = text.root_path();
            const fs::path textNames = text.relative_path();
            rest.insert(rest.begin(), textNames.begin(), textNames.end());
            continue;
        }
        if (status.type() == fs::file_type::directory) {
            at = entry;
            continue;
        }
        // The last name is the file itself, not a folder on the way; and a
        // name the system would not tell about (no permission) is not told.
        if (rest.empty() || status.type() == fs::file_type::none || status.type() == fs::file_type::unknown)
            return failed;
        fs::path wanted = entry;
        for (const fs::path& next : rest)
            wanted /= next;
        if (status.type() == fs::file_type::not_found)
            failed.missingFolder = fromNative(entry);
        else
            failed.fileNotFolder = fromNative(entry);
        failed.wanted = fromNative(wanted);
        return failed;
    }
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
    const fs::path start = current;
    const fs::path whole = fs::canonical(current, error);
    if (!error)
        return reached(whole);
    if (error == std::errc::not_a_directory)
        return stoppedOnTheWay(start, error);
    if (error != std::errc::no_such_file_or_directory)
        return unreachable(error);
    const std::error_code missing = error;
    // A file that is not there yet: where the system would make it.
    for (int hops = 0; hops <= kMostLinks; ++hops) {
        const fs::path name = current.filename();
        if (name.empty() || name == "." || name == "..")
            return stoppedOnTheWay(start, missing); // a folder that is not there
        const fs::path folder = fs::canonical(current.parent_path(), error);
        if (error == std::errc::no_such_file_or_directory || error == std::errc::not_a_directory)
            return stoppedOnTheWay(start, error);
        if (error)
            return unreachable(error);
        // A file named as a folder resolves too; the system goes no further.
        if (!fs::is_directory(folder, error))
            return stoppedOnTheWay(start, std::make_error_code(std::errc::not_a_directory));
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

FileKind fileKindOf(const QString& path)
{
    std::error_code error;
    const fs::file_status status = fs::status(native(path), error);
    switch (status.type()) {
    case fs::file_type::not_found:
        return FileKind::Missing;
    case fs::file_type::regular:
        return FileKind::Plain;
    case fs::file_type::directory:
        return FileKind::Folder;
    case fs::file_type::fifo:
        return FileKind::Fifo;
    case fs::file_type::character:
    case fs::file_type::block:
        return FileKind::Device;
    case fs::file_type::socket:
        return FileKind::Socket;
    default:
        // A loop of links, a folder on the way that may not be searched.
        return FileKind::Other;
    }
}

#ifndef Q_OS_WIN
FileKind fileKindOf(int descriptor)
{
    struct stat st = {};
    if (::fstat(descriptor, &st) != 0)
        return FileKind::Other;
    if (S_ISREG(st.st_mode))
        return FileKind::Plain;
    if (S_ISDIR(st.st_mode))
        return FileKind::Folder;
    if (S_ISFIFO(st.st_mode))
        return FileKind::Fifo;
    if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        return FileKind::Device;
    if (S_ISSOCK(st.st_mode))
        return FileKind::Socket;
    return FileKind::Other;
}
#endif

QString describeFileKind(FileKind kind)
{
    switch (kind) {
    case FileKind::Missing:
    case FileKind::Plain:
        return {};
    case FileKind::Folder:
        return QStringLiteral("a folder");
    case FileKind::Fifo:
        return QStringLiteral("a FIFO (a named pipe)");
    case FileKind::Device:
        return QStringLiteral("a device");
    case FileKind::Socket:
        return QStringLiteral("a socket");
    case FileKind::Other:
        break;
    }
    return QStringLiteral("not a plain file");
}

bool isSharedFolder(const QString& folder)
{
    std::error_code error;
    const fs::file_status status = fs::status(native(folder), error);
    return !error && (status.permissions() & fs::perms::sticky_bit) != fs::perms::none;
}

#ifndef Q_OS_WIN
namespace {

// CAP_FOWNER: the privilege to act on any user's file as its owner would.
bool mayActForAnyOwner()
{
#ifdef Q_OS_LINUX
    __user_cap_header_struct header = {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) == 0)
        return (data[CAP_FOWNER / 32].effective & (1u << (CAP_FOWNER % 32))) != 0;
#endif
    return ::geteuid() == 0;
}

} // namespace
#endif

bool isOtherUsersInSharedFolder(const QString& path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return false;
#else
    struct stat entry = {};
    struct stat folder = {};
    if (::lstat(QFile::encodeName(path).constData(), &entry) != 0
        || ::stat(QFile::encodeName(QFileInfo(path).absolutePath()).constData(), &folder) != 0)
        return false;
    if ((folder.st_mode & S_ISVTX) == 0)
        return false;
    const uid_t me = ::geteuid();
    return entry.st_uid != me && folder.st_uid != me && !mayActForAnyOwner();
#endif
}

bool isOnReadOnlyDisk(const QString& folder)
{
#ifdef Q_OS_WIN
    wchar_t volume[MAX_PATH + 1] = {};
    DWORD flags = 0;
    return GetVolumePathNameW(reinterpret_cast<LPCWSTR>(QDir::toNativeSeparators(folder).utf16()), volume, MAX_PATH)
        && GetVolumeInformationW(volume, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)
        && (flags & FILE_READ_ONLY_VOLUME) != 0;
#else
    struct statvfs info = {};
    return ::statvfs(QFile::encodeName(folder).constData(), &info) == 0 && (info.f_flag & ST_RDONLY) != 0;
#endif
}

} // namespace Platform
