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

} // namespace TestSupport
