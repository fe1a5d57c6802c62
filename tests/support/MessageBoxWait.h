#pragma once

#include <QApplication>
#include <QMessageBox>
#include <QTimer>

#include <functional>
#include <memory>

namespace TestSupport {

// Answers the next real message box from inside its own event loop: polls
// until one is the active modal window and hands it to `answer`, which
// closes it. Polling stops when the returned timer goes, so keep it for as
// long as the box may come.
[[nodiscard]] inline std::unique_ptr<QTimer> whenMessageBoxShows(std::function<void(QMessageBox*)> answer)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(10);
    QTimer* t = timer.get();
    QObject::connect(t, &QTimer::timeout, t, [t, answer = std::move(answer)] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        t->stop();
        answer(box);
    });
    timer->start();
    return timer;
}

// Walks a chain of modal windows (a file dialog, its own question, the
// message that follows): every 10 ms while the returned timer lives, `step`
// is handed the active modal window, from inside that window's own loop.
[[nodiscard]] inline std::unique_ptr<QTimer> whileModalWindowsShow(std::function<void(QWidget*)> step)
{
    auto timer = std::make_unique<QTimer>();
    timer->setInterval(10);
    QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [step = std::move(step)] {
        if (QWidget* modal = QApplication::activeModalWidget())
            step(modal);
    });
    timer->start();
    return timer;
}

} // namespace TestSupport
