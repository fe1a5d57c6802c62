#pragma once

#include "editors/ModalURLConnectionWindow.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

namespace RequestWindowTesting {

// Watches for the real request window showing `statusText` and, once it is up
// inside its own modal loop (and `ready` agrees), lets `look` inspect it and
// presses Escape on it, as a user would.
class EscapeWhenShown {
public:
    explicit EscapeWhenShown(QString statusText, std::function<void(ModalURLConnectionWindow&)> look = {},
                             std::function<bool()> ready = {})
        : mStatus(std::move(statusText)), mLook(std::move(look)), mReady(std::move(ready))
    {
        mTimer.setInterval(10);
        QObject::connect(&mTimer, &QTimer::timeout, [this] { poll(); });
        mTimer.start();
    }

    bool pressed() const { return mPressed; }

private:
    void poll()
    {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* window = qobject_cast<ModalURLConnectionWindow*>(w);
            if (!window || !window->isVisible() || window->StatusLabel()->text() != mStatus || (mReady && !mReady()))
                continue;
            mTimer.stop();
            if (mLook)
                mLook(*window);
            QWidget* target = window->focusWidget() ? window->focusWidget() : window;
            QTest::keyClick(target, Qt::Key_Escape);
            mPressed = true;
            return;
        }
    }

    QString mStatus;
    std::function<void(ModalURLConnectionWindow&)> mLook;
    std::function<bool()> mReady;
    QTimer mTimer;
    bool mPressed = false;
};

} // namespace RequestWindowTesting
