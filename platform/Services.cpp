/*
 * Holds one process-wide set of replaceable platform services, filled with defaults so that the
 * accessors work before anything is installed. Accessors read their slot through registry();
 * setters pass through swapIn(), which refuses null, so the accessors can dereference without a
 * check. The unhandled-exception handler is kept beside the services but may be empty, in which
 * case reportUnhandled() falls back to the log.
 */
#include "platform/Services.h"

#include "platform/Log.h"

#include <QGuiApplication>

namespace Platform {
namespace {

// Until the program installs its own, dialogs answer as if cancelled and log;
// this keeps library code usable from tests and tools without a window.
class NullDialogService final : public DialogService {
public:
    DialogButton showMessageDialog(const MessageDialogSpec& request) override
    {
        qCWarning(lcApp) << "dialog without a dialog service:" << request.message;
        // None means no button at all and differs from Cancel, so a caller that tests only for
        // Cancel would take this as an answer.
        return DialogButton::None;
    }
    void messageBox(const QString& text, QWidget*) override
    {
        qCWarning(lcApp) << "message box without a dialog service:" << text;
    }
    QString chooseOpenFile(const FileDialogSpec&) override { return {}; }
    QString chooseSaveFile(const FileDialogSpec&) override { return {}; }
};

class NullOpener final : public SystemOpener {
public:
    bool openUrl(const QUrl&) override { return false; }
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

class GuiModifierSource final : public ModifierSource {
public:
    Qt::KeyboardModifiers current() const override
    {
        // queryKeyboardModifiers() needs a QGuiApplication. Under a plain QCoreApplication, or
        // before any application exists, the cast gives null and no key counts as held.
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            return QGuiApplication::queryKeyboardModifiers();
        return Qt::NoModifier;
    }
};

class AppQuitter final : public Quitter {
public:
    // Asks the event loop to return with exitCode; code after the call still runs.
    void quit(int exitCode) override { QCoreApplication::exit(exitCode); }
};

struct Registry {
    std::shared_ptr<DialogService> dialogs = std::make_shared<NullDialogService>();
    std::shared_ptr<SystemOpener> opener = std::make_shared<NullOpener>();
    std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    std::shared_ptr<ModifierSource> modifiers = std::make_shared<GuiModifierSource>();
    std::shared_ptr<Quitter> quitter = std::make_shared<AppQuitter>();
    UnhandledExceptionHandler unhandled;
};

Registry& registry()
{
    // Built on the first call, so a service can be used or replaced even while other static
    // objects are being initialised.
    static Registry r;
    return r;
}

template <typename T>
std::shared_ptr<T> swapIn(std::shared_ptr<T>& slot, std::shared_ptr<T> next)
{
    if (!next)
        throw NilObjectException(QStringLiteral("A platform service cannot be Nil."));
    // After the swap, next holds the previous service and carries the registry's share of it to
    // the caller. If that was the last owner, dropping the result destroys the service and ends
    // references taken earlier from its accessor.
    std::swap(slot, next);
    return next;
}

} // namespace

DialogService& dialogs() { return *registry().dialogs; }
SystemOpener& opener() { return *registry().opener; }
const Clock& clock() { return *registry().clock; }
const ModifierSource& modifiers() { return *registry().modifiers; }
Quitter& quitter() { return *registry().quitter; }

std::shared_ptr<DialogService> setDialogService(std::shared_ptr<DialogService> s) { return swapIn(registry().dialogs, std::move(s)); }
std::shared_ptr<SystemOpener> setSystemOpener(std::shared_ptr<SystemOpener> s) { return swapIn(registry().opener, std::move(s)); }
std::shared_ptr<Clock> setClock(std::shared_ptr<Clock> s) { return swapIn(registry().clock, std::move(s)); }
std::shared_ptr<ModifierSource> setModifierSource(std::shared_ptr<ModifierSource> s) { return swapIn(registry().modifiers, std::move(s)); }
std::shared_ptr<Quitter> setQuitter(std::shared_ptr<Quitter> s) { return swapIn(registry().quitter, std::move(s)); }

void setUnhandledExceptionHandler(UnhandledExceptionHandler handler)
{
    registry().unhandled = std::move(handler);
}

void reportUnhandled(const RuntimeException& e)
{
    try {
        // Tested for emptiness first, since calling an empty std::function throws. A handler that
        // answers false has declined, so the exception is still logged.
        if (registry().unhandled && registry().unhandled(e))
            return;
        qCCritical(lcApp) << "unhandled" << e.className() << e.Message();
    } catch (...) {
        // The handler itself failed; nothing more can be done safely here.
        qCCritical(lcApp) << "the unhandled-exception handler failed while reporting" << e.className();
    }
}

} // namespace Platform
