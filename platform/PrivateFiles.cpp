/*
 * Reads and creates files that must stay private to their owner. Outside Windows a read opens the
 * file once and makes its checks on that descriptor: first the kind, then owner and permissions,
 * and only then is the content read. Each refusal ends the read with its own outcome, and content
 * is handed over last. Creation sets the permissions while opening and removes the file again if
 * the write fails.
 */
#include "platform/PrivateFiles.h"

#include "platform/WholeFile.h"

#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Platform {

bool isReadableByOthers(const QString& path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return false;
#else
    const QFileInfo info(path);
    // A missing file answers false. QFileInfo follows links, so for a link these are the
    // permissions of its target.
    return info.exists() && (info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
#endif
}

#ifdef Q_OS_WIN

PrivateFileRead readPrivateFile(const QString& path, qint64 maxSize)
{
    PrivateFileRead result;
    QFile file(path);
    const QFileInfo info(path);
    // exists() looks through a link and is false for one whose target is gone; the isSymLink()
    // test keeps such a link from passing as a missing file.
    if (!file.exists() && !info.isSymLink())
        return result;
    if (info.isSymLink() || !info.isFile()) {
        result.outcome = PrivateFileRead::Outcome::NotRegular;
        return result;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        result.outcome = PrivateFileRead::Outcome::NotOpened;
        result.reason = file.errorString();
        return result;
    }
    if (file.size() > maxSize) {
        result.outcome = PrivateFileRead::Outcome::TooLarge;
        return result;
    }
    // One byte more than allowed is asked for, to catch a file that grew after the size check:
    // with maxSize 100, getting 101 bytes means TooLarge.
    result.content = file.read(maxSize + 1);
    result.outcome = result.content.size() > maxSize ? PrivateFileRead::Outcome::TooLarge
                                                     : PrivateFileRead::Outcome::Read;
    return result;
}

#else

namespace {

// The gravest finding wins: another owner, then write access, then read access. For the user's own
// file, mode 0666 gives WritableByOthers, 0640 ReadableByOthers and 0600 Private.
FileExposure exposureOf(const struct stat& st)
{
    if (st.st_uid != geteuid())
        return FileExposure::OwnedByOther;
    if (st.st_mode & (S_IWGRP | S_IWOTH))
        return FileExposure::WritableByOthers;
    if (st.st_mode & (S_IRGRP | S_IROTH))
        return FileExposure::ReadableByOthers;
    return FileExposure::Private;
}

// Closes the descriptor on every return path. It cannot be copied, because two copies would close
// the same number twice, and by then it may belong to another file.
class Descriptor {
public:
    explicit Descriptor(int fd) : mFd(fd) {}
    ~Descriptor()
    {
        if (mFd >= 0)
            ::close(mFd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return mFd; }

private:
    int mFd;
};

} // namespace

PrivateFileRead readPrivateFile(const QString& path, qint64 maxSize)
{
    PrivateFileRead result;
    const QByteArray native = QFile::encodeName(path);
    // Non-blocking, so a pipe put in the file's place cannot hold the program.
    Descriptor fd(::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0) {
        // Saved at once, since the lstat below may overwrite errno.
        const int error = errno;
        struct stat link {};
        // ELOOP: the file is a link (O_NOFOLLOW), unless a folder on the way
        // loops. ENXIO: a socket, or a device with nothing behind it.
        if (error == ELOOP && ::lstat(native.constData(), &link) == 0 && S_ISLNK(link.st_mode))
            result.outcome = PrivateFileRead::Outcome::NotRegular;
        else if (error == ENOENT)
            result.outcome = PrivateFileRead::Outcome::Missing;
        else if (error == ENXIO)
            result.outcome = PrivateFileRead::Outcome::NotRegular;
        else {
            result.outcome = PrivateFileRead::Outcome::NotOpened;
            result.reason = qt_error_string(error);
        }
        return result;
    }
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) {
        result.outcome = PrivateFileRead::Outcome::Unreadable;
        result.reason = qt_error_string(errno);
        return result;
    }
    // A folder or a FIFO can be opened for reading with these flags, so a successful open does not
    // yet prove a plain file.
    if (!S_ISREG(st.st_mode)) {
        result.outcome = PrivateFileRead::Outcome::NotRegular;
        return result;
    }
    result.exposure = exposureOf(st);
    if (result.exposure != FileExposure::Private) {
        result.outcome = PrivateFileRead::Outcome::Exposed;
        return result;
    }
    WholeFileRead read = readOpenFile(fd.get(), maxSize);
    switch (read.outcome) {
    case WholeFileRead::Outcome::Read:
        result.outcome = PrivateFileRead::Outcome::Read;
        result.content = std::move(read.content);
        break;
    case WholeFileRead::Outcome::TooLarge:
        result.outcome = PrivateFileRead::Outcome::TooLarge;
        break;
    case WholeFileRead::Outcome::NotPlain:
        result.outcome = PrivateFileRead::Outcome::NotRegular;
        break;
    // The file is already open here, so a failure of these kinds is reported as one of reading,
    // with its reason passed on.
    case WholeFileRead::Outcome::Missing:
    case WholeFileRead::Outcome::Unreachable:
    case WholeFileRead::Outcome::Unreadable:
        result.outcome = PrivateFileRead::Outcome::Unreadable;
        result.reason = read.reason;
        break;
    }
    return result;
}

#endif

bool createPrivateFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // The permissions are given at creation, so the file is never readable by
    // others, not even for the moment before a chmod.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    const bool written = file.write(content) == content.size();
    // Closing flushes what is still buffered, so a full disk may show only now; that is why
    // error() is asked after it.
    file.close();
    if (written && file.error() == QFileDevice::NoError)
        return true;
    // A partial file left behind would also make the next attempt fail, as NewOnly refuses an
    // existing name.
    file.remove();
    return false;
}

} // namespace Platform
