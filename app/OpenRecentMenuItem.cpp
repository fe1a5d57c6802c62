#include "app/OpenRecentMenuItem.h"

#include "app/App.h"
#include "platform/Services.h"

#include <QFileInfo>

OpenRecentMenuItem::OpenRecentMenuItem(const QString& path, std::optional<QString> file, QObject* parent)
    : QAction(parent), mPath(path), mFile(std::move(file))
{
    setText(QString(path).replace(QLatin1Char('&'), QStringLiteral("&&")));
    setObjectName(QStringLiteral("OpenRecentMenuItem"));
    setMenuRole(QAction::NoRole);
    connect(this, &QAction::triggered, this, [this] { Platform::guard([&] { Action(); }); });
}

bool OpenRecentMenuItem::Action()
{
    if (!mFile)
        return true;
    // Opening the document replaces this item in the menu: keep what is needed.
    const QString file = *mFile;
    const QString path = mPath;
    // A file that is gone keeps its entry.
    if (!QFileInfo(file).isFile()) {
        Platform::dialogs().messageBox(QStringLiteral("Unable to open file ") + path);
        return true;
    }
    if (App* app = App::Current())
        app->OpenChosenDocument(file);
    return true;
}
