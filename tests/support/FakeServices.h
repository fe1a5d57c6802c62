#pragma once

#include "platform/Services.h"

#include <QList>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>

namespace TestSupport {

// Answers dialogs from scripted queues and records what was shown.
class FakeDialogService final : public Platform::DialogService {
public:
    Platform::DialogButton showMessageDialog(const Platform::MessageDialogSpec& request) override;
    void messageBox(const QString& text, QWidget* parent = nullptr) override;
    QString chooseOpenFile(const Platform::FileDialogSpec& request) override;
    QString chooseSaveFile(const Platform::FileDialogSpec& request) override;

    // Next answers; with an empty queue a dialog answers `defaultButton`, a chooser "".
    std::deque<Platform::DialogButton> buttons;
    Platform::DialogButton defaultButton = Platform::DialogButton::Action;
    std::deque<QString> openAnswers;
    std::deque<QString> saveAnswers;
    // Runs inside a modal call, as a user would act while the dialog is up.
    std::function<void(const Platform::MessageDialogSpec&)> onDialog;

    QList<Platform::MessageDialogSpec> dialogs;
    QStringList messages;
    QList<Platform::FileDialogSpec> openRequests;
    QList<Platform::FileDialogSpec> saveRequests;
};

class FakeOpener final : public Platform::SystemOpener {
public:
    bool openUrl(const QUrl& url) override
    {
        urls << url;
        return answer;
    }
    bool answer = true;
    QList<QUrl> urls;
};

class FixedClock final : public Platform::Clock {
public:
    explicit FixedClock(QDateTime t) : time(std::move(t)) {}
    QDateTime now() const override { return time; }
    QDateTime time;
};

class FakeModifiers final : public Platform::ModifierSource {
public:
    Qt::KeyboardModifiers current() const override
    {
        if (script && !script->empty()) {
            const auto next = script->front();
            script->pop_front();
            state = next;
        }
        return state;
    }
    mutable Qt::KeyboardModifiers state = Qt::NoModifier;
    // Each read takes the next state when a script is set.
    std::shared_ptr<std::deque<Qt::KeyboardModifiers>> script;
};

class FakeQuitter final : public Platform::Quitter {
public:
    void quit(int code) override { exitCodes << code; }
    QList<int> exitCodes;
};

// Installs fresh fakes for every service and puts the previous ones back on exit.
class ScopedFakeServices {
public:
    ScopedFakeServices();
    ~ScopedFakeServices();

    std::shared_ptr<FakeDialogService> dialogs = std::make_shared<FakeDialogService>();
    std::shared_ptr<FakeOpener> opener = std::make_shared<FakeOpener>();
    std::shared_ptr<FixedClock> clock;
    std::shared_ptr<FakeModifiers> modifiers = std::make_shared<FakeModifiers>();
    std::shared_ptr<FakeQuitter> quitter = std::make_shared<FakeQuitter>();

private:
    std::shared_ptr<Platform::DialogService> mDialogs;
    std::shared_ptr<Platform::SystemOpener> mOpener;
    std::shared_ptr<Platform::Clock> mClock;
    std::shared_ptr<Platform::ModifierSource> mModifiers;
    std::shared_ptr<Platform::Quitter> mQuitter;
};

} // namespace TestSupport
