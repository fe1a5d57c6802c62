#include "platform/PrivateFiles.h"

#include <QFile>
#include <QFileInfo>

namespace Platform {

bool isReadableByOthers(const QString& path)
{
#ifdef Q_OS_WIN
    Q_UNUSED(path);
    return false;
#else
    const QFileInfo info(path);
    return info.exists() && (info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther));
#endif
}

bool createPrivateFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    // The permissions are given at creation, so the file is never readable by
    // others, not even for the moment before a chmod.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return false;
    const bool written = file.write(content) == content.size();
    file.close();
    if (written && file.error() == QFileDevice::NoError)
        return true;
    file.remove();
    return false;
}

} // namespace Platform
