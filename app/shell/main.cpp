/*
 * Starts a bare main window over an in-memory database and runs the event loop until the
 * application ends.
 */
#include "app/core/Module_Database.h"
#include "platform/Services.h"
#include "platform/widgets/QtServices.h"

#include <QMainWindow>

int main(int argc, char** argv)
{
    Platform::GuardedApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kestrovane"));
    // Installed before the database is opened, because the failure message below already needs the
    // dialog service.
    Platform::installQtServices();

    if (!Module_Database::OpenMainDatabaseInMemory()) {
        Platform::dialogs().messageBox(QStringLiteral("Could not connect to MainDatabase in memory"));
        return 0;
    }
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Kestrovane"));
    window.resize(1100, 650);
    window.show();
    return QApplication::exec();
}
