#include "app/OpenRecentMenuItem.h"

#include "platform/Services.h"

#include <QUrl>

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
    // A file that is gone keeps its entry; the system says why it cannot open it.
    if (!Platform::opener().openUrl(QUrl::fromLocalFile(*mFile)))
        Platform::dialogs().messageBox(QStringLiteral("Unable to open file ") + mPath);
    return true;
}
