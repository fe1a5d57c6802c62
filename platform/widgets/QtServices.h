#pragma once

#include "platform/Services.h"

#include <QApplication>

namespace Platform {

// The real dialogs: QMessageBox and QFileDialog.
class QtDialogService final : public DialogService {
public:
    DialogButton showMessageDialog(const MessageDialogSpec& request) override;
    void messageBox(const QString& text, QWidget* parent = nullptr) override;
    QString chooseOpenFile(const FileDialogSpec& request) override;
    QString chooseSaveFile(const FileDialogSpec& request) override;
};

// QDesktopServices: the system's program for a file or a mailto: address.
class QtSystemOpener final : public SystemOpener {
public:
    bool openUrl(const QUrl& url) override;
};

// Installs the real dialog service and opener.
void installQtServices();

// The backstop: an exception that escapes an event handler that did not run
// through Platform::guard ends here instead of crossing Qt's event loop.
class GuardedApplication : public QApplication {
public:
    GuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace Platform
