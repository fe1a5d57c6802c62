/*
 * Runs an action on a report window that shows while a modal loop blocks the test: a zero-delay
 * timer looks for a visible window at each turn of the event loop, and queues the next look until
 * one shows, the tries run out or the generation changes.
 */
#include "tests/reporter/ReporterTestSupport.h"

#include <QApplication>
#include <QTimer>
#include <QUrl>

namespace ReporterTest {
namespace {

int gGeneration = 0;

void poll(WindowAction action, int attemptsLeft, int generation)
{
    QTimer::singleShot(0, [action = std::move(action), attemptsLeft, generation]() mutable {
        if (generation != gGeneration)
            return;
        if (auto* window = shownReportWindow()) {
            action(*window);
            return;
        }
        if (attemptsLeft > 0)
            poll(std::move(action), attemptsLeft - 1, generation);
    });
}

} // namespace

ZUR_winBugReporter::ZUR_winBugReporter* shownReportWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* window = qobject_cast<ZUR_winBugReporter::ZUR_winBugReporter*>(widget);
        if (window && window->isVisible())
            return window;
    }
    return nullptr;
}

void whenReportWindowShows(WindowAction action)
{
    poll(std::move(action), 1000, gGeneration);
}

void cancelPendingActions()
{
    // Queued timers carry the old number, so at their next turn they return without acting.
    ++gGeneration;
}

QString decodePart(const QString& encoded)
{
    return QUrl::fromPercentEncoding(encoded.toLatin1());
}

} // namespace ReporterTest
