#include "platform/WholeFile.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

#include <algorithm>

#ifndef Q_OS_WIN
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace Platform {

namespace {

WholeFileRead failedRead(WholeFileRead::Outcome outcome, const QString& reason)
{
    WholeFileRead read;
    read.outcome = outcome;
    read.reason = reason;
    return read;
}

WholeFileRead notPlain(FileKind kind)
{
    WholeFileRead read = failedRead(WholeFileRead::Outcome::NotPlain, QStringLiteral("it is ") + describeFileKind(kind));
    read.kind = kind;
    return read;
}

WholeFileRead tooLarge(qint64 maxSize)
{
    return failedRead(WholeFileRead::Outcome::TooLarge,
                      QStringLiteral("it is larger than %1 KiB").arg(maxSize / 1024));
}

bool isPlainOrMissing(FileKind kind)
{
    // Other is a name the system would not tell about: its own open then says why.
    return kind == FileKind::Plain || kind == FileKind::Missing || kind == FileKind::Other;
}

} // namespace

#ifdef Q_OS_WIN

WholeFileRead readWholeFile(const QString& path, qint64 maxSize)
{
    const LinkedFile target = linkedFile(path);
    if (target.path.isEmpty())
        return failedRead(WholeFileRead::Outcome::Unreachable, target.reason);
    const FileKind kind = fileKindOf(target.path);
    if (kind == FileKind::Missing)
        return {};
    if (kind != FileKind::Plain)
        return notPlain(kind);
    QFile file(target.path);
    if (!file.open(QIODevice::ReadOnly))
        return failedRead(WholeFileRead::Outcome::Unreadable, file.errorString());
    if (file.size() > maxSize)
        return tooLarge(maxSize);
    WholeFileRead read;
    read.content = file.read(maxSize + 1);
    if (file.error() != QFileDevice::NoError)
        return failedRead(WholeFileRead::Outcome::Unreadable, file.errorString());
    if (read.content.size() > maxSize)
        return tooLarge(maxSize);
    read.outcome = WholeFileRead::Outcome::Read;
    return read;
}

#else

WholeFileRead readWholeFile(const QString& path, qint64 maxSize)
{
    const LinkedFile target = linkedFile(path);
    if (target.path.isEmpty())
        return failedRead(WholeFileRead::Outcome::Unreachable, target.reason);
    const QByteArray native = QFile::encodeName(target.path);
    // O_NONBLOCK: a FIFO opens at once instead of waiting for a writer, and is
    // then refused by its kind; O_NOCTTY: a terminal never becomes ours.
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            return {};
        // A socket, or a device with nothing behind it.
        if (error == ENXIO)
            return notPlain(fileKindOf(target.path));
        return failedRead(WholeFileRead::Outcome::Unreadable, qt_error_string(error));
    }
    WholeFileRead read = readOpenFile(fd, maxSize);
    ::close(fd);
    return read;
}

WholeFileRead readOpenFile(int descriptor, qint64 maxSize)
{
    struct stat st {};
    if (::fstat(descriptor, &st) != 0)
        return failedRead(WholeFileRead::Outcome::Unreadable, qt_error_string(errno));
    if (!S_ISREG(st.st_mode))
        return notPlain(fileKindOf(descriptor));
    // Measured first, so a large (or sparse) file costs nothing.
    if (st.st_size > maxSize)
        return tooLarge(maxSize);
    WholeFileRead read;
    char buffer[16 * 1024];
    for (;;) {
        // Never more than one byte past the most.
        const auto wanted = static_cast<size_t>(std::min<qint64>(sizeof buffer, maxSize + 1 - read.content.size()));
        const ssize_t n = ::read(descriptor, buffer, wanted);
        if (n < 0 && errno == EINTR)
            continue;
        // A file that says it is plain but fails to read (/proc/self/mem, a
        // disk error) is not an empty one.
        if (n < 0)
            return failedRead(WholeFileRead::Outcome::Unreadable, qt_error_string(errno));
        if (n == 0)
            break;
        read.content.append(buffer, n);
        // It may have grown since it was measured.
        if (read.content.size() > maxSize)
            return tooLarge(maxSize);
    }
    read.outcome = WholeFileRead::Outcome::Read;
    return read;
}

#endif

bool writeWholeFile(const QString& path, const QByteArray& bytes, QString* error)
{
    // QSaveFile follows a link by its text, which misreads ".." after a
    // folder link: it is given the file the system would write.
    const LinkedFile target = linkedFile(path);
    if (target.path.isEmpty()) {
        if (error)
            *error = target.reason;
        return false;
    }
    // QSaveFile renames its copy over whatever has the name: as root that
    // would put a plain file in the place of a device such as /dev/null.
    if (const FileKind kind = fileKindOf(target.path); !isPlainOrMissing(kind)) {
        if (error)
            *error = QDir::toNativeSeparators(target.path) + QStringLiteral(" is ") + describeFileKind(kind);
        return false;
    }
    QSaveFile file(target.path);
    const auto failed = [&] {
        if (error)
            *error = file.errorString();
        return false;
    };
    if (!file.open(QIODevice::WriteOnly))
        return failed();
    // Flushed here, not by commit(): commit() misses a failure of its own
    // final flush (a full disk) and puts the short file over the old one.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        failed();
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        return failed();
    return true;
}

} // namespace Platform
