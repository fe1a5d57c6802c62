#include "platform/FileNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace Platform {

namespace {
constexpr int kUsualLongest = 255;
// As the system gives up on a path (Linux: 40 links).
constexpr int kMostLinks = 40;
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

QString linkedFile(const QString& path)
{
    QString current = QFileInfo(path).absoluteFilePath();
    for (int hops = 0; hops <= kMostLinks; ++hops) {
        const QFileInfo info(current);
        if (!info.isSymLink())
            return info.exists() ? info.canonicalFilePath() : QDir::cleanPath(current);
        // Relative to the link's own folder, as the system reads it.
        current = info.symLinkTarget();
        if (current.isEmpty())
            return {};
    }
    return {};
}

} // namespace Platform
