#include "update/install/DownloadDigest.h"

#include "update/engine/VaneFiles.h"

#include <QCryptographicHash>
#include <QFile>

namespace Vane {

QString Sha256OfFile(const QString& path)
{
    if (path.isEmpty())
        return QString();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    constexpr qint64 kChunk = 1000000;
    while (!file.atEnd()) {
        const QByteArray chunk = file.read(kChunk);
        if (chunk.isEmpty() && file.error() != QFileDevice::NoError)
            return QString();
        hash.addData(chunk);
    }
    if (file.error() != QFileDevice::NoError)
        return QString();
    return QString::fromLatin1(hash.result().toHex().toUpper());
}

bool FileMatchesDigest(const QString& path, const QString& md5, const QString& sha256)
{
    // Read as the offer reads it: blanks around the SHA-256 do not count, and
    // a blank one is none, so that the MD5 decides.
    const QString sha = sha256.trimmed();
    const bool useSha256 = !sha.isEmpty();
    const QString expected = useSha256 ? sha : md5;
    if (expected.isEmpty())
        return false;
    const QString actual = useSha256 ? Sha256OfFile(path) : HashOfFile(path);
    return !actual.isEmpty() && actual.compare(expected, Qt::CaseInsensitive) == 0;
}

} // namespace Vane
