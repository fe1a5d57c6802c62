#pragma once

#include "platform/Exceptions.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QUrl>
#include <Qt>

#include <functional>
#include <memory>

class QWidget;

// Seams for everything modal or environmental: message dialogs, file choosers,
// the system opener, quitting, "today" and the keyboard state. The program
// installs the real ones at start-up; tests install their own.
namespace Platform {

enum class DialogIcon { Default, Stop, Note, Caution, None, Question };
enum class DialogButton { None, Action, Cancel, Alternate };

// A modal message dialog: an action button that is always shown, optional
// cancel and alternate buttons.
struct MessageDialogSpec {
    QString title;
    DialogIcon icon = DialogIcon::Default;
    QString message;
    QString explanation;
    QString actionCaption = QStringLiteral("OK");
    bool cancelVisible = false;
    QString cancelCaption = QStringLiteral("Cancel");
    bool alternateVisible = false;
    QString alternateCaption;
    QWidget* parent = nullptr;
};

struct FileDialogSpec {
    QString title;
    QString prompt;
    QString filter;        // Qt filter text, "KestrovaneDatabase (*.kvdblite)"
    QString suggestedName; // save dialogs: the name offered
    QString defaultSuffix; // save dialogs: added by the dialog, which then confirms an overwrite
    QString directory;
    QWidget* parent = nullptr;
};

class DialogService {
public:
    virtual ~DialogService() = default;
    virtual DialogButton showMessageDialog(const MessageDialogSpec& request) = 0;
    // The platform's plain message box: one text, one OK button.
    virtual void messageBox(const QString& text, QWidget* parent = nullptr) = 0;
    // Empty text when the user cancels.
    virtual QString chooseOpenFile(const FileDialogSpec& request) = 0;
    virtual QString chooseSaveFile(const FileDialogSpec& request) = 0;
};

class SystemOpener {
public:
    virtual ~SystemOpener() = default;
    // Hands a file or a mailto: address to the system; false when nothing took it.
    virtual bool openUrl(const QUrl& url) = 0;
};

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }
};

class ModifierSource {
public:
    virtual ~ModifierSource() = default;
    virtual Qt::KeyboardModifiers current() const = 0;
};

class Quitter {
public:
    virtual ~Quitter() = default;
    virtual void quit(int exitCode) = 0;
};

DialogService& dialogs();
SystemOpener& opener();
const Clock& clock();
const ModifierSource& modifiers();
Quitter& quitter();

// Each setter returns the service it replaced, so a test can put it back.
std::shared_ptr<DialogService> setDialogService(std::shared_ptr<DialogService> service);
std::shared_ptr<SystemOpener> setSystemOpener(std::shared_ptr<SystemOpener> service);
std::shared_ptr<Clock> setClock(std::shared_ptr<Clock> service);
std::shared_ptr<ModifierSource> setModifierSource(std::shared_ptr<ModifierSource> service);
std::shared_ptr<Quitter> setQuitter(std::shared_ptr<Quitter> service);

// The application's unhandled-exception event. Answers true when handled.
using UnhandledExceptionHandler = std::function<bool(const RuntimeException&)>;
void setUnhandledExceptionHandler(UnhandledExceptionHandler handler);

// Hands an exception that left an event handler to the application's event;
// never throws. Without a handler the exception is written to the debug log.
void reportUnhandled(const RuntimeException& e);

// Runs one event handler so that no exception crosses Qt's event loop.
template <typename Fn>
void guard(Fn&& fn) noexcept
{
    try {
        fn();
    } catch (const RuntimeException& e) {
        reportUnhandled(e);
    } catch (const std::exception& e) {
        reportUnhandled(fromStdException(e));
    } catch (...) {
        reportUnhandled(RuntimeException(QStringLiteral("Unknown exception")));
    }
}

} // namespace Platform
