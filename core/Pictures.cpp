/*
 * Finds the resource folder and loads pictures from it on demand through a shared cache. Each
 * picture function passes its file name to load(), which asks ResourceFolder() for the place and
 * keeps decoded images under their full path. The cache drops no entry, so pointers handed out
 * earlier stay valid after setResourceFolder().
 */
#include "core/Pictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <map>
#include <memory>

namespace Pictures {
namespace {

QString& folderOverride()
{
    static QString folder;
    return folder;
}

const QImage* load(const char* fileName)
{
    // Keyed by folder too, so pointing the loader elsewhere starts afresh.
    static std::map<QString, std::unique_ptr<QImage>> cache;
    const QString path = QDir(ResourceFolder()).filePath(QLatin1String(fileName));
    auto it = cache.find(path);
    if (it != cache.end())
        return it->second.get();
    auto image = std::make_unique<QImage>();
    if (!image->load(path) || image->isNull())
        return nullptr;
    // Stored only after a good load, so a failure leaves no null entry behind.
    return cache.emplace(path, std::move(image)).first->second.get();
}

} // namespace

QString ResourceFolder()
{
    // Empty means no override, so setResourceFolder(QString()) brings back the search below.
    if (!folderOverride().isEmpty())
        return folderOverride();
    // applicationDirPath() needs the application object to exist already.
    const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("resources"));
    if (QFileInfo(beside).isDir())
        return beside;
    return QStringLiteral(KV_RESOURCE_DIR);
}

void setResourceFolder(const QString& folder)
{
    folderOverride() = folder;
}

const QImage* iconadd() { return load("iconadd.png"); }
const QImage* iconremove() { return load("iconremove.png"); }
const QImage* iconcollection() { return load("iconcollection.png"); }
const QImage* icontrashcan() { return load("icontrashcan.png"); }
const QImage* iconcalendar() { return load("iconcalendar.png"); }
const QImage* rainbowtuvek() { return load("rainbowtuvek.png"); }
const QImage* Kestrovanelogo() { return load("Kestrovanelogo.png"); }

} // namespace Pictures
