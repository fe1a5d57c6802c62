/*
 * Gives tests an in-memory main database and helpers for files on disk. SetUp opens the database
 * before a test and TearDown unsets it afterwards. contentsOf turns a folder tree into sorted
 * lines of text, with linkText reading the symbolic links, so two states of a tree can be compared
 * as string lists.
 */
#include "tests/support/Fixtures.h"

#include "core/Module_Database.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>

#include <filesystem>

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace TestSupport {

void DocumentTest::SetUp()
{
    ASSERT_TRUE(temp.isValid());
    ASSERT_TRUE(Module_Database::OpenMainDatabaseInMemory());
}

void DocumentTest::TearDown()
{
    Module_Database::setMainDatabase(nullptr);
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // The assertion leaves only this function; the calling test goes on unless it checks for the
    // failure.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads the same as an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QString linkText(const QString& link)
{
    std::error_code error;
    // With an error code passed in, a path that is no link gives an empty answer instead of an
    // exception. The target need not exist.
    const std::filesystem::path text =
        std::filesystem::read_symlink(std::filesystem::path(QFile::encodeName(link).toStdString()), error);
    return error ? QString() : QFile::decodeName(QByteArray::fromStdString(text.native()));
}

QStringList contentsOf(const QString& root, const std::function<bool(const QString&)>& skip)
{
    QStringList entries;
    const QDir base(root);
    // System brings in FIFOs, sockets, devices and broken links. Links to folders are listed but
    // not entered, as FollowSymlinks is not set.
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = base.relativeFilePath(path);
        // Leaves out this entry alone: what a skipped folder holds is still walked and asked
        // about, path by path.
        if (skip && skip(relative))
            continue;
        struct stat st {};
        // lstat describes a link itself, not its target.
        if (lstat(QFile::encodeName(path).constData(), &st) != 0) {
            entries << relative + QStringLiteral(" unreadable");
            continue;
        }
        // Keeps the permission, setuid, setgid and sticky bits, in octal: st_mode 0100644 gives
        // "644".
        const QString mode = QString::number(st.st_mode & 07777, 8);
        if (S_ISLNK(st.st_mode)) {
            entries << relative + QStringLiteral(" link -> ") + linkText(path);
        } else if (S_ISDIR(st.st_mode)) {
            entries << relative + QStringLiteral("/ folder ") + mode;
        } else if (S_ISFIFO(st.st_mode) || S_ISSOCK(st.st_mode)) {
            // Never opened: a FIFO's open waits for a writer.
            entries << relative + (S_ISFIFO(st.st_mode) ? QStringLiteral(" fifo ") : QStringLiteral(" socket ")) + mode;
        } else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
            entries << relative + QStringLiteral(" device ") + mode
                    + QStringLiteral(" %1,%2").arg(major(st.st_rdev)).arg(minor(st.st_rdev));
        } else {
            QFile file(path);
            QCryptographicHash hash(QCryptographicHash::Sha256);
            // In pieces: a test's sparse file may be large.
            const QByteArray digest = file.open(QIODevice::ReadOnly) && hash.addData(&file)
                ? hash.result().toHex()
                : QByteArray("(cannot be read)");
            entries << relative + QStringLiteral(" file ") + mode + QLatin1Char(' ') + QString::fromLatin1(digest);
        }
    }
    // The iterator promises no order, so only sorted lists compare reliably.
    entries.sort();
    return entries;
}

} // namespace TestSupport
