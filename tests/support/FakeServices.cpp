/*
 * Scripted platform services for tests: a dialog call is recorded first, and one that needs an
 * answer takes it from the front of its queue, or a fallback when the queue is empty.
 * ScopedFakeServices swaps five services in its constructor and swaps them back in its destructor.
 */
#include "tests/support/FakeServices.h"

namespace TestSupport {

Platform::DialogButton FakeDialogService::showMessageDialog(const Platform::MessageDialogSpec& request)
{
    dialogs << request;
    // Runs before the queue is looked at, so the hook can still push the answer to this very
    // dialog.
    if (onDialog)
        onDialog(request);
    if (buttons.empty())
        return defaultButton;
    const auto b = buttons.front();
    buttons.pop_front();
    return b;
}

void FakeDialogService::messageBox(const QString& text, QWidget*)
{
    messages << text;
}

QString FakeDialogService::chooseOpenFile(const Platform::FileDialogSpec& request)
{
    openRequests << request;
    if (openAnswers.empty())
        return {};
    QString a = openAnswers.front();
    openAnswers.pop_front();
    return a;
}

QString FakeDialogService::chooseSaveFile(const Platform::FileDialogSpec& request)
{
    saveRequests << request;
    if (saveAnswers.empty())
        return {};
    QString a = saveAnswers.front();
    saveAnswers.pop_front();
    return a;
}

ScopedFakeServices::ScopedFakeServices()
    : clock(std::make_shared<FixedClock>(QDateTime(QDate(2026, 3, 16), QTime(9, 30, 0))))
{
    // Each setter hands back the service it replaces, kept for the destructor.
    mDialogs = Platform::setDialogService(dialogs);
    mOpener = Platform::setSystemOpener(opener);
    mClock = Platform::setClock(clock);
    mModifiers = Platform::setModifierSource(modifiers);
    mQuitter = Platform::setQuitter(quitter);
}

ScopedFakeServices::~ScopedFakeServices()
{
    Platform::setDialogService(mDialogs);
    Platform::setSystemOpener(mOpener);
    Platform::setClock(mClock);
    Platform::setModifierSource(mModifiers);
    Platform::setQuitter(mQuitter);
}

} // namespace TestSupport
