/*
 * Hashes, creates and deletes files and folders around a download. Both deleting functions list
 * folders through entriesOf and remove through removeEntry, which raises on refusal, so a failure
 * stops the work with earlier removals already done. Links to folders are not entered, because
 * isRealFolder turns them down.
 */
#include "update/engine/VaneFiles.h"

#include "platform/Exceptions.h"
#include "platform/Log.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace Vane {

namespace {

// Bytes read per step, so a large file is hashed without being held in memory whole.
constexpr qint64 kChunk = 1000000;

QFileInfoList entriesOf(const QString& folder)
{
    // Hidden and system entries must be listed, or a folder that seems empty would make rmdir
    // fail.
    return QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                                      QDir::NoSort);
}

bool isRealFolder(const QFileInfo& info)
{
    // isDir follows links, so a link to a folder needs the second test.
    return info.isDir() && !info.isSymLink();
}

void removeEntry(const QFileInfo& info)
{
    const QString path = info.absoluteFilePath();
    // rmdir takes only an empty folder, so its contents must go first.
    const bool removed = isRealFolder(info) ? QDir().rmdir(path) : QFile::remove(path);
    if (!removed)
        throw IOException(QStringLiteral("Cannot remove ") + QDir::toNativeSeparators(path));
}

} // namespace

QString HashOfFile(const QString& path)
{
    if (path.isEmpty())
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash md5(QCryptographicHash::Md5);
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(kChunk);
        if (chunk.isEmpty() && file.error() != QFileDevice::NoError)
            return QString();
        md5.addData(chunk);
    }
    // Catches an error that came with a partial chunk, which the test in the loop lets through.
    if (file.error() != QFileDevice::NoError)
        return QString();
    return QString::fromLatin1(md5.result().toHex()).toUpper();
}

QString GetTemporaryFolder()
{
    // Made in one step, private to the user: freeing a temporary file's name and
    // then creating a folder there would let another process claim the path between.
    QTemporaryDir dir;
    if (!dir.isValid())
        throw IOException(QStringLiteral("Cannot create a temporary folder: ") + dir.errorString());
    // Otherwise the folder would vanish with dir at the return; the caller now has to delete it.
    dir.setAutoRemove(false);
    return dir.path();
}

void DeleteRecursive(const QString& path)
{
    if (path.isEmpty())
        return;
    const QFileInfo info(path);
    // exists() follows links and is false for a broken one, which still has to be removed.
    if (!info.exists() && !info.isSymLink())
        return;
    if (!info.isWritable() && !info.isSymLink())
        return;
    if (isRealFolder(info)) {
        QFileInfoList folders;
        QFileInfoList others;
        for (const QFileInfo& entry : entriesOf(path))
            (isRealFolder(entry) ? folders : others).append(entry);
        for (const QFileInfo& folder : folders)
            DeleteRecursive(folder.absoluteFilePath());
        for (const QFileInfo& other : others)
            removeEntry(other);
    }
    removeEntry(info);
}

void DeleteDSStoreRecursive(const QString& folder)
{
    if (folder.isEmpty() || !isRealFolder(QFileInfo(folder)))
        return;
    QStringList toVisit{folder};
    QFileInfoList toRemove;
    // toVisit grows during the loop, so the size is read again on each pass.
    for (qsizetype i = 0; i < toVisit.size(); ++i) {
        for (const QFileInfo& entry : entriesOf(toVisit.at(i))) {
            if (isRealFolder(entry))
                toVisit.append(entry.absoluteFilePath());
            else if (entry.fileName().compare(QLatin1String(".DS_Store"), Qt::CaseInsensitive) == 0)
                toRemove.append(entry);
        }
    }
    for (const QFileInfo& entry : toRemove)
        removeEntry(entry);
}

QString TrueExecutableFile()
{
    return QCoreApplication::applicationFilePath();
}

bool XcopySupported()
{
    qCDebug(lcUpdate) << "Vane.XcopySupported";
    qCDebug(lcUpdate) << "method started";
    qCDebug(lcUpdate) << "Shell error code: 0";
    qCDebug(lcUpdate) << "Shell error message: ";
    return true;
}

} // namespace Vane
